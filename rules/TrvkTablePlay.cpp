// CTrvkTable play analysis: this game's trumps, play types, comparisons,
// display order, tractors and combination lists.
#include <algorithm>
#include <bit>
#include <cstring>

#include "rules/HandRecords.h"
#include "rules/KindCounts.h"
#include "rules/TrvkTable.h"

namespace {

// Play types of one kind held 1..4 times.
constexpr int kSetTypes[5] = {PLAY_INVALID, PLAY_SINGLE, PLAY_PAIR, PLAY_TRIPLE, PLAY_FOUR};

}  // namespace

int CTrvkTable::RecordedTrumpRank() { return GetOwnRecord()->recordedTrumpRank; }

// Returns the number of cards written, which falls below the number asked for when the hand lacks
// a kind or kPlayCards is reached. Slots past that number keep the invalid filler. Cards come out
// in ascending kind order.
int CTrvkTable::PickCardsByCounts(const int* kindCounts, int* out, int chair) {
    FillInvalidCards(out, kPlayCards);
    // For each kind, the chair's first cards of it in hand, in record order:
    // one walk over the records per kind asked for.
    // The hand's records are found once; each kind is then taken from them.
    const CardRecord* records = GetOwnRecord()->cards;
    int hand[kTrvkCards];
    int held = 0;
    MatchRecords(records, InHandOf(chair)).ForEach([&](int record) {
        hand[held++] = record;
        return true;
    });
    int taken = 0;
    for (int kind = 1; kind < std::min(kindCount_, kKindCount); ++kind) {
        int wanted = kindCounts[kind];
        if (wanted <= 0) continue;
        // A kind index is suit times kindStride_ plus value, so division and remainder recover the
        // two parts. Most functions here rely on the same packing.
        const int suit = kind / kindStride_, value = kind % kindStride_;
        for (int j = 0; j < held && wanted > 0 && taken < kPlayCards; ++j) {
            const CardRecord& r = records[hand[j]];
            if (r.suit == suit && r.value == value) {
                out[taken++] = r.code;
                --wanted;
            }
        }
    }
    return taken;
}

// ---- Play types ----

int CTrvkTable::PlayTypeOfCounts(const int* counts, int, const int* trumpSuit, const int* trumpRank) {
    // The order of the tests matters. A lone kind is settled first, then tractors of pairs,
    // triples and fours, and whatever is left falls through to a mixed throw. Only an empty count
    // array yields PLAY_INVALID.
    const int total = CountTotal(counts);
    if (total == 0) return PLAY_INVALID;
    const uint64_t held = NonZeroKinds(counts);
    // Clearing the lowest set bit leaves zero only when a single kind is held. The limit of 4
    // keeps the index inside kSetTypes: three cards of one kind give total 3 and PLAY_TRIPLE.
    if (held != 0 && (held & (held - 1)) == 0 && total <= 4) return kSetTypes[total];
    if (IsTractor(counts, minimumUnits_[2], 2, *trumpSuit, *trumpRank)) return PLAY_PAIR_TRACTOR;
    if (IsTractor(counts, minimumUnits_[3], 3, *trumpSuit, *trumpRank)) return PLAY_TRIPLE_TRACTOR;
    if (IsTractor(counts, minimumUnits_[4], 4, *trumpSuit, *trumpRank)) return PLAY_QUAD_TRACTOR;
    return PLAY_MIXED_THROW;
}

int CTrvkTable::GetPlayType(const int* cards, int n, int trumpSuit, int trumpRank) {
    int counts[kKindCount] = {};
    CountCardKinds(cards, n, counts, kKindCount, options_);
    // A five, ten and king together are typed as a mixed throw here.
    return PlayTypeOfCounts(counts, 0, &trumpSuit, &trumpRank);
}

// Because the total must be exactly three times n, finding n of each of the three values in one
// suit leaves no room for other cards. Six cards give n = 2, so two fives, two tens and two kings
// of the same suit are needed.
int CTrvkTable::IsFiveTenKing(const int* counts, int, int) {
    const int total = CountTotal(counts);
    const int n = total / 3;
    if (n == 0 || total != 3 * n) return 0;
    for (int suit = 0; suit < 4; ++suit) {
        // Suit 2 qualifies only when the table option allows it; the other three suits need no
        // option.
        if (suit == 2 && !(options_ & TABLE_OPT_HEARTS_FIVE_TEN_KING)) continue;
        const int base = suit * kindStride_;
        if (counts[base + 4] == n && counts[base + 9] == n && counts[base + 12] == n) return 1;
    }
    return 0;
}

