/*
 * Keeps the state and default rules of a card table with a banker, a bottom and a trump call, on
 * top of CTableBase. Status bits lead a game through auction, trump call, bottom and throwing,
 * each End method dropping its own bit and setting the next. Hands are counters per kind while the
 * bottom is a list of card codes, so moving cards between them goes through the kind index. The
 * sides set from the banker decide who is partner, defender and winner. The result record is
 * filled by word index, and a server start reads the next banker back from it.
 */
#include "rules/CardTable.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "rules/KindCounts.h"
#include "rules/ServerSettings.h"

namespace {

// Sixteen entries because the constructor copies exactly that many; the ones not listed are 0. A
// table passed in by the caller must be as long.
constexpr int kDefaultMinimumUnits[16] = {0, 0, 2, 2, 2};

}  // namespace

CCardTable::CCardTable(int tableId, int baseFactor, int levelUnit, int chairCount, int options, int sixth, int seventh,
                       int cardCount, int deckCount, int handSize, int bottomSize, int kindCount, int kindStride,
                       int secondKindCount, const int* minimumUnits, int playWait, int argument17, int autoPlayWait,
                       int topBid, int bottomBid, int defaultBid, int auctionWait, int callWait, int bottomWait,
                       int scoreStep, int scoreThreshold, int startRank, int topRank, CardSuitFn suit,
                       CardValueFn value, CardOrderFn order)
    : CTableBase(tableId, baseFactor, levelUnit, chairCount, options, sixth, seventh),
      cardCount_(cardCount),
      deckCount_(deckCount),
      handSize_(handSize),
      bottomSize_(bottomSize),
      kindCount_(std::clamp(kindCount, 0, kKindCount)),
      kindStride_(kindStride),
      secondKindCount_(std::clamp(secondKindCount, 0, kKindCount)),
      firstPlayWait_(playWait),
      otherPlayWait_(playWait),
      argument17_(argument17),
      autoPlayWait_(autoPlayWait),
      topBid_(topBid),
      bottomBid_(bottomBid),
      defaultBid_(defaultBid),
      auctionWait_(auctionWait),
      callWait_(callWait),
      bottomWait_(bottomWait),
      scoreStep_(scoreStep),
      scoreThreshold_(scoreThreshold),
      startRank_(startRank),
      topRank_(topRank) {
    // Without a table of its own the game's (pairs, triples and fours need
    // two units) holds: all zeros would let no tractor form.
    std::copy(minimumUnits ? minimumUnits : kDefaultMinimumUnits,
              (minimumUnits ? minimumUnits : kDefaultMinimumUnits) + 16, minimumUnits_);
    SetCardCallbacks(suit, value, order);
    // Marks the kinds whose value part is not 0. Kinds are laid out as suit x stride + value, so
    // with a stride of 14 kind 14 would be suit 1, value 0, which no real card has. One bit per
    // kind in 64 bits means kKindCount must not exceed 64.
    for (int kind = 1; kind < kKindCount; ++kind) {
        if (SplitKind(kind, kindStride_).value != 0) valuedKinds_ |= uint64_t{1} << kind;
    }
    // Runs after the initialisers because the reset copies defaultBid_ into currentBid_. Calls
    // made from a constructor do not reach a derived class, which has to reset its own state
    // itself.
    CCardTable::ResetGame(1);
}

CCardTable::~CCardTable() { CCardTable::ResetGame(1); }

// With full 0 the target level, the trump and the chair ranks survive, so a match can go on from
// game to game; hands, bottom, bids and calls are cleared either way.
void CCardTable::ResetGame(int full) {
    CTableBase::ResetGame(full);
    if (full) {
        targetLevel_ = 0;
        trumpSuit_ = 0;
        trumpRank_ = 0;
        std::fill(std::begin(chairRanks_), std::end(chairRanks_), 0);
    }
    std::memset(hands_, 0, sizeof(hands_));
    std::fill(std::begin(bottomCards_), std::end(bottomCards_), 0);
    bidCount_ = 0;
    std::memset(bids_, 0, sizeof(bids_));
    currentBid_ = defaultBid_;
    bidWord_ = 0;
    std::memset(secondHands_, 0, sizeof(secondHands_));
    std::fill(std::begin(eightWords_), std::end(eightWords_), 0);
    oneWord_ = 0;
    callCount_ = 0;
    // 0 is a chair number, so "nobody has called" needs -1.
    lastCaller_ = -1;
    std::memset(calls_, 0, sizeof(calls_));
    callWord_ = 0;
}

