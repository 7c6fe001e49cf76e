// Wireless bitmaps, type 0 only (the one type in use): a type field of 0, a
// fixed header byte of 0, width and height as multi-byte integers (7 bits per
// byte, high bit set on all but the last), then rows of ceil(width / 8)
// bytes, most significant bit first, 1 white and 0 black.
#include "platform/ImageDecode.h"

namespace platform {
namespace {

// A multi-byte integer at data[pos]; false when it runs past the end or past
// what a side can be.
bool ReadMultiByte(const uint8_t* data, size_t size, size_t& pos, uint32_t& value) {
    value = 0;
    for (int n = 0; n < 4; ++n) {
        if (pos >= size) return false;
        const uint8_t byte = data[pos++];
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

}  // namespace

ImageDecodeError DecodeWbmpImage(const uint8_t* data, size_t size, DecodedImage& out) {
    size_t pos = 0;
    uint32_t type = 0;
    if (!ReadMultiByte(data, size, pos, type) || type != 0) return ImageDecodeError::Malformed;
    if (pos >= size || data[pos] != 0) return ImageDecodeError::Malformed;  // no extension headers in type 0
    ++pos;
    uint32_t width = 0, height = 0;
    if (!ReadMultiByte(data, size, pos, width) || !ReadMultiByte(data, size, pos, height)) {
        return ImageDecodeError::Malformed;
    }
    if (width == 0 || height == 0) return ImageDecodeError::Malformed;
    if (!ImageFitsLimits(width, height, 1, 1)) return ImageDecodeError::TooLarge;
    const size_t stride = (width + 7) / 8;
    if ((size - pos) / stride < height) return ImageDecodeError::Malformed;

    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.isPaletted = true;
    const uint8_t blackWhite[6] = {0, 0, 0, 255, 255, 255};
    SetDecodedPalette(out, blackWhite, 2);
    DecodedImage::Frame frame;
    frame.pixels.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = data + pos + static_cast<size_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x) {
            frame.pixels[static_cast<size_t>(y) * width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    out.frames.push_back(std::move(frame));
    return ImageDecodeError::None;
}

}  // namespace platform
