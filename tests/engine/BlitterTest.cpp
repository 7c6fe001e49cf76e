/*
 * Checks the software blitter pixel by pixel, first with small draws whose results are worked out
 * by hand, then with random draws. Images and targets are built in memory, drawn through
 * DrawImageToTarget and compared as 32-bit words. The scalar path serves as the reference for the
 * vector paths, which must give identical bytes. The path chosen with SetBlitPath stays in force
 * across tests, so a test that changes it sets Best again at the end. Each target lies between
 * guard pixels that reveal writes outside it.
 */
#include "engine/Blitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/fixtures/TempDir.h"

namespace {

// Pixels as 0xAARRGGBB words (bytes blue, green, red, alpha in memory).
using Pixel = uint32_t;

// The shifts give the byte order in memory on a little-endian machine, so a word can be copied
// straight into an image or target.
constexpr Pixel Bgra(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}

// A target surrounded by guard bands that no draw may touch.
class Canvas {
public:
    static constexpr size_t kGuard = 64;  // pixels on each side
    // The whole buffer starts as guard value and the pixels between the two bands are then filled,
    // so the bands need no separate setup.
    Canvas(int32_t width, int32_t height, Pixel fill)
        : width_(width), height_(height), memory_(size_t(width) * height + 2 * kGuard, kGuardValue) {
        for (int32_t i = 0; i < width * height; ++i) memory_[kGuard + i] = fill;
    }
    // The target borrows the canvas's memory, starting at the first pixel after the leading band,
    // and must not outlive the canvas.
    BlitTarget Target() {
        BlitTarget t;
        t.pixels = reinterpret_cast<uint8_t*>(memory_.data() + kGuard);
        t.width = width_;
        t.height = height_;
        return t;
    }
    // Coordinates are not checked: x beyond the width would read the next row, and y outside the
    // height a guard or worse.
    Pixel At(int32_t x, int32_t y) const { return memory_[kGuard + size_t(y) * width_ + x]; }
    void Set(int32_t x, int32_t y, Pixel p) { memory_[kGuard + size_t(y) * width_ + x] = p; }
    // Walks both bands at once, the leading one from its start and the trailing one from its end.
    bool GuardsIntact() const {
        for (size_t i = 0; i < kGuard; ++i) {
            if (memory_[i] != kGuardValue || memory_[memory_.size() - 1 - i] != kGuardValue) return false;
        }
        return true;
    }
    // Includes the guard bands, so comparing the memory of two canvases also compares their
    // guards.
    const std::vector<Pixel>& Memory() const { return memory_; }

private:
    static constexpr Pixel kGuardValue = 0xDEADBEEF;
    int32_t width_, height_;
    std::vector<Pixel> memory_;
};

// The height is that of one frame, with frames stacked downwards. The byte size comes from the
// pixels given, not from the frame count, so a test can build an image whose buffer is shorter
// than it claims.
ImageDescriptor TrueColour(int w, int h, const std::vector<Pixel>& pixels, uint32_t flags = IMG_ALPHA, int frames = 1) {
    ImageDescriptor image;
    image.width = uint16_t(w);
    image.height = uint16_t(h);
    image.frameCount = uint16_t(frames);
    image.flags = flags;
    image.byteSize = uint32_t(pixels.size() * 4);
    image.pixels.reset(new uint8_t[image.byteSize]);
    std::memcpy(image.pixels.get(), pixels.data(), image.byteSize);
    return image;
}

// Paletted: entry i is red i*10, green 100, blue 200 - i.
ImageDescriptor Paletted(int w, int h, const std::vector<uint8_t>& bytes, uint32_t flags, uint32_t key) {
    ImageDescriptor image;
    image.width = uint16_t(w);
    image.height = uint16_t(h);
    image.frameCount = 1;
    image.flags = IMG_PALETTE | flags;
    // An index is one byte, so a key of 256 matches none of them and means that no index is
    // transparent.
    image.colorKey = key;
    image.byteSize = uint32_t(bytes.size());
    image.pixels.reset(new uint8_t[bytes.size()]);
    std::memcpy(image.pixels.get(), bytes.data(), bytes.size());
    // Sixteen entries of three bytes, red first. Indices of 16 and above are thus past the
    // palette.
    image.paletteCount = 16;
    image.palette.reset(new uint8_t[48]);
    for (int i = 0; i < 16; ++i) {
        image.palette[i * 3] = uint8_t(i * 10);
        image.palette[i * 3 + 1] = 100;
        image.palette[i * 3 + 2] = uint8_t(200 - i);
    }
    return image;
}

// What a drawn palette entry must look like in the target: the formula that fills the palette,
// with the channels in pixel order and full alpha.
constexpr Pixel PaletteColour(int i) { return Bgra(uint8_t(200 - i), 100, uint8_t(i * 10), 255); }

// World and target centre are equal here, so clip rectangles need no shift unless a test moves the
// world position.
DrawParams At(int32_t cx, int32_t cy, int32_t w, int32_t h, double angle = 0.0, uint32_t flags = 0) {
    DrawParams p;
    p.centreX = p.worldX = cx;
    p.centreY = p.worldY = cy;
    p.width = w;
    p.height = h;
    p.angle = angle;
    p.flags = flags;
    return p;
}

// Takes the parameters by value because drawing writes derived values, such as the half diagonal,
// into them. A negative source width or height stands for the full size of one frame.
void Draw(Canvas& canvas, DrawParams params, const ImageDescriptor& image, double opacity = 1.0,
          uint32_t matte = kNoMatte, int32_t srcX = 0, int32_t srcY = 0, int32_t srcW = -1, int32_t srcH = -1) {
    BlitTarget target = canvas.Target();
    DrawImageToTarget(target, params, image, srcX, srcY, srcW < 0 ? image.width : srcW, srcH < 0 ? image.height : srcH,
                      opacity, matte);
    // A failed ASSERT leaves only this helper; the calling test carries on to its own checks.
    ASSERT_TRUE(canvas.GuardsIntact());
}

// One pixel of every loop family over one target pixel: the per-pixel rules.
TEST(Blitter, PerPixelRules) {
    // Alpha 200 marks a pixel that is drawn but not opaque. An alpha of 0 means not drawn yet, and
    // 255 is what drawing onto opaque asks for; the rules differ between the three.
    const Pixel under = Bgra(100, 100, 100, 200);
    const Pixel undrawn = Bgra(10, 20, 30, 0);
    const Pixel opaqueUnder = Bgra(100, 100, 100, 255);
    struct Case {
        const char* label;
        ImageDescriptor image;
        Pixel target;
        double opacity;
        uint32_t matte;
        uint32_t drawFlags;
        double angle;
        Pixel expected;
    };
    std::vector<Case> cases;
    // Adds rows one by one, since an ImageDescriptor owns its buffers and can be moved but not
    // copied out of an initializer list.
    auto add = [&](const char* label, ImageDescriptor image, Pixel target, double opacity, uint32_t matte,
                   uint32_t drawFlags, double angle, Pixel expected) {
        cases.push_back({label, std::move(image), target, opacity, matte, drawFlags, angle, expected});
    };
    const Pixel s = Bgra(255, 0, 128, 255);
    const Pixel half = Bgra(200, 100, 50, 128);
    // Unrotated alpha.
    add("opaque over drawn: 255 becomes 254", TrueColour(1, 1, {s}), under, 1, kNoMatte, 0, 0, Bgra(254, 0, 127, 255));
    // The weights are a and 255 - a, but the sum is shifted by 8, not divided by 255, which loses
    // a little: blue is (25600 + 12700) >> 8 = 149. The target keeps its alpha of 200, the higher
    // of the two.
    add("half over drawn", TrueColour(1, 1, {half}), under, 1, kNoMatte, 0, 0,
        Bgra((200 * 128 + 100 * 127) >> 8, (100 * 128 + 100 * 127) >> 8, (50 * 128 + 100 * 127) >> 8, 200));
    // There is nothing to blend with on an undrawn pixel, so colour and alpha are taken over as
    // they are.
    add("half over undrawn copies the colour", TrueColour(1, 1, {half}), undrawn, 1, kNoMatte, 0, 0,
        Bgra(200, 100, 50, 128));
    add("alpha 0 leaves the target", TrueColour(1, 1, {Bgra(1, 2, 3, 0)}), under, 1, kNoMatte, 0, 0, under);
    // Opacity 0.5 becomes 127 of 255 and scales the alpha alone: (128 * 127) >> 8 = 63. The colour
    // is not darkened.
    add("partial over undrawn gets a'", TrueColour(1, 1, {half}), undrawn, 0.5, kNoMatte, 0, 0,
        Bgra(200, 100, 50, (128 * 127) >> 8));
    // The source alpha becomes (255 * 127) >> 8 = 126, so blue over black is (255 * 126) >> 8 =
    // 125. As 126 is more than the target's 10, it becomes the new alpha.
    add("partial over drawn", TrueColour(1, 1, {s}), Bgra(0, 0, 0, 10), 0.5, kNoMatte, 0, 0,
        Bgra((255 * 126) >> 8, 0, (128 * 126) >> 8, 126));
    add("opacity above 1 is 1", TrueColour(1, 1, {s}), under, 1.5, kNoMatte, 0, 0, Bgra(254, 0, 127, 255));
    // Mattes: true colour needs a > threshold, paletted a >= threshold.
    add("matte: a = threshold is not drawn", TrueColour(1, 1, {half}), under, 1, 0x80FF0000, 0, 0, under);
    // The top byte of the matte is the threshold, 128, and its lowest byte is red, unlike in the
    // pixel words. Alpha 129 passes, and the matte replaces the target in the blend: red is (50 *
    // 129 + 255 * 126) >> 8 = 150. The result is opaque.
    add("matte: a above threshold blends with the matte", TrueColour(1, 1, {Bgra(200, 100, 50, 129)}), under, 1,
        0x800000FF, 0, 0, Bgra((200 * 129) >> 8, (100 * 129) >> 8, (50 * 129 + 255 * 126) >> 8, 255));
    // Entry 2 is red 20, green 100, blue 198. At alpha 128 over a black matte this gives red 10,
    // green 50 and blue 99.
    add("matte: paletted a = threshold is drawn", Paletted(1, 1, {2, 128}, IMG_ALPHA, 256), under, 1, 0x80000000, 0, 0,
        Bgra((198 * 128) >> 8, (100 * 128) >> 8, (20 * 128) >> 8, 255));
    // Onto opaque.
    add("onto opaque over 254 draws nothing", TrueColour(1, 1, {s}), Bgra(100, 100, 100, 254), 1, kNoMatte,
        DRAW_ONTO_OPAQUE, 0, Bgra(100, 100, 100, 254));
    // The target must have alpha 255 exactly; 254 in the row above is already too little. The
    // colour blends as usual and the alpha stays 255.
    add("onto opaque keeps the alpha", TrueColour(1, 1, {half}), opaqueUnder, 1, kNoMatte, DRAW_ONTO_OPAQUE, 0,
        Bgra((200 * 128 + 100 * 127) >> 8, (100 * 128 + 100 * 127) >> 8, (50 * 128 + 100 * 127) >> 8, 255));
    // True colour without alpha.
    add("row copy copies all four bytes", TrueColour(1, 1, {Bgra(1, 2, 3, 77)}, 0), under, 1, kNoMatte, 0, 0,
        Bgra(1, 2, 3, 77));
    add("keyed: alpha 0 is not drawn", TrueColour(1, 1, {Bgra(1, 2, 3, 0)}, IMG_TRANSPARENT), under, 1, kNoMatte, 0, 0,
        under);
    // An image without alpha is blended by the opacity alone: weights 127 and 128 give blue (32385
    // + 12800) >> 8 = 176.
    add("keyed partial blends with o8", TrueColour(1, 1, {Bgra(255, 0, 0, 255)}, 0), under, 0.5, kNoMatte, 0, 0,
        Bgra((255 * 127 + 100 * 128) >> 8, (100 * 128) >> 8, (100 * 128) >> 8, 255));
    // Paletted without alpha.
    add("indexed copies the palette colour", Paletted(1, 1, {5}, 0, 256), undrawn, 1, kNoMatte, 0, 0, PaletteColour(5));
    add("indexed key index is not drawn", Paletted(1, 1, {5}, 0, 5), under, 1, kNoMatte, 0, 0, under);
    add("index past the palette is black", Paletted(1, 1, {200}, 0, 256), under, 1, kNoMatte, 0, 0, Bgra(0, 0, 0, 255));
    // Opacity 0 and below draws nothing, in every loop.
    add("opacity 0, alpha loop", TrueColour(1, 1, {s}), under, 0, kNoMatte, 0, 0, under);
    add("opacity 0, rotated alpha loop", TrueColour(1, 1, {s}), under, 0, kNoMatte, 0, 45, under);
    // A matte of zero is a real matte, black with threshold 0, and differs from kNoMatte. The
    // opaque source would pass that threshold, so it is the opacity that stops the draw.
    add("opacity 0, matte loop", TrueColour(1, 1, {s}), under, 0, 0x00000000, 0, 0, under);
    add("negative opacity, alpha loop", TrueColour(1, 1, {s}), under, -1, kNoMatte, 0, 0, under);
    add("negative opacity, onto opaque with matte", TrueColour(1, 1, {s}), opaqueUnder, -0.5, 0x00000000,
        DRAW_ONTO_OPAQUE, 0, opaqueUnder);
    add("opacity 0, invert", Paletted(1, 1, {5}, IMG_TRANSPARENT, 256), under, 0, kNoMatte, DRAW_INVERT, 0, under);
    // Invert.
    add("invert under a covered pixel", TrueColour(1, 1, {s}, IMG_ALPHA | IMG_TRANSPARENT), under, 1, kNoMatte,
        DRAW_INVERT, 0, Bgra(155, 155, 155, 255));
    // Inverting takes 255 minus each target channel, 255 - 100 = 155, and sets the alpha to 255.
    // The source only decides whether the pixel is covered; its colour is not used.
    add("invert of one-byte paletted: index not key", Paletted(1, 1, {5}, IMG_TRANSPARENT, 4), under, 1, kNoMatte,
        DRAW_INVERT, 0, Bgra(155, 155, 155, 255));
    add("invert of one-byte paletted: key index", Paletted(1, 1, {4}, IMG_TRANSPARENT, 4), under, 1, kNoMatte,
        DRAW_INVERT, 0, under);

    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The one pixel repeated over 3 x 3, so that turned loops cover the
        // centre too (a turned 1 x 1 has no half diagonal).
        ImageDescriptor& one = c.image;
        // The size of one source pixel: 4 bytes in true colour, 1 for a bare index, 2 for an index
        // with alpha. Copying in this unit works for all three.
        const uint32_t bytes = one.byteSize;
        std::unique_ptr<uint8_t[]> nine(new uint8_t[bytes * 9]);
        for (int i = 0; i < 9; ++i) std::memcpy(nine.get() + i * bytes, one.pixels.get(), bytes);
        one.pixels = std::move(nine);
        one.byteSize = bytes * 9;
        one.width = one.height = 3;
        // Each row has to hold on every path, so a rule broken only in a vector loop is reported
        // under its own label.
        for (BlitPath path : {BlitPath::Best, BlitPath::Sse2, BlitPath::Scalar}) {
            SetBlitPath(path);
            Canvas canvas(5, 5, c.target);
            Draw(canvas, At(2, 2, 3, 3, c.angle, c.drawFlags), one, c.opacity, c.matte);
            EXPECT_EQ(canvas.At(2, 2), c.expected) << std::hex << canvas.At(2, 2);
        }
    }
    // Without this the tests that follow would run on the scalar path, the last one set in the
    // loop.
    SetBlitPath(BlitPath::Best);
}

