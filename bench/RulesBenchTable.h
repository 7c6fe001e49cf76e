#pragma once
// The table and hand the rules benchmarks share: a four-deck game table with
// hearts and the ten as trump, and the worst hand it meets, 54 trumps full of
// fours, sets and tractors.
#include <vector>

#include "rules/TrvkTable.h"
#include "tests/fixtures/rules/GameTable.h"

namespace rules_bench {

constexpr int kClubs = 1;
constexpr int kHearts = 2;
constexpr int kTen = 9;  // trump rank value

inline int Card(int suit, int value, int deck) { return suit * 52 + deck * 13 + value - 1; }

class BenchTable : public testing_support::GameRulesTable {
public:
    explicit BenchTable(int options = TRVK_TABLE_OPTIONS) : GameRulesTable(options) {
        trumpSuit_ = kHearts;
        trumpRank_ = kTen;
    }
};

// 54 trumps under hearts and the ten: all four of every plain heart but the
// two and the ten (44), the eight jokers and two heart twos; padded with -1
// to `length` entries.
inline std::vector<int> TrumpHand(int length) {
    std::vector<int> cards;
    for (int value = 2; value <= 13; ++value) {
        if (value == kTen) continue;
        for (int deck = 0; deck < 4; ++deck) cards.push_back(Card(kHearts, value, deck));
    }
    for (int joker = 208; joker < 216; ++joker) cards.push_back(joker);
    cards.push_back(Card(kHearts, 1, 0));
    cards.push_back(Card(kHearts, 1, 1));
    cards.resize(static_cast<size_t>(length), -1);
    return cards;
}

}  // namespace rules_bench
