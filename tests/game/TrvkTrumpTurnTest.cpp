/*
 * Turns the trump on a four-card hand and checks the results: the chat text returned, the display
 * order in the shared rule object, the cleared selection and the regrouped indexes.
 * ApplyTrumpTurned produces them in one call and writes through pointers into the test's own card
 * states. A second test covers the condition for opening the banker's bury turn.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/TrvkRules.h"
#include "game/ui/TrvkCardPlacement.h"
#include "game/ui/TrvkTrumpTurn.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

constexpr int D = 0, H = 2, S = 3;
constexpr int kTwo = 1, kFive = 4, kAce = 13;
constexpr int kOwnChair = 0;

// A code is the suit's block of 52 plus the value less one: the two of hearts is 2 * 52 + 1 - 1 =
// 104.
int Card(int suit, int value) { return suit * 52 + value - 1; }

TEST(TrvkTrumpTurn, RebuildsTheOrderLowersAndRegroupsTheHand) {
    testing_support::ScopedGameCardCallbacks callbacks;
    std::vector<TrvkCardState> states(4);
    std::vector<CardSpriteState*> cards;
    const int codes[] = {Card(D, kFive), Card(H, kAce), Card(S, kAce), Card(H, kTwo)};
    for (int i = 0; i < 4; ++i) {
        states[i].state = SPRITE_IN_HAND;
        states[i].ownerChair = kOwnChair;
        states[i].code = codes[i];
        states[i].index = i;
        states[i].x = 100 + 13 * i;
        states[i].selected = 1;
        cards.push_back(&states[i]);
    }
    TrumpTurnedNotice turned{};
    turned.banker = 1;
    turned.caller = 3;
    turned.suit = H;
    turned.isPlayerCall = 1;
    // The order starts from another trump, so a changed place for the ace of spades proves the
    // call rebuilt it.
    GetTrvkRules().BuildDisplayOrder(S, kFive);
    const int spadesAce = GetTrvkRules().GetCardDisplayOrder(Card(S, kAce));

    const std::string chat = ApplyTrumpTurned(cards, {kOwnChair, false, 13}, turned, {H, kTwo},
                                              [](int c) { return "P" + std::to_string(c); });
    EXPECT_EQ(chat, "翻主：<c=255>P3\r\n<c=0>坐庄：<c=255>P1\r\n");
    EXPECT_NE(GetTrvkRules().GetCardDisplayOrder(Card(S, kAce)), spadesAce);
    for (const TrvkCardState& card : states) EXPECT_EQ(card.selected, 0);
    // Hearts trump at rank two: the two of hearts, the ace of hearts, a gap, then the rest.
    EXPECT_EQ(states[3].index, 0);
    EXPECT_EQ(states[1].index, 1);
    EXPECT_GE(states[0].index, 3);
    EXPECT_GE(states[2].index, 3);
}

TEST(TrvkTrumpTurn, TheBuryTurnOpensOnlyForTheBanker) {
    EXPECT_TRUE(OpensBankerTurn(false, 0x40, 2, 2));
    EXPECT_FALSE(OpensBankerTurn(false, 0x40, 1, 2));
    EXPECT_FALSE(OpensBankerTurn(true, 0x40, 2, 2));
    EXPECT_FALSE(OpensBankerTurn(false, 0x100, 2, 2));
}

}  // namespace
