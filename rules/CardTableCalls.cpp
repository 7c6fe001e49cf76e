// CCardTable trump calls: the base check of a call, counter-call and
// supplementary call, the steps after a call, the end of calling and the
// banker's bury step.
#include <algorithm>
#include <cstring>

#include "kpl/KplLog.h"
#include "rules/CardTable.h"

namespace {

void LogRefusedCall(const char* text, int chair) { KplLog(text, static_cast<long>(chair)); }

constexpr const char* kCounterFailed = " 反叫或者补叫失败。 chair %ld call main failed.";

}  // namespace

int CCardTable::TrumpCall(const TrumpCallMessage* call) {
    if (!call) return 0;
    const int c = call->chair;
    // The chair indexes the call tables: only the table's own chairs.
    if (!IsChair(c)) return 0;
    const int s = call->suit, v = call->value, n = call->count;
    if (n == 0) {
        if (!(chairState_[c] & CHAIR_STATE_NO_CALL)) {
            chairState_[c] |= CHAIR_STATE_NO_CALL;
            ++callCount_;
        }
        return 1;
    }
    if (n < 0) return 0;
    // A call shows a card: the chair must hold it.
    const int kind = GetCardKindIndex(call->card, options_);
    if (call->card < 0 || call->card >= cardCount_ || kind <= 0 || kind >= kKindCount || hands_[c][kind] < 1) {
        return 0;
    }
    auto accept = [&] {
        lastCaller_ = c;
        calls_[c] = CallEntry{call->card, s, v, n, call->lastWord, {}};
        return 1;
    };
    if (lastCaller_ < 0) return accept();
    if (options_ & TABLE_OPT_FIRST_CALL_ONLY) {
        LogRefusedCall(" 不允许补叫或反主，叫主失败。 chair %ld call main failed.", c);
        LogRefusedCall(kCounterFailed, c);
        return 0;
    }
    const CallEntry& last = calls_[lastCaller_];
    if (c == lastCaller_) {
        if (s == last.suit && !(options_ & TABLE_OPT_ADD_TO_OWN_CALL)) {
            LogRefusedCall(" 不允许补叫，补叫失败。 chair %ld call main failed.", c);
            return 0;
        }
        if (s != last.suit && !(options_ & TABLE_OPT_COUNTER_OWN_CALL)) {
            LogRefusedCall(" 不允许反自己，反叫失败。 chair %ld call main failed.", c);
            return 0;
        }
    }
    const bool jokerAllowed = (options_ & TABLE_OPT_JOKER_CALLS) && n >= deckCount_;
    bool accepted = false;
    if (n > last.count) {
        accepted = s != 4 || jokerAllowed;
    } else if (n == last.count && n > 1) {
        if (s != 4) {
            accepted = (options_ & TABLE_OPT_EQUAL_COUNTER_CALL) && s > last.suit;
        } else if (jokerAllowed) {
            accepted = last.suit != 4 || v > last.value;
        }
    }
    if (!accepted) {
        LogRefusedCall(kCounterFailed, c);
        return 0;
    }
    return accept();
}

int CCardTable::CallStep(const TrumpCallMessage* call) {
    if (!call) return 0;
    TrumpCallMessage copy = *call;
    copy.checked[0] = copy.checked[1] = -1;
    if (!TrumpCall(&copy)) return 0;
    if (copy.lastWord > 0) GiveBottomToBanker();
    CallStatusStep(copy.lastWord);
    CallTurnStep(copy.chair, copy.lastWord);
    return 1;
}

int CCardTable::CallStatusStep(int lastWord) {
    // Calling ends in the banker's bottom turn: the calling bit gives way.
    if (lastWord != 0) {
        RemoveStatus(TABLE_STATUS_CALL_TRUMP);
        AddStatus(TABLE_STATUS_BOTTOM);
    }
    return 1;
}

int CCardTable::CallTurnStep(int caller, int lastWord) {
    if (lastWord == 0) {
        SetTurnChair(NextChair(caller));
    } else {
        SetTurn(caller, GetStatusWait());
    }
    return 1;
}

int CCardTable::EndCalls() {
    if (callCount_ < chairCount_) return 0;
    if (IsChair(lastCaller_)) {
        trumpSuit_ = calls_[lastCaller_].suit;
        callWord_ = calls_[lastCaller_].value;
    } else {
        trumpSuit_ = RandomInt(random_, 4);
        callWord_ = 0;
    }
    banker_ = BankerAfterCalls();
    EndTrumpCall();
    SetTurn(banker_, bottomWait_);
    GiveBottomToBanker();
    return 1;
}

int CCardTable::BankerAfterCalls() {
    if (IsChair(lastCaller_) && (gamesPlayed_ == 1 || (startFlags_ & 0x2))) return lastCaller_;
    return banker_;
}

int CCardTable::BuryBottomStep(const int32_t* message, int words) {
    // Only the banker buries, and only in its bottom turn.
    if (!message || words < 4 || message[3] != banker_ || !(status_ & TABLE_STATUS_BOTTOM)) { return 0; }
    // The cards go down while the bottom turn lasts, then trick play opens.
    BuryCards(message, words);
    EndBottom();
    SetTurn(banker_, firstPlayWait_);
    return 1;
}

int CCardTable::HasRepeatedKind(const int*) { return 1; }
