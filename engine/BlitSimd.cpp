#include "engine/BlitSimd.h"

#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace blit {

#if defined(__SSE2__)

namespace {

// Four pixels of the unrotated alpha rule at once. The 16-bit products
// s x w + d x (255 - w) stay below 65536, so the lanes hold them exactly.
template <bool Full>
inline __m128i AlphaFour(__m128i s, __m128i d, __m128i o8) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i colourMask = _mm_set1_epi32(0x00FFFFFF);
    const __m128i a = _mm_srli_epi32(s, 24);
    __m128i w = a;
    if constexpr (!Full) w = _mm_srli_epi32(_mm_mullo_epi16(a, o8), 8);
    const __m128i w16 = _mm_or_si128(w, _mm_slli_epi32(w, 16));
    const __m128i wLo = _mm_unpacklo_epi32(w16, w16);
    const __m128i wHi = _mm_unpackhi_epi32(w16, w16);
    const __m128i k255 = _mm_set1_epi16(255);
    const __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
    const __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
    const __m128i rLo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(sLo, wLo), _mm_mullo_epi16(dLo, _mm_sub_epi16(k255, wLo))), 8);
    const __m128i rHi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(sHi, wHi), _mm_mullo_epi16(dHi, _mm_sub_epi16(k255, wHi))), 8);
    const __m128i wTop = _mm_slli_epi32(w, 24);
    const __m128i t = _mm_and_si128(d, alphaMask);
    const __m128i blended = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(rLo, rHi), colourMask),
                                         _mm_max_epu8(wTop, t));
    const __m128i copied = _mm_or_si128(_mm_and_si128(s, colourMask), wTop);
    const __m128i undrawn = _mm_cmpeq_epi32(t, zero);
    __m128i result = _mm_or_si128(_mm_and_si128(undrawn, copied), _mm_andnot_si128(undrawn, blended));
    const __m128i clear = _mm_cmpeq_epi32(a, zero);
    return _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, result));
}

// One to three pixels into the low lanes of a vector, the rest zero.
inline __m128i LoadPixels(const uint8_t* p, int64_t n) {
    if (n == 2) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i first = n == 1 ? _mm_setzero_si128() : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i last = _mm_cvtsi32_si128(int(Load(p + (n - 1) * 4)));
    return n == 1 ? last : _mm_unpacklo_epi64(first, last);
}

inline void StorePixels(uint8_t* p, __m128i v, int64_t n) {
    if (n >= 2) _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    if (n == 1) Store(p, uint32_t(_mm_cvtsi128_si32(v)));
    if (n == 3) Store(p + 8, uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 8))));
}

// One row of n pixels, four at a time, then the last one to three.
template <bool Full>
inline void RowSse2(uint8_t* d, const uint8_t* s, int64_t n, __m128i o8v) {
    const __m128i alphaMask = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    const __m128i colourOnes = _mm_set1_epi32(0x00010101);
    for (; n >= 4; n -= 4, d += 16, s += 16) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i sa = _mm_and_si128(sv, alphaMask);
        if (Full && _mm_movemask_epi8(_mm_cmpeq_epi32(sa, alphaMask)) == 0xFFFF) {
            // All opaque: (s x 255) >> 8 is s - 1 for s > 0 and 0 for 0,
            // and the alpha max(255, t) stays 255; an undrawn pixel takes
            // s as it is. So subtract 1 from the colour bytes of the
            // pixels over drawn ones, saturating at 0.
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
            const __m128i undrawn = _mm_cmpeq_epi32(_mm_and_si128(dv, alphaMask), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                             _mm_subs_epu8(sv, _mm_andnot_si128(undrawn, colourOnes)));
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero)) == 0xFFFF) continue;  // all clear
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), AlphaFour<Full>(sv, dv, o8v));
    }
    if (n > 0) {
        // The last one to three pixels through the same rule; the padding
        // has alpha 0 and changes nothing. Loaded and stored in pieces, as
        // a copy through memory would stall the vector load behind it.
        const __m128i r = AlphaFour<Full>(LoadPixels(s, n), LoadPixels(d, n), o8v);
        StorePixels(d, r, n);
    }
}

// Eight pixels at a time where all eight are opaque or all clear (most of a
// sprite); mixed groups go through the four-pixel rule.
template <bool Full>
__attribute__((target("avx2"))) void RowAvx2(uint8_t* d, const uint8_t* s, int64_t n, __m128i o8v) {
    const __m256i alphaMask = _mm256_set1_epi32(int32_t(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colourOnes = _mm256_set1_epi32(0x00010101);
    for (; n >= 8; n -= 8, d += 32, s += 32) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const __m256i sa = _mm256_and_si256(sv, alphaMask);
        if (Full && _mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, alphaMask)) == -1) {
            const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
            const __m256i undrawn = _mm256_cmpeq_epi32(_mm256_and_si256(dv, alphaMask), zero);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                                _mm256_subs_epu8(sv, _mm256_andnot_si256(undrawn, colourOnes)));
            continue;
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, zero)) == -1) continue;
        RowSse2<Full>(d, s, 8, o8v);
    }
    RowSse2<Full>(d, s, n, o8v);
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

template <bool Full>
void Run(const Placement& p, const uint8_t* source, int64_t stride, uint32_t o8, bool wide) {
    int64_t i0, i1, j0, j1;
    VisibleSpan(p.x0, p.width, p.clip.left, p.clip.right, i0, i1);
    VisibleSpan(p.y0, p.height, p.clip.top, p.clip.bottom, j0, j1);
    const __m128i o8v = _mm_set1_epi32(int32_t(o8));
    const int64_t spanBytes = (i1 - i0) * 4;
    for (int64_t j = j0; j < j1; ++j) {
        uint8_t* d = p.target + ((p.y0 + j) * p.targetWidth + p.x0 + i0) * 4;
        const uint8_t* s = source + (j * stride + i0) * 4;
        // Target rows lie a whole frame row apart, too far for the hardware
        // prefetcher to follow; ask for the row three ahead in advance.
        if (j + 3 < j1) {
            const uint8_t* ahead = d + p.targetWidth * 12;
            for (int64_t b = 0; b < spanBytes + 63; b += 64) {
                _mm_prefetch(reinterpret_cast<const char*>(ahead + b), _MM_HINT_T0);
            }
        }
        if (wide) {
            RowAvx2<Full>(d, s, i1 - i0, o8v);
        } else {
            RowSse2<Full>(d, s, i1 - i0, o8v);
        }
    }
}

}  // namespace

bool HasSimd() { return true; }

bool SimdUnrotatedAlpha(const Placement& p, const uint8_t* source, int64_t stride, bool full,
                        uint32_t o8, bool allowAvx2) {
    const bool wide = allowAvx2 && HasAvx2();
    if (full) {
        Run<true>(p, source, stride, o8, wide);
    } else {
        Run<false>(p, source, stride, o8, wide);
    }
    return true;
}

#else

bool SimdUnrotatedAlpha(const Placement&, const uint8_t*, int64_t, bool, uint32_t, bool) { return false; }
bool HasSimd() { return false; }

#endif

}  // namespace blit
