#pragma once
// What a table's follow rules ask again and again while a trick is led,
// each kept with the inputs it came from and used only when they are the
// same again: the lead's play type and combinations (one lead, asked by the
// hint and the check of every follower) and the hand's combinations for
// that lead (the hint's fill and the hint's own check break up the same
// hand). Besides the count arrays, an answer depends on the lead's class
// and the rules' state; the table's minimum units and kind stride are fixed
// for its life.
#include <cstring>

#include "rules/CardTable.h"
#include "rules/CombinationLists.h"

struct FollowMemo {
    struct Key {
        int leadClass = 0;
        RulesState state;
        bool operator==(const Key&) const = default;
    };
    static bool Same(const int* a, const int* b) { return std::memcmp(a, b, sizeof(int) * kKindCount) == 0; }

    struct Lead {
        bool known = false;
        Key key;
        int counts[kKindCount];
        int type = 0;
        CombinationLists lists;
    } lead;

    // Broken up for lead type `leadType`, before any demand takes from it.
    struct Hand {
        bool known = false;
        Key key;
        int leadType = 0;
        int counts[kKindCount];
        CombinationLists lists;
    } hand;
};
