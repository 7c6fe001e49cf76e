// CCardTable play analysis, base rules: tractors and the combination
// search, combination lists, and the throw checks built on them.
#include <algorithm>
#include <bit>
#include <cstring>

#include "rules/CardTable.h"
#include "rules/KindCounts.h"

// ---- Tractors ----

int CCardTable::SortKindsForTractor(const int* counts, int suitClass, int minimum, int* out, int trumpSuit,
                                    int trumpRank) {
    // Few kinds hold a unit, and in trumps the comparison runs the two above
    // the ace, which ranks no class: an insertion over the cached answers.
    const uint64_t candidates = suitClass == -1 ? ValuedKinds() : KindsOfClass(suitClass, trumpSuit, trumpRank);
    // The result is a bit mask with one bit per kind held at least `minimum` times. Clearing the
    // lowest set bit on each round of the loop below visits these kinds in ascending index order.
    const uint64_t held = KindsHeld(counts, candidates, minimum);
    int n = 0;
    for (uint64_t m = held; m; m &= m - 1) {
        const int kind = std::countr_zero(m);
        // The scan passes entries that rank lower or equal and stops at the first higher one, so
        // `out` ends up ascending and equal kinds keep their index order. FindTractorOfClass
        // relies on this when it starts from the last entry as the highest.
        int at = 0;
        while (at < n && CompareKinds(out[at], kind, 0, 1, trumpSuit, trumpRank) <= 0) ++at;
        std::memmove(out + at + 1, out + at, sizeof(int) * static_cast<size_t>(n - at));
        out[at] = kind;
        ++n;
    }
    return n;
}

// Tests whether the counts as a whole form one tractor: cards of a single class, each kind held
// exactly `unitSize` times, with neighbouring kinds adjacent. The ace-low form is tried first and
// the ordinary run after it.
int CCardTable::IsTractor(const int* counts, int minimumUnits, int unitSize, int trumpSuit, int trumpRank) {
    // A minimum of zero means that no tractor of this unit size is recognised here.
    if (minimumUnits == 0) return 0;
    const int suitClass = SingleSuitClass(counts, trumpSuit, trumpRank);
    if (suitClass == -1) return 0;
    if ((options_ & TABLE_OPT_ACE_BELOW_TWO) && suitClass < 4) {
        // The ace may run below the value-2 kind of its suit.
        const int two = suitClass * kindStride_ + 1, ace = suitClass * kindStride_ + 13;
        const bool rankAllows = (trumpRank != 2 && trumpRank != 13) || (options_ & TABLE_OPT_JOKERS_ONLY_SUIT_RANK);
        if (counts[two] == unitSize && counts[ace] == unitSize && rankAllows) {
            int copy[kKindCount];
            std::memcpy(copy, counts, sizeof(copy));
            // With the ace taken out, the rest must still be a run, one unit shorter. Pairs of the
            // ace and the value-1 kind with a minimum of 2 leave a single kind to test against a
            // minimum of 1, which passes.
            copy[ace] = 0;
            if (IsTractorRun(copy, minimumUnits - 1, unitSize, trumpSuit, trumpRank)) return 1;
        }
    }
    return IsTractorRun(counts, minimumUnits, unitSize, trumpSuit, trumpRank);
}

// Expects nothing about the class of the cards: AreAdjacentKinds refuses neighbours from different
// plain suits, or a plain kind next to a trump, so a mixed set of cards fails in the last loop.
int CCardTable::IsTractorRun(const int* counts, int minimumUnits, int unitSize, int trumpSuit, int trumpRank) {
    if (unitSize <= 0) return 0;
    const int total = CountTotal(counts);
    // The total must be a whole number of units. Seven cards with a unit size of 2 fail here
    // before any sorting is done.
    if (total < minimumUnits * unitSize || total % unitSize != 0) return 0;
    for (int kind = 1; kind < kKindCount; ++kind) {
        if (counts[kind] != 0 && counts[kind] != unitSize) return 0;
    }
    int kinds[kKindCount];
    // Class -1 and a minimum of 1 bring in each valued kind that is held, so a stray kind cannot
    // be left out of the run unnoticed.
    const int n = SortKindsForTractor(counts, -1, 1, kinds, trumpSuit, trumpRank);
    if (n == 0 || n < minimumUnits) return 0;
    for (int i = 0; i + 1 < n; ++i) {
        if (!AreAdjacentKinds(kinds[i], kinds[i + 1], 1, trumpSuit, trumpRank)) return 0;
    }
    return 1;
}

// Searches `counts` for the highest tractor of a class. `*units` is both input and output: zero
// accepts any length from the minimum up and receives the length found, while another value
// demands exactly that length. `counts` changes only when a tractor is found and `remove` is set.
int CCardTable::FindTractor(int minimumUnits, int unitSize, int* counts, int suitClass, int* result, int remove,
                            int* units, int trumpSuit, int trumpRank) {
    int copy[kKindCount];
    std::memcpy(copy, counts, sizeof(copy));
    const int found =
        FindTractorOfClass(minimumUnits, unitSize, copy, suitClass, result, remove, units, trumpSuit, trumpRank);
    if (found && remove) std::memcpy(counts, copy, sizeof(copy));
    return found;
}

