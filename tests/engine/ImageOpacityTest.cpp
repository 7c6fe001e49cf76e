/*
 * Compares the measured opaque area of small images with an exhaustive search, then checks the
 * cache that keeps such measurements. The random test feeds the same pixels to MeasureOpacity and
 * to a brute-force loop. The cache test leads one OpacityCache through lookups, a change of
 * texture, a Forget and images it declines, so its expected sizes depend on the order of the
 * steps.
 */
#include "engine/ImageOpacity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// A true-colour image whose alpha bytes are given row after row.
ImageDescriptor WithAlpha(int width, int height, const std::vector<uint8_t>& alpha, uint32_t id = 5,
                          uint32_t flags = IMG_ALPHA) {
    ImageDescriptor image;
    image.id = id;
    image.width = uint16_t(width);
    image.height = uint16_t(height);
    image.frameCount = 1;
    image.flags = flags;
    image.byteSize = uint32_t(width * height * 4);
    image.pixels = std::make_unique<uint8_t[]>(image.byteSize);
    // Writes every fourth byte alone; make_unique has zeroed the rest. The list must not hold more
    // than width * height entries, since nothing here checks it against the buffer.
    for (size_t i = 0; i < alpha.size(); ++i) image.pixels[i * 4 + 3] = alpha[i];
    return image;
}

// The rectangle must lie inside the image, as pixels are addressed without a bounds check. An
// empty one passes without reading a pixel, which is why the area is compared separately.
bool IsOpaque(const ImageDescriptor& image, const Rect& r) {
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (image.pixels[(y * image.width + x) * 4 + 3] != 255) return false;
        }
    }
    return true;
}

int64_t Area(const Rect& r) { return r.IsEmpty() ? 0 : int64_t(r.right - r.left) * (r.bottom - r.top); }

TEST(ImageOpacity, FindsTheLargestOpaqueRectangleInsideTheSource) {
    std::mt19937 random(9);
    for (int n = 0; n < 300; ++n) {
        const int w = std::uniform_int_distribution<int>(1, 12)(random);
        const int h = std::uniform_int_distribution<int>(1, 10)(random);
        std::vector<uint8_t> alpha(size_t(w) * h);
        // About one pixel in five gets 254, a near miss that must still count as not opaque.
        for (auto& a : alpha) a = std::uniform_int_distribution<int>(0, 4)(random) == 0 ? 254 : 255;
        const ImageDescriptor image = WithAlpha(w, h, alpha);
        const Rect source{std::uniform_int_distribution<int>(0, w - 1)(random),
                          std::uniform_int_distribution<int>(0, h - 1)(random), w, h};
        int64_t best = 0;  // every rectangle of the source, tried
        // At the largest size, 12 x 10, this tries at most 78 column spans times 55 row spans,
        // 4290 rectangles, so brute force stays cheap.
        for (int t = source.top; t < h; ++t)
            for (int b = t + 1; b <= h; ++b)
                for (int l = source.left; l < w; ++l)
                    for (int r = l + 1; r <= w; ++r)
                        if (IsOpaque(image, Rect{l, t, r, b})) best = std::max(best, Area(Rect{l, t, r, b}));
        const OpacityFacts facts = MeasureOpacity(image, source);
        SCOPED_TRACE(n);
        EXPECT_TRUE(source.Contains(facts.opaque) || facts.opaque.IsEmpty());
        EXPECT_TRUE(IsOpaque(image, facts.opaque));
        // Areas are compared, not positions, because several rectangles can tie for the largest.
        EXPECT_EQ(Area(facts.opaque), best);
        EXPECT_TRUE(facts.isAlphaNonZero);
    }
}

TEST(ImageOpacity, CacheMeasuresOnlyTexturesAndNoticesNewPixels) {
    ImageDescriptor image = WithAlpha(3, 2, {255, 255, 0, 255, 255, 255});
    OpacityCache cache;
    std::optional<OpacityFacts> facts = cache.Find(image, Rect{0, 0, 3, 2});
    ASSERT_TRUE(facts);
    // The zero at (2, 0) leaves columns 0 and 1 over both rows, area 4, which beats the full lower
    // row with area 3.
    EXPECT_EQ(facts->opaque, (Rect{0, 0, 2, 2}));
    EXPECT_FALSE(facts->isAlphaNonZero);
    EXPECT_EQ(cache.Find(image, Rect{2, 1, 3, 2})->opaque, (Rect{2, 1, 3, 2})) << "a frame of its own";
    EXPECT_EQ(cache.Size(), 2u);

    // The same descriptor with another texture in it (a new serial) is measured afresh.
    image = WithAlpha(3, 2, {0, 0, 0, 0, 0, 0}, 6);
    EXPECT_TRUE(cache.Find(image, Rect{0, 0, 3, 2})->opaque.IsEmpty());
    // Both entries of the old serial are gone; keeping them would give 3.
    EXPECT_EQ(cache.Size(), 1u);
    cache.Forget(&image);
    EXPECT_EQ(cache.Size(), 0u);

    const ImageDescriptor canvas = WithAlpha(2, 2, {255, 255, 255, 255}, 1);
    EXPECT_FALSE(cache.Find(canvas, Rect{0, 0, 2, 2})) << "canvases draw into their pixels";
    const ImageDescriptor fresh = WithAlpha(2, 2, {255, 255, 255, 255}, 0);
    EXPECT_FALSE(cache.Find(fresh, Rect{0, 0, 2, 2}));
    EXPECT_FALSE(cache.Find(image, Rect{0, 0, 4, 2})) << "outside the buffer";
    const ImageDescriptor opaque = WithAlpha(2, 1, {9, 1}, 7, 0);
    EXPECT_TRUE(cache.Find(opaque, Rect{0, 0, 2, 1})->isAlphaNonZero);
}

}  // namespace