TEST(Blitter, SmoothRotatedLoop) {
    // A uniform 3 x 3 image turned 45 degrees: its centre is sampled exactly.
    const Pixel under = Bgra(100, 100, 100, 200);
    struct Case {
        const char* label;
        Pixel source;
        Pixel target;
        Pixel expected;
    };
    // The source alpha is scaled first, c = (a * 255) >> 8, so 255 gives 254 and 20 gives 19. The
    // weights are then 255 - c and c: opaque blue is (100 + 64770) >> 8 = 253, and the faint row
    // gives blue (23600 + 4845) >> 8 = 111. The alpha is the higher of c and the target's.
    const Case cases[] = {
        {"opaque over drawn", Bgra(255, 0, 0, 255), under,
         Bgra((100 * 1 + 255 * 254) >> 8, (100 * 1) >> 8, (100 * 1) >> 8, 254 > 200 ? 254 : 200)},
        {"transparent leaves the pixel", Bgra(255, 0, 0, 0), under, under},
        {"faint keeps the higher target alpha", Bgra(255, 0, 0, 20), under,
         Bgra((100 * (255 - 19) + 255 * 19) >> 8, (100 * 236) >> 8, (100 * 236) >> 8, 200)},
        {"undrawn copies with alpha c", Bgra(9, 8, 7, 100), Bgra(0, 0, 0, 0), Bgra(9, 8, 7, (100 * 255) >> 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Canvas canvas(5, 5, c.target);
        Draw(canvas, At(2, 2, 3, 3, 45, DRAW_SMOOTH_ROTATE), TrueColour(3, 3, std::vector<Pixel>(9, c.source)));
        EXPECT_EQ(canvas.At(2, 2), c.expected) << std::hex << canvas.At(2, 2);
    }
}

TEST(Blitter, SmoothRotatedPalettedKeyIsTransparent) {
    Canvas canvas(7, 7, Bgra(1, 1, 1, 255));
    // Key index 3 everywhere but the centre.
    ImageDescriptor image = Paletted(3, 3, {3, 3, 3, 3, 7, 3, 3, 3, 3}, 0, 3);
    // Only the centre, index 7, may leave a mark. Turning can spread it over some neighbours, so
    // the count below is a range and not an exact number.
    Draw(canvas, At(3, 3, 3, 3, 30, DRAW_SMOOTH_ROTATE), image);
    int changed = 0;
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) changed += canvas.At(x, y) != Bgra(1, 1, 1, 255);
    }
    EXPECT_GE(changed, 1);
    EXPECT_LE(changed, 4) << "the key index showed as a box";
}