void CCardTable::ClearChair(int chair) { CTableBase::ClearChair(chair); }

// Clears the level, the trump and the score history but leaves chairRanks_ as it is; only a full
// ResetGame zeroes the ranks.
void CCardTable::ResetRound() {
    CTableBase::ResetRound();
    targetLevel_ = 0;
    trumpSuit_ = 0;
    trumpRank_ = 0;
    std::memset(scoreHistory_, 0, sizeof(scoreHistory_));
    std::fill(std::begin(scoreTotals_), std::end(scoreTotals_), 0);
}

// The trump and the ranks are set whatever the base returns; its result is only passed on.
int CCardTable::StartGame(int* failedChair, const StartParameters& parameters) {
    const int result = CTableBase::StartGame(failedChair, parameters);
    trumpSuit_ = GetStartTrumpSuit();
    trumpRank_ = GetStartTrumpRank();
    InitChairRanks();
    return result;
}

// Unlike StartGame, the trump is set before the base runs, so code called from there already sees
// the new one.
void CCardTable::StartFromServer(const void* record, int length) {
    trumpSuit_ = GetServerTrumpSuit();
    trumpRank_ = GetServerTrumpRank(record, length);
    CTableBase::StartFromServer(record, length);
}

int CCardTable::GetStartInfoSize() { return sizeof(TrvkStartInfo); }

// Built in a local and copied out, so the caller's buffer needs no alignment, and bytes beyond the
// struct stay untouched. A buffer that is too short gets nothing and the result is 0.
int CCardTable::BuildStartInfo(void* record, int length) {
    if (!record || length < static_cast<int>(sizeof(TrvkStartInfo))) return 0;
    TrvkStartInfo info{};
    CTableBase::BuildStartInfo(&info.base, sizeof(info.base));
    std::memcpy(info.scoreHistory, scoreHistory_, sizeof(info.scoreHistory));
    std::memcpy(info.scoreTotals, scoreTotals_, sizeof(info.scoreTotals));
    std::memcpy(record, &info, sizeof(info));
    return sizeof(info);
}

// Zeroes the whole buffer before the header goes in, so whatever BuildRecordHeader does not write
// reads as 0. The result is the full length, not the size of the header. BuildDealInfo works the
// same way.
int CCardTable::BuildTableInfo(void* record, int length, int, int) {
    if (!record || length <= 0) return 0;
    std::memset(record, 0, length);
    BuildRecordHeader(record, length);
    return length;
}

int CCardTable::BuildDealInfo(void* record, int length, int, int) {
    if (!record || length <= 0) return 0;
    std::memset(record, 0, length);
    BuildRecordHeader(record, length);
    return length;
}

int CCardTable::GetResultInfoSize() { return sizeof(CardResultInfo); }

