#pragma once
// How scene objects name an image held by the paint module: the reference
// (serial, descriptor, source rectangle, frame, blend colour, resource key)
// and the handle that image-bearing objects embed. The handle answers pixel
// hits, steps frames and tells whether its reference is still current: the
// reference is valid while its serial equals its descriptor's id, so an image
// released from the texture cache (its block zeroed or reused) is noticed.
//
// The descriptor is not owned: the paint module's texture cache (or a canvas)
// owns it, and its block stays readable after a release so that a stale
// reference can still compare serials.
#include <cstdint>

#include "engine/ImageDescriptor.h"
#include "engine/ImageFrameSource.h"
#include "engine/ResourceKey.h"

struct ImageRef {
    uint32_t serial = 0;                    // the descriptor's id when it was taken
    ImageDescriptor* descriptor = nullptr;  // not owned; null: no such image
    int32_t x = 0;                          // source rectangle inside a frame
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frame = 0;
    uint32_t blendColor = 0;  // COLORREF; 0xff00ff blends with what lies beneath
    ResourceKey key;          // of the image's name with ".imge"
};
// Eleven 32-bit words, the descriptor word widened to a pointer.
static_assert(sizeof(ImageRef) == 56);

// Frame f normalised to [0, count): negative frames count back from the end.
int32_t NormaliseFrame(int64_t frame, uint32_t count);

class ImageFrameHandle : public ImageFrameSource {
public:
    ImageFrameHandle() = default;
    ~ImageFrameHandle() override = default;

    int HasNoPixels() const override { return 0; }
    int HitTestAt(int32_t x, int32_t y) const override;
    int32_t GetWidth() const override { return ref_.width; }
    int32_t GetHeight() const override { return ref_.height; }
    int IsValid() const override;

    void SetImageRef(const ImageRef& ref) { ref_ = ref; }
    void GetImageRef(ImageRef& out) const { out = ref_; }
    const ImageRef& Ref() const { return ref_; }
    ImageDescriptor* GetDescriptor() const { return ref_.descriptor; }
    void SetDescriptor(ImageDescriptor* descriptor) { ref_.descriptor = descriptor; }
    void MarkChanged();
    void ClearChanged();
    uint32_t GetColorKey() const;
    int32_t GetSourceX() const { return ref_.x; }
    int32_t GetSourceY() const { return ref_.y; }
    uint32_t GetFrameDuration(int32_t frame) const;
    uint32_t GetTotalDuration() const;
    int32_t GetFrame() const { return ref_.frame; }
    uint32_t GetBlendColor() const { return ref_.blendColor; }
    int32_t GetAnchorX() const;
    int32_t GetAnchorY() const;
    // COLORREF (0x00BBGGRR) and alpha of a pixel of the current frame; the
    // point must lie inside the frame.
    uint32_t GetColorAt(int32_t x, int32_t y) const;
    uint32_t GetAlphaAt(int32_t x, int32_t y) const;
    uint32_t GetFrameCount() const;
    void GetKey(ResourceKey& out) const { out = ref_.key; }
    uint32_t GetSerial() const { return ref_.serial; }
    void SetSourceSize(int32_t width, int32_t height);
    // The new frame's duration; 0 and nothing changed without a descriptor or
    // with one frame.
    uint32_t SetFrame(int64_t frame);
    // The frame an animation begun at `start` shows after `elapsedMs`: set,
    // and its duration returned, when it differs from the current one; else
    // `start` is returned.
    uint32_t AdvanceFrames(uint32_t elapsedMs, int32_t start);
    uint32_t NextFrame();
    void SetBlendColor(uint32_t colour) { ref_.blendColor = colour; }

    // Engine time of the last revalidation attempt (the paint module's).
    uint32_t GetLastRevalidation() const { return lastRevalidation_; }
    void SetLastRevalidation(uint32_t now) { lastRevalidation_ = now; }

private:
    // Byte offset of pixel (x, y) of frame f, and the bytes of one pixel.
    const uint8_t* PixelAt(int32_t x, int32_t y) const;

    ImageRef ref_;
    uint32_t lastRevalidation_ = 0;
};