int CTrvkTable::PickBeatingCandidate(const PlayRecord*, PlayAnalysis*) { return 0; }
int CTrvkTable::PickBestCandidate(PlayAnalysis*) { return 0; }

int CTrvkTable::CountKindInCards(const int* cards, int n, int kind) {
    int count = 0;
    for (int i = 0; i < n; ++i) {
        // Negative codes mark empty slots and are skipped before the kind lookup.
        if (cards[i] >= 0 && GetCardKindIndex(cards[i], 0) == kind) ++count;
    }
    return count;
}

// ---- Trumps ----

int CTrvkTable::IsTrump(int suit, int value, int jokersOnly, int, int trumpRank) {
    if (suit == 4) return 1;
    if (jokersOnly) return 0;
    return value == 1 || value == trumpRank ? 1 : 0;
}

int CTrvkTable::IsJokerSuit(int suit) { return suit == 4 ? 1 : 0; }
int CTrvkTable::IsTwo(int suit, int value) { return suit != 4 && value == 1 ? 1 : 0; }
int CTrvkTable::IsTwoOrThree(int suit, int value) { return suit != 4 && (value == 1 || value == 2) ? 1 : 0; }
int CTrvkTable::IsRankCard(int suit, int value, int, int, int rank) { return suit != 4 && value == rank ? 1 : 0; }
int CTrvkTable::IsSameColourThree(int suit, int value, int, int referenceSuit, int) {
    // Suits two apart modulo 4 count as one colour. For reference suit 3, (3 + 2) % 4 is 1, so the
    // threes of suits 3 and 1 match.
    return value == 2 && (suit == referenceSuit || suit == (referenceSuit + 2) % 4) ? 1 : 0;
}

// Gives special trumps a strict ladder for CompareSpecialTrumps, with 0 for other cards. The rank
// test comes before the test for twos, so when twos are the trump rank they take 98 or 97 and
// levels 96 and 95 stay empty.
int CTrvkTable::GetTrumpLevel(int suit, int value, int trumpSuit, int trumpRank) {
    if (suit == 4) return value == 2 ? 100 : 99;
    if (value == trumpRank) return suit == trumpSuit ? 98 : 97;
    if (value == 1) return suit == trumpSuit ? 96 : 95;
    return 0;
}

int CTrvkTable::GetTrumpGrade(int suit, int value, int, int trumpSuit, int trumpRank) {
    if (suit == 4) return value == 2 ? 6 : 5;
    // A two of the trump rank grades as a two.
    if (value == 1) return suit == trumpSuit ? 1 : 0;
    if (value == trumpRank) return suit == trumpSuit ? 3 : 2;
    return -1;
}

// ---- Comparisons ----

int CTrvkTable::CompareSpecialTrumps(int suitA, int valueA, int suitB, int valueB, int firstWins, int, int trumpSuit,
                                     int trumpRank) {
    const int tie = firstWins ? 1 : 0;
    if (suitA == suitB && valueA == valueB) return tie;
    const int levelA = GetTrumpLevel(suitA, valueA, trumpSuit, trumpRank);
    const int levelB = GetTrumpLevel(suitB, valueB, trumpSuit, trumpRank);
    if (levelA == levelB) return tie;
    return levelA > levelB ? 1 : -1;
}

int CTrvkTable::CompareTrumpSuitCards(int suitA, int valueA, int suitB, int valueB, int firstWins, int jokersOnly,
                                      int trumpSuit, int) {
    const int tie = firstWins ? 1 : 0;
    // A non-zero jokersOnly selects the tractor ordering, where a card of the trump suit outranks
    // one of another suit and value 1 ranks above value 13. Without it the suits are ignored and
    // the values are compared as they stand.
    if (jokersOnly) {
        if (suitA != suitB) {
            if (suitA == trumpSuit) return 1;
            if (suitB == trumpSuit) return -1;
            return tie;
        }
        // In a tractor the two runs on above the ace.
        if (valueA == 13 && valueB == 1) return -1;
        if (valueA == 1 && valueB == 13) return 1;
    }
    if (valueA == valueB) return tie;
    return valueA > valueB ? 1 : -1;
}

