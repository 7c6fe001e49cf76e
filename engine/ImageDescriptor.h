#pragma once
// The one record that holds a decoded image in the engine, whatever file it
// came from, and the helpers that copy, free and cut it.
//
// Ownership: a descriptor owns its three buffers (pixels, palette,
// durations) through std::unique_ptr, so whoever holds the descriptor frees
// them by letting it go or by FreeImageDescriptor. Descriptors move and do
// not copy implicitly; CopyImageDescriptor makes a deep copy on purpose.
// Code that only draws from an image (the blitter, image references) takes a
// reference and never frees.
#include <cstdint>
#include <memory>

enum ImageFlags : uint32_t {
    IMG_TRANSPARENT = 0x01,     // colorKey names transparent pixels
    IMG_EXTBLOCK = 0x02,        // palette holds the 32-byte extension block; drawn as paletted
    IMG_PALETTE = 0x04,         // pixels are palette indices
    IMG_ALPHA = 0x08,           // per-pixel alpha (4th byte, or index/alpha pairs)
    IMG_DURATIONS = 0x10,       // durations holds one entry per frame
    IMG_ANCHOR = 0x20,          // anchorX/anchorY are meaningful
    IMG_FRAME_CHANGED = 0x200,  // kept by image-frame handles; never stored
};

// Size of the extension block that IMG_EXTBLOCK images carry in `palette`.
inline constexpr uint32_t kImageExtBlockBytes = 32;

struct ImageDescriptor {
    uint32_t id = 0;     // texture-cache serial; 0 fresh, 1 canvases
    uint16_t width = 0;  // of one frame
    uint16_t height = 0;
    std::unique_ptr<uint8_t[]> pixels;  // all frames, one after another, rows top down
    uint32_t byteSize = 0;              // bytes in pixels
    uint32_t colorKey = 0;              // COLORREF, or palette index (256 = none)
    uint16_t frameCount = 0;
    uint32_t flags = 0;  // ImageFlags
    // IMG_PALETTE: at least paletteCount entries of red, green, blue;
    // IMG_EXTBLOCK: the 32-byte extension block instead.
    std::unique_ptr<uint8_t[]> palette;
    uint16_t paletteCount = 0;
    std::unique_ptr<uint32_t[]> durations;  // frameCount entries, with IMG_DURATIONS
    int16_t anchorX = 0;
    int16_t anchorY = 0;
    uint32_t framesPerRow = 0;  // frames side by side in one buffer row
    uint32_t addedTime = 0;     // engine ms when the texture cache stored it
    uint32_t reserved = 0;
};

// True for images whose pixels are palette indices (either flag draws so).
inline bool IsPalettedImage(uint32_t flags) { return (flags & (IMG_PALETTE | IMG_EXTBLOCK)) != 0; }

// Bytes per pixel of the layout the flags give: 4 true colour, 2 paletted
// with alpha, 1 paletted.
inline uint32_t ImageBytesPerPixel(uint32_t flags) {
    if (!IsPalettedImage(flags)) return 4;
    return (flags & IMG_ALPHA) ? 2 : 1;
}

// Decoded size of one frame in bytes (64-bit: width x height x 4 fits easily).
inline uint64_t ImageFrameBytes(uint32_t width, uint32_t height, uint32_t flags) {
    return uint64_t(width) * height * ImageBytesPerPixel(flags);
}

// The number of bytes `palette` is known to hold: 32 for the extension
// block, 3 x paletteCount for a palette, 0 otherwise (or when it is null).
uint32_t PaletteBytes(const ImageDescriptor& image);

// Frees the buffers and zeroes every field. Null is ignored.
void FreeImageDescriptor(ImageDescriptor* image);

// Frees the target's buffers, copies every field and gives the target its
// own copies of durations and palette (when present), and of the pixels when
// copyPixels is set (else no pixels and byteSize 0). The copy gets
// framesPerRow 1 and addedTime and reserved 0. Null on either side does nothing.
void CopyImageDescriptor(const ImageDescriptor* source, ImageDescriptor* target, bool copyPixels);

// Fills target with one true-colour frame cut from source, whose frames lie
// in a grid of framesPerRow frames per row. Fails (target untouched) for a
// paletted source or a frame that lies outside the source's pixels.
[[nodiscard]] bool ExtractFrame(ImageDescriptor* target, const ImageDescriptor& source, uint32_t frameIndex);
