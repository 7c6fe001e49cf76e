// The size each file's header declares, read before SDL2_image is handed the
// file: its loaders allocate (and clear) the whole surface the header asks
// for, so a few hostile bytes could otherwise ask for gigabytes.
#include <cstdlib>

#include "platform/ImageDecode.h"

namespace platform {
namespace {

// A view over the caller's bytes; it owns nothing. The number readers do no bounds check of their
// own, so a caller must have asked Has() about the bytes first.
struct Reader {
    const uint8_t* data;
    size_t size;

    // Subtracts instead of adding at + n, which could wrap for a large offset taken from the file.
    // The first test keeps size - at from going below zero: with size 20 and at 18, n = 2 passes
    // and n = 3 fails.
    bool Has(size_t at, size_t n) const { return at <= size && n <= size - at; }
    uint32_t U16le(size_t at) const { return data[at] | (data[at + 1] << 8); }
    uint32_t U16be(size_t at) const { return (data[at] << 8) | data[at + 1]; }
    uint32_t U32le(size_t at) const { return U16le(at) | (U16le(at + 2) << 16); }
    uint32_t U32be(size_t at) const { return (U16be(at) << 16) | U16be(at + 2); }
    // Widened to 64 bits so that the magnitude of the lowest value fits: 0x80000000 reads as
    // -2147483648 and llabs gives 2147483648.
    int64_t I32le(size_t at) const { return static_cast<int32_t>(U32le(at)); }
};

ImageDecodeError Verdict(uint64_t width, uint64_t height) {
    if (width == 0 || height == 0) return ImageDecodeError::Malformed;
    return ImageFitsLimits(width, height, 4, 1) ? ImageDecodeError::None : ImageDecodeError::TooLarge;
}

// A bitmap header at `at` (BITMAPINFOHEADER and later, or the old 12-byte one).
ImageDecodeError CheckDib(const Reader& r, size_t at, bool isIconImage) {
    if (!r.Has(at, 12)) return ImageDecodeError::Malformed;
    const uint32_t headerSize = r.U32le(at);
    uint64_t width = 0, height = 0;
    // The old header holds its sides as unsigned 16-bit numbers; the later ones hold signed 32-bit
    // numbers at other offsets.
    if (headerSize == 12) {
        width = r.U16le(at + 4);
        height = r.U16le(at + 6);
    } else {
        if (!r.Has(at, 16)) return ImageDecodeError::Malformed;
        // A negative height marks rows stored top down, so the magnitude is what counts.
        width = static_cast<uint64_t>(std::llabs(r.I32le(at + 4)));
        height = static_cast<uint64_t>(std::llabs(r.I32le(at + 8)));
    }
    // A 32-row icon declares 64 here. A declared height of 1 becomes 0, which Verdict refuses.
    if (isIconImage) height /= 2;  // an icon's bitmap counts its mask rows too
    return Verdict(width, height);
}

ImageDecodeError CheckBmp(const Reader& r) {
    if (!r.Has(0, 2) || r.data[0] != 'B' || r.data[1] != 'M') return ImageDecodeError::Malformed;
    // The bitmap header follows the 14-byte file header.
    return CheckDib(r, 14, false);
}

// The library reads the row length as a signed number and allocates it, so
// the row layout is checked whole: bits per pixel, planes and a row length
// that holds a row.
ImageDecodeError CheckPcx(const Reader& r) {
    if (!r.Has(0, 128) || r.data[0] != 0x0A) return ImageDecodeError::Malformed;
    const uint32_t bitsPerPixel = r.data[3];
    const uint32_t planes = r.data[65];
    // Taken as signed, as the library does: 0xFFFF becomes -1 and fails the test below.
    const int32_t bytesPerLine = static_cast<int16_t>(r.U16le(66));
    const uint32_t xMin = r.U16le(4), yMin = r.U16le(6), xMax = r.U16le(8), yMax = r.U16le(10);
    // The corners are unsigned, so a reversed pair would wrap into a huge side.
    if (xMax < xMin || yMax < yMin) return ImageDecodeError::Malformed;
    // Both corners belong to the image: 0 to 319 is 320 pixels.
    const uint64_t width = xMax - xMin + 1;
    if (const ImageDecodeError size = Verdict(width, yMax - yMin + 1); size != ImageDecodeError::None) return size;
    const bool isKnownDepth = bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4 || bitsPerPixel == 8;
    // The row length is in bytes, the row in bits: 320 pixels at 1 bit need 40 bytes, and 39 give
    // 312 bits and are refused.
    if (!isKnownDepth || planes < 1 || planes > 4 || bytesPerLine <= 0 ||
        static_cast<uint64_t>(bytesPerLine) * 8 < width * bitsPerPixel) {
        return ImageDecodeError::Malformed;
    }
    return ImageDecodeError::None;
}

ImageDecodeError CheckTga(const Reader& r) {
    // TGA has no signature at its start, so the length and the two sides are what can be tested
    // here.
    if (!r.Has(0, 18)) return ImageDecodeError::Malformed;
    return Verdict(r.U16le(12), r.U16le(14));
}

ImageDecodeError CheckIco(const Reader& r) {
    if (!r.Has(0, 6) || r.U16le(0) != 0 || (r.U16le(2) != 1 && r.U16le(2) != 2)) return ImageDecodeError::Malformed;
    const uint32_t count = r.U16le(4);
    if (count == 0) return ImageDecodeError::Malformed;
    // One bad entry refuses the file, whichever image the loader would pick. The sides come from
    // the image data itself, not from the directory entry.
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = 6 + static_cast<size_t>(i) * 16;
        if (!r.Has(entry, 16)) return ImageDecodeError::Malformed;
        const size_t at = r.U32le(entry + 12);
        ImageDecodeError verdict;
        // 24 bytes reach the end of the height: 8 of signature, 8 of chunk length and type, then
        // two 4-byte sides.
        if (r.Has(at, 24) && r.data[at] == 0x89 && r.data[at + 1] == 'P') {
            verdict = Verdict(r.U32be(at + 16), r.U32be(at + 20));  // a PNG image: its IHDR
        } else {
            verdict = CheckDib(r, at, true);
        }
        if (verdict != ImageDecodeError::None) return verdict;
    }
    return ImageDecodeError::None;
}

ImageDecodeError CheckJpeg(const Reader& r) {
    if (!r.Has(0, 2) || r.data[0] != 0xFF || r.data[1] != 0xD8) return ImageDecodeError::Malformed;
    size_t at = 2;
    while (r.Has(at, 2)) {
        if (r.data[at] != 0xFF) return ImageDecodeError::Malformed;
        const uint8_t marker = r.data[at + 1];
        // Moves one byte, not two, since the second FF may itself start the marker: FF FF C0 is
        // read again as FF C0.
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return ImageDecodeError::Malformed;  // data before any frame header
        if (!r.Has(at + 2, 2)) return ImageDecodeError::Malformed;
        const uint32_t length = r.U16be(at + 2);
        // The length counts its own two bytes, so less than 2 is impossible.
        if (length < 2) return ImageDecodeError::Malformed;
        // C4, C8 and CC lie within the range of frame markers but start other segments.
        const bool isFrameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrameHeader) {
            if (!r.Has(at + 2, 7)) return ImageDecodeError::Malformed;
            // Height is stored before width, after the length and one precision byte.
            return Verdict(r.U16be(at + 7), r.U16be(at + 5));
        }
        // The marker's two bytes are not in the length: from 20 with length 16, the next marker is
        // at 38.
        at += 2 + length;
    }
    return ImageDecodeError::Malformed;
}

