// The portable AES path. Constant time: no table is indexed by key or data.
// SubBytes runs as a circuit over bit planes (inversion in GF(2^8) by an
// addition chain, then the affine map) on four blocks at once; ShiftRows,
// MixColumns and AddRoundKey work on bytes with shifts and masks only.
#include <cstring>
#include <initializer_list>

#include "kpl/KplAesPaths.h"

namespace kpl_aes {
namespace {

constexpr size_t kBatchBlocks = 4;  // 64 bytes: one bit of each byte per plane bit
constexpr size_t kBatchBytes = kBatchBlocks * 16;

using Planes = uint64_t[8];

// Transposes an 8x8 bit matrix held as 8 bytes (row i = byte i, column j =
// bit j): bit j of byte i becomes bit i of byte j.
inline uint64_t Transpose8x8(uint64_t x) {
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
    x ^= t ^ (t << 28);
    return x;
}

// Transposes 8 words as an 8x8 matrix of bytes: byte b of word k becomes
// byte k of word b.
inline void TransposeBytes(uint64_t t[8]) {
    for (int k = 0; k < 4; ++k) {
        const uint64_t x = t[k], y = t[k + 4];
        t[k] = (x & 0x00000000FFFFFFFFULL) | (y << 32);
        t[k + 4] = (x >> 32) | (y & 0xFFFFFFFF00000000ULL);
    }
    for (int k : {0, 1, 4, 5}) {
        const uint64_t x = t[k], y = t[k + 2];
        t[k] = (x & 0x0000FFFF0000FFFFULL) | ((y & 0x0000FFFF0000FFFFULL) << 16);
        t[k + 2] = ((x >> 16) & 0x0000FFFF0000FFFFULL) | (y & 0xFFFF0000FFFF0000ULL);
    }
    for (int k = 0; k < 8; k += 2) {
        const uint64_t x = t[k], y = t[k + 1];
        t[k] = (x & 0x00FF00FF00FF00FFULL) | ((y & 0x00FF00FF00FF00FFULL) << 8);
        t[k + 1] = ((x >> 8) & 0x00FF00FF00FF00FFULL) | (y & 0xFF00FF00FF00FF00ULL);
    }
}

// Plane b, bit j = bit b of byte j.
void ToPlanes(const uint8_t* bytes, Planes p) {
    for (int k = 0; k < 8; ++k) {
        uint64_t w;
        std::memcpy(&w, bytes + 8 * k, 8);
        p[k] = Transpose8x8(w);  // byte b holds bit b of bytes 8k..8k+7
    }
    TransposeBytes(p);
}

void FromPlanes(const Planes p, uint8_t* bytes) {
    uint64_t t[8];
    for (int k = 0; k < 8; ++k) t[k] = p[k];
    TransposeBytes(t);
    for (int k = 0; k < 8; ++k) {
        const uint64_t w = Transpose8x8(t[k]);
        std::memcpy(bytes + 8 * k, &w, 8);
    }
}

// Schoolbook product of the planes, reduced modulo x^8 + x^4 + x^3 + x + 1.
// Written out so every coefficient stays in a register.
void GfMul(const Planes a, const Planes b, Planes r) {
    const uint64_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5], a6 = a[6], a7 = a[7];
    const uint64_t b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3], b4 = b[4], b5 = b[5], b6 = b[6], b7 = b[7];
    uint64_t p0 = (a0 & b0);
    uint64_t p1 = (a0 & b1) ^ (a1 & b0);
    uint64_t p2 = (a0 & b2) ^ (a1 & b1) ^ (a2 & b0);
    uint64_t p3 = (a0 & b3) ^ (a1 & b2) ^ (a2 & b1) ^ (a3 & b0);
    uint64_t p4 = (a0 & b4) ^ (a1 & b3) ^ (a2 & b2) ^ (a3 & b1) ^ (a4 & b0);
    uint64_t p5 = (a0 & b5) ^ (a1 & b4) ^ (a2 & b3) ^ (a3 & b2) ^ (a4 & b1) ^ (a5 & b0);
    uint64_t p6 = (a0 & b6) ^ (a1 & b5) ^ (a2 & b4) ^ (a3 & b3) ^ (a4 & b2) ^ (a5 & b1) ^ (a6 & b0);
    uint64_t p7 = (a0 & b7) ^ (a1 & b6) ^ (a2 & b5) ^ (a3 & b4) ^ (a4 & b3) ^ (a5 & b2) ^ (a6 & b1) ^ (a7 & b0);
    uint64_t p8 = (a1 & b7) ^ (a2 & b6) ^ (a3 & b5) ^ (a4 & b4) ^ (a5 & b3) ^ (a6 & b2) ^ (a7 & b1);
    uint64_t p9 = (a2 & b7) ^ (a3 & b6) ^ (a4 & b5) ^ (a5 & b4) ^ (a6 & b3) ^ (a7 & b2);
    uint64_t p10 = (a3 & b7) ^ (a4 & b6) ^ (a5 & b5) ^ (a6 & b4) ^ (a7 & b3);
    uint64_t p11 = (a4 & b7) ^ (a5 & b6) ^ (a6 & b5) ^ (a7 & b4);
    uint64_t p12 = (a5 & b7) ^ (a6 & b6) ^ (a7 & b5);
    uint64_t p13 = (a6 & b7) ^ (a7 & b6);
    uint64_t p14 = (a7 & b7);
    // x^8 = x^4 + x^3 + x + 1, from the top down.
    p10 ^= p14;
    p9 ^= p14;
    p7 ^= p14;
    p6 ^= p14;
    p9 ^= p13;
    p8 ^= p13;
    p6 ^= p13;
    p5 ^= p13;
    p8 ^= p12;
    p7 ^= p12;
    p5 ^= p12;
    p4 ^= p12;
    p7 ^= p11;
    p6 ^= p11;
    p4 ^= p11;
    p3 ^= p11;
    p6 ^= p10;
    p5 ^= p10;
    p3 ^= p10;
    p2 ^= p10;
    p5 ^= p9;
    p4 ^= p9;
    p2 ^= p9;
    p1 ^= p9;
    p4 ^= p8;
    p3 ^= p8;
    p1 ^= p8;
    p0 ^= p8;
    r[0] = p0;
    r[1] = p1;
    r[2] = p2;
    r[3] = p3;
    r[4] = p4;
    r[5] = p5;
    r[6] = p6;
    r[7] = p7;
}