int CCardTable::BuildResultInfo(void* result, int length, int extra) {
    if (!result || length < static_cast<int>(sizeof(CardResultInfo))) return 0;
    // The card part comes first: the level rule, the winner and the result
    // flags of the base read the points, the cycles and the next banker.
    int32_t* word = static_cast<int32_t*>(result);  // by word index of the whole record
    word[116] = GetDefenderPoints();
    word[117] = word[118] = word[119] = 0;
    if (IsDefenderTurn()) {
        // The base keeps no trick of its own, so the last play it sees is empty.
        int play[kPlayCards];
        std::fill(std::begin(play), std::end(play), -1);
        word[117] = 1;
        word[118] = HasRepeatedKind(play);
        word[119] = SumBottomPoints(bottomCards_);
        // The bottom's points count times the multiplier: 40 points, a bottom worth 10 and a
        // multiplier of 2 give 60. A multiplier of 0 adds nothing.
        word[116] += word[119] * word[118];
    }
    std::copy(std::begin(bottomCards_), std::end(bottomCards_), word + 120);
    int defendersWon = 0;
    // The order matters: this call needs the points already in the record, and it sets the
    // defendersWon that NextBanker takes below.
    word[152] = ApplyRankChanges(result, length, &defendersWon, nullptr);
    std::copy(std::begin(chairRanks_), std::end(chairRanks_), word + 153);
    word[161] = NextBanker(result, length, defendersWon);
    return CTableBase::BuildResultInfo(result, length, extra);
}

// Reads one 32-bit word by index, copying it so that the record may lie at any address. Word 161
// needs a length of at least 648; a shorter or null record gives the fallback.
int CCardTable::ResultWord(const void* result, int length, int word, int fallback) {
    if (!result || length < (word + 1) * 4) return fallback;
    int32_t value;
    std::memcpy(&value, static_cast<const char*>(result) + 4 * word, sizeof(value));
    return value;
}

// The fallback of -1 makes a short record fail the test for zero cycles, so it sets no flag.
// Otherwise the flag asks for a target level, a deal counter of 1, no completed cycle and a next
// banker whose rank has not passed the target.
int CCardTable::GetResultFlagsA(const void* result, int length) {
    const int cycles = ResultWord(result, length, CyclesWordIndex(), -1);
    const int nextBanker = ResultWord(result, length, NextBankerWordIndex(), -1);
    if (targetLevel_ == 0 || dealCounter_ != 1 || cycles != 0 || !IsChair(nextBanker)) return 0;
    return chairRanks_[nextBanker] <= targetLevel_ ? 1 : 0;
}

// Here the fallback is 0, so a record too short to hold the cycles sets no flag.
int CCardTable::GetResultFlagsB(const void* result, int length) {
    const int cycles = ResultWord(result, length, CyclesWordIndex(), 0);
    return cycles != 0 && (options_ & TABLE_OPT_STOP_AT_CYCLE) ? 2 : 0;
}

// Outside play the table still counts as busy while a target level is set, the deal counter is 1
// and the trump rank has not passed the target. CanLeave ends with the same test.
int CCardTable::IsIdle() {
    if (status_ & TABLE_STATUS_PLAYING) return 0;
    return targetLevel_ != 0 && dealCounter_ == 1 && trumpRank_ <= targetLevel_ ? 0 : 1;
}

// A valid chair is its own partner, and an invalid one is nobody's. The answer rests on sides_,
// which AssignBankerSides fills.
int CCardTable::IsPartner(int a, int b) { return IsChair(a) && IsChair(b) && sides_[a] == sides_[b]; }

void CCardTable::EnterPlaying() { AddStatus(TABLE_STATUS_PLAYING | TABLE_STATUS_AUCTION); }

int CCardTable::IsWinningChair(const void* result, int length, int) {
    const int nextBanker = ResultWord(result, length, NextBankerWordIndex(), -1);
    return IsPartner(nextBanker, banker_);
}

// An argument of 0 skips the comparison with the deal counter; any other lets the chair go once it
// reaches the counter, such as 3 against 3.
int CCardTable::CanLeave(int a) {
    if (status_ & TABLE_STATUS_PLAYING) return 1;
    if (a != 0 && a >= dealCounter_) return 1;
    return targetLevel_ != 0 && dealCounter_ == 1 && trumpRank_ <= targetLevel_ ? 1 : 0;
}

