/*
 * Checks how the table judges a throw, from the lead to the answer. One test classifies a lead,
 * one checks a throw against the hands, one looks at the card forced on a thrower whose throw
 * fails, and one at how a mixed throw is answered. Cards travel either as lists of kPlayCards
 * codes or as counts per kind, and the trumps are hearts with rank five. In a check 1 means the
 * throw stands and 0 that it fails.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/fixtures/rules/PlayCards.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using namespace testing_support;

constexpr int kThrower = 0;

class ThrowTest : public ::testing::Test {
protected:
    // The member five is declared last, but the constructor body runs after the members are
    // initialised, so it already has its value in later tests.
    ThrowTest() { table.SetTrumps(kHearts, five); }

    // Declared before the table, so the callbacks exist before the table is built and outlive it.
    ScopedGameCardCallbacks callbacks;
    PlayTable table;
    const int five = RankOf(5);
};

TEST_F(ThrowTest, GetThrowTypeLetsOnlyShapesBeLed) {
    const auto other = List({});
    const auto pair = Copies({{kClubs, 9}}, 2);
    const auto fiveTenKing = List({Card(kClubs, 5), Card(kClubs, 10), Card(kClubs, 13)});
    const auto mixed = Join({Copies({{kClubs, 9}}, 2), List({Card(kClubs, 3)})});
    const auto tractor = Copies({{kClubs, 9}, {kClubs, 10}}, 2);
    EXPECT_EQ(table.GetThrowType(other.data(), pair.data(), kPlayCards, kHearts, five), PLAY_PAIR);
    EXPECT_EQ(table.GetThrowType(other.data(), tractor.data(), kPlayCards, kHearts, five), PLAY_PAIR_TRACTOR);
    EXPECT_EQ(table.GetThrowType(other.data(), fiveTenKing.data(), kPlayCards, kHearts, five), 0);
    EXPECT_EQ(table.GetThrowType(other.data(), mixed.data(), kPlayCards, kHearts, five), 0);

    // Where mixed throws may be led, one stands unless the other cards beat a part.
    PlayTable throws(TRVK_TABLE_OPTIONS | TABLE_OPT_MIXED_THROW_LEAD);
    EXPECT_EQ(throws.GetThrowType(other.data(), mixed.data(), kPlayCards, kHearts, five), PLAY_MIXED_THROW);
    const auto higherPair = Copies({{kClubs, 12}}, 2);
    // The queens outrank the nines, so the result drops to 0 under the same option that let this
    // throw stand against an empty list.
    EXPECT_EQ(throws.GetThrowType(higherPair.data(), mixed.data(), kPlayCards, kHearts, five), 0);
    // The parts must share one class: a club pair with a spade gets 0 even with the option set and
    // nothing to beat it.
    const auto twoClasses = Join({Copies({{kClubs, 9}}, 2), List({Card(kSpades, 3)})});
    EXPECT_EQ(throws.GetThrowType(other.data(), twoClasses.data(), kPlayCards, kHearts, five), 0);
}

// Runs 9 9 3 of clubs through both forms of the check, CheckThrow on counts and CheckThrowCards on
// the card list, and expects the same answer from each.
TEST_F(ThrowTest, CheckThrowAgainstEveryHand) {
    struct Case {
        const char* label;
        int options;
        std::vector<int> throwerRest;  // the thrower's cards besides the throw
        std::vector<int> other;        // chair 2's hand
        int stands;
    };
    // A part falls only to a higher match in its own class. Against 9 9 3 of clubs, J J beats the
    // pair and a lone 4 beats the three, while 2 2 beats neither. The ace of spades and the trump
    // 4 of hearts leave the throw standing because they are not clubs. The thrower's own Q Q
    // counts as well, unless the skip option takes that chair out of the check.
    const std::vector<Case> cases = {
        {"nobody holds a club above", TRVK_TABLE_OPTIONS, List({Card(kDiamonds, 14)}),
         List({Card(kClubs, 2), Card(kSpades, 14)}), 1},
        {"another hand holds a higher pair", TRVK_TABLE_OPTIONS, List({}), Copies({{kClubs, 11}}, 2), 0},
        {"the thrower's own hand holds a higher pair", TRVK_TABLE_OPTIONS, Copies({{kClubs, 12}}, 2), List({}), 0},
        {"the thrower left out of the check", TRVK_TABLE_OPTIONS | TABLE_OPT_THROW_SKIP_THROWER,
         Copies({{kClubs, 12}}, 2), List({}), 1},
        {"a higher single beats the three", TRVK_TABLE_OPTIONS, List({}), List({Card(kClubs, 4)}), 0},
        {"a lower pair does not", TRVK_TABLE_OPTIONS, List({}), Copies({{kClubs, 2}}, 2), 1},
        {"card by card: a higher single", TRVK_TABLE_OPTIONS | TABLE_OPT_THROW_CARD_BY_CARD, List({}),
         List({Card(kClubs, 4)}), 0},
        {"card by card: only trumps", TRVK_TABLE_OPTIONS | TABLE_OPT_THROW_CARD_BY_CARD, List({}),
         List({Card(kHearts, 4)}), 1},
    };
    const auto thrown = Join({Copies({{kClubs, 9}}, 2), List({Card(kClubs, 3)})});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PlayTable rules(c.options);
        int hands[kMaxChairs][kKindCount] = {};
        // The thrown cards are counted into the thrower's row too, because the check looks at a
        // hand they have not left yet.
        for (const auto& part : {thrown, c.throwerRest}) {
            CountCardKinds(part.data(), kPlayCards, hands[kThrower], kKindCount, 0);
        }
        CountCardKinds(c.other.data(), kPlayCards, hands[2], kKindCount, 0);
        const auto counts = CountsOf(thrown);
        // The preset 5 makes a stray write to the forced list visible.
        std::vector<int> forced(kPlayCards, 5);
        EXPECT_EQ(rules.CheckThrow(counts.data(), kThrower, hands, 0, forced.data(), kHearts, five), c.stands);
        EXPECT_EQ(rules.CheckThrowCards(thrown.data(), kThrower, hands, 0, forced.data(), kHearts, five), c.stands);
        EXPECT_EQ(forced, std::vector<int>(kPlayCards, 5));  // check mode writes nothing
    }
    int hands[kMaxChairs][kKindCount] = {};
    const auto spread = CountsOf(List({Card(kClubs, 9), Card(kSpades, 9)}));
    // A throw over two classes fails by itself: each hand is empty here, so no card could have
    // beaten it. Check mode also accepts a null forced list.
    EXPECT_EQ(table.CheckThrow(spread.data(), kThrower, hands, 0, nullptr, kHearts, five), 0);
}

// The pair of jacks in chair 2 outranks both the nines and the three, so both thrown kinds are
// candidates and the options decide between them. With two nines against one three, the most
// thrown kind is the nine. The forced list holds one card even when the chosen kind was thrown as
// a pair.
TEST_F(ThrowTest, ForcedPlayOfAFailedThrow) {
    struct Case {
        const char* label;
        int options;
        std::vector<int> forced;
    };
    const auto thrown = Join({Copies({{kClubs, 9}}, 2), List({Card(kClubs, 3)})});
    const std::vector<Case> cases = {
        {"the lowest thrown kind", TRVK_TABLE_OPTIONS, List({Card(kClubs, 3)})},
        {"every outranked kind in turn: the last", TRVK_TABLE_OPTIONS | TABLE_OPT_FORCE_OUTRANKED_CARD,
         List({Card(kClubs, 9)})},
        {"the most thrown cards", TRVK_TABLE_OPTIONS | TABLE_OPT_FORCE_OUTRANKED_CARD | TABLE_OPT_FORCE_MOST_THROWN,
         List({Card(kClubs, 9)})},
        {"the lowest outranked kind", TRVK_TABLE_OPTIONS | TABLE_OPT_FORCE_OUTRANKED_CARD | TABLE_OPT_FORCE_LOWEST,
         List({Card(kClubs, 3)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PlayTable rules(c.options);
        rules.SetTrumps(kHearts, five);
        rules.GiveCards(kThrower, thrown);
        rules.GiveCards(2, Copies({{kClubs, 11}}, 2));
        int hands[kMaxChairs][kKindCount] = {};
        std::copy(rules.GetHand(kThrower), rules.GetHand(kThrower) + kKindCount, hands[kThrower]);
        std::copy(rules.GetHand(2), rules.GetHand(2) + kKindCount, hands[2]);
        const auto counts = CountsOf(thrown);
        // Confirms that the throw fails before a forced card is asked for.
        ASSERT_EQ(rules.CheckThrow(counts.data(), kThrower, hands, 0, nullptr, kHearts, five), 0);
        std::vector<int> forced(kPlayCards, 5);
        // With the mode argument at 1 the same failed throw returns 1 and fills the list, so the
        // result must not be read as it is in check mode.
        EXPECT_EQ(rules.CheckThrow(counts.data(), kThrower, hands, 1, forced.data(), kHearts, five), 1);
        EXPECT_EQ(forced, c.forced);
    }
}

// Chair 1 owns copies 0 to 2 of the nine and chair 2 owns copy 3. Copy 1 is already in the trick,
// which leaves copies 0 and 2 to pick.
TEST_F(ThrowTest, PickCardsByCountsTakesOnlyTheChairsCardsInHand) {
    table.GiveCards(1, Copies({{kClubs, 9}}, 3));
    table.GiveCards(2, List({Card(kClubs, 9, 3)}));
    table.GetOwnRecord()->cards[Card(kClubs, 9, 1)].state = CARD_IN_TRICK;
    std::vector<int> out(kPlayCards, 5);
    const auto wanted = Counts({{Kind(kClubs, 9), 3}, {Kind(kClubs, 4), 1}});
    // Three nines and a four are wanted but two nines are found. A shortage is no error: the
    // result is the number of cards picked, and the unused places of the list are overwritten too.
    EXPECT_EQ(table.PickCardsByCounts(wanted.data(), out.data(), 1), 2);
    EXPECT_EQ(out, List({Card(kClubs, 9), Card(kClubs, 9, 2)}));
    // The records themselves are left as they were.
    EXPECT_EQ(table.GetOwnRecord()->cards[Card(kClubs, 9)].state, CARD_IN_HAND);
}

// A result of -1 means the follow beats the lead and 1 that the lead stands. A winning follow also
// reports the part it won with, as a type and counts.
TEST_F(ThrowTest, MixedThrowFollows) {
    struct Case {
        const char* label;
        std::vector<int> lead;
        std::vector<int> follow;
        int result;
        int partType;
        std::vector<int> part;
    };
    const auto lead = Join({Copies({{kClubs, 7}, {kClubs, 8}, {kClubs, 9}}, 2), List({Card(kClubs, 13)})});
    const auto trumpRun = Copies({{kHearts, 6}, {kHearts, 7}, {kHearts, 8}}, 2);
    // A plain lead is beaten only by a follow made wholly of trumps that matches its largest part.
    // The lead 77 88 99 K needs three trump pairs in a row, so 66 77 10 10 fails. The 2 of spades
    // serves as a trump, the 3 of clubs does not. For three singles the reported part is the
    // highest trump, the joker; for a pair and a single it is the pair of threes, although the
    // nine is higher.
    const std::vector<Case> cases = {
        {"trump tractor of the same length and a trump", lead, Join({trumpRun, List({Card(kSpades, 2)})}), -1,
         PLAY_PAIR_TRACTOR, Counts({{Kind(kHearts, 6), 2}, {Kind(kHearts, 7), 2}, {Kind(kHearts, 8), 2}})},
        {"the tractor one pair short", lead,
         Join({Copies({{kHearts, 6}, {kHearts, 7}, {kHearts, 10}}, 2), List({Card(kHearts, 3)})}), 1, 0, Counts({})},
        {"one card outside the trumps", lead, Join({trumpRun, List({Card(kClubs, 3)})}), 1, 0, Counts({})},
        {"a trump throw", Join({Copies({{kHearts, 9}}, 2), List({Card(kHearts, 3)})}),
         Join({Copies({{kHearts, 11}}, 2), List({Card(kHearts, 13)})}), 1, 0, Counts({})},
        {"singles answered by trumps", List({Card(kClubs, 3), Card(kClubs, 9), Card(kClubs, 11)}),
         List({Card(kHearts, 3), Card(kJokers, kSmallJoker), Card(kHearts, 9)}), -1, PLAY_SINGLE,
         Counts({{Kind(kJokers, kSmallJoker), 1}})},
        {"a pair and a single answered by a trump pair", Join({Copies({{kClubs, 9}}, 2), List({Card(kClubs, 3)})}),
         Join({Copies({{kHearts, 3}}, 2), List({Card(kHearts, 9)})}), -1, PLAY_PAIR, Counts({{Kind(kHearts, 3), 2}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<int> part(kKindCount, 0);
        int partType = 0;
        EXPECT_EQ(table.CompareMixedThrowFollow(kPlayCards, c.lead.data(), PLAY_MIXED_THROW, c.follow.data(),
                                                PLAY_MIXED_THROW, part.data(), &partType, kHearts, five),
                  c.result);
        // The part is compared only for a winning follow; the zero and empty counts in the losing
        // cases are not looked at.
        if (c.result < 0) {
            EXPECT_EQ(partType, c.partType);
            EXPECT_EQ(part, c.part);
        }
    }
}

}  // namespace
