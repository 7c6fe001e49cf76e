/*
 * Reads single pixels and steps animation frames through a reference to an image descriptor the
 * handle does not own. PixelAt turns a point and the current frame into a byte address, and the
 * hit, colour and alpha queries decode the bytes found there. Frame numbers are wrapped by
 * NormaliseFrame before they select pixels or durations. The frame number lives in the handle but
 * the changed flag in the descriptor, so handles on one descriptor share that flag.
 */
#include "engine/ImageRef.h"

int32_t NormaliseFrame(int64_t frame, uint32_t count) {
    if (count == 0) return 0;
    int64_t f = frame % static_cast<int64_t>(count);
    // The remainder takes the sign of frame, so a negative one is moved up: with count 4, -1 gives
    // 3, while 9 gives 1.
    if (f < 0) f += count;
    return static_cast<int32_t>(f);
}

int ImageFrameHandle::IsValid() const {
    return ref_.descriptor != nullptr && ref_.serial == ref_.descriptor->id ? 1 : 0;
}

const uint8_t* ImageFrameHandle::PixelAt(int32_t x, int32_t y) const {
    const ImageDescriptor* d = ref_.descriptor;
    if (d == nullptr || d->pixels == nullptr || d->frameCount == 0) return nullptr;
    const uint64_t w = d->width;
    const uint64_t h = d->height;
    const uint32_t f = static_cast<uint32_t>(NormaliseFrame(ref_.frame, d->frameCount));
    uint64_t index;
    uint32_t bytes;
    if (d->framesPerRow > 1) {
        const uint64_t a = d->framesPerRow;
        // Frames lie in a grid, a to a row. With w and h 10, a 4 and frame 5, the frame sits in
        // column 1 of grid row 1, so point (2, 3) is 2 + 10 * (1 + 4 * 13) = 532. The other branch
        // stacks frames vertically.
        index = uint64_t(x) + w * ((f % a) + a * (uint64_t(y) + (f / a) * h));
        bytes = 4;
    } else {
        index = uint64_t(x) + w * (uint64_t(y) + h * f);
        bytes = ImageBytesPerPixel(d->flags);
    }
    // The addressing trusts the frame layout; a point outside the buffer is
    // answered as an empty pixel rather than read.
    if (x < 0 || y < 0 || (index + 1) * bytes > d->byteSize) return nullptr;
    return d->pixels.get() + index * bytes;
}

int ImageFrameHandle::HitTestAt(int32_t x, int32_t y) const {
    const ImageDescriptor* d = ref_.descriptor;
    if (d == nullptr || x < 0 || y < 0 || x >= ref_.width || y >= ref_.height) return 0;
    const uint8_t* p = PixelAt(x + ref_.x, y + ref_.y);
    if (p == nullptr) return 0;
    // Grid images are addressed as four bytes a pixel whatever their flags say, so framesPerRow is
    // tested before the palette flag. Paletted pixels start with the palette index, followed by an
    // alpha byte when IMG_ALPHA is set.
    if (d->framesPerRow > 1 || !IsPalettedImage(d->flags)) return p[3] != 0 ? 1 : 0;
    if (d->flags & IMG_ALPHA) return p[0] != d->colorKey && p[1] != 0 ? 1 : 0;
    return p[0] != d->colorKey ? 1 : 0;
}

void ImageFrameHandle::MarkChanged() {
    if (ref_.descriptor != nullptr) ref_.descriptor->flags |= IMG_FRAME_CHANGED;
}

void ImageFrameHandle::ClearChanged() {
    if (ref_.descriptor != nullptr) ref_.descriptor->flags &= ~IMG_FRAME_CHANGED;
}

uint32_t ImageFrameHandle::GetColorKey() const {
    return ref_.descriptor != nullptr ? ref_.descriptor->colorKey : 0xff00ff;
}

uint32_t ImageFrameHandle::GetFrameDuration(int32_t frame) const {
    const ImageDescriptor* d = ref_.descriptor;
    if (d == nullptr || d->frameCount == 0 || !(d->flags & IMG_DURATIONS) || d->durations == nullptr) return 0;
    return d->durations[NormaliseFrame(frame, d->frameCount)];
}

