/*
 * Checks sets made of the five, ten and king of one suit: whether a follow beats a lead of such
 * sets, and how sets are found, selected and removed in count arrays and hands. The finding and
 * taking calls shrink the array they are given, while selecting leaves the hand alone, so later
 * numbers depend on the calls before. The last test covers helpers that pick a hand's cards by
 * class.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/fixtures/rules/PlayCards.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using namespace testing_support;

// n sets of the suit's five, ten and king, from decks 0, 1, ...
std::vector<int> Sets(int suit, int n) { return Copies({{suit, 5}, {suit, 10}, {suit, 13}}, n); }

class FiveTenKingTest : public ::testing::Test {
protected:
    // The constructor body runs after all members are initialised, so three is ready even though
    // it is declared last.
    FiveTenKingTest() { table.SetTrumps(kSpades, three); }

    ScopedGameCardCallbacks callbacks;
    PlayTable table;
    const int three = RankOf(3);
};

// The lead is two heart sets, six cards. A follow wins with -1 when its cards form two triples of
// hearts, or trump sets and triples of the same size; 4 4 4 7 7 8 falls one card short. The part
// reports what won: the higher triple alone, one set for two equal trump sets, or the whole six
// cards for a trump set with a trump triple. A losing follow leaves part and type at zero.
TEST_F(FiveTenKingTest, FollowsOfAFiveTenKingLead) {
    struct Case {
        const char* label;
        std::vector<int> lead;
        std::vector<int> follow;
        int result;
        int partType;
        std::vector<int> part;
    };
    const auto heartsLead = Sets(kHearts, 2);
    const std::vector<Case> cases = {
        {"two heart triples", heartsLead, Copies({{kHearts, 4}, {kHearts, 7}}, 3), -1, PLAY_TRIPLE_TRACTOR,
         Counts({{Kind(kHearts, 7), 3}})},
        {"one heart triple short", heartsLead,
         Join({Copies({{kHearts, 4}}, 3), List({Card(kHearts, 7), Card(kHearts, 7, 1), Card(kHearts, 8)})}), 1, 0,
         Counts({})},
        {"a trump set and a trump triple", heartsLead, Join({Sets(kSpades, 1), Copies({{kSpades, 9}}, 3)}), -1,
         PLAY_TRIPLE_TRACTOR,
         Counts({{Kind(kSpades, 5), 1}, {Kind(kSpades, 10), 1}, {Kind(kSpades, 13), 1}, {Kind(kSpades, 9), 3}})},
        {"two trump sets", heartsLead, Sets(kSpades, 2), -1, PLAY_FIVE_TEN_KING,
         Counts({{Kind(kSpades, 5), 1}, {Kind(kSpades, 10), 1}, {Kind(kSpades, 13), 1}})},
        {"a follow of two classes", heartsLead, Join({Copies({{kHearts, 4}}, 3), Copies({{kSpades, 7}}, 3)}), 1, 0,
         Counts({})},
        {"a follow of another plain class", heartsLead, Copies({{kClubs, 4}, {kClubs, 7}}, 3), 1, 0, Counts({})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<int> part(kKindCount, 0);
        // Zero means no part is set yet, which lets the call fill in both outputs.
        int partType = 0;
        EXPECT_EQ(table.CompareFiveTenKingFollow(kPlayCards, c.lead.data(), PLAY_MIXED_THROW, c.follow.data(),
                                                 PLAY_MIXED_THROW, part.data(), &partType, kSpades, three),
                  c.result);
        EXPECT_EQ(partType, c.partType);
        EXPECT_EQ(part, c.part);
    }
    // A part type already set is left with its part.
    std::vector<int> part(kKindCount, 0);
    int partType = PLAY_PAIR;
    const auto follow = Copies({{kHearts, 4}, {kHearts, 7}}, 3);
    EXPECT_EQ(table.CompareFiveTenKingFollow(kPlayCards, heartsLead.data(), 0, follow.data(), 0, part.data(), &partType,
                                             kSpades, three),
              -1);
    EXPECT_EQ(partType, PLAY_PAIR);
    EXPECT_EQ(part, Counts({}));
}

TEST_F(FiveTenKingTest, FindingSelectingAndTakingSets) {
    // Three fives but only two tens and two kings: a request for three sets fails, and a request
    // for two leaves one five over.
    auto counts = CountsOf(Join({Sets(kClubs, 2), List({Card(kClubs, 5, 2)})}));
    // Filled with 7 to show that even a failed search clears the marks.
    std::vector<int> marks(kKindCount, 7);
    EXPECT_EQ(table.FindFiveTenKingSets(counts.data(), kClubs, 3, marks.data(), 1, kSpades, three), 0);
    EXPECT_EQ(marks, Counts({}));
    ASSERT_EQ(table.FindFiveTenKingSets(counts.data(), kClubs, 2, marks.data(), 1, kSpades, three), 1);
    EXPECT_EQ(counts, Counts({{Kind(kClubs, 5), 1}}));
    // Hearts sets count for nothing in this game.
    auto hearts = CountsOf(Sets(kHearts, 1));
    EXPECT_EQ(table.FindFiveTenKingSets(hearts.data(), kHearts, 1, marks.data(), 1, kSpades, three), 0);
    EXPECT_EQ(table.FindFiveTenKingSets(hearts.data(), kJokers, 1, marks.data(), 1, kSpades, three), 0);

    std::vector<int> hand(kHandCards, -1);
    const auto held = Join({Sets(kClubs, 2), List({Card(kClubs, 9), Card(kHearts, 4)}), Copies({{kClubs, 8}}, 3)});
    // Reads kHandCards entries, so held must be at least that long; the whole hand is overwritten.
    std::copy(held.begin(), held.begin() + kHandCards, hand.begin());
    // Answers in cards, not sets: two sets give 6.
    EXPECT_EQ(table.FiveTenKingSetCards(hand.data(), kClubs, kSpades, three), 6);
    std::vector<int> selected(kHandCards, 7);
    auto copy = hand;
    // Selecting one set writes three cards to the output, and the hand keeps all eleven.
    ASSERT_EQ(table.SelectFiveTenKingSets(copy.data(), kClubs, 1, selected.data(), 0, kSpades, three, kHandCards), 1);
    EXPECT_EQ(CountValidCards(selected.data(), kHandCards), 3);
    EXPECT_EQ(copy, hand);
    std::vector<int> taken(kHandCards, 7);
    // Taking does remove cards: eleven less both sets leaves five, and the triple of eights below
    // brings that to two.
    EXPECT_EQ(table.TakeFiveTenKingSets(copy.data(), kClubs, taken.data(), kSpades, three), 6);
    EXPECT_EQ(CountValidCards(copy.data(), kHandCards), 5);
    EXPECT_EQ(table.TakeTriples(copy.data(), kClubs, taken.data(), kSpades, three), 3);
    // The list is cut to kHandCards because vector equality also compares lengths. The match
    // further shows that nothing of the earlier six cards stays in the output.
    EXPECT_EQ(taken, [] {
        std::vector<int> t = List({Card(kClubs, 8), Card(kClubs, 8, 1), Card(kClubs, 8, 2)});
        t.resize(kHandCards);
        return t;
    }());
    EXPECT_EQ(CountValidCards(copy.data(), kHandCards), 2);
}

TEST_F(FiveTenKingTest, HandHelpersByClass) {
    std::vector<int> hand(kHandCards, -1);
    // Four of these are trumps under spades and the three: the seven of spades, the three of
    // hearts as rank card, the two of clubs and the joker. Only the nine and ace of clubs are left
    // in the class of clubs.
    const auto held = List({Card(kClubs, 9), Card(kSpades, 7), Card(kHearts, 3), Card(kClubs, 2),
                            Card(kJokers, kBigJoker), Card(kClubs, 14)});
    std::copy(held.begin(), held.begin() + kHandCards, hand.begin());
    std::vector<int> out(kHandCards, 7);
    EXPECT_EQ(table.TrumpCardsOf(hand.data(), out.data(), kSpades, three), 4);
    EXPECT_EQ(CountValidCards(out.data(), kHandCards), 4);
    EXPECT_EQ(table.CardsOfClass(hand.data(), out.data(), 1, kClubs, kSpades, three), 1);
    EXPECT_EQ(out[0], Card(kClubs, 9));
    // Asking for five returns the two that exist.
    EXPECT_EQ(table.CardsOfClass(hand.data(), out.data(), 5, kClubs, kSpades, three), 2);
    // An ace equal to the one in the hand still counts as top. The king fails against that ace,
    // and the small joker against the big one.
    EXPECT_EQ(table.IsTopOfClass(hand.data(), List({Card(kClubs, 14, 1)}).data(), kSpades, three), 1);
    EXPECT_EQ(table.IsTopOfClass(hand.data(), List({Card(kClubs, 13)}).data(), kSpades, three), 0);
    EXPECT_EQ(table.IsTopOfClass(hand.data(), List({Card(kJokers, kSmallJoker)}).data(), kSpades, three), 0);
}

}  // namespace