// Does the search for FindTractor on the working copy it is given. `result` is cleared first, so
// it holds either the whole tractor or nothing on return, and `*units` stays as it was on failure.
int CCardTable::FindTractorOfClass(int minimumUnits, int unitSize, int* counts, int suitClass, int* result, int remove,
                                   int* units, int trumpSuit, int trumpRank) {
    ClearCounts(result);
    if (unitSize <= 0 || CountTotal(counts) < minimumUnits * unitSize) return 0;
    int kinds[kKindCount];
    const int n = SortKindsForTractor(counts, suitClass, unitSize, kinds, trumpSuit, trumpRank);
    // The separate test for no kinds matters when the minimum is zero, because the code below
    // reads the last entry of `kinds`.
    if (n == 0 || n < minimumUnits) return 0;
    const int wanted = *units;
    // From the highest kind down: the first run of at least the minimum
    // length, cut at the wanted length when one is asked for.
    result[kinds[n - 1]] = unitSize;
    int length = 1;
    // With adjacent pairs of values 6, 7 and 8 and a minimum of 2, a wanted length of 0 collects
    // all three, while a wanted length of 2 stops after 8 and 7.
    for (int i = n - 2; i >= 0 && !(wanted != 0 && length >= wanted); --i) {
        if (AreAdjacentKinds(kinds[i], kinds[i + 1], 1, trumpSuit, trumpRank)) {
            result[kinds[i]] = unitSize;
            ++length;
            continue;
        }
        // The run has broken. A run that already meets the minimum is kept; a shorter one is
        // dropped and the search starts again from the current, lower kind.
        if (length >= minimumUnits) break;
        ClearCounts(result);
        result[kinds[i]] = unitSize;
        length = 1;
    }
    if (length < minimumUnits || (wanted != 0 && length != wanted)) {
        ClearCounts(result);
        return 0;
    }
    if (wanted == 0) *units = length;
    if (remove) {
        // Each kind in the run was listed with at least `unitSize` cards, so the subtraction
        // cannot take a count below zero. Extra cards of a kind stay behind for later searches.
        for (int kind = 1; kind < kKindCount; ++kind) counts[kind] -= result[kind];
    }
    return 1;
}

// Takes one set of `size` equal cards, choosing the highest kind of the class that holds that
// many. It writes a single entry of `result` and does not clear the others, so callers that loop
// must clear `result` before each call.
int CCardTable::FindSet(int size, int* counts, int suitClass, int* result, int remove, int trumpSuit, int trumpRank) {
    if (size <= 0 || CountTotal(counts) < size) return 0;
    const uint64_t marked = KindsHeld(counts, KindsOfClass(suitClass, trumpSuit, trumpRank), size);
    if (marked == 0) return 0;
    const int kind = HighestOfKinds(marked, suitClass, 0, trumpSuit, trumpRank);
    result[kind] = size;
    if (remove) counts[kind] -= size;
    return 1;
}

// ---- Adjacency ----

int CCardTable::AreAdjacentKinds(int lower, int higher, int flag, int trumpSuit, int trumpRank) {
    // The arguments are ordered, lower kind first. Swapping them gives 0 for most neighbours, so
    // callers pass the kinds as SortKindsForTractor arranged them.
    if (lower == higher) return 0;
    const auto [suitA, valueA] = SplitKind(lower, kindStride_);
    const auto [suitB, valueB] = SplitKind(higher, kindStride_);
    const int trumpA = IsTrumpOrSameSuit(suitA, valueA, trumpSuit, trumpRank);
    const int trumpB = IsTrumpOrSameSuit(suitB, valueB, trumpSuit, trumpRank);
    if (!trumpA && !trumpB) { return AreAdjacentPlainKinds(suitA, valueA, suitB, valueB, trumpSuit, trumpRank); }
    // A plain kind and a trump are not neighbours, whatever their values.
    if (!trumpA || !trumpB) return 0;
    // The special trumps, for which IsTrump holds, are told apart here from the ordinary cards of
    // the trump suit, which have their own value sequence below them.
    const int specialA = IsTrump(suitA, valueA, 0, trumpSuit, trumpRank);
    const int specialB = IsTrump(suitB, valueB, 0, trumpSuit, trumpRank);
    if (specialA && specialB) {
        return AreAdjacentSpecialTrumps(suitA, valueA, suitB, valueB, flag, trumpSuit, trumpRank);
    }
    // The ordinary trump suit cards join the special ones at one point: the highest ordinary trump
    // is followed by a rank card of another suit. With trump suit 1 and trump rank 5, value 13 of
    // suit 1 is adjacent to value 5 of suit 0.
    if (!specialA && specialB) {
        return !(options_ & TABLE_OPT_NO_RANK_CARD_TRACTORS) &&
                       lower == TopPlainKindOfTrumpSuit(trumpSuit, trumpRank) &&
                       IsOffSuitRankCard(suitB, valueB, trumpSuit, trumpRank)
                   ? 1
                   : 0;
    }
    if (!specialA && !specialB) {
        return AreAdjacentTrumpSuitKinds(suitA, valueA, suitB, valueB, trumpSuit, trumpRank);
    }
    return 0;
}