int CTrvkTable::ComparePlainCards(int suitA, int valueA, int suitB, int valueB, int firstWins, int, int) {
    if (suitA == suitB) {
        if (valueA == valueB) return firstWins ? 1 : 0;
        return valueA > valueB ? 1 : -1;
    }
    // Cards of different plain suits cannot beat each other in play, so the first one stands.
    // Without firstWins the suit index decides, which gives such cards a definite order.
    if (firstWins) return 1;
    return suitA > suitB ? 1 : -1;
}

// Returns 1 when the first play stands, -1 when the second beats it, and -2 when the first play's
// type has no rule here, as with a mixed throw. The first play's type picks the rule, so the
// argument order matters.
int CTrvkTable::ComparePlays(const int* first, int firstType, const int* second, int secondType, int trumpSuit,
                             int trumpRank) {
    // The classes are asked only by the rules that read them (most plays
    // compared are singles and sets, which never do).
    int classFirst = 0, classSecond = 0;
    bool classesKnown = false;
    auto classes = [&] {
        if (classesKnown) return;
        classFirst = SingleSuitClass(first, trumpSuit, trumpRank);
        classSecond = SingleSuitClass(second, trumpSuit, trumpRank);
        classesKnown = true;
    };
    // A bigger shape beats a tractor only in the tractor's class or in trumps.
    auto classRule = [&] {
        classes();
        // Within one class the bigger shape wins at once. Otherwise a first play in trumps stands,
        // a second play in trumps wins, and a second play in some other class loses.
        if (classFirst == classSecond) return -1;
        if (classFirst == trumpSuit) return 1;
        if (classSecond == trumpSuit) return -1;
        return 1;
    };
    auto lowest = [&](int jokersOnly) {
        // Plays of equal shape are decided by their lowest kinds alone. Passing 1 for firstWins
        // lets the earlier play stand on a tie.
        return CompareKinds(LowestKind(first, jokersOnly, trumpSuit, trumpRank),
                            LowestKind(second, jokersOnly, trumpSuit, trumpRank), 1, jokersOnly, trumpSuit, trumpRank);
    };
    auto wrapRule = [&] {
        const int wrapFirst = HasTwoAndAce(first, trumpSuit);
        const int wrapSecond = HasTwoAndAce(second, trumpSuit);
        // When both tractors hold a two and an ace, the larger HasTwoAndAce result wins, and equal
        // results leave the first play standing.
        if (wrapFirst > 0 && wrapSecond > 0) return wrapFirst < wrapSecond ? -1 : 1;
        // With the wrap in the first play only, that play is treated as the weakest of its class:
        // classRule returns -1 when the classes match. The branch for the second play mirrors
        // this, so the first play stands there.
        if (wrapFirst > 0) return classRule();
        if (wrapSecond > 0) {
            classes();
            if (classFirst == classSecond || classFirst == trumpSuit) return 1;
            return classSecond == trumpSuit ? -1 : 1;
        }
        return lowest(1);
    };
    switch (firstType) {
        case PLAY_SINGLE: return lowest(0);
        case PLAY_PAIR:
        case PLAY_TRIPLE:
        // A set can be beaten only by a set of the same size. A pair answered by a triple or a
        // four therefore stands.
        case PLAY_FOUR: return secondType == firstType ? lowest(0) : 1;
        case PLAY_PAIR_TRACTOR:
            // These three types are the bigger shapes that can beat a pair tractor, subject to
            // class. Any other type except a pair tractor leaves the first play standing.
            if (secondType == PLAY_FOUR || secondType == PLAY_TRIPLE_TRACTOR || secondType == PLAY_QUAD_TRACTOR) {
                return classRule();
            }
            return secondType == PLAY_PAIR_TRACTOR ? wrapRule() : 1;
        case PLAY_TRIPLE_TRACTOR:
            if (secondType == PLAY_QUAD_TRACTOR) return classRule();
            return secondType == PLAY_TRIPLE_TRACTOR ? wrapRule() : 1;
        case PLAY_QUAD_TRACTOR: return secondType == PLAY_QUAD_TRACTOR ? wrapRule() : 1;
        default: return -2;
    }
}

// ---- Display order ----

int CTrvkTable::KeepsDisplayOrder(int) { return 0; }

