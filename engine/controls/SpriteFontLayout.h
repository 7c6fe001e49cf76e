#pragma once
// The arithmetic of glyph-image text: how GBK text splits into characters,
// the key a character's glyph is stored under, and how wide a line is.
//
// A byte above 0x80 starts a double-byte character. One that ends the text
// has no trail byte: it is dropped (no glyph, no width), so nothing reads
// past the text.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

struct GlyphChar {
    uint16_t key = 0;  // the byte, or lead byte x 256 + trail byte
    bool isDouble = false;
};

std::vector<GlyphChar> SplitGlyphText(std::string_view text);

// The key of the character that a string begins with: its first two bytes
// when it is longer than one byte, else its first byte (0 for none).
uint16_t GlyphKeyOf(std::string_view character);

// Text flags.
inline constexpr uint32_t SFT_ANCHOR_LEFT = 0x1;    // the anchor is the text's left edge
inline constexpr uint32_t SFT_ANCHOR_RIGHT = 0x4;   // its right edge (when SFT_ANCHOR_LEFT is clear)
inline constexpr uint32_t SFT_SUFFIX = 0x8;         // a number display shows its suffix
inline constexpr uint32_t SFT_PROPORTIONAL = 0x10;  // each glyph its own width instead of fixed cells

// A glyph's width, or a negative value when the key has no glyph.
using GlyphWidthOf = std::function<int32_t(uint16_t key)>;

struct GlyphMetrics {
    int32_t cellWidth = 0;  // a double-byte cell; single-byte characters take half in fixed mode
    int32_t spacing = 0;
    bool proportional = false;
};

// The pen advance of one character without the spacing after it, and the
// spacing that follows it when another character comes.
int32_t GlyphAdvance(const GlyphChar& c, const GlyphMetrics& m, const GlyphWidthOf& widthOf);
int32_t GlyphSpacing(const GlyphChar& c, const GlyphMetrics& m);

// Sum of the advances, the spacing only between characters.
int32_t MeasureGlyphText(std::string_view text, const GlyphMetrics& m, const GlyphWidthOf& widthOf);
