// The game's rule object follows the table's options word for the mixed lead
// only: the own-turn check passes a mixed throw exactly at a table whose
// records allow one, and no other bit of the server's word reaches the rules.
#include <gtest/gtest.h>

#include "game/TrvkRules.h"
#include "rules/CardCodes.h"
#include "rules/TableOptions.h"

namespace {

class TrvkRulesOptionsTest : public ::testing::Test {
protected:
    // The process's one rule object is left as the game builds it.
    void TearDown() override { FollowTableOptions(TRVK_TABLE_OPTIONS); }
};

TEST_F(TrvkRulesOptionsTest, AMixedLeadPassesOnlyAtATableThatAllowsIt) {
    // A four and an ace of one plain suit, the hand's whole holding of it, and
    // two cards of another suit: the two plain cards are a mixed throw.
    constexpr int kTrumpSuit = 3, kTrumpRank = 5;
    int hand[54], lead[54];
    FillInvalidCards(hand, 54);
    FillInvalidCards(lead, 54);
    const int held[] = {54, 64, 1, 2};
    for (int i = 0; i < 4; ++i) hand[i] = held[i];
    lead[0] = 54;
    lead[1] = 64;
    CTrvkTable& rules = GetTrvkRules();
    ASSERT_EQ(rules.GetOptions(), TRVK_TABLE_OPTIONS);
    EXPECT_EQ(rules.GetThrowType(hand, lead, 54, kTrumpSuit, kTrumpRank), 0);

    FollowTableOptions(TRVK_TABLE_OPTIONS | TABLE_OPT_MIXED_THROW_LEAD);
    EXPECT_EQ(rules.GetThrowType(hand, lead, 54, kTrumpSuit, kTrumpRank), 256);
    // The own rest beating a part refuses it: a king of the suit kept back.
    hand[4] = 63;
    EXPECT_EQ(rules.GetThrowType(hand, lead, 54, kTrumpSuit, kTrumpRank), 0);

    // Every other bit of the word stays the game's own.
    FollowTableOptions(-1);
    EXPECT_EQ(rules.GetOptions(), TRVK_TABLE_OPTIONS | TABLE_OPT_MIXED_THROW_LEAD);
    FollowTableOptions(0);
    EXPECT_EQ(rules.GetOptions(), TRVK_TABLE_OPTIONS);
}

}  // namespace
