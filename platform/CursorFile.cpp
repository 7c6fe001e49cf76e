/*
 * Turns the bytes of a cursor file into top-down ARGB pixels with a hot spot. Loading reads the
 * whole file into memory, then the animated parser either walks the RIFF chunks to the first icon
 * or hands non-RIFF data straight on. Both ways end in the directory parser, which finds the first
 * image and has its bitmap decoded. Each stage narrows the pointer and size it passes down, and a
 * failure at any stage yields no image.
 */
#include "platform/CursorFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {

namespace {

// Larger images are refused: cursors are at most 256 pixels a side.
constexpr int kMaxSide = 256;

// Joins single bytes in little-endian order, so the pointer needs no alignment and the host's byte
// order doesn't matter.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A bitmap (header, palette, colour rows, AND rows) of one directory entry.
std::optional<CursorImage> ParseDib(const uint8_t* p, size_t size) {
    // 40 bytes is the smallest header accepted, and it covers each field read below.
    if (size < 40) return std::nullopt;
    const uint32_t headerSize = U32(p);
    if (headerSize < 40 || headerSize > size) return std::nullopt;
    const int32_t width = static_cast<int32_t>(U32(p + 4));
    // The stored height counts the colour rows and the mask rows together: a 32-pixel-high cursor
    // says 64.
    const int32_t doubledHeight = static_cast<int32_t>(U32(p + 8));
    const uint16_t bits = U16(p + 14);
    const uint32_t compression = U32(p + 16);
    uint32_t colours = U32(p + 32);
    if (width <= 0 || width > kMaxSide || doubledHeight <= 0 || doubledHeight > 2 * kMaxSide || compression != 0) {
        return std::nullopt;
    }
    const int height = doubledHeight / 2;
    if (height <= 0) return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
    if (bits <= 8) {
        // Zero means a full palette, 16 colours at 4 bits; a count beyond what the depth can index
        // is cut to the same number.
        if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
    } else {
        colours = 0;
    }
    const size_t paletteAt = headerSize;
    const size_t paletteBytes = size_t(colours) * 4;
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, which round up to 16 bytes.
    const size_t xorStride = ((size_t(width) * bits + 31) / 32) * 4;
    const size_t andStride = ((size_t(width) + 31) / 32) * 4;
    const size_t xorAt = paletteAt + paletteBytes;
    const size_t andAt = xorAt + xorStride * height;
    // The colour rows must fit before the mask is considered, as the loops below read them without
    // further checks.
    if (andAt > size) return std::nullopt;
    // The AND mask may be missing from 32-bit images, which carry alpha.
    const bool hasMask = andAt + andStride * height <= size;
    if (!hasMask && bits != 32) return std::nullopt;

    CursorImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height);
    bool anyAlpha = false;
    for (int row = 0; row < height; ++row) {
        const uint8_t* src = p + xorAt + xorStride * (height - 1 - row);  // rows are stored bottom up
        const uint8_t* mask = p + andAt + andStride * (height - 1 - row);
        for (int x = 0; x < width; ++x) {
            uint32_t argb = 0;
            if (bits == 32) {
                const uint8_t* q = src + 4 * x;
                argb = uint32_t(q[3]) << 24 | uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
                anyAlpha |= q[3] != 0;
            } else if (bits == 24) {
                const uint8_t* q = src + 3 * x;
                argb = 0xff000000u | uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
            } else {
                const size_t bit = size_t(x) * bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8
                // and takes the upper half of byte 1, x = 3 the lower half.
                const uint32_t index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // A palette may be shorter than the depth allows, so an index can point past its
                // end.
                if (index >= colours) return std::nullopt;
                const uint8_t* q = p + paletteAt + 4 * index;
                argb = 0xff000000u | uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
            }
            // A set mask bit makes the pixel fully transparent whatever its colour. 32-bit images
            // wait until all alpha bytes have been seen.
            if (bits != 32 && hasMask && ((mask[x / 8] >> (7 - x % 8)) & 1) != 0) argb = 0;
            image.pixels[size_t(row) * width + x] = argb;
        }
    }
    // A 32-bit image without any alpha takes its transparency from the mask.
    if (bits == 32 && !anyAlpha && hasMask) {
        for (int row = 0; row < height; ++row) {
            const uint8_t* mask = p + andAt + andStride * (height - 1 - row);
            for (int x = 0; x < width; ++x) {
                uint32_t& px = image.pixels[size_t(row) * width + x];
                px = ((mask[x / 8] >> (7 - x % 8)) & 1) != 0 ? 0 : (px | 0xff000000u);
            }
        }
    }
    return image;
}

}  // namespace

std::optional<CursorImage> ParseCursorFile(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 6 + 16) return std::nullopt;
    // A cursor directory starts with a zero word, then type 2, then the number of images, which
    // must not be zero.
    if (U16(data) != 0 || U16(data + 2) != 2 || U16(data + 4) == 0) return std::nullopt;
    const uint8_t* entry = data + 6;
    const uint32_t bytes = U32(entry + 8);
    const uint32_t offset = U32(entry + 12);
    // Testing the offset first keeps size - offset from wrapping below zero.
    if (offset > size || bytes > size - offset) return std::nullopt;
    std::optional<CursorImage> image = ParseDib(data + offset, bytes);
    if (!image) return std::nullopt;
    // The hot spot is in the directory entry, kept inside the image.
    image->hotX = std::min<int>(U16(entry + 4), image->width - 1);
    image->hotY = std::min<int>(U16(entry + 6), image->height - 1);
    return image;
}

std::optional<CursorImage> ParseAnimatedCursorFile(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 12) return std::nullopt;
    if (std::memcmp(data, "RIFF", 4) != 0) return ParseCursorFile(data, size);
    if (std::memcmp(data + 8, "ACON", 4) != 0) return std::nullopt;
    // The RIFF length leaves out its own 8-byte header. A file cut short is walked only as far as
    // its bytes go.
    const size_t end = std::min<size_t>(size, size_t(U32(data + 4)) + 8);
    // Chunks, descending into LIST chunks, until the first "icon".
    size_t at = 12;
    while (at + 8 <= end) {
        const uint8_t* chunk = data + at;
        const uint32_t length = U32(chunk + 4);
        // A list is entered, not skipped, so its children and the chunks after it pass through
        // this same loop without recursion.
        if (std::memcmp(chunk, "LIST", 4) == 0) {
            if (length < 4 || length > end - at - 8) return std::nullopt;
            at += 12;  // into the list, past its type
            continue;
        }
        // The loop condition guarantees at + 8 <= end, so this subtraction can't wrap.
        if (length > end - at - 8) return std::nullopt;
        if (std::memcmp(chunk, "icon", 4) == 0) return ParseCursorFile(chunk + 8, length);
        // Chunks are padded to an even size: a length of 5 advances by 8 + 5 + 1 = 14.
        at += 8 + size_t(length) + (length & 1);
    }
    return std::nullopt;
}

std::optional<CursorImage> LoadCursorImageFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    // A failed seek or tell gives -1, which the range check below rejects along with an empty
    // file.
    const std::streamoff length = in.tellg();
    // A cursor file is small; anything past a few megabytes is not one.
    if (length <= 0 || length > (8 << 20)) return std::nullopt;
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), length)) return std::nullopt;
    return ParseAnimatedCursorFile(bytes.data(), bytes.size());
}

}  // namespace platform
