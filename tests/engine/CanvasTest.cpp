/*
 * Draws on small canvases and checks the pixels, alpha and font state that the calls leave behind.
 * The fixture owns one TextRenderer over stub glyphs and hands it to each canvas it makes, so the
 * canvases of a test share its state but not their pixels. Source images are built in memory, as a
 * descriptor that owns the pixels and a reference that points at it. Drawing is checked either by
 * sampling and counting pixels or by comparing the whole buffer byte for byte. Text is checked
 * through a glyph trace, which a test sets on the renderer before a drawing call and removes after
 * it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/ImageDescriptor.h"
#include "engine/TextRenderer.h"
#include "platform/Font.h"

namespace {

// A true-colour opaque image of w x h whose pixel (x, y) has the COLORREF
// (0x00BBGGRR) that colourAt gives.
struct BandedImage {
    // Fills the descriptor by hand and then points ref at it. Because ref.descriptor holds the
    // address of this object's own d, the image must stay where it was built for as long as ref is
    // used; moving it would leave ref pointing at the old place.
    BandedImage(int w, int h, const std::function<uint32_t(int x, int y)>& colourAt) {
        d.id = 10;
        d.width = static_cast<uint16_t>(w);
        d.height = static_cast<uint16_t>(h);
        d.frameCount = 1;
        d.flags = IMG_ALPHA;
        d.framesPerRow = 1;
        d.byteSize = static_cast<uint32_t>(w * h * 4);
        d.pixels = std::make_unique<uint8_t[]>(d.byteSize);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t colour = colourAt(x, y);
                uint8_t* p = d.pixels.get() + 4 * (y * w + x);
                // The buffer runs blue, green, red, alpha, while the colour value has red in its
                // low byte, so the bytes are taken from the top down. For example 0x0000c8 is
                // stored as 00 00 C8 FF.
                p[0] = uint8_t(colour >> 16);
                p[1] = uint8_t(colour >> 8);
                p[2] = uint8_t(colour);
                p[3] = 255;
            }
        }
        ref.serial = 10;
        ref.descriptor = &d;
        ref.width = w;
        ref.height = h;
        // The same colour that the canvases use as their transparent fill. None of the images
        // built here contains it, so no source pixel can match it.
        ref.blendColor = 0xff00ff;
    }
    ImageDescriptor d;
    ImageRef ref;
};

// A one-colour opaque image of w x h.
struct SolidImage : BandedImage {
    // The parameters come in buffer order, blue first, and are packed into red-low form for
    // BandedImage. SolidImage(3, 3, 0, 0, 255) is therefore 0x0000ff, pure red.
    SolidImage(int w, int h, uint8_t blue, uint8_t green, uint8_t red)
        : BandedImage(w, h, [=](int, int) { return uint32_t(blue) << 16 | uint32_t(green) << 8 | red; }) {}
};

// The members' order matters: the canvases are given the renderer's address, so renderer_ is
// declared first and is destroyed after them.
class CanvasTest : public ::testing::Test {
protected:
    CanvasTest() { renderer_.Init(); }
    // A canvas of w x h with the fill colour, drawing with the stub glyphs.
    CanvasObject& Make(int w, int h, uint32_t fill) {
        canvases_.push_back(std::make_unique<CanvasObject>());
        canvases_.back()->Create(w, h, fill, &renderer_);
        return *canvases_.back();
    }
    // Copies the whole buffer, four bytes a pixel and row after row without padding, so that a
    // picture can be kept and compared after later drawing.
    static std::vector<uint8_t> Bytes(const CanvasObject& c) {
        const uint8_t* p = c.GetPixelBuffer();
        return {p, p + static_cast<size_t>(c.GetImageWidth()) * c.GetImageHeight() * 4};
    }
    // Counts pixels whose alpha is anything but 0, so partly transparent ones count too; it tells
    // how much was touched, not with which colour.
    static int Opaque(const CanvasObject& c) {
        int n = 0;
        for (int y = 0; y < c.GetImageHeight(); ++y)
            for (int x = 0; x < c.GetImageWidth(); ++x) n += c.GetPixelAlpha(x, y) != 0;
        return n;
    }

    TextRenderer renderer_{platform::CreateStubGlyphSource()};
    // Held by pointer so that the references Make returns stay valid when a later Make grows the
    // vector; tests keep several of them at once.
    std::vector<std::unique_ptr<CanvasObject>> canvases_;
};

TEST_F(CanvasTest, ClearGivesTransparentZerosOrTheFillsPixel) {
    CanvasObject& clear = Make(3, 2, 0xff00ff);
    // 3 x 2 pixels of 4 bytes make 24. The fill 0xff00ff stands for transparency here, so even its
    // colour bytes are zero.
    EXPECT_EQ(Bytes(clear), std::vector<uint8_t>(24, 0));
    CanvasObject& green = Make(2, 1, 0x8000);
    EXPECT_EQ(Bytes(green), (std::vector<uint8_t>{0x00, 0x80, 0x00, 0xFF, 0x00, 0x80, 0x00, 0xFF}));
    EXPECT_EQ(green.GetPixel(1, 0), 0x8000u);
    EXPECT_EQ(green.GetWidth(), 2.0);
    EXPECT_EQ(green.GetTypeId(), 3);
}

TEST_F(CanvasTest, RectanglesAndLines) {
    CanvasObject& c = Make(12, 8, 0xff00ff);
    c.SetFillColor(0x0000ff);
    // The third and fourth arguments are end coordinates, not sizes: x runs from 0 up to but not
    // including 0, which is empty although the rectangle has five rows.
    c.FillRect(0, 0, 0, 5);
    EXPECT_EQ(Opaque(c), 0);
    c.FillRect(1, 1, 3, 2);  // columns 1-2 of row 1
    EXPECT_EQ(Opaque(c), 2);
    EXPECT_EQ(c.GetPixel(2, 1), 0x0000ffu);

    CanvasObject& a = Make(12, 8, 0xff00ff);
    CanvasObject& b = Make(12, 8, 0xff00ff);
    a.SetTextColor(0x00ff00, 1.0);
    b.SetTextColor(0x00ff00, 1.0);
    a.DrawRect(2, 1, 9, 6, 0);
    // The same two corners in the other order must give identical bytes.
    b.DrawRect(9, 6, 2, 1, 0);
    EXPECT_EQ(Bytes(a), Bytes(b));
    // Unlike FillRect, both corners belong to the outline: columns 2 to 9 are 8 wide and rows 1 to
    // 6 are 6 high. Two full rows of 8 and two sides of 4, without the corners already counted,
    // make 24 pixels.
    EXPECT_EQ(Opaque(a), 2 * 8 + 2 * 4);
    CanvasObject& thin = Make(12, 8, 0xff00ff);
    // Equal x coordinates draw nothing, even with the fill flag set, although inclusive corners
    // might suggest one column.
    thin.DrawRect(4, 1, 4, 6, 1);
    EXPECT_EQ(Opaque(thin), 0);

    CanvasObject& line = Make(12, 8, 0xff00ff);
    line.SetTextColor(0xffffff, 1.0);
    line.DrawLine(0, 0, 10, 5);
    // The end point is left out: the longer axis has 10 steps, x from 0 to 9, and y advances once
    // every two pixels, so the last one drawn is (9, 4).
    EXPECT_EQ(Opaque(line), 10);
    EXPECT_NE(line.GetPixelAlpha(0, 0), 0u);
    EXPECT_NE(line.GetPixelAlpha(9, 4), 0u);
    EXPECT_EQ(line.GetPixelAlpha(10, 5), 0u);
}

TEST_F(CanvasTest, ColourKeyTintAndText) {
    CanvasObject& c = Make(4, 4, 0x123456);
    c.SetFillColor(0x00ff00);
    // Covers the left two columns, 8 of the 16 pixels, leaving the other 8 in the colour that is
    // keyed out next.
    c.FillRect(0, 0, 2, 4);
    c.SetColorKey(0x123456);
    EXPECT_EQ(Opaque(c), 8);  // the right half had the key's colour
    EXPECT_EQ(c.GetColorKey(), 0x123456u);

    CanvasObject& t = Make(1, 1, 0x000000);
    t.Tint(0x0000ff, 0.5);  // k = 127: red = 255 * 127 / 256
    EXPECT_EQ(t.GetPixel(0, 0), 126u);

    FontState before;
    t.GetFontState(before);
    t.SetTextSpacing(-1, 4);
    FontState after;
    t.GetFontState(after);
    EXPECT_EQ(after.pitch, before.pitch);
    EXPECT_EQ(after.rowspace, 4);
    t.SetTextColor(0x112233, 0.5);
    t.GetFontState(after);
    // Opacity is kept as a byte and rounded down: 0.5 * 255 = 127.5 gives 127. The colour is
    // stored apart from it and comes back unchanged.
    EXPECT_EQ(after.opacity, 127);
    EXPECT_EQ(t.GetTextColor(), 0x112233u);

    // A face from markup or a caller is cut at 31 bytes, never inside a pair.
    t.SetFont(12, 400, std::string(30, 'f') + "\xCB\xCE");
    // The name is 30 letters plus one two-byte character, 32 bytes in all. A plain cut at 31 would
    // keep the first half of that character, so the whole pair goes and 30 letters remain.
    t.GetFontState(after);
    EXPECT_EQ(std::string(FontFace(after)), std::string(30, 'f'));
}

TEST_F(CanvasTest, ResizeScalesThePixelsButKeepsTheObjectsSize) {
    CanvasObject& c = Make(4, 2, 0x0000ff);
    c.SetColorKey(0x00ff00);
    c.Resize(8, 6);
    EXPECT_EQ(c.GetImageWidth(), 8);
    EXPECT_EQ(c.GetImageHeight(), 6);
    EXPECT_EQ(c.GetWidth(), 4.0);
    // Resizing puts the key back to 0xff00ff; the 0x00ff00 set above doesn't survive. A caller
    // that needs its own key has to set it again afterwards.
    EXPECT_EQ(c.GetColorKey(), 0xff00ffu);
    // The far corner lies outside the old 4 x 2 area, so its red shows that the old pixels were
    // stretched over the new buffer and not just copied into a corner.
    EXPECT_EQ(c.GetPixel(7, 5), 0x0000ffu);
    c.Resize(0, 5);  // ignored
    EXPECT_EQ(c.GetImageWidth(), 8);
}

TEST_F(CanvasTest, ThreePartsSqueezeIntoHalvesWhenTheyDoNotFit) {
    SolidImage top(4, 20, 0, 0, 200), middle(4, 20, 0, 200, 0), bottom(4, 20, 200, 0, 0);
    CanvasObject& c = Make(4, 30, 0xff00ff);
    // The top and bottom parts need 20 + 20 = 40 rows and only 30 exist, so each is squeezed into
    // 15 and the middle part isn't drawn at all.
    c.DrawThreeParts(&top.ref, &middle.ref, &bottom.ref);
    for (int y = 0; y < 30; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(c.GetPixel(1, y), y < 15 ? 200u : 200u << 16);
    }
    CanvasObject& tall = Make(4, 50, 0xff00ff);
    SolidImage shortTop(4, 10, 0, 0, 200), shortBottom(4, 10, 200, 0, 0);
    // Here the caps fit at their own 10 rows, and the middle takes the 50 - 10 - 10 = 30 rows
    // between them, rows 10 to 39. The checks sit on both sides of each seam.
    tall.DrawThreeParts(&shortTop.ref, &middle.ref, &shortBottom.ref);
    EXPECT_EQ(tall.GetPixel(0, 9), 200u);
    EXPECT_EQ(tall.GetPixel(0, 10), 200u << 8);
    EXPECT_EQ(tall.GetPixel(0, 39), 200u << 8);
    EXPECT_EQ(tall.GetPixel(0, 40), 200u << 16);
}

// Every operation's exact bytes (blue, green, red, alpha per pixel), drawn
// as one letter per pixel.
TEST_F(CanvasTest, ExactBytesOfEachOperation) {
    // Keyed-out pixels have a letter of their own because keying changes only the alpha: 'k' keeps
    // its colour bytes, while '.' is zero throughout. A comparison by alpha alone would not tell
    // them apart.
    const std::map<char, std::vector<uint8_t>> colours = {
        {'.', {0x00, 0x00, 0x00, 0x00}},                                   // transparent zero
        {'g', {0x00, 0x80, 0x00, 0xFF}},                                   // 0x8000
        {'r', {0x00, 0x00, 0xFF, 0xFF}},                                   // 0x0000ff
        {'G', {0x00, 0xFF, 0x00, 0xFF}},                                   // 0x00ff00
        {'w', {0xFF, 0xFF, 0xFF, 0xFF}}, {'k', {0x12, 0x34, 0x56, 0x00}},  // 0x123456 keyed out
        {'K', {0x00, 0x00, 0x00, 0xFF}},                                   // black
        {'t', {0x00, 0x00, 0x7E, 0xFF}},                                   // black tinted half red: 255 * 127 / 256
        {'R', {0x00, 0x00, 0xC8, 0xFF}},                                   // the parts' red, green and blue
        {'M', {0x00, 0xC8, 0x00, 0xFF}}, {'B', {0xC8, 0x00, 0x00, 0xFF}},
    };
    // Red before firstEnd, green before secondEnd and blue from there on. With ends 3 and 7 the
    // colours change exactly where the caps end, so a cap cut one row too long or too short brings
    // a wrong letter into the picture.
    const auto bands = [](int at, int firstEnd, int secondEnd) -> uint32_t {
        return at < firstEnd ? 0x0000c8 : at < secondEnd ? 0x00c800 : 0xc80000;
    };
    // Parts of 20 rows; a 10-row image of three bands (3 red, 4 green, 3 blue)
    // whose anchor -2 makes caps of (10 + 1) / 2 - 2 = 3 rows; the same across.
    BandedImage top(2, 20, [](int, int) { return 0x0000c8u; });
    BandedImage middle(2, 20, [](int, int) { return 0x00c800u; });
    BandedImage bottom(2, 20, [](int, int) { return 0xc80000u; });
    BandedImage shortTop(2, 10, [](int, int) { return 0x0000c8u; });
    BandedImage shortBottom(2, 10, [](int, int) { return 0xc80000u; });
    BandedImage tall(2, 10, [&](int, int y) { return bands(y, 3, 7); });
    tall.d.anchorY = -2;
    BandedImage wide(10, 1, [&](int x, int) { return bands(x, 3, 7); });
    wide.d.anchorX = -2;
    const auto rows = [](int n, const std::string& row) { return std::vector<std::string>(size_t(n), row); };
    const auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // One operation on a fresh w x h canvas. The picture must have h strings of w letters each,
    // and each letter must be a key of colours.
    struct Case {
        const char* label;
        int w, h;
        uint32_t fill;
        std::function<void(CanvasObject&)> draw;
        std::vector<std::string> picture;
    };
    // The drawing functions capture the images above by reference, which works because both live
    // until the test ends.
    const Case cases[] = {
        {"clear with the key's fill: all zero", 3, 2, 0xff00ff, [](CanvasObject&) {}, {"...", "..."}},
        {"clear with 0x8000", 2, 1, 0x8000, [](CanvasObject&) {}, {"gg"}},
        {"FillRect(0, 0, 0, 5) draws nothing",
         4,
         3,
         0xff00ff,
         [](CanvasObject& c) {
             c.SetFillColor(0xff);
             c.FillRect(0, 0, 0, 5);
         },
         {"....", "....", "...."}},
        {"FillRect takes x2 and y2 as ends",
         4,
         3,
         0xff00ff,
         [](CanvasObject& c) {
             c.SetFillColor(0xff);
             c.FillRect(1, 1, 3, 2);
         },
         {"....", ".rr.", "...."}},
        {"DrawRect outline, edges included",
         6,
         5,
         0xff00ff,
         [](CanvasObject& c) {
             c.SetTextColor(0x00ff00, 1.0);
             c.DrawRect(1, 1, 4, 3, 0);
         },
         {"......", ".GGGG.", ".G..G.", ".GGGG.", "......"}},
        {"DrawRect with reversed corners",
         6,
         5,
         0xff00ff,
         [](CanvasObject& c) {
             c.SetTextColor(0x00ff00, 1.0);
             c.DrawRect(4, 3, 1, 1, 0);
         },
         {"......", ".GGGG.", ".G..G.", ".GGGG.", "......"}},
        {"DrawRect filled, clamped to the canvas",
         6,
         5,
         0xff00ff,
         [](CanvasObject& c) {
             // The corners sort to columns 3 to 90 and rows -7 to 2; clamped to the 6 x 5 canvas,
             // that leaves columns 3 to 5 of rows 0 to 2.
             c.SetTextColor(0x00ff00, 1.0);
             c.DrawRect(3, 2, 90, -7, 1);
         },
         {"...GGG", "...GGG", "...GGG", "......", "......"}},
        {"DrawRect one pixel wide draws nothing",
         6,
         5,
         0xff00ff,
         [](CanvasObject& c) {
             c.SetTextColor(0x00ff00, 1.0);
             c.DrawRect(2, 0, 2, 4, 1);
         },
         {"......", "......", "......", "......", "......"}},
        {"DrawLine(0, 0, 10, 5): ten pixels to (9, 4)",
         11,
         6,
         0xff00ff,
         [](CanvasObject& c) {
             c.SetTextColor(0xffffff, 1.0);
             c.DrawLine(0, 0, 10, 5);
         },
         {"ww.........", "..ww.......", "....ww.....", "......ww...", "........ww.", "..........."}},
        {"SetColorKey keys out that colour everywhere",
         4,
         2,
         0x123456,
         [](CanvasObject& c) {
             c.SetFillColor(0x00ff00);
             c.FillRect(0, 0, 2, 1);
             c.SetColorKey(0x123456);
         },
         {"GGkk", "kkkk"}},
        {"Tint skips transparent pixels",
         2,
         1,
         0xff00ff,
         [](CanvasObject& c) {
             c.SetFillColor(0);
             // Makes only the left pixel opaque black, so that the tint meets one pixel it must
             // change and one transparent pixel it must leave at zero.
             c.FillRect(0, 0, 1, 1);
             c.Tint(0x0000ff, 0.5);
         },
         {"t."}},
        {"DrawThreeParts squeezes 20-row parts into halves of 30", 2, 30, 0xff00ff,
         [&](CanvasObject& c) { c.DrawThreeParts(&top.ref, &middle.ref, &bottom.ref); },
         join({rows(15, "RR"), rows(15, "BB")})},
        {"DrawThreeParts stretches the middle", 2, 26, 0xff00ff,
         [&](CanvasObject& c) { c.DrawThreeParts(&shortTop.ref, &middle.ref, &shortBottom.ref); },
         join({rows(10, "RR"), rows(6, "MM"), rows(10, "BB")})},
        {"DrawStretchedVertical: caps of 3, the middle stretched", 2, 20, 0xff00ff,
         [&](CanvasObject& c) { c.DrawStretchedVertical(tall.ref); },
         join({rows(3, "RR"), rows(14, "MM"), rows(3, "BB")})},
        {"DrawStretchedVertical too low: top 3 rows, bottom 2", 2, 5, 0xff00ff,
         [&](CanvasObject& c) { c.DrawStretchedVertical(tall.ref); }, join({rows(3, "RR"), rows(2, "BB")})},
        {"DrawStretchedHorizontal: caps of 3, the middle stretched",
         20,
         1,
         0xff00ff,
         [&](CanvasObject& c) { c.DrawStretchedHorizontal(wide.ref); },
         {"RRRMMMMMMMMMMMMMMBBB"}},
        {"DrawStretchedHorizontal too narrow",
         5,
         2,
         0xff00ff,
         [&](CanvasObject& c) { c.DrawStretchedHorizontal(wide.ref); },
         {"RRRBB", "RRRBB"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        CanvasObject& c = Make(k.w, k.h, k.fill);
        k.draw(c);
        std::vector<uint8_t> expected;
        for (const std::string& row : k.picture) {
            // Checks the picture itself before the drawing: a row of the wrong length would shift
            // all later pixels and make the byte comparison hard to read.
            ASSERT_EQ(row.size(), size_t(k.w));
            for (char p : row) {
                // at() throws on a letter missing from the table, where operator[] could not be
                // used on a const map.
                const std::vector<uint8_t>& bytes = colours.at(p);
                expected.insert(expected.end(), bytes.begin(), bytes.end());
            }
        }
        ASSERT_EQ(k.picture.size(), size_t(k.h));
        EXPECT_EQ(Bytes(c), expected);
    }
    // SetTextSpacing(-1, 4) keeps the pitch and changes the rowspace.
    CanvasObject& c = Make(2, 2, 0xff00ff);
    c.SetTextSpacing(3, 1);
    c.SetTextSpacing(-1, 4);
    FontState state;
    c.GetFontState(state);
    EXPECT_EQ(state.pitch, 3);
    EXPECT_EQ(state.rowspace, 4);
}

TEST_F(CanvasTest, DrawImageLandsAtItsCorner) {
    SolidImage dot(3, 3, 0, 0, 255);
    CanvasObject& c = Make(10, 10, 0xff00ff);
    // (2, 5) is the top left corner of the image, not its centre: three columns from 2 and three
    // rows from 5 end at (4, 7), nine pixels in all.
    c.DrawImage(&dot.ref, 2, 5, -1, -1, 0.0, 1.0);
    EXPECT_EQ(Opaque(c), 9);
    EXPECT_NE(c.GetPixelAlpha(2, 5), 0u);
    EXPECT_NE(c.GetPixelAlpha(4, 7), 0u);
    EXPECT_EQ(c.GetPixelAlpha(5, 7), 0u);
}

// Wild coordinates clip: under the address sanitizer any write past the
// buffer stops the test.
TEST_F(CanvasTest, CoordinatesOutsideNeverReachOutside) {
    CanvasObject& c = Make(5, 4, 0xff00ff);
    // The canvas is still blank here, so comparing with this copy shows any pixel that one of the
    // calls below touches inside the buffer.
    const std::vector<uint8_t> before = Bytes(c);
    c.SetFillColor(0xffffff);
    c.SetTextColor(0xffffff, 1.0);
    c.FillRect(-100, -100, -1, 3);
    // Starts at column 5, the first one past the right edge; the pixel calls below likewise probe
    // the first column and row outside.
    c.FillRect(5, 0, 900, 900);
    c.SetPixel(-1, 0, 0xffffff);
    c.SetPixel(5, 3, 0xffffff);
    c.SetPixelAlpha(0, 4, 1.0);
    c.DrawLine(-30, -2, -1, -40);
    c.DrawLine(7, 9, 60, 9);
    c.InvertRect(-9, -9, -1, -1);
    // Reading outside gives 0 instead of failing, the same value that a transparent zero pixel
    // gives.
    EXPECT_EQ(c.GetPixel(-1, 0), 0u);
    EXPECT_EQ(c.GetPixelAlpha(0, 99), 0u);
    EXPECT_EQ(Bytes(c), before);
    // This fill alone makes all 5 x 4 = 20 pixels opaque. The calls after it cross the edges on
    // several sides and must neither write outside nor take the alpha away again.
    c.FillRect(-100, -100, 900, 900);
    c.DrawLine(-10, -10, 20, 20);
    c.DrawRect(-50, -50, 50, 50, 1);
    c.DrawDottedRect(-3, -3, 30, 30);
    EXPECT_EQ(Opaque(c), 20);
}

TEST_F(CanvasTest, TextDrawsThroughTheSharedRendererAndLeavesItsState) {
    CanvasObject& c = Make(60, 20, 0xff00ff);
    c.SetFont(12, 400, "");
    c.SetTextColor(0x0000ff, 1.0);
    FontState rendererBefore;
    renderer_.GetFont(&rendererBefore);
    c.DrawText(0, 0, "ab");
    EXPECT_GT(Opaque(c), 0);
    FontState rendererAfter;
    renderer_.GetFont(&rendererAfter);
    // The renderer is shared, so a font or colour left in it by one canvas would be there for
    // whoever uses it next. The comparison covers the entire state, not just the face and size.
    EXPECT_EQ(std::memcmp(&rendererBefore, &rendererAfter, sizeof(FontState)), 0);
    EXPECT_EQ(c.MeasureTextHeight("ab", 60), 12);

    CanvasObject& huge = Make(60, 20, 0xff00ff);
    // A size of 300 is refused rather than clipped: not a single pixel appears, although the first
    // glyphs start inside the canvas.
    huge.SetFont(300, 400, "");
    huge.DrawText(0, 0, "ab");
    EXPECT_EQ(Opaque(huge), 0);
}

// Fitting through the canvas: the results replace its font state.
TEST_F(CanvasTest, FittedTextTakesTheRenderersFit) {
    // forced is the size asked for, with 0 leaving the choice to the fit. drawn is the text that
    // really appears, and the other numbers are the state and first glyph position that the fit
    // must arrive at.
    struct Case {
        int w, h, forced;
        const char* text;
        const char* drawn;
        int size, pitch, rowspace, x, y;
    };
    // The text block is centred in the height. "OK" at size 20 in 30 rows starts at (30 - 20) / 2
    // = 5; two lines of 20 with 8 between them take 48 of 60 rows and start at 6. Text that can't
    // fit ends in two dots, cut between characters and not inside a double-byte one.
    const Case cases[] = {
        {100, 30, 0, "OK", "OK", 20, 28, 0, 26, 5},           {100, 40, 0, "确定", "确定", 26, 11, 0, 13, 7},
        {60, 60, 0, "系统详情", "系统详情", 20, 0, 8, 10, 6}, {40, 40, 0, "abcdefghij", "ab..", 12, 1, 0, 6, 14},
        {44, 20, 12, "ab确定c", "ab确..", 12, 0, 0, 4, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        CanvasObject& c = Make(k.w, k.h, 0xff00ff);
        std::string drawn;
        int firstX = -1, firstTop = -1;
        renderer_.SetGlyphTrace([&](const DrawnGlyph& g) {
            // Only the first glyph's position is kept, while the bytes of all glyphs are collected
            // in drawing order.
            if (firstX < 0) {
                firstX = g.x;
                firstTop = g.lineTop;
            }
            drawn.append(g.bytes);
        });
        c.DrawTextFitted(k.text, k.forced, 0, 0);
        // The trace refers to locals of this loop round, and the renderer outlives them, so it
        // must be removed before the round ends.
        renderer_.SetGlyphTrace({});
        FontState s;
        c.GetFontState(s);
        EXPECT_EQ(drawn, k.drawn);
        EXPECT_EQ(s.size, k.size);
        EXPECT_EQ(s.pitch, k.pitch);
        EXPECT_EQ(s.rowspace, k.rowspace);
        EXPECT_EQ(s.leftMargin, k.x);
        // The margin stored in the font state has to agree with where the first glyph was really
        // drawn.
        EXPECT_EQ(firstX, k.x);
        EXPECT_EQ(firstTop, k.y);
    }
}

TEST_F(CanvasTest, TextLinesEndAFullBoxWithDots) {
    CanvasObject& c = Make(40, 24, 0xff00ff);
    c.SetFont(12, 400, "");
    std::string drawn;
    renderer_.SetGlyphTrace([&](const DrawnGlyph& g) { drawn.append(g.bytes); });
    // Six letters of 6 px fit a line; the box holds two lines.
    c.DrawTextLine("abcdefghijklmnopqrstuvwxyz", 0);
    renderer_.SetGlyphTrace({});
    // Two lines of six places hold twelve characters. The last three become dots, so nine letters
    // remain of the twenty-six.
    EXPECT_EQ(drawn, "abcdefghi...");

    // A double-byte character among the last two: only two bytes become dots.
    drawn.clear();
    CanvasObject& wide = Make(40, 24, 0xff00ff);
    wide.SetFont(12, 400, "");
    renderer_.SetGlyphTrace([&](const DrawnGlyph& g) { drawn.append(g.bytes); });
    wide.DrawTextLine(
        "abcdef\xC8\xB7"
        "ab\xC8\xB7"
        "xyz",
        0);
    renderer_.SetGlyphTrace({});
    // The second line holds the bytes of one double-byte character, two letters and another
    // double-byte character, six in all. Three dots would split that last character, so its two
    // bytes alone are replaced.
    EXPECT_EQ(drawn,
              "abcdef\xC8\xB7"
              "ab..");
}

}  // namespace
