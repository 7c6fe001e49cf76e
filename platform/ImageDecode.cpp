/*
 * Picks a decoder by format and keeps the rules shared by all of them. DecodeImage clears the
 * output, hands the bytes to one decoder and clears the output again on an error. The size check
 * and the palette helper are there for the decoders to call.
 */
#include "platform/ImageDecode.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace platform {

ImageFormat ImageFormatFromExtension(std::string_view extension) {
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    std::string lower(extension);
    // The lambda takes unsigned char because tolower is undefined for the negative values a plain
    // char may hold.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    struct Entry {
        const char* name;
        ImageFormat format;
    };
    static constexpr Entry kFormats[] = {
        {"bmp", ImageFormat::Bmp}, {"gif", ImageFormat::Gif},   {"jpg", ImageFormat::Jpeg}, {"jpeg", ImageFormat::Jpeg},
        {"png", ImageFormat::Png}, {"ico", ImageFormat::Ico},   {"tif", ImageFormat::Tiff}, {"tga", ImageFormat::Tga},
        {"pcx", ImageFormat::Pcx}, {"wbmp", ImageFormat::Wbmp}, {"wmf", ImageFormat::Wmf},  {"mng", ImageFormat::Mng},
    };
    for (const Entry& e : kFormats) {
        if (lower == e.name) return e.format;
    }
    return ImageFormat::Unknown;
}

const char* ImageDecodeErrorName(ImageDecodeError error) {
    switch (error) {
        case ImageDecodeError::None: return "none";
        case ImageDecodeError::Unsupported: return "unsupported format";
        case ImageDecodeError::Malformed: return "malformed image";
        case ImageDecodeError::TooLarge: return "image too large";
    }
    return "unknown";
}

// Sides and frame count are bounded before multiplying, so at 4 bytes per pixel the product stays
// within 2^42 and cannot wrap. One 8192 x 4096 frame at 4 bytes is exactly 128 MiB and passes; two
// are refused.
bool ImageFitsLimits(uint64_t width, uint64_t height, uint64_t bytesPerPixel, uint64_t frames) {
    if (width == 0 || height == 0 || frames == 0) return false;
    if (width > kMaxImageSide || height > kMaxImageSide || frames > kMaxImageFrames) return false;
    return width * height * bytesPerPixel * frames <= kMaxDecodedBytes;
}

// rgb must hold three bytes for each entry kept: a count of 2 copies 6 bytes and leaves the other
// 762 zero.
void SetDecodedPalette(DecodedImage& image, const uint8_t* rgb, int count) {
    count = std::clamp(count, 0, 256);
    image.paletteCount = count;
    image.palette.assign(256 * 3, 0);
    std::copy(rgb, rgb + count * 3, image.palette.begin());
}

ImageDecodeError DecodeImage(ImageFormat format, const uint8_t* data, size_t size, DecodedImage& out) {
    out = DecodedImage{};
    if (data == nullptr || size == 0) {
        // Even with no bytes to read, a format without a decoder reports Unsupported, just as it
        // does with data.
        return format == ImageFormat::Wmf || format == ImageFormat::Mng || format == ImageFormat::Unknown
                   ? ImageDecodeError::Unsupported
                   : ImageDecodeError::Malformed;
    }
    ImageDecodeError error = ImageDecodeError::Unsupported;
    switch (format) {
        case ImageFormat::Png: error = DecodePngImage(data, size, out); break;
        case ImageFormat::Gif: error = DecodeGifImage(data, size, out); break;
        case ImageFormat::Wbmp: error = DecodeWbmpImage(data, size, out); break;
        case ImageFormat::Bmp:
        case ImageFormat::Jpeg:
        case ImageFormat::Ico:
        case ImageFormat::Tiff:
        case ImageFormat::Tga:
        case ImageFormat::Pcx: error = DecodeSdlImage(format, data, size, out); break;
        case ImageFormat::Wmf:
        case ImageFormat::Mng:
        case ImageFormat::Unknown: break;
    }
    // A decoder may fail after it has filled part of out, so the partial image is dropped here.
    if (error != ImageDecodeError::None) out = DecodedImage{};
    return error;
}

}  // namespace platform
