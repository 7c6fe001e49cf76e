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
bool SimdUnrotatedAlpha(const Placement& p, const uint8_t* source, int64_t stride, bool full, uint32_t o8,
                        bool allowAvx2);

// Whether the vector forms below exist on this processor.
bool HasSimd();
// Bilinear samples of one source row pair for `count` output columns: each
// column's block offset from row and x fraction, the shared y fraction;
// eight at a time with AVX2 where allowed and present, else four at a time.
// Returns how many it stored at out, a multiple of four; the caller samples
// the rest.
int64_t SimdBilinearRun(const uint8_t* row, int64_t stride, const int32_t* offsets, const uint32_t* fractions,
                        int64_t count, uint32_t fy, uint8_t* out, bool allowAvx2);
// The bilinear sample of the 2 x 2 block at p (stride in pixels) with the
// 8-bit fractions fx and fy, exact to the scalar sampler. Inline, so that
// the samples of a row overlap in the pipeline.
#if defined(__SSE2__)
inline uint32_t SimdBilinear(const uint8_t* p, int64_t stride, uint32_t fx, uint32_t fy) {
    const uint32_t w11 = (fx * fy) >> 8, w10 = fx - w11, w01 = fy - w11;
    const uint32_t w00 = 256 - w10 - w01 - w11;
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride * 4)), zero);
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

// The weighted 2 x 2 block at p for the weights in lane K of top (w00 | w10
// << 16) and bottom (w01 | w11 << 16): left pixels' sums in the low half,
// right pixels' in the high half.
template <int K>
inline __m128i BilinearTerms(const uint8_t* p, int64_t stride, __m128i top, __m128i bottom) {
    const __m128i zero = _mm_setzero_si128();
    // Lane K everywhere, then [w00 x 4, w10 x 4] (and the bottom alike).
    __m128i wt = _mm_unpacklo_epi16(_mm_shuffle_epi32(top, _MM_SHUFFLE(K, K, K, K)),
                                    _mm_shuffle_epi32(top, _MM_SHUFFLE(K, K, K, K)));
    wt = _mm_shuffle_epi32(wt, _MM_SHUFFLE(1, 1, 0, 0));
    __m128i wb = _mm_unpacklo_epi16(_mm_shuffle_epi32(bottom, _MM_SHUFFLE(K, K, K, K)),
                                    _mm_shuffle_epi32(bottom, _MM_SHUFFLE(K, K, K, K)));
    wb = _mm_shuffle_epi32(wb, _MM_SHUFFLE(1, 1, 0, 0));
    const __m128i t = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride * 4)), zero);
    return _mm_add_epi16(_mm_mullo_epi16(t, wt), _mm_mullo_epi16(b, wb));
}

// Four samples of one source row pair: byte offsets of their blocks from
// row, their x fractions, the shared y fraction; four pixels stored at out.
// The weights of all four are computed at once, exactly as the scalar
// sampler computes each.
inline void SimdBilinearQuad(const uint8_t* row, int64_t stride, const int32_t* offsets, const uint32_t* fractions,
                             uint32_t fy, uint8_t* out) {
    const __m128i fx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fractions));
    const __m128i fyv = _mm_set1_epi32(int(fy));
    const __m128i w11 = _mm_srli_epi32(_mm_mullo_epi16(fx, fyv), 8);  // fx x fy < 65536
    const __m128i w10 = _mm_sub_epi32(fx, w11);
    const __m128i w01 = _mm_sub_epi32(fyv, w11);
    const __m128i w00 = _mm_sub_epi32(_mm_set1_epi32(256), _mm_add_epi32(_mm_add_epi32(w10, w01), w11));
    const __m128i top = _mm_or_si128(w00, _mm_slli_epi32(w10, 16));
    const __m128i bottom = _mm_or_si128(w01, _mm_slli_epi32(w11, 16));
    const __m128i a = BilinearTerms<0>(row + offsets[0], stride, top, bottom);
    const __m128i b = BilinearTerms<1>(row + offsets[1], stride, top, bottom);
    const __m128i c = BilinearTerms<2>(row + offsets[2], stride, top, bottom);
    const __m128i d = BilinearTerms<3>(row + offsets[3], stride, top, bottom);
    const __m128i ab = _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)), 8);
    const __m128i cd = _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(c, d), _mm_unpackhi_epi64(c, d)), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(ab, cd));
}
#else
inline void SimdBilinearQuad(const uint8_t*, int64_t, const int32_t*, const uint32_t*, uint32_t, uint8_t*) {}
inline uint32_t SimdBilinear(const uint8_t*, int64_t, uint32_t, uint32_t) { return 0; }
#endif

}  // namespace blit