// Returns the chair that let the time run out, or turnChair when nobody did. The trump call and
// the wait before a game are timed from statusTime_ and name the first chair whose flag is
// missing; the other phases are timed from turnStamp_ and name turnChair_. If every chair has its
// flag, the answer is chair 0.
int CCardTable::GetTimeoutChair(int turnChair, int seconds) {
    const uint32_t limit = static_cast<uint32_t>(seconds) * 1000u;
    const uint32_t now = NowMs();
    if (status_ & TABLE_STATUS_PLAYING) {
        if (status_ & TABLE_STATUS_CALL_TRUMP) {
            if (now - statusTime_ <= limit) return turnChair;
            for (int c = 0; c < chairCount_; ++c) {
                if (!(chairState_[c] & CHAIR_STATE_NO_CALL)) return c;
            }
            return 0;
        }
        return turnChair != turnChair_ && now - turnStamp_ > limit ? turnChair_ : turnChair;
    }
    if (now - statusTime_ <= limit) return turnChair;
    for (int c = 0; c < chairCount_; ++c) {
        if (!(chairState_[c] & CHAIR_STATE_STARTED)) return c;
    }
    return 0;
}

// The waits are read in the first game only and then kept. With an empty settings path the ones
// from the constructor stay.
void CCardTable::ReadThrowWaits() {
    if (gamesPlayed_ != 1) return;
    const std::string path = GetSettingsPath();
    if (path.empty()) return;
    const SettingsFile settings(path);
    firstPlayWait_ = settings.TableValue("FirstThrowTime", tableId_, 30);
    otherPlayWait_ = settings.TableValue("OtherThrowTime", tableId_, 30);
}

std::string CCardTable::GetSettingsPath() { return std::string(); }
int CCardTable::FirstCardOfChair(int) { return -1; }
int CCardTable::NoCardB() { return -1; }

// The counts only select kinds: a counter of 1 still collects all cards of that kind. The output
// is grouped by rising kind, in list order within each. It is filled with -1 before the cards are
// read, so out must not be the same array as cards.
int CCardTable::CollectCardsOfKinds(const int* kindCounts, const int* cards, int n, int* out) {
    FillInvalidCards(out, n);
    int written = 0;
    for (int kind = 0; kind < kindCount_; ++kind) {
        if (kindCounts[kind] == 0) continue;
        for (int i = 0; i < n && written < n; ++i) {
            if (cards[i] >= 0 && KindOfCard(cards[i]) == kind) out[written++] = cards[i];
        }
    }
    return written;
}

// Asks for one card at a time and moves on to the next kind when none is left, so fewer cards than
// asked for may come back. The TakeCardOfKind below answers a null record list with -1, which
// leaves out all -1 and the result 0.
int CCardTable::PickCardsByCounts(const int* kindCounts, int* out, int chair) {
    FillInvalidCards(out, kPlayCards);
    int taken = 0;
    for (int kind = 0; kind < kindCount_; ++kind) {
        for (int k = 0; k < kindCounts[kind] && taken < kPlayCards; ++k) {
            const int card = TakeCardOfKind(nullptr, 0, chair, kind);
            if (card < 0) break;
            out[taken++] = card;
        }
    }
    return taken;
}

// The kind is split by the stride: with 14, kind 31 is suit 2, value 3. A stride of 0 is turned
// away first because it would divide by zero.
int CCardTable::TakeCardOfKind(CardRecord* records, int count, int chair, int kind) {
    if (!records || kindStride_ <= 0) return -1;
    for (int i = 0; i < count; ++i) {
        CardRecord& r = records[i];
        if (r.owner == chair && r.suit == kind / kindStride_ && r.value == kind % kindStride_ &&
            r.state == CARD_IN_HAND) {
            // Marking the record makes the next call for the same kind find another copy instead
            // of this one.
            r.state = CARD_TAKEN;
            return r.code;
        }
    }
    return -1;
}

// The result is the number of cards, not of different kinds: counters 0, 2, 1 give 3.
int CCardTable::CountKinds(const int* counts) { return SumInts(counts, kindCount_); }
int CCardTable::CountKindsB(const int* counts) { return SumInts(counts, secondKindCount_); }
// Uses the table's own GetSuit and GetValue, not the process-wide callbacks. With the ones below,
// card 5 gets kind 6.
int CCardTable::KindOfCard(int card) { return GetSuit(card) * kindStride_ + GetValue(card); }