TEST(Blitter, TurnedByNinetyDegrees) {
    // 3 x 3 source, pixel value = 1 + index, all opaque.
    std::vector<Pixel> px;
    // Blue holds 1 + index, so the rows are 1 2 3, 4 5 6 and 7 8 9, and a target pixel tells which
    // source pixel it came from.
    for (int i = 0; i < 9; ++i) px.push_back(Bgra(uint8_t(i + 1), 0, 0, 255));
    Canvas canvas(8, 8, 0);
    DrawParams params = At(4, 4, 3, 3, 90);
    Draw(canvas, params, TrueColour(3, 3, px));
    // R = 2: the square starts at (2, 2).
    EXPECT_EQ(canvas.At(2, 4), Bgra(3, 0, 0, 255)) << "top-right source pixel";
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The cast keeps the lowest byte, blue. Values 1, 4 and 7 form the left source column,
            // which falls outside what this quarter turn samples.
            uint8_t v = uint8_t(canvas.At(x, y));
            EXPECT_TRUE(v != 1 && v != 4 && v != 7) << "left column drawn at " << x << "," << y;
        }
    }
}

TEST(Blitter, PlacementBelowOneDegreeFollowsTheLoop) {
    // Both draws use the same pixels and angle and differ only in the image's alpha flag, so that
    // flag must be what selects the loop.
    Canvas withAlpha(8, 8, 0), opaque(8, 8, 0);
    std::vector<Pixel> px(4, Bgra(9, 9, 9, 255));
    Draw(withAlpha, At(4, 4, 2, 2, 0.5), TrueColour(2, 2, px));
    Draw(opaque, At(4, 4, 2, 2, 0.5), TrueColour(2, 2, px, 0));
    // Without alpha the unrotated loop draws from centre - (w + 1)/2 = 3.
    EXPECT_EQ(opaque.At(3, 3), Bgra(9, 9, 9, 255));
    EXPECT_EQ(opaque.At(4, 4), Bgra(9, 9, 9, 255));
    EXPECT_EQ(opaque.At(5, 5), 0u);
    EXPECT_EQ(opaque.At(2, 2), 0u);
    // With alpha a rotated loop runs (the 2 x 2 still lands in the square).
    int drawn = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) drawn += withAlpha.At(x, y) != 0;
    }
    EXPECT_EQ(drawn, 4);
}

