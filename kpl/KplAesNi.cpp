// The AES-NI path: the round instructions, eight blocks in flight so the
// pipelined units stay busy (sixteen where VAES runs two blocks per
// register). Compiled for the instructions with function attributes and
// reached only after run-time checks.
#include <cpuid.h>
#include <immintrin.h>

#include <cstring>

#include "kpl/KplAesPaths.h"

#define TRVK_AESNI __attribute__((target("aes,sse4.1")))
#define TRVK_VAES __attribute__((target("vaes,avx2,aes,sse4.1")))

namespace kpl_aes {

// Read from CPUID leaf 1 (ECX bit 25 AES, bit 19 SSE4.1): clang's
// __builtin_cpu_supports does not know "aes".
bool HasAesNi() {
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
        return (c & (1u << 25)) != 0 && (c & (1u << 19)) != 0;
    }();
    return has;
}

namespace {

constexpr size_t kInFlight = 8;

// With VAES each of the eight registers carries two blocks. Not every
// compiler's __builtin_cpu_supports knows VAES, so its CPUID bit (leaf 7,
// ECX bit 9) is read directly; AVX2 brings the operating system's YMM check.
bool HasVaes() {
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!HasAesNi() || !__builtin_cpu_supports("avx2")) return false;
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
        return (c & (1u << 9)) != 0;
    }();
    return has;
}

template <bool kDecrypt>
TRVK_VAES size_t RunWide(const uint8_t (*keys)[16], int rounds, const uint8_t* in, uint8_t* out, size_t blocks) {
    constexpr size_t kBlocks = 2 * kInFlight;
    __m256i k[15];
    for (int r = 0; r <= rounds; ++r) {
        k[r] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keys[r])));
    }
    size_t i = 0;
    for (; i + kBlocks <= blocks; i += kBlocks) {
        __m256i b[kInFlight];
#pragma GCC unroll 8
        for (size_t j = 0; j < kInFlight; ++j) {
            b[j] = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 16 * (i + 2 * j))), k[0]);
        }
        for (int r = 1; r < rounds; ++r) {
#pragma GCC unroll 8
            for (size_t j = 0; j < kInFlight; ++j) {
                b[j] = kDecrypt ? _mm256_aesdec_epi128(b[j], k[r]) : _mm256_aesenc_epi128(b[j], k[r]);
            }
        }
#pragma GCC unroll 8
        for (size_t j = 0; j < kInFlight; ++j) {
            b[j] = kDecrypt ? _mm256_aesdeclast_epi128(b[j], k[rounds]) : _mm256_aesenclast_epi128(b[j], k[rounds]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * (i + 2 * j)), b[j]);
        }
    }
    return i;
}

TRVK_AESNI inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
TRVK_AESNI inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// kN blocks from in to out with their rounds interleaved (in may be out).
template <bool kDecrypt, size_t kN>
TRVK_AESNI inline void Group(const __m128i* k, int rounds, const uint8_t* in, uint8_t* out) {
    __m128i b[kN];
#pragma GCC unroll 8
    for (size_t j = 0; j < kN; ++j) b[j] = _mm_xor_si128(Load(in + 16 * j), k[0]);
    for (int r = 1; r < rounds; ++r) {
#pragma GCC unroll 8
        for (size_t j = 0; j < kN; ++j) b[j] = kDecrypt ? _mm_aesdec_si128(b[j], k[r]) : _mm_aesenc_si128(b[j], k[r]);
    }
#pragma GCC unroll 8
    for (size_t j = 0; j < kN; ++j) {
        b[j] = kDecrypt ? _mm_aesdeclast_si128(b[j], k[rounds]) : _mm_aesenclast_si128(b[j], k[rounds]);
        Store(out + 16 * j, b[j]);
    }
}

// The last few blocks, 2 to 7, through a group on a copy: one after another,
// each would wait out the whole latency of its rounds, which a group of four
// or eight takes about once.
template <bool kDecrypt>
TRVK_AESNI void RunRest(const __m128i* k, int rounds, const uint8_t* in, uint8_t* out, size_t blocks) {
    alignas(16) uint8_t group[kInFlight * 16];
    std::memcpy(group, in, 16 * blocks);
    if (blocks <= kInFlight / 2) {
        Group<kDecrypt, kInFlight / 2>(k, rounds, group, group);
    } else {
        Group<kDecrypt, kInFlight>(k, rounds, group, group);
    }
    std::memcpy(out, group, 16 * blocks);
}

template <bool kDecrypt>
TRVK_AESNI void Run(const uint8_t (*keys)[16], int rounds, const uint8_t* in, uint8_t* out, size_t blocks) {
    size_t i = HasVaes() ? RunWide<kDecrypt>(keys, rounds, in, out, blocks) : 0;
    __m128i k[15];
    for (int r = 0; r <= rounds; ++r) k[r] = Load(keys[r]);
    for (; i + kInFlight <= blocks; i += kInFlight) Group<kDecrypt, kInFlight>(k, rounds, in + 16 * i, out + 16 * i);
    if (blocks - i >= 2) {
        RunRest<kDecrypt>(k, rounds, in + 16 * i, out + 16 * i, blocks - i);
        return;
    }
    if (i < blocks) {
        __m128i b = _mm_xor_si128(Load(in + 16 * i), k[0]);
        for (int r = 1; r < rounds; ++r) b = kDecrypt ? _mm_aesdec_si128(b, k[r]) : _mm_aesenc_si128(b, k[r]);
        b = kDecrypt ? _mm_aesdeclast_si128(b, k[rounds]) : _mm_aesenclast_si128(b, k[rounds]);
        Store(out + 16 * i, b);
    }
}

}  // namespace

TRVK_AESNI void AesNiEncrypt(const uint8_t (*keys)[16], int rounds, const uint8_t* in, uint8_t* out, size_t blocks) {
    Run<false>(keys, rounds, in, out, blocks);
}

TRVK_AESNI void AesNiDecrypt(const uint8_t (*keys)[16], int rounds, const uint8_t* in, uint8_t* out, size_t blocks) {
    Run<true>(keys, rounds, in, out, blocks);
}

// With all four columns equal, ShiftRows moves nothing, so the last round
// with a zero key is SubBytes alone.
TRVK_AESNI uint32_t AesNiSubWord(uint32_t word) {
    const __m128i s = _mm_aesenclast_si128(_mm_set1_epi32(static_cast<int>(word)), _mm_setzero_si128());
    return static_cast<uint32_t>(_mm_cvtsi128_si32(s));
}

TRVK_AESNI void AesNiInvMixColumns(uint8_t* block) { Store(block, _mm_aesimc_si128(Load(block))); }

}  // namespace kpl_aes
