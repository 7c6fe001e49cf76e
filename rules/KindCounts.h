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