// Fills both order tables from scratch for the given trumps and must run again when these change,
// since the lookups below read the tables only. Side suits occupy 1000 plus value and the trump
// suit 2000 plus value. That tops out at 2013 for the ace, just below the off-suit twos at 2014.
int CTrvkTable::BuildDisplayOrder(int trumpSuit, int trumpRank) {
    std::fill(std::begin(displayOrderCards_), std::end(displayOrderCards_), 0);
    std::fill(std::begin(displayOrderKinds_), std::end(displayOrderKinds_), 0);
    int order = 0;
    for (int card = 0; card < kTrvkCards; ++card) {
        if (KeepsDisplayOrder(card)) continue;
        const int kind = GetCardKindIndex(card, 0);
        const int suit = GetCardSuit(card, 0);
        const int value = GetCardValue(card, 0);
        if (suit == 4) {
            // The parity of the card code separates the two jokers, the odd code ranking higher.
            order = card % 2 ? 2019 : 2018;
        } else if (value == trumpRank) {
            order = suit == trumpSuit ? 2017 : 2016;
        } else if (value == 1) {
            order = suit == trumpSuit ? 2015 : 2014;
        } else if (suit == trumpSuit) {
            order = 2000 + value;
        } else {
            order = 1000 + value;
        }
        displayOrderCards_[card] = order;
        // The kind table is indexed by kind and not by card, so copies of a card write the same
        // slot.
        if (kind >= 0 && kind < kTrvkCards) displayOrderKinds_[kind] = order;
    }
    return order;
}

int CTrvkTable::GetKindDisplayOrder(int suit, int value) {
    const int kind = suit * kindStride_ + value;
    return kind >= 0 && kind < kTrvkCards ? displayOrderKinds_[kind] : 0;
}

int CTrvkTable::GetCardDisplayOrder(int card) const {
    return card >= 0 && card < kTrvkCards ? displayOrderCards_[card] : 0;
}

// Depends on BuildDisplayOrder having run for the trumps now held in trumpSuit_ and trumpRank_.
// Returns -1 for a kind out of range or without a successor.
int CTrvkTable::NextDisplayKind(int kind) {
    if (kind < 0 || kind >= kTrvkCards) return -1;
    const int order = displayOrderKinds_[kind];
    const int suit = kind / kindStride_;
    const bool trump = IsTrumpOrSameSuit(suit, kind % kindStride_, trumpSuit_, trumpRank_) != 0;
    for (int i = 0; i < kTrvkCards; ++i) {
        // Side suits share the same order numbers, so a plain kind must also match in suit. Trumps
        // may cross suits, as from the trump ace at 2013 to an off-suit two at 2014. A rank card
        // leaves a gap: with trump rank 9, plain value 8 at 1008 finds no 1009 and the search
        // gives -1.
        if (displayOrderKinds_[i] == order + 1 && (trump || i / kindStride_ == suit)) return i;
    }
    return -1;
}

// The input must have kHandCards readable entries whatever n is, because the whole hand is sorted
// before the first n cards are copied. Codes out of range get key 0, below the key of any card, so
// they go behind the real ones.
int CTrvkTable::SortByDisplayOrder(const int* cards, int n, int* result, int) {
    int sorted[kHandCards];
    int keys[kHandCards];
    for (int i = 0; i < kHandCards; ++i) {
        sorted[i] = cards[i];
        keys[i] = GetCardDisplayOrder(cards[i]);
    }
    SortCardsByKeyDesc(sorted, keys, kHandCards);
    FillInvalidCards(result, kHandCards);
    const int copied = std::clamp(n, 0, kHandCards);
    std::copy(sorted, sorted + copied, result);
    return copied;
}

int CTrvkTable::LowestOrderCardOfChair(int chair) {
    int best = -1;
    int bestOrder = 0;
    for (const CardRecord& r : GetOwnRecord()->cards) {
        if (r.owner != chair || r.state != CARD_IN_HAND) continue;
        const int order = GetCardDisplayOrder(r.code);
        // Using <= lets a later record replace an earlier one of equal order, so among equals the
        // last in record order is returned. The result stays -1 when the chair holds nothing in
        // hand.
        if (best < 0 || order <= bestOrder) {
            best = r.code;
            bestOrder = order;
        }
    }
    return best;
}

// ---- Tractors ----

