#pragma once
// The card records a chair holds in hand, found by state and owner: the
// hand list, the play's count of the hand and the picking of cards by kind
// all walk the 216 records for them.
//
// A hand is a quarter of the records in no order, so a branch per record
// guesses wrong at most of its cards; the walk compares the state and owner
// words of eight records at once (SSE2) and leaves a bit per match.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rules/TrvkRecords.h"

// State and owner of a record side by side, compared as one word.
static_assert(offsetof(CardRecord, owner) == offsetof(CardRecord, state) + 4);
inline uint64_t StateAndOwner(const CardRecord& r) {
    uint64_t word;
    std::memcpy(&word, &r.state, sizeof(word));
    return word;
}
inline uint64_t InHandOf(int chair) {
    return static_cast<uint64_t>(static_cast<uint32_t>(chair)) << 32 | static_cast<uint32_t>(CARD_IN_HAND);
}

// The matches of a walk: two bits per record, 32 records a word; record i
// matched when bit 2 (i % 32) of word i / 32 is set (its odd bits are 0).
struct RecordMatches {
    static constexpr int kWords = (kTrvkCards + 31) / 32;
    uint64_t words[kWords];

    // Calls visit(record index) for each match, in record order, while it
    // returns true.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (int w = 0; w < kWords; ++w) {
            for (uint64_t m = words[w]; m; m &= m - 1) {
                if (!visit(32 * w + std::countr_zero(m) / 2)) return;
            }
        }
    }
};

namespace hand_records_detail {

// The records whose state and owner words are `wanted`; with kStateOnly,
// the records whose state word is.
template <bool kStateOnly>
inline RecordMatches MatchWords(const CardRecord* records, uint64_t wanted) {
    constexpr uint64_t kMask = kStateOnly ? 0xffffffffu : ~uint64_t{0};
    RecordMatches matches{};
    int i = 0;
#if defined(__SSE2__)
    static_assert(kTrvkCards % 8 == 0);
    const __m128i want = _mm_set1_epi64x(static_cast<long long>(wanted));
    // Two records' words, compared: all ones in both lanes of a match.
    auto pair = [&](int at) {
        const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&records[at].state));
        const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&records[at + 1].state));
        __m128i words = _mm_unpacklo_epi64(low, high);
        if constexpr (kStateOnly) words = _mm_and_si128(words, _mm_set1_epi64x(static_cast<long long>(kMask)));
        return _mm_cmpeq_epi32(words, want);
    };
    for (; i + 8 <= kTrvkCards; i += 8) {
        // Eight records' state and owner answers as sixteen bytes, then bits.
        const __m128i four = _mm_packs_epi32(pair(i), pair(i + 2));
        const __m128i next = _mm_packs_epi32(pair(i + 4), pair(i + 6));
        uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(four, next)));
        bits &= (bits >> 1) & 0x5555u;  // state and owner both
        matches.words[i / 32] |= static_cast<uint64_t>(bits) << (2 * (i % 32));
    }
#endif
    for (; i < kTrvkCards; ++i) {
        matches.words[i / 32] |= static_cast<uint64_t>((StateAndOwner(records[i]) & kMask) == wanted) << (2 * (i % 32));
    }
    return matches;
}

}  // namespace hand_records_detail

// The records whose state and owner words are `wanted`.
inline RecordMatches MatchRecords(const CardRecord* records, uint64_t wanted) {
    return hand_records_detail::MatchWords<false>(records, wanted);
}

// The records in `state`, whoever owns them.
inline RecordMatches MatchStates(const CardRecord* records, int state) {
    return hand_records_detail::MatchWords<true>(records, static_cast<uint32_t>(state));
}
