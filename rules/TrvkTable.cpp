#include "rules/TrvkTable.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rules/FollowMemo.h"
#include "rules/ServerSettings.h"

namespace {

constexpr int kDealKeyRange = 216000;

// Code, kind, suit and value of a card record (compiler vector extension).
using IdentityWords = int32_t __attribute__((vector_size(16)));
static_assert(sizeof(IdentityWords) == 4 * sizeof(int32_t));

// A block of the own record into a chair copy. With the size known, the
// compiler makes a fixed copy of a few kilobytes a `rep movs`, whose start-up
// costs about as much as the copy itself at these sizes; sixteen bytes a
// move, four moves a step, and the last sixteen bytes once more (overlapping
// what was copied) for a size that is no multiple of 16.
void CopyBlock(void* to, const void* from, size_t bytes) {
#if defined(__SSE2__)
    if (bytes >= 16) {
        auto* target = static_cast<char*>(to);
        const auto* source = static_cast<const char*>(from);
        auto move = [&](size_t at) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + at),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at)));
        };
        size_t at = 0;
        for (; at + 64 <= bytes; at += 64) {
            move(at);
            move(at + 16);
            move(at + 32);
            move(at + 48);
        }
        for (; at + 16 <= bytes; at += 16) move(at);
        if (at < bytes) move(bytes - 16);
        return;
    }
#endif
    std::memcpy(to, from, bytes);
}