TEST(Blitter, ScalingSamples) {
    std::vector<Pixel> px;
    for (int i = 0; i < 9; ++i) px.push_back(Bgra(uint8_t(i + 1), 0, 0, 255));
    {
        SCOPED_TRACE("nearest 3 x 3 to 2 x 2 takes columns and rows 0 and 2");
        Canvas canvas(4, 4, 0);
        // The draw starts at 1 - (2 + 1) / 2 = 0. Both ends of the source are kept, so the middle
        // column and row drop out and the values are 1, 3, 7 and 9.
        Draw(canvas, At(1, 1, 2, 2), TrueColour(3, 3, px, 0));
        EXPECT_EQ(uint8_t(canvas.At(0, 0)), 1);
        EXPECT_EQ(uint8_t(canvas.At(1, 0)), 3);
        EXPECT_EQ(uint8_t(canvas.At(0, 1)), 7);
        EXPECT_EQ(uint8_t(canvas.At(1, 1)), 9);
    }
    {
        SCOPED_TRACE("paletted 3 to 2 takes 0 and 1");
        Canvas canvas(4, 4, 0);
        // The paletted loop rounds down instead: target 1 maps to 1 * 3 / 2 = 1. The last column
        // and row are left out, which gives indices 0, 1, 3 and 4.
        Draw(canvas, At(1, 1, 2, 2), Paletted(3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0, 256));
        EXPECT_EQ(canvas.At(0, 0), PaletteColour(0));
        EXPECT_EQ(canvas.At(1, 0), PaletteColour(1));
        EXPECT_EQ(canvas.At(0, 1), PaletteColour(3));
        EXPECT_EQ(canvas.At(1, 1), PaletteColour(4));
    }
    {
        SCOPED_TRACE("smooth 3 to 5: bilinear inside, nearest on the edges");
        Canvas canvas(6, 6, 0);
        std::vector<Pixel> ramp;
        // The columns are 0, 0 and 200, the same in each row, so only the horizontal position
        // affects a sample.
        for (int i = 0; i < 9; ++i) ramp.push_back(Bgra(i % 3 == 2 ? 200 : 0, 0, 0, 255));
        // Five target pixels span the two steps between three source pixels, (3 - 1) / (5 - 1) =
        // 0.5 source pixels each.
        Draw(canvas, At(3, 3, 5, 5, 0, DRAW_SMOOTH_SCALE), TrueColour(3, 3, ramp, 0));
        EXPECT_EQ(uint8_t(canvas.At(1, 2)), 0);    // x 0.5: first column, nearest
        EXPECT_EQ(uint8_t(canvas.At(2, 2)), 0);    // x 1.0
        EXPECT_EQ(uint8_t(canvas.At(3, 2)), 100);  // x 1.5: half way to 200
        EXPECT_EQ(uint8_t(canvas.At(4, 2)), 200);  // last column, nearest
        // The same x as the 100 above, but the border row is not interpolated and takes the value
        // of column 1.
        EXPECT_EQ(uint8_t(canvas.At(3, 0)), 0) << "first row: nearest";
    }
    // Source rectangle 2 x 2 at (1, 1) in an image three pixels wide: its first pixel has index 1
    // * 3 + 1 = 4 and so value 5.
    std::unique_ptr<uint8_t[]> copy = ScaleImage(reinterpret_cast<const uint8_t*>(px.data()), 3, 1, 1, 2, 2, 2, 2);
    ASSERT_NE(copy, nullptr);
    Pixel first;
    std::memcpy(&first, copy.get(), 4);
    EXPECT_EQ(uint8_t(first), 5) << "equal size copies the source rectangle";
    // A target width of 0 yields null rather than an empty buffer.
    EXPECT_EQ(ScaleImage(reinterpret_cast<const uint8_t*>(px.data()), 3, 0, 0, 3, 3, 0, 2), nullptr);
}

