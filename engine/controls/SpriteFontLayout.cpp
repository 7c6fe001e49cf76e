/*
 * Splits text into glyph keys and adds up advances and spacing to give a line's width, using the
 * same key form for stored glyphs and for text.
 */
#include "engine/controls/SpriteFontLayout.h"

std::vector<GlyphChar> SplitGlyphText(std::string_view text) {
    std::vector<GlyphChar> chars;
    chars.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<uint8_t>(text[i]);
        if (lead > 0x80) {
            if (i + 1 >= text.size()) break;  // a lead byte without its trail
            chars.push_back({static_cast<uint16_t>(lead * 256 + static_cast<uint8_t>(text[i + 1])), true});
            ++i;
        } else {
            chars.push_back({lead, false});
        }
    }
    return chars;
}

uint16_t GlyphKeyOf(std::string_view character) {
    if (character.empty()) return 0;
    const auto first = static_cast<uint8_t>(character[0]);
    // Any second byte is taken as a trail byte, so a caller must pass exactly one character: bytes
    // 0xB0 0xA1 give 0xB0A1, as in SplitGlyphText.
    if (character.size() > 1) return static_cast<uint16_t>(first * 256 + static_cast<uint8_t>(character[1]));
    return first;
}

int32_t GlyphAdvance(const GlyphChar& c, const GlyphMetrics& m, const GlyphWidthOf& widthOf) {
    const int32_t cell = c.isDouble ? m.cellWidth : m.cellWidth / 2;
    if (!m.proportional) return cell;
    const int32_t own = widthOf ? widthOf(c.key) : -1;
    return own >= 0 ? own : cell;
}

int32_t GlyphSpacing(const GlyphChar& c, const GlyphMetrics& m) {
    return !m.proportional && !c.isDouble ? m.spacing / 2 : m.spacing;
}

// In fixed mode with cell 16 and spacing 2, a double-byte character followed by a single-byte one
// measures 16 + 2 + 8 = 26; the gap depends on the character before it.
int32_t MeasureGlyphText(std::string_view text, const GlyphMetrics& m, const GlyphWidthOf& widthOf) {
    const std::vector<GlyphChar> chars = SplitGlyphText(text);
    int32_t width = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        width += GlyphAdvance(chars[i], m, widthOf);
        if (i + 1 < chars.size()) width += GlyphSpacing(chars[i], m);
    }
    return width;
}
