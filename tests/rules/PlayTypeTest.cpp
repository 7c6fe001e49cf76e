/*
 * Checks how a table classifies cards: the shape of a play, the standing of a card among the
 * trumps, the suit class that cards count towards, and special sets. Shapes are asked for twice,
 * from a card list and from counts per kind, and both answers must agree. The fixture sets no
 * trumps; calls that depend on them take them as arguments, so one table can be asked under many
 * trumps. Tables with other options or of the base class appear where the answer depends on them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/rules/PlayCards.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using namespace testing_support;

class PlayTypeTest : public ::testing::Test {
protected:
    ScopedGameCardCallbacks callbacks;
    PlayTable table;
};

TEST_F(PlayTypeTest, GetPlayTypeClassifiesEachShape) {
    struct Case {
        const char* label;
        std::vector<int> cards;
        int trumpSuit;
        int trumpRank;
        int expected;
    };
    const int ten = RankOf(10);
    // Most rows test what counts as adjacent. Pairs of 7 and 8 of clubs form a run until eight is
    // the rank, because the eights then leave the plain suit; 7 and 9 do not close up over that
    // gap. In the trump suit the rank card keeps its place, so 9 10 J is a run, and the two
    // follows the ace. A pair beside a triple is a throw even when the kinds are neighbours, since
    // a run needs equal counts.
    const std::vector<Case> cases = {
        {"empty list", List({}), kSpades, ten, PLAY_INVALID},
        {"single", List({Card(kClubs, 9)}), kSpades, ten, PLAY_SINGLE},
        {"pair", Copies({{kClubs, 9}}, 2), kSpades, ten, PLAY_PAIR},
        {"triple", Copies({{kClubs, 9}}, 3), kSpades, ten, PLAY_TRIPLE},
        {"four equal cards", Copies({{kClubs, 9}}, 4), kSpades, ten, PLAY_FOUR},
        {"two adjacent pairs", Copies({{kClubs, 7}, {kClubs, 8}}, 2), kSpades, ten, PLAY_PAIR_TRACTOR},
        {"two adjacent triples", Copies({{kClubs, 7}, {kClubs, 8}}, 3), kSpades, ten, PLAY_TRIPLE_TRACTOR},
        {"two adjacent fours", Copies({{kClubs, 7}, {kClubs, 8}}, 4), kSpades, ten, PLAY_QUAD_TRACTOR},
        {"three kinds", List({Card(kClubs, 3), Card(kClubs, 5), Card(kClubs, 9)}), kSpades, ten, PLAY_MIXED_THROW},
        {"pair and unrelated single", Join({Copies({{kClubs, 7}}, 2), List({Card(kClubs, 13)})}), kSpades, ten,
         PLAY_MIXED_THROW},
        {"five ten king of clubs", List({Card(kClubs, 5), Card(kClubs, 10), Card(kClubs, 13)}), kSpades, RankOf(2),
         PLAY_MIXED_THROW},
        {"five ten king of hearts", List({Card(kHearts, 5), Card(kHearts, 10), Card(kHearts, 13)}), kSpades, RankOf(2),
         PLAY_MIXED_THROW},
        {"7 7 8 8 plain", Copies({{kClubs, 7}, {kClubs, 8}}, 2), kSpades, ten, PLAY_PAIR_TRACTOR},
        {"7 7 9 9 plain", Copies({{kClubs, 7}, {kClubs, 9}}, 2), kSpades, ten, PLAY_MIXED_THROW},
        {"7 7 8 8 with eight the rank", Copies({{kClubs, 7}, {kClubs, 8}}, 2), kSpades, RankOf(8), PLAY_MIXED_THROW},
        {"7 7 9 9 with eight the rank", Copies({{kClubs, 7}, {kClubs, 9}}, 2), kSpades, RankOf(8), PLAY_MIXED_THROW},
        {"A A 2 2 of the trump suit", Copies({{kHearts, 14}, {kHearts, 2}}, 2), kHearts, ten, PLAY_PAIR_TRACTOR},
        {"Q Q K K A A of the trump suit", Copies({{kHearts, 12}, {kHearts, 13}, {kHearts, 14}}, 2), kHearts, ten,
         PLAY_PAIR_TRACTOR},
        {"clubs twos with spades twos", Copies({{kClubs, 2}, {kSpades, 2}}, 2), kHearts, ten, PLAY_MIXED_THROW},
        {"joker pairs", Copies({{kJokers, kSmallJoker}, {kJokers, kBigJoker}}, 2), kHearts, ten, PLAY_PAIR_TRACTOR},
        {"pair with a triple", Join({Copies({{kClubs, 7}}, 2), Copies({{kClubs, 8}}, 3)}), kSpades, ten,
         PLAY_MIXED_THROW},
        {"trump-suit rank card in its place", Copies({{kHearts, 9}, {kHearts, 10}, {kHearts, 11}}, 2), kHearts, ten,
         PLAY_PAIR_TRACTOR},
        {"plain run stops at a removed rank", Copies({{kClubs, 9}, {kClubs, 11}}, 2), kHearts, ten, PLAY_MIXED_THROW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(table.GetPlayType(c.cards.data(), kPlayCards, c.trumpSuit, c.trumpRank), c.expected);
        // The same cards as a number of copies per kind, which drops the order and the padding of
        // the list.
        const std::vector<int> counts = CountsOf(c.cards);
        EXPECT_EQ(table.PlayTypeOfCounts(counts.data(), 0, &c.trumpSuit, &c.trumpRank), c.expected);
    }
}

TEST_F(PlayTypeTest, TypeKindOfEachType) {
    // Types 4 and 16 share the kind 20, which is the sum of both bits. Types 128 and 512 have no
    // kind and give 0 like type 0; the other types here map to themselves.
    const std::vector<std::pair<int, int>> cases = {{1, 1},   {2, 2},   {4, 20},    {8, 8},   {16, 20}, {32, 32},
                                                    {64, 64}, {128, 0}, {256, 256}, {512, 0}, {0, 0}};
    for (auto [type, kind] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(table.GetTypeKind(type), kind);
    }
}

TEST_F(PlayTypeTest, TrumpLevelsGradesAndClassesUnderSpadesAndTheFive) {
    struct Case {
        const char* label;
        int suit;
        int face;
        int level;
        int grade;
        int suitClass;
    };
    const int rank = RankOf(5);
    // Levels fall by one from 100 through the jokers, the rank cards and the twos, with the trump
    // suit ahead of the other suits in each group. Grades keep the same order but skip 4. An
    // ordinary trump such as the seven of spades has level 0 and grade -1, just like a plain card,
    // so only its suit class shows that it is a trump.
    const std::vector<Case> cases = {
        {"big joker", kJokers, kBigJoker, 100, 6, kSpades}, {"small joker", kJokers, kSmallJoker, 99, 5, kSpades},
        {"five of spades", kSpades, 5, 98, 3, kSpades},     {"five of hearts", kHearts, 5, 97, 2, kSpades},
        {"two of spades", kSpades, 2, 96, 1, kSpades},      {"two of clubs", kClubs, 2, 95, 0, kSpades},
        {"seven of spades", kSpades, 7, 0, -1, kSpades},    {"seven of hearts", kHearts, 7, 0, -1, kHearts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Jokers are passed by their face as it stands, suit cards by the rank index made from the
        // face.
        const int value = c.suit == kJokers ? c.face : RankOf(c.face);
        EXPECT_EQ(table.GetTrumpLevel(c.suit, value, kSpades, rank), c.level);
        EXPECT_EQ(table.GetTrumpGrade(c.suit, value, 0, kSpades, rank), c.grade);
        EXPECT_EQ(table.SuitClassOfCard(Card(c.suit, c.face), kSpades, rank), c.suitClass);
        EXPECT_EQ(table.IsTrumpOrSameSuit(c.suit, value, kSpades, rank), c.suitClass == kSpades);
    }
    // A two of the trump rank grades as a two but levels as a rank card.
    EXPECT_EQ(table.GetTrumpLevel(kClubs, 1, kSpades, 1), 97);
    // Compare the rows above: level 97 is that of an off-suit rank card, grade 0 that of an
    // off-suit two.
    EXPECT_EQ(table.GetTrumpGrade(kClubs, 1, 0, kSpades, 1), 0);
}

TEST_F(PlayTypeTest, JokersOnlyFlagNarrowsSpecialTrumps) {
    const int rank = RankOf(5);
    EXPECT_EQ(table.IsTrump(kClubs, RankOf(2), 1, kSpades, rank), 0);
    EXPECT_EQ(table.IsTrump(kClubs, rank, 1, kSpades, rank), 0);
    EXPECT_EQ(table.IsTrump(kJokers, kSmallJoker, 1, kSpades, rank), 1);
    EXPECT_EQ(table.IsTrump(kJokers, kBigJoker, 1, kSpades, rank), 1);
    EXPECT_EQ(table.IsTrump(kClubs, RankOf(2), 0, kSpades, rank), 1);
    // The seven of spades gives 0 although spades are trumps: IsTrump answers for jokers, rank
    // cards and twos, not for ordinary cards of the trump suit. IsTrumpOrSameSuit covers those as
    // well.
    EXPECT_EQ(table.IsTrump(kSpades, RankOf(7), 0, kSpades, rank), 0);
}

TEST_F(PlayTypeTest, SuitClassesOfCountsAndLists) {
    const int rank = RankOf(5);
    // The two of clubs is a trump under any suit, so with spades as trumps it joins the ace of
    // spades in one class. With hearts as trumps the two counts as hearts and the ace stays in
    // spades, which gives -1. An empty set gives -1 too, so that value alone does not tell mixed
    // from empty.
    const auto mixed = Counts({{Kind(kClubs, 2), 1}, {Kind(kSpades, 14), 1}});
    EXPECT_EQ(table.SingleSuitClass(mixed.data(), kSpades, rank), kSpades);
    EXPECT_EQ(table.SingleSuitClass(mixed.data(), kHearts, rank), -1);
    EXPECT_EQ(table.SingleSuitClass(Counts({}).data(), kHearts, rank), -1);
    const auto heartsAndTrumps =
        List({Card(kHearts, 7), Card(kHearts, 9), Card(kSpades, 7), Card(kClubs, 2), Card(kJokers, kBigJoker)});
    EXPECT_EQ(table.CountClasses(heartsAndTrumps.data(), kPlayCards, kSpades, rank), 2);
    EXPECT_EQ(table.CountInClassOfCards(heartsAndTrumps.data(), kPlayCards, kSpades, kSpades, rank), 3);
    // The key is hearts although the list holds three trumps and two hearts, so the larger class
    // does not decide it.
    EXPECT_EQ(table.GetPlayKey(heartsAndTrumps.data(), kPlayCards, kSpades, rank), kHearts);
    const auto trumps = List({Card(kClubs, 2), Card(kSpades, 7)});
    // The first card is a club, but as a two it counts as a trump, so the key is the trump suit.
    EXPECT_EQ(table.GetPlayKey(trumps.data(), kPlayCards, kSpades, rank), kSpades);
}

TEST_F(PlayTypeTest, FiveTenKingNeedsEqualSetsAndHeartsOnlyByOption) {
    const auto clubs = Counts({{Kind(kClubs, 5), 2}, {Kind(kClubs, 10), 2}, {Kind(kClubs, 13), 2}});
    // Six cards like the even set, but 2, 1 and 3 of each, so the total alone is not enough.
    const auto uneven = Counts({{Kind(kClubs, 5), 2}, {Kind(kClubs, 10), 1}, {Kind(kClubs, 13), 3}});
    const auto hearts = Counts({{Kind(kHearts, 5), 1}, {Kind(kHearts, 10), 1}, {Kind(kHearts, 13), 1}});
    EXPECT_EQ(table.IsFiveTenKing(clubs.data(), kSpades, 1), 1);
    EXPECT_EQ(table.IsFiveTenKing(uneven.data(), kSpades, 1), 0);
    EXPECT_EQ(table.IsFiveTenKing(hearts.data(), kSpades, 1), 0);
    // The option is added to the usual ones, so the hearts set is accepted here while the
    // fixture's table refuses it. The base class accepts it with no option given.
    PlayTable heartsCount(TRVK_TABLE_OPTIONS | TABLE_OPT_HEARTS_FIVE_TEN_KING);
    EXPECT_EQ(heartsCount.IsFiveTenKing(hearts.data(), kSpades, 1), 1);
    BasePlayTable base;
    EXPECT_EQ(base.IsFiveTenKing(hearts.data(), kSpades, 1), 1);
}

TEST_F(PlayTypeTest, HasTwoAndAceNamesTheFirstSuitHoldingBoth) {
    const auto spades = Counts({{Kind(kSpades, 2), 2}, {Kind(kSpades, 14), 2}});
    const auto clubsFirst =
        Counts({{Kind(kClubs, 2), 2}, {Kind(kClubs, 14), 2}, {Kind(kSpades, 2), 2}, {Kind(kSpades, 14), 2}});
    EXPECT_EQ(table.HasTwoAndAce(spades.data(), kSpades), 2);
    // Spades hold both cards here too, yet the answer is 1 for clubs, so the search stops at the
    // first suit that fits even if the trump suit also would. 0 is kept for no suit, as for the
    // twos without aces below.
    EXPECT_EQ(table.HasTwoAndAce(clubsFirst.data(), kSpades), 1);
    EXPECT_EQ(table.HasTwoAndAce(Counts({{Kind(kSpades, 2), 2}}).data(), kSpades), 0);
}

}  // namespace
