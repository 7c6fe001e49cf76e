#pragma once
// Small helpers of play analysis over 64-entry card-count arrays (entry 0
// unused, as everywhere).
#include <algorithm>

#include "rules/CardCodes.h"
#include "rules/TrvkRecords.h"

// Number of cards in entries 1..63.
inline int CountTotal(const int* counts) { return SumInts(counts + 1, kKindCount - 1); }

inline void ClearCounts(int* counts) { std::fill(counts, counts + kKindCount, 0); }

// The one kind a count array holds, or -1 when it holds none or several.
inline int OnlyKind(const int* counts) {
    int kind = -1;
    for (int i = 1; i < kKindCount; ++i) {
        if (counts[i] == 0) continue;
        if (kind >= 0) return -1;
        kind = i;
    }
    return kind;
}

// Suit and value of a kind index. The game's stride is 14; dividing by the
// constant lets the compiler avoid a hardware division on the hot paths of
// the comparisons and searches.
struct KindParts {
    int suit;
    int value;
};
inline KindParts SplitKind(int kind, int stride) {
    if (stride == 14) return {kind / 14, kind % 14};
    return {kind / stride, kind % stride};
}

// Whether every kind held is held exactly unitSize times (and some kind is):
// the shape a tractor of that unit needs before any rule is asked.
inline bool HasUnitShape(const int* counts, int unitSize) {
    bool any = false;
    for (int i = 1; i < kKindCount; ++i) {
        if (counts[i] == 0) continue;
        if (counts[i] != unitSize) return false;
        any = true;
    }
    return any;
}
