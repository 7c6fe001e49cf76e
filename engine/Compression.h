#pragma once
// zlib wrappers for replay bodies. Both either succeed whole or return
// nothing: a caller never gets a work buffer or a short result.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The zlib stream of the data at the default level (the same bytes as zlib's
// compress), exactly as long as it is; nothing when zlib fails.
std::optional<std::vector<uint8_t>> CompressBuffer(const void* data, size_t length);

// The data of a zlib stream whose uncompressed size the caller stored beside
// it; nothing when the stream is corrupt, truncated, or of another size.
std::optional<std::vector<uint8_t>> UncompressBuffer(const void* data, size_t length, size_t expectedSize);
