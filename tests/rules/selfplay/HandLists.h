#pragma once
// 54-entry hand and follow lists for the follow and hint tests.
#include <initializer_list>
#include <vector>

#include "tests/fixtures/rules/PlayCards.h"

namespace testing_support {

inline std::vector<int> Hand(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> hand = Join(parts);
    hand.resize(kHandCards, -1);
    return hand;
}

}  // namespace testing_support
