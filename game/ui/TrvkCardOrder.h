#pragma once
// The order in which the game shows cards under a trump suit and rank, the
// card that stands for a trump, and the numerals of the match-round text.
#include <string>

// Higher sorts first: the jokers 165 and 164, the trump-rank card of the
// trump suit 161, the other trump-rank cards 158-160, then value + 13 x the
// suit's block, the trump suit's block highest and the colours alternating.
// 0 for a code that is no card.
int GetCardDisplayOrder(int card, int trumpSuit, int trumpRank);

// The code of the first deck's card of that suit and value, by the rule
// object's slot rule.
int FindTrumpCard(int suit, int value);

// 0 to 20 as Chinese numerals (GBK); "N" for any other value.
std::string FormatChineseNumeral(int n);
