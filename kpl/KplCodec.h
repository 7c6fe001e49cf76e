#pragma once
// Turns a serialized message into its encoded form and back: a compress step
// (zlib) and then a cipher step (AES), each putting a step header and a data
// length in front of its output:
//
//   [cipher header 16][len 4][ cipher data: [compress header 16][len 4][data] ]
//
// Encoding applies the configured flags; decoding follows the step headers
// (exactly 0 or the step's own flag), so one reader takes messages whatever
// steps the sender chose. The mode always comes from the caller.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kpl/KplByteBuffer.h"
#include "kpl/KplCipher.h"
#include "kpl/KplCompressor.h"

struct KplCodecStepHeader {
    int32_t stepFlags = 0;    // 0: not applied; else KPL_COMPRESS_ZLIB or KPL_CIPHER_AES
    int32_t inputLength = 0;  // length of the step's input
    int32_t reserved[2] = {};

    static constexpr size_t kWireSize = 16;
    // The header and the 32-bit data length that follows it.
    static constexpr size_t kWithLength = kWireSize + 4;
    void Store(uint8_t* p) const;
    static KplCodecStepHeader Load(const uint8_t* p);
};
static_assert(sizeof(KplCodecStepHeader) == KplCodecStepHeader::kWireSize);

class CKplCodec {
public:
    // The key is not owned and must outlive the codec.
    CKplCodec(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags);
    virtual ~CKplCodec() = default;

    // KPL_CODEC_ENCODE: compress, then cipher; KPL_CODEC_DECODE: the reverse.
    // In place; 1 when both steps succeed (the second is skipped after a
    // failure of the first), 0 for any other mode.
    virtual int Run(CKplByteBuffer& buffer, uint32_t mode);
    virtual int Init(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags);
    virtual int CompressStep(CKplByteBuffer& buffer, uint32_t mode);
    virtual int CipherStep(CKplByteBuffer& buffer, uint32_t mode);
    // Runs the cipher step over a file in chunks: encoding writes each chunk's
    // whole step output (header, length, ciphertext); decoding reads such
    // outputs back one by one. 0 when a file cannot be opened or a step fails.
    virtual int TransformFile(const std::string& source, const std::string& destination, size_t chunkSize,
                              uint32_t mode);
    // The cipher keyed with the codec's key, kept from call to call: null for
    // an unusable key.
    const CKplAes* KeyedCipher() { return cipher_.Keyed(key_, keyBits_); }

private:
    const uint8_t* key_;
    int keyBits_;
    uint32_t cipherFlags_;
    uint32_t compressFlags_;
    CKplCompressor compressor_;
    CKplCipher cipher_;
    // The cipher step writes here and swaps it with the buffer it replaces,
    // so a codec kept from message to message reuses two blocks instead of
    // allocating one per step.
    CKplByteBuffer stepOutput_;
};
