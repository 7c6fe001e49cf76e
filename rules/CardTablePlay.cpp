// CCardTable play analysis, base rules: play types and candidates, trumps
// and suit classes, comparisons of kinds, sets and plays.
#include <algorithm>
#include <bit>
#include <cstring>

#include "rules/CardTable.h"
#include "rules/KindCounts.h"

namespace {

// Works out what a list of cards is, which class its cards belong to and which of two kinds, sets
// or plays ranks higher. Most answers start from counts per kind. Play analysis appends candidate
// records to a PlayAnalysis, and the pick operations then reduce them to a winner in candidate 0.
// Class and comparison answers are kept in one kind order cache that belongs to a single trump
// suit, trump rank, option word and callback generation; arguments outside its index ranges are
// computed directly. Comparisons give 1, 0 or -1, and -2 where no ranking applies.
bool IsCode(int card, int cardCount) { return card >= 0 && card < cardCount; }

}  // namespace

// ---- Play types and candidates ----

int CCardTable::GetPlayType(const int* cards, int n, int trumpSuit, int trumpRank) {
    int counts[kKindCount] = {};
    const int total = CountCardKinds(cards, n, counts, kKindCount, options_);
    // total counts the cards that could be counted, not n, so a list without any is invalid rather
    // than a throw.
    if (total == 0) return PLAY_INVALID;
    // One kind alone is settled by its size. Four or more cards of one kind fall through to the
    // tests below.
    if (OnlyKind(counts) >= 0) {
        if (total == 1) return PLAY_SINGLE;
        if (total == 2) return PLAY_PAIR;
        if (total == 3) return PLAY_TRIPLE;
    }
    if ((options_ & TABLE_OPT_FIVE_TEN_KING) && IsFiveTenKing(counts, trumpSuit, trumpRank)) {
        return PLAY_FIVE_TEN_KING;
    }
    // minimumUnits_ is indexed by the size of a unit: entry 2 for runs of pairs, entry 3 for runs
    // of triples. Whatever passes no test is a mixed throw.
    if (IsTractor(counts, minimumUnits_[2], 2, trumpSuit, trumpRank)) return PLAY_PAIR_TRACTOR;
    if (IsTractor(counts, minimumUnits_[3], 3, trumpSuit, trumpRank)) return PLAY_TRIPLE_TRACTOR;
    return PLAY_MIXED_THROW;
}

int CCardTable::IsJoker(int card) { return GetCardSuit(card, options_) == 4 ? 1 : 0; }

// Accepts n full sets from one suit. With 6 cards n is 2, so values 4, 9 and 12 of that suit must
// each count 2; as these add up to the total, no other card can be present. Jokers, suit 4, are
// not tried.
int CCardTable::IsFiveTenKing(const int* counts, int, int) {
    const int total = CountTotal(counts);
    const int n = total / 3;
    if (n == 0 || total != 3 * n) return 0;
    for (int suit = 0; suit < 4; ++suit) {
        const int base = suit * kindStride_;
        if (counts[base + 4] == n && counts[base + 9] == n && counts[base + 12] == n) return 1;
    }
    return 0;
}

