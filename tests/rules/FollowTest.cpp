// Follow legality: the count, the suit class and the structure a lead
// demands, through the game's table.
#include <gtest/gtest.h>

#include <vector>

#include "tests/fixtures/rules/PlayCards.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"
#include "tests/rules/selfplay/HandLists.h"

namespace {

using namespace testing_support;

std::vector<int> Pair(int suit, int face) { return Copies({{suit, face}}, 2); }

// One follow to judge against a lead and the hand it comes from. Trumps default to spades and the
// two, so only the cases that need others name them.
struct FollowCase {
    const char* label;
    std::vector<int> lead;
    std::vector<int> hand;
    std::vector<int> follow;
    int followLength;  // -1: the follow's card count
    int legal;
    int trumpSuit = kSpades;
    int trumpRank = RankOf(2);
};

// Holds a table with the game's default options. Tests that call IsLegalFollow directly rely on
// the trumps set here, while Legal sets those of its case each time.
class FollowTest : public ::testing::Test {
protected:
    FollowTest() { table_.SetTrumps(kSpades, RankOf(2)); }

    // Works out what the caller of IsLegalFollow has to supply: the number of cards led, the class
    // of the lead from GetPlayKey, and the length of the follow. It sets the trumps first, so a
    // case with other trumps cannot influence the next one.
    int Legal(const FollowCase& c) {
        table_.SetTrumps(c.trumpSuit, c.trumpRank);
        const int leadCount = CountValidCards(c.lead.data(), kPlayCards);
        // A case may claim a length that differs from the cards it lists, which is how a wrong
        // length gets tested.
        const int length = c.followLength >= 0 ? c.followLength : CountValidCards(c.follow.data(), kHandCards);
        const int leadClass = table_.GetPlayKey(c.lead.data(), kPlayCards, c.trumpSuit, c.trumpRank);
        return table_.IsLegalFollow(c.hand.data(), kHandCards, c.follow.data(), length, leadClass, leadCount,
                                    c.lead.data(), c.trumpSuit, c.trumpRank);
    }