int CTrvkTable::IsTractor(const int* counts, int minimumUnits, int unitSize, int trumpSuit, int trumpRank) {
    // A minimum of 0 units switches tractors of this unit size off. The shape and single-class
    // tests also come first, so the run test sees only counts of one class.
    if (minimumUnits == 0 || !HasUnitShape(counts, unitSize)) return 0;
    if (SingleSuitClass(counts, trumpSuit, trumpRank) == -1) return 0;
    return IsTractorRun(counts, minimumUnits, unitSize, trumpSuit, trumpRank);
}

// Two kinds can be adjacent only when both are trumps or both are plain, and each case has its own
// rule. A trump next to a plain kind gives 0.
int CTrvkTable::AreAdjacentKinds(int lower, int higher, int flag, int trumpSuit, int trumpRank) {
    if (lower == higher) return 0;
    const auto [suitA, valueA] = SplitKind(lower, kindStride_);
    const auto [suitB, valueB] = SplitKind(higher, kindStride_);
    const int trumpA = IsTrumpOrSameSuit(suitA, valueA, trumpSuit, trumpRank);
    const int trumpB = IsTrumpOrSameSuit(suitB, valueB, trumpSuit, trumpRank);
    if (trumpA && trumpB) { return AreAdjacentTrumps(suitA, valueA, suitB, valueB, flag, trumpSuit, trumpRank); }
    if (!trumpA && !trumpB) { return AreAdjacentPlainKinds(suitA, valueA, suitB, valueB, trumpSuit, trumpRank); }
    return 0;
}

int CTrvkTable::AreAdjacentTrumps(int suitA, int valueA, int suitB, int valueB, int, int, int) {
    // The two jokers are adjacent to each other but to no other card. The remaining trumps must
    // share a suit and differ by one in value, or be the ace and the two (13 and 1), in either
    // order.
    if (suitA == 4 || suitB == 4) return suitA == suitB && valueA != valueB ? 1 : 0;
    if (suitA != suitB) return 0;
    const bool wraps = (valueA == 13 && valueB == 1) || (valueA == 1 && valueB == 13);
    return valueA - valueB == 1 || valueB - valueA == 1 || wraps ? 1 : 0;
}

int CTrvkTable::AreAdjacentPlainKinds(int suitA, int valueA, int suitB, int valueB, int trumpSuit, int trumpRank) {
    if (suitA != suitB) return 0;
    // Where the trump rank lies between the two values, the option alone decides, before the
    // ordinary successor test is tried.
    if (StraddlesTrumpRank(valueA, valueB, trumpRank)) { return (options_ & TABLE_OPT_NO_TRACTOR_OVER_RANK) ? 0 : 1; }
    if (NextPlainKind(suitA * kindStride_ + valueA, trumpSuit, trumpRank) == suitB * kindStride_ + valueB) { return 1; }
    return valueA == 1 && valueB == 13 ? 1 : 0;
}

int CTrvkTable::IsOffSuitRankCard(int suit, int value, int trumpSuit, int trumpRank) {
    return IsTrump(suit, value, 0, trumpSuit, trumpRank) && suit != trumpSuit && suit != 4 && value == 1 ? 1 : 0;
}

int CTrvkTable::NextTrumpSuitKind(int kind, int trumpSuit, int trumpRank) {
    if (kind % kindStride_ == 1 && (options_ & TABLE_OPT_NO_TRACTOR_OVER_RANK) && trumpRank == 9) { return -1; }
    return CCardTable::NextTrumpSuitKind(kind, trumpSuit, trumpRank);
}

int CTrvkTable::FindSetAmong(const int* size, const int* leastKinds, int* counts, const int* suitClass, int* result,
                             int remove, const int* trumpSuit, const int* trumpRank) {
    int qualifying = 0;
    for (int kind = 1; kind < kKindCount; ++kind) {
        if (*size > 0 && counts[kind] >= *size && kind % kindStride_ != 0 &&
            SuitClassOfKind(kind, *trumpSuit, *trumpRank) == *suitClass) {
            ++qualifying;
        }
    }
    // Enough different kinds must qualify before FindSet is called, since it may change counts
    // when remove is set. With size 2 and leastKinds 2, a single pair in the class returns 0 and
    // takes nothing.
    if (qualifying < *leastKinds) return 0;
    return FindSet(*size, counts, *suitClass, result, remove, *trumpSuit, *trumpRank);
}

