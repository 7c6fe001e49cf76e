#include "engine/Compression.h"

#include <zlib.h>
#include <limits>

std::optional<std::vector<uint8_t>> CompressBuffer(const void* data, size_t length) {
    if (length > std::numeric_limits<uLong>::max() || (length != 0 && data == nullptr)) return std::nullopt;
    // compressBound is what compress can need at most, so one call suffices
    // and an empty input ends too.
    uLongf outLength = compressBound(static_cast<uLong>(length));
    std::vector<uint8_t> out(outLength);
    if (compress(out.data(), &outLength, static_cast<const Bytef*>(data), static_cast<uLong>(length)) != Z_OK) {
        return std::nullopt;
    }
    out.resize(outLength);
    out.shrink_to_fit();
    return out;
}

std::optional<std::vector<uint8_t>> UncompressBuffer(const void* data, size_t length, size_t expectedSize) {
    if (length > std::numeric_limits<uLong>::max() || expectedSize > std::numeric_limits<uLong>::max()) {
        return std::nullopt;
    }
    if (data == nullptr && length != 0) return std::nullopt;
    std::vector<uint8_t> out(expectedSize);
    // zlib refuses a null destination even for an empty result.
    Bytef empty = 0;
    uLongf outLength = static_cast<uLongf>(expectedSize);
    const int rc = uncompress(out.empty() ? &empty : out.data(), &outLength, static_cast<const Bytef*>(data),
                              static_cast<uLong>(length));
    if (rc != Z_OK || outLength != expectedSize) return std::nullopt;
    return out;
}
