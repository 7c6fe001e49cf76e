#pragma once
// The compress step's transform: zlib, fed in fixed chunks through two small
// sequential streams. The deflate side ends every 32768-byte input chunk at
// a sync-flush point and never finishes the stream (no final block, no
// Adler-32); the inflate side reads such streams, and a finished stream from
// another encoder up to its end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kpl/KplCipher.h"  // the codec flags

// Largest output inflate may produce for one message.
constexpr size_t KPL_MAX_INFLATED_BYTES = 16u << 20;

// Results of the sequential streams, as the stream interface gives them.
enum class KplStreamResult {
    kOk,            // S_OK
    kFalse,         // S_FALSE: no count to report into
    kAccessDenied,  // E_ACCESSDENIED: the other direction
};

class KplSequentialStream {
public:
    virtual ~KplSequentialStream() = default;
    virtual KplStreamResult Read(void* dst, size_t n, size_t* got) = 0;
    virtual KplStreamResult Write(const void* src, size_t n, size_t* put) = 0;
};

// Reads from a block it does not own.
class KplMemoryReadStream : public KplSequentialStream {
public:
    KplMemoryReadStream(const uint8_t* data, size_t length) : data_(data), length_(length) {}
    KplStreamResult Read(void* dst, size_t n, size_t* got) override;
    KplStreamResult Write(const void*, size_t, size_t*) override { return KplStreamResult::kAccessDenied; }

private:
    const uint8_t* data_;
    size_t length_;
    size_t position_ = 0;
};

// Appends to an array it does not own, refusing to grow it past a limit.
class KplArrayWriteStream : public KplSequentialStream {
public:
    explicit KplArrayWriteStream(std::vector<uint8_t>& array, size_t limit = SIZE_MAX) : array_(array), limit_(limit) {}
    KplStreamResult Read(void*, size_t, size_t*) override { return KplStreamResult::kAccessDenied; }
    KplStreamResult Write(const void* src, size_t n, size_t* put) override;
    bool Overflowed() const { return overflowed_; }

private:
    std::vector<uint8_t>& array_;
    size_t limit_;
    bool overflowed_ = false;
};

// 1 when the stream ran and the sink holds bytes. Inflate fails on corrupt
// data and on output beyond the sink's limit.
int KplDeflateStream(KplSequentialStream& sink, KplSequentialStream& source);
int KplInflateStream(KplArrayWriteStream& sink, KplSequentialStream& source);

// 1 when the array is not empty afterwards.
int KplDeflateToArray(std::vector<uint8_t>& array, const uint8_t* input, size_t length);
int KplInflateToArray(std::vector<uint8_t>& array, const uint8_t* input, size_t length);

// Into out (replaced): 1, or 0 when the result is empty or the step failed.
int KplZlibCompress(const uint8_t* input, size_t length, std::vector<uint8_t>& out);
int KplZlibDecompress(const uint8_t* input, size_t length, std::vector<uint8_t>& out);

class CKplCompressor {
public:
    virtual ~CKplCompressor() = default;
    // Without KPL_COMPRESS_ZLIB: 0. Compresses with mode bit 1, else
    // decompresses with mode bit 2, else 0.
    int Run(const uint8_t* input, size_t length, std::vector<uint8_t>& out, uint32_t flags);
};