int CTrvkTable::HighestKindOfClass(const int* counts, const int* suitClass, const int* trumpSuit,
                                   const int* trumpRank) {
    int best = -1;
    for (int kind = 1; kind < kKindCount; ++kind) {
        if (counts[kind] == 0 || SuitClassOfKind(kind, *trumpSuit, *trumpRank) != *suitClass) { continue; }
        // Passing 0 for firstWins makes ties compare as 0, so the earlier kind is kept. An empty
        // class returns -1.
        if (best < 0 || CompareKinds(kind, best, 0, 0, *trumpSuit, *trumpRank) > 0) best = kind;
    }
    return best;
}

int CTrvkTable::CountKindsWithAtLeast(const int* counts, int n, int suitClass) {
    int kinds = 0;
    for (int kind = 1; kind < kKindCount; ++kind) {
        if (counts[kind] == 0 || counts[kind] < n) continue;
        // A class of -1 accepts kinds of every class. The trumps come from the table's own fields
        // here, not from arguments.
        if (suitClass != -1 && SuitClassOfKind(kind, trumpSuit_, trumpRank_) != suitClass) continue;
        ++kinds;
    }
    return kinds;
}

// A pair tractor counts only kinds held at least twice, while other types count each kind held.
// Two fives, two tens and two kings make 6 / 3 = 2 units of PLAY_FIVE_TEN_KING.
int CTrvkTable::CountUnits(const int* counts, int type) {
    if (type == PLAY_FIVE_TEN_KING) return CountTotal(counts) / 3;
    const int least = type == PLAY_PAIR_TRACTOR ? 2 : 1;
    int kinds = 0;
    for (int kind = 1; kind < kKindCount; ++kind) kinds += counts[kind] >= least ? 1 : 0;
    return kinds;
}

int CTrvkTable::SmallestCount(const int* counts, int type) {
    if (type == PLAY_FIVE_TEN_KING) return 3;
    // Zero doubles as "none seen yet", so an empty count array returns 0.
    int smallest = 0;
    for (int kind = 1; kind < kKindCount; ++kind) {
        if (counts[kind] != 0 && (smallest == 0 || counts[kind] < smallest)) smallest = counts[kind];
    }
    return smallest;
}

// Trusts the given type and divides the card total by its unit size: six cards are 3 units of a
// pair tractor but 2 of a triple tractor. Every other type is one unit.
int CTrvkTable::UnitsOfType(const int* cards, int type) {
    int counts[kKindCount] = {};
    const int total = CountCardKinds(cards, kPlayCards, counts, kKindCount, options_);
    if (type == PLAY_PAIR_TRACTOR) return total / 2;
    if (type == PLAY_TRIPLE_TRACTOR) return total / 3;
    if (type == PLAY_QUAD_TRACTOR) return total / 4;
    return 1;
}

// For a mixed throw this adds up the sizes of the sets found, not their number: a four and a pair
// give 4 + 2 = 6. A throw of single cards only, or one with no valid card, gives 1. Other plays
// return their card count.
int CTrvkTable::CountThrowUnits(const PlayRecord* play) {
    if (play->type != PLAY_MIXED_THROW) return play->count;
    const int first = FirstValidCard(play->cards, kPlayCards);
    if (first < 0) return 1;
    const int suitClass = SuitClassOfCard(first, trumpSuit_, trumpRank_);
    int counts[kKindCount] = {};
    CountCardKinds(play->cards, kPlayCards, counts, kKindCount, options_);
    int units = 0;
    int found[kKindCount];
    for (int size = 4; size >= 2; --size) {
        // The found array is cleared before every search, the first included. Passing 1 for remove
        // takes each set out of counts, which is what lets the loop end and keeps a card from
        // being counted again at a smaller size.
        for (ClearCounts(found); FindSet(size, counts, suitClass, found, 1, trumpSuit_, trumpRank_);
             ClearCounts(found)) {
            units += size;
        }
    }
    return units == 0 ? 1 : units;
}

// ---- Combination lists ----

int CTrvkTable::DecomposeCounts(int* counts, int suitClass, CombinationLists* lists, int trumpSuit, int trumpRank) {
    return DecomposeForLead(counts, suitClass, lists, trumpSuit, trumpRank, 0);
}