#if defined(__SSE2__)
// The chair copy of the card records, four a step, as the one-record loop
// of BuildTableInfo makes them (see there): the four records' state, owner,
// position and count words are turned into rows of four, the masks and the
// hand cards' counts worked out a row at a time by compares against the
// states the view hides, and turned back into records. `hiddenState` holds
// the masks of states 0..16 (the hand entry all ones), `countOfOwner` the
// count of owner + 1 (0 for -1). Appends the viewer's own codes to
// `ownCodes` in record order and returns how many records it copied.
int CopyRecordsForView(const CardRecord* source, CardRecord* target, const int32_t* hiddenState, int viewer,
                       const int32_t* countOfOwner, int* ownCodes, int* held) {
    static_assert(offsetof(CardRecord, state) == 16 && sizeof(CardRecord) == 32);
    // The states with a mask of their own; any other state keeps the record
    // as it is, as slot 16 of the table does.
    static_assert(CARD_NOT_DEALT == 0 && CARD_IN_HAND == 1 && CARD_IN_TRICK == 2 && CARD_PLAYED == 3 &&
                  CARD_TAKEN == 4 && CARD_IN_BOTTOM == 9);
    auto word = [](int32_t value) { return _mm_set1_epi32(value); };
    const __m128i notDealtHidden = word(hiddenState[CARD_NOT_DEALT]);
    const __m128i handHidden = word(hiddenState[CARD_IN_HAND]);
    const __m128i trickHidden = word(hiddenState[CARD_IN_TRICK]);
    const __m128i playedHidden = word(hiddenState[CARD_PLAYED]);
    const __m128i takenHidden = word(hiddenState[CARD_TAKEN]);
    const __m128i bottomHidden = word(hiddenState[CARD_IN_BOTTOM]);
    const __m128i viewerWord = word(viewer);
    const __m128i count0 = word(countOfOwner[1]), count1 = word(countOfOwner[2]);
    const __m128i count2 = word(countOfOwner[3]), count3 = word(countOfOwner[4]);
    auto is = [](__m128i row, int value) { return _mm_cmpeq_epi32(row, _mm_set1_epi32(value)); };
    auto load = [](const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); };
    auto store = [](void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); };
    int j = 0;
    int n = *held;
    uint8_t ownCards[kTrvkCards / 4];
    for (; j + 4 <= kTrvkCards; j += 4) {
        const CardRecord* from = source + j;
        CardRecord* to = target + j;
        const __m128i r0 = load(&from[0].state), r1 = load(&from[1].state);
        const __m128i r2 = load(&from[2].state), r3 = load(&from[3].state);
        const __m128i low01 = _mm_unpacklo_epi32(r0, r1), low23 = _mm_unpacklo_epi32(r2, r3);
        const __m128i high01 = _mm_unpackhi_epi32(r0, r1), high23 = _mm_unpackhi_epi32(r2, r3);
        const __m128i states = _mm_unpacklo_epi64(low01, low23);
        const __m128i owners = _mm_unpackhi_epi64(low01, low23);
        const __m128i positions = _mm_unpacklo_epi64(high01, high23);
        const __m128i counts = _mm_unpackhi_epi64(high01, high23);
        const __m128i inHand = is(states, CARD_IN_HAND);
        const __m128i ownCard = _mm_and_si128(inHand, _mm_cmpeq_epi32(owners, viewerWord));
        __m128i hide = _mm_and_si128(is(states, CARD_NOT_DEALT), notDealtHidden);
        hide = _mm_or_si128(hide, _mm_andnot_si128(ownCard, _mm_and_si128(inHand, handHidden)));
        hide = _mm_or_si128(hide, _mm_and_si128(is(states, CARD_IN_TRICK), trickHidden));
        hide = _mm_or_si128(hide, _mm_and_si128(is(states, CARD_PLAYED), playedHidden));
        hide = _mm_or_si128(hide, _mm_and_si128(is(states, CARD_TAKEN), takenHidden));
        hide = _mm_or_si128(hide, _mm_and_si128(is(states, CARD_IN_BOTTOM), bottomHidden));
        // (Spelled out: at -O2 the compiler keeps short loops as loops.)
        static_assert(kTrvkChairs == 4);
        const __m128i ownerCount =
            _mm_or_si128(_mm_or_si128(_mm_and_si128(is(owners, 0), count0), _mm_and_si128(is(owners, 1), count1)),
                         _mm_or_si128(_mm_and_si128(is(owners, 2), count2), _mm_and_si128(is(owners, 3), count3)));
        const __m128i newCounts = _mm_or_si128(_mm_and_si128(inHand, ownerCount), _mm_andnot_si128(inHand, counts));
        // Back into records: state, owner, position and the new count.
        const __m128i stateOwner01 = _mm_unpacklo_epi32(states, owners);
        const __m128i stateOwner23 = _mm_unpackhi_epi32(states, owners);
        const __m128i positionCount01 = _mm_unpacklo_epi32(positions, newCounts);
        const __m128i positionCount23 = _mm_unpackhi_epi32(positions, newCounts);
        store(&to[0].state, _mm_unpacklo_epi64(stateOwner01, positionCount01));
        store(&to[1].state, _mm_unpackhi_epi64(stateOwner01, positionCount01));
        store(&to[2].state, _mm_unpacklo_epi64(stateOwner23, positionCount23));
        store(&to[3].state, _mm_unpackhi_epi64(stateOwner23, positionCount23));
        // Code, kind, suit and value OR-ed with their record's mask.
        store(&to[0].code, _mm_or_si128(load(&from[0].code), _mm_shuffle_epi32(hide, 0x00)));
        store(&to[1].code, _mm_or_si128(load(&from[1].code), _mm_shuffle_epi32(hide, 0x55)));
        store(&to[2].code, _mm_or_si128(load(&from[2].code), _mm_shuffle_epi32(hide, 0xaa)));
        store(&to[3].code, _mm_or_si128(load(&from[3].code), _mm_shuffle_epi32(hide, 0xff)));
        ownCards[j / 4] = static_cast<uint8_t>(_mm_movemask_ps(_mm_castsi128_ps(ownCard)));
    }
    // The own codes after the copy, from the four-bit marks of each step.
    for (int step = 0; step < j / 4; ++step) {
        for (unsigned m = ownCards[step]; m; m &= m - 1) ownCodes[n++] = source[4 * step + std::countr_zero(m)].code;
    }
    *held = n;
    return j;
}
#endif

}  // namespace

