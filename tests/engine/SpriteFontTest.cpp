#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/controls/SpriteFontLayout.h"

namespace {

TEST(SpriteFontLayoutTest, SplitsGbkAndDropsALeadByteThatEndsTheText) {
    struct Case {
        const char* label;
        std::string text;
        std::vector<uint16_t> keys;
    };
    const Case cases[] = {
        {"single bytes", "a-1", {'a', '-', '1'}},
        {"double byte", "\xC4\xE3" "a", {0xC4E3, 'a'}},
        {"0x80 itself is single", "\x80" "a", {0x80, 'a'}},
        {"lead byte at the end", "a\xC4", {'a'}},
        {"only a lead byte", "\xC4", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint16_t> keys;
        for (const GlyphChar& g : SplitGlyphText(c.text)) keys.push_back(g.key);
        EXPECT_EQ(keys, c.keys);
    }
    EXPECT_EQ(GlyphKeyOf("\xC4\xE3"), 0xC4E3);
    EXPECT_EQ(GlyphKeyOf("7"), '7');
    EXPECT_EQ(GlyphKeyOf(""), 0);
}

TEST(SpriteFontLayoutTest, WidthsInFixedAndProportionalModes) {
    const std::map<uint16_t, int32_t> glyphs = {{'1', 5}, {0xC4E3, 14}};
    const GlyphWidthOf widthOf = [&](uint16_t key) {
        const auto it = glyphs.find(key);
        return it != glyphs.end() ? it->second : -1;
    };
    struct Case {
        const char* label;
        std::string text;
        GlyphMetrics metrics;
        int32_t width;
    };
    const Case cases[] = {
        // Fixed: single bytes take half a cell and half the spacing, only between characters.
        {"fixed digits", "12", {20, 4, false}, 10 + 2 + 10},
        {"fixed mixed", "1\xC4\xE3" "1", {20, 4, false}, 10 + 2 + 20 + 4 + 10},
        {"fixed one char", "1", {20, 4, false}, 10},
        {"proportional own widths", "1\xC4\xE3", {20, 4, true}, 5 + 4 + 14},
        {"proportional missing glyphs take the cell", "x\xB0\xA1", {20, 4, true}, 10 + 4 + 20},
        {"trailing lead byte adds nothing", "1\xC4", {20, 4, true}, 5},
        {"empty", "", {20, 4, false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(MeasureGlyphText(c.text, c.metrics, widthOf), c.width);
    }
}

}  // namespace
