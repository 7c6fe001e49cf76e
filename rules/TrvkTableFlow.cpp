// CTrvkTable table flow: the auction's end, calls during the deal, the trump
// turned, the banker's trump setting and the bottom.
#include <algorithm>

#include "rules/TrvkTable.h"

namespace {

constexpr uint32_t kCallWindowMs = 25000;

}  // namespace

int CTrvkTable::Bid(const BidMessage* bid, int* over) {
    // The game always ends its auction after one round (the top bid still
    // ends it at once): the base rule of a single pass, whatever the options.
    const int options = options_;
    options_ |= TABLE_OPT_SINGLE_PASS_AUCTION;
    const int taken = CCardTable::Bid(bid, over);
    options_ = options;
    return taken;
}

int CTrvkTable::EndAuctionStep() {
    EndAuction();
    SetTurn(banker_, bottomWait_);
    AssignBankerSides();
    GiveBottomToBanker();
    return 1;
}

int CTrvkTable::TrumpCall(const TrumpCallMessage* call) {
    if (!call || call->count != 1) return 0;
    const int c = call->chair;
    // Only the banker sets the trump, in its bottom turn, with a card it holds.
    if (c < 0 || c >= kTrvkChairs || !IsChair(c) || c != banker_ || !(status_ & TABLE_STATUS_BOTTOM) ||
        call->suit < 0 || call->suit > 3) {
        return 0;
    }
    const CardRecord* record = FindCardRecord(call->card);
    if (!record || record->owner != c || record->state != CARD_IN_HAND || record->suit != call->suit) { return 0; }
    const int callCount = callCount_;
    callCount_ = chairCount_;
    if (!CCardTable::TrumpCall(call)) {
        callCount_ = callCount;
        return 0;
    }
    TrvkTableInfo& own = *GetOwnRecord();
    // The table plays under the suit set, like a turned trump; the rank stays
    // the table's (the card's value names the card, not a rank to play).
    trumpSuit_ = own.recordedTrumpSuit = call->suit;
    own.recordedTrumpRank = trumpRank_;
    own.lastCallChair = c;
    own.lastCallCard = call->card;
    own.lastCallCount = call->count;
    banker_ = c;
    BuildDisplayOrder(trumpSuit_, trumpRank_);
    return 1;
}

int CTrvkTable::DealCall(const DealCallMessage* call) {
    if (!call) return 0;
    const int c = call->chair, s = call->suit, n = call->count;
    if (!(status_ & TABLE_STATUS_CALL_TRUMP) || c < 0 || c >= kTrvkChairs || !IsChair(c) || s < 0 || s > 3) {
        return 0;
    }
    if (n <= 0 || n > 4 || n <= callCount_ || call->value != trumpRank_) return 0;
    // The chair shows n trump-rank cards of the suit: it must hold them.
    int held = 0;
    for (const CardRecord& r : GetOwnRecord()->cards) {
        if (r.owner == c && r.state == CARD_IN_HAND && r.suit == s && r.value == trumpRank_) ++held;
    }
    if (held < n) return 0;
    callType_ = 1;
    if (callCount_ == 1) callType_ = lastCaller_ == c ? 3 : 2;
    lastCaller_ = c;
    callCount_ = n;
    TrvkTableInfo& own = *GetOwnRecord();
    own.recordedTrumpSuit = s;
    own.recordedTrumpRank = trumpRank_;
    own.lastCallChair = c;
    own.lastCallCard = GetCardSlot(s, trumpRank_);
    own.lastCallCount = n;
    banker_ = BankerAfterCalls();
    return 1;
}

int CTrvkTable::EndCalls() {
    if (GetOwnRecord()->lastCallCount >= 4) return 1;
    return NowMs() - dealStartTick_ > kCallWindowMs ? 1 : 0;
}

int CTrvkTable::TrumpTurned(const int32_t* message) {
    if (!message) return 0;
    const int chair = message[1], suit = message[2], count = message[3];
    if (!(status_ & TABLE_STATUS_CALL_TRUMP) || suit < 0 || suit > 3 || count < 0 || count > 4) { return 0; }
    lastCaller_ = chair;
    callCount_ = count;
    TrvkTableInfo& own = *GetOwnRecord();
    trumpSuit_ = own.recordedTrumpSuit = suit;
    own.lastCallChair = chair;
    own.lastCallCard = GetCardSlot(suit, trumpRank_);
    own.lastCallCount = count;
    EndTrumpCall();
    SetTurn(banker_, firstPlayWait_);
    BuildDisplayOrder(suit, trumpRank_);
    return 1;
}

int CTrvkTable::RefreshDisplayOrder() { return BuildDisplayOrder(trumpSuit_, trumpRank_); }

void CTrvkTable::GiveBottomToBanker() {
    int position = 0;
    for (CardRecord& r : GetOwnRecord()->cards) {
        if (r.state != CARD_IN_BOTTOM) continue;
        r.state = CARD_IN_HAND;
        r.owner = banker_;
        r.position = position++;
        const int kind = KindOfCard(r.code);
        if (IsChair(banker_) && kind > 0 && kind < kKindCount) ++hands_[banker_][kind];
    }
}

void CTrvkTable::BuryCards(const int* message, int n) {
    if (!message || n < 8) return;
    const int chair = message[3];
    if (chair != banker_ || !(status_ & TABLE_STATUS_BOTTOM)) return;
    const int bottom = std::clamp(std::min(bottomSize_, n - 8), 0, 32);
    const int* cards = message + 8;
    int position = 0;
    for (CardRecord& r : GetOwnRecord()->cards) {
        if (r.owner != chair || r.state != CARD_IN_HAND) continue;
        if (!std::count(cards, cards + bottom, r.code)) continue;
        r.state = CARD_IN_BOTTOM;
        r.owner = -1;
        r.position = position++;
        const int kind = KindOfCard(r.code);
        if (kind > 0 && kind < kKindCount && hands_[chair][kind] > 0) --hands_[chair][kind];
    }
}

int CTrvkTable::BuryBottomStep(const int32_t* message, int words) { return CCardTable::BuryBottomStep(message, words); }

int CTrvkTable::HasRepeatedKind(const int* cards) {
    int counts[kKindCount] = {};
    CountCardKinds(cards, kPlayCards, counts, kKindCount, 0);
    return std::any_of(counts + 1, counts + kKindCount, [](int n) { return n >= 2; }) ? 2 : 1;
}