int CCardTable::FirstKind(const int* counts) {
    for (int i = 0; i < kindCount_; ++i) {
        if (counts[i] != 0) return i;
    }
    return -1;
}

int CCardTable::FirstKindB(const int* counts) {
    for (int i = 0; i < secondKindCount_; ++i) {
        if (counts[i] != 0) return i;
    }
    return -1;
}

// The random order is drawn apart from the dealing, so DealFromOrder can also be given a fixed
// order.
int CCardTable::Deal() {
    std::vector<int> order;
    ShuffleIndices(random_, order, cardCount_);
    return DealFromOrder(order);
}

int CCardTable::DealFromOrder(const std::vector<int>& order) {
    // The base hands out no cards: it only reads what each entry means.
    int count = 0;
    for (int card : order) {
        (void)GetSuit(card);
        (void)GetValue(card);
        ++count;
    }
    return count;
}

int CCardTable::HasDealEnded() { return 0; }
int CCardTable::ChooseFirstBankerB() { return RandomInt(random_, chairCount_); }
// Worked out from the deck rather than read from handSize_: 216 cards with a bottom of 32 and 4
// chairs give 46. A remainder is dropped, and chairCount_ must not be 0.
int CCardTable::GetHandSize() { return (cardCount_ - bottomSize_) / chairCount_; }
int CCardTable::CheckDeck() { return 1; }
int CCardTable::GetHalfDeck() { return cardCount_ / 2; }
int CCardTable::HasBottom() { return 0; }
int CCardTable::GetBanker() { return banker_; }
int CCardTable::GetChairRandom() { return RandomInt(random_, chairCount_); }
int CCardTable::GetBankerB() { return banker_; }
// An invalid turn chair or banker has no partner, so it also counts as the defenders' turn.
int CCardTable::IsDefenderTurn() { return !IsPartner(turnChair_, banker_); }
void CCardTable::BuildRecordHeader(void*, int) {}

// Exactly one phase bit is exchanged for the next here and in the two methods below; the playing
// bit is not touched.
void CCardTable::EndAuction() {
    RemoveStatus(TABLE_STATUS_AUCTION);
    AddStatus(TABLE_STATUS_CALL_TRUMP);
}

void CCardTable::EndTrumpCall() {
    RemoveStatus(TABLE_STATUS_CALL_TRUMP);
    AddStatus(TABLE_STATUS_BOTTOM);
}

void CCardTable::EndBottom() {
    RemoveStatus(TABLE_STATUS_BOTTOM);
    AddStatus(TABLE_STATUS_THROW);
}

void CCardTable::EnterThrow() { AddStatus(TABLE_STATUS_THROW); }
int CCardTable::GetStatusWait() { return 30; }
int CCardTable::GetPhaseWaitTime() { return 30; }
int CCardTable::GetTurnChairB() { return GetTurnChair(); }

int CCardTable::PlayCards(const PlayRecord*) {
    SetStatus(TABLE_STATUS_PLAYING | TABLE_STATUS_THROW);
    return 0;
}

int CCardTable::GetTrickWinner() { return -1; }
int CCardTable::CheckHookA() { return 0; }
int CCardTable::AfterPlay() { return 1; }
int CCardTable::GetSuit(int) { return 0; }
int CCardTable::GetValue(int card) { return card + 1; }
int CCardTable::GetPointsOfCard(int card) {
    // Codes outside the table, -1 among them, would index past pointsOfCard_, so the callback
    // answers them directly.
    if (card < 0 || card >= kTrvkCards) return GetCardPoints(card, options_);
    // Every trick adds up its cards' points: the callback is asked once per
    // code while the callbacks and the options word stay the same.
    const unsigned callbacks = CardCallbacksGeneration();
    if (pointsCallbacks_ != callbacks || pointsOptions_ != options_) {
        for (int code = 0; code < kTrvkCards; ++code) pointsOfCard_[code] = GetCardPoints(code, options_);
        pointsCallbacks_ = callbacks;
        pointsOptions_ = options_;
    }
    return pointsOfCard_[card];
}
void CCardTable::AddTrickPoints() {}
int CCardTable::AwardTrickPoints() { return 0; }
int CCardTable::GetChairHand() { return 0; }