    ScopedGameCardCallbacks callbacks_;
    PlayTable table_;
};

// The cases go from the count to the class to the structure. Against four hearts, a hand with
// three must play all three and may add one club; two hearts and two clubs are refused. Once the
// count fits, the hand must also match the lead's shape as far as it can: a held pair answers a
// pair, and a held tractor or two separate pairs answer a tractor.
TEST_F(FollowTest, CountClassAndStructure) {
    const auto heartsTractor = Copies({{kHearts, 9}, {kHearts, 10}}, 2);
    const auto heartsFour = Copies({{kHearts, 9}}, 4);
    const auto clubs = List({Card(kClubs, 4), Card(kClubs, 6), Card(kClubs, 8), Card(kClubs, 12)});
    const auto h3 = List({Card(kHearts, 3)}), h5 = List({Card(kHearts, 5)}), hK = List({Card(kHearts, 13)}),
               c4 = List({Card(kClubs, 4)}), c6 = List({Card(kClubs, 6)});
    const auto seven8 = Copies({{kHearts, 7}, {kHearts, 8}}, 2);
    const auto sevensAndJacks = Join({Pair(kHearts, 7), Pair(kHearts, 11)});
    // A four may replace the tractor the hand holds, and it need not be high: four threes are as
    // good as four queens.
    const auto queenFour = Copies({{kHearts, 12}}, 4);
    const auto threeFour = Copies({{kHearts, 3}}, 4);
    // For a lead of four the triple is the closest match, so playing only a pair of it is refused.
    const auto sevenTriple = Copies({{kHearts, 7}}, 3);
    // Spades trump, rank ace: jacks, queens and kings of clubs, four each.
    const auto clubQuadTractor = Copies({{kClubs, 11}, {kClubs, 12}, {kClubs, 13}}, 4);
    // Fifteen clubs in which each kind from 5 to 10 is held at least twice, so the twelve cards of
    // the lead can be met with a run of six pairs. The refused follow plays three each of 5, 6 and
    // 10, two 7s and one 8; its longest run of pairs is 5 6 7, one short of the four owed.
    const auto clubHand =
        Hand({Copies({{kClubs, 5}, {kClubs, 6}, {kClubs, 10}}, 3), Copies({{kClubs, 7}, {kClubs, 8}, {kClubs, 9}}, 2)});
    const auto clubPairTractor =
        Hand({Copies({{kClubs, 5}, {kClubs, 6}, {kClubs, 7}, {kClubs, 8}, {kClubs, 9}, {kClubs, 10}}, 2)});
    // Hearts trump, rank nine: two sixes of hearts, three twos of spades and
    // a pair of each joker, against three threes, three fives, two sevens
    // and two aces of hearts.
    const auto trumpThrow =
        Join({Pair(kHearts, 6), Copies({{kSpades, 2}}, 3), Copies({{kJokers, kSmallJoker}, {kJokers, kBigJoker}}, 2)});
    // Ten trumps against a lead of nine. Playing 3 3 3 5 5 7 7 14 14 keeps four pairs, and so does
    // swapping the roles of the 3s and 5s, so which kind gives the odd card does not matter.
    // Playing 3 3 3 5 5 5 7 7 14 also makes nine cards but has pairs in only three kinds.
    const auto heartHand = Hand({Copies({{kHearts, 3}, {kHearts, 5}}, 3), Copies({{kHearts, 7}, {kHearts, 14}}, 2)});
    const std::vector<FollowCase> cases = {
        {"length differs from the lead", Pair(kHearts, 9), Hand({h3, h5, clubs}), Hand({h3, h5}), 3, 0},
        {"three class cards and one other against four", heartsTractor, Hand({h3, h5, hK, clubs}),
         Hand({h3, h5, hK, c4}), -1, 1},
        {"two of three class cards against four", heartsTractor, Hand({h3, h5, hK, clubs}), Hand({h3, h5, c4, c6}), -1,
         0},
        {"pair led, pair held, two singles played", Pair(kHearts, 9), Hand({Pair(kHearts, 12), h3, clubs}),
         Hand({h3, List({Card(kHearts, 12)})}), -1, 0},
        {"pair led, pair held and played", Pair(kHearts, 9), Hand({Pair(kHearts, 12), h3, clubs}),
         Hand({Pair(kHearts, 12)}), -1, 1},
        {"pair led, no pair held", Pair(kHearts, 9), Hand({h3, h5, hK, clubs}), Hand({h3, h5}), -1, 1},
        {"tractor led, tractor held and played", heartsTractor, Hand({seven8, h3, hK, clubs}), Hand({seven8}), -1, 1},
        {"tractor led, tractor held, one pair played", heartsTractor, Hand({seven8, h3, hK, clubs}),
         Hand({Pair(kHearts, 7), h3, hK}), -1, 0},
        {"tractor led, tractor held, no pair played", heartsTractor, Hand({seven8, h3, hK, clubs}),
         Hand({List({Card(kHearts, 7), Card(kHearts, 8)}), h3, hK}), -1, 0},
        {"tractor led, two separate pairs played", heartsTractor, Hand({sevensAndJacks, h3, hK, clubs}),
         Hand({sevensAndJacks}), -1, 1},
        {"tractor led, one of two separate pairs played", heartsTractor, Hand({sevensAndJacks, h3, hK, clubs}),
         Hand({Pair(kHearts, 7), h3, hK}), -1, 0},
        {"tractor led, a four that beats it", heartsTractor, Hand({seven8, queenFour, h5, clubs}), Hand({queenFour}),
         -1, 1},
        {"tractor led, a low four beats it too", heartsTractor, Hand({seven8, threeFour, clubs}), Hand({threeFour}), -1,
         1},
        {"tractor led, four held but pair and singles played", heartsTractor, Hand({seven8, queenFour, h5, clubs}),
         Hand({Pair(kHearts, 7), List({Card(kHearts, 12), Card(kHearts, 5)})}), -1, 0},
        {"four led, triple held and played", heartsFour, Hand({sevenTriple, h3, hK, clubs}), Hand({sevenTriple, h3}),
         -1, 1},
        {"four led, triple held, pair played", heartsFour, Hand({sevenTriple, h3, hK, clubs}),
         Hand({Pair(kHearts, 7), h3, hK}), -1, 0},
        {"void of the class: anything", Pair(kHearts, 9), Hand({clubs}), Hand({c4, c6}), -1, 1},
        // Taking the four lowest pairs of the follow's six-pair tractor
        // leaves the hand 9 9 10 10 10: broken up again, it must keep the
        // pair tractor that the last four cards are owed.
        {"quad tractor led, answered by a pair tractor of four and one of two", clubQuadTractor, clubHand,
         clubPairTractor, -1, 1, kSpades, RankOf(14)},
        {"quad tractor led, the hand's pair tractor of four not played", clubQuadTractor, clubHand,
         Hand({Copies({{kClubs, 5}, {kClubs, 6}, {kClubs, 10}}, 3), Pair(kClubs, 7), List({Card(kClubs, 8)})}), -1, 0,
         kSpades, RankOf(14)},
        // The hand owes two pairs for the joker tractor, then a pair for the
        // triple (its triples went to those pairs) and one for the pair.
        {"mixed lead, four pairs of the hand", trumpThrow, heartHand,
         Hand({Copies({{kHearts, 3}}, 3), Copies({{kHearts, 5}, {kHearts, 7}, {kHearts, 14}}, 2)}), -1, 1, kHearts,
         RankOf(9)},
        {"mixed lead, the same pairs from other cards", trumpThrow, heartHand,
         Hand({Copies({{kHearts, 5}}, 3), Copies({{kHearts, 3}, {kHearts, 7}, {kHearts, 14}}, 2)}), -1, 1, kHearts,
         RankOf(9)},
        {"mixed lead, three pairs where four are owed", trumpThrow, heartHand,
         Hand({Copies({{kHearts, 3}, {kHearts, 5}}, 3), Pair(kHearts, 7), List({Card(kHearts, 14)})}), -1, 0, kHearts,
         RankOf(9)},
    };
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Legal(c), c.legal);
    }
}