TEST(Blitter, SamplersAndBlend) {
    const Pixel px[4] = {Bgra(0, 0, 0, 0), Bgra(255, 255, 255, 255), Bgra(0, 0, 0, 0), Bgra(255, 255, 255, 255)};
    BlitSource image{reinterpret_cast<const uint8_t*>(px), 2, 2, 2};
    // Sample positions are fixed point with 16 fraction bits: 1 << 16 is column 1 and 0x8000 is
    // half a pixel.
    EXPECT_EQ(SampleNearest(image, 1 << 16, 0), px[1]);
    // A position past the right edge takes the colour of the last column but with alpha 0, so it
    // does not show when blended.
    EXPECT_EQ(SampleNearest(image, 5 << 16, 0), px[1] & 0xFFFFFF) << "clamped: alpha 0";
    EXPECT_EQ(SampleNearest(image, -1, 0), px[0]);
    // Half way between 0 and 255 rounds down to 127, and alpha is interpolated like the colours.
    EXPECT_EQ(SampleBilinear(image, 0x8000, 0), Bgra(127, 127, 127, 127));
    // Both rows are the same, so moving half a pixel down column 0 changes nothing.
    EXPECT_EQ(SampleBilinear(image, 0, 0x8000), px[0]);
    uint8_t d[4] = {100, 100, 100, 0};
    BlendSmoothPixel(d, Bgra(50, 60, 70, 0), 255);
    EXPECT_EQ(d[3], 0) << "c = 0 leaves the pixel alone";
}

TEST(Blitter, FramesAndSourceRectangles) {
    // Three 1 x 2 frames stacked: frame n holds value 10 n + row.
    std::vector<Pixel> px;
    for (int f = 0; f < 3; ++f) {
        for (int row = 0; row < 2; ++row) px.push_back(Bgra(uint8_t(10 * f + row), 0, 0, 255));
    }
    ImageDescriptor image = TrueColour(1, 2, px, 0, 3);
    Canvas canvas(3, 3, 0);
    // Frames are picked through the source y: each is two rows high, so y = 4 is the start of the
    // third frame, with values 20 and 21.
    Draw(canvas, At(1, 1, 1, 2), image, 1, kNoMatte, 0, 4, 1, 2);
    // Drawn from centre - (size + 1)/2: rows 0 and 1 of column 0.
    EXPECT_EQ(uint8_t(canvas.At(0, 0)), 20) << "source y = 2h draws the third frame";
    EXPECT_EQ(uint8_t(canvas.At(0, 1)), 21);

    Canvas negative(3, 3, 0);
    // The negative rows are not left blank and the image is not moved down: reading simply begins
    // at row 0.
    Draw(negative, At(1, 1, 1, 2), image, 1, kNoMatte, 0, -2, 1, 2);
    EXPECT_EQ(negative.At(0, 0), Bgra(0, 0, 0, 255)) << "a negative source y starts at row 0";
    EXPECT_EQ(negative.At(0, 1), Bgra(1, 0, 0, 255));

    Canvas past(3, 3, 0x11111111);
    // Three frames of two rows end at row 6, so this source lies completely behind them.
    Draw(past, At(1, 1, 1, 2), image, 1, kNoMatte, 0, 6, 1, 2);
    EXPECT_EQ(past.At(0, 0), 0x11111111u) << "a source past the frames draws nothing";

    // A buffer shorter than its frames claim is read only as far as it goes.
    ImageDescriptor shortImage = TrueColour(1, 2, {Bgra(1, 0, 0, 255), Bgra(2, 0, 0, 255)}, 0, 3);
    Canvas bounded(3, 8, 0);
    // Six rows are asked for and the buffer holds two. No pixel value is expected; the draw has to
    // end within the buffer, and Draw checks the guards.
    Draw(bounded, At(1, 3, 1, 6), shortImage, 1, kNoMatte, 0, 0, 1, 6);
}

TEST(Blitter, ClipRectangleFollowsTheObject) {
    Canvas canvas(10, 10, 0);
    std::vector<Pixel> px(16, Bgra(5, 5, 5, 255));
    // The object sits at view (105, 105), drawn at target (5, 5); its clip
    // in view pixels is [104, 106) on both axes.
    DrawParams params = At(5, 5, 4, 4, 0, OBJ_CLIP);
    // World minus centre is 100 on both axes. Subtracting it moves the clip from [104, 106) in the
    // view to [4, 6) in the target.
    params.worldX = params.worldY = 105;
    params.clipLeft = params.clipTop = 104;
    params.clipRight = params.clipBottom = 106;
    BlitTarget target = canvas.Target();
    EXPECT_EQ(GetClipRect(target, params), (Rect{4, 4, 6, 6}));
    Draw(canvas, params, TrueColour(4, 4, px));
    int drawn = 0;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            bool inside = x >= 4 && x < 6 && y >= 4 && y < 6;
            EXPECT_EQ(canvas.At(x, y) != 0, inside) << x << "," << y;
            // The 4 x 4 image would cover 16 pixels without the clip; only the 2 x 2 overlap may
            // remain.
            drawn += canvas.At(x, y) != 0;
        }
    }
    EXPECT_EQ(drawn, 4);
    DrawParams turned = At(5, 5, 6, 8, 45);
    // A turned image gets a square large enough for any angle: the diagonal of 6 x 8 is 10, half
    // of it is 5, so the bounds are 5 - 5 to 5 + 5. The call also stores the half diagonal in the
    // parameters.
    EXPECT_EQ(GetDrawBounds(turned), (Rect{0, 0, 10, 10}));
    EXPECT_EQ(turned.halfDiagonal, 5);
    DrawParams flat = At(100, 100, 51, 31);
    // Unrotated, the left edge is 100 - (51 + 1) / 2 = 74 and the top 100 - (31 + 1) / 2 = 84;
    // width and height are then added.
    EXPECT_EQ(GetDrawBounds(flat), (Rect{74, 84, 125, 115}));
}

