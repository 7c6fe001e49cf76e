// The text renderer: blending, markup, stopping, the face cut and FitText on
// box glyphs; real glyphs of the interface's labels inside their cells. The
// layout cases themselves are zentrix-text --stub's golden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/TextRenderer.h"
#include "platform/Font.h"
#include "platform/MessageBox.h"
#include "tests/fixtures/TempDir.h"

namespace {

constexpr uint32_t kStartColour = 0x00c08040;  // COLORREF: red 0x40, green 0x80, blue 0xc0
constexpr uint32_t kRed = 0x0000ff;

FontState State(int size) {
    FontState s{};
    s.size = size;
    s.wideAdvance = size;
    s.weight = 400;
    s.colour = kStartColour;
    s.wrap = 1;
    s.opacity = 255;
    return s;
}

// A target with a guard band of marked pixels around it, to see writes
// outside the target.
class Target {
public:
    static constexpr int kGuard = 8;
    Target(int width, int height, uint8_t fill = 0)
        : width_(width), height_(height), bytes_(static_cast<size_t>(width) * height * 4 + 2 * kGuard * 4, fill) {
        std::fill(bytes_.begin(), bytes_.begin() + kGuard * 4, 0xEE);
        std::fill(bytes_.end() - kGuard * 4, bytes_.end(), 0xEE);
    }
    uint8_t* Pixels() { return bytes_.data() + kGuard * 4; }
    const uint8_t* At(int x, int y) const { return bytes_.data() + kGuard * 4 + (size_t(y) * width_ + x) * 4; }
    bool GuardsIntact() const {
        for (int i = 0; i < kGuard * 4; ++i) {
            if (bytes_[i] != 0xEE || bytes_[bytes_.size() - 1 - i] != 0xEE) { return false; }
        }
        return true;
    }
    int InkedPixels() const {
        int n = 0;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) { n += At(x, y)[3] != 0 ? 1 : 0; }
        }
        return n;
    }
    int width_;
    int height_;

private:
    std::vector<uint8_t> bytes_;
};

class StubTextTest : public ::testing::Test {
protected:
    StubTextTest() : renderer_(platform::CreateStubGlyphSource()) {
        renderer_.Init();
        renderer_.SetGlyphTrace([this](const DrawnGlyph& g) { drawn_.push_back(g); });
    }

    void Draw(Target& target, const FontState& state, std::string_view text, int x = 0, int y = 0) {
        drawn_.clear();
        renderer_.SetFont(&state);
        renderer_.DrawText(target.Pixels(), target.width_, target.height_, x, y, text);
    }

    FontState Current() const {
        FontState s{};
        renderer_.GetFont(&s);
        return s;
    }

    TextRenderer renderer_;
    std::vector<DrawnGlyph> drawn_;
};

TEST_F(StubTextTest, CoverageBlendsIntoThePixelBytes) {
    // On a transparent pixel: the colour with the coverage as alpha.
    Target clear(20, 12);
    FontState half = State(12);
    half.colour = kRed;
    half.opacity = 128;
    Draw(clear, half, "a");
    const uint8_t* p = clear.At(0, 0);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0, 0, 255, 127}));

    // On an opaque pixel: (colour x l + byte x (255 - l)) / 256, alpha the
    // larger of the two.
    Target grey(20, 12, 100);
    Draw(grey, half, "a");
    p = grey.At(0, 0);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{50, 50, 176, 127}));
    FontState full = State(12);
    full.colour = kRed;
    Draw(grey, full, "b", 6);
    p = grey.At(6, 0);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0, 0, 254, 255}));
}

TEST_F(StubTextTest, ColourTagsChangeOnlyTheirLetters) {
    Target target(60, 12);
    Draw(target, State(12), "a<c=255>bc");
    ASSERT_EQ(drawn_.size(), 3u);
    // The line is measured first and then redrawn from its start: the first
    // letter keeps the starting colour.
    EXPECT_EQ(drawn_[0].colour, kStartColour);
    EXPECT_EQ(drawn_[1].colour, kRed);
    EXPECT_EQ(drawn_[2].colour, kRed);
    EXPECT_EQ(target.At(3, 6)[2], 0x40);
    EXPECT_EQ(target.At(9, 6)[2], 0xff);

    Draw(target, State(12), "<rgb=10,20,30;pitch=2>ab<rgb=1,2>");
    EXPECT_EQ(drawn_[0].colour, 10u + 20u * 256 + 30u * 65536);
    EXPECT_EQ(drawn_[1].x, 8);        // 6 + pitch 2
    EXPECT_EQ(drawn_[2].bytes, "<");  // two numbers: text
    // The largest numbers wrap round as 32-bit words (no signed overflow).
    Draw(target, State(12), "<rgb=2147483647,2147483647,-1>a");
    EXPECT_EQ(drawn_[0].colour, 2147483647u + 2147483647u * 256u + 0xFFFFFFFFu * 65536u);
    // The first rejected pair stops the tag; it still counts when one applied.
    Draw(target, State(12), "<c=255;bogus;size=20>x<bogus>");
    EXPECT_EQ(drawn_[0].colour, kRed);
    EXPECT_EQ(drawn_[0].size, 12);
    EXPECT_EQ(drawn_[1].bytes, "<");
}