// Entries of -1 are skipped, so an empty list counts as owned. A card without a record makes the
// answer 0.
int CCardTable::AllOwnedBy(int chair, const int* cards, int n) {
    auto owned = [&](int card) {
        const CardRecord* record = FindCardRecord(card);
        return record && record->owner == chair;
    };
    // FilledEntries covers at most 64 entries, so longer lists need the plain loop below. Each
    // step clears the lowest set bit: 1010 becomes 1000.
    if (n <= 64) {
        for (uint64_t m = FilledEntries(cards, n); m; m &= m - 1) {
            if (!owned(cards[std::countr_zero(m)])) return 0;
        }
        return 1;
    }
    for (int i = 0; i < n; ++i) {
        if (cards[i] != -1 && !owned(cards[i])) return 0;
    }
    return 1;
}

CardRecord* CCardTable::FindCardRecord(int) { return nullptr; }

// Codes from cardCount_ upwards are left out, unlike in CountValidCards, which takes everything
// from 0 up.
int CCardTable::CountValidCodes(const int* cards, int n) {
    int count = 0;
    if (n <= 64) {
        for (uint64_t m = CardEntries(cards, n); m; m &= m - 1) count += cards[std::countr_zero(m)] < cardCount_;
        return count;
    }
    for (int i = 0; i < n; ++i) {
        if (cards[i] >= 0 && cards[i] < cardCount_) ++count;
    }
    return count;
}

// Normally the partner sits two chairs on. When the banker plays alone, the search takes the next
// chair that is not the banker: with four chairs and banker 0, chair 1 gets 2, 2 gets 3 and 3 gets
// 1. -1 means there is no such chair.
int CCardTable::GetPartnerChair(int chair) {
    if (!(options_ & TABLE_OPT_BANKER_ALONE)) return (chair + 2) % chairCount_;
    // The banker plays alone: its partners are the other chairs in turn.
    if (chair == banker_) return banker_;
    for (int step = 1; step < chairCount_; ++step) {
        const int c = (chair + step) % chairCount_;
        if (c != chair && c != banker_) return c;
    }
    return -1;
}

// Side 0 is the banker's and side 1 the defenders'. It has to run again whenever the banker
// changes, since IsPartner reads only the stored sides.
int CCardTable::AssignBankerSides() {
    const int partner = (options_ & TABLE_OPT_BANKER_ALONE) ? banker_ : GetPartnerChair(banker_);
    for (int c = 0; c < chairCount_; ++c) sides_[c] = (c == banker_ || c == partner) ? 0 : 1;
    return 2;
}

int CCardTable::CheckHookB() { return 0; }
int CCardTable::GetStartTrumpSuit() { return 3; }
// Only the first game begins at startRank_; later ones keep the rank already set.
int CCardTable::GetStartTrumpRank() { return gamesPlayed_ == 1 ? startRank_ : trumpRank_; }

int CCardTable::InitChairRanks() {
    if (gamesPlayed_ == 1) std::fill(chairRanks_, chairRanks_ + chairCount_, startRank_);
    return 1;
}

int CCardTable::GetServerTrumpSuit() { return 3; }

// Only a record of exactly the result's size is read: the new trump rank is then the next banker's
// own rank. With another length or an invalid chair the current rank stays.
int CCardTable::GetServerTrumpRank(const void* record, int length) {
    if (length != static_cast<int>(sizeof(CardResultInfo))) return trumpRank_;
    const int chair = ResultWord(record, length, NextBankerWordIndex(), -1);
    return IsChair(chair) ? chairRanks_[chair] : trumpRank_;
}