// Plays 7 7 8 3 from a hand holding 7 7 8 8 3. All four cards are hearts, so the count and the
// class are right, and only the broken tractor can make it illegal. The table without the
// structure option accepts it, and the fixture's table refuses it.
TEST_F(FollowTest, WithoutStructureOptionOnlyCountAndClassCount) {
    // Clears one option bit and keeps the others, so a different answer can only come from the
    // structure rule.
    PlayTable plain(TRVK_TABLE_OPTIONS & ~TABLE_OPT_FOLLOW_STRUCTURE);
    // This is a separate table, so the trumps set by the fixture do not reach it.
    plain.SetTrumps(kSpades, RankOf(2));
    const auto lead = Copies({{kHearts, 9}, {kHearts, 10}}, 2);
    const auto hand = Hand({Copies({{kHearts, 7}, {kHearts, 8}}, 2), List({Card(kHearts, 3)})});
    const auto follow = Hand({List({Card(kHearts, 7), Card(kHearts, 8), Card(kHearts, 3), Card(kHearts, 7, 1)})});
    EXPECT_EQ(
        plain.IsLegalFollow(hand.data(), kHandCards, follow.data(), 4, kHearts, 4, lead.data(), kSpades, RankOf(2)), 1);
    EXPECT_EQ(
        table_.IsLegalFollow(hand.data(), kHandCards, follow.data(), 4, kHearts, 4, lead.data(), kSpades, RankOf(2)),
        0);
}

// The length argument says two, the same as the lead, but the list holds one card. Comparing
// lengths alone would let this through, so the cards in the list have to be counted as well.
TEST_F(FollowTest, FollowListMustHoldTheCardsItClaims) {
    const auto lead = Pair(kHearts, 9);
    const auto hand = Hand({List({Card(kHearts, 3), Card(kClubs, 4)})});
    const auto follow = Hand({List({Card(kHearts, 3)})});
    EXPECT_EQ(
        table_.IsLegalFollow(hand.data(), kHandCards, follow.data(), 2, kHearts, 2, lead.data(), kSpades, RankOf(2)),
        0);
}

}  // namespace
