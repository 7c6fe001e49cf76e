/*
 * Checks the orderings a table gives to kinds, cards and whole sets, plus a group of small card
 * predicates and counters. Comparisons answer 1 when the first argument wins, -1 when the second
 * does and 0 for a tie. Trump suit and rank are passed with each comparison, so one table serves
 * cases with different trumps. The lookups of a highest or lowest kind are checked against the
 * same ranking.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/fixtures/rules/PlayCards.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using namespace testing_support;

// Sets no trumps on the table, as the tests here hand them over as arguments. The callbacks are
// constructed before the table and destroyed after it.
class CompareTest : public ::testing::Test {
protected:
    ScopedGameCardCallbacks callbacks;
    PlayTable table;
};

// The flag firstWins only settles ties between different kinds: clubs five against spades five
// turns from 0 to 1, but a kind against itself stays 0, and two cards of one plain suit still
// compare by value. With jokersOnly set, twos and off-suit rank cards lose their special place, so
// the order suits tractors: the trump-suit two ranks above the ace, and the three of hearts beats
// an off-suit five.
TEST_F(CompareTest, CompareKindsUnderTrumpSuitAndRank) {
    struct Case {
        const char* label;
        int a, b, firstWins, jokersOnly, trumpSuit, trumpRank, expected;
    };
    const int five = RankOf(5), ten = RankOf(10);
    const std::vector<Case> cases = {
        {"trump-suit rank card over off-suit one", Kind(kHearts, 5), Kind(kClubs, 5), 0, 0, kHearts, five, 1},
        {"off-suit rank cards tie, first wins", Kind(kClubs, 5), Kind(kSpades, 5), 1, 0, kHearts, five, 1},
        {"off-suit rank cards tie", Kind(kClubs, 5), Kind(kSpades, 5), 0, 0, kHearts, five, 0},
        {"trump-suit two over off-suit two", Kind(kHearts, 2), Kind(kSpades, 2), 0, 0, kHearts, five, 1},
        {"special over trump-suit ace", Kind(kSpades, 2), Kind(kHearts, 14), 0, 0, kHearts, five, 1},
        {"big joker over small", Kind(kJokers, kBigJoker), Kind(kJokers, kSmallJoker), 0, 0, kHearts, five, 1},
        {"small joker over trump-suit rank card", Kind(kHearts, 5), Kind(kJokers, kSmallJoker), 0, 0, kHearts, five,
         -1},
        {"trump over plain", Kind(kHearts, 3), Kind(kClubs, 14), 0, 0, kHearts, five, 1},
        {"plain suits: first wins", Kind(kHearts, 9), Kind(kSpades, 3), 1, 0, kDiamonds, ten, 1},
        {"plain suits: spades over hearts", Kind(kHearts, 9), Kind(kSpades, 3), 0, 0, kDiamonds, ten, -1},
        {"same plain kind", Kind(kClubs, 9), Kind(kClubs, 9), 1, 0, kDiamonds, ten, 0},
        {"same plain suit by value", Kind(kClubs, 9), Kind(kClubs, 11), 1, 0, kDiamonds, ten, -1},
        {"tractor order: trump-suit two above the ace", Kind(kHearts, 14), Kind(kHearts, 2), 0, 1, kHearts, five, -1},
        {"tractor order: ace above the king", Kind(kHearts, 14), Kind(kHearts, 13), 0, 1, kHearts, five, 1},
        {"tractor order: trump suit above an off-suit rank card", Kind(kHearts, 3), Kind(kClubs, 5), 0, 1, kHearts,
         five, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(table.CompareKinds(c.a, c.b, c.firstWins, c.jokersOnly, c.trumpSuit, c.trumpRank), c.expected);
    }
}

// An empty array has two different answers, -1 for the highest kind and 0 for the lowest, so a
// caller cannot test both the same way.
TEST_F(CompareTest, HighestAndLowestKinds) {
    const int five = RankOf(5);
    const auto empty = Counts({});
    EXPECT_EQ(table.HighestRankedKind(empty.data(), 0, kHearts, five), -1);
    EXPECT_EQ(table.LowestKind(empty.data(), 0, kHearts, five), 0);
    // Under hearts and the five, the two of spades and the three of hearts are trumps and the two
    // clubs are plain. That makes the spade two the highest and the four of clubs the lowest.
    const auto counts =
        Counts({{Kind(kClubs, 9), 1}, {Kind(kHearts, 3), 1}, {Kind(kSpades, 2), 1}, {Kind(kClubs, 4), 1}});
    EXPECT_EQ(table.HighestRankedKind(counts.data(), 0, kHearts, five), Kind(kSpades, 2));
    EXPECT_EQ(table.LowestKind(counts.data(), 0, kHearts, five), Kind(kClubs, 4));
    // With jokers only the off-suit two is a trump below the trump suit.
    EXPECT_EQ(table.HighestRankedKind(counts.data(), 1, kHearts, five), Kind(kHearts, 3));
}

// With equal totals the higher cards win, so 3 3 4 4 loses to 12 12 13 13. With four cards against
// six, CompareSetsByTotal answers 1 in both argument orders: the first set stands whenever the
// totals differ. Swapping the arguments therefore does not always flip the sign, which rules it
// out as a sort predicate.
TEST_F(CompareTest, SetComparisons) {
    const int ten = RankOf(10);
    const auto highPairs = Counts({{Kind(kClubs, 12), 2}, {Kind(kClubs, 13), 2}});
    const auto lowPairs = Counts({{Kind(kClubs, 3), 2}, {Kind(kClubs, 4), 2}});
    const auto lowLonger = Counts({{Kind(kClubs, 3), 2}, {Kind(kClubs, 4), 2}, {Kind(kClubs, 5), 2}});
    EXPECT_EQ(table.CompareSetsByTotal(lowPairs.data(), highPairs.data(), kSpades, ten), -1);
    EXPECT_EQ(table.CompareSetsByTotal(highPairs.data(), lowLonger.data(), kSpades, ten), 1);
    EXPECT_EQ(table.CompareSetsByTotal(lowLonger.data(), highPairs.data(), kSpades, ten), 1);
    EXPECT_EQ(table.CompareSetsByFirstKind(lowPairs.data(), highPairs.data(), kSpades, ten), -1);
    EXPECT_EQ(table.CompareSetsByFirstKind(highPairs.data(), highPairs.data(), kSpades, ten), 0);
}

// Operations the client does not call, each as its one line says.
TEST_F(CompareTest, OperationsWithoutCaller) {
    const int five = RankOf(5);
    // Two off-suit rank cards do not tie here: spades beats clubs, where CompareKinds without
    // firstWins answers 0. The same card from another deck does tie.
    EXPECT_EQ(table.CompareCards(Card(kClubs, 5), Card(kSpades, 5), kHearts, five), -1);
    EXPECT_EQ(table.CompareCards(Card(kClubs, 5), Card(kClubs, 5, 1), kHearts, five), 0);
    EXPECT_EQ(table.CompareCards(Card(kHearts, 5), Card(kSpades, 5), kHearts, five), 1);
    const auto cards = List({Card(kClubs, 9), Card(kHearts, 3), Card(kClubs, 4), Card(kSpades, 2)});
    EXPECT_EQ(table.LowestCard(cards.data(), kPlayCards, 0, kHearts, five), Card(kClubs, 4));
    // A list without any card gives -1.
    EXPECT_EQ(table.LowestCard(List({}).data(), kPlayCards, 0, kHearts, five), -1);
    // These predicates take values, not faces: value 1 is the two and value 2 the three. A joker
    // of value 1 must not pass as a two. Threes of clubs and spades match the colour of clubs, and
    // the three of hearts does not.
    struct Case {
        int suit, value, two, twoOrThree, sameColourThreeOfClubs;
    };
    const std::vector<Case> cases = {
        {kClubs, 1, 1, 1, 0},  {kClubs, 2, 0, 1, 1}, {kSpades, 2, 0, 1, 1},
        {kHearts, 2, 0, 1, 0}, {kClubs, 3, 0, 0, 0}, {kJokers, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.suit << "/" << c.value);
        EXPECT_EQ(table.IsTwo(c.suit, c.value), c.two);
        EXPECT_EQ(table.IsTwoOrThree(c.suit, c.value), c.twoOrThree);
        EXPECT_EQ(table.IsSameColourThree(c.suit, c.value, 0, kClubs, 0), c.sameColourThreeOfClubs);
    }
    EXPECT_EQ(table.IsJokerSuit(kJokers), 1);
    EXPECT_EQ(table.IsRankCard(kClubs, five, 0, 0, five), 1);
    // The value equals the rank, yet a joker is never a rank card.
    EXPECT_EQ(table.IsRankCard(kJokers, 1, 0, 0, 1), 0);
    auto counts = Counts({{Kind(kClubs, 3), 2}, {Kind(kClubs, 4), 1}});
    const auto other = Counts({{Kind(kClubs, 3), 1}, {Kind(kClubs, 4), 2}});
    // Subtracts only where enough is held: the 3s go from 2 to 1, while the single 4 cannot give
    // up two and stays at 1 instead of dropping to 0 or below.
    table.SubtractCountArrays(counts.data(), other.data(), kKindCount);
    EXPECT_EQ(counts, Counts({{Kind(kClubs, 3), 1}, {Kind(kClubs, 4), 1}}));
    // The joker beside the nine is passed over, so hearts is still the lone suit card; two suit
    // cards give -1.
    EXPECT_EQ(table.SuitOfLoneCard(List({Card(kJokers, 1), Card(kHearts, 9)}).data(), kPlayCards), kHearts);
    EXPECT_EQ(table.SuitOfLoneCard(List({Card(kClubs, 1), Card(kHearts, 9)}).data(), kPlayCards), -1);
    EXPECT_EQ(table.SuitOfLoneCount(Counts({{Kind(kSpades, 9), 1}}).data()), kSpades);
    EXPECT_EQ(table.SuitOfLoneCount(Counts({{Kind(kSpades, 9), 2}}).data()), -1);
    // CountOfSuit takes its length and suit by pointer, so both need a variable with an address.
    const int length = kPlayCards, hearts = kHearts;
    EXPECT_EQ(table.CountOfSuit(cards.data(), &length, &hearts), 1);
}

}  // namespace