CTrvkTable::CTrvkTable(int tableId, int baseFactor, int levelUnit, int chairCount, int options, int sixth, int seventh,
                       int cardCount, int deckCount, int handSize, int bottomSize, int kindCount, int kindStride,
                       int secondKindCount, const int* minimumUnits, int playWait, int argument17, int autoPlayWait,
                       int topBid, int bottomBid, int defaultBid, int auctionWait, int callWait, int bottomWait,
                       int scoreStep, int scoreThreshold, int startRank, int topRank, CardSuitFn suit,
                       CardValueFn value, CardOrderFn order)
    : CCardTable(tableId, baseFactor, levelUnit, chairCount, options, sixth, seventh, cardCount, deckCount, handSize,
                 bottomSize, kindCount, kindStride, secondKindCount, minimumUnits, playWait, argument17, autoPlayWait,
                 topBid, bottomBid, defaultBid, auctionWait, callWait, bottomWait, scoreStep, scoreThreshold, startRank,
                 topRank, suit, value, order) {
    CTrvkTable::ResetGame(1);
}

CTrvkTable::~CTrvkTable() { CTrvkTable::ResetGame(1); }

void CTrvkTable::ReadGameSet() {
    const SettingsFile settings(GetSettingsPath());
    maxAuction_ = settings.Value("gameset", "maxauction", 5);
    trumpRank_ = settings.Value("gameset", "rank", startRank_);
}

void CTrvkTable::SetBlocksOperateTime(int seconds) {
    if (!own_) return;
    for (ChairBlock& block : own_->chairBlocks) block.operateTime = seconds;
}

void CTrvkTable::ResetGame(int full) {
    CCardTable::ResetGame(full);
    if (own_) InitTrvkTableInfo(own_.get());
    recordsIndexed_ = false;
    operateTime_ = 30;
    if (full) {
        ReadGameSet();
        if (own_) own_->recordedTrumpRank = trumpRank_;
        std::fill(std::begin(chairValues_), std::end(chairValues_), 0);
        SetBlocksOperateTime(30);
        std::memset(scoreHistory_, 0, sizeof(scoreHistory_));
        std::fill(std::begin(scoreTotals_), std::end(scoreTotals_), 0);
    }
}

void CTrvkTable::ResetRound() {
    CCardTable::ResetRound();
    SetBlocksOperateTime(30);
    ReadGameSet();
    std::fill(std::begin(chairValues_), std::end(chairValues_), 0);
    operateTime_ = 30;
    callCount_ = 0;
    bottomPoints_ = 0;
    bottomMultiplier_ = 0;
}

TrvkTableInfo* CTrvkTable::GetOwnRecord() {
    if (!own_) {
        own_ = std::make_unique<TrvkTableInfo>();
        InitTrvkTableInfo(own_.get());
    }
    return own_.get();
}

int32_t* CTrvkTable::GetOwnRecordPart() { return reinterpret_cast<int32_t*>(GetOwnRecord()) + 96; }

ChairBlock* CTrvkTable::GetChairBlock(int chair) {
    if (chair < 0 || chair >= kTrvkChairs) return nullptr;
    return &GetOwnRecord()->chairBlocks[chair];
}

const int* CTrvkTable::GetInitialHand(int chair) const {
    if (initialHands_.empty() || chair < 0 || chair >= kTrvkChairs) return nullptr;
    return initialHands_.data() + kHandCards * chair;
}

const SettingsFile& CTrvkTable::StepSettings(std::optional<SettingsFile>& read) {
    return stepSettings_ ? *stepSettings_ : read.emplace(GetSettingsPath());
}

int CTrvkTable::ReadBaseScoreSetting() {
    std::optional<SettingsFile> read;
    return StepSettings(read).TableValue("basescore", tableId_, 0);
}

int CTrvkTable::EndGame(void* result, int length, int extra, int cancelled, const TitleMap* titles) {
    const SettingsFile settings(GetSettingsPath());
    stepSettings_ = &settings;
    const int ended = CTableBase::EndGame(result, length, extra, cancelled, titles);
    stepSettings_ = nullptr;
    return ended;
}

