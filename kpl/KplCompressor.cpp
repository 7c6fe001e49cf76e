/*
 * Compresses and decompresses memory blocks with zlib, pulling input from a source stream and
 * pushing output to a sink stream through fixed stack buffers. The compressor object picks a
 * direction from the flags and calls a vector-level function, which clears the output, builds the
 * two streams over the caller's memory and runs the matching loop. A sink that accepts fewer bytes
 * than offered stops the loop, which is how the limit on inflated size takes effect. An empty
 * result is reported as failure, and the output vector is cleared whenever a transform fails.
 */
#include "kpl/KplCompressor.h"

#include <zlib.h>

#include <cstring>

namespace {

// This size decides where the sync-flush points fall, so changing it changes the compressed bytes;
// the output block size affects just how the result is split into writes.
constexpr size_t kDeflateInputChunk = 32768;
constexpr size_t kDeflateOutputBlock = 4096;
constexpr size_t kInflateInputChunk = 4096;
constexpr size_t kInflateOutputBlock = 32768;

}  // namespace

// The end of the data is reported as kOk with a count of 0, not as an error, and the loops below
// stop on that count.
KplStreamResult KplMemoryReadStream::Read(void* dst, size_t n, size_t* got) {
    if (got == nullptr) return KplStreamResult::kFalse;
    const size_t left = length_ - position_;
    const size_t count = n < left ? n : left;
    if (count) std::memcpy(dst, data_ + position_, count);
    position_ += count;
    *got = count;
    return KplStreamResult::kOk;
}

// A write past the limit is shortened and still returns kOk, so callers must compare the count in
// put with what they offered. With a limit of 100 and 90 bytes held, a write of 20 stores 10.
KplStreamResult KplArrayWriteStream::Write(const void* src, size_t n, size_t* put) {
    size_t count = n;
    if (array_.size() + count > limit_) {
        count = limit_ - array_.size();
        overflowed_ = true;
    }
    const uint8_t* p = static_cast<const uint8_t*>(src);
    array_.insert(array_.end(), p, p + count);
    if (put) *put = count;
    return KplStreamResult::kOk;
}

int KplDeflateStream(KplSequentialStream& sink, KplSequentialStream& source) {
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) return 0;
    uint8_t in[kDeflateInputChunk];
    uint8_t out[kDeflateOutputBlock];
    int ok = 1;
    for (;;) {
        size_t got = 0;
        if (source.Read(in, sizeof in, &got) != KplStreamResult::kOk || got == 0) break;
        zs.next_in = in;
        zs.avail_in = static_cast<uInt>(got);
        for (;;) {
            zs.next_out = out;
            zs.avail_out = sizeof out;
            // The sync flush pushes out everything read so far, so the reader can restore each
            // chunk although the stream is never finished.
            const int rc = deflate(&zs, Z_SYNC_FLUSH);
            const size_t produced = sizeof out - zs.avail_out;
            size_t put = 0;
            if (produced) sink.Write(out, produced, &put);
            if (put != produced) ok = 0;
            // A full output block may mean more is pending, so deflate is called again. If the
            // output had ended exactly at the block's edge, that call produces nothing, and the
            // loop ends with ok still 1.
            if (rc != Z_OK || put == 0 || zs.avail_out != 0) break;
        }
        if (!ok) break;
    }
    deflateEnd(&zs);
    return ok;
}

// Running out of input without Z_STREAM_END counts as success, because KplDeflateStream never
// writes a final block.
int KplInflateStream(KplArrayWriteStream& sink, KplSequentialStream& source) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return 0;
    uint8_t in[kInflateInputChunk];
    uint8_t out[kInflateOutputBlock];
    int ok = 1;
    bool ended = false;
    while (ok && !ended) {
        size_t got = 0;
        if (source.Read(in, sizeof in, &got) != KplStreamResult::kOk || got == 0) break;
        zs.next_in = in;
        zs.avail_in = static_cast<uInt>(got);
        for (;;) {
            zs.next_out = out;
            zs.avail_out = sizeof out;
            const int rc = inflate(&zs, Z_SYNC_FLUSH);
            const size_t produced = sizeof out - zs.avail_out;
            size_t put = 0;
            if (produced) sink.Write(out, produced, &put);
            // The bytes that fitted are already in the sink; KplZlibDecompress discards them when
            // it sees the failure.
            if (put != produced) {
                ok = 0;  // past the limit
                break;
            }
            if (rc == Z_STREAM_END) {
                ended = true;  // a finished stream: what follows it is not ours
                break;
            }
            if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
                ok = 0;  // corrupt data is a failure, not a short message
                break;
            }
            // Z_OK with room left, or Z_BUF_ERROR: this chunk is used up.
            if (rc != Z_OK || zs.avail_out != 0) break;
        }
    }
    inflateEnd(&zs);
    return ok;
}

int KplDeflateToArray(std::vector<uint8_t>& array, const uint8_t* input, size_t length) {
    KplMemoryReadStream source(input, length);
    KplArrayWriteStream sink(array);
    // The reserve is a guess that saves reallocations, not a bound: 1000 input bytes reserve 564,
    // and the vector grows further if needed.
    array.reserve(array.size() + length / 2 + 64);
    const int ok = KplDeflateStream(sink, source);
    return ok && !array.empty() ? 1 : 0;
}

int KplInflateToArray(std::vector<uint8_t>& array, const uint8_t* input, size_t length) {
    KplMemoryReadStream source(input, length);
    // The limit applies to the array's total size, including anything it held before the call.
    KplArrayWriteStream sink(array, KPL_MAX_INFLATED_BYTES);
    const int ok = KplInflateStream(sink, source);
    return ok && !array.empty() ? 1 : 0;
}

int KplZlibCompress(const uint8_t* input, size_t length, std::vector<uint8_t>& out) {
    out.clear();
    // A null pointer with length 0 is let through; it produces no output and so still returns 0.
    if (input == nullptr && length != 0) return 0;
    if (!KplDeflateToArray(out, input, length)) {
        out.clear();
        return 0;
    }
    return 1;
}

int KplZlibDecompress(const uint8_t* input, size_t length, std::vector<uint8_t>& out) {
    out.clear();
    if (input == nullptr && length != 0) return 0;
    if (!KplInflateToArray(out, input, length)) {
        out.clear();
        return 0;
    }
    return 1;
}

int CKplCompressor::Run(const uint8_t* input, size_t length, std::vector<uint8_t>& out, uint32_t flags) {
    // A call refused for its flags leaves out untouched, whereas a failed transform leaves it
    // empty.
    if (!(flags & KPL_COMPRESS_ZLIB)) return 0;
    if (flags & KPL_CODEC_ENCODE) return KplZlibCompress(input, length, out);
    if (flags & KPL_CODEC_DECODE) return KplZlibDecompress(input, length, out);
    return 0;
}
