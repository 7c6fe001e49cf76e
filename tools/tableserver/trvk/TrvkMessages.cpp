/*
 * Fills the trump-turned notification from the table's state, and admits a throw body by checking
 * its length against its own card count.
 */
#include "tools/tableserver/trvk/TrvkMessages.h"

#include <cstring>

#include "rules/TrvkTable.h"

TrumpTurnedNotification BuildTrumpTurnedNotification(const CTrvkTable& table, int byPlayer) {
    TrumpTurnedNotification n{};
    n.banker = table.GetBankerChair();
    n.chair = table.GetLastCaller();
    n.suit = table.GetTrumpSuit();
    n.count = table.GetCallCount();
    n.byPlayer = byPlayer;
    return n;
}

bool ReceiveThrowBody(int seat, const uint8_t* body, size_t size, ThrowMessage* out) {
    if (!body || size < kThrowBodyHeader) return false;
    int32_t count;
    std::memcpy(&count, body + offsetof(ThrowMessage, play.count), sizeof(count));
    // The count is bounded before it enters the size sum; 3 cards need exactly 112 + 12 = 124
    // bytes.
    if (count < 1 || count > kHandCards || size != static_cast<size_t>(ThrowBodySize(count))) { return false; }
    std::memset(out, 0xff, sizeof(*out));
    std::memcpy(out, body, size);
    out->chair = seat;
    return true;
}