TEST_F(StubTextTest, ScriptTagsAndCommentsAreSwallowed) {
    Target target(100, 12);
    Draw(target, State(12), "<script:open(\"x\")>a<// note>b<SCRIPT:more>");
    ASSERT_EQ(drawn_.size(), 2u);
    EXPECT_EQ(drawn_[0].x, 0);
    EXPECT_EQ(drawn_[1].x, 6);
}

TEST_F(StubTextTest, PitchIsDoubledForWideCharactersButNotBeforeALinesFirst) {
    Target target(100, 40);
    FontState s = State(12);
    s.pitch = 2;
    s.leftMargin = 10;
    Draw(target, s, "ab\xD6\xD0\nc", 0, 0);
    ASSERT_EQ(drawn_.size(), 4u);
    EXPECT_EQ(drawn_[0].x, 10);  // raised to the left margin
    EXPECT_EQ(drawn_[1].x, 18);
    EXPECT_EQ(drawn_[2].x, 28);  // 24 + 2 x pitch
    EXPECT_EQ(drawn_[2].advance, 12);
    EXPECT_EQ(drawn_[3].x, 10);
    EXPECT_EQ(drawn_[3].lineTop, 12);
}

TEST_F(StubTextTest, StoppingRestoresTheStartStateAndKeepsWhatFits) {
    Target target(40, 30);
    // Wrap 0: the part that fits is drawn, then the state of the start.
    FontState noWrap = State(12);
    noWrap.wrap = 0;
    Draw(target, noWrap, "<size=14;c=255>abcdefghij");
    EXPECT_EQ(drawn_.size(), 5u);  // 5 x 7 = 35, a sixth would end at 42
    EXPECT_EQ(Current().size, 12);
    EXPECT_EQ(Current().colour, kStartColour);

    // Wrap 1 on a short target: the second line would end below it.
    Target shortTarget(40, 20);
    Draw(shortTarget, State(12), "<size=14>abcdefghijklmn");
    EXPECT_EQ(drawn_.size(), 5u);
    EXPECT_EQ(Current().size, 12);
    EXPECT_EQ(shortTarget.InkedPixels(), 35 * 14);

    // Text that ends normally keeps what its tags set.
    Draw(target, State(12), "<size=14>a");
    EXPECT_EQ(Current().size, 14);

    // A character wider than the whole line stops at once.
    Draw(target, State(12), "<size=50>\xD6\xD0");
    EXPECT_TRUE(drawn_.empty());
}

TEST_F(StubTextTest, GlyphsOutsideTheTargetAreSkipped) {
    Target target(10, 10);
    FontState s = State(12);
    s.wrap = 0;
    // The top row of a glyph cut at the left edge: addressed from the row, not
    // from the glyph's first column, which lies before the target.
    Draw(target, s, "abc", -3, -5);
    EXPECT_TRUE(target.GuardsIntact());
    EXPECT_EQ(target.InkedPixels(), (3 + 6) * 7);  // rows 0-6 of "a" and "b"
}

// Tags take any number; summed into positions, the largest ones would leave
// int (a fault the sanitizer builds stop on), so pitch, rowspace and margins
// are held to a range far beyond any target, and so are the positions.
TEST_F(StubTextTest, TagNumbersOfAnySizeKeepTheLayoutDefined) {
    const std::string letters(200, 'a');
    std::string lines;
    for (int i = 0; i < 200; ++i) lines += "a\n";
    const struct {
        const char* label;
        std::string text;
    } cases[] = {
        {"pitch up", "<pitch=2147483647>ab"},
        {"pitch down", "<pitch=-2147483648>" + letters},
        {"rowspace up", "<rowspace=2147483647>" + lines},
        {"rowspace down", "<rowspace=-2147483648>" + lines},
        {"left margin", "<leftmargin=-2147483648>ab\nc<leftmargin=2147483647>d\ne"},
        {"right margin", "<rightmargin=-2147483648>ab<break>c<rightmargin=2147483647>d"},
        {"size", "<size=-2147483648>" + letters},  // no glyph has a size below 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (int wrap : {0, 1}) {
            Target target(48, 32);
            FontState s = State(12);
            s.wrap = wrap;
            Draw(target, s, c.text);
            EXPECT_TRUE(target.GuardsIntact());
            if (c.text.starts_with("<size")) { EXPECT_EQ(target.InkedPixels(), 0); }
            renderer_.SetFont(&s);
            int widest = 0;
            int height = 0;
            renderer_.MeasureText(0, 0, c.text, &widest, &height);
            renderer_.SetFont(&s);
            renderer_.MeasureHeight(48, c.text);
        }
    }
}

