#pragma once
// Decoding of the common image formats in place of the image library the
// engine's paint module was written for: PNG (libpng), GIF (giflib), BMP,
// JPEG, ICO, TIFF, TGA and PCX (SDL2_image) and WBMP (our own reader).
// The result is a plain decoded image that the engine turns into its own
// image descriptor.
//
// Files come from outside: every decoder checks sizes against the limits
// below before it allocates, and a malformed or hostile file gives an error,
// never a crash. Any thread may decode.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

enum class ImageFormat : uint8_t { Bmp, Gif, Jpeg, Png, Ico, Tiff, Tga, Pcx, Wbmp, Wmf, Mng, Unknown };

// The format of a file extension, with or without its dot, in any case
// (".jpg" and ".jpeg" are both JPEG).
ImageFormat ImageFormatFromExtension(std::string_view extension);

enum class ImageDecodeError : uint8_t {
    None,
    Unsupported,  // a format we do not decode (".wmf", ".mng", anything unknown)
    Malformed,    // not a readable image of its format
    TooLarge,     // beyond the limits below
};

const char* ImageDecodeErrorName(ImageDecodeError error);

// Limits on what one file may decode to.
inline constexpr int kMaxImageSide = 16384;                 // pixels, each way
inline constexpr uint64_t kMaxDecodedBytes = 128ull << 20;  // all frames together
inline constexpr size_t kMaxImageFrames = 4096;

struct DecodedImage {
    struct Frame {
        std::vector<uint8_t> pixels;  // width x height x BytesPerPixel(), rows top down
        uint32_t durationMs = 0;      // how long the frame shows (GIF); 0 when the file says nothing
    };

    int width = 0;
    int height = 0;
    // Pixels are palette indices; otherwise 4 bytes B, G, R, A each.
    bool isPaletted = false;
    // Paletted: each pixel is its index followed by its alpha. True colour:
    // the alpha bytes count (otherwise every one is 255): PNG and GIF say so
    // when the file carries alpha or transparency, the SDL2_image formats
    // when some pixel is not opaque.
    bool hasAlpha = false;
    // Paletted without alpha: pixels of index colorKey are transparent. Set
    // only when some pixel uses that index.
    bool isTransparent = false;
    uint32_t colorKey = 256;  // 256: no key
    // Paletted: always 256 entries of R, G, B; those past paletteCount are black.
    std::vector<uint8_t> palette;
    int paletteCount = 0;       // entries the file itself defines, 1 to 256
    std::vector<Frame> frames;  // at least one after a successful decode

    int BytesPerPixel() const { return isPaletted ? (hasAlpha ? 2 : 1) : 4; }
};

// Decodes one file's bytes. On failure `out` is left empty.
[[nodiscard]] ImageDecodeError DecodeImage(ImageFormat format, const uint8_t* data, size_t size, DecodedImage& out);

// The decoders behind DecodeImage, one per library.
[[nodiscard]] ImageDecodeError DecodePngImage(const uint8_t* data, size_t size, DecodedImage& out);
[[nodiscard]] ImageDecodeError DecodeGifImage(const uint8_t* data, size_t size, DecodedImage& out);
[[nodiscard]] ImageDecodeError DecodeWbmpImage(const uint8_t* data, size_t size, DecodedImage& out);
[[nodiscard]] ImageDecodeError DecodeSdlImage(ImageFormat format, const uint8_t* data, size_t size, DecodedImage& out);

// Shared by the decoders: whether a frame of this size fits the limits, and
// the palette widened to 256 entries.
bool ImageFitsLimits(uint64_t width, uint64_t height, uint64_t bytesPerPixel, uint64_t frames);
// For the SDL2_image formats: whether the size the header declares fits,
// read before the library allocates for it (Malformed: no readable header).
ImageDecodeError CheckDeclaredImageSize(ImageFormat format, const uint8_t* data, size_t size);
void SetDecodedPalette(DecodedImage& image, const uint8_t* rgb, int count);

}  // namespace platform
