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
    const __m128i rLo =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sLo, wLo), _mm_mullo_epi16(dLo, _mm_sub_epi16(k255, wLo))), 8);
    const __m128i rHi =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sHi, wHi), _mm_mullo_epi16(dHi, _mm_sub_epi16(k255, wHi))), 8);
    const __m128i wTop = _mm_slli_epi32(w, 24);
    const __m128i t = _mm_and_si128(d, alphaMask);
    const __m128i blended = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(rLo, rHi), colourMask), _mm_max_epu8(wTop, t));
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
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_subs_epu8(sv, _mm_andnot_si128(undrawn, colourOnes)));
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

__attribute__((target("avx2"), always_inline)) inline __m256i Load8(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Two pixels at lo into the low half, two at hi into the high half.
__attribute__((target("avx2"), always_inline)) inline __m256i LoadTwoPairs(const uint8_t* lo, const uint8_t* hi) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lo))),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(hi)), 1);
}

// The AVX2 loop's constants, built once per draw.
struct Avx2Constants {
    __m256i alphaMask, colourOnes, k255, o8, alphaLo, alphaHi;
};

__attribute__((target("avx2"))) Avx2Constants MakeAvx2Constants(uint32_t o8) {
    Avx2Constants k;
    k.alphaMask = _mm256_set1_epi32(int32_t(0xFF000000u));
    k.colourOnes = _mm256_set1_epi32(0x00010101);
    k.k255 = _mm256_set1_epi16(255);
    k.o8 = _mm256_set1_epi16(int16_t(o8));
    // Each pixel's alpha byte into its four 16-bit lanes, for the pixels the
    // low and the high unpack of a 128-bit half hold.
    const int8_t z = -128;
    k.alphaLo = _mm256_setr_epi8(3, z, 3, z, 3, z, 3, z, 7, z, 7, z, 7, z, 7, z,  //
                                 3, z, 3, z, 3, z, 3, z, 7, z, 7, z, 7, z, 7, z);
    k.alphaHi = _mm256_setr_epi8(11, z, 11, z, 11, z, 11, z, 15, z, 15, z, 15, z, 15, z,  //
                                 11, z, 11, z, 11, z, 11, z, 15, z, 15, z, 15, z, 15, z);
    return k;
}

// Eight pixels of the unrotated alpha rule without a branch: the weight
// spread over each pixel's lanes, every byte blended, then the undrawn,
// clear and alpha choices made with masks. The 16-bit sums s x w + d x
// (255 - w) stay below 65536.
template <bool Full>
__attribute__((target("avx2"), always_inline)) inline __m256i AlphaEight(__m256i s, __m256i d, const Avx2Constants& k) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i wLo = _mm256_shuffle_epi8(s, k.alphaLo);
    __m256i wHi = _mm256_shuffle_epi8(s, k.alphaHi);
    if constexpr (!Full) {
        wLo = _mm256_srli_epi16(_mm256_mullo_epi16(wLo, k.o8), 8);
        wHi = _mm256_srli_epi16(_mm256_mullo_epi16(wHi, k.o8), 8);
    }
    const __m256i rLo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), wLo),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(k.k255, wLo))),
        8);
    const __m256i rHi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), wHi),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(k.k255, wHi))),
        8);
    // The weight as a byte is the alpha itself at full opacity.
    const __m256i w = Full ? s : _mm256_packus_epi16(wLo, wHi);
    const __m256i alpha = _mm256_and_si256(_mm256_max_epu8(w, d), k.alphaMask);
    const __m256i undrawn = _mm256_cmpeq_epi32(_mm256_and_si256(d, k.alphaMask), zero);
    const __m256i colour = _mm256_blendv_epi8(_mm256_packus_epi16(rLo, rHi), s, undrawn);
    const __m256i result = _mm256_or_si256(_mm256_andnot_si256(k.alphaMask, colour), alpha);
    const __m256i clear = _mm256_cmpeq_epi32(_mm256_and_si256(s, k.alphaMask), zero);
    return _mm256_blendv_epi8(result, d, clear);
}

// Eight opaque pixels at full opacity: one saturating subtract, as in the
// four-pixel loop.
__attribute__((target("avx2"), always_inline)) inline __m256i OpaqueEight(__m256i s, __m256i d,
                                                                          const Avx2Constants& k) {
    const __m256i undrawn = _mm256_cmpeq_epi32(_mm256_and_si256(d, k.alphaMask), _mm256_setzero_si256());
    return _mm256_subs_epu8(s, _mm256_andnot_si256(undrawn, k.colourOnes));
}

// Whether a group of eight needs writing, and what: an opaque group at full
// opacity takes OpaqueEight, a clear one changes nothing, the rest take the
// whole rule.
template <bool Full>
__attribute__((target("avx2"), always_inline)) inline bool GroupEight(__m256i s, __m256i d, const Avx2Constants& k,
                                                                      __m256i& out) {
    if (_mm256_testz_si256(s, k.alphaMask)) return false;
    if (Full && _mm256_testc_si256(s, k.alphaMask)) {  // every alpha byte 255
        out = OpaqueEight(s, d, k);
        return true;
    }
    out = AlphaEight<Full>(s, d, k);
    return true;
}