TEST_F(StubTextTest, SizesOf300AndAboveDrawNothing) {
    Target target(400, 400);
    Draw(target, State(300), "a");
    EXPECT_EQ(target.InkedPixels(), 0);
    EXPECT_EQ(renderer_.MeasureHeight(400, "a"), 0);
    // A size tag is held to 300.
    Draw(target, State(12), "a<size=1000>b");
    EXPECT_EQ(Current().size, 300);
    ASSERT_EQ(drawn_.size(), 2u);
    EXPECT_EQ(drawn_[1].size, 300);
    EXPECT_EQ(drawn_[1].advance, 150);
}

TEST_F(StubTextTest, MeasuringGivesTheWidestXAndTheFinalBottomLine) {
    FontState s = State(16);
    s.rightMargin = 5;
    s.rowspace = 2;
    renderer_.SetFont(&s);
    int widest = 0;
    int height = 0;
    renderer_.MeasureText(0, 0, "abc\nde", &widest, &height);
    EXPECT_EQ(widest, 24 + 5);
    EXPECT_EQ(height, 16 + 2 + 16);
    renderer_.SetFont(&s);
    EXPECT_EQ(renderer_.MeasureHeight(200, "abc"), 16);
    renderer_.SetFont(&s);
    EXPECT_EQ(renderer_.MeasureHeight(29, "abcd"), 34);  // 24 + 5 fits three
}

TEST_F(StubTextTest, ALeadByteEndingTheTextIsOneCharacter) {
    Target target(60, 12);
    const std::string text = "a\xB0";
    Draw(target, State(12), std::string_view(text.data(), text.size()));
    ASSERT_EQ(drawn_.size(), 2u);
    EXPECT_EQ(drawn_[1].bytes.size(), 1u);
    EXPECT_EQ(drawn_[1].advance, 12);
}

TEST_F(StubTextTest, FaceNamesAreCutAt31BytesWithoutSplittingAPair) {
    Target target(60, 12);
    // 30 letters and a double-byte character: the pair would end at byte 32.
    const std::string face30(30, 'f');
    Draw(target, State(12), "<fontname=\"" + face30 + "\xCB\xCE\">a");
    EXPECT_EQ(std::string(FontFace(Current())), face30);
    Draw(target, State(12), "<fontname='" + std::string(29, 'g') + "\xCB\xCE'>a");
    EXPECT_EQ(std::string(FontFace(Current())), std::string(29, 'g') + "\xCB\xCE");

    // A record whose face has no NUL is read and cut the same way.
    FontState full = State(12);
    std::memset(full.face, 'h', sizeof full.face);
    renderer_.SetFont(&full);
    EXPECT_EQ(std::string(FontFace(Current())), std::string(31, 'h'));
    FontState cut = State(12);
    SetFontFace(cut, std::string(31, 'i') + "\xCB\xCE");
    EXPECT_EQ(std::string(FontFace(cut)), std::string(31, 'i'));
    SetFontFace(cut, std::string(30, 'j') + "\xCB\xCE");
    EXPECT_EQ(std::string(FontFace(cut)), std::string(30, 'j'));
}

// A tag without a value hands over an empty view with no address; copying
// from it must stay defined (the sanitizer builds stop on a null source).
TEST_F(StubTextTest, AFontnameTagWithoutAValueSelectsTheDefaultFace) {
    Target target(60, 12);
    Draw(target, State(12), "<fontname=SimHei>a<fontname>b");
    EXPECT_EQ(std::string(FontFace(Current())), "");
    EXPECT_EQ(drawn_.size(), 2u);

    FontState named = State(12);
    SetFontFace(named, "SimHei");
    SetFontFace(named, std::string_view());
    EXPECT_TRUE(std::all_of(std::begin(named.face), std::end(named.face), [](char c) { return c == '\0'; }));
}

