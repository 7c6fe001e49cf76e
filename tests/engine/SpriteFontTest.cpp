/*
 * Checks text drawn from glyph images, first the layout functions alone and then the control that
 * uses them. Text is split into one-byte and two-byte characters, each with a 16-bit key; the key
 * finds a glyph, and the glyph or the cell size gives the width. The control tests load glyphs
 * from image frames before setting text, then inspect the canvas it is drawn on.
 */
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
    // A two-byte key has the lead byte in its high half: C4 E3 becomes 0xC4E3. The literals are
    // split before "a" because the compiler would otherwise read that letter as another digit of
    // the hex escape.
    const Case cases[] = {
        {"single bytes", "a-1", {'a', '-', '1'}},
        {"double byte",
         "\xC4\xE3"
         "a",
         {0xC4E3, 'a'}},
        {"0x80 itself is single",
         "\x80"
         "a",
         {0x80, 'a'}},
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
    // -1 tells the measuring code that a glyph is missing, which keeps it apart from a real width.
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
    // Metrics are cell width, spacing and the proportional switch. In fixed mode the spacing
    // follows the character before it: 2 after a single byte, 4 after a double. Proportional mode
    // uses the full 4 after either, and a missing glyph falls back to its cell, 10 or 20.
    const Case cases[] = {
        // Fixed: single bytes take half a cell and half the spacing, only between characters.
        {"fixed digits", "12", {20, 4, false}, 10 + 2 + 10},
        {"fixed mixed",
         "1\xC4\xE3"
         "1",
         {20, 4, false},
         10 + 2 + 20 + 4 + 10},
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

#include "engine/CanvasObject.h"
#include "engine/controls/SpriteFontText.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

class SpriteFontTextTest : public WidgetTest {
protected:
    SpriteFontTextTest() {
        rig_.AddImage("glyphs", display_test::MakeImage(10, 12, 3));
        text_ = rig_.scene->AddObject(std::make_unique<SpriteFontText>());
        text_->MoveTo(100, 50);
        text_->Show();
    }
    SpriteFontText* text_ = nullptr;
};

TEST_F(SpriteFontTextTest, LoadGlyphsStopsAtTheLastFrameOrCharacter) {
    text_->Create(20, 12, SFT_PROPORTIONAL);
    // Six characters meet three frames, so a, b and c get frames 0, 1 and 2 and the rest are
    // ignored.
    text_->LoadGlyphs("abcdef", "glyphs");
    EXPECT_EQ(text_->GetGlyphCount(), 3u);
    ASSERT_NE(text_->FindGlyph('c'), nullptr);
    EXPECT_EQ(text_->FindGlyph('c')->frame, 2);
    EXPECT_EQ(text_->FindGlyph('c')->width, 10) << "proportional: the frame's own width";
    EXPECT_EQ(text_->FindGlyph('d'), nullptr);
    text_->LoadGlyphs("\xC4\xE3", "glyphs");
    EXPECT_EQ(text_->FindGlyph(0xC4E3)->width, 10);
    text_->LoadGlyphs("z\xC4", "glyphs");  // the lead byte without a trail adds nothing
    // Loads add up: three letters, the two-byte character and z make 5.
    EXPECT_EQ(text_->GetGlyphCount(), 5u);
    text_->LoadGlyphs("x", "no such image");
    EXPECT_EQ(text_->FindGlyph('x'), nullptr);
}

TEST_F(SpriteFontTextTest, AddGlyphTwiceKeepsTheSecond) {
    text_->Create(20, 12, 0);
    ImageRef first, second;
    first.frame = 1;
    second.frame = 2;
    text_->AddGlyph("7", first);
    text_->AddGlyph("7", second);
    // Glyphs are keyed by character, so the second call replaces the first entry instead of adding
    // one.
    EXPECT_EQ(text_->GetGlyphCount(), 1u);
    EXPECT_EQ(text_->FindGlyph('7')->frame, 2);
}

TEST_F(SpriteFontTextTest, AnchorsPlaceTheTextAroundTheControlsPosition) {
    struct Case {
        uint32_t flags;
        double left;
    };
    // "ab" in fixed cells of 20: 10 + 10 = 20 pixels wide.
    const Case cases[] = {
        {SFT_ANCHOR_LEFT, 100}, {SFT_ANCHOR_RIGHT, 80}, {0, 90}, {SFT_ANCHOR_LEFT | SFT_ANCHOR_RIGHT, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Each case gets a new control, so no anchor or glyph carries over from the one before.
        SpriteFontText* text = rig_.scene->AddObject(std::make_unique<SpriteFontText>());
        text->MoveTo(100, 50);
        text->Create(20, 12, c.flags);
        text->LoadGlyphs("ab", "glyphs");
        text->SetText("ab");
        EXPECT_EQ(text->GetCanvas()->GetWidth(), 20.0);
        // The text is 20 wide and the control sits at x 100: a right anchor starts it at 80, no
        // anchor centres it at 90, and left wins when both are set.
        EXPECT_EQ(text->GetCanvas()->GetLeft(), c.left);
        text->MoveBy(10, 0);
        EXPECT_EQ(text->GetCanvas()->GetLeft(), c.left + 10);
    }
}

TEST_F(SpriteFontTextTest, MissingGlyphLeavesItsCellEmpty) {
    text_->Create(20, 12, SFT_ANCHOR_LEFT);
    text_->LoadGlyphs("ab", "glyphs");
    text_->SetText("a?b");
    CanvasObject* canvas = text_->GetCanvas();
    EXPECT_EQ(canvas->GetWidth(), 30.0);
    // The cells are 10 wide, so x 5, 15 and 25 are their middles. The missing glyph still takes up
    // its cell, which keeps b in the third one.
    EXPECT_NE(canvas->GetPixelAlpha(5, 6), 0u);
    EXPECT_EQ(canvas->GetPixelAlpha(15, 6), 0u);
    EXPECT_NE(canvas->GetPixelAlpha(25, 6), 0u);
}

}  // namespace