// One row of n >= 8 pixels, eight at a time. The last eight are worked out
// first, from the target as it was, and stored last: they may overlap the
// group before them, whose stored pixels they then write again unchanged.
template <bool Full>
__attribute__((target("avx2"), always_inline)) inline void RowAvx2(uint8_t* d, const uint8_t* s, int64_t n,
                                                                   const Avx2Constants& k) {
    const int64_t last = (n - 8) * 4;
    __m256i lastOut;
    const bool storeLast = GroupEight<Full>(Load8(s + last), Load8(d + last), k, lastOut);
    int64_t i = 0;
    // Two groups a step where both are opaque (most of a sprite's face).
    for (; Full && i + 32 < last; i += 64) {
        const __m256i s0 = Load8(s + i), s1 = Load8(s + i + 32);
        if (_mm256_testc_si256(_mm256_and_si256(s0, s1), k.alphaMask)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), OpaqueEight(s0, Load8(d + i), k));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 32), OpaqueEight(s1, Load8(d + i + 32), k));
            continue;
        }
        __m256i out;
        if (GroupEight<Full>(s0, Load8(d + i), k, out)) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), out);
        if (GroupEight<Full>(s1, Load8(d + i + 32), k, out)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 32), out);
        }
    }
    for (; i < last; i += 32) {
        __m256i out;
        if (GroupEight<Full>(Load8(s + i), Load8(d + i), k, out)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), out);
        }
    }
    if (storeLast) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + last), lastOut);
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Target rows lie a whole frame row apart, too far for the hardware
// prefetcher to follow, and the rows a draw starts on are rarely cached: the
// walks ask for the first rows before they start and for each row this many
// ahead of the one they draw (fewer left the loop waiting on its first load
// of every row).
// The helpers are always inlined: inlined at the compiler's choice into the
// AVX2 walk, they lost their prefetch instructions.
constexpr int64_t kPrefetchRows = 8;

__attribute__((always_inline)) inline void PrefetchSpan(const uint8_t* row, int64_t bytes) {
    for (int64_t b = 0; b < bytes + 63; b += 64) _mm_prefetch(reinterpret_cast<const char*>(row + b), _MM_HINT_T0);
}

// d is the first of the rows [j0, j1) a walk draws, bytes of each.
__attribute__((always_inline)) inline void PrefetchFirstRows(const Placement& p, const uint8_t* d, int64_t j0,
                                                             int64_t j1, int64_t bytes) {
    for (int64_t j = j0; j < std::min(j0 + kPrefetchRows, j1); ++j) {
        PrefetchSpan(d + (j - j0) * p.targetWidth * 4, bytes);
    }
}

// d is row j of the walk.
__attribute__((always_inline)) inline void PrefetchRowAhead(const Placement& p, const uint8_t* d, int64_t j, int64_t j1,
                                                            int64_t bytes) {
    if (j + kPrefetchRows < j1) PrefetchSpan(d + kPrefetchRows * p.targetWidth * 4, bytes);
}

template <bool Full>
void RunSse2(const Placement& p, const uint8_t* source, int64_t stride, uint32_t o8) {
    int64_t i0, i1, j0, j1;
    VisibleSpan(p.x0, p.width, p.clip.left, p.clip.right, i0, i1);
    VisibleSpan(p.y0, p.height, p.clip.top, p.clip.bottom, j0, j1);
    const __m128i o8v = _mm_set1_epi32(int32_t(o8));
    PrefetchFirstRows(p, p.target + ((p.y0 + j0) * p.targetWidth + p.x0 + i0) * 4, j0, j1, (i1 - i0) * 4);
    for (int64_t j = j0; j < j1; ++j) {
        uint8_t* d = p.target + ((p.y0 + j) * p.targetWidth + p.x0 + i0) * 4;
        PrefetchRowAhead(p, d, j, j1, (i1 - i0) * 4);
        RowSse2<Full>(d, source + (j * stride + i0) * 4, i1 - i0, o8v);
    }
}

// The same walk with the eight-pixel rows; spans narrower than eight take
// the four-pixel row.
template <bool Full>
__attribute__((target("avx2"))) void RunAvx2(const Placement& p, const uint8_t* source, int64_t stride, uint32_t o8) {
    int64_t i0, i1, j0, j1;
    VisibleSpan(p.x0, p.width, p.clip.left, p.clip.right, i0, i1);
    VisibleSpan(p.y0, p.height, p.clip.top, p.clip.bottom, j0, j1);
    const int64_t n = i1 - i0;
    if (n < 8) {
        RunSse2<Full>(p, source, stride, o8);
        return;
    }
    const Avx2Constants k = MakeAvx2Constants(o8);
    uint8_t* d = p.target + ((p.y0 + j0) * p.targetWidth + p.x0 + i0) * 4;
    const uint8_t* s = source + (j0 * stride + i0) * 4;
    PrefetchFirstRows(p, d, j0, j1, n * 4);
    for (int64_t j = j0; j < j1; ++j, d += p.targetWidth * 4, s += stride * 4) {
        PrefetchRowAhead(p, d, j, j1, n * 4);
        RowAvx2<Full>(d, s, n, k);
    }
}

