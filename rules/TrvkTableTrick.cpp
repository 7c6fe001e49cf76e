// CTrvkTable throws and trick bookkeeping: validating a throw, entering a
// play into the own record, closing a trick with its points and the
// last-trick multiplier, and the card-state and turn helpers around them.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "rules/HandRecords.h"
#include "rules/KindCounts.h"
#include "rules/TrvkTable.h"

namespace {

// The play's cards moved to the front of a 54-entry list.
int CompactCards(const int* cards, int* out) {
    FillInvalidCards(out, kHandCards);
    int n = 0;
    for (uint64_t m = CardEntries(cards, kPlayCards); m && n < kHandCards; m &= m - 1) {
        out[n++] = cards[std::countr_zero(m)];
    }
    return n;
}

}  // namespace

int CTrvkTable::ValidateThrow(const ThrowMessage* request, int* result) {
    if (!request || !result) return 0;
    if (!(status_ & TABLE_STATUS_PLAYING) || !(status_ & TABLE_STATUS_THROW)) return 0;
    const int chair = request->chair;
    if (!IsChair(chair) || chair >= kTrvkChairs || chair != GetTurnChair()) return 0;
    const TrvkTableInfo& own = *GetOwnRecord();
    const PlayRecord& play = request->play;
    // Every entry is a card code or -1, the codes are distinct, each is in
    // the chair's hand now (a played card keeps its owner, so the owner
    // alone does not say so), and the count names them all.
    const int count = play.count;
    const int inHand = GetChairCardCount(chair);
    if (count < 1 || count > inHand || count > kHandCards) return 0;
    // (Only the filled entries are visited: a play's list is mostly empty.)
    const uint64_t filled = FilledEntries(play.cards, kPlayCards);
    for (uint64_t m = filled; m; m &= m - 1) {
        const int card = play.cards[std::countr_zero(m)];
        if (card < 0 || card >= cardCount_) return 0;
    }
    if (CountValidCodes(play.cards, kPlayCards) != count) return 0;
    if (!AllDistinct(play.cards, kPlayCards)) return 0;
    // Past the range check every filled entry holds a card.
    for (uint64_t m = filled; m; m &= m - 1) {
        const CardRecord* record = FindCardRecord(play.cards[std::countr_zero(m)]);
        if (!record || record->owner != chair || record->state != CARD_IN_HAND) return 0;
    }
    if (!AllOwnedBy(chair, play.cards, kPlayCards)) return 0;

    if (own.playsInTrick != 0) {
        int hand[kHandCards];
        GetChairHand(chair, hand);
        int follow[kHandCards];
        CompactCards(play.cards, follow);
        const PlayRecord& lead = own.plays[0];
        if (!IsLegalFollow(hand, kHandCards, follow, count, own.leadKey, lead.count, lead.cards, trumpSuit_,
                           trumpRank_)) {
            return 0;
        }
    } else if (!(count == inHand && own.wholeHandFlags[chair] == 1)) {
        const int type = GetPlayType(play.cards, kPlayCards, trumpSuit_, trumpRank_);
        if (type == PLAY_INVALID) return 0;
        if (type == PLAY_MIXED_THROW) {
            if (!(options_ & TABLE_OPT_MIXED_THROW_LEAD)) return 0;
            if (!CheckThrowCards(play.cards, chair, hands_, 0, result, trumpSuit_, trumpRank_)) {
                CheckThrowCards(play.cards, chair, hands_, 1, result, trumpSuit_, trumpRank_);
                return -1;
            }
        }
    }
    std::copy(play.cards, play.cards + kPlayCards, result);
    return 1;
}

