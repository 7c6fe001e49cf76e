#pragma once
// What hit testing and drawing need of an object's image: its frame size and
// whether a pixel is opaque. Image handles of sprites and canvases implement it.
#include <cstdint>

class ImageFrameSource {
public:
    virtual ~ImageFrameSource() = default;
    virtual int HasNoPixels() const = 0;
    // Non-zero when the pixel at (x, y) of the current frame is opaque; 0
    // outside the frame.
    virtual int HitTestAt(int32_t x, int32_t y) const = 0;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual int IsValid() const { return 1; }
};
