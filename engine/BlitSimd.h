#pragma once
// Vector forms of the blitter's busiest loop, exact to the scalar
// reference in BlitLoops.h. Only the blitter includes it.
#include <cstdint>

#include "engine/BlitLoops.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace blit {

// The unrotated alpha loop for true-colour sources without a matte, on
// SSE2, or AVX2 where allowed and the processor has it (chosen at run
// time). False when this processor has no vector form (the caller then runs
// the scalar loop).
bool SimdUnrotatedAlpha(const Placement& p, const uint8_t* source, int64_t stride, bool full,
                        uint32_t o8, bool allowAvx2);

// Whether the vector forms below exist on this processor.
bool HasSimd();
// The bilinear sample of the 2 x 2 block at p (stride in pixels) with the
// 8-bit fractions fx and fy, exact to the scalar sampler. Inline, so that
// the samples of a row overlap in the pipeline.
#if defined(__SSE2__)
inline uint32_t SimdBilinear(const uint8_t* p, int64_t stride, uint32_t fx, uint32_t fy) {
    const uint32_t w11 = (fx * fy) >> 8, w10 = fx - w11, w01 = fy - w11;
    const uint32_t w00 = 256 - w10 - w01 - w11;
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    const __m128i bottom =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride * 4)), zero);
    // [w00 x 4, w10 x 4] and [w01 x 4, w11 x 4] as 16-bit lanes.
    __m128i wTop = _mm_cvtsi32_si128(int(w00 | w10 << 16));
    wTop = _mm_unpacklo_epi16(wTop, wTop);
    wTop = _mm_unpacklo_epi32(wTop, wTop);
    __m128i wBottom = _mm_cvtsi32_si128(int(w01 | w11 << 16));
    wBottom = _mm_unpacklo_epi16(wBottom, wBottom);
    wBottom = _mm_unpacklo_epi32(wBottom, wBottom);
    // Each lane sums at most 255 x 256: exact in 16 bits.
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(top, wTop), _mm_mullo_epi16(bottom, wBottom));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    sum = _mm_srli_epi16(sum, 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
}

// Two samples at once, at pa and pb with fractions (fxa, fy) and (fxb, fy),
// stored as two pixels at out; each exact to the scalar sampler.
inline void SimdBilinearPair(const uint8_t* pa, const uint8_t* pb, int64_t stride, uint32_t fxa,
                             uint32_t fxb, uint32_t fy, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    auto weighted = [&](const uint8_t* p, uint32_t fx) {
        const uint32_t w11 = (fx * fy) >> 8, w10 = fx - w11, w01 = fy - w11;
        const uint32_t w00 = 256 - w10 - w01 - w11;
        const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
        const __m128i bottom =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride * 4)), zero);
        __m128i wTop = _mm_cvtsi32_si128(int(w00 | w10 << 16));
        wTop = _mm_unpacklo_epi32(_mm_unpacklo_epi16(wTop, wTop), _mm_unpacklo_epi16(wTop, wTop));
        __m128i wBottom = _mm_cvtsi32_si128(int(w01 | w11 << 16));
        wBottom = _mm_unpacklo_epi32(_mm_unpacklo_epi16(wBottom, wBottom), _mm_unpacklo_epi16(wBottom, wBottom));
        return _mm_add_epi16(_mm_mullo_epi16(top, wTop), _mm_mullo_epi16(bottom, wBottom));
    };
    const __m128i a = weighted(pa, fxa), b = weighted(pb, fxb);
    // Low halves: the left pixels of each block; high halves: the right ones.
    __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
    sum = _mm_srli_epi16(sum, 8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(sum, zero));
}
#else
inline uint32_t SimdBilinear(const uint8_t*, int64_t, uint32_t, uint32_t) { return 0; }
inline void SimdBilinearPair(const uint8_t*, const uint8_t*, int64_t, uint32_t, uint32_t, uint32_t, uint8_t*) {}
#endif

}  // namespace blit