// Eight bilinear samples of one row pair. Each 256-bit step takes sample q
// in its low half and q + 4 in its high half: the pair (p00, p10) of each
// becomes 16-bit lanes b0 b1 g0 g1 r0 r1 a0 a1, and one multiply-add with
// (w00, w10) gives the four channel sums of the top row (the bottom row
// alike with (w01, w11)). The sums are the scalar sampler's, at most 255 x
// 256, shifted by 8 and packed back into pixel order.
template <int Q>
__attribute__((target("avx2"), always_inline)) inline __m256i BilinearPair(const uint8_t* row, int64_t stride,
                                                                           const int32_t* offsets, __m256i top,
                                                                           __m256i bottom, __m256i pairs) {
    const uint8_t* a = row + offsets[Q];
    const uint8_t* b = row + offsets[Q + 4];
    const __m256i t = _mm256_shuffle_epi8(LoadTwoPairs(a, b), pairs);
    const __m256i u = _mm256_shuffle_epi8(LoadTwoPairs(a + stride * 4, b + stride * 4), pairs);
    constexpr int kLane = Q * 0x55;
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(t, _mm256_shuffle_epi32(top, kLane)),
                                         _mm256_madd_epi16(u, _mm256_shuffle_epi32(bottom, kLane)));
    return _mm256_srli_epi32(sum, 8);
}

__attribute__((target("avx2"))) int64_t BilinearRunAvx2(const uint8_t* row, int64_t stride, const int32_t* offsets,
                                                        const uint32_t* fractions, int64_t count, uint32_t fy,
                                                        uint8_t* out) {
    const int8_t z = -128;
    const __m256i pairs = _mm256_setr_epi8(0, z, 4, z, 1, z, 5, z, 2, z, 6, z, 3, z, 7, z,  //
                                           0, z, 4, z, 1, z, 5, z, 2, z, 6, z, 3, z, 7, z);
    const __m256i fyv = _mm256_set1_epi32(int32_t(fy));
    const __m256i w256 = _mm256_set1_epi32(256);
    int64_t i = 0;
    for (; i + 8 <= count; i += 8, out += 32) {
        // The weights of all eight as the scalar sampler computes each;
        // fx x fy < 65536, so the 16-bit product is exact.
        const __m256i fx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fractions + i));
        const __m256i w11 = _mm256_srli_epi32(_mm256_mullo_epi16(fx, fyv), 8);
        const __m256i w10 = _mm256_sub_epi32(fx, w11);
        const __m256i w01 = _mm256_sub_epi32(fyv, w11);
        const __m256i w00 = _mm256_add_epi32(_mm256_sub_epi32(w256, _mm256_add_epi32(fx, fyv)), w11);
        const __m256i top = _mm256_or_si256(w00, _mm256_slli_epi32(w10, 16));
        const __m256i bottom = _mm256_or_si256(w01, _mm256_slli_epi32(w11, 16));
        const int32_t* at = offsets + i;
        const __m256i r0 = BilinearPair<0>(row, stride, at, top, bottom, pairs);
        const __m256i r1 = BilinearPair<1>(row, stride, at, top, bottom, pairs);
        const __m256i r2 = BilinearPair<2>(row, stride, at, top, bottom, pairs);
        const __m256i r3 = BilinearPair<3>(row, stride, at, top, bottom, pairs);
        const __m256i packed = _mm256_packus_epi16(_mm256_packus_epi32(r0, r1), _mm256_packus_epi32(r2, r3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
    }
    return i;
}

}  // namespace

bool HasSimd() { return true; }

int64_t SimdBilinearRun(const uint8_t* row, int64_t stride, const int32_t* offsets, const uint32_t* fractions,
                        int64_t count, uint32_t fy, uint8_t* out, bool allowAvx2) {
    int64_t i = allowAvx2 && HasAvx2() ? BilinearRunAvx2(row, stride, offsets, fractions, count, fy, out) : 0;
    for (; i + 4 <= count; i += 4) SimdBilinearQuad(row, stride, offsets + i, fractions + i, fy, out + i * 4);
    return i;
}

bool SimdUnrotatedAlpha(const Placement& p, const uint8_t* source, int64_t stride, bool full, uint32_t o8,
                        bool allowAvx2) {
    if (allowAvx2 && HasAvx2()) {
        full ? RunAvx2<true>(p, source, stride, o8) : RunAvx2<false>(p, source, stride, o8);
    } else {
        full ? RunSse2<true>(p, source, stride, o8) : RunSse2<false>(p, source, stride, o8);
    }
    return true;
}

#else

bool SimdUnrotatedAlpha(const Placement&, const uint8_t*, int64_t, bool, uint32_t, bool) { return false; }
bool HasSimd() { return false; }
int64_t SimdBilinearRun(const uint8_t*, int64_t, const int32_t*, const uint32_t*, int64_t, uint32_t, uint8_t*, bool) {
    return 0;
}

#endif

}  // namespace blit
