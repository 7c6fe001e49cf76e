// BMP, JPEG, ICO, TIFF, TGA and PCX through SDL2_image. A surface with a
// palette (8-bit BMP, PCX and TGA, and the 1- and 4-bit kinds) keeps it;
// anything else becomes B, G, R, A, a transparent colour turned into alpha.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/ImageDecode.h"

namespace platform {
namespace {

// Lets a SurfacePtr free its surface on the early returns too.
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Names the loader outright, because a TGA cannot be told by a signature. Null marks a format this
// decoder does not take, and DecodeSdlImage reports it as Unsupported.
const char* TypeName(ImageFormat format) {
    switch (format) {
        case ImageFormat::Bmp: return "BMP";
        case ImageFormat::Jpeg: return "JPG";
        case ImageFormat::Ico: return "ICO";
        case ImageFormat::Tiff: return "TIF";
        case ImageFormat::Tga: return "TGA";
        case ImageFormat::Pcx: return "PCX";
        default: return nullptr;
    }
}

// The index of pixel x in a row of a surface with 1, 4 or 8 bits per pixel.
uint8_t IndexAt(const uint8_t* row, int x, uint32_t format) {
    switch (format) {
        // Pixel 10 is in byte 1, shifted right by 5: the leftmost pixel has the highest bit.
        case SDL_PIXELFORMAT_INDEX1MSB: return (row[x / 8] >> (7 - x % 8)) & 1;
        case SDL_PIXELFORMAT_INDEX1LSB: return (row[x / 8] >> (x % 8)) & 1;
        // Two pixels share a byte, the even one in the high half here and in the low half in the
        // LSB order.
        case SDL_PIXELFORMAT_INDEX4MSB: return (x % 2 == 0) ? (row[x / 2] >> 4) : (row[x / 2] & 0x0F);
        case SDL_PIXELFORMAT_INDEX4LSB: return (x % 2 == 0) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
        default: return row[x];
    }
}

// Reads surface->pixels directly, so the caller must hold the lock where the surface needs one.
// Packed indices are spread to a byte each.
ImageDecodeError FromPaletted(SDL_Surface* surface, DecodedImage& out) {
    const SDL_Palette* palette = surface->format->palette;
    // Capped because rgb has room for 256 entries.
    const int count = std::min(palette->ncolors, 256);
    if (count <= 0) return ImageDecodeError::Malformed;
    uint8_t rgb[256 * 3];
    for (int i = 0; i < count; ++i) {
        rgb[i * 3] = palette->colors[i].r;
        rgb[i * 3 + 1] = palette->colors[i].g;
        rgb[i * 3 + 2] = palette->colors[i].b;
    }
    out.isPaletted = true;
    SetDecodedPalette(out, rgb, count);
    DecodedImage::Frame frame;
    frame.pixels.resize(static_cast<size_t>(surface->w) * surface->h);
    const auto* base = static_cast<const uint8_t*>(surface->pixels);
    for (int y = 0; y < surface->h; ++y) {
        // Rows step by pitch, which may include padding; the frame has none.
        const uint8_t* row = base + static_cast<size_t>(y) * surface->pitch;
        for (int x = 0; x < surface->w; ++x) {
            frame.pixels[static_cast<size_t>(y) * surface->w + x] = IndexAt(row, x, surface->format->format);
        }
    }
    uint32_t key = 0;
    // SDL_GetColorKey returns nonzero when the surface has no key. For a palette surface the key
    // is an index.
    if (SDL_GetColorKey(surface, &key) == 0 && key < 256) {
        const bool isUsed =
            std::find(frame.pixels.begin(), frame.pixels.end(), static_cast<uint8_t>(key)) != frame.pixels.end();
        // A key that no pixel uses leaves the image opaque, as in the PNG decoder.
        if (isUsed) {
            out.isTransparent = true;
            out.colorKey = key;
        }
    }
    out.frames.push_back(std::move(frame));
    return ImageDecodeError::None;
}

ImageDecodeError FromTrueColour(SDL_Surface* surface, DecodedImage& out) {
    uint32_t key = 0;
    // Asked of the source surface, since the converted one has an alpha channel whatever the file
    // held.
    const bool mayHaveAlpha = SDL_ISPIXELFORMAT_ALPHA(surface->format->format) || SDL_GetColorKey(surface, &key) == 0;
    // The conversion turns a transparent colour into alpha 0.
    SurfacePtr converted(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0));
    if (!converted) return ImageDecodeError::Malformed;
    DecodedImage::Frame frame;
    frame.pixels.resize(static_cast<size_t>(surface->w) * surface->h * 4);
    const auto* base = static_cast<const uint8_t*>(converted->pixels);
    for (int y = 0; y < converted->h; ++y) {
        // Copied row by row because the surface's pitch may be larger than width * 4.
        std::memcpy(frame.pixels.data() + static_cast<size_t>(y) * converted->w * 4,
                    base + static_cast<size_t>(y) * converted->pitch, static_cast<size_t>(converted->w) * 4);
    }
    // SDL gives some files an alpha channel they do not have (every TIFF):
    // alpha counts only where some pixel is not opaque.
    if (mayHaveAlpha) {
        // Starts at the first pixel's alpha byte and steps a pixel at a time; the loop ends at the
        // first one that is not 0xFF.
        for (size_t i = 3; i < frame.pixels.size() && !out.hasAlpha; i += 4) out.hasAlpha = frame.pixels[i] != 0xFF;
    }
    out.frames.push_back(std::move(frame));
    return ImageDecodeError::None;
}

}  // namespace

