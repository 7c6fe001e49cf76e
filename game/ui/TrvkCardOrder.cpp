#include "game/ui/TrvkCardOrder.h"

#include <array>

#include "game/TrvkRules.h"
#include "rules/CardCodes.h"

namespace {

constexpr int kSuits = 4;

// The block of each suit (diamonds, clubs, hearts, spades) under a trump
// suit; the last row holds for a trump suit outside 0-3.
constexpr int kSuitBlock[kSuits + 1][kSuits] = {
    {3, 0, 1, 2}, {0, 3, 2, 1}, {1, 0, 3, 2}, {0, 1, 2, 3}, {0, 1, 2, 3},
};

constexpr int kBigJokerOrder = 165;
constexpr int kSmallJokerOrder = 164;
constexpr int kTrumpRankOfTrumpSuit = 161;
constexpr int kFirstOtherTrumpRank = 158;

}  // namespace

int GetCardDisplayOrder(int card, int trumpSuit, int trumpRank) {
    if (card < 0 || card >= 216) return 0;
    const int suit = GetCardSuit(card);
    const int value = GetCardValue(card);
    if (suit >= kSuits) return value == 2 ? kBigJokerOrder : kSmallJokerOrder;
    const bool trumpSuitKnown = trumpSuit >= 0 && trumpSuit < kSuits;
    if (value == trumpRank) {
        if (suit == trumpSuit) return kTrumpRankOfTrumpSuit;
        // The three other suits in ascending suit number.
        if (trumpSuitKnown) return kFirstOtherTrumpRank + suit - (suit > trumpSuit ? 1 : 0);
    }
    return value + 13 * kSuitBlock[trumpSuitKnown ? trumpSuit : kSuits][suit];
}

int FindTrumpCard(int suit, int value) { return GetTrvkRules().GetCardSlot(suit, value); }

std::string FormatChineseNumeral(int n) {
    static constexpr std::array<const char*, 21> kNumerals = {
        "零",   "一",   "二",   "三",   "四",   "五",   "六",   "七",   "八",   "九",   "十",
        "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十",
    };
    if (n < 0 || n >= static_cast<int>(kNumerals.size())) return "N";
    return kNumerals[n];
}