ImageDecodeError CheckTiff(const Reader& r) {
    if (!r.Has(0, 8)) return ImageDecodeError::Malformed;
    const bool isLittle = r.data[0] == 'I' && r.data[1] == 'I';
    const bool isBig = r.data[0] == 'M' && r.data[1] == 'M';
    auto u16 = [&](size_t at) { return isLittle ? r.U16le(at) : r.U16be(at); };
    auto u32 = [&](size_t at) { return isLittle ? r.U32le(at) : r.U32be(at); };
    if ((!isLittle && !isBig) || u16(2) != 42) return ImageDecodeError::Malformed;
    const size_t directory = u32(4);
    if (!r.Has(directory, 2)) return ImageDecodeError::Malformed;
    const uint32_t entries = u16(directory);
    uint64_t width = 0, height = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t entry = directory + 2 + static_cast<size_t>(i) * 12;
        if (!r.Has(entry, 12)) return ImageDecodeError::Malformed;
        const uint32_t tag = u16(entry);
        if (tag != 256 && tag != 257) continue;
        const uint32_t type = u16(entry + 2);
        // A SHORT fills the first two of the four value bytes. In a big-endian file, reading 640
        // as a LONG would give 41943040.
        const uint64_t value = type == 3 ? u16(entry + 8) : u32(entry + 8);  // SHORT or LONG
        (tag == 256 ? width : height) = value;
    }
    // A missing tag leaves its side at 0, which Verdict reports as Malformed.
    return Verdict(width, height);
}

}  // namespace

ImageDecodeError CheckDeclaredImageSize(ImageFormat format, const uint8_t* data, size_t size) {
    const Reader r{data, size};
    switch (format) {
        case ImageFormat::Bmp: return CheckBmp(r);
        case ImageFormat::Pcx: return CheckPcx(r);
        case ImageFormat::Tga: return CheckTga(r);
        case ImageFormat::Ico: return CheckIco(r);
        case ImageFormat::Jpeg: return CheckJpeg(r);
        case ImageFormat::Tiff: return CheckTiff(r);
        default: return ImageDecodeError::Unsupported;
    }
}

}  // namespace platform