int CTrvkTable::PlayCards(ThrowMessage* request) {
    TrvkTableInfo& own = *GetOwnRecord();
    const int c = request->chair;
    const int m = own.playsInTrick;
    if (!IsChair(c) || c >= kTrvkChairs || m < 0 || m >= kTrvkChairs) return 0;
    own.trickChairs[m] = c;
    PlayRecord& play = own.plays[m];
    play = request->play;
    play.type = GetPlayType(play.cards, kPlayCards, trumpSuit_, trumpRank_);
    if (m == 0) own.leadKey = GetPlayKey(play.cards, kHandCards, trumpSuit_, trumpRank_);
    const int w = GetTrickWinner();
    own.trickWinner = request->winner = own.trickChairs[w];
    if (m > 0) request->second = 0;
    request->playIndex = m;
    own.playsInTrick = m + 1;

    int position = 0;
    for (uint64_t cards = CardEntries(play.cards, kPlayCards); cards; cards &= cards - 1) {
        const int card = play.cards[std::countr_zero(cards)];
        CardRecord* record = FindCardRecord(card);
        if (!record) continue;
        record->owner = c;
        record->state = CARD_IN_TRICK;
        record->position = position++;
        record->count = play.count;
        const int kind = KindOfCard(card);
        if (kind > 0 && kind < kKindCount && hands_[c][kind] > 0) --hands_[c][kind];
        AddTrickPoints(card);
    }

    UpdateChairTime(c);
    if (IsChairAway(c) || IsChairFlag0x10(c)) ++own.chairBlocks[c].awayPlays;
    EnterThrow();

    // Only how many of the hand are trumps matters here, not which: both come
    // from the chair's kind counts, which every move of a card keeps with the
    // records (the play's cards were just taken off them above), so the
    // records need no walk.
    const int left = GetChairCardCount(c);
    int trumpCount = 0;
    const uint64_t trumpKinds = TrumpOrSameSuitKinds(trumpSuit_, trumpRank_);
    for (uint64_t kinds = NonZeroKinds(hands_[c]) & trumpKinds; kinds; kinds &= kinds - 1) {
        trumpCount += hands_[c][std::countr_zero(kinds)];
    }
    own.handStateAfterPlay[c] = left == 0 ? 0 : trumpCount == left ? 1 : trumpCount == 0 ? 2 : 0;

    std::fill(std::begin(own.wholeHandFlags), std::end(own.wholeHandFlags), 0);
    if (m >= chairCount_ - 1) {
        int plain = 0;
        for (int j = 0; j < kTrvkChairs; ++j) {
            if (own.handStateAfterPlay[j] == 1) own.wholeHandFlags[j] = 1;
            if (own.handStateAfterPlay[j] == 2) ++plain;
        }
        if (plain != 3) std::fill(std::begin(own.wholeHandFlags), std::end(own.wholeHandFlags), 0);
    }
    std::copy(std::begin(own.wholeHandFlags), std::end(own.wholeHandFlags), request->wholeHandFlags);
    return 0;
}

int CTrvkTable::AfterPlay(ThrowMessage* notification) {
    TrvkTableInfo& own = *GetOwnRecord();
    const int c = notification->chair;
    if (!IsChair(c)) return 0;
    const bool trickOver = own.playsInTrick >= chairCount_;
    const bool lastTrick = trickOver && GetChairCardCount(c) == 0;
    if (!trickOver) {
        notification->nextChair = NextChair(c);
    } else {
        const int w = own.trickWinner;
        if (lastTrick) {
            const int points = own.trickPoints;
            const int k = CountThrowUnits(&own.plays[0]);
            own.trickPoints = k * points;
            if (IsPartner(w, banker_) && k > 1) { own.chairBlocks[(w + 1) % kTrvkChairs].points -= k * points; }
            bottomPoints_ = points;
            bottomMultiplier_ = k == 1 ? 0 : k;
        }
        notification->points = AwardTrickPoints(w);
        notification->winner = w;
        notification->nextChair = w;
        notification->trickClosed = 1;
        if (!lastTrick) {
            ChairBlock& block = own.chairBlocks[w];
            for (int i = 0; i < own.playsInTrick && i < kTrvkChairs; ++i) {
                const int* cards = own.plays[i].cards;
                for (uint64_t m = CardEntries(cards, kPlayCards); m; m &= m - 1) {
                    const int card = cards[std::countr_zero(m)];
                    if (GetPointsOfCard(card) == 0) continue;
                    if (block.pointCardCount < kPointCards) { block.pointCards[block.pointCardCount++] = card; }
                    if (w != banker_ && own.caughtPointCount < kPointCards) {
                        own.caughtPointCards[own.caughtPointCount++] = card;
                    }
                }
            }
        }
        own.defendersWonLastTrick = IsPartner(w, banker_) ? 0 : 1;
        MarkPlayedTaken();
        MarkTrickPlayed();
        own.playsInTrick = 0;
        own.trickWinner = 0;
        own.leadKey = -1;
    }
    // A leader's turn gets the first-play wait, a follower's the other-play
    // wait (both 30 s unless the settings say otherwise).
    SetTurn(notification->nextChair, trickOver ? firstPlayWait_ : otherPlayWait_);
    if (!trickOver)
        EnterThrow();
    else
        RemoveStatus(TABLE_STATUS_TRICK_OPEN);
    playOver_ = 0;
    if (lastTrick && own.playsInTrick == 0) {
        playOver_ |= 0x1;
        return 1;
    }
    return 0;
}