// Squaring is linear in GF(2^8): a^2 = sum a_i x^2i (cross terms cancel),
// with x^8, x^10, x^12, x^14 reduced once by hand.
void GfSquare(const Planes a, Planes r) {
    const uint64_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5], a6 = a[6], a7 = a[7];
    r[0] = a0 ^ a4 ^ a6;
    r[1] = a4 ^ a6 ^ a7;
    r[2] = a1 ^ a5;
    r[3] = a4 ^ a5 ^ a6 ^ a7;
    r[4] = a2 ^ a4 ^ a7;
    r[5] = a5 ^ a6;
    r[6] = a3 ^ a5;
    r[7] = a6 ^ a7;
}

// x^254: the inverse of x, and 0 for 0.
void GfInverse(const Planes x, Planes r) {
    Planes x2, x3, x12, x15, t;
    GfSquare(x, x2);
    GfMul(x2, x, x3);
    GfSquare(x3, t);
    GfSquare(t, x12);
    GfMul(x12, x3, x15);
    GfSquare(x15, t);
    GfSquare(t, r);
    GfSquare(r, t);
    GfSquare(t, r);    // x^240
    GfMul(r, x12, t);  // x^252
    GfMul(t, x2, r);   // x^254
}

inline uint64_t ConstPlane(unsigned constant, int bit) { return ((constant >> bit) & 1) ? ~0ULL : 0; }

void SubBytes(uint8_t* state) {
    Planes x, inv;
    ToPlanes(state, x);
    GfInverse(x, inv);
    for (int i = 0; i < 8; ++i) {
        x[i] = inv[i] ^ inv[(i + 4) % 8] ^ inv[(i + 5) % 8] ^ inv[(i + 6) % 8] ^ inv[(i + 7) % 8] ^ ConstPlane(0x63, i);
    }
    FromPlanes(x, state);
}