// Steps among the special trumps run from a rank card outside the trump suit to the trump suit's
// rank card, then to the small joker, then to the other joker. Two rank cards that are both
// outside the trump suit are not adjacent to each other.
int CCardTable::AreAdjacentSpecialTrumps(int suitA, int valueA, int suitB, int valueB, int flag, int trumpSuit,
                                         int trumpRank) {
    const bool smallJokerB = suitB == 4 && valueB == 1;
    // The joker step is tested before the options, so it holds even when rank card tractors are
    // switched off.
    if (suitA == 4 && valueA == 1 && suitB == 4 && valueB == 2) return 1;
    if (options_ & TABLE_OPT_NO_RANK_CARD_TRACTORS) return 0;
    const bool rankA = suitA < 4 && valueA == trumpRank;
    // With `flag` set, this option replaces the steps below: the one step left is from a rank card
    // outside the trump suit straight to the small joker.
    if (flag && (options_ & TABLE_OPT_JOKERS_ONLY_SUIT_RANK)) {
        return rankA && suitA != trumpSuit && smallJokerB ? 1 : 0;
    }
    if (rankA && suitA == trumpSuit && smallJokerB) return 1;
    if (rankA && suitA != trumpSuit && suitB == trumpSuit && valueB == trumpRank) return 1;
    // Trump suit 4 means that no ordinary suit is trump. There is then no trump suit rank card in
    // between, and each rank card leads directly to the small joker.
    if (trumpSuit == 4 && rankA && smallJokerB) return 1;
    return 0;
}

// Handles two ordinary cards of the trump suit. The gap at the trump rank must be tested first:
// NextTrumpSuitKind steps over special trumps, so without the early return the option against
// tractors over the rank would have no effect.
int CCardTable::AreAdjacentTrumpSuitKinds(int suitA, int valueA, int suitB, int valueB, int, int trumpRank) {
    if (suitA != suitB) return 0;
    if (StraddlesTrumpRank(valueA, valueB, trumpRank)) { return (options_ & TABLE_OPT_NO_TRACTOR_OVER_RANK) ? 0 : 1; }
    return NextTrumpSuitKind(suitA * kindStride_ + valueA, suitA, trumpRank) == suitB * kindStride_ + valueB ? 1 : 0;
}

// Works like AreAdjacentTrumpSuitKinds for suits that are not trump, with the same need to test
// the gap at the trump rank before asking for the next kind.
int CCardTable::AreAdjacentPlainKinds(int suitA, int valueA, int suitB, int valueB, int trumpSuit, int trumpRank) {
    if (suitA != suitB) return 0;
    if (StraddlesTrumpRank(valueA, valueB, trumpRank)) { return (options_ & TABLE_OPT_NO_TRACTOR_OVER_RANK) ? 0 : 1; }
    return NextPlainKind(suitA * kindStride_ + valueA, trumpSuit, trumpRank) == suitB * kindStride_ + valueB ? 1 : 0;
}

// True for the two values on either side of the trump rank, lower one first: with rank 5 the
// values 4 and 6 match, while 6 and 4 do not.
int CCardTable::StraddlesTrumpRank(int valueA, int valueB, int trumpRank) {
    return valueA == trumpRank - 1 && valueB == trumpRank + 1 ? 1 : 0;
}

int CCardTable::IsOffSuitRankCard(int suit, int value, int trumpSuit, int trumpRank) {
    return IsTrump(suit, value, 0, trumpSuit, trumpRank) && suit != trumpSuit && suit != 4 && value == trumpRank ? 1
                                                                                                                 : 0;
}

// Walks down from value 13 past special trumps, so trump rank 13 gives value 12 and a lower rank
// gives 13. Without an ordinary trump suit the answer is -1, which equals no kind and so makes the
// comparison in AreAdjacentKinds fail.
int CCardTable::TopPlainKindOfTrumpSuit(int trumpSuit, int trumpRank) {
    if (trumpSuit < 0 || trumpSuit >= 4) return -1;
    for (int value = 13; value >= 1; --value) {
        if (!IsTrump(trumpSuit, value, 0, trumpSuit, trumpRank)) { return trumpSuit * kindStride_ + value; }
    }
    return -1;
}

// Gives the next higher kind of the same suit that is not a trump, or -1 at the top of the suit
// and for jokers. Because -1 matches no kind, callers can compare the answer without checking it.
int CCardTable::NextPlainKind(int kind, int trumpSuit, int trumpRank) {
    const int suit = kind / kindStride_;
    for (int value = kind % kindStride_ + 1; value <= 13 && suit < 4; ++value) {
        if (!IsTrumpOrSameSuit(suit, value, trumpSuit, trumpRank)) return suit * kindStride_ + value;
    }
    return -1;
}

int CCardTable::NextTrumpSuitKind(int kind, int trumpSuit, int trumpRank) {
    const int suit = kind / kindStride_;
    for (int value = kind % kindStride_ + 1; value <= 13 && suit < 4; ++value) {
        if (!IsTrump(suit, value, 0, trumpSuit, trumpRank)) return suit * kindStride_ + value;
    }
    return -1;
}

// ---- Tractor candidates ----

