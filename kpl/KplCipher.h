#pragma once
// The cipher step's transform on its own: AES in ECB with the last block
// zero-filled (CKplAes). The codec uses it for every message; the frame uses
// it alone for its lobby payloads.
#include <cstddef>
#include <cstdint>

#include "kpl/KplAes.h"

// Codec flags: the mode bits are never written into a step header.
constexpr uint32_t KPL_CODEC_ENCODE = 0x001;
constexpr uint32_t KPL_CODEC_DECODE = 0x002;
constexpr uint32_t KPL_CIPHER_AES = 0x100;
constexpr uint32_t KPL_COMPRESS_ZLIB = 0x400;
constexpr uint32_t KPL_CODEC_MODE_MASK = KPL_CODEC_ENCODE | KPL_CODEC_DECODE;

class CKplCipher {
public:
    virtual ~CKplCipher() = default;

    // Without KPL_CIPHER_AES in flags: 0, nothing written. Otherwise keys the
    // cipher and enciphers (mode bit 1) or deciphers (mode bit 2) the input.
    // The output is floor(len / 16) * 16 + 16 bytes, reported in *outLength.
    // With a null out only the length is reported; otherwise *outLength holds
    // out's capacity on entry, and a capacity below the output length fails
    // (0) without writing. 0 also for an unusable key or no mode bit. out may
    // not overlap in.
    int Run(const uint8_t* key, int keyBits, const uint8_t* in, size_t length, uint8_t* out, size_t* outLength,
            uint32_t flags);

    // The schedule for this key, expanded only when the key's bytes or size
    // differ from the last one's (the key is read anew on every call, so a
    // key changed in place is seen): null for an unusable key.
    const CKplAes* Keyed(const uint8_t* key, int keyBits);

private:
    CKplAes aes_;
    int cachedBits_ = 0;  // 0: no schedule kept
    uint8_t cachedKey_[32] = {};
};