void CTrvkTable::ChooseBanker() {
    // Settings of this table for this deal: one read of the settings file,
    // the throw waits and the first banker's values included.
    const SettingsFile settings(GetSettingsPath());
    stepSettings_ = &settings;
    autoPlayWait_ = settings.TableValue("EntrustWait", tableId_, 2);
    callWait_ = settings.TableValue("CallWait", tableId_, 25);
    bottomWait_ = settings.TableValue("BottomWait", tableId_, 40);
    auctionWait_ = settings.TableValue("AuctionWait", tableId_, 30);
    ReadThrowWaits();
    dealStartTick_ = NowMs();
    TrvkTableInfo* own = GetOwnRecord();
    SetBlocksOperateTime(operateTime_);
    own->dealtCount = 0;
    banker_ = ChooseFirstBanker();
    stepSettings_ = nullptr;

    // Shuffle: a random key per card, exchange-sorted descending.
    const int cards = std::min(cardCount_, kTrvkCards);
    int order[kTrvkCards];
    int keys[kTrvkCards];
    for (int i = 0; i < cards; ++i) {
        order[i] = i;
        keys[i] = random_.Below(kDealKeyRange);
    }
    SortCardsByKeyDesc(order, keys, cards);

    for (int j = 0; j < cards; ++j) {
        CardRecord& record = own->cards[j];
        record.code = order[j];
        record.kind = GetCardKindIndex(order[j]);
        record.suit = GetSuit(order[j]);
        record.value = GetValue(order[j]);
        record.state = CARD_NOT_DEALT;
        record.owner = -1;
        record.position = j;
        record.count = 0;
        recordOfCode_[order[j]] = j;
    }
    recordsIndexed_ = cards == kTrvkCards;
    std::memset(hands_, 0, sizeof(hands_));
    for (int round = 0; round < handSize_; ++round) {
        for (int chair = 0; chair < chairCount_; ++chair) DealCardTo(chair);
    }

    initialHands_.assign(kTrvkCards, -1);
    int filled[kTrvkChairs] = {};
    for (int j = 0; j < cards; ++j) {
        const CardRecord& record = own->cards[j];
        if (record.owner < 0 || record.owner >= kTrvkChairs) continue;
        if (filled[record.owner] < kHandCards) {
            initialHands_[kHandCards * record.owner + filled[record.owner]++] = record.code;
        }
    }
    SetTurn(banker_, callWait_ + 2);
}

void CTrvkTable::OnBeforeStart() { GetOwnRecord(); }

int CTrvkTable::GetStartInfoSize() { return sizeof(TrvkStartInfo); }
int CTrvkTable::BuildStartInfo(void* record, int length) { return CCardTable::BuildStartInfo(record, length); }

int CTrvkTable::GetTableInfoSize() { return sizeof(TrvkTableInfo); }
int CTrvkTable::GetDealInfoSize() { return sizeof(TrvkDealInfo); }
int CTrvkTable::GetResultInfoSize() { return sizeof(TrvkResultInfo); }

void CTrvkTable::BuildRecordHeader(void* record, int length) {
    if (!record || length < static_cast<int>(sizeof(TrvkRecordHeader))) return;
    TrvkRecordHeader* header = static_cast<TrvkRecordHeader*>(record);
    std::memcpy(header->gameId, gameId_, sizeof(header->gameId));
    header->gamesPlayed = gamesPlayed_;
    header->silverUnit = silverUnit_;
    header->baseScore = baseScore_;
    header->silverGame = allFlag4_ ? 1 : 0;
    header->allFlag4000 = allFlag4000_ ? 1 : 0;
    header->banker = banker_;
    header->turnChair = turnChair_;
    header->status = status_;
    header->firstPlayWait = firstPlayWait_;
    header->constant90 = 90;
    header->constant3 = 3;
    header->cardCount = kHandCards;
    header->targetLevel = targetLevel_;
    header->options = options_;
    header->auctionWait = auctionWait_;
    header->bottomWait = bottomWait_;
    header->autoPlayWait = autoPlayWait_;
    header->topBid = topBid_;
    header->bottomBid = bottomBid_;
    header->trumpSuit = trumpSuit_;
    header->trumpRank = trumpRank_;
    header->callWait = callWait_;
    std::copy(std::begin(chairRanks_), std::end(chairRanks_), header->chairRanks);
}