int CCardTable::MakePairTractor(const int* cards, int n, const int* counts, int, PlayRecord* record, int units) {
    if (units < 2) return 0;
    // The record is input as well as output. If it already holds a pair tractor, the new one must
    // have the same number of cards.
    if (record->type == PLAY_PAIR_TRACTOR && record->count != 2 * units) return 0;
    if (!IsTractor(counts, minimumUnits_[2], 2, trumpSuit_, trumpRank_)) return 0;
    const int first = FirstValidCard(cards, n);
    record->type = PLAY_PAIR_TRACTOR;
    record->kind = PLAY_PAIR_TRACTOR;
    // The key comes from the first valid card of the list, so the order of `cards` matters to the
    // caller. A list without a valid card gives key 0.
    record->key = first < 0 ? 0 : GetCardKindIndex(first, 0);
    record->count = 2 * units;
    FillInvalidCards(record->cards, kPlayCards);
    // The clamp keeps the copy within both the source list and the record, and turns a negative
    // length into an empty copy.
    std::copy(cards, cards + std::clamp(std::min(2 * units, n), 0, kPlayCards), record->cards);
    return 1;
}

int CCardTable::MakeTripleTractor(const int* cards, int n, const int* counts, int, PlayRecord* record, int units) {
    // Accepts 2 to 12 units; at 13 units the second test gives 1 and refuses.
    if (units < 2 || 14 - units <= 1) return 0;
    uint32_t toBeat = 0;
    if (record->type == PLAY_TRIPLE_TRACTOR) {
        if (record->count != 3 * units) return 0;
        // `toBeat` stays 0 unless the record already holds a triple tractor, so without one any
        // run with a score above 0 qualifies.
        toBeat = static_cast<uint32_t>(record->key);
    }
    // Runs of `units` adjacent triples of the list's own class; the weakest
    // one that still beats the key wins.
    const int suitClass = SingleSuitClass(counts, trumpSuit_, trumpRank_);
    if (suitClass == -1) return 0;
    int kinds[kKindCount];
    const int k = SortKindsForTractor(counts, suitClass, 3, kinds, trumpSuit_, trumpRank_);
    int bestStart = -1;
    uint32_t bestScore = 0;
    // Each window of `units` neighbouring entries is tested on its own. Five sorted kinds and 3
    // units give starts 0, 1 and 2.
    for (int start = 0; start + units <= k; ++start) {
        bool run = true;
        for (int u = start; run && u + 1 < start + units; ++u) {
            run = AreAdjacentKinds(kinds[u], kinds[u + 1], 1, trumpSuit_, trumpRank_) != 0;
        }
        if (!run) continue;
        // The lowest kind of the run decides its strength. Two units starting at rank order 7
        // score 2007. As the unit count is the same for all windows, only the rank order separates
        // them.
        const auto score = static_cast<uint32_t>(units * 1000 + GetRankOrder(kinds[start], -1, 0));
        if (score <= toBeat || (bestStart >= 0 && score >= bestScore)) continue;
        bestStart = start;
        bestScore = score;
    }
    if (bestStart < 0) return 0;
    // The record is written from here on, after a run has been chosen, so a failed attempt leaves
    // the caller's record as it was.
    record->type = PLAY_TRIPLE_TRACTOR;
    record->kind = PLAY_TRIPLE_TRACTOR;
    record->key = static_cast<int32_t>(bestScore);
    record->count = 3 * units;
    FillInvalidCards(record->cards, kPlayCards);
    int copy[kTrvkCards];
    const int length = std::clamp(n, 0, kTrvkCards);
    std::copy(cards, cards + length, copy);
    for (int u = 0; u < units; ++u) {
        MoveKindCards(record->cards, kPlayCards, copy, length, kinds[bestStart + u], 3, -1);
    }
    return 1;
}

// ---- Combination lists ----

int CCardTable::AppendCombination(CombinationLists* lists, int list, const int* counts) {
    // The answer is turned into exactly 0 or 1 because callers combine it into a flag with a
    // bitwise and.
    return lists->Append(list, counts) ? 1 : 0;
}

// Moves tractors out of `counts` into the lists until no more are found. Returns 0 if an append
// failed, but keeps searching, so cards of a failed append have still left `counts`.
int CCardTable::TakeTractors(int unitSize, int minimumUnits, int* counts, int suitClass, CombinationLists* lists,
                             int trumpSuit, int trumpRank) {
    if (unitSize <= 0) return 1;
    // A search lists the kinds holding a unit (of any class for -1) and
    // fails with fewer than the minimum (or none).
    const uint64_t kinds = suitClass == -1 ? ValuedKinds() : KindsOfClass(suitClass, trumpSuit, trumpRank);
    const int least = std::max(minimumUnits, 1);
    int found[kKindCount];
    int stored = 1;
    for (int units = 0; HasAtLeastBits(KindsHeld(counts, kinds, unitSize), least) &&
                        FindTractor(minimumUnits, unitSize, counts, suitClass, found, 1, &units, trumpSuit, trumpRank);
         units = 0) {
        // The list index is the length in units: a pair tractor of 6 cards goes to list 3. `units`
        // must return to 0 for each search, since the length just found would otherwise become a
        // demand on the next one.
        stored &= AppendCombination(lists, CountTotal(found) / unitSize, found);
    }
    return stored;
}

