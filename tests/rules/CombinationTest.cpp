/*
 * Checks how a table breaks an array of card counts into combinations, and how the resulting lists
 * are queried, taken from and freed. The array is indexed by kind, and decomposing moves its cards
 * into a CombinationLists: single cards in list 0, two or more of one kind in list 1, and a
 * tractor of n kinds in list n. Later calls edit those same lists, so the order of calls within a
 * test matters. Fixed hands pin exact results, and a seeded random run checks the general rules.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rules/KindCounts.h"
#include "tests/fixtures/rules/PlayCards.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using namespace testing_support;

using Combos = std::vector<std::vector<int>>;

// The combinations of one list, in order.
Combos ListOf(const CombinationLists& lists, int list) {
    // Copies kKindCount counts out of each entry, so the result compares by value and no longer
    // depends on the storage of the lists.
    Combos combos;
    for (int p = 0; p < lists.Size(list); ++p) {
        combos.emplace_back(lists.At(list, p), lists.At(list, p) + kKindCount);
    }
    return combos;
}

// Plays with spades as trump suit and the two as trump rank. The callbacks are declared before the
// table, so they are constructed first and destroyed after it.
class CombinationTest : public ::testing::Test {
protected:
    CombinationTest() { table.SetTrumps(kSpades, RankOf(2)); }

    ScopedGameCardCallbacks callbacks;
    PlayTable table;
    // Same value the constructor gives to SetTrumps, so the table's state and the arguments of its
    // calls agree.
    const int rank = RankOf(2);
};

// The lead decides how the same cards break up. Clubs 7 7 7 8 8 stay a triple and a pair by
// default, but for a pair-tractor lead two of the 7s join the 8s as 7 7 8 8 in list 2, and the
// third 7 drops to list 0. A four next to a pair stays whole either way.
TEST_F(CombinationTest, DecompositionsByLeadType) {
    struct Case {
        const char* label;
        std::vector<int> counts;
        int suitClass;
        int leadType;
        Combos singles, sets, twoUnitTractors;
    };
    const auto h7788 = Counts({{Kind(kHearts, 7), 2}, {Kind(kHearts, 8), 2}});
    const auto c777 = Counts({{Kind(kClubs, 7), 3}});
    const auto c88 = Counts({{Kind(kClubs, 8), 2}});
    const std::vector<Case> cases = {
        {"hearts 7 7 8 8 9",
         Counts({{Kind(kHearts, 7), 2}, {Kind(kHearts, 8), 2}, {Kind(kHearts, 9), 1}}),
         kHearts,
         0,
         {Counts({{Kind(kHearts, 9), 1}})},
         {},
         {h7788}},
        {"triple and adjacent pair, default order",
         Counts({{Kind(kClubs, 7), 3}, {Kind(kClubs, 8), 2}}),
         kClubs,
         0,
         {},
         {c777, c88},
         {}},
        {"triple and adjacent pair for a pair-tractor lead",
         Counts({{Kind(kClubs, 7), 3}, {Kind(kClubs, 8), 2}}),
         kClubs,
         PLAY_PAIR_TRACTOR,
         {Counts({{Kind(kClubs, 7), 1}})},
         {},
         {Counts({{Kind(kClubs, 7), 2}, {Kind(kClubs, 8), 2}})}},
        {"four and a pair for a four lead",
         Counts({{Kind(kClubs, 7), 4}, {Kind(kClubs, 8), 2}}),
         kClubs,
         PLAY_FOUR,
         {},
         {Counts({{Kind(kClubs, 7), 4}}), Counts({{Kind(kClubs, 8), 2}})},
         {}},
        {"four and a pair by default",
         Counts({{Kind(kClubs, 7), 4}, {Kind(kClubs, 8), 2}}),
         kClubs,
         0,
         {},
         {Counts({{Kind(kClubs, 7), 4}}), Counts({{Kind(kClubs, 8), 2}})},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CombinationLists lists;
        // Decomposing writes to the array it is given, so it gets a copy of the const case.
        auto counts = c.counts;
        ASSERT_EQ(table.DecomposeForLead(counts.data(), c.suitClass, &lists, kSpades, rank, c.leadType), 1);
        EXPECT_EQ(counts, Counts({}));
        EXPECT_EQ(ListOf(lists, 0), c.singles);
        EXPECT_EQ(ListOf(lists, 1), c.sets);
        EXPECT_EQ(ListOf(lists, 2), c.twoUnitTractors);
        // No case holds three adjacent units, so the lists for longer tractors must stay empty.
        for (int list = 3; list < kCombinationListCount; ++list) EXPECT_EQ(lists.Size(list), 0);
        table.FreeCombinationLists(&lists);
    }
}

// Three nines form one entry in list 1. Asked for a set of two, the game's table accepts the
// triple as large enough, while the base table answers 0 for two and 1 for three.
TEST_F(CombinationTest, HasCombinationIsAtLeastInTheGameAndExactInTheBase) {
    BasePlayTable base;
    CombinationLists gameLists, baseLists;
    auto gameCounts = Counts({{Kind(kClubs, 9), 3}});
    // Copied before the first decomposition, which would leave nothing for the second table.
    auto baseCounts = gameCounts;
    ASSERT_EQ(table.DecomposeCounts(gameCounts.data(), kClubs, &gameLists, kSpades, rank), 1);
    ASSERT_EQ(base.DecomposeCounts(baseCounts.data(), kClubs, &baseLists, kSpades, rank), 1);
    EXPECT_EQ(table.HasCombination(&gameLists, 1, 2), 1);
    EXPECT_EQ(base.HasCombination(&baseLists, 1, 2), 0);
    EXPECT_EQ(base.HasCombination(&baseLists, 1, 3), 1);
    EXPECT_EQ(table.HasCombination(&gameLists, 2, 2), 0);
    // One triple is enough when one set of at least two is wanted, but it does not count as two
    // sets.
    EXPECT_EQ(table.CountCombinations(&gameLists, 1, 2, 1), 1);
    EXPECT_EQ(table.CountCombinations(&gameLists, 1, 2, 2), 0);
}

// Follows one tractor, 7 7 8 8 9 9, as cards are removed. Each removal has to move what remains to
// the list that fits its new shape: from list 3 to list 2, then to lists 1 and 0.
TEST_F(CombinationTest, TakingOnePairLeavesTheRestOfTheTractor) {
    CombinationLists lists;
    auto counts = Counts({{Kind(kClubs, 7), 2}, {Kind(kClubs, 8), 2}, {Kind(kClubs, 9), 2}});
    ASSERT_EQ(table.DecomposeCounts(counts.data(), kClubs, &lists, kSpades, rank), 1);
    ASSERT_EQ(lists.Size(3), 1);
    // The lists hold no set of four, only the tractor, and the answer for that is 2 instead of 1.
    EXPECT_EQ(table.HasCombinationOrTractor(&lists, 1, 4), 2);
    std::vector<int> taken(kKindCount, 0);
    // List 1 is empty here, so the pair has to come out of the tractor; the lowest pair goes, and
    // 8 8 9 9 is still a tractor.
    ASSERT_EQ(table.TakeCombination(&lists, 1, 2, taken.data(), kClubs, kSpades, rank), 1);
    EXPECT_EQ(taken, Counts({{Kind(kClubs, 7), 2}}));
    EXPECT_EQ(lists.Size(3), 0);
    EXPECT_EQ(ListOf(lists, 2), Combos({Counts({{Kind(kClubs, 8), 2}, {Kind(kClubs, 9), 2}})}));
    EXPECT_EQ(lists.Combinations(), 1);

    // Removing named cards splits what contains them.
    auto nine = Counts({{Kind(kClubs, 9), 1}});
    ASSERT_EQ(table.RemoveCovered(&lists, 0, 2, nine.data(), kClubs, kSpades, rank), 1);
    EXPECT_EQ(ListOf(lists, 1), Combos({Counts({{Kind(kClubs, 8), 2}})}));
    EXPECT_EQ(ListOf(lists, 0), Combos({Counts({{Kind(kClubs, 9), 1}})}));
    auto absent = Counts({{Kind(kClubs, 13), 1}});
    EXPECT_EQ(table.RemoveCovered(&lists, 0, 2, absent.data(), kClubs, kSpades, rank), 0);
    // Six cards less the pair and the nine leave 8 8 and 9; the failed removal of a card not held
    // changed nothing.
    EXPECT_EQ(table.TotalOfLists(&lists), 3);
}

TEST_F(CombinationTest, ListQueries) {
    CombinationLists lists;
    auto counts = Counts({{Kind(kClubs, 7), 2}, {Kind(kClubs, 8), 2}, {Kind(kClubs, 12), 3}, {Kind(kClubs, 3), 1}});
    ASSERT_EQ(table.DecomposeCounts(counts.data(), kClubs, &lists, kSpades, rank), 1);
    // The 7s, 8s and 12s are held at least twice and the lone 3 is not, which gives three kinds.
    EXPECT_EQ(table.CountKindsInLists(&lists, 2), 3);
    EXPECT_EQ(table.ListsCover(&lists, Counts({{Kind(kClubs, 12), 3}}).data()), 1);
    EXPECT_EQ(table.ListsCover(&lists, Counts({{Kind(kClubs, 12), 4}}).data()), 0);
    const auto pairOfSevens = Counts({{Kind(kClubs, 7), 2}});
    // Taking both 7s breaks the tractor 7 7 8 8, so the 8s move to list 1, behind the triple of
    // 12s. Eight cards become six.
    EXPECT_EQ(table.SubtractFromLists(&lists, pairOfSevens.data(), kClubs, kSpades, rank), 1);
    EXPECT_EQ(lists.Size(2), 0);
    EXPECT_EQ(ListOf(lists, 1), Combos({Counts({{Kind(kClubs, 12), 3}}), Counts({{Kind(kClubs, 8), 2}})}));
    EXPECT_EQ(table.TotalOfLists(&lists), 6);
}

// Any count array of one class breaks into lists that hold exactly its cards,
// each in a list of the right shape, for every lead type.
TEST_F(CombinationTest, DecompositionPropertyOverRandomCountArrays) {
    // A fixed seed repeats the same hands on each run. The draws use the remainder of the raw
    // output, because the standard fixes the sequence of mt19937 but leaves the algorithms of its
    // distributions open.
    std::mt19937 random(20261221);
    const int leadTypes[] = {0,
                             PLAY_SINGLE,
                             PLAY_PAIR,
                             PLAY_FOUR,
                             PLAY_PAIR_TRACTOR,
                             PLAY_TRIPLE_TRACTOR,
                             PLAY_QUAD_TRACTOR,
                             PLAY_MIXED_THROW};
    // Shared by all rounds and lead types, so an entry that survived freeing would show up in the
    // next decomposition.
    CombinationLists lists;
    for (int round = 0; round < 10000; ++round) {
        const int trumpSuit = static_cast<int>(random() % 4);
        const int trumpRank = 1 + static_cast<int>(random() % 13);
        const int suitClass = static_cast<int>(random() % 4);
        table.SetTrumps(trumpSuit, trumpRank);
        std::vector<int> input(kKindCount, 0);
        // Each kind of the class is drawn with a chance of density in four, which mixes sparse
        // hands with full ones. At 4 each of them is drawn, though the count itself can still be
        // 0.
        const int density = 1 + static_cast<int>(random() % 4);
        for (int kind = 1; kind < 59; ++kind) {
            if (kind % 14 == 0 || table.SuitClassOfKind(kind, trumpSuit, trumpRank) != suitClass) { continue; }
            if (static_cast<int>(random() % 4) < density) input[kind] = static_cast<int>(random() % 5);
        }
        for (int leadType : leadTypes) {
            SCOPED_TRACE(testing::Message() << "round " << round << " lead " << leadType);
            auto counts = input;
            ASSERT_EQ(table.DecomposeForLead(counts.data(), suitClass, &lists, trumpSuit, trumpRank, leadType), 1);
            ASSERT_EQ(CountTotal(counts.data()), 0);
            ASSERT_EQ(table.TotalOfLists(&lists), CountTotal(input.data()));
            std::vector<int> collected(kKindCount, 0);
            table.CollectLists(&lists, collected.data());
            // Equal totals alone would miss a card swapped for another kind, so the lists are also
            // added up and compared kind by kind.
            ASSERT_EQ(collected, input);
            for (int list = 0; list < kCombinationListCount; ++list) {
                for (int p = 0; p < lists.Size(list); ++p) {
                    const int* combo = lists.At(list, p);
                    const int total = CountTotal(combo);
                    if (list == 0) {
                        ASSERT_EQ(total, 1);
                    } else if (list == 1) {
                        ASSERT_GE(OnlyKind(combo), 0);
                        ASSERT_GE(total, 2);
                    } else {
                        // The list number is the number of units: six cards in list 3 give units
                        // of two. Seven cards would also divide to two, and the product 6 would
                        // then expose the remainder.
                        const int unitSize = total / list;
                        ASSERT_EQ(total, unitSize * list);
                        ASSERT_EQ(table.IsTractor(combo, 2, unitSize, trumpSuit, trumpRank), 1);
                        // Counts the different kinds, since the total and the unit size do not
                        // show how many kinds the cards are spread over.
                        int kinds = 0;
                        for (int k = 1; k < kKindCount; ++k) kinds += combo[k] != 0;
                        ASSERT_EQ(kinds, list);
                    }
                }
            }
            table.FreeCombinationLists(&lists);
            ASSERT_EQ(table.TotalOfLists(&lists), 0);
            ASSERT_EQ(lists.Combinations(), 0);
        }
    }
}

// Fills list 0 to the limit and checks that a further append reports false and leaves the size as
// it was. Freeing must bring the size back to zero and must be repeatable.
TEST_F(CombinationTest, FullStorageRefusesRatherThanOverwrites) {
    CombinationLists lists;
    const auto single = Counts({{Kind(kClubs, 3), 1}});
    for (int i = 0; i < kMaxCombinations; ++i) ASSERT_TRUE(lists.Append(0, single.data()));
    EXPECT_FALSE(lists.Append(0, single.data()));
    EXPECT_FALSE(lists.Append(16, single.data()));
    EXPECT_EQ(lists.Size(0), kMaxCombinations);
    table.FreeCombinationLists(&lists);
    EXPECT_EQ(lists.Size(0), 0);
    table.FreeCombinationLists(&lists);  // nothing left to free
    EXPECT_EQ(table.TotalOfLists(&lists), 0);
}

}  // namespace