int CTrvkTable::BuildDealInfo(void* record, int length, int chair, int headerOnly) {
    if (!record || length < static_cast<int>(sizeof(TrvkDealInfo))) return 0;
    std::memset(record, 0, length);
    BuildRecordHeader(record, length);
    if (headerOnly) return sizeof(TrvkDealInfo);
    TrvkDealInfo* deal = static_cast<TrvkDealInfo*>(record);
    std::fill(std::begin(deal->cards), std::end(deal->cards), -1);
    if (own_ && chair >= 0 && chair < kTrvkChairs) {
        int n = 0;
        for (const CardRecord& card : own_->cards) {
            if (card.state == CARD_IN_HAND && card.owner == chair && n < kHandCards) { deal->cards[n++] = card.code; }
        }
    }
    return sizeof(TrvkDealInfo);
}

int CTrvkTable::BuildTableInfo(void* record, int length, int chair, int lookOnView) {
    if (!record || length < static_cast<int>(sizeof(TrvkTableInfo))) return 0;
    const TrvkTableInfo& own = *GetOwnRecord();
    TrvkTableInfo& copy = *static_cast<TrvkTableInfo*>(record);
    if (length > static_cast<int>(sizeof(TrvkTableInfo))) {
        std::memset(static_cast<char*>(record) + sizeof(TrvkTableInfo), 0, length - sizeof(TrvkTableInfo));
    }
    // One pass: the header is built, the words around the card records are
    // copied from the own record in two blocks, the card records are copied
    // one by one; nothing is zero-filled that is copied anyway.
    // The header starts as zeros, sixteen bytes a store: a fill of this size
    // became a `rep stos` too, whose start-up is most of its time.
#if defined(__SSE2__)
    static_assert(sizeof(copy.header) % 64 == 0);
    for (auto* at = reinterpret_cast<__m128i*>(&copy.header); at < reinterpret_cast<__m128i*>(&copy.header + 1);
         at += 4) {
        _mm_storeu_si128(at, _mm_setzero_si128());
        _mm_storeu_si128(at + 1, _mm_setzero_si128());
        _mm_storeu_si128(at + 2, _mm_setzero_si128());
        _mm_storeu_si128(at + 3, _mm_setzero_si128());
    }
#else
    std::memset(&copy.header, 0, sizeof(copy.header));
#endif
    BuildRecordHeader(&copy.header, sizeof(copy.header));
    CopyBlock(copy.trickChairs, own.trickChairs,
              reinterpret_cast<const char*>(own.cards) - reinterpret_cast<const char*>(own.trickChairs));
    CopyBlock(&copy.lastCallChair, &own.lastCallChair,
              reinterpret_cast<const char*>(own.zero2869) - reinterpret_cast<const char*>(&own.lastCallChair));
    std::memset(copy.zero2869, 0, sizeof(copy.zero2869));

    const bool validChair = chair >= 0 && chair < kTrvkChairs;
    const bool ownView = !lookOnView && validChair;
    int counts[kTrvkChairs];
    for (int c = 0; c < kTrvkChairs; ++c) counts[c] = c < chairCount_ ? GetChairCardCount(c) : 0;
    if (turnClock_ != 0) {
        const int left = GetPhaseWaitTime() - static_cast<int>((NowMs() - turnClock_) / 1000);
        copy.header.turnSecondsLeft = left < 0 ? 2 : left;
    }

    // Which states this view hides; a card in hand is hidden unless it is
    // the viewer's own. Slot 16 stands for any state outside 0..15, kept.
    const int32_t hidden = -1;
    const bool bottomShown = ownView && chair == banker_ && (status_ & (TABLE_STATUS_BOTTOM | TABLE_STATUS_THROW)) != 0;
    // As masks (all ones: hidden); a hand card's entry is met by whether it
    // is the viewer's.
    int32_t hiddenState[17] = {};
    hiddenState[CARD_NOT_DEALT] = hidden;
    hiddenState[CARD_IN_HAND] = hidden;
    hiddenState[CARD_TAKEN] = hidden;
    hiddenState[CARD_PLAYED] = lookOnView != 0 ? hidden : 0;
    hiddenState[CARD_IN_BOTTOM] = !bottomShown ? hidden : 0;
    const int viewer = ownView ? chair : -2;
    int32_t countOfOwner[kTrvkChairs + 2] = {0};  // index owner + 1; -1 and others 0
    for (int c = 0; c < kTrvkChairs; ++c) countOfOwner[c + 1] = counts[c];

    // The viewer's own codes go to the next place of a list as long as the
    // records, the place kept only for an own card.
    int ownCodes[kTrvkCards + 1];
    int held = 0;
    // Each record is copied once, as two vectors, with no branch on its
    // state: a hidden one has its code, kind, suit and value OR-ed with -1
    // on the way, a hand card takes its owner's count. (A block copy of all
    // records written over afterwards, or block copies of the runs a view
    // sees as they are, measured slower: the stores then land in lines the
    // block copy has only just written, and runs of a dealt table are short.)
    const CardRecord* source = own.cards;
    CardRecord* target = copy.cards;
    int j = 0;
#if defined(__SSE2__)
    j = CopyRecordsForView(source, target, hiddenState, viewer, countOfOwner, ownCodes, &held);
#endif
    for (; j < kTrvkCards; ++j) {
        const CardRecord& from = source[j];
        CardRecord& to = target[j];
        const int32_t state = from.state;
        const int32_t owner = from.owner;
        // As masks: from the conditional forms the compiler made a branch
        // on the state, which guesses wrong at about every other record of
        // a table in play.
        const int32_t inHand = -static_cast<int32_t>(state == CARD_IN_HAND);
        const int32_t ownCard = inHand & -static_cast<int32_t>(owner == viewer);
        const int32_t mask = hiddenState[std::min(static_cast<uint32_t>(state), 16u)] & ~ownCard;
        // Kind, suit and value name the card as well as its code does: the
        // four go together, as one lane-wise OR.
        IdentityWords identity;
        IdentityWords rest;
        std::memcpy(&identity, &from.code, sizeof(identity));
        std::memcpy(&rest, &from.state, sizeof(rest));
        identity |= IdentityWords{mask, mask, mask, mask};
        std::memcpy(&to.code, &identity, sizeof(identity));
        std::memcpy(&to.state, &rest, sizeof(rest));
        const uint32_t ownerSlot = static_cast<uint32_t>(owner + 1);
        const int32_t ownerCount = countOfOwner[std::min(ownerSlot, uint32_t{kTrvkChairs + 1})];
        to.count = (ownerCount & inHand) | (from.count & ~inHand);
        ownCodes[held] = from.code;
        held += ownCard & 1;
    }
    held = std::min(held, kHandCards);
    std::copy(ownCodes, ownCodes + held, copy.header.cards);
    std::fill(copy.header.cards + held, std::end(copy.header.cards), -1);
    copy.header.cardCount = ownView ? held : (validChair ? counts[chair] : 0);

    copy.recordedTrumpSuit = trumpSuit_;
    copy.recordedTrumpRank = trumpRank_;
    std::copy(std::begin(chairState_), std::end(chairState_), copy.chairState);
    // The first four rows of the history, one block in both.
    CopyBlock(copy.scoreHistory, scoreHistory_, sizeof(copy.scoreHistory));
    for (int c = 0; c < kTrvkChairs; ++c) {
        copy.scoreTotals[c] = scoreTotals_[c];
        copy.chairBlocks[c].cardsHeld = counts[c];
        copy.chairBlocks[c].chairValue = 0;
    }
    if (ownView) copy.chairBlocks[chair].chairValue = chairValues_[chair];
    return sizeof(TrvkTableInfo);
}

