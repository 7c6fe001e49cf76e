#pragma once
// Wire fields are read and written byte by byte into fixed-width values,
// never by casting a buffer pointer to a record: frames arrive at any
// alignment.
#include <cstdint>
#include <cstring>

inline uint32_t KplLoadU32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline int32_t KplLoadI32(const uint8_t* p) { return static_cast<int32_t>(KplLoadU32(p)); }

inline void KplStoreU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
inline void KplStoreI32(uint8_t* p, int32_t v) { KplStoreU32(p, static_cast<uint32_t>(v)); }