TEST(Blitter, PalettedImageWithoutPaletteIsLoggedAndNotDrawn) {
    testing_support::ScopedProgramDir dir;
    testing_support::ScopedManualClock clock;
    // The log file is named after the date, so a fixed clock makes the name below predictable.
    clock->SetLocalTime(2024, 3, 3, 9, 5, 7);
    ImageDescriptor image = Paletted(1, 1, {1}, 0, 256);
    // The flags still say that the image is paletted, so the draw has to notice the absent table
    // itself.
    image.palette.reset();
    Canvas canvas(3, 3, 0x01020304);
    Draw(canvas, At(1, 1, 1, 1), image);
    EXPECT_EQ(canvas.At(1, 1), 0x01020304u);
    EXPECT_NE(dir.Dir().Read("Game20240303.log").find("256color pic without rgbquad!"), std::string::npos);
}

// Random draws: the vector loops agree with the scalar reference byte for
// byte, nothing lands outside the target or the clip, the guards stay.
TEST(Blitter, RandomDrawsAgreeWithTheReferenceAndStayInside) {
    // A fixed seed repeats the same sequence with the same standard library, so the draw number in
    // a failure message can be reproduced.
    std::mt19937 random(20240303);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::vector<ImageDescriptor> images;
    const uint32_t formats[] = {IMG_ALPHA,
                                0,
                                IMG_TRANSPARENT,
                                IMG_ALPHA | IMG_TRANSPARENT,
                                IMG_PALETTE,
                                IMG_PALETTE | IMG_ALPHA,
                                IMG_PALETTE | IMG_TRANSPARENT};
    for (uint32_t format : formats) {
        for (int n = 0; n < 3; ++n) {
            int w = uniform(1, 19), h = uniform(1, 11), frames = uniform(1, 3);
            if (format & IMG_PALETTE) {
                // With alpha a paletted pixel takes two bytes, index and alpha; without it, one.
                std::vector<uint8_t> bytes(size_t(w) * h * frames * ((format & IMG_ALPHA) ? 2 : 1));
                // Three bytes in four stay within 0 to 20, so that indices often hit the 16-entry
                // palette and the key, which is drawn from the same range. The rest also reach far
                // past the palette.
                for (auto& b : bytes) b = uint8_t(uniform(0, 3) == 0 ? uniform(0, 255) : uniform(0, 20));
                ImageDescriptor image =
                    Paletted(w, h, bytes, format & ~uint32_t(IMG_PALETTE), uint32_t(uniform(0, 20)));
                image.frameCount = uint16_t(frames);
                images.push_back(std::move(image));
            } else {
                std::vector<Pixel> px(size_t(w) * h * frames);
                // The first image is mostly opaque and the second mostly clear,
                // as sprites are, so that whole vector groups take the fast paths.
                const int common = n == 0 ? 255 : n == 1 ? 0 : -1;
                for (auto& p : px) {
                    int kind = uniform(0, 3);
                    uint8_t a = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(uniform(0, 255));
                    // In the first two images about fifteen pixels in sixteen get the common
                    // alpha. The exceptions break up some groups, so that the mixed paths run too.
                    if (common >= 0 && uniform(0, 15) != 0) a = uint8_t(common);
                    p = Bgra(uint8_t(uniform(0, 255)), uint8_t(uniform(0, 255)), uint8_t(uniform(0, 255)), a);
                }
                images.push_back(TrueColour(w, h, px, format, frames));
            }
        }
    }
    // Includes two angles below one degree, where alpha images take a rotated loop and others do
    // not.
    const double angles[] = {0, 0.5, -0.7, 15, 45, 90, 180, 270, -33.3, 359};
    // Covers full opacity, fractions small enough to round to nothing, and values outside 0 to 1.
    const double opacities[] = {1, 1, 1, 0.5, 0.01, 0.999, 0, -0.5, 1.5, 0.003};
    const uint32_t drawBits[] = {0, DRAW_ONTO_OPAQUE, DRAW_SMOOTH_ROTATE, DRAW_INVERT, DRAW_SMOOTH_SCALE, OBJ_CLIP};
    const int draws = 100000;
    for (int n = 0; n < draws; ++n) {
        const ImageDescriptor& image = images[size_t(uniform(0, int(images.size()) - 1))];
        Pixel fill = uniform(0, 2) == 0
                         ? 0
                         : Bgra(uint8_t(uniform(0, 255)), 40, 80, uint8_t(uniform(0, 1) ? 255 : uniform(0, 255)));
        Canvas reference(24, 20, fill), vector(24, 20, fill);
        for (int k = 0; k < 6; ++k) {  // some undrawn pixels among drawn ones
            int x = uniform(0, 23), y = uniform(0, 19);
            reference.Set(x, y, 0);
            vector.Set(x, y, 0);
        }
        // Taken after the undrawn pixels are set and before any draw, to tell later which pixels
        // the draw changed.
        const Canvas before = reference;
        DrawParams params =
            At(uniform(-10, 34), uniform(-10, 30), uniform(-1, 20), uniform(-1, 18), angles[uniform(0, 9)], 0);
        for (int bits = uniform(0, 2); bits > 0; --bits) params.flags |= drawBits[uniform(0, 5)];
        params.worldX = params.centreX + uniform(-3, 3);
        params.worldY = params.centreY + uniform(-3, 3);
        params.clipLeft = uniform(-5, 20);
        params.clipTop = uniform(-5, 20);
        // The right edge can land left of the left edge, which gives an empty clip.
        params.clipRight = params.clipLeft + uniform(-2, 20);
        params.clipBottom = params.clipTop + uniform(-2, 20);
        // The source rectangle may start before the image or reach past its last frame as well.
        const int srcX = uniform(-2, image.width), srcY = uniform(-2, image.height * image.frameCount);
        const int srcW = uniform(-1, image.width + 2), srcH = uniform(-1, image.height + 2);
        const double opacity = opacities[uniform(0, 9)];
        const uint32_t matte = uniform(0, 2) == 0 ? uint32_t(random()) : kNoMatte;

        SetBlitPath(BlitPath::Scalar);
        BlitTarget a = reference.Target();
        // Each path gets its own copy, since a draw writes into its parameters and the second run
        // must start from the same ones.
        DrawParams pa = params;
        DrawImageToTarget(a, pa, image, srcX, srcY, srcW, srcH, opacity, matte);
        // Alternate the vector widths, each checked against the reference.
        SetBlitPath(n % 2 == 0 ? BlitPath::Best : BlitPath::Sse2);
        BlitTarget b = vector.Target();
        DrawParams pb = params;
        DrawImageToTarget(b, pb, image, srcX, srcY, srcW, srcH, opacity, matte);

        // Checking the guards of one canvas is enough: the comparison after it covers the complete
        // memory, bands included.
        ASSERT_TRUE(reference.GuardsIntact()) << "draw " << n;
        ASSERT_EQ(reference.Memory(), vector.Memory()) << "draw " << n;
        if (params.flags & OBJ_CLIP) {
            // Agreement between the paths would not reveal a clip that both ignore, so the
            // reference is also checked against the canvas as it was.
            Rect clip = GetClipRect(a, params);
            for (int y = 0; y < 20; ++y) {
                for (int x = 0; x < 24; ++x) {
                    if (!clip.Contains(x, y) && reference.At(x, y) != before.At(x, y)) {
                        FAIL() << "draw " << n << " wrote outside its clip at " << x << "," << y;
                    }
                }
            }
        }
    }
    SetBlitPath(BlitPath::Best);
}

