/*
 * Pins three small lookups of the card game: the number that ranks a card in a displayed hand, the
 * card code for a suit and value, and the written Chinese numerals. The order cases are a table of
 * card, trump suit and trump rank with the expected number, and the cards are built by a local
 * helper so that the expectations don't depend on the code under test. The tests that touch cards
 * hold a scoped callback object for their whole body, while the numeral test needs none.
 */
#include <gtest/gtest.h>

#include "game/TrvkRules.h"
#include "game/ui/TrvkCardOrder.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

constexpr int D = 0, C = 1, H = 2, S = 3;
constexpr int kTwo = 1, kThree = 2, kFive = 4, kAce = 13;
// Four suits of 52 codes fill 0 to 207, so the jokers start at 208. The cases below treat 208 and
// 214 as small jokers and 215 as a big one.
constexpr int kSmallJoker = 208, kBigJoker = 215;

// Copies of a suit lie together, 13 codes per deck. Card(C, kTwo, 3) is 52 + 39 + 0 = 91.
int Card(int suit, int value, int deck = 0) { return suit * 52 + deck * 13 + value - 1; }

TEST(TrvkCardOrder, DisplayOrderUnderEachTrump) {
    testing_support::ScopedGameCardCallbacks callbacks;
    struct Case {
        const char* label;
        int card;
        int trumpSuit;
        int trumpRank;
        int order;
    };
    // A plain card's order is its value plus 13 for each suit block below it, with the trump suit
    // as the top block: under spades the ace of hearts gives 13 + 26 = 39. Cards of the trump rank
    // leave their block for 158 to 161, where the trump suit's own is 161. Without a trump suit
    // they stay in their block. The jokers are above them all at 164 and 165.
    const Case cases[] = {
        {"spades: the two of spades", Card(S, kTwo), S, kTwo, 161},
        {"spades: two of diamonds", Card(D, kTwo), S, kTwo, 158},
        {"spades: two of clubs", Card(C, kTwo, 3), S, kTwo, 159},
        {"spades: two of hearts", Card(H, kTwo), S, kTwo, 160},
        {"spades: ace of spades", Card(S, kAce), S, kTwo, 52},
        {"spades: ace of hearts", Card(H, kAce), S, kTwo, 39},
        {"spades: three of diamonds", Card(D, kThree), S, kTwo, 2},
        {"hearts: ace of hearts stays in the trump block", Card(H, kAce), H, kTwo, 52},
        {"hearts: two of spades", Card(S, kTwo), H, kTwo, 160},
        {"clubs: two of diamonds", Card(D, kTwo), C, kTwo, 158},
        {"clubs: two of hearts", Card(H, kTwo), C, kTwo, 159},
        {"clubs: two of spades", Card(S, kTwo), C, kTwo, 160},
        {"clubs: spades below hearts", Card(S, kAce), C, kFive, 13 + 13},
        {"diamonds: two of clubs", Card(C, kTwo), D, kTwo, 158},
        {"diamonds: highest block", Card(D, kAce), D, kFive, 52},
        {"diamonds: lowest diamond", Card(D, kTwo), D, kFive, 40},
        {"diamonds: clubs lowest block", Card(C, kAce), D, kFive, 13},
        {"diamonds: hearts", Card(H, kTwo), D, kFive, 14},
        {"no trump suit: rank card in its place", Card(S, kTwo), 7, kTwo, 1 + 39},
        {"no trump suit: rank of hearts", Card(H, kTwo), -1, kTwo, 1 + 26},
        {"no trump suit: small joker", kSmallJoker, 7, kTwo, 164},
        {"big joker", kBigJoker, S, kTwo, 165},
        {"small joker of the last deck", 214, D, kFive, 164},
        {"no card", -1, S, kTwo, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(GetCardDisplayOrder(c.card, c.trumpSuit, c.trumpRank), c.order);
    }
}

TEST(TrvkCardOrder, FindTrumpCardIsTheRuleObjectsSlot) {
    testing_support::ScopedGameCardCallbacks callbacks;
    for (int suit = D; suit <= S; ++suit) {
        for (int value = kTwo; value <= kAce; ++value) {
            const int card = FindTrumpCard(suit, value);
            EXPECT_EQ(card, GetTrvkRules().GetCardSlot(suit, value));
            EXPECT_EQ(card, Card(suit, value)) << suit << " " << value;
        }
    }
}

TEST(TrvkCardOrder, ChineseNumerals) {
    const char* const written[] = {"零",   "一",   "二",   "三",   "四",   "五",   "六",   "七",   "八",   "九",  "十",
                                   "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十"};
    // Both ends of the supported range are covered here; one step outside it on either side gives
    // "N".
    for (int n = 0; n <= 20; ++n) EXPECT_EQ(FormatChineseNumeral(n), written[n]) << n;
    EXPECT_EQ(FormatChineseNumeral(21), "N");
    EXPECT_EQ(FormatChineseNumeral(-1), "N");
}

}  // namespace
