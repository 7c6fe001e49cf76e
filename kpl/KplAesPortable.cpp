// The portable AES path. Constant time: no table is indexed by key or data.
// SubBytes runs as a circuit over bit planes (inversion in GF(2^8) by an
// addition chain, then the affine map) on four blocks at once; ShiftRows,
// MixColumns and AddRoundKey work on bytes with shifts and masks only.
#include <cstring>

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

// Plane b, bit j = bit b of byte j.
void ToPlanes(const uint8_t* bytes, Planes p) {
    uint64_t t[8];
    for (int k = 0; k < 8; ++k) {
        uint64_t w;
        std::memcpy(&w, bytes + 8 * k, 8);
        t[k] = Transpose8x8(w);  // byte b holds bit b of bytes 8k..8k+7
    }
    for (int b = 0; b < 8; ++b) {
        uint64_t plane = 0;
        for (int k = 0; k < 8; ++k) plane |= ((t[k] >> (8 * b)) & 0xFF) << (8 * k);
        p[b] = plane;
    }
}

void FromPlanes(const Planes p, uint8_t* bytes) {
    for (int k = 0; k < 8; ++k) {
        uint64_t t = 0;
        for (int b = 0; b < 8; ++b) t |= ((p[b] >> (8 * k)) & 0xFF) << (8 * b);
        const uint64_t w = Transpose8x8(t);
        std::memcpy(bytes + 8 * k, &w, 8);
    }
}

// Reduces a 15-coefficient product modulo x^8 + x^4 + x^3 + x + 1.
inline void Reduce(uint64_t p[15], Planes r) {
    for (int k = 14; k >= 8; --k) {
        p[k - 4] ^= p[k];
        p[k - 5] ^= p[k];
        p[k - 7] ^= p[k];
        p[k - 8] ^= p[k];
    }
    for (int i = 0; i < 8; ++i) r[i] = p[i];
}

void GfMul(const Planes a, const Planes b, Planes r) {
    uint64_t p[15] = {};
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) p[i + j] ^= a[i] & b[j];
    }
    Reduce(p, r);
}

void GfSquare(const Planes a, Planes r) {
    uint64_t p[15] = {};
    for (int i = 0; i < 8; ++i) p[2 * i] = a[i];  // cross terms cancel in GF(2)
    Reduce(p, r);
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
    GfSquare(t, r);  // x^240
    GfMul(r, x12, t);  // x^252
    GfMul(t, x2, r);   // x^254
}

inline uint64_t ConstPlane(unsigned constant, int bit) {
    return ((constant >> bit) & 1) ? ~0ULL : 0;
}

void SubBytes(uint8_t* state) {
    Planes x, inv;
    ToPlanes(state, x);
    GfInverse(x, inv);
    for (int i = 0; i < 8; ++i) {
        x[i] = inv[i] ^ inv[(i + 4) % 8] ^ inv[(i + 5) % 8] ^ inv[(i + 6) % 8] ^
               inv[(i + 7) % 8] ^ ConstPlane(0x63, i);
    }
    FromPlanes(x, state);
}

void InvSubBytes(uint8_t* state) {
    Planes s, x;
    ToPlanes(state, s);
    for (int i = 0; i < 8; ++i) {
        x[i] = s[(i + 2) % 8] ^ s[(i + 5) % 8] ^ s[(i + 7) % 8] ^ ConstPlane(0x05, i);
    }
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

inline uint32_t Xtime4(uint32_t w) {
    return ((w & 0x7F7F7F7Fu) << 1) ^ (((w >> 7) & 0x01010101u) * 0x1Bu);
}
inline uint32_t Rotr(uint32_t w, int n) { return (w >> n) | (w << (32 - n)); }

// A column as a little-endian word: byte i is row i.
inline uint32_t MixColumn(uint32_t c) {
    const uint32_t r8 = Rotr(c, 8);
    return Xtime4(c ^ r8) ^ r8 ^ Rotr(c, 16) ^ Rotr(c, 24);
}

inline uint32_t InvMixColumn(uint32_t c) {
    return MixColumn(c ^ Xtime4(Xtime4(c ^ Rotr(c, 16))));
}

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
void RunBatches(const uint8_t (*keys)[16], int rounds, const uint8_t* in, uint8_t* out,
                size_t blocks) {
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

void PortableEncrypt(const uint8_t (*keys)[16], int rounds, const uint8_t* in, uint8_t* out,
                     size_t blocks) {
    RunBatches<false>(keys, rounds, in, out, blocks);
}

void PortableDecrypt(const uint8_t (*keys)[16], int rounds, const uint8_t* in, uint8_t* out,
                     size_t blocks) {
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
