/*
 * Holds the table's start and button decisions as independent functions without shared state. They
 * work only on their arguments and return a text, a value or a plan, so the caller has to carry
 * out the result.
 */
#include "game/ui/TrvkGameStart.h"

#include <cstdio>
#include <cstring>

#include "game/ui/TrvkCardOrder.h"

std::string TrvkGameStartLine(const TrvkGameStartFacts& f) {
    if (f.isReplay) return {};
    char line[256];
    // A knockout round takes precedence over the silver room. A match whose round is 0 falls
    // through to the ordinary line.
    if (f.isMatch && f.knockoutRound > 0) {
        std::snprintf(line, sizeof line, " <c=%d><size=16>淘汰赛第%s轮\r\n", 255,
                      FormatChineseNumeral(f.knockoutRound).c_str());
    } else if (f.isSilverRoom) {
        std::snprintf(line, sizeof line, "\r\n<size=12>【第%d局】基础银：<c=255>%d<>两\r\n", f.gameNumber, f.baseSilver);
    } else {
        std::snprintf(line, sizeof line, "\r\n<size=12>【第%d局】基础分：<c=255>%d<>分\r\n", f.gameNumber, f.baseScore);
    }
    return line;
}

TrvkOfflineAction PlanTrvkPlayerOffline(bool isPlayerOfTable, bool isOwnLookOn, int chair, int ownChair) {
    if (!isPlayerOfTable) return TrvkOfflineAction::None;
    // For a look-on user a drop at ownChair is treated like any other player's, so it marks the
    // board and asks for no resend.
    if (!isOwnLookOn && chair == ownChair) return TrvkOfflineAction::SendResync;
    return TrvkOfflineAction::MarkBoard;
}

int TrvkPlayerBackChair(const uint8_t* payload, size_t length) {
    if (payload == nullptr || length < sizeof(int32_t)) return -1;
    int32_t chair = -1;
    // Copying the bytes avoids any need for an aligned payload. The value is returned as received,
    // without a range check.
    std::memcpy(&chair, payload, sizeof chair);
    return chair;
}

TrvkGameButtons PlanTrvkGameButtons(const TrvkGameButtonsFacts& f, bool show) {
    using Change = TrvkButtonChange;
    TrvkGameButtons b;
    if (f.isReplay) return b;
    if (f.isLookOn) {
        // Hiding wins over show: in a running game whose watched hand is known, the button goes
        // even when show is true.
        b.askCardView = (f.isRunning && f.isOwnMarked) || !show ? Change::Hide : Change::Show;
        return b;
    }
    // With show set outside trick play this is the only change; the other buttons keep their
    // state.
    b.checkResult = Change::Show;
    if (!show) {
        b.lastThrow = b.viewPoints = b.autoPlay = b.checkResult = b.cardCounter = Change::Hide;
    } else if (f.isPlaying) {
        b.lastThrow = b.viewPoints = b.autoPlay = Change::Show;
        if (f.isCardCounterEnabled) b.cardCounter = Change::Show;
    }
    return b;
}

TrvkTurnPlan PlanTrvkTurnButtons(bool isReplay, bool isLookOn, bool isOwnTurn, uint32_t status, bool haveRemindBtn) {
    TrvkTurnPlan plan;
    if (isReplay || isLookOn) return plan;
    // The own turn decides only the flash; the buttons below follow from the status alone.
    plan.flash = isOwnTurn;
    // The first matching test wins, so a status of 0x42 gives Start and not Bury. The next test
    // matches either of its two bits.
    if ((status & 0x2) != 0) {
        plan.buttons = TrvkTurnButtons::Start;
    } else if ((status & 0x30) != 0) {
        plan.buttons = TrvkTurnButtons::None;
    } else if ((status & 0x40) != 0) {
        plan.buttons = TrvkTurnButtons::Bury;
    } else if ((status & 0x100) != 0) {
        plan.buttons = haveRemindBtn ? TrvkTurnButtons::ThrowAndRemind : TrvkTurnButtons::Throw;
    }
    return plan;
}

std::vector<int> TrvkSeatsToClearOnRoundReset(int chairCount) {
    std::vector<int> seats;
    // Four chairs give seats 1, 2 and 3; a count of 1 or less gives an empty list.
    for (int seat = 1; seat < chairCount; ++seat) seats.push_back(seat);
    return seats;
}