// Checks the declared size, loads, checks the real size, then copies the pixels out. The surface
// is freed on return, so out holds its own copy.
ImageDecodeError DecodeSdlImage(ImageFormat format, const uint8_t* data, size_t size, DecodedImage& out) {
    const char* type = TypeName(format);
    if (type == nullptr) return ImageDecodeError::Unsupported;
    // SDL_RWFromConstMem takes its length as an int.
    if (size > static_cast<size_t>(INT_MAX)) return ImageDecodeError::TooLarge;
    // Must come before the load, which allocates the surface from the declared sides.
    if (const ImageDecodeError declared = CheckDeclaredImageSize(format, data, size);
        declared != ImageDecodeError::None) {
        return declared;
    }
    static std::once_flag started;
    // call_once keeps decodes on several threads from starting the library at the same time.
    std::call_once(started, [] { IMG_Init(IMG_INIT_JPG | IMG_INIT_TIF); });
    SDL_RWops* source = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (source == nullptr) return ImageDecodeError::Malformed;
    // The 1 hands source over to the loader, which closes it even when the load fails, so it must
    // not be closed again here.
    SurfacePtr surface(IMG_LoadTyped_RW(source, 1, type));
    if (!surface || surface->w <= 0 || surface->h <= 0) return ImageDecodeError::Malformed;
    // Tests the surface really made, whose sides come from the loader and not from our reading of
    // the header.
    if (!ImageFitsLimits(static_cast<uint64_t>(surface->w), static_cast<uint64_t>(surface->h), 4, 1)) {
        return ImageDecodeError::TooLarge;
    }
    // A surface that must be locked, such as a run-length encoded one, has no usable pixels
    // pointer until then.
    if (SDL_MUSTLOCK(surface.get()) && SDL_LockSurface(surface.get()) != 0) return ImageDecodeError::Malformed;
    out.width = surface->w;
    out.height = surface->h;
    const bool isPaletted = surface->format->palette != nullptr && surface->format->BitsPerPixel <= 8;
    const ImageDecodeError error = isPaletted ? FromPaletted(surface.get(), out) : FromTrueColour(surface.get(), out);
    // Both converters return normally with a result, so the unlock is reached after a failed
    // conversion too.
    if (SDL_MUSTLOCK(surface.get())) SDL_UnlockSurface(surface.get());
    return error;
}

}  // namespace platform