// Slots count from 0 while values start at 1, hence the - 1: with 4 decks, suit 1 and value 1 give
// slot 52.
int CCardTable::GetCardSlot(int suit, int value) { return value + suit * deckCount_ * 13 - 1; }

// The length argument is not used: the list must hold kPlayCards entries, with negative ones for
// empty places.
int CCardTable::SumPoints(int, const int* cards, int) {
    int points = 0;
    for (int i = 0; i < kPlayCards; ++i) {
        if (cards[i] >= 0) points += GetPointsOfCard(cards[i]);
    }
    return points;
}

int CCardTable::SumBottomPoints(const int* cards) {
    int points = 0;
    for (int i = 0; i < bottomSize_; ++i) {
        if (cards[i] >= 0) points += GetPointsOfCard(cards[i]);
    }
    return points;
}

int CCardTable::CheckHookC() { return 0; }
int CCardTable::CheckHookD() { return 0; }
int CCardTable::CheckHookE() { return 1; }

// A hand holds counters per kind, so its size is their sum; an invalid chair has 0 cards.
int CCardTable::GetChairCardCount(int chair) { return IsChair(chair) ? CountKinds(hands_[chair]) : 0; }

int CCardTable::GetDefenderPoints() { return 0; }
int CCardTable::CheckHookF() { return 1; }
int CCardTable::CheckHookG() { return 0; }
void CCardTable::GiveBottomToBanker() {
    if (!IsChair(banker_)) return;
    const int bottom = std::clamp(bottomSize_, 0, 32);
    for (int i = 0; i < bottom; ++i) {
        const int kind = bottomCards_[i] < 0 ? -1 : GetCardKindIndex(bottomCards_[i], options_);
        // An entry without a usable kind is neither counted nor cleared; it stays in the bottom.
        if (kind < 0 || kind >= kKindCount) continue;
        ++hands_[banker_][kind];
        bottomCards_[i] = -1;  // taken up: the bottom is empty until the banker buries
    }
}

void CCardTable::BuryCards(const int* message, int n) {
    // Word 3 names the chair, the bottom's codes follow from word 8. Only the
    // banker buries, in its bottom turn, and only cards it holds: otherwise
    // nothing moves.
    if (!message || n < 8) return;
    const int chair = message[3];
    if (chair != banker_ || !IsChair(chair) || !(status_ & TABLE_STATUS_BOTTOM)) return;
    const int bottom = std::clamp(bottomSize_, 0, 32);
    // The message must carry the whole bottom: 8 cards need at least 16 words.
    if (n - 8 < bottom) return;
    const int* cards = message + 8;
    // Everything is checked before anything moves, so a refused message leaves hand and bottom
    // unchanged. Counting per kind catches repeats: with one card of a kind in hand, a second
    // entry of that kind makes wanted 2 and ends the call.
    int wanted[kKindCount] = {};
    for (int i = 0; i < bottom; ++i) {
        const int kind = cards[i] < 0 ? -1 : GetCardKindIndex(cards[i], options_);
        if (kind < 0 || kind >= kKindCount || ++wanted[kind] > hands_[chair][kind]) return;
    }
    for (int i = 0; i < bottom; ++i) {
        // Needs no range check, as the first loop has shown each kind to be inside the hand and
        // held often enough.
        --hands_[chair][GetCardKindIndex(cards[i], options_)];
        bottomCards_[i] = cards[i];
    }
}

// Units other than 2 and 3 give 0, meaning no type. The values are single bits apart from the 2
// and 4 of SetTypeOfUnit, so both sorts fit in one mask.
int CCardTable::TractorTypeOfUnit(int unit) {
    if (unit == 2) return 32;
    if (unit == 3) return 64;
    return 0;
}

int CCardTable::SetTypeOfUnit(int unit) {
    if (unit == 2) return 2;
    if (unit == 3) return 4;
    return 0;
}