// Sprite-sized draws (rows of many eight-pixel groups, scaled images wide
// enough for several eight-sample steps): every path against the reference.
TEST(Blitter, SpriteSizedDrawsAgreeWithTheReference) {
    std::mt19937 random(77);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // Cards with clear corners, a soft rim and an opaque face, and one of
    // noise; both with two frames.
    std::vector<ImageDescriptor> images;
    for (int n = 0; n < 3; ++n) {
        // At least nine pixels wide, so that a row holds a full group of eight with something left
        // over.
        const int w = uniform(9, 90), h = uniform(4, 40);
        std::vector<Pixel> px(size_t(w) * h * 2);
        for (int y = 0; y < 2 * h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Distance to the nearest border of the pixel's own frame; y % h restarts it for
                // the second frame. With w = 20 and h = 10, (1, 15) gives min(1, 5, 18, 4) = 1,
                // the soft rim with alpha 128.
                const int edge = std::min({x, y % h, w - 1 - x, h - 1 - y % h});
                uint8_t a = edge == 0 ? 0 : edge == 1 ? 128 : 255;
                // The third image has noise instead: a quarter of its pixels get any alpha and the
                // others either 0 or 255.
                if (n == 2) a = uint8_t(uniform(0, 3) == 0 ? uniform(0, 255) : uniform(0, 1) * 255);
                px[size_t(y) * w + x] = Bgra(uint8_t(uniform(0, 255)), uint8_t(uniform(0, 255)), uint8_t(x * 3), a);
            }
        }
        images.push_back(TrueColour(w, h, px, IMG_ALPHA, 2));
    }
    const double opacities[] = {1, 1, 0.5, 0.999, 0.02};
    for (int n = 0; n < 3000; ++n) {
        const ImageDescriptor& image = images[size_t(uniform(0, 2))];
        const Pixel fill = uniform(0, 3) == 0 ? 0 : Bgra(uint8_t(uniform(0, 255)), 40, 80, uint8_t(uniform(1, 255)));
        Canvas reference(150, 110, fill);
        for (int k = 0; k < 40; ++k) reference.Set(uniform(0, 149), uniform(0, 109), 0);  // undrawn pixels
        DrawParams params = At(uniform(-20, 170), uniform(-20, 130), image.width, image.height);
        // One draw in three is scaled; the others keep the image's size and so use the unscaled
        // loops.
        if (uniform(0, 2) == 0) {
            params.width = uniform(2, 140);
            params.height = uniform(2, 100);
            params.flags |= DRAW_SMOOTH_SCALE;
        }
        if (uniform(0, 3) == 0) {
            params.flags |= OBJ_CLIP;
            params.clipLeft = params.centreX - uniform(0, 60);
            params.clipTop = params.centreY - uniform(0, 40);
            // Unlike in the test above, the clip is at least one pixel wide and high here, so that
            // more draws leave something to compare.
            params.clipRight = params.clipLeft + uniform(1, 120);
            params.clipBottom = params.clipTop + uniform(1, 80);
        }
        const double opacity = opacities[uniform(0, 4)];
        // Starts at row 0 or at one frame height, which picks the first or the second frame.
        const int srcY = uniform(0, 1) * image.height;
        // Both copies must be taken before the reference is drawn on, so that the three paths
        // start from the same target.
        Canvas best = reference, sse2 = reference;
        SetBlitPath(BlitPath::Scalar);
        Draw(reference, params, image, opacity, kNoMatte, 0, srcY, image.width, image.height);
        SetBlitPath(BlitPath::Best);
        Draw(best, params, image, opacity, kNoMatte, 0, srcY, image.width, image.height);
        SetBlitPath(BlitPath::Sse2);
        Draw(sse2, params, image, opacity, kNoMatte, 0, srcY, image.width, image.height);
        ASSERT_EQ(reference.Memory(), best.Memory()) << "draw " << n;
        ASSERT_EQ(reference.Memory(), sse2.Memory()) << "draw " << n;
    }
    SetBlitPath(BlitPath::Best);
}