int CTrvkTable::BuildResultInfo(void* result, int length, int extra) {
    if (!result || length < static_cast<int>(sizeof(TrvkResultInfo))) return 0;
    // The game fills its own card words while its level rule runs.
    if (!CTableBase::BuildResultInfo(result, length, extra)) return 0;
    TrvkResultInfo* info = static_cast<TrvkResultInfo*>(result);
    info->five = 5;
    for (int c = 0; c < kTrvkChairs; ++c) {
        const int* hand = GetInitialHand(c);
        for (int i = 0; i < kHandCards; ++i) info->dealtHands[c][i] = hand ? hand[i] : -1;
    }
    std::optional<SettingsFile> read;
    info->kickTime = StepSettings(read).Value("SoloAlone", "ResultKickTime", 120);
    return 1;
}

int CTrvkTable::IsPartner(int a, int b) { return a == b || a == (b + 2) % chairCount_; }

int CTrvkTable::ChooseFirstBanker() {
    handSize_ = kHandCards;
    bottomSize_ = 0;
    scoreStep_ = 80;
    trumpRank_ = GetStartTrumpRank();
    GetOwnRecord()->recordedTrumpRank = trumpRank_;
    std::optional<SettingsFile> read;
    maxAuction_ = StepSettings(read).Value("gameset", "maxauction", 5);
    // The bottom wait read from the settings stands.
    return gamesPlayed_ == 1 ? RandomInt(random_, chairCount_) : banker_;
}