// Moves all sets of `size` out of `counts` into one list, with the same result as repeated FindSet
// calls but without searching the counts anew each time. A count of 5 with size 2 gives two sets
// and leaves one card.
int CCardTable::TakeSets(int size, int* counts, int suitClass, CombinationLists* lists, int list, int trumpSuit,
                         int trumpRank) {
    if (size <= 0) return 1;
    uint64_t held = KindsHeld(counts, KindsOfClass(suitClass, trumpSuit, trumpRank), size);
    if (held == 0) return 1;
    int total = CountTotal(counts);
    int found[kKindCount] = {};
    int stored = 1;
    // `found` carries a single nonzero entry during the append and is reset at once, so it can be
    // reused. The kind's bit is dropped as soon as too few cards remain for another set.
    auto take = [&](int kind) {
        found[kind] = size;
        stored &= AppendCombination(lists, list, found);
        found[kind] = 0;
        counts[kind] -= size;
        total -= size;
        if (counts[kind] < size) held &= ~(uint64_t{1} << kind);
    };
    // Each FindSet takes the highest kind left holding a set; in a ranked
    // class that is the next one down its ranking, for as long as it holds
    // another set.
    if (const KindOrderCache* ranking = RankingOfClass(suitClass, trumpSuit, trumpRank)) {
        // Slots are shifted by one so that class -1 uses slot 0.
        const int8_t* descending = ranking->descending[suitClass + 1];
        for (int i = 0; i < ranking->classSize[suitClass + 1] && held && total >= size; ++i) {
            const int kind = descending[i];
            while ((held & (uint64_t{1} << kind)) && total >= size) take(kind);
        }
        return stored;
    }
    while (held && total >= size) take(HighestOfKinds(held, suitClass, 0, trumpSuit, trumpRank));
    return stored;
}

// Splits the cards of a class into combinations and empties their counts: singles go to list 0,
// sets to list 1 and longer tractors to the list of their length.
int CCardTable::DecomposeCounts(int* counts, int suitClass, CombinationLists* lists, int trumpSuit, int trumpRank) {
    // Nothing of the class held: no search can find anything.
    const uint64_t searched = suitClass == -1 ? ValuedKinds() : KindsOfClass(suitClass, trumpSuit, trumpRank);
    if ((NonZeroKinds(counts) & searched) == 0) return 1;
    int stored = 1;
    // Larger units come first, and within a size tractors come before sets, which would break them
    // up. With three decks, minimums of 2 and adjacent kinds held 3 and 2 times, the triple is
    // taken whole, so a triple and a pair result, not a pair tractor.
    for (int n = std::min(deckCount_, 4); n >= 2; --n) {
        stored &= TakeTractors(n, minimumUnits_[n], counts, suitClass, lists, trumpSuit, trumpRank);
        stored &= TakeSets(n, counts, suitClass, lists, 1, trumpSuit, trumpRank);
    }
    stored &= TakeSets(1, counts, suitClass, lists, 0, trumpSuit, trumpRank);
    return stored;
}

int CCardTable::DecomposeForLead(int* counts, int suitClass, CombinationLists* lists, int trumpSuit, int trumpRank,
                                 int) {
    return DecomposeCounts(counts, suitClass, lists, trumpSuit, trumpRank);
}

void CCardTable::FreeCombinationLists(CombinationLists* lists) { lists->Clear(); }

// Finds the first combination of at least `units` units with the asked unit size. Longer tractors
// also qualify, because TakeFromCombination can cut a part out of them. `*list` and `*position`
// are written only on success.
bool CCardTable::FindCombination(const CombinationLists* lists, int units, int unitSize, bool atLeast, int* list,
                                 int* position) {
    for (int i = std::max(units, 0); i < kCombinationListCount; ++i) {
        for (int p = 0; p < lists->Size(i); ++p) {
            const int total = CountTotal(lists->At(i, p));
            // List 0 holds singles and has no length to divide by. Elsewhere the list index is the
            // length, so 6 cards in list 3 are units of 2.
            const int size = i == 0 ? total : total / i;
            if (atLeast ? size >= unitSize : size == unitSize) {
                *list = i;
                *position = p;
                return true;
            }
        }
    }
    return false;
}

int CCardTable::HasCombination(const CombinationLists* lists, int units, int unitSize) {
    int list = 0, position = 0;
    return FindCombination(lists, units, unitSize, false, &list, &position) ? 1 : 0;
}

// `units` should be above 0 here: TakeFromCombination treats 0 as a request to remove the cards
// already in `result`.
int CCardTable::TakeCombination(CombinationLists* lists, int units, int unitSize, int* result, int suitClass,
                                int trumpSuit, int trumpRank) {
    int list = 0, position = 0;
    if (!FindCombination(lists, units, unitSize, false, &list, &position)) return 0;
    return TakeFromCombination(lists, list, unitSize, position, units, result, suitClass, trumpSuit, trumpRank);
}

// Removes the given cards from the first combination that holds all of them by itself. Cards
// spread over several combinations are not found; SubtractFromLists handles those.
int CCardTable::RemoveCovered(CombinationLists* lists, int firstList, int unitSize, int* counts, int suitClass,
                              int trumpSuit, int trumpRank) {
    for (int i = std::max(firstList, 0); i < kCombinationListCount; ++i) {
        for (int p = 0; p < lists->Size(i); ++p) {
            if (CountsCover(lists->At(i, p), counts, kKindCount)) {
                return TakeFromCombination(lists, i, unitSize, p, 0, counts, suitClass, trumpSuit, trumpRank);
            }
        }
    }
    return 0;
}

