/*
 * Computes three different 32-bit hashes of one name and joins them into a key that can be
 * ordered. Each hash stops at the first zero byte and relies on unsigned arithmetic wrapping at 32
 * bits.
 */
#include "engine/ResourceKey.h"

namespace {

// The bytes as the hashes see them: signed for HashRS and HashJS (a GBK byte
// above 0x7F counts negative), unsigned for Hash31.
uint32_t SignedByte(char c) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c))); }
uint32_t UnsignedByte(char c) { return static_cast<unsigned char>(c); }

std::string_view UpToZero(std::string_view text) {
    const size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

}  // namespace

uint32_t HashRS(std::string_view text) {
    uint32_t h = 0;
    uint32_t a = 63689;
    for (char c : UpToZero(text)) {
        // The multiplier changes after each byte, so a byte's weight depends on its position. The
        // first byte is added to 0: "a" gives 97.
        h = h * a + SignedByte(c);
        a *= 378551;
    }
    // Clearing the top bit leaves 31 bits; Hash31 keeps all 32.
    return h & 0x7FFFFFFFu;
}

uint32_t HashJS(std::string_view text) {
    uint32_t h = 1315423911u;
    for (char c : UpToZero(text)) h ^= (h << 5) + (h >> 2) + SignedByte(c);
    return h & 0x7FFFFFFFu;
}

uint32_t Hash31(std::string_view text) {
    uint32_t h = 0;
    // For "ab" this gives 97, then 97 * 31 + 98 = 3105.
    for (char c : UpToZero(text)) h = h * 31 + UnsignedByte(c);
    return h;
}

ResourceKey MakeResourceKey(std::string_view name) { return ResourceKey{HashRS(name), HashJS(name), Hash31(name)}; }

uint32_t HashExtension(std::string_view extension) { return HashRS(extension); }

bool ResourceKeyLess(const ResourceKey& a, const ResourceKey& b) {
    if (a.hashRS != b.hashRS) return a.hashRS < b.hashRS;
    if (a.hashJS != b.hashJS) return a.hashJS < b.hashJS;
    return a.hash31 < b.hash31;
}