int CTrvkTable::GetStartBanker() { return banker_; }

void CTrvkTable::EnterPlaying() { AddStatus(TABLE_STATUS_PLAYING | TABLE_STATUS_CALL_TRUMP); }

int CTrvkTable::GetTimeoutChair(int turnChair, int seconds) {
    if ((status_ & TABLE_STATUS_PLAYING) && (status_ & TABLE_STATUS_CALL_TRUMP)) {
        return NowMs() - turnStamp_ > static_cast<uint32_t>(seconds) * 1000u ? banker_ : turnChair;
    }
    return CCardTable::GetTimeoutChair(turnChair, seconds);
}

int CTrvkTable::AllOthersAgreed(int chair) {
    if (!IsChair(chair)) return 0;
    for (int c = 0; c < chairCount_; ++c) {
        if (c != chair && !leftFlags_[c] && !agreements_[chair][c]) return 0;
    }
    return 1;
}

void CTrvkTable::ReadThrowWaits() {
    std::optional<SettingsFile> read;
    const SettingsFile& settings = StepSettings(read);
    firstPlayWait_ = settings.TableValue("FirstThrowTime", tableId_, 30);
    otherPlayWait_ = settings.TableValue("OtherThrowTime", tableId_, 30);
    operateTime_ = settings.TableValue("OperateTime", tableId_, 30);
}

std::string CTrvkTable::GetSettingsPath() { return TrvkSettingsPath(); }

int CTrvkTable::FirstCardOfChair(int chair) {
    if (!own_) return -1;
    for (const CardRecord& card : own_->cards) {
        if (card.state == CARD_IN_HAND && card.owner == chair) return card.code;
    }
    return -1;
}

int CTrvkTable::CheckDeck() {
    const TrvkTableInfo& own = *GetOwnRecord();
    int residues[kHandCards] = {};
    for (const CardRecord& card : own.cards) {
        if (card.code < 0) return 0;
        ++residues[card.code % kHandCards];
    }
    for (int count : residues) {
        if (count != deckCount_) return 0;
    }
    return 1;
}

void CTrvkTable::EndAuction() {
    RemoveStatus(TABLE_STATUS_AUCTION);
    AddStatus(TABLE_STATUS_BOTTOM);
}

