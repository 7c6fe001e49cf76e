#pragma once
// The paint module this program loads: three 32-bit buffers of the view size
// (background, compose, present) and the window's memory bitmap. Each frame
// restores the dirty rectangles from the background, draws the listed
// objects with the software blitter, publishes the dirty rectangles to
// present, uploads present into the bitmap and asks the window to repaint
// those rectangles; the window's WM_PAINT then presents it.
//
// A frame is planned before it is drawn (FramePlan): it is composed straight
// into the bitmap (the surface is always 32-bit, so present would go up as it
// is), inside the dirty rectangles only, and each object is drawn only where
// no later opaque one hides it, the background restored only where it still
// shows. Present mirrors the bitmap and takes the rectangles it lags behind
// in when it is read. Pixels outside the dirty rectangles never reached
// present, so present and the bitmap come out exactly as when every object
// is drawn whole into compose and present is uploaded; at another depth the
// frame is drawn into present and the bitmap is left alone.
//
// The window is not owned and may be null (no upload target on screen: the
// bitmap is still kept, so frames can be dumped). Main thread only.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/FramePlan.h"
#include "engine/ImageOpacity.h"
#include "engine/PaintModule.h"
#include "engine/Rect.h"
#include "platform/WindowSurface.h"

namespace platform {
class Window;
}

// The 16-bit 5-6-5 value of a B, G, R, A pixel: red bits 7-3 in 15-11, green
// 7-2 in 10-5, blue 7-3 in 4-0.
constexpr uint16_t PixelTo565(uint8_t blue, uint8_t green, uint8_t red) {
    return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}
// Converts a frame of width x height B, G, R, A pixels (rows without gaps)
// into rows of `pitchBytes` each, 2 bytes (5-6-5, little-endian) or 3 bytes
// (B, G, R) per pixel; row padding is zeroed. `out` holds height x pitchBytes.
void ConvertFrameTo565(const uint8_t* bgra, int32_t width, int32_t height, uint8_t* out, int32_t pitchBytes);
void ConvertFrameTo24(const uint8_t* bgra, int32_t width, int32_t height, uint8_t* out, int32_t pitchBytes);

class GdiPaintModule : public PaintModule {
public:
    explicit GdiPaintModule(platform::Window* window = nullptr);
    ~GdiPaintModule() override;

    int Init() override;
    void Release() override;
    int32_t OnMessage(uint32_t code, uintptr_t param1, uintptr_t param2) override;
    void Resize(int32_t width, int32_t height) override;
    void ComposeFrame(std::unique_ptr<DrawList> list) override;
    void DrawNode(const ::DrawNode& node, ImageFrameHandle* handle) override;
    int LoadTexture(const ResourceKey& key) override;
    void PaintDirect(const ImageRef* ref, int32_t x, int32_t y, int32_t width, int32_t height, double angle) override;
    uint32_t PaintClear(uint32_t colour) override;
    void GetBackgroundTarget(BlitTarget& out) override;
    void CopyDescriptor(ImageDescriptor* out, const ImageDescriptor* descriptor) override;
    void FreeDescriptor(ImageDescriptor* descriptor) override;

    virtual void DrawObject(const ::DrawNode& node, ImageFrameHandle* handle);
    // Shows the bitmap in the window (all of it; inside WM_PAINT the window
    // limits it to what is being painted).
    virtual void Present();
    virtual void UploadFrame();

    // The finished frame as the window gets it.
    const platform::WindowSurface& GetBitmap() const { return bitmap_; }
    const std::vector<uint8_t>& GetPresentBuffer() const;
    const std::vector<uint8_t>& GetBackgroundBuffer() const { return background_; }
    // The rectangles the last composed frame asked the window to repaint.
    const std::vector<Rect>& GetLastInvalidated() const { return lastInvalidated_; }
    // Frames composed so far.
    uint64_t GetComposedFrames() const { return composedFrames_; }
    void SetWindow(platform::Window* window) { window_ = window; }

private:
    // Rectangles present lags behind in, beyond this, count as the whole frame.
    static constexpr size_t kMaxBehindRects = 256;

    void CopyRect(const uint8_t* from, uint8_t* to, const Rect& r) const;
    // What the plan needs to know of one node's draw.
    FramePlan::Layer DescribeLayer(const ::DrawNode& node, ImageFrameHandle* handle);
    // Frames are drawn into the bitmap when it has the module's size and depth.
    bool IsDrawingIntoBitmap() const;
    uint8_t* FramePixels();
    BlitTarget FrameTarget() { return BlitTarget{FramePixels(), GetWidth(), GetHeight(), GetDepth() / 8, kNoMatte}; }
    void NotePresentBehind(const Rect& r);
    // Copies into present the rectangles where the bitmap is newer.
    void CatchUpPresent() const;

    std::vector<uint8_t> background_;
    std::vector<uint8_t> compose_;          // DrawObject's target outside a frame
    mutable std::vector<uint8_t> present_;  // caught up when read
    platform::WindowSurface bitmap_;
    platform::Window* window_;  // not owned
    std::vector<Rect> lastInvalidated_;
    uint64_t composedFrames_ = 0;

    // The frame being composed: its plan, and the pieces of the node being
    // drawn (isComposing_ false: DrawObject draws whole into compose).
    FramePlan plan_;
    std::vector<FramePlan::Layer> layers_;
    std::vector<ImageFrameHandle*> handles_;
    std::span<const FramePlan::Piece> pieces_;
    bool isComposing_ = false;
    OpacityCache opacity_;
    // Every background pixel has a non-zero alpha (after PaintClear, until
    // anything else may have drawn into the background).
    bool isBackgroundDrawn_ = false;
    // Where the bitmap holds newer pixels than present.
    mutable std::vector<Rect> presentBehind_;
};