uint32_t ImageFrameHandle::GetTotalDuration() const {
    const ImageDescriptor* d = ref_.descriptor;
    if (d == nullptr) return 0;
    uint32_t total = 0;
    for (uint32_t i = 0; i < d->frameCount; ++i) total += GetFrameDuration(static_cast<int32_t>(i));
    return total;
}

int32_t ImageFrameHandle::GetAnchorX() const { return ref_.descriptor != nullptr ? ref_.descriptor->anchorX : 0; }
int32_t ImageFrameHandle::GetAnchorY() const { return ref_.descriptor != nullptr ? ref_.descriptor->anchorY : 0; }

uint32_t ImageFrameHandle::GetColorAt(int32_t x, int32_t y) const {
    const ImageDescriptor* d = ref_.descriptor;
    const uint8_t* p = PixelAt(x, y);
    if (p == nullptr) return 0;
    // The first byte lands in the blue position of the COLORREF, whereas a palette entry below
    // starts with red. The descriptor needs no null test here, because PixelAt returned a pixel.
    if (d->framesPerRow > 1 || !IsPalettedImage(d->flags)) return p[0] * 65536u + p[1] * 256u + p[2];
    if (d->palette == nullptr || p[0] >= d->paletteCount) return 0;
    const uint8_t* entry = d->palette.get() + 3u * p[0];
    return entry[0] | (entry[1] << 8) | (entry[2] << 16);
}

uint32_t ImageFrameHandle::GetAlphaAt(int32_t x, int32_t y) const {
    const ImageDescriptor* d = ref_.descriptor;
    const uint8_t* p = PixelAt(x, y);
    if (p == nullptr) return 0;
    if (d->framesPerRow > 1 || !IsPalettedImage(d->flags)) return p[3];
    if (d->flags & IMG_ALPHA) return p[1];
    return p[0] == d->colorKey ? 0 : 255;
}

uint32_t ImageFrameHandle::GetFrameCount() const {
    return ref_.descriptor != nullptr ? ref_.descriptor->frameCount : 0;
}

void ImageFrameHandle::SetSourceSize(int32_t width, int32_t height) {
    ref_.width = width;
    ref_.height = height;
}

uint32_t ImageFrameHandle::SetFrame(int64_t frame) {
    const ImageDescriptor* d = ref_.descriptor;
    if (d == nullptr || d->frameCount <= 1) return 0;
    const int32_t next = NormaliseFrame(frame, d->frameCount);
    // Compared before the frame is stored, so setting the current frame again raises no change.
    if (next != ref_.frame) MarkChanged();
    ref_.frame = next;
    return GetFrameDuration(next);
}

uint32_t ImageFrameHandle::NextFrame() {
    const ImageDescriptor* d = ref_.descriptor;
    if (d == nullptr || d->frameCount <= 1) return 0;
    ref_.frame = NormaliseFrame(int64_t(ref_.frame) + 1, d->frameCount);
    return GetFrameDuration(ref_.frame);
}

uint32_t ImageFrameHandle::AdvanceFrames(uint32_t elapsedMs, int32_t start) {
    const ImageDescriptor* d = ref_.descriptor;
    if (d == nullptr || d->frameCount <= 1) return static_cast<uint32_t>(start);
    const uint32_t total = GetTotalDuration();
    // Whole cycles are dropped, then durations are summed from start until they pass the
    // remainder. With durations 100, 200, 100, start 1 and 650 ms, 250 remain: frame 1 reaches
    // 200, frame 2 reaches 300, so frame 2 is set. A zero total skips the division, and the loop
    // then finds no frame.
    if (total != 0) elapsedMs %= total;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < d->frameCount; ++i) {
        const int32_t f = NormaliseFrame(int64_t(start) + i, d->frameCount);
        sum += GetFrameDuration(f);
        if (sum > elapsedMs) {
            if (f == ref_.frame) return static_cast<uint32_t>(start);
            return SetFrame(f);
        }
    }
    return static_cast<uint32_t>(start);
}
