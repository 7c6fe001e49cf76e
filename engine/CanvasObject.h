#pragma once
// A scene object that owns a 32-bit pixel buffer (bytes blue, green, red,
// alpha; alpha 0 transparent) and draws into it: fills, lines, rectangles,
// pixels, other images (scaled, turned, translucent, three-part stretched),
// tints and masks, and GBK text with markup through the object module's
// shared TextRenderer. The paint module shows the buffer like any image.
//
// Coordinates outside the buffer are clipped; nothing writes outside it.
// Drawing operations redraw only where noted.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/FontState.h"
#include "engine/ImageRef.h"
#include "engine/SceneObject.h"

class TextRenderer;

class CanvasObject : public SceneObject {
public:
    CanvasObject();
    // Hands the surface to the paint module (which frees it), or frees it.
    ~CanvasObject() override;

    int GetTypeId() const override { return 3; }
    ImageFrameSource* GetImageHandle() const override { return &handle_; }

    // width x height pixels, cleared with fill; the renderer is not owned.
    virtual void Create(int width, int height, uint32_t fill, TextRenderer* renderer);
    // The pixel word of c (alpha 255), or alpha 0 when c is the key.
    virtual uint32_t ColorToPixel(uint32_t c, uint32_t key) const;
    virtual void FillRect(int x1, int y1, int x2, int y2);
    virtual void Clear();
    virtual void SetPixel(int x, int y, uint32_t c);
    virtual void SetPixelAlpha(int x, int y, double alpha);
    virtual void DrawBorder(uint32_t c, int thickness);
    virtual void DrawDottedBorder(uint32_t c);
    virtual void DrawLine(int x1, int y1, int x2, int y2);
    virtual void DrawRect(int x1, int y1, int x2, int y2, int filled);
    virtual void DrawDottedRect(int x1, int y1, int x2, int y2);
    // w (h) of 0 is the canvas width (height), below 0 the image's own.
    virtual void DrawImage(const ImageRef* image, int x, int y, int w, int h, double angle, double alpha);
    virtual void DrawThreeParts(const ImageRef* top, const ImageRef* middle, const ImageRef* bottom);
    virtual void DrawStretchedVertical(ImageRef image);
    virtual void DrawStretchedHorizontal(ImageRef image);
    virtual void InvertRect(int x1, int y1, int x2, int y2);
    virtual void ResizeToText(std::string_view text, int width);
    // The pixels scaled to the new size; the object's own size is kept.
    virtual void Resize(int width, int height);
    virtual void ApplyColorKey();
    virtual void Tint(uint32_t c, double amount);
    virtual void AlphaMaskFrom(const ImageRef* mask);
    virtual void HalveBrightness();
    virtual void SetFillColor(uint32_t c) { fill_ = c; }
    virtual void SetBlendColor(uint32_t c) { handle_.SetBlendColor(c); }
    virtual void SetColorKey(uint32_t key);
    virtual void SetTextColor(uint32_t c, double opacity);
    // The face is cut at 31 bytes without splitting a double-byte character.
    virtual void SetFont(int size, int weight, std::string_view face);
    // A negative value keeps the old one.
    virtual void SetTextSpacing(int pitch, int rowspace);
    virtual void SetItalic(int on) { font_.italic = on; }
    virtual void SetUnderline(int on) { font_.underline = on; }
    virtual void SetTextMargins(int left, int right);
    virtual void SetFontState(const FontState& state) { font_ = state; }
    virtual void DrawText(int x, int y, std::string_view text);
    virtual void DrawTextCentered(int cx, int cy, std::string_view text);
    virtual void DrawTextLine(std::string_view text, int y);
    virtual void DrawTextFitted(std::string_view text, int size, int marginX, int marginY);
    virtual uint32_t GetTextColor() const { return font_.colour; }
    virtual int MeasureTextHeight(std::string_view text, int width);
    virtual uint32_t GetColorKey() const;
    virtual uint32_t GetFillColor() const { return fill_; }
    virtual uint32_t GetBlendColor() const { return handle_.GetBlendColor(); }
    // COLORREF of the pixel; 0 outside.
    virtual uint32_t GetPixel(int x, int y) const;
    virtual uint32_t GetPixelAlpha(int x, int y) const;
    virtual int GetImageWidth() const { return handle_.GetWidth(); }
    virtual int GetImageHeight() const { return handle_.GetHeight(); }
    virtual void GetImageRef(ImageRef& out) const { handle_.GetImageRef(out); }
    virtual uint8_t* GetPixelBuffer() const;
    virtual void GetFontState(FontState& out) const { out = font_; }

    TextRenderer* GetTextRenderer() const { return renderer_; }

    // One image of a batch: drawn as DrawImage draws it (w or h 0: the
    // canvas's, negative: the image's).
    struct ImagePlacement {
        const ImageRef* image = nullptr;
        int x = 0;
        int y = 0;
        int w = -1;
        int h = -1;
    };
    // The images in order at full opacity, then one colour-key pass over the
    // canvas (DrawImage makes one per image: a table of many small images
    // on a large canvas pays it once here).
    void DrawImages(const ImagePlacement* images, size_t count);

private:
    int Width() const { return descriptor_ != nullptr ? descriptor_->width : 0; }
    int Height() const { return descriptor_ != nullptr ? descriptor_->height : 0; }
    uint32_t* Row(int y) const;
    // The descriptor fields and the reference for the current size.
    void Describe(int width, int height, std::unique_ptr<uint8_t[]> pixels);
    // The corners ordered and clamped into the canvas; false when empty.
    bool ClampRect(int& x1, int& y1, int& x2, int& y2) const;
    // srcW x srcH of image's frame from (srcX, srcY), drawn into the box.
    void DrawPart(const ImageRef& image, int srcX, int srcY, int srcW, int srcH, int x, int y, int w, int h,
                  double angle, double alpha);
    // Width of text as the centred lines measure it.
    int CentredWidth(std::string_view text) const;

    // Mutable: the draw list reaches the handle through a const object.
    mutable ImageFrameHandle handle_;
    ImageDescriptor* descriptor_ = nullptr;  // owned until handed to the paint module
    FontState font_{};
    TextRenderer* renderer_ = nullptr;
    uint32_t fill_ = 0xff00ff;
};
