/*
 * Checks who wins a trick, first through complete tricks written into the own record and then
 * through single comparisons. GetTrickWinner works on the stored plays with their types, so each
 * trick is typed under the trumps in force before it is judged. ComparePlays gets counts and types
 * directly, which lets a test pair cards with a type of its choice. In both, a later play has to
 * be strictly better to take the lead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/rules/PlayCards.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using namespace testing_support;

class TrickTest : public ::testing::Test {
protected:
    // Writes the plays into the own record as the trick bookkeeping does:
    // each typed under the table's trumps, the later plays counted.
    void WriteTrick(const std::vector<std::vector<int>>& plays) {
        TrvkTableInfo* own = table.GetOwnRecord();
        for (size_t i = 0; i < plays.size(); ++i) {
            PlayRecord& play = own->plays[i];
            // The lists have to fill the whole card array, since a shorter one would leave cards
            // of an earlier case behind to be typed with the new ones.
            std::copy(plays[i].begin(), plays[i].end(), play.cards);
            play.type = table.GetPlayType(play.cards, kPlayCards, table.GetTrumpSuit(), table.GetTrumpRank());
            play.kind = table.GetTypeKind(play.type);
            play.count = CountValidCards(play.cards, kPlayCards);
        }
        // The lead is not counted, so a lone lead gives 0. Slots used by an earlier, longer trick
        // are not cleared; this number is what keeps them out of the result.
        own->playsInTrick = static_cast<int>(plays.size()) - 1;
    }

    ScopedGameCardCallbacks callbacks;
    PlayTable table;
};

// The expected winner is a position in the list of plays, where 0 is the lead.
TEST_F(TrickTest, TrickWinners) {
    struct Case {
        const char* label;
        int trumpSuit;
        int trumpRank;
        std::vector<std::vector<int>> plays;
        int winner;
    };
    const int five = RankOf(5);
    const auto clubs7788 = Copies({{kClubs, 7}, {kClubs, 8}}, 2);
    // Filler that takes no trick: a pair and two odd cards never match the shape of a four-card
    // lead.
    const auto low = List({Card(kClubs, 3), Card(kClubs, 3, 1), Card(kDiamonds, 4), Card(kDiamonds, 6)});
    // A mixed throw falls only to trumps of the same shape. The clubs 10 10 J J A are higher in
    // each part and still lose, and the trumps 3 3 9 9 10 lose because their pairs are not
    // neighbours. Between two valid trump answers the tractor decides: 10 10 J J with a three
    // beats 6 6 7 7 with the big joker.
    const auto mixedThrow = Join({Copies({{kClubs, 7}, {kClubs, 8}}, 2), List({Card(kClubs, 13)})});
    // An equal pair does not take the trick, so the first nines keep it. A four beats a two-pair
    // tractor if it is of the lead's class or of trumps: four 3s of clubs win over 7 7 8 8, four
    // 9s of diamonds do not. Ace and two form a tractor that ranks low, so 6 6 7 7 of trumps beats
    // A A 2 2.
    const std::vector<Case> cases = {
        {"a later pair of the same kind",
         kHearts,
         five,
         {List({Card(kClubs, 9), Card(kClubs, 9, 1)}), List({Card(kClubs, 9, 2), Card(kClubs, 9, 3)}),
          List({Card(kClubs, 3), Card(kClubs, 4)})},
         0},
        {"a higher pair takes the trick",
         kHearts,
         five,
         {List({Card(kClubs, 9), Card(kClubs, 9, 1)}), List({Card(kClubs, 3), Card(kClubs, 4)}),
          List({Card(kClubs, 12), Card(kClubs, 12, 1)}), List({Card(kClubs, 11), Card(kClubs, 11, 1)})},
         2},
        {"a four of the tractor's class", kHearts, five, {clubs7788, low, Copies({{kClubs, 3}}, 4)}, 2},
        {"a four of another plain class", kHearts, five, {clubs7788, Copies({{kDiamonds, 9}}, 4), low}, 0},
        {"a trump four over a plain tractor", kHearts, five, {clubs7788, low, low, Copies({{kHearts, 9}}, 4)}, 3},
        {"A A 2 2 of trumps against a later trump tractor",
         kHearts,
         five,
         {Copies({{kHearts, 14}, {kHearts, 2}}, 2), Copies({{kHearts, 6}, {kHearts, 7}}, 2)},
         1},
        {"a plain tractor against a higher one",
         kHearts,
         five,
         {clubs7788, Copies({{kClubs, 10}, {kClubs, 11}}, 2), low},
         1},
        {"nobody beats the mixed throw",
         kHearts,
         five,
         {mixedThrow,
          Join({Copies({{kHearts, 3}, {kHearts, 4}}, 1), List({Card(kHearts, 7), Card(kHearts, 8), Card(kHearts, 9)})}),
          Join({Copies({{kClubs, 10}, {kClubs, 11}}, 2), List({Card(kClubs, 14)})}),
          Join({Copies({{kHearts, 3}}, 2), Copies({{kHearts, 9}}, 2), List({Card(kHearts, 10)})})},
         0},
        {"the higher of two trump answers to a mixed throw",
         kHearts,
         five,
         {mixedThrow, Join({Copies({{kHearts, 3}, {kHearts, 4}}, 2), List({Card(kHearts, 9)})}),
          Join({Copies({{kHearts, 10}, {kHearts, 11}}, 2), List({Card(kHearts, 3, 2)})}),
          Join({Copies({{kHearts, 6}, {kHearts, 7}}, 2), List({Card(kJokers, kBigJoker)})})},
         2},
        {"no plays after the lead", kHearts, five, {clubs7788}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Has to come before WriteTrick, which types the plays under the trumps set here.
        table.SetTrumps(c.trumpSuit, c.trumpRank);
        WriteTrick(c.plays);
        EXPECT_EQ(table.GetTrickWinner(), c.winner);
    }
}

// A result of 1 keeps the first play, -1 lets the second take over. The wraps are tractors of aces
// and twos.
TEST_F(TrickTest, ComparePlaysRules) {
    const int five = RankOf(5);
    const auto trumpWrap = Counts({{Kind(kHearts, 14), 2}, {Kind(kHearts, 2), 2}});
    const auto offWrap = Counts({{Kind(kClubs, 14), 2}, {Kind(kClubs, 2), 2}});
    const auto trumpRun = Counts({{Kind(kHearts, 6), 2}, {Kind(kHearts, 7), 2}});
    const auto plainRun = Counts({{Kind(kClubs, 6), 2}, {Kind(kClubs, 7), 2}});
    // Both wrap: the trump-suit wrap (2) beats the other (1).
    EXPECT_EQ(table.ComparePlays(offWrap.data(), PLAY_PAIR_TRACTOR, trumpWrap.data(), PLAY_PAIR_TRACTOR, kHearts, five),
              -1);
    // A play compared with itself gives 1, so a tie stays with the earlier play.
    EXPECT_EQ(
        table.ComparePlays(trumpWrap.data(), PLAY_PAIR_TRACTOR, trumpWrap.data(), PLAY_PAIR_TRACTOR, kHearts, five), 1);
    // A later wrap against a plain run keeps the first unless it is a trump.
    EXPECT_EQ(
        table.ComparePlays(plainRun.data(), PLAY_PAIR_TRACTOR, trumpWrap.data(), PLAY_PAIR_TRACTOR, kHearts, five), -1);
    // Within the trumps the wrap is weaker than an ordinary run, so 6 6 7 7 stays ahead.
    EXPECT_EQ(
        table.ComparePlays(trumpRun.data(), PLAY_PAIR_TRACTOR, trumpWrap.data(), PLAY_PAIR_TRACTOR, kHearts, five), 1);
    // The first play is labelled a pair although its counts hold a run. The types differ, and the
    // first play is kept even against trumps.
    EXPECT_EQ(table.ComparePlays(plainRun.data(), PLAY_PAIR, trumpRun.data(), PLAY_PAIR_TRACTOR, kHearts, five), 1);
    // A mixed throw against another type gives -2, a third result that callers must not take for
    // an ordinary loss.
    EXPECT_EQ(table.ComparePlays(plainRun.data(), PLAY_MIXED_THROW, trumpRun.data(), PLAY_PAIR_TRACTOR, kHearts, five),
              -2);
}

}  // namespace
