/*
 * Builds an empty table record in two steps: zero every byte, then set the fields whose starting
 * value is not zero, such as card lists, waits and ranks.
 */
#include "rules/TrvkRecords.h"

#include <algorithm>
#include <cstring>
#include <iterator>

void InitTrvkTableInfo(TrvkTableInfo* record) {
    // Must come first, as it would wipe the defaults below; the record must not be null.
    std::memset(record, 0, sizeof(*record));
    TrvkRecordHeader& header = record->header;
    std::fill(std::begin(header.cards), std::end(header.cards), -1);
    header.firstPlayWait = 30;
    header.auctionWait = 30;
    header.callWait = 25;
    header.trumpRank = 2;
    // Sets the first four of eight ranks; the rest stay 0.
    std::fill(header.chairRanks, header.chairRanks + kTrvkChairs, 2);
    std::fill(std::begin(record->trickChairs), std::end(record->trickChairs), -1);
    for (PlayRecord& play : record->plays) { std::fill(std::begin(play.cards), std::end(play.cards), -1); }
    record->recordedTrumpRank = 2;
    std::fill(std::begin(record->trickPointCards), std::end(record->trickPointCards), -1);
    std::fill(std::begin(record->caughtPointCards), std::end(record->caughtPointCards), -1);
    record->defendersWonLastTrick = 0;
    for (ChairBlock& block : record->chairBlocks) {
        block.operateTime = 30;
        std::fill(std::begin(block.pointCards), std::end(block.pointCards), -1);
    }
}