// What a frame planner relies on: a draw in parts gives the pixels of the
// whole draw, PlaceDraw names every pixel a draw can change, a row copy
// ignores the target, and an opaque pixel under the alpha rule ignores all
// of a drawn target but that it is drawn.
TEST(Blitter, ClippedDrawsAndPlacementsHoldWhatTheyPromise) {
    std::mt19937 random(4242);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::vector<ImageDescriptor> images;
    const uint32_t formats[] = {IMG_ALPHA, 0, IMG_TRANSPARENT, IMG_ALPHA, IMG_PALETTE | IMG_ALPHA};
    for (uint32_t format : formats) {
        const int w = uniform(1, 30), h = uniform(1, 20);
        if (format & IMG_PALETTE) {
            std::vector<uint8_t> bytes(size_t(w) * h * 2);
            for (auto& b : bytes) b = uint8_t(uniform(0, 255));
            images.push_back(Paletted(w, h, bytes, IMG_ALPHA, 3));
            continue;
        }
        std::vector<Pixel> px(size_t(w) * h);
        for (auto& p : px) {
            const int kind = uniform(0, 3);
            p = Bgra(uint8_t(uniform(0, 255)), uint8_t(uniform(0, 255)), uint8_t(uniform(0, 255)),
                     kind == 0   ? 0
                     : kind == 1 ? uint8_t(uniform(0, 255))
                                 : 255);
        }
        images.push_back(TrueColour(w, h, px, format));
    }
    const double angles[] = {0, 0, 0, 0.5, 30, 90};
    const uint32_t drawBits[] = {0, DRAW_ONTO_OPAQUE, DRAW_SMOOTH_ROTATE, DRAW_INVERT, DRAW_SMOOTH_SCALE, OBJ_CLIP};
    for (int n = 0; n < 20000; ++n) {
        // The image list has one entry per format, so the size of the format table is the valid
        // index range.
        const ImageDescriptor& image = images[size_t(uniform(0, int(std::size(formats)) - 1))];
        DrawParams params = At(uniform(-8, 40), uniform(-8, 32), uniform(1, 36), uniform(1, 26), angles[uniform(0, 5)]);
        // A third of the draws are forced to the image's own size, because the check of opaque
        // pixels further down applies to unscaled draws only.
        if (uniform(0, 2) == 0) params.width = image.width, params.height = image.height;
        for (int bits = uniform(0, 2); bits > 0; --bits) params.flags |= drawBits[uniform(0, 5)];
        params.clipLeft = uniform(-5, 30);
        params.clipTop = uniform(-5, 25);
        params.clipRight = params.clipLeft + uniform(0, 30);
        params.clipBottom = params.clipTop + uniform(0, 25);
        const double opacity = uniform(0, 3) == 0 ? 0.6 : 1.0;
        const uint32_t matte = uniform(0, 5) == 0 ? 0x40000000u : kNoMatte;
        const int srcX = uniform(-1, 2), srcY = uniform(-1, 2);
        // Repeats the same draw on a given canvas, with a clip or without. The parameters are
        // copied for each call, so that values written by one draw cannot influence the next.
        auto drawOnto = [&](Canvas& canvas, const Rect* clip) {
            BlitTarget t = canvas.Target();
            DrawParams own = params;
            if (clip) {
                DrawImageToTargetClipped(t, own, image, srcX, srcY, image.width, image.height, opacity, matte, *clip);
            } else {
                DrawImageToTarget(t, own, image, srcX, srcY, image.width, image.height, opacity, matte);
            }
        };
        const Pixel fill = Bgra(uint8_t(uniform(0, 255)), 90, 30, uint8_t(uniform(0, 2) == 0 ? 0 : uniform(1, 255)));
        Canvas whole(40, 32, fill);
        whole.Set(uniform(0, 39), uniform(0, 31), 0);
        const Canvas before = whole;
        drawOnto(whole, nullptr);

        // The part may reach beyond the canvas, or be empty when its right or bottom edge comes
        // out before the opposite one. Contains is then false and nothing may change.
        const Rect part{uniform(-2, 30), uniform(-2, 24), uniform(0, 42), uniform(0, 34)};
        Canvas clipped = before;
        drawOnto(clipped, &part);
        ASSERT_TRUE(clipped.GuardsIntact()) << "draw " << n;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 40; ++x) {
                // Inside the part a pixel must equal that of the whole draw and outside it must be
                // untouched, so drawing in pieces adds up to the full picture.
                const Pixel expected = part.Contains(x, y) ? whole.At(x, y) : before.At(x, y);
                ASSERT_EQ(clipped.At(x, y), expected) << "draw " << n << " at " << x << "," << y;
            }
        }

        const BlitTarget t = whole.Target();
        const DrawPlacement at = PlaceDraw(t, params, image, srcX, srcY, image.width, image.height, opacity, matte);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 40; ++x) {
                // The test goes one way only: the area may be larger than what changed, but a
                // changed pixel outside it is an error.
                if (whole.At(x, y) != before.At(x, y) && !at.area.Contains(x, y)) {
                    FAIL() << "draw " << n << " changed " << x << "," << y << " outside its placement";
                }
            }
        }
        // The two promises checked below concern row copies and the alpha rule; draws of other
        // kinds may depend on what lies under them.
        if (at.kind != DrawKind::RowCopy && at.kind != DrawKind::Alpha) continue;
        // The same draw onto another drawn target.
        Canvas other(40, 32, Bgra(7, 7, 7, uint8_t(uniform(1, 255))));
        drawOnto(other, nullptr);
        // Where source pixel (0, 0) would land in the target. Subtracting it from a target
        // position gives the source position, even when the source starts further in.
        const int x0 = at.originX - at.source.left, y0 = at.originY - at.source.top;
        for (int y = at.area.top; y < at.area.bottom; ++y) {
            for (int x = at.area.left; x < at.area.right; ++x) {
                if (at.kind == DrawKind::RowCopy) {
                    // Holds even though the two canvases began with different pixels, so the
                    // result can have come from the source alone.
                    ASSERT_EQ(whole.At(x, y), other.At(x, y)) << "draw " << n << ": a row copy read the target";
                } else if (!at.isScaled && before.At(x, y) >> 24 != 0) {
                    Pixel source;
                    std::memcpy(&source, image.pixels.get() + ((y - y0) * image.width + (x - x0)) * 4, 4);
                    // Full alpha gives the target a weight of 255 - 255 = 0 and sets the higher
                    // alpha, 255, so two different drawn targets must end up equal.
                    if (source >> 24 == 255) {
                        ASSERT_EQ(whole.At(x, y), other.At(x, y))
                            << "draw " << n << ": opaque pixel at " << x << "," << y;
                    }
                }
            }
        }
    }
}

}  // namespace
