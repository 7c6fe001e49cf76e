// The image decoders over arbitrary bytes. The first byte picks the format
// (its value modulo the number of decodable formats), the rest is the file.
// A decoder must never crash, read outside the input or allocate beyond the
// limits; whatever it accepts must be a consistent image.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/ImageDecode.h"

// SDL2_image's loaders drop small blocks of SDL's on some malformed files
// (seen with PCX: 16 bytes a file). The library's leaks are not ours to
// mend; the decoders' own allocations stay checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2-2.0.so\n"; }

using platform::DecodedImage;
using platform::ImageFormat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr ImageFormat kFormats[] = {ImageFormat::Bmp, ImageFormat::Gif, ImageFormat::Jpeg,
                                               ImageFormat::Png, ImageFormat::Ico, ImageFormat::Tiff,
                                               ImageFormat::Tga, ImageFormat::Pcx, ImageFormat::Wbmp};
    if (size < 1) return 0;
    const ImageFormat format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
    // A private copy, so that any read past the file is caught.
    std::vector<uint8_t> file(data + 1, data + size);
    DecodedImage image;
    const platform::ImageDecodeError error = platform::DecodeImage(format, file.data(), file.size(), image);
    if (error != platform::ImageDecodeError::None) {
        if (!image.frames.empty() || !image.palette.empty()) std::abort();
        return 0;
    }
    if (image.frames.empty() || image.width <= 0 || image.height <= 0) std::abort();
    if (!platform::ImageFitsLimits(image.width, image.height, image.BytesPerPixel(), image.frames.size())) std::abort();
    const size_t frameBytes = static_cast<size_t>(image.width) * image.height * image.BytesPerPixel();
    for (const DecodedImage::Frame& frame : image.frames) {
        if (frame.pixels.size() != frameBytes) std::abort();
    }
    if (image.isPaletted && image.palette.size() != 256 * 3) std::abort();
    if (image.isTransparent && image.colorKey > 255) std::abort();
    return 0;
}
