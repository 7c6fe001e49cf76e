/*
 * Computes a SHA-256 digest of data given in pieces and returns it as lower-case hex. Update
 * gathers bytes in buffer_ and hands each full block to Block, which mixes it into state_ with the
 * processor's SHA instructions or with portable code; both give the same result. HexDigest adds
 * the padding through Update and so changes the state: call it once, after the last Update.
 */
#include "tools/tableserver/trvk/Sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

// The standard's round constants. The SHA instruction path loads them four at a time, so their
// order and packing matter.
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie between 1 and 31, since a shift by 32 is undefined; the callers use 2 to 25. Rotr(1,
// 2) is 0x40000000.
constexpr uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// One round with the eight working words named by position: the callers
// rotate the names instead of moving seven words a round.
inline void Round(uint32_t a, uint32_t b, uint32_t c, uint32_t& d, uint32_t e, uint32_t f, uint32_t g, uint32_t& h,
                  uint32_t roundWord) {
    // The term with f and g takes the bit of f where e has a 1 and the bit of g where it has a 0.
    // Sums wrap modulo 2^32, as the algorithm requires.
    const uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + (g ^ (e & (f ^ g))) + roundWord;
    // The last term is the majority of a, b and c: bits 1, 0, 1 give 1.
    const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) | (c & (a | b)));
    d += t1;
    h = t1 + t2;
}

#if defined(__x86_64__)
// One block with the SHA extensions: the state as the instructions want it
// (ABEF and CDGH), four rounds and one step of the message schedule per
// group of four words.
__attribute__((target("sha,ssse3,sse4.1"))) void ShaInstructionsBlock(uint32_t* state, const uint8_t* p) {
    // Reverses the bytes within each 32-bit lane, as the message words are big-endian: bytes 12 34
    // 56 78 become 0x12345678. Call this function only when HasShaInstructions is true.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    // The variable names list the lanes from highest to lowest. The load puts a in the lowest
    // lane, and these shuffles regroup the two halves into the ABEF and CDGH order.
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    const __m128i abefBefore = abef, cdghBefore = cdgh;
    // A ring of the last 16 schedule words, four to an entry; a group's entry is reused four
    // groups later.
    __m128i words[4];
    for (int g = 0; g < 16; ++g) {
        __m128i& current = words[g % 4];
        if (g < 4) {
            current = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g)), byteSwap);
        }
        __m128i message = _mm_add_epi32(current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * g)));
        // Does two rounds with the lower two message words. The old abef then serves as the new
        // cdgh, which is why the two variables take turns as target.
        cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
        // Completes the words of group g + 1, so it runs for groups 4 to 15. At g = 3 the
        // alignment picks words 9 to 12, the ones seven places before words 16 to 19.
        if (g >= 3 && g <= 14) {
            __m128i& next = words[(g + 1) % 4];
            next = _mm_add_epi32(next, _mm_alignr_epi8(current, words[(g + 3) % 4], 4));
            next = _mm_sha256msg2_epu32(next, current);
        }
        // Brings the upper two message words down for the group's other two rounds.
        message = _mm_shuffle_epi32(message, 0x0E);
        abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
        // Starts the words needed three groups later. It must follow the step above, which still
        // reads the previous group's unchanged words.
        if (g >= 1 && g <= 12) {
            __m128i& previous = words[(g + 3) % 4];
            previous = _mm_sha256msg1_epu32(previous, current);
        }
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
    // Undoes the regrouping, so that state holds a to h in plain order for the next block and for
    // HexDigest.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}
#endif

}  // namespace

bool Sha256::HasShaInstructions() {
#if defined(__x86_64__)
    // Found once and kept for later calls. The SSSE3 and SSE4.1 bits are read before the second
    // query overwrites c; a processor lacking either query leaf counts as having no support.
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
        const bool ssse3 = (c >> 9) & 1, sse41 = (c >> 19) & 1;
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
        return ssse3 && sse41 && ((b >> 29) & 1);
    }();
    return has;
#else
    return false;
#endif
}

Sha256::Sha256(Engine engine)
    : useShaInstructions_(engine == Engine::kFastest && HasShaInstructions()), state_{0x6a09e667, 0xbb67ae85,
                                                                                      0x3c6ef372, 0xa54ff53a,
                                                                                      0x510e527f, 0x9b05688c,
                                                                                      0x1f83d9ab, 0x5be0cd19} {}

// Reads exactly 64 bytes from p.
void Sha256::Block(const uint8_t* p) {
#if defined(__x86_64__)
    if (useShaInstructions_) {
        ShaInstructionsBlock(state_, p);
        return;
    }
#endif
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        // Builds big-endian words whatever the host's byte order: bytes 61 62 63 80 give
        // 0x61626380.
        w[i] = uint32_t{p[4 * i]} << 24 | uint32_t{p[4 * i + 1]} << 16 | uint32_t{p[4 * i + 2]} << 8 | p[4 * i + 3];
    }
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4], f = state_[5], g = state_[6],
             h = state_[7];
    // A round changes only its d and h, so shifting the names by one place stands in for moving
    // the words. After eight rounds the names are back where they began, and the loop can repeat.
    for (int i = 0; i < 64; i += 8) {
        Round(a, b, c, d, e, f, g, h, kRound[i] + w[i]);
        Round(h, a, b, c, d, e, f, g, kRound[i + 1] + w[i + 1]);
        Round(g, h, a, b, c, d, e, f, kRound[i + 2] + w[i + 2]);
        Round(f, g, h, a, b, c, d, e, kRound[i + 3] + w[i + 3]);
        Round(e, f, g, h, a, b, c, d, kRound[i + 4] + w[i + 4]);
        Round(d, e, f, g, h, a, b, c, kRound[i + 5] + w[i + 5]);
        Round(c, d, e, f, g, h, a, b, kRound[i + 6] + w[i + 6]);
        Round(b, c, d, e, f, g, h, a, kRound[i + 7] + w[i + 7]);
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
}

// used_ stays below the buffer's size between calls, so the loop advances on each pass. 100 bytes
// into an empty buffer run one block and leave 36 waiting. A size of 0 changes nothing.
void Sha256::Update(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    total_ += size;
    while (size > 0) {
        const size_t take = std::min(size, sizeof(buffer_) - used_);
        std::memcpy(buffer_ + used_, p, take);
        used_ += take;
        p += take;
        size -= take;
        if (used_ == sizeof(buffer_)) {
            Block(buffer_);
            used_ = 0;
        }
    }
}

std::string Sha256::HexDigest() {
    // Taken before the padding, because Update also counts the padding bytes in total_.
    const uint64_t bits = total_ * 8;
    const uint8_t one = 0x80;
    Update(&one, 1);
    // Zeros fill up to byte 56, leaving 8 for the length. A 3-byte message takes the 0x80 byte and
    // 52 zeros, one block in all. With 60 bytes left over, the padding runs past the block's end
    // and a second block follows.
    const uint8_t zero = 0;
    while (used_ != 56) Update(&zero, 1);
    uint8_t length[8];
    // The bit count goes in big-endian: for 3 bytes it is 24, so the last byte is 0x18 and the
    // rest are 0. These 8 bytes fill the buffer and so run the final block.
    for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    Update(length, 8);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (uint32_t word : state_) {
        // The highest four bits come first, giving 8 digits a word and 64 in all, leading zeros
        // included.
        for (int i = 28; i >= 0; i -= 4) out += hex[(word >> i) & 0xf];
    }
    return out;
}