TEST_F(StubTextTest, FitTextTable) {
    struct Case {
        const char* name;
        int w, h, marginX, marginY, forced;
        const char* text;
        const char* fitted;  // the text after shortening
        int size, pitch, rowspace, x, y;
    };
    const Case cases[] = {
        {"two letters", 100, 30, 0, 0, 0, "OK", "OK", 20, 28, 0, 26, 5},
        {"two wide characters on one line", 100, 40, 0, 0, 0, "确定", "确定", 26, 11, 0, 13, 7},
        {"four wide characters on two lines", 60, 60, 0, 0, 0, "系统详情", "系统详情", 20, 0, 8, 10, 6},
        {"too small: shortened until 12", 40, 40, 0, 0, 0, "abcdefghij", "ab..", 12, 1, 0, 6, 14},
        {"forced, odd high bytes in the last four", 44, 20, 0, 0, 12, "ab确定c", "ab确..", 12, 0, 0, 4, 4},
        {"forced, cut to its first character", 10, 20, 0, 0, 12, "ab确", "a", 12, 0, 0, 2, 4},
        {"forced, too wide even so", 6, 20, 0, 0, 12, "ab确", "", 0, 0, 0, 0, 0},
        {"empty", 50, 50, 0, 0, 0, "", "", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        FontState state{};
        const TextPoint at = renderer_.FitText(c.w, c.h, text, &state, c.marginX, c.marginY, c.forced);
        EXPECT_EQ(text, c.fitted) << c.name;
        EXPECT_EQ(state.size, c.size) << c.name;
        EXPECT_EQ(state.wideAdvance, c.size) << c.name;
        EXPECT_EQ(state.pitch, c.pitch) << c.name;
        EXPECT_EQ(state.rowspace, c.rowspace) << c.name;
        EXPECT_EQ(state.leftMargin, c.x) << c.name;
        EXPECT_EQ(at.x, c.x) << c.name;
        EXPECT_EQ(at.y, c.y) << c.name;
    }
}

// A glyph source whose font library did not start.
class UnavailableGlyphs final : public platform::GlyphSource {
public:
    void SelectFont(const platform::GlyphFont&) override {}
    platform::GlyphCoverage Glyph(std::string_view, int) override { return {}; }
    bool IsAvailable() const override { return false; }
};

TEST(TextRendererInit, StartsFromTheInitialStateAndReportsAMissingFontLibrary) {
    testing_support::ScopedProgramDir dir;
    testing_support::ScopedManualClock clock;
    clock->SetLocalTime(2026, 5, 6, 7, 8, 9);
    std::vector<platform::MessageBoxRequest> boxes;
    platform::ScopedMessageBoxHandler handler([&boxes](const platform::MessageBoxRequest& box) {
        boxes.push_back(box);
        return platform::IDOK;
    });

    TextRenderer working(platform::CreateStubGlyphSource());
    FontState busy = State(20);
    busy.pitch = 3;
    busy.rowspace = 4;
    working.SetFont(&busy);
    working.Init();
    FontState s{};
    working.GetFont(&s);
    EXPECT_EQ(s.colour, 0xff7d327du);
    EXPECT_EQ(s.size, 0);
    EXPECT_EQ(s.pitch, 0);
    EXPECT_EQ(s.rowspace, 0);
    EXPECT_TRUE(boxes.empty());

    TextRenderer broken(std::make_unique<UnavailableGlyphs>());
    broken.Init();
    EXPECT_EQ(dir.Dir().Read("Game20260506.log"),
              "2026/05/06     07:08:09      字体创建错误，m_hBitmap==NULL||m_data==NULL\r\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "字体创建");
}

TEST(TextRendererGlyphs, LabelsInkEveryCellAndNothingOutsideTheText) {
    const std::string here = __FILE__;
    const std::string conf = here.substr(0, here.rfind("/engine/")) + "/fixtures/text/fonts.conf";
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    TextRenderer renderer;
    renderer.Init();
    std::vector<DrawnGlyph> drawn;
    renderer.SetGlyphTrace([&drawn](const DrawnGlyph& g) { drawn.push_back(g); });
    for (const char* label : {"确定", "取消", "系统详情", "实体:12"}) {
        for (const char* face : {"宋体", "黑体"}) {
            Target target(120, 30);
            FontState s = State(16);
            SetFontFace(s, face);
            drawn.clear();
            renderer.SetFont(&s);
            renderer.DrawText(target.Pixels(), target.width_, target.height_, 0, 0, label);
            ASSERT_FALSE(drawn.empty());
            const int right = drawn.back().x + drawn.back().advance;
            for (const DrawnGlyph& g : drawn) {
                int ink = 0;
                for (int y = g.top; y < g.top + g.size; ++y) {
                    for (int x = g.x; x < g.x + g.advance; ++x) { ink += target.At(x, y)[3]; }
                }
                EXPECT_GT(ink, 0) << label << " " << g.x;
            }
            for (int y = 0; y < target.height_; ++y) {
                for (int x = 0; x < target.width_; ++x) {
                    if (x >= right || y >= 16) { ASSERT_EQ(target.At(x, y)[3], 0) << label << " at " << x << "," << y; }
                }
            }
        }
    }
}

}  // namespace