// All searches work on the same counts, so their order decides which shape gets first claim on a
// card. The lead type sets that order, putting the shapes that answer the lead in front. The
// caller's counts may be changed.
int CTrvkTable::DecomposeForLead(int* counts, int suitClass, CombinationLists* lists, int trumpSuit, int trumpRank,
                                 int leadType) {
    // Nothing of the class held: no search can find anything.
    const uint64_t searched = suitClass == -1 ? ValuedKinds() : KindsOfClass(suitClass, trumpSuit, trumpRank);
    // Returning 1 here means success with the lists left as they were, since nothing failed to be
    // stored.
    if ((NonZeroKinds(counts) & searched) == 0) return 1;
    int stored = 1;
    auto tractors = [&](int unitSize, int minimumUnits) {
        // One failed store turns the final result to 0, but the later searches still run.
        stored &= TakeTractors(unitSize, minimumUnits, counts, suitClass, lists, trumpSuit, trumpRank);
    };
    auto sets = [&](int size) {
        stored &= TakeSets(size, counts, suitClass, lists, size == 1 ? 0 : 1, trumpSuit, trumpRank);
    };
    auto setsDown = [&] {
        sets(4);
        sets(3);
        sets(2);
    };
    switch (leadType) {
        case PLAY_FOUR:
            sets(4);
            // Two adjacent pairs can stand in for a four, so pair tractors of two units are sought
            // here whatever the table minimum is. HasCombinationOrTractor reports that substitute
            // with 2.
            tractors(2, 2);
            sets(3);
            sets(2);
            break;
        case PLAY_PAIR_TRACTOR:
            tractors(2, minimumUnits_[2]);
            setsDown();
            break;
        case PLAY_QUAD_TRACTOR:
            tractors(4, 2);
            sets(4);
            // A quad tractor lead goes on to the triple and pair tractor searches too, so the
            // remaining cards are still split into the next best shapes.
            [[fallthrough]];
        case PLAY_TRIPLE_TRACTOR:
            tractors(3, minimumUnits_[3]);
            tractors(2, minimumUnits_[2]);
            setsDown();
            break;
        default:
            for (int n = 4; n >= 2; --n) {
                tractors(n, minimumUnits_[n]);
                sets(n);
            }
            break;
    }
    // Single cards come last, after the larger shapes have had their turn.
    sets(1);
    return stored;
}

int CTrvkTable::HasCombination(const CombinationLists* lists, int units, int unitSize) {
    int list = 0, position = 0;
    return FindCombination(lists, units, unitSize, true, &list, &position) ? 1 : 0;
}

// Runs the same search as HasCombination and hands the list and position found to
// TakeFromCombination. Returns 0 when nothing fits.
int CTrvkTable::TakeCombination(CombinationLists* lists, int units, int unitSize, int* result, int suitClass,
                                int trumpSuit, int trumpRank) {
    int list = 0, position = 0;
    if (!FindCombination(lists, units, unitSize, true, &list, &position)) return 0;
    return TakeFromCombination(lists, list, unitSize, position, units, result, suitClass, trumpSuit, trumpRank);
}

// Answers whether at least n entries qualify, not how many there are. Lists from index units
// upwards are searched, so longer runs count as well.
int CTrvkTable::CountCombinations(const CombinationLists* lists, int units, int unitSize, int n) {
    int found = 0;
    for (int i = std::max(units, 0); i < kCombinationListCount; ++i) {
        for (int p = 0; p < lists->Size(i); ++p) {
            const int total = CountTotal(lists->At(i, p));
            // The list index is the number of units, so total / i is the unit size: six cards in
            // list 3 give 2, enough for pairs but not for triples. List 0 uses the plain total,
            // which also avoids dividing by zero.
            if ((i == 0 ? total : total / i) >= unitSize) ++found;
        }
    }
    return found >= n ? 1 : 0;
}

// A result of 2 tells the caller that no four was found but a pair tractor of two units can
// replace it.
int CTrvkTable::HasCombinationOrTractor(const CombinationLists* lists, int units, int unitSize) {
    if (HasCombination(lists, units, unitSize)) return 1;
    if (units == 1 && unitSize == 4 && HasCombination(lists, 2, 2)) return 2;
    return 0;
}

int CTrvkTable::SubtractCountArrays(int* counts, const int* other, int n) {
    for (int i = 1; i < n; ++i) {
        // A kind is reduced only when all of its cards can be removed, so counts never drop below
        // zero. Taking 2 from 3 leaves 1, while taking 2 from 1 leaves the 1 untouched.
        if (other[i] != 0 && other[i] <= counts[i]) counts[i] -= other[i];
    }
    return 1;
}