// Takes part of one combination and files the remainder again. With `units` above 0 the cards are
// moved into `result`; with 0, `result` is read as the cards to remove. The return value tells
// whether the remainder was stored.
int CCardTable::TakeFromCombination(CombinationLists* lists, int list, int unitSize, int position, int units,
                                    int* result, int suitClass, int trumpSuit, int trumpRank) {
    const int* combination = lists->At(list, position);
    if (!combination) return 0;
    int rest[kKindCount];
    // The remainder is worked out on a copy, because the combination itself is removed from the
    // lists before the rest is split again.
    std::memcpy(rest, combination, sizeof(rest));
    if (units > 0) {
        MoveCounts(rest, result, units, unitSize, kKindCount);
    } else {
        if (!CountsCover(rest, result, kKindCount)) return 0;
        SubtractCounts(rest, result, kKindCount);
    }
    // Removal waits until the cards are known to be covered, so a refusal leaves the lists
    // unchanged. Taking 2 units from a pair tractor of 3 puts the last pair into list 1.
    lists->Remove(list, position);
    return DecomposeCounts(rest, suitClass, lists, trumpSuit, trumpRank);
}

int CCardTable::TotalOfLists(const CombinationLists* lists) {
    int total = 0;
    for (int i = 0; i < kCombinationListCount; ++i) {
        for (int p = 0; p < lists->Size(i); ++p) total += CountTotal(lists->At(i, p));
    }
    return total;
}

// Adds to what `result` already holds, and the returned total includes that, so callers start from
// zeroed counts.
int CCardTable::CollectLists(const CombinationLists* lists, int* result) {
    for (int i = 0; i < kCombinationListCount; ++i) {
        for (int p = 0; p < lists->Size(i); ++p) AddCounts(result, lists->At(i, p), kKindCount);
    }
    return CountTotal(result);
}

// Counts per combination, not per distinct kind: a kind present in two combinations with at least
// `n` cards in each counts twice. The test against 0 keeps absent kinds out when `n` is 0 or less.
int CCardTable::CountKindsInLists(const CombinationLists* lists, int n) {
    int kinds = 0;
    for (int i = 0; i < kCombinationListCount; ++i) {
        for (int p = 0; p < lists->Size(i); ++p) {
            const int* combination = lists->At(i, p);
            for (int kind = 1; kind < kKindCount; ++kind) {
                if (combination[kind] != 0 && combination[kind] >= n) ++kinds;
            }
        }
    }
    return kinds;
}

int CCardTable::ListsCover(const CombinationLists* lists, const int* counts) {
    int collected[kKindCount] = {};
    CollectLists(lists, collected);
    return CountsCover(collected, counts, kKindCount);
}

// Pools all combinations, subtracts and splits the pool afresh, so the new combinations need not
// resemble the old ones. `suitClass` must cover the listed cards, since kinds outside it are not
// filed again. The lists are rebuilt whatever SubtractCounts returned, and that is the value
// passed back.
int CCardTable::SubtractFromLists(CombinationLists* lists, const int* counts, int suitClass, int trumpSuit,
                                  int trumpRank) {
    int collected[kKindCount] = {};
    CollectLists(lists, collected);
    const int subtracted = SubtractCounts(collected, counts, kKindCount);
    FreeCombinationLists(lists);
    DecomposeCounts(collected, suitClass, lists, trumpSuit, trumpRank);
    return subtracted;
}

// ---- Throws ----

int CCardTable::GetThrowTypeChecked(const int* cards, int n, int trumpSuit, int trumpRank) {
    const int type = GetPlayType(cards, n, trumpSuit, trumpRank);
    if (type != PLAY_MIXED_THROW) return type;
    // A mixed throw counts only when the option allows it and its cards belong to one class;
    // otherwise the type becomes 0.
    if (!(options_ & TABLE_OPT_MIXED_THROW_LEAD) || CountClasses(cards, n, trumpSuit, trumpRank) > 1) { return 0; }
    return type;
}

// Takes the hand's tractors of this unit size one after another from a copy and reports 1 as soon
// as one ranks above the thrown tractor. Removing each one found is what brings the loop to an
// end.
int CCardTable::HandBeatsTractor(const int* hand, const int* thrown, int unitSize, int suitClass, int trumpSuit,
                                 int trumpRank) {
    int rest[kKindCount];
    std::memcpy(rest, hand, sizeof(rest));
    int held[kKindCount];
    for (int units = 0;
         FindTractor(minimumUnits_[unitSize], unitSize, rest, suitClass, held, 1, &units, trumpSuit, trumpRank);
         units = 0) {
        if (CompareSetsByTotal(thrown, held, trumpSuit, trumpRank) < 0) return 1;
    }
    return 0;
}

int CCardTable::HandBeatsSet(const int* hand, const int* thrown, int size, int suitClass, int trumpSuit,
                             int trumpRank) {
    int rest[kKindCount];
    std::memcpy(rest, hand, sizeof(rest));
    // FindSet writes only one entry, so the array must start at zero. One search is enough: if the
    // hand's highest set of this size does not win, a lower one cannot.
    int held[kKindCount] = {};
    if (!FindSet(size, rest, suitClass, held, 0, trumpSuit, trumpRank)) return 0;
    return CompareSetsByFirstKind(thrown, held, trumpSuit, trumpRank) < 0 ? 1 : 0;
}