// Returns the kind with the highest rank order among those held at least minimum times, or -1. The
// first match is taken whatever its score, and equal scores keep the lower index.
int CCardTable::FindHighestKindOfCount(const int* counts, int length, int minimum) {
    int best = -1;
    int bestScore = 0;
    for (int i = 0; i < length; ++i) {
        // The separate zero test keeps absent kinds out even when minimum is 0 or less.
        if (counts[i] == 0 || counts[i] < minimum) continue;
        const int score = GetRankOrder(i, RecordedTrumpRank(), 0);
        if (best < 0 || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

// Finds the lowest-scoring kind that still beats key, or -1. Scores and key are compared as
// unsigned numbers.
int CCardTable::FindLowestKindAbove(const int* counts, int length, int minimum, uint32_t key) {
    // Sets larger than four get a lift of 10000 per extra card: minimum 5 adds 10000 and 6 adds
    // 20000. The lift is equal for all kinds in one call, so it changes what passes key, not which
    // kind is lowest.
    const int bonus = minimum > 4 ? (minimum - 4) * 10000 : 0;
    int best = -1;
    uint32_t bestScore = 0;
    for (int i = 0; i < length; ++i) {
        if (counts[i] == 0 || counts[i] < minimum) continue;
        const auto score = static_cast<uint32_t>(GetRankOrder(i, RecordedTrumpRank(), 0) + bonus);
        if (score <= key) continue;
        if (best < 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

// Appends one candidate for each requested type that fits the cards. The count is not reset here,
// so earlier candidates stay in front and also make the result 1; a caller that wants a fresh
// analysis clears it first.
int CCardTable::AnalysePlay(int, const int* cards, int n, PlayAnalysis* analysis, int flags) {
    int valid = 0;
    // valid counts the entries that are card codes of this table. The steps below judge the size
    // of the play by it and use n for walking the list.
    for (int i = 0; i < n; ++i) valid += IsCode(cards[i], cardCount_) ? 1 : 0;
    if (flags & PLAY_SINGLE) TryAddSingle(cards, n, valid, analysis);
    if (flags & PLAY_PAIR) TryAddPair(cards, n, valid, analysis);
    if (flags & PLAY_FIVE_TEN_KING) TryAddFiveTenKing(cards, n, valid, analysis);
    if (flags & PLAY_TRIPLE) TryAddTriple(cards, n, valid, analysis);
    if (flags & PLAY_PAIR_TRACTOR) TryAddPairTractor(cards, n, valid, analysis);
    if (flags & PLAY_TRIPLE_TRACTOR) TryAddTripleTractor(cards, n, valid, analysis);
    if (flags & PLAY_WHOLE) AddWholeCandidate(cards, n, valid, analysis);
    return analysis->count > 0 ? 1 : 0;
}

namespace {

// The walk shared by both pick operations: from type `type` and key `key`,
// the best candidate that may replace it, or -1 when none does.
int BestReplacement(const PlayAnalysis& analysis, int first, int type, uint32_t key) {
    // type and key move on with each winner, so a later candidate has to replace the latest winner
    // and not just the starting play.
    int best = -1;
    for (int i = first; i < analysis.count && i < kMaxCandidates; ++i) {
        const PlayRecord& c = analysis.candidates[i];
        // The candidate's kind word must hold all bits of the current type. A type of 0 asks for
        // no bits and lets any candidate through.
        if ((type & c.kind) != type) continue;
        // Keys decide within one type: against key 8, a candidate with key 8 is passed over and
        // one with key 11 wins. A candidate of another type that passed the mask wins without a
        // key test.
        if (c.type == type && static_cast<uint32_t>(c.key) <= key) continue;
        best = i;
        type = c.type;
        key = static_cast<uint32_t>(c.key);
    }
    return best;
}

// Candidate 0 takes the winner's description and cards; its count field stays.
void KeepOnly(PlayAnalysis* analysis, int winner) {
    PlayRecord& first = analysis->candidates[0];
    const PlayRecord& best = analysis->candidates[winner];
    first.type = best.type;
    first.kind = best.kind;
    first.key = best.key;
    // The winner may be candidate 0 itself, so source and target can be the same memory, which
    // memmove allows.
    std::memmove(first.cards, best.cards, sizeof(first.cards));
    analysis->count = 1;
}

}  // namespace

// The play to beat is the starting point and candidate 0 competes like the others. When nothing
// beats it, the result is 0 and the analysis is left as it was.
int CCardTable::PickBeatingCandidate(const PlayRecord* toBeat, PlayAnalysis* analysis) {
    const int best = BestReplacement(*analysis, 0, toBeat->type, static_cast<uint32_t>(toBeat->key));
    if (best < 0) return 0;
    KeepOnly(analysis, best);
    return 1;
}

// Candidate 0 is the starting point and the rest try to replace it. It holds the pick on return
// either way, but the count drops to 1 only when another one took its place. The result is 1 even
// for an empty analysis.
int CCardTable::PickBestCandidate(PlayAnalysis* analysis) {
    if (analysis->count < 2) return 1;
    const PlayRecord& first = analysis->candidates[0];
    const int best = BestReplacement(*analysis, 1, first.type, static_cast<uint32_t>(first.key));
    if (best > 0) KeepOnly(analysis, best);
    return 1;
}

// Moves up to n cards of a kind behind the cards already in target and blanks their places in
// source with -1. Target must be filled with -1 beyond its cards, because the first -1 marks where
// writing starts. A suit of -1 accepts any suit.
void CCardTable::MoveKindCards(int* target, int targetLength, int* source, int sourceLength, int kind, int n,
                               int suit) {
    int start = 0;
    while (start < targetLength && target[start] != -1) ++start;
    if (start >= targetLength || n <= 0) return;
    // Writing stops at the end of the target, however many cards match.
    int moved = 0;
    for (int i = 0; i < sourceLength && moved < n && start + moved < targetLength; ++i) {
        const int card = source[i];
        if (card == -1 || GetCardKindIndex(card, 0) != kind) continue;
        if (suit != -1 && GetCardSuit(card, 0) != suit) continue;
        target[start + moved] = card;
        source[i] = -1;
        ++moved;
    }
    // Only a complete move is sorted, and just the new cards: with 2 cards already there and n 3,
    // entries 2 to 4 are sorted. A short move stays in source order.
    if (moved == n) SortInts(target + start, n);
}

namespace {

// Refusals every try-add step shares; on passing, zeroes the next record.
PlayRecord* NextCandidate(int n, PlayAnalysis* analysis) {
    // The count is not raised here. A caller does that after its maker succeeds, so a failed
    // attempt leaves a slot that the next step reuses.
    if (n <= 0 || analysis->count >= kMaxCandidates || analysis->count < 0) return nullptr;
    PlayRecord* record = &analysis->candidates[analysis->count];
    // Zeroing also sets the key, which the makers for singles, pairs and triples read as the bound
    // to beat. A kind whose order is 0 is therefore not picked.
    std::memset(record, 0, sizeof(*record));
    return record;
}

// Card 0 is a real code, so the zeroed card list must be overwritten with the invalid mark before
// cards go in.
void FillPlayCards(PlayRecord* record) { FillInvalidCards(record->cards, kPlayCards); }

}  // namespace

int CCardTable::TryAddSingle(const int* cards, int n, int valid, PlayAnalysis* analysis) {
    if (n <= 0 || analysis->count >= kMaxCandidates) return 0;
    // The one valid card has to be the first entry; a list that starts with a blank is refused.
    if (valid != 1 || !IsCode(cards[0], cardCount_)) return 0;
    PlayRecord* record = NextCandidate(n, analysis);
    if (!record || !MakeSingle(cards, n, record)) return 0;
    ++analysis->count;
    return 1;
}

// Picks the card with the lowest order above the record's key: with orders 5, 9 and 12 and key 7
// it takes 9. The walk ends at the first -1, and on failure the record is not changed.
int CCardTable::MakeSingle(const int* cards, int n, PlayRecord* record) {
    const auto key = static_cast<uint32_t>(record->key);
    int best = -1;
    uint32_t bestOrder = 0;
    for (int i = 0; i < n && cards[i] != -1; ++i) {
        const auto order = static_cast<uint32_t>(GetCardOrder(cards[i], RecordedTrumpRank(), options_));
        if (order <= key) continue;
        if (best < 0 || order < bestOrder) {
            best = cards[i];
            bestOrder = order;
        }
    }
    if (best < 0) return 0;
    record->type = PLAY_SINGLE;
    record->kind = PLAY_SINGLE;
    record->key = static_cast<int32_t>(bestOrder);
    record->count = 1;
    FillPlayCards(record);
    record->cards[0] = best;
    return 1;
}

// Offered only when the play has exactly two valid cards; the maker then checks that they are of
// one kind.
int CCardTable::TryAddPair(const int* cards, int n, int valid, PlayAnalysis* analysis) {
    if (n <= 0 || analysis->count >= kMaxCandidates || valid != 2) return 0;
    int counts[kKindCount] = {};
    // Counted with option word 0, as MoveKindCards looks up kinds that way too. Counts made with
    // other options could name a kind that the move does not find.
    CountCardKinds(cards, n, counts, kKindCount, 0);
    PlayRecord* record = NextCandidate(n, analysis);
    if (!record || !MakePair(cards, n, counts, kKindCount, record)) return 0;
    ++analysis->count;
    return 1;
}

namespace {

// The description a pair or triple maker gives its record, cards cleared.
void DescribeSet(PlayRecord* record, int type, int typeKind, int key, int size) {
    record->type = type;
    record->kind = typeKind;
    record->key = key;
    record->count = size;
    // The cleared list also gives MoveKindCards the -1 entry it needs to start writing at.
    FillInvalidCards(record->cards, kPlayCards);
}

// Moves `size` cards of the kind from a copy of the list into the record.
void MoveFromCopy(CCardTable& table, const int* cards, int n, int kind, int size, PlayRecord* record) {
    // MoveKindCards blanks what it takes, so it works on a copy and the caller's cards stay whole.
    // A list longer than kTrvkCards is cut to that length.
    int copy[kTrvkCards];
    const int length = std::clamp(n, 0, static_cast<int>(std::size(copy)));
    std::copy(cards, cards + length, copy);
    table.MoveKindCards(record->cards, kPlayCards, copy, length, kind, size, -1);
}

}  // namespace

int CCardTable::MakePair(const int* cards, int n, const int* counts, int countsLength, PlayRecord* record) {
    // The old key is read as the lower bound here, before DescribeSet replaces it with the order
    // of the chosen kind.
    const int kind = FindLowestKindAbove(counts, countsLength, 2, static_cast<uint32_t>(record->key));
    if (kind < 0) return 0;
    DescribeSet(record, PLAY_PAIR, PLAY_PAIR, GetRankOrder(kind, RecordedTrumpRank(), 0), 2);
    MoveFromCopy(*this, cards, n, kind, 2, record);
    return 1;
}

// Every multiple of 3 goes on to the maker, 0 included, which then finds nothing. With 6 valid
// cards the record still describes one set of three.
int CCardTable::TryAddFiveTenKing(const int* cards, int n, int valid, PlayAnalysis* analysis) {
    if (n <= 0 || analysis->count >= kMaxCandidates || valid % 3 != 0) return 0;
    int counts[kKindCount] = {};
    CountCardKinds(cards, n, counts, kKindCount, 0);
    PlayRecord* record = NextCandidate(n, analysis);
    if (!record || !MakeFiveTenKing(cards, n, counts, kKindCount, record)) return 0;
    ++analysis->count;
    return 1;
}

// Searches the cards themselves for values 4, 9 and 12 of one suit and keeps the first such three
// in list order. The counts and the record's old key play no part.
int CCardTable::MakeFiveTenKing(const int* cards, int n, const int*, int, PlayRecord* record) {
    // A blank entry gets value -1, which matches none of the three values, so its suit is not
    // asked for.
    auto valueOf = [&](int i) { return cards[i] >= 0 ? GetCardValue(cards[i], 0) : -1; };
    auto suitOf = [&](int i) { return GetCardSuit(cards[i], 0); };
    for (int i = 0; i < n; ++i) {
        if (valueOf(i) != 4) continue;
        for (int j = 0; j < n; ++j) {
            if (j == i || valueOf(j) != 9 || suitOf(j) != suitOf(i)) continue;
            for (int k = 0; k < n; ++k) {
                if (k == i || k == j || valueOf(k) != 12 || suitOf(k) != suitOf(i)) continue;
                record->type = PLAY_FIVE_TEN_KING;
                record->kind = KIND_TRIPLE_OR_FIVE_TEN_KING;
                // Suits 0 to 3 give keys 1 to 4, which keeps the lowest suit above a key of 0.
                record->key = suitOf(i) + 1;
                record->count = 3;
                FillPlayCards(record);
                record->cards[0] = cards[i];
                record->cards[1] = cards[j];
                record->cards[2] = cards[k];
                return 1;
            }
        }
    }
    return 0;
}

// Needs exactly three valid cards. A five-ten-king of three cards passes this test as well, but
// then fails in the maker because no kind is held three times.
int CCardTable::TryAddTriple(const int* cards, int n, int valid, PlayAnalysis* analysis) {
    if (n <= 0 || analysis->count >= kMaxCandidates || valid != 3) return 0;
    int counts[kKindCount] = {};
    CountCardKinds(cards, n, counts, kKindCount, 0);
    PlayRecord* record = NextCandidate(n, analysis);
    if (!record || !MakeTriple(cards, n, counts, kKindCount, record)) return 0;
    ++analysis->count;
    return 1;
}

int CCardTable::MakeTriple(const int* cards, int n, const int* counts, int countsLength, PlayRecord* record) {
    const int kind = FindLowestKindAbove(counts, countsLength, 3, static_cast<uint32_t>(record->key));
    if (kind < 0) return 0;
    // The kind word is the one MakeFiveTenKing gives, so the replacement mask treats both sorts of
    // candidate alike.
    DescribeSet(record, PLAY_TRIPLE, KIND_TRIPLE_OR_FIVE_TEN_KING, GetRankOrder(kind, RecordedTrumpRank(), 0), 3);
    MoveFromCopy(*this, cards, n, kind, 3, record);
    return 1;
}

// Needs an even number of at least 4 valid cards and asks the maker for half as many units: 6
// cards must form a run of 3 pairs.
int CCardTable::TryAddPairTractor(const int* cards, int n, int valid, PlayAnalysis* analysis) {
    if (n <= 0 || analysis->count >= kMaxCandidates || valid < 4 || valid % 2 != 0) return 0;
    int counts[kKindCount] = {};
    CountCardKinds(cards, n, counts, kKindCount, 0);
    PlayRecord* record = NextCandidate(n, analysis);
    if (!record || !MakePairTractor(cards, n, counts, kKindCount, record, valid / 2)) return 0;
    ++analysis->count;
    return 1;
}

// Needs a multiple of 3 from 6 up, so 9 cards ask for 3 triples. Twelve cards pass the size tests
// of both tractor steps, as 6 pairs or as 4 triples.
int CCardTable::TryAddTripleTractor(const int* cards, int n, int valid, PlayAnalysis* analysis) {
    if (n <= 0 || analysis->count >= kMaxCandidates || valid < 6 || valid % 3 != 0) return 0;
    int counts[kKindCount] = {};
    CountCardKinds(cards, n, counts, kKindCount, 0);
    PlayRecord* record = NextCandidate(n, analysis);
    if (!record || !MakeTripleTractor(cards, n, counts, kKindCount, record, valid / 3)) return 0;
    ++analysis->count;
    return 1;
}

// Accepts the cards without looking at their structure, with a fixed key of 1. It needs no maker
// and can refuse only when the candidate list is full or its count is negative.
int CCardTable::AddWholeCandidate(const int* cards, int n, int valid, PlayAnalysis* analysis) {
    if (analysis->count >= kMaxCandidates || analysis->count < 0) return 0;
    PlayRecord& record = analysis->candidates[analysis->count];
    record.type = PLAY_WHOLE;
    record.kind = KIND_WHOLE;
    record.key = 1;
    record.count = valid;
    FillPlayCards(&record);
    // The copy stops at kPlayCards entries, while the record's count keeps the full number of
    // valid cards.
    const int copied = std::clamp(std::min(valid, n), 0, kPlayCards);
    std::copy(cards, cards + copied, record.cards);
    ++analysis->count;
    return 1;
}

// ---- Trumps and suit classes ----

int CCardTable::IsTrump(int suit, int value, int jokersOnly, int trumpSuit, int trumpRank) {
    // Trump here means jokers (suit 4) and cards of the trump rank. Other cards of the trump suit
    // are left to IsTrumpOrSameSuit.
    if (suit == 4) return 1;
    if (value != trumpRank) return 0;
    // With trump suit 2 and trump rank 7, value 7 of suit 2 stops counting as a trump under both
    // the flag and the option, while value 7 of suit 1 still does.
    if (jokersOnly && (options_ & TABLE_OPT_JOKERS_ONLY_SUIT_RANK) && suit == trumpSuit) return 0;
    return 1;
}

int CCardTable::IsTrumpOrSameSuit(int suit, int value, int trumpSuit, int trumpRank) {
    return IsTrump(suit, value, 0, trumpSuit, trumpRank) || suit == trumpSuit ? 1 : 0;
}

// Marks all cached answers as unknown and stamps the cache with the state they will belong to.
// Places, rankings and class bits are not wiped, because they are read only after ranked or
// classKindsKnown says they were filled again.
CCardTable::KindOrderCache& CCardTable::ResetKindOrder(int trumpSuit, int trumpRank) {
    KindOrderCache& cache = kindOrderCache_;
    std::memset(cache.compare, KindOrderCache::kUnknown, sizeof(cache.compare));
    std::memset(cache.suitClass, KindOrderCache::kUnknown, sizeof(cache.suitClass));
    std::memset(cache.ranked, KindOrderCache::kUnknown, sizeof(cache.ranked));
    std::memset(cache.cardClass, KindOrderCache::kUnknown, sizeof(cache.cardClass));
    std::memset(cache.kindTrump, KindOrderCache::kUnknown, sizeof(cache.kindTrump));
    std::memset(cache.kindSpecial, KindOrderCache::kUnknown, sizeof(cache.kindSpecial));
    std::memset(cache.cardTrump, KindOrderCache::kUnknown, sizeof(cache.cardTrump));
    cache.cardClassesKnown = false;
    cache.cardTrumpsKnown = false;
    cache.trumpKindsKnown = false;
    cache.classKindsKnown = false;
    cache.trumpSuit = trumpSuit;
    cache.trumpRank = trumpRank;
    cache.options = options_;
    // The generation is stored with the answers because callbacks can change what the rule steps
    // return.
    cache.callbacks = CardCallbacksGeneration();
    return cache;
}

// A trump belongs to the class of the trump suit and any other card to its own suit. With trump
// suit -1, jokers and rank cards therefore form class -1.
int CCardTable::SuitClassOfKind(int kind, int trumpSuit, int trumpRank) {
    const auto [suit, value] = SplitKind(kind, kindStride_);
    const bool cached = kind >= 0 && kind < kKindCount && trumpSuit >= -1 && trumpSuit <= 4;
    if (!cached) return IsTrump(suit, value, 0, trumpSuit, trumpRank) ? trumpSuit : suit;
    int8_t& slot = KindOrderFor(trumpSuit, trumpRank).suitClass[kind];
    if (slot == KindOrderCache::kUnknown) {
        slot = static_cast<int8_t>(IsTrump(suit, value, 0, trumpSuit, trumpRank) ? trumpSuit : suit);
    }
    return slot;
}

// Keeps one answer per card code on top of the answers per kind. Codes or trump suits outside the
// table are worked out through the kind each time.
int CCardTable::SuitClassOfCard(int card, int trumpSuit, int trumpRank) {
    if (card < 0 || card >= kTrvkCards || trumpSuit < -1 || trumpSuit > 4) {
        return SuitClassOfKind(kindStride_ * GetSuit(card) + GetValue(card), trumpSuit, trumpRank);
    }
    int8_t& slot = KindOrderFor(trumpSuit, trumpRank).cardClass[card];
    if (slot == KindOrderCache::kUnknown) {
        slot = static_cast<int8_t>(SuitClassOfKind(kindStride_ * GetSuit(card) + GetValue(card), trumpSuit, trumpRank));
    }
    return slot;
}

// Gives the class of every card code below kTrvkCards as one table, or null when the trump suit is
// outside -1 to 4. The pointer leads into the shared cache, so its entries become unknown again
// once ResetKindOrder runs.
const int8_t* CCardTable::CardClasses(int trumpSuit, int trumpRank) {
    if (trumpSuit < -1 || trumpSuit > 4) return nullptr;
    KindOrderCache& cache = KindOrderFor(trumpSuit, trumpRank);
    if (!cache.cardClassesKnown) {
        for (int card = 0; card < kTrvkCards; ++card) {
            cache.cardClass[card] = static_cast<int8_t>(SuitClassOfCard(card, trumpSuit, trumpRank));
        }
        cache.cardClassesKnown = true;
    }
    return cache.cardClass;
}

// The companion of CardClasses, with 1 for a trump or trump-suit card and 0 for others. The same
// limit applies: the table holds only until the cache is reset.
const int8_t* CCardTable::CardTrumps(int trumpSuit, int trumpRank) {
    if (trumpSuit < -1 || trumpSuit > 4) return nullptr;
    KindOrderCache& cache = KindOrderFor(trumpSuit, trumpRank);
    if (!cache.cardTrumpsKnown) {
        for (int card = 0; card < kTrvkCards; ++card) {
            cache.cardTrump[card] = static_cast<int8_t>(IsCardTrumpOrSameSuit(card, trumpSuit, trumpRank));
        }
        cache.cardTrumpsKnown = true;
    }
    return cache.cardTrump;
}

uint64_t CCardTable::TrumpOrSameSuitKinds(int trumpSuit, int trumpRank) {
    KindOrderCache& cache = KindOrderFor(trumpSuit, trumpRank);
    if (!cache.trumpKindsKnown) {
        uint64_t kinds = 0;
        // Bit k stands for kind k. Kind 0 is not tested, so its bit is always clear.
        for (int kind = 1; kind < kKindCount; ++kind) {
            const auto [suit, value] = SplitKind(kind, kindStride_);
            if (IsTrumpOrSameSuit(suit, value, trumpSuit, trumpRank)) kinds |= uint64_t{1} << kind;
        }
        cache.trumpKinds = kinds;
        cache.trumpKindsKnown = true;
    }
    return cache.trumpKinds;
}

int CCardTable::IsCardTrumpOrSameSuit(int card, int trumpSuit, int trumpRank) {
    if (card < 0 || card >= kTrvkCards) {
        return IsTrumpOrSameSuit(GetSuit(card), GetValue(card), trumpSuit, trumpRank);
    }
    int8_t& slot = KindOrderFor(trumpSuit, trumpRank).cardTrump[card];
    if (slot == KindOrderCache::kUnknown) {
        slot = static_cast<int8_t>(IsTrumpOrSameSuit(GetSuit(card), GetValue(card), trumpSuit, trumpRank) ? 1 : 0);
    }
    return slot;
}

int CCardTable::CountInClass(const int* counts, int suitClass, int trumpSuit, int trumpRank) {
    // A trump counts in the trump suit's class, any other card in its suit's.
    int total = 0;
    // Clearing the lowest set bit on each round visits just the kinds of this class. Counters of
    // other kinds are not read.
    for (uint64_t m = KindsOfClass(suitClass, trumpSuit, trumpRank); m; m &= m - 1) {
        total += counts[std::countr_zero(m)];
    }
    return total;
}

int CCardTable::CountInClassOfCards(const int* cards, int n, int suitClass, int trumpSuit, int trumpRank) {
    int counts[kKindCount] = {};
    CountCardKinds(cards, n, counts, kKindCount, options_);
    return CountInClass(counts, suitClass, trumpSuit, trumpRank);
}

// Counts how many of the classes 0 to 4 occur. With trump suit 2 and rank 7, value 7 of suit 1 and
// value 3 of suit 2 both fall in class 2 and count as one. Class -1 is not counted.
int CCardTable::CountClasses(const int* cards, int n, int trumpSuit, int trumpRank) {
    bool seen[5] = {};
    for (int i = 0; i < n; ++i) {
        if (cards[i] < 0) continue;
        const int suitClass = SuitClassOfCard(cards[i], trumpSuit, trumpRank);
        if (suitClass >= 0 && suitClass < 5) seen[suitClass] = true;
    }
    return static_cast<int>(std::count(std::begin(seen), std::end(seen), true));
}

// Returns the one class all held cards share, or -1 when there are no cards or at least two
// classes.
int CCardTable::SingleSuitClass(const int* counts, int trumpSuit, int trumpRank) {
    const uint64_t held = NonZeroKinds(counts);
    if (held == 0) return -1;
    // The classes 0..4 that CountInClass finds cards in: one at most.
    int classes = 0;
    if (trumpSuit >= -1 && trumpSuit <= 4) {
        // The returned bits are not needed; the call must come first because classKinds is valid
        // only after KindsOfClass has filled it.
        KindsOfClass(0, trumpSuit, trumpRank);  // fills the cache's class kinds
        const uint64_t* classKinds = KindOrderFor(trumpSuit, trumpRank).classKinds;
        for (int suitClass = 0; suitClass <= 4; ++suitClass) {
            if (held & classKinds[suitClass + 1]) ++classes;
        }
    } else {
        // Class bits are not cached for such a trump suit, so the held kinds are asked one by one
        // until a second class turns up.
        bool seen[5] = {};
        for (uint64_t m = held & ValuedKinds(); m && classes < 2; m &= m - 1) {
            const int suitClass = SuitClassOfKind(std::countr_zero(m), trumpSuit, trumpRank);
            if (suitClass < 0 || suitClass > 4 || seen[suitClass]) continue;
            seen[suitClass] = true;
            ++classes;
        }
    }
    if (classes >= 2) return -1;
    // With at most one class left, the lowest held kind speaks for all of them.
    return SuitClassOfKind(std::countr_zero(held), trumpSuit, trumpRank);
}

// ---- Comparisons ----

int CCardTable::CompareKinds(int a, int b, int firstWins, int jokersOnly, int trumpSuit, int trumpRank) {
    // Equal kinds tie even with firstWins set; that flag settles ties between different kinds
    // only.
    if (a == b) return 0;
    if (a < 0 || a >= kKindCount || b < 0 || b >= kKindCount) {
        return CompareKindsUncached(a, b, firstWins, jokersOnly, trumpSuit, trumpRank);
    }
    // The flags become 0 or 1 because they index the cache, while callers may pass any nonzero
    // value.
    const int first = firstWins ? 1 : 0, jokers = jokersOnly ? 1 : 0;
    KindOrderCache& cache = KindOrderFor(trumpSuit, trumpRank);
    int8_t& slot = cache.compare[first][jokers][a][b];
    if (slot == KindOrderCache::kUnknown) {
        // The kinds are inside the cache; its trump tests serve while the
        // trump suit is too.
        KindOrderCache* tests = trumpSuit >= -1 && trumpSuit <= 4 ? &cache : nullptr;
        slot = static_cast<int8_t>(CompareKindsWith(tests, a, b, first, jokers, trumpSuit, trumpRank));
    }
    return slot;
}

int CCardTable::CompareKindsUncached(int a, int b, int firstWins, int jokersOnly, int trumpSuit, int trumpRank) {
    // The trump tests of a kind, asked of every pair it is in, once per
    // kind while the cache holds (kinds and trump suit inside it).
    const bool cached = a >= 0 && a < kKindCount && b >= 0 && b < kKindCount && trumpSuit >= -1 && trumpSuit <= 4;
    KindOrderCache* cache = cached ? &KindOrderFor(trumpSuit, trumpRank) : nullptr;
    return CompareKindsWith(cache, a, b, firstWins, jokersOnly, trumpSuit, trumpRank);
}

// Ranks two kinds in steps: a trump or trump-suit card beats a plain one, then among those a joker
// or rank card beats an ordinary trump-suit card, and only kinds on the same step are compared by
// value. A null cache means the trump tests are asked directly.
int CCardTable::CompareKindsWith(KindOrderCache* cache, int a, int b, int firstWins, int jokersOnly, int trumpSuit,
                                 int trumpRank) {
    if (a == b) return 0;
    const auto [suitA, valueA] = SplitKind(a, kindStride_);
    const auto [suitB, valueB] = SplitKind(b, kindStride_);
    auto trumpOrSame = [&](int kind, int suit, int value) {
        if (!cache) return IsTrumpOrSameSuit(suit, value, trumpSuit, trumpRank) != 0;
        int8_t& slot = cache->kindTrump[kind];
        if (slot == KindOrderCache::kUnknown) { slot = IsTrumpOrSameSuit(suit, value, trumpSuit, trumpRank) ? 1 : 0; }
        return slot == 1;
    };
    auto special = [&](int kind, int suit, int value) {
        if (!cache) return IsTrump(suit, value, jokersOnly, trumpSuit, trumpRank) != 0;
        // The two settings of jokersOnly have separate entries, because a rank card of the trump
        // suit can be special under one and ordinary under the other.
        int8_t& slot = cache->kindSpecial[jokersOnly ? 1 : 0][kind];
        if (slot == KindOrderCache::kUnknown) { slot = IsTrump(suit, value, jokersOnly, trumpSuit, trumpRank) ? 1 : 0; }
        return slot == 1;
    };
    const bool trumpA = trumpOrSame(a, suitA, valueA);
    const bool trumpB = trumpOrSame(b, suitB, valueB);
    if (trumpA && !trumpB) return 1;
    if (trumpB && !trumpA) return -1;
    if (!trumpA) { return ComparePlainCards(suitA, valueA, suitB, valueB, firstWins, trumpSuit, trumpRank); }
    const bool specialA = special(a, suitA, valueA);
    const bool specialB = special(b, suitB, valueB);
    if (specialA && specialB) {
        return CompareSpecialTrumps(suitA, valueA, suitB, valueB, firstWins, jokersOnly, trumpSuit, trumpRank);
    }
    if (specialA) return 1;
    if (specialB) return -1;
    return CompareTrumpSuitCards(suitA, valueA, suitB, valueB, firstWins, jokersOnly, trumpSuit, trumpRank);
}

// Compares levels first. With trump suit 2 and rank 7, value 7 of suit 2 is level 2 and beats
// value 7 of suit 1 at level 1; value 7 of suits 0 and 1 share level 1, so the first wins if
// firstWins is set and otherwise they tie.
int CCardTable::CompareSpecialTrumps(int suitA, int valueA, int suitB, int valueB, int firstWins, int jokersOnly,
                                     int trumpSuit, int trumpRank) {
    // Big joker 4, small joker 3, trump-suit rank card 2, other rank cards 1.
    auto level = [&](int suit, int value) {
        if (suit == 4) return value == 2 ? 4 : 3;
        if (value != trumpRank) return -1;
        if (suit == trumpSuit) { return jokersOnly && (options_ & TABLE_OPT_JOKERS_ONLY_SUIT_RANK) ? -1 : 2; }
        return 1;
    };
    const int levelA = level(suitA, valueA);
    const int levelB = level(suitB, valueB);
    // A card without a level is no special trump under these flags, so the pair cannot be ranked
    // here.
    if (levelA < 0 || levelB < 0) return -2;
    if (levelA != levelB) return levelA > levelB ? 1 : -1;
    return firstWins ? 1 : 0;
}

// Both cards come from the trump suit when CompareKindsWith calls this, so the value alone decides
// and equal values tie.
int CCardTable::CompareTrumpSuitCards(int, int valueA, int, int valueB, int, int, int, int) {
    if (valueA == valueB) return 0;
    return valueA > valueB ? 1 : -1;
}

int CCardTable::ComparePlainCards(int suitA, int valueA, int suitB, int valueB, int firstWins, int, int) {
    if (suitA == suitB) {
        if (valueA == valueB) return 0;
        return valueA > valueB ? 1 : -1;
    }
    // Plain cards of different suits do not beat each other, so the first stands if firstWins is
    // set. Without it the suit number gives a fixed order: value 3 of suit 1 ranks above value 12
    // of suit 0.
    if (firstWins) return 1;
    return suitA > suitB ? 1 : -1;
}

int CCardTable::CompareCardKinds(int a, int b, int firstWins, int jokersOnly, int trumpSuit, int trumpRank) {
    return CompareKinds(GetCardKindIndex(a, options_), GetCardKindIndex(b, options_), firstWins, jokersOnly, trumpSuit,
                        trumpRank);
}

// Breaks ties between kinds by suit, so rank cards of suits 0 and 1, which tie as kinds, still get
// an order and suit 0 comes out lower. Any nonzero result passes through, -2 included.
int CCardTable::CompareCards(int a, int b, int trumpSuit, int trumpRank) {
    const int result = CompareCardKinds(a, b, 0, 0, trumpSuit, trumpRank);
    if (result != 0) return result;
    const int suitA = GetCardSuit(a, options_), suitB = GetCardSuit(b, options_);
    if (suitA == suitB) return 0;
    return suitA > suitB ? 1 : -1;
}

// A first set with more cards wins at once. In all other cases, a smaller first set included, the
// highest kinds decide, and the first wins a tie between different kinds.
int CCardTable::CompareSetsByTotal(const int* first, const int* second, int trumpSuit, int trumpRank) {
    if (CountTotal(second) < CountTotal(first)) return 1;
    return CompareKinds(HighestRankedKind(first, 1, trumpSuit, trumpRank),
                        HighestRankedKind(second, 1, trumpSuit, trumpRank), 1, 1, trumpSuit, trumpRank);
}

int CCardTable::CompareSetsByFirstKind(const int* first, const int* second, int trumpSuit, int trumpRank) {
    return CompareKinds(FirstNonZeroIndex(first, kKindCount), FirstNonZeroIndex(second, kKindCount), 1, 0, trumpSuit,
                        trumpRank);
}

int CCardTable::HighestRankedKind(const int* counts, int jokersOnly, int trumpSuit, int trumpRank) {
    // (A counter at entry 0 makes the walk start there and find nothing.)
    if (counts[0] != 0) return -1;
    const uint64_t kinds = NonZeroKinds(counts);
    if (kinds == 0) return -1;
    // When all kinds share one class, its code lets the search use stored places instead of
    // comparing pairs.
    return HighestOfKinds(kinds, ClassOfKinds(kinds, trumpSuit, trumpRank), jokersOnly, trumpSuit, trumpRank);
}

// A count at entry 0 makes kind 0 a candidate of its own and needs the plain walk. Ties keep the
// lower index in both paths.
int CCardTable::LowestKind(const int* counts, int jokersOnly, int trumpSuit, int trumpRank) {
    if (counts[0] != 0) {
        int best = 0;
        for (int i = 1; i < kKindCount; ++i) {
            if (counts[i] != 0 && CompareKinds(i, best, 0, jokersOnly, trumpSuit, trumpRank) < 0) { best = i; }
        }
        return best;
    }
    const uint64_t kinds = NonZeroKinds(counts);
    // Empty counts give 0 here, where HighestRankedKind gives -1, so the result alone does not
    // show that cards were present.
    if (kinds == 0) return 0;
    return LowestOfKinds(kinds, ClassOfKinds(kinds, trumpSuit, trumpRank), jokersOnly, trumpSuit, trumpRank);
}

// Returns a card code, not a kind, and -1 when the list is blank. The earliest card in the list
// wins ties.
int CCardTable::LowestCard(const int* cards, int n, int jokersOnly, int trumpSuit, int trumpRank) {
    int best = -1;
    for (int i = 0; i < n; ++i) {
        if (cards[i] == -1) continue;
        if (best == -1 || CompareCardKinds(cards[i], best, 0, jokersOnly, trumpSuit, trumpRank) < 0) {
            best = cards[i];
        }
    }
    return best;
}

// The first play holds unless the second beats it: a second play of another type mostly loses with
// 1, and plays of one type are decided by their lowest kinds.
int CCardTable::ComparePlays(const int* first, int firstType, const int* second, int secondType, int trumpSuit,
                             int trumpRank) {
    auto lowest = [&](int jokersOnly) {
        return CompareKinds(LowestKind(first, jokersOnly, trumpSuit, trumpRank),
                            LowestKind(second, jokersOnly, trumpSuit, trumpRank), 1, jokersOnly, trumpSuit, trumpRank);
    };
    switch (firstType) {
        // The second type is not looked at, so a single is compared by lowest kind with whatever
        // it meets.
        case PLAY_SINGLE: return lowest(0);
        case PLAY_PAIR:
        case PLAY_TRIPLE: return secondType == firstType ? lowest(0) : 1;
        case PLAY_FIVE_TEN_KING:
            if (!(options_ & TABLE_OPT_FIVE_TEN_KING)) return -2;
            // A triple is the one other type that beats a five-ten-king.
            if (secondType == PLAY_TRIPLE) return -1;
            return secondType == PLAY_FIVE_TEN_KING ? lowest(0) : 1;
        case PLAY_PAIR_TRACTOR:
        // The flag goes both into finding the lowest kind and into the comparison, so that both
        // steps rank the trump suit's rank card alike.
        case PLAY_TRIPLE_TRACTOR: return secondType == firstType ? lowest(1) : 1;
        // Mixed throws and unknown types have no ranking of their own.
        default: return -2;
    }
}

// Both lists are read over the same n entries, so the shorter one must be padded with invalid
// cards.
int CCardTable::CompareCardLists(int n, const int* first, int firstType, const int* second, int secondType,
                                 int trumpSuit, int trumpRank) {
    int countsFirst[kKindCount] = {};
    int countsSecond[kKindCount] = {};
    CountCardKinds(first, n, countsFirst, kKindCount, options_);
    CountCardKinds(second, n, countsSecond, kKindCount, options_);
    return ComparePlays(countsFirst, firstType, countsSecond, secondType, trumpSuit, trumpRank);
}

// ---- Keys and kinds ----

int CCardTable::GetPlayKey(const int* cards, int n, int trumpSuit, int trumpRank) {
    int counts[kKindCount] = {};
    CountCardKinds(cards, n, counts, kKindCount, options_);
    const int suitClass = SingleSuitClass(counts, trumpSuit, trumpRank);
    // A mixed list has no single class, so the first valid card decides. A list without valid
    // cards gives -1.
    if (suitClass != -1) return suitClass;
    const int first = FirstValidCard(cards, n);
    return first < 0 ? -1 : SuitClassOfCard(first, trumpSuit, trumpRank);
}

int CCardTable::CountKindInCards(const int* cards, int n, int kind) {
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (cards[i] >= 0 && GetCardKindIndex(cards[i], options_) == kind) ++count;
    }
    return count;
}

// The bits are tested in this order and the first hit decides, so a type word with both the pair
// and the triple bit is reported as a pair.
int CCardTable::GetTypeKind(int type) {
    if (type & PLAY_SINGLE) return PLAY_SINGLE;
    if (type & PLAY_PAIR) return PLAY_PAIR;
    if (type & PLAY_TRIPLE) return KIND_TRIPLE_OR_FIVE_TEN_KING;
    if (type & PLAY_FOUR) return PLAY_FOUR;
    if (type & PLAY_FIVE_TEN_KING) return KIND_TRIPLE_OR_FIVE_TEN_KING;
    if (type & PLAY_PAIR_TRACTOR) return PLAY_PAIR_TRACTOR;
    if (type & PLAY_TRIPLE_TRACTOR) return PLAY_TRIPLE_TRACTOR;
    return (type & PLAY_MIXED_THROW) ? PLAY_MIXED_THROW : PLAY_INVALID;
}

int CCardTable::AllDistinct(const int* cards, int n) {
    // Codes below 256 are marked in a set as they come; any other entry
    // falls back to comparing pairs.
    uint64_t seen[4] = {};
    bool small = true;
    auto mark = [&](int card) {
        if (card >= 256) {
            // Only stops the marking. Returning true here means no repeat was found yet, and the
            // pair comparison gives the final answer.
            small = false;
            return true;
        }
        // The upper bits pick the word and the lower six the bit: card 130 is bit 2 of word 2. The
        // card must not be negative.
        uint64_t& word = seen[card >> 6];
        const uint64_t bit = uint64_t{1} << (card & 63);
        if (word & bit) return false;
        word |= bit;
        return true;
    };
    if (n <= 64) {
        // One 64-bit mask can stand for at most 64 entries, so longer lists are walked by index
        // below.
        for (uint64_t m = CardEntries(cards, n); m && small; m &= m - 1) {
            if (!mark(cards[std::countr_zero(m)])) return 0;
        }
    } else {
        for (int i = 0; i < n && small; ++i) {
            if (cards[i] >= 0 && !mark(cards[i])) return 0;
        }
    }
    if (small) return 1;
    // Starts over from the first entry, since marking may have stopped partway. The test on
    // cards[i] keeps repeated blanks from counting as duplicates.
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n && cards[i] >= 0; ++j) {
            if (cards[i] == cards[j]) return 0;
        }
    }
    return 1;
}
