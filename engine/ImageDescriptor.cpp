/*
 * Frees, deep-copies and cuts image descriptors. Copying and cutting both build a complete local
 * descriptor and move it into the target as the last step, so the target's old buffers are
 * released only once the new ones are ready. PaletteBytes decides how much of the palette buffer a
 * copy may read.
 */
#include "engine/ImageDescriptor.h"

#include <cstring>

namespace {

template <typename T>
std::unique_ptr<T[]> CopyArray(const T* source, size_t count) {
    std::unique_ptr<T[]> copy(new T[count]);
    // A count of 0 still yields a non-null, empty array.
    if (count != 0) std::memcpy(copy.get(), source, count * sizeof(T));
    return copy;
}

}  // namespace

uint32_t PaletteBytes(const ImageDescriptor& image) {
    if (!image.palette) return 0;
    // Tested before IMG_PALETTE, so an image with both flags counts as 32 bytes, whatever its
    // paletteCount.
    if (image.flags & IMG_EXTBLOCK) return kImageExtBlockBytes;
    if (image.flags & IMG_PALETTE) return uint32_t(image.paletteCount) * 3;
    return 0;
}

void FreeImageDescriptor(ImageDescriptor* image) {
    if (image == nullptr) return;
    *image = ImageDescriptor{};
}

void CopyImageDescriptor(const ImageDescriptor* source, ImageDescriptor* target, bool copyPixels) {
    // Copying a descriptor onto itself leaves it as it is, pixels included, even when copyPixels
    // is false.
    if (source == nullptr || target == nullptr || source == target) return;
    ImageDescriptor copy;
    copy.id = source->id;
    copy.width = source->width;
    copy.height = source->height;
    copy.colorKey = source->colorKey;
    copy.frameCount = source->frameCount;
    copy.flags = source->flags;
    copy.paletteCount = source->paletteCount;
    copy.anchorX = source->anchorX;
    copy.anchorY = source->anchorY;
    copy.framesPerRow = 1;
    if ((source->flags & IMG_DURATIONS) && source->durations) {
        copy.durations = CopyArray(source->durations.get(), source->frameCount);
    }
    // The extension block is copied as well as a palette: it lives in the
    // same buffer, and a copy without it would no longer match its flags.
    if (uint32_t bytes = PaletteBytes(*source); bytes != 0) { copy.palette = CopyArray(source->palette.get(), bytes); }
    if (copyPixels && source->pixels) {
        copy.pixels = CopyArray(source->pixels.get(), source->byteSize);
        // Set only along with the pixels, so byteSize never promises bytes the copy lacks.
        copy.byteSize = source->byteSize;
    }
    *target = std::move(copy);
}

bool ExtractFrame(ImageDescriptor* target, const ImageDescriptor& source, uint32_t frameIndex) {
    if (target == nullptr || IsPalettedImage(source.flags) || !source.pixels) return false;
    // 0 counts as one frame per row, which also keeps the divisions below valid.
    const uint64_t perRow = source.framesPerRow == 0 ? 1 : source.framesPerRow;
    const uint64_t rowBytes = uint64_t(source.width) * 4;
    const uint64_t stride = perRow * rowBytes;
    const uint64_t gridRow = frameIndex / perRow;
    const uint64_t gridColumn = frameIndex % perRow;
    // For 10 x 5 frames, 4 per row, frame 6 is at grid row 1, column 2: the stride is 160 bytes
    // and the origin 1 x 5 x 160 + 2 x 40 = 880.
    const uint64_t origin = gridRow * source.height * stride + gridColumn * rowBytes;
    // Checks the end of the frame's last row, not a full stride: in that example 880 + 4 x 160 +
    // 40 = 1560. Height 0 is let through and gives an empty frame.
    if (source.height != 0 && origin + (source.height - 1) * stride + rowBytes > source.byteSize) { return false; }

    ImageDescriptor frame;
    frame.width = source.width;
    frame.height = source.height;
    frame.colorKey = source.colorKey;
    frame.anchorX = source.anchorX;
    frame.anchorY = source.anchorY;
    // Fits in 32 bits, because the check above keeps the frame within source.byteSize.
    frame.byteSize = uint32_t(rowBytes * source.height);
    frame.frameCount = 1;
    // The durations are not copied, so their flag must go too.
    frame.flags = source.flags & ~uint32_t(IMG_DURATIONS);
    frame.framesPerRow = 1;
    frame.pixels.reset(new uint8_t[frame.byteSize]);
    for (uint32_t row = 0; row < source.height; ++row) {
        std::memcpy(frame.pixels.get() + row * rowBytes, source.pixels.get() + origin + row * stride, rowBytes);
    }
    *target = std::move(frame);
    return true;
}