int CCardTable::GetThrowType(const int* otherCards, const int* cards, int n, int trumpSuit, int trumpRank) {
    const int type = GetThrowTypeChecked(cards, n, trumpSuit, trumpRank);
    if (type != PLAY_MIXED_THROW || (options_ & TABLE_OPT_THROW_SKIP_THROWER)) return type;
    int thrown[kKindCount] = {};
    int others[kKindCount] = {};
    CountCardKinds(cards, n, thrown, kKindCount, options_);
    CountCardKinds(otherCards, n, others, kKindCount, options_);
    for (int kind = 1; kind < kKindCount; ++kind) {
        // The thrown cards are taken out where the full number is present, which keeps each count
        // at zero or above.
        if (others[kind] >= thrown[kind]) others[kind] -= thrown[kind];
    }
    const int suitClass = SingleSuitClass(thrown, trumpSuit, trumpRank);
    int part[kKindCount];
    for (int u = std::min(deckCount_, 4); u >= 2; --u) {
        for (int units = 0; FindTractor(minimumUnits_[u], u, thrown, suitClass, part, 1, &units, trumpSuit, trumpRank);
             units = 0) {
            if (HandBeatsTractor(others, part, u, suitClass, trumpSuit, trumpRank)) return 0;
        }
    }
    for (int size = std::min(deckCount_, 4); size >= 1; --size) {
        // `thrown` has already lost its tractors, so this pass checks what is left, from the
        // largest sets down to singles. `part` is cleared before each search because FindSet does
        // not do it.
        for (ClearCounts(part); FindSet(size, thrown, suitClass, part, 1, trumpSuit, trumpRank); ClearCounts(part)) {
            if (HandBeatsSet(others, part, size, suitClass, trumpSuit, trumpRank)) return 0;
        }
    }
    return type;
}

// Prepares a working copy of each hand and marks the chairs whose hands are compared. Copies
// beyond the chair count are left unset, so `compared` must be checked before a copy is read.
void CCardTable::ThrowCheckHands(const int* throwCounts, int thrower, const int (*hands)[kKindCount],
                                 int (*copies)[kKindCount], bool* compared) {
    for (int chair = 0; chair < kMaxChairs; ++chair) {
        compared[chair] = chair < chairCount_ && !(chair == thrower && (options_ & TABLE_OPT_THROW_SKIP_THROWER));
        if (chair >= chairCount_) continue;
        std::memcpy(copies[chair], hands[chair], sizeof(copies[chair]));
        if (chair != thrower) continue;
        for (int kind = 1; kind < kKindCount; ++kind) {
            // The throw still counts in the thrower's hand, so it is taken out before comparing;
            // otherwise those cards would be held against the throw itself.
            copies[chair][kind] = std::max(0, copies[chair][kind] - throwCounts[kind]);
        }
    }
}

// Splits the throw into parts and tests each against the compared hands. Returns 1 if no hand
// beats a part. At the first beaten part it copies that part to `beaten` and returns 0; a throw
// that stands leaves `beaten` alone.
int CCardTable::CheckThrowPass(const int* throwCounts, int thrower, const int (*hands)[kKindCount], int suitClass,
                               int interleaved, int topTractorUnit, int* beaten, int trumpSuit, int trumpRank) {
    int copies[kMaxChairs][kKindCount];
    bool compared[kMaxChairs];
    ThrowCheckHands(throwCounts, thrower, hands, copies, compared);
    int rest[kKindCount];
    std::memcpy(rest, throwCounts, sizeof(rest));
    int part[kKindCount];
    auto anyHandBeats = [&](int size, bool tractor) {
        for (int chair = 0; chair < chairCount_; ++chair) {
            if (!compared[chair]) continue;
            const bool beats = tractor ? HandBeatsTractor(copies[chair], part, size, suitClass, trumpSuit, trumpRank)
                                       : HandBeatsSet(copies[chair], part, size, suitClass, trumpSuit, trumpRank);
            if (beats) {
                std::memcpy(beaten, part, sizeof(part));
                return true;
            }
        }
        return false;
    };
    // Both helpers take their parts from `rest`, so the order in which they are called decides how
    // the throw is split.
    auto tractorsOf = [&](int u) {
        for (int units = 0; FindTractor(minimumUnits_[u], u, rest, suitClass, part, 1, &units, trumpSuit, trumpRank);
             units = 0) {
            if (anyHandBeats(u, true)) return false;
        }
        return true;
    };
    auto setsOf = [&](int size) {
        for (ClearCounts(part); FindSet(size, rest, suitClass, part, 1, trumpSuit, trumpRank); ClearCounts(part)) {
            if (anyHandBeats(size, false)) return false;
        }
        return true;
    };
    const int top = std::min(deckCount_, 4);
    // Interleaved order finishes tractors and sets of one size before going smaller; the other
    // order takes all tractors first. With three decks, minimums of 2 and adjacent kinds thrown 3
    // and 2 times, the first gives a triple and a pair, the second a pair tractor and a single.
    if (interleaved) {
        for (int n = top; n >= 2; --n) {
            if ((n <= topTractorUnit && !tractorsOf(n)) || !setsOf(n)) return 0;
        }
        return setsOf(1) ? 1 : 0;
    }
    for (int n = std::min(topTractorUnit, top); n >= 2; --n) {
        if (!tractorsOf(n)) return 0;
    }
    for (int n = top; n >= 1; --n) {
        if (!setsOf(n)) return 0;
    }
    return 1;
}