void CTrvkTable::EndTrumpCall() {
    RemoveStatus(TABLE_STATUS_CALL_TRUMP);
    AddStatus(TABLE_STATUS_THROW);
}

void CTrvkTable::EndBottom() { CCardTable::EndBottom(); }

void CTrvkTable::EnterThrow() {
    AddStatus(TABLE_STATUS_THROW);
    if (GetOwnRecord()->playsInTrick < chairCount_) {
        AddStatus(TABLE_STATUS_TRICK_OPEN);
    } else {
        RemoveStatus(TABLE_STATUS_TRICK_OPEN);
    }
}

int CTrvkTable::GetPhaseWaitTime() {
    if (status_ & TABLE_STATUS_AUCTION) return auctionWait_;
    if (status_ & TABLE_STATUS_CALL_TRUMP) return callWait_;
    if (status_ & TABLE_STATUS_BOTTOM) return bottomWait_;
    return firstPlayWait_;
}

int CTrvkTable::GetSuit(int card) { return GetCardSuit(card, 0); }
int CTrvkTable::GetValue(int card) { return GetCardValue(card, 0); }

CardRecord* CTrvkTable::FindCardRecord(int card) {
    TrvkTableInfo& own = *GetOwnRecord();
    // The deal writes each code into one record (a permutation of the
    // codes), and nothing rewrites the codes after it, so the record the
    // deal put a code in is the one the search would find.
    if (recordsIndexed_ && card >= 0 && card < kTrvkCards && own.cards[recordOfCode_[card]].code == card) {
        return &own.cards[recordOfCode_[card]];
    }
    for (CardRecord& record : own.cards) {
        if (record.code == card) return &record;
    }
    return nullptr;
}

int CTrvkTable::GetServerTrumpRank(const void* record, int length) {
    // Only a result record names the next banker in word 129; the start
    // record holds score history there.
    if (length != static_cast<int>(sizeof(TrvkResultInfo))) return trumpRank_;
    const int chair = ResultWord(record, length, NextBankerWordIndex(), -1);
    return chair >= 0 && chair < kTrvkChairs && IsChair(chair) ? chairRanks_[chair] : trumpRank_;
}

int CTrvkTable::IsGameMessage(int id) {
    return (id >= 19840324 && id <= 19840332) || (id >= 19840335 && id <= 19840341) ||
           (id >= 19840344 && id <= 19840347);
}

int CTrvkTable::DealCardTo(int chair) {
    TrvkTableInfo* own = GetOwnRecord();
    if (own->dealtCount >= std::min(cardCount_, kTrvkCards) || !IsChair(chair)) return -1;
    CardRecord& record = own->cards[own->dealtCount];
    record.state = CARD_IN_HAND;
    record.owner = chair;
    record.position = 0;
    const int kind = KindOfCard(record.code);
    if (kind >= 0 && kind < kKindCount) ++hands_[chair][kind];
    ++own->dealtCount;
    return record.code;
}

int CTrvkTable::MoveCard(int fromChair, int toChair, int card) {
    CardRecord* record = FindCardRecord(card);
    if (!record || record->owner != fromChair || !IsChair(fromChair) || !IsChair(toChair)) return 0;
    record->owner = toChair;
    const int kind = KindOfCard(card);
    if (kind >= 0 && kind < kKindCount) {
        if (hands_[fromChair][kind] > 0) --hands_[fromChair][kind];
        ++hands_[toChair][kind];
    }
    return 1;
}

int CTrvkTable::KindIndexOf(const int* suit, const int* value) { return kindStride_ * *suit + *value; }

int CTrvkTable::CanPlayExtra() { return 1; }

int CTrvkTable::HasTwoAndAce(const int* counts, int suit) {
    for (int s = 0; s < 4; ++s) {
        if (counts[s * kindStride_ + 1] > 0 && counts[s * kindStride_ + 13] > 0) { return s == suit ? 2 : 1; }
    }
    return 0;
}
