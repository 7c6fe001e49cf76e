#pragma once
// Small helpers of play analysis over 64-entry card-count arrays (entry 0
// unused, as everywhere).
#include <algorithm>
#include <bit>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rules/CardCodes.h"
#include "rules/TrvkRecords.h"

// Number of cards in entries 1..63. Inline, and over all 64 entries less
// entry 0, a loop the compiler turns into four adds a step: every search
// step asks it.
inline int CountTotal(const int* counts) {
    int total = 0;
    for (int i = 0; i < kKindCount; ++i) total += counts[i];
    return total - counts[0];
}

inline void ClearCounts(int* counts) { std::fill(counts, counts + kKindCount, 0); }

#if defined(__SSE2__)
// The answers of a compare over sixteen counters (lanes of all ones or of
// zeros), packed down to one bit each; the packs saturate, so no answer
// changes on the way.
template <typename Compare>
inline uint64_t SixteenAnswers(const int* counts, Compare compare) {
    auto answer = [&](int at) { return compare(_mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + at))); };
    const __m128i low = _mm_packs_epi32(answer(0), answer(4));
    const __m128i high = _mm_packs_epi32(answer(8), answer(12));
    return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high))));
}
#endif

// The kinds 1..63 whose counter is not 0, as bits (1 << kind).
inline uint64_t NonZeroKinds(const int* counts) {
    uint64_t held = 0;
#if defined(__SSE2__)
    // Sixteen counters a step: compare with zero, keep one bit per counter.
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < kKindCount; i += 16) {
        const uint64_t zeros = SixteenAnswers(counts + i, [&](__m128i v) { return _mm_cmpeq_epi32(v, zero); });
        held |= (~zeros & 0xffff) << i;
    }
#else
    for (int i = 0; i < kKindCount; ++i) held |= static_cast<uint64_t>(counts[i] != 0) << i;
#endif
    return held & ~uint64_t{1};
}

// Whether the mask has at least n bits set (without the POPCNT the
// baseline x86-64 target lacks, which would make std::popcount a call).
inline bool HasAtLeastBits(uint64_t mask, int n) {
    for (int i = 0; i < n; ++i) {
        if (mask == 0) return false;
        mask &= mask - 1;
    }
    return true;
}

// Of the kinds (bits, 1 << kind), those holding cards, at least `minimum`.
inline uint64_t KindsHeld(const int* counts, uint64_t kinds, int minimum) {
    uint64_t held = 0;
#if defined(__SSE2__)
    if (minimum >= 1) {
        // At least `minimum` (1 or more) is also not 0.
        const __m128i below = _mm_set1_epi32(minimum - 1);
        for (int i = 0; i < kKindCount; i += 16) {
            held |= SixteenAnswers(counts + i, [&](__m128i v) { return _mm_cmpgt_epi32(v, below); }) << i;
        }
        return held & kinds;
    }
#endif
    for (uint64_t m = kinds; m; m &= m - 1) {
        const int kind = std::countr_zero(m);
        if (counts[kind] != 0 && counts[kind] >= minimum) held |= uint64_t{1} << kind;
    }
    return held;
}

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
