/*
 * Turns a PngImage into a complete PNG file in memory. EncodePng checks the image, puts a filter
 * byte before each row, compresses the rows as one block and lets Chunk frame each part, with
 * PutU32 supplying the big-endian numbers. An empty result is the one sign of failure.
 */
#include "tools/skinpack/PngWrite.h"

#include <zlib.h>

#include <optional>

#include "engine/Compression.h"

namespace skinpack {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// The CRC covers the type and the data but not the length, so start is taken after the length is
// written.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutU32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutU32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

}  // namespace

std::vector<uint8_t> EncodePng(const PngImage& image) {
    const size_t bytes = image.paletted ? 1 : 4;
    const size_t entries = image.palette.size() / 3;
    // The size test keeps the row copies below inside pixels: a 4 x 2 RGBA image must bring
    // exactly 32 bytes.
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * image.height * bytes ||
        (image.paletted && (entries == 0 || entries > 256 || image.alphas.size() > entries))) {
        return {};
    }
    std::vector<uint8_t> raw;
    raw.reserve((size_t(image.width) * bytes + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);  // filter: none
        const uint8_t* row = image.pixels.data() + size_t(y) * image.width * bytes;
        raw.insert(raw.end(), row, row + size_t(image.width) * bytes);
    }
    std::optional<std::vector<uint8_t>> packed = CompressBuffer(raw.data(), raw.size());
    if (!packed) return {};

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutU32(header, uint32_t(image.width));
    PutU32(header, uint32_t(image.height));
    header.push_back(8);                       // bit depth
    header.push_back(image.paletted ? 3 : 6);  // colour type: palette or RGBA
    header.insert(header.end(), {0, 0, 0});    // deflate, no filter method, no interlace
    Chunk(out, "IHDR", header);
    // PNG wants PLTE before tRNS and both before IDAT, so this order must stay.
    if (image.paletted) {
        Chunk(out, "PLTE", image.palette);
        if (!image.alphas.empty()) Chunk(out, "tRNS", image.alphas);
    }
    Chunk(out, "IDAT", *packed);
    Chunk(out, "IEND", {});
    return out;
}

}  // namespace skinpack
