/*
 * Checks the numeric display order of cards and what is built on it: the next kind, sorting a hand
 * and finding a chair's lowest card. BuildDisplayOrder fills the order for one trump suit and
 * rank, and the lookups then read it, so it has to run first and again when the trumps change.
 * Cards that differ only in deck share an order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/fixtures/rules/PlayCards.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using namespace testing_support;

// Sets spades and the five as trumps, then builds the order for them; the tests rely on both
// steps.
class DisplayOrderTest : public ::testing::Test {
protected:
    DisplayOrderTest() {
        table.SetTrumps(kSpades, RankOf(5));
        table.BuildDisplayOrder(kSpades, RankOf(5));
    }

    ScopedGameCardCallbacks callbacks;
    PlayTable table;
};

// Plain cards lie at 1000 plus their value and trump-suit cards at 2000 plus it, so an ace is 1013
// or 2013. Above them come off-suit twos, the trump-suit two, off-suit rank cards, the trump-suit
// rank card and the two jokers, from 2014 to 2019.
TEST_F(DisplayOrderTest, OrdersUnderSpadesAndTheFive) {
    struct Case {
        const char* label;
        int suit;
        int face;
        int order;
    };
    const std::vector<Case> cases = {
        {"big joker", kJokers, kBigJoker, 2019}, {"small joker", kJokers, kSmallJoker, 2018},
        {"five of spades", kSpades, 5, 2017},    {"five of hearts", kHearts, 5, 2016},
        {"two of spades", kSpades, 2, 2015},     {"two of diamonds", kDiamonds, 2, 2014},
        {"ace of spades", kSpades, 14, 2013},    {"ace of hearts", kHearts, 14, 1013},
        {"three of clubs", kClubs, 3, 1002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (int deck = 0; deck < 4; ++deck) {
            EXPECT_EQ(table.GetCardDisplayOrder(Card(c.suit, c.face, deck)), c.order);
        }
        // A joker's face already is its value; other faces have to be converted.
        const int value = c.suit == kJokers ? c.face : RankOf(c.face);
        EXPECT_EQ(table.GetKindDisplayOrder(c.suit, value), c.order);
    }
}

// Rebuilding for rank value 1 lifts the two of spades from 2015 to 2017 and the off-suit twos from
// 2014 to 2016.
TEST_F(DisplayOrderTest, TwosAreRankCardsWhenTheRankIsTheTwo) {
    table.BuildDisplayOrder(kSpades, 1);
    EXPECT_EQ(table.GetCardDisplayOrder(Card(kSpades, 2)), 2017);
    EXPECT_EQ(table.GetCardDisplayOrder(Card(kDiamonds, 2)), 2016);
    EXPECT_EQ(table.GetCardDisplayOrder(Card(kHearts, 2, 3)), 2016);
}

TEST_F(DisplayOrderTest, NextDisplayKind) {
    EXPECT_EQ(table.NextDisplayKind(Kind(kHearts, 4)), -1);  // the five is a trump
    // Within a plain suit the chain stops at a gap or at the ace, and does not run on into the
    // trumps.
    EXPECT_EQ(table.NextDisplayKind(Kind(kHearts, 6)), Kind(kHearts, 7));
    EXPECT_EQ(table.NextDisplayKind(Kind(kHearts, 14)), -1);
    // Among trumps the next order follows, whatever its suit.
    EXPECT_EQ(table.NextDisplayKind(Kind(kSpades, 14)), Kind(kDiamonds, 2));
    EXPECT_EQ(table.NextDisplayKind(Kind(kSpades, 5)), Kind(kJokers, kSmallJoker));
    EXPECT_EQ(table.NextDisplayKind(Kind(kJokers, kBigJoker)), -1);
}

TEST_F(DisplayOrderTest, SortByDisplayOrderTakesTheHighestFirst) {
    std::vector<int> hand(kHandCards, -1);
    hand[3] = Card(kClubs, 9);
    hand[10] = Card(kJokers, kSmallJoker);
    hand[11] = Card(kHearts, 14);
    hand[20] = Card(kJokers, kBigJoker, 2);
    hand[30] = Card(kSpades, 3);
    // Filled with 77 so that a slot the sort leaves unwritten cannot pass for the expected -1.
    std::vector<int> result(kHandCards, 77);
    table.SortByDisplayOrder(hand.data(), 3, result.data(), 0);
    EXPECT_EQ(result[0], Card(kJokers, kBigJoker, 2));
    EXPECT_EQ(result[1], Card(kJokers, kSmallJoker));
    EXPECT_EQ(result[2], Card(kSpades, 3));  // a trump-suit three outranks the plain ace
    for (int i = 3; i < kHandCards; ++i) EXPECT_EQ(result[i], -1) << i;
}

TEST_F(DisplayOrderTest, LowestOrderCardOfChair) {
    EXPECT_EQ(table.LowestOrderCardOfChair(1), -1);
    table.GiveCards(1, List({Card(kSpades, 3), Card(kClubs, 4), Card(kHearts, 4, 1), Card(kJokers, kBigJoker)}));
    table.GiveCards(2, List({Card(kClubs, 3)}));
    // Equal orders: the later record replaces the earlier one.
    EXPECT_EQ(table.LowestOrderCardOfChair(1), Card(kHearts, 4, 1));
    EXPECT_EQ(table.LowestOrderCardOfChair(2), Card(kClubs, 3));
}

}  // namespace