int CTrvkTable::GetChairHand(int chair, int* result) {
    const int most = std::min(handSize_, kHandCards);
    const CardRecord* records = GetOwnRecord()->cards;
    int n = 0;
    MatchRecords(records, InHandOf(chair)).ForEach([&](int record) {
        if (n >= most) return false;
        result[n++] = records[record].code;
        return true;
    });
    // The entries past the hand's cards, written once.
    FillInvalidCards(result + n, kHandCards - n);
    return n;
}

int CTrvkTable::GetPlayOfChair(int chair, int* result) {
    FillInvalidCards(result, kPlayCards);
    const TrvkTableInfo& own = *GetOwnRecord();
    for (int i = 0; i < std::min(own.playsInTrick, kTrvkChairs); ++i) {
        if (own.trickChairs[i] != chair) continue;
        std::copy(own.plays[i].cards, own.plays[i].cards + kPlayCards, result);
        return CountValidCards(result, kPlayCards);
    }
    return 0;
}

void CTrvkTable::AddTrickPoints(int card) {
    const int points = GetPointsOfCard(card);
    if (points <= 0) return;
    TrvkTableInfo& own = *GetOwnRecord();
    if (own.trickPointCount < kPointCards) own.trickPointCards[own.trickPointCount++] = card;
    own.trickPoints += points;
}

int CTrvkTable::AwardTrickPoints(int chair) {
    TrvkTableInfo& own = *GetOwnRecord();
    const int points = own.trickPoints;
    if (chair >= 0 && chair < kTrvkChairs) own.chairBlocks[chair].points += points;
    own.trickPoints = 0;
    std::fill(std::begin(own.trickPointCards), std::end(own.trickPointCards), -1);
    own.trickPointCount = 0;
    return points;
}

void CTrvkTable::SetCardState(int code, int owner, int state) {
    if (CardRecord* record = FindCardRecord(code)) {
        record->owner = owner;
        record->state = state;
    }
}

namespace {

// A trick's end moves a quarter of the records at most: found eight at a
// time, and only those written.
void MoveStates(TrvkTableInfo& own, int from, int to) {
    MatchStates(own.cards, from).ForEach([&](int record) {
        own.cards[record].state = to;
        return true;
    });
}

}  // namespace

void CTrvkTable::MarkTrickPlayed() { MoveStates(*GetOwnRecord(), CARD_IN_TRICK, CARD_PLAYED); }
void CTrvkTable::MarkTrickTaken() { MoveStates(*GetOwnRecord(), CARD_IN_TRICK, CARD_TAKEN); }
void CTrvkTable::MarkPlayedTaken() { MoveStates(*GetOwnRecord(), CARD_PLAYED, CARD_TAKEN); }

int CTrvkTable::GetRecordedTrumpRank() { return GetOwnRecord()->recordedTrumpRank; }
void CTrvkTable::SetRecordedTrumpRank(int rank) { GetOwnRecord()->recordedTrumpRank = rank; }

int CTrvkTable::UpdateChairTime(int chair) {
    ChairBlock* block = GetChairBlock(chair);
    if (!block) return operateTime_;
    block->operateTime = operateTime_;
    block->secondsUsed += static_cast<int>((NowMs() - turnStamp_) / 1000);
    return block->operateTime;
}

int CTrvkTable::IsChairTurnOver(int chair) {
    if (!IsValidChair(chair)) return 0;
    const uint32_t limit = leftFlags_[chair] ? 1000u : static_cast<uint32_t>(firstPlayWait_ + 2) * 1000u;
    return NowMs() - turnStamp_ > limit ? 1 : 0;
}

int CTrvkTable::NextBiddingChair() {
    int chair = NextChair(turnChair_);
    auto passed = [&](int c) {
        for (int i = 0; i < std::min(bidCount_, 32); ++i) {
            if (bids_[i].chair == c && bids_[i].pass) return true;
        }
        return false;
    };
    // At most one round: when every chair has passed the scan stops at the
    // turn chair's neighbour again.
    for (int step = 0; step < chairCount_ && passed(chair); ++step) chair = NextChair(chair);
    return chair;
}
