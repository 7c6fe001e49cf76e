/*
 * Checks a decoded image against the limits of the descriptor, then writes its frames back to back
 * into one buffer. Pixels stay as palette indices when a usable palette exists and otherwise
 * become 4-byte pixels. The flags are settled in steps: first from what the file declares, then
 * corrected by whether any pixel really uses the colour key, and only then stored with a matching
 * key and palette.
 */
#include "engine/ImageConvert.h"

#include <cstring>

#include "engine/ResourceKey.h"

platform::ImageFormat ImageFormatOfExtensionHash(uint32_t extHash) {
    using platform::ImageFormat;
    static const struct {
        const char* extension;
        ImageFormat format;
    } kFormats[] = {
        {".bmp", ImageFormat::Bmp},   {".gif", ImageFormat::Gif}, {".jpg", ImageFormat::Jpeg},
        {".jpeg", ImageFormat::Jpeg}, {".png", ImageFormat::Png}, {".ico", ImageFormat::Ico},
        {".tif", ImageFormat::Tiff},  {".tga", ImageFormat::Tga}, {".pcx", ImageFormat::Pcx},
        {".wbmp", ImageFormat::Wbmp}, {".wmf", ImageFormat::Wmf}, {".mng", ImageFormat::Mng},
    };
    // Hashes the table's extensions in turn until one matches.
    for (const auto& f : kFormats) {
        if (HashExtension(f.extension) == extHash) return f.format;
    }
    return ImageFormat::Unknown;
}

bool ConvertDecodedImage(const platform::DecodedImage& image, bool onlyFirstFrame, ImageDescriptor* out) {
    // Freed before any check, so each failure leaves `out` empty, and fields not set below, such
    // as the id and anchor, stay 0.
    FreeImageDescriptor(out);
    // The descriptor keeps width, height and frame count in 16 bits; larger values would be cut
    // off silently.
    if (image.frames.empty() || image.width <= 0 || image.height <= 0 || image.width > 0xFFFF ||
        image.height > 0xFFFF) {
        return false;
    }
    const size_t frames = onlyFirstFrame ? 1 : image.frames.size();
    if (frames > 0xFFFF) return false;
    const size_t inBpp = static_cast<size_t>(image.BytesPerPixel());
    const size_t framePixels = size_t(image.width) * size_t(image.height);
    for (size_t f = 0; f < frames; ++f) {
        // The copy loops below read without bounds checks and rely on this.
        if (image.frames[f].pixels.size() != framePixels * inBpp) return false;
    }

    // A paletted file without a single palette entry is drawn as true colour
    // (its indices would name nothing).
    const bool paletted =
        image.isPaletted && image.paletteCount >= 1 && image.paletteCount <= 256 && image.palette.size() >= 3u * 256u;
    uint32_t flags = 0;
    if (image.hasAlpha) flags |= IMG_ALPHA;
    if (image.isTransparent) flags |= IMG_TRANSPARENT;
    if (frames > 1) flags |= IMG_DURATIONS;
    const size_t outBpp = paletted ? (image.hasAlpha ? 2 : 1) : 4;
    const uint64_t total = uint64_t(framePixels) * frames * outBpp;
    // byteSize is 32-bit. Two true-colour frames of 100 x 50 need 100 x 50 x 2 x 4 = 40000 bytes.
    if (total > 0xFFFFFFFFu) return false;

    auto pixels = std::make_unique<uint8_t[]>(total);
    uint8_t* dst = pixels.get();
    // Counts pixels equal to the colour key, to tell later whether the key is used at all.
    uint64_t keyed = 0;
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t* src = image.frames[f].pixels.data();
        if (paletted) {
            std::memcpy(dst, src, framePixels * outBpp);
            if (!image.hasAlpha) {
                for (size_t i = 0; i < framePixels; ++i) keyed += src[i] == image.colorKey;
            }
            dst += framePixels * outBpp;
            continue;
        }
        for (size_t i = 0; i < framePixels; ++i, dst += 4) {
            if (image.isPaletted) {
                // No palette: every index is black, opaque unless keyed.
                const uint8_t index = src[i * inBpp];
                dst[0] = dst[1] = dst[2] = 0;
                dst[3] = image.hasAlpha ? src[i * inBpp + 1] : (index == image.colorKey ? 0 : 255);
                keyed += index == image.colorKey;
            } else {
                std::memcpy(dst, src + i * 4, 4);
                if (!image.hasAlpha) dst[3] = 255;
            }
        }
    }
    // Without alpha, a key that no pixel uses is dropped. True-colour pixels are not counted, so
    // without alpha they lose the flag too.
    if (!image.hasAlpha && (flags & IMG_TRANSPARENT) && keyed == 0) flags &= ~IMG_TRANSPARENT;
    // Keyed pixels were given alpha 0 above, so the image now carries real alpha. This must follow
    // the previous step, or an unused key would mark an opaque image as having alpha.
    if (!paletted && image.isPaletted && (flags & IMG_TRANSPARENT)) flags |= IMG_ALPHA;

    out->width = static_cast<uint16_t>(image.width);
    out->height = static_cast<uint16_t>(image.height);
    out->frameCount = static_cast<uint16_t>(frames);
    out->pixels = std::move(pixels);
    out->byteSize = static_cast<uint32_t>(total);
    if (paletted) {
        flags |= IMG_PALETTE;
        out->palette = std::make_unique<uint8_t[]>(3u * 256u);
        std::memcpy(out->palette.get(), image.palette.data(), 3u * 256u);
        out->paletteCount = 256;
        // 256 is outside the range of a byte index, so it matches no pixel.
        out->colorKey = (flags & IMG_TRANSPARENT) ? image.colorKey : 256;
    } else {
        out->colorKey = 0;
    }
    out->flags = flags;
    if (frames > 1) {
        out->durations = std::make_unique<uint32_t[]>(frames);
        for (size_t f = 0; f < frames; ++f) {
            const uint32_t ms = image.frames[f].durationMs;
            // A stored duration is therefore never 0; a single-frame image gets no array, in step
            // with IMG_DURATIONS.
            out->durations[f] = ms != 0 ? ms : kDefaultFrameDurationMs;
        }
    }
    out->framesPerRow = 1;
    return true;
}
