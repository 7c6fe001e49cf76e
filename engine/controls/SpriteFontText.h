#pragma once
// Text drawn with glyphs cut from skin images: each character (single-byte
// or GBK double-byte) maps to one frame of an image, and the string is
// painted glyph by glyph into the control's canvas, sized to the text and
// aligned to the control's own position (its anchor).
//
// Construct, add to a scene, then Create.
#include <cstdint>
#include <map>
#include <string_view>

#include "engine/ControlObject.h"
#include "engine/controls/SpriteFontLayout.h"

class CanvasObject;

// Draw flags of DrawGlyphs.
inline constexpr uint32_t SFT_DRAW_AT_X = 0x1;     // x is the left edge, not the centre
inline constexpr uint32_t SFT_DRAW_QUARTER = 0x2;  // without 0x1: start a quarter of the cells left

class SpriteFontText : public ControlObject {
public:
    SpriteFontText() = default;
    ~SpriteFontText() override = default;

    // Moves the anchor, then aligns the canvas to it.
    void MoveBy(double dx, double dy) override;

    virtual void Create(int cellWidth, int height, uint32_t textFlags);
    // The glyph for the character the string begins with; a second call replaces it.
    virtual void AddGlyph(const char* character, const ImageRef& glyph);
    // Frame j of the image for the j-th character, until either runs out.
    virtual void LoadGlyphs(const char* characters, const char* imageName);
    virtual void SetText(const char* text);
    virtual void DrawGlyphs(CanvasObject* canvas, double x, double y, const char* text, uint32_t drawFlags);
    virtual void Align();
    // Takes effect at the next SetText.
    virtual void SetSpacing(int pixels) { spacing_ = pixels; }

    CanvasObject* GetCanvas() const { return canvas_; }
    uint32_t GetTextFlags() const { return flags_; }
    const ImageRef* FindGlyph(uint16_t key) const;
    size_t GetGlyphCount() const { return glyphs_.size(); }

protected:
    void SetTextFlags(uint32_t flags) { flags_ = flags; }

private:
    GlyphMetrics Metrics() const { return GlyphMetrics{cellWidth_, spacing_, (flags_ & SFT_PROPORTIONAL) != 0}; }

    CanvasObject* canvas_ = nullptr;  // the body
    std::map<uint16_t, ImageRef> glyphs_;
    uint32_t flags_ = 0;
    int cellWidth_ = 0;
    int height_ = 0;
    int spacing_ = 0;
};