// Tests the throw under both ways of splitting it. Without `fill` the throw stands if either split
// stands. With `fill` the return value is 1 in every case and the outcome is the cards written
// through `forced`.
int CCardTable::CheckThrow(const int* throwCounts, int thrower, const int (*hands)[kKindCount], int fill, int* forced,
                           int trumpSuit, int trumpRank) {
    const int suitClass = SingleSuitClass(throwCounts, trumpSuit, trumpRank);
    int beaten[kKindCount] = {};
    // Both passes run whatever the first one says. If both fail, the part from the second replaces
    // that of the first. Cards of more than one class skip both passes.
    const int standsA =
        suitClass != -1 && CheckThrowPass(throwCounts, thrower, hands, suitClass, 0, 4, beaten, trumpSuit, trumpRank);
    const int standsB =
        suitClass != -1 && CheckThrowPass(throwCounts, thrower, hands, suitClass, 1, 4, beaten, trumpSuit, trumpRank);
    if (!fill) return standsA || standsB ? 1 : 0;
    // No beaten part was recorded, so the lowest kind of the throw is used, with all the cards
    // thrown of it. Two cards of that kind in the throw give a count of 2.
    if (CountTotal(beaten) == 0) {
        const int lowest = LowestKind(throwCounts, 0, trumpSuit, trumpRank);
        if (lowest > 0) beaten[lowest] = throwCounts[lowest];
    }
    PickCardsByCounts(beaten, forced, thrower);
    return 1;
}

int CCardTable::CheckThrowCards(const int* cards, int thrower, const int (*hands)[kKindCount], int fill, int* forced,
                                int trumpSuit, int trumpRank) {
    int counts[kKindCount] = {};
    // Reads kPlayCards entries whatever the size of the throw, so `cards` must be a full array of
    // that length.
    CountCardKinds(cards, kPlayCards, counts, kKindCount, options_);
    return CheckThrow(counts, thrower, hands, fill, forced, trumpSuit, trumpRank);
}

int CCardTable::CompareMixedThrowFollow(int n, const int* lead, int, const int* follow, int, int* part, int* partType,
                                        int trumpSuit, int trumpRank) {
    return CompareMixedThrowFollowFrom(std::min(deckCount_, 4), n, lead, follow, part, partType, trumpSuit, trumpRank);
}

// Returns -1 when the follow beats the led throw and 1 when the lead holds. The follow wins by
// matching each tractor and set with trumps; ranks are not compared here. The caller must pass
// `*partType` as 0 and `part` zeroed to get the deciding part back.
int CCardTable::CompareMixedThrowFollowFrom(int topUnit, int n, const int* lead, const int* follow, int* part,
                                            int* partType, int trumpSuit, int trumpRank) {
    const int leadFirst = FirstValidCard(lead, n);
    if (leadFirst < 0) return 1;
    const int suitClass = SuitClassOfCard(leadFirst, trumpSuit, trumpRank);
    // A trump throw cannot be beaten; only trumps of the same shape beat a plain one.
    if (suitClass == trumpSuit) return 1;
    const int followFirst = FirstValidCard(follow, n);
    // The order of these tests matters: the class of the first card can be asked for only once a
    // valid card is known. The follow must then be all trumps.
    if (followFirst < 0 || CountClasses(follow, n, trumpSuit, trumpRank) >= 2 ||
        SuitClassOfCard(followFirst, trumpSuit, trumpRank) != trumpSuit) {
        return 1;
    }
    int led[kKindCount] = {};
    int answer[kKindCount] = {};
    CountCardKinds(lead, n, led, kKindCount, options_);
    CountCardKinds(follow, n, answer, kKindCount, options_);
    int leadPart[kKindCount];
    int followPart[kKindCount];
    for (int u = topUnit; u >= 2; --u) {
        for (int units = 0; FindTractor(minimumUnits_[u], u, led, suitClass, leadPart, 1, &units, trumpSuit, trumpRank);
             units = 0) {
            // The length found in the lead becomes an exact demand on the follow, so a pair
            // tractor of 3 units needs a trump pair tractor of 3 units as its answer.
            int wanted = units;
            if (!FindTractor(minimumUnits_[u], u, answer, trumpSuit, followPart, 1, &wanted, trumpSuit, trumpRank)) {
                return 1;
            }
            // Only the first matched part is kept. As the search goes from large units to small
            // and from tractors to sets, this is the leading part of the follow.
            if (*partType == 0) {
                std::memcpy(part, followPart, sizeof(followPart));
                *partType = TractorTypeOfUnit(u);
            }
        }
    }
    for (int size = std::min(deckCount_, 4); size >= 2; --size) {
        for (ClearCounts(leadPart); FindSet(size, led, suitClass, leadPart, 1, trumpSuit, trumpRank);
             ClearCounts(leadPart)) {
            // Cleared here because FindSet sets a single entry; an earlier set or tractor would
            // otherwise be copied into `part` as well.
            ClearCounts(followPart);
            if (!FindSet(size, answer, trumpSuit, followPart, 1, trumpSuit, trumpRank)) return 1;
            if (*partType == 0) {
                std::memcpy(part, followPart, sizeof(followPart));
                *partType = SetTypeOfUnit(size);
            }
        }
    }
    if (*partType == 0) {
        *partType = PLAY_SINGLE;
        // The lead had no tractor or set to match, so the follow's highest trump stands for it.
        // Only one entry of `part` is written.
        const int highest = HighestRankedKind(answer, 0, trumpSuit, trumpRank);
        if (highest >= 0) part[highest] = 1;
    }
    return -1;
}