void InvSubBytes(uint8_t* state) {
    Planes s, x;
    ToPlanes(state, s);
    for (int i = 0; i < 8; ++i) { x[i] = s[(i + 2) % 8] ^ s[(i + 5) % 8] ^ s[(i + 7) % 8] ^ ConstPlane(0x05, i); }
    GfInverse(x, s);
    FromPlanes(s, state);
}

// State bytes are column-major: byte 4c + r is row r of column c.
void ShiftRows(uint8_t* block) {
    uint8_t t[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) t[4 * c + r] = block[4 * ((c + r) % 4) + r];
    }
    std::memcpy(block, t, 16);
}

void InvShiftRows(uint8_t* block) {
    uint8_t t[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) t[4 * ((c + r) % 4) + r] = block[4 * c + r];
    }
    std::memcpy(block, t, 16);
}

inline uint32_t Xtime4(uint32_t w) { return ((w & 0x7F7F7F7Fu) << 1) ^ (((w >> 7) & 0x01010101u) * 0x1Bu); }
inline uint32_t Rotr(uint32_t w, int n) { return (w >> n) | (w << (32 - n)); }

// A column as a little-endian word: byte i is row i.
inline uint32_t MixColumn(uint32_t c) {
    const uint32_t r8 = Rotr(c, 8);
    return Xtime4(c ^ r8) ^ r8 ^ Rotr(c, 16) ^ Rotr(c, 24);
}

inline uint32_t InvMixColumn(uint32_t c) { return MixColumn(c ^ Xtime4(Xtime4(c ^ Rotr(c, 16)))); }

void MixColumns(uint8_t* block, bool inverse) {
    for (int c = 0; c < 4; ++c) {
        uint32_t w;
        std::memcpy(&w, block + 4 * c, 4);
        w = inverse ? InvMixColumn(w) : MixColumn(w);
        std::memcpy(block + 4 * c, &w, 4);
    }
}

void AddRoundKey(uint8_t* state, size_t blocks, const uint8_t* key) {
    for (size_t b = 0; b < blocks; ++b) {
        for (int i = 0; i < 16; ++i) state[16 * b + i] ^= key[i];
    }
}

template <bool kDecrypt>
void RunBatches(const uint8_t (*keys)[16], int rounds, const uint8_t* in, uint8_t* out, size_t blocks) {
    uint8_t state[kBatchBytes];
    for (size_t done = 0; done < blocks; done += kBatchBlocks) {
        const size_t n = blocks - done < kBatchBlocks ? blocks - done : kBatchBlocks;
        std::memset(state, 0, sizeof state);
        std::memcpy(state, in + 16 * done, 16 * n);
        AddRoundKey(state, n, keys[0]);
        for (int r = 1; r <= rounds; ++r) {
            if (kDecrypt) {
                InvSubBytes(state);
            } else {
                SubBytes(state);
            }
            for (size_t b = 0; b < n; ++b) {
                uint8_t* block = state + 16 * b;
                if (kDecrypt) {
                    InvShiftRows(block);
                } else {
                    ShiftRows(block);
                }
                if (r != rounds) MixColumns(block, kDecrypt);
            }
            AddRoundKey(state, n, keys[r]);
        }
        std::memcpy(out + 16 * done, state, 16 * n);
    }
}

}  // namespace

void PortableEncrypt(const uint8_t (*keys)[16], int rounds, const uint8_t* in, uint8_t* out, size_t blocks) {
    RunBatches<false>(keys, rounds, in, out, blocks);
}

void PortableDecrypt(const uint8_t (*keys)[16], int rounds, const uint8_t* in, uint8_t* out, size_t blocks) {
    RunBatches<true>(keys, rounds, in, out, blocks);
}

uint32_t PortableSubWord(uint32_t word) {
    uint8_t state[kBatchBytes] = {};
    std::memcpy(state, &word, 4);
    SubBytes(state);
    std::memcpy(&word, state, 4);
    return word;
}

void PortableInvMixColumns(uint8_t* block) { MixColumns(block, true); }

}  // namespace kpl_aes
