/*
 * Exercises the paint module from the draw list to the window, on an 8 x 6 view backed by a null
 * window. PaintClear and PaintDirect write the background, ComposeFrame combines it with the
 * sprites of a draw list, and what falls inside the dirty rectangles reaches the present buffer.
 * The window then learns which areas are invalid and receives pixels on a repaint. Each fixture
 * test starts with fresh buffers of 4 bytes per pixel in blue, green, red, alpha order. The last
 * two tests call the 16-bit and 24-bit pixel converters directly and need no window.
 */
#include "engine/GdiPaintModule.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <new>

#include "engine/MemoryPool.h"
#include "platform/EventLoop.h"
#include "platform/MessageQueue.h"
#include "platform/WindowMessages.h"
#include "platform/WindowNull.h"
#include "tests/fixtures/display/DisplayFixtures.h"

namespace {

using display_test::MakeImage;
using display_test::NullWindowRig;
using display_test::PaintRig;

// Members initialise in declaration order, and that order matters: rig_ takes the window out of
// win_, and paint_ is a reference to the module inside rig_. The constructor body then sizes the
// module, so the 8 in the pixel offsets below matches its width.
class GdiPaintModuleTest : public ::testing::Test {
protected:
    GdiPaintModuleTest() { paint_.Resize(8, 6); }

    // A draw list of one node per handle at the given centre, and rects.
    std::unique_ptr<DrawList> List(std::vector<Rect> rects, std::vector<std::pair<ImageFrameHandle*, Point>> nodes) {
        // The list gets the same pool that supplies its nodes, so the two must not come from
        // different pools.
        auto list = std::make_unique<DrawList>(4, 3, &pool_);
        list->rects = std::move(rects);
        // tail points at the link to fill next, first the list head and then each node's next, so
        // nodes keep the order of the argument and the first needs no special case.
        DrawNode** tail = &list->first;
        for (auto& [handle, at] : nodes) {
            // The pool hands out raw memory, so the node is constructed in place; the empty braces
            // leave its unset fields at their defaults.
            auto* node = new (pool_.Alloc(sizeof(DrawNode))) DrawNode{};
            node->state.x = at.x;
            node->state.y = at.y;
            node->state.width = handle->GetWidth();
            node->state.height = handle->GetHeight();
            node->state.visible = 1;
            node->image = handle;
            *tail = node;
            tail = &node->next;
        }
        return list;
    }
    uint32_t PresentAt(int x, int y) const {
        uint32_t v;
        // Pixel (2, 2) starts at byte 4 * (2 + 8 * 2) = 72. Copying the bytes avoids an unaligned
        // read, and on a little-endian machine blue, green, red, alpha comes out as 0xAARRGGBB.
        std::memcpy(&v, paint_.GetPresentBuffer().data() + 4 * (x + 8 * y), 4);
        return v;
    }

    testing_support::ScopedManualClock clock_;
    NullWindowRig win_;
    PaintRig rig_{win_.window.get()};
    GdiPaintModule& paint_ = *rig_.module;
    MemoryPool pool_{sizeof(DrawNode), 16};
};

TEST_F(GdiPaintModuleTest, OnlyDirtyRectanglesReachThePresentBufferAndAreInvalidatedClamped) {
    paint_.PaintClear(0x000000FF);  // red background
    const ImageRef ref = rig_.AddAndGet("dot", MakeImage(2, 2));
    ImageFrameHandle handle;
    handle.SetImageRef(ref);

    // Origin (4, 3) is the centre of the 8 x 6 view, so view (x, y) draws at (x, y).
    auto list = List({Rect{-5, -5, 3, 3}}, {{&handle, Point{1, 1}}, {&handle, Point{6, 4}}});
    paint_.ComposeFrame(std::move(list));
    // The rectangle's negative left and top are cut to 0, while its right and bottom of 3 already
    // lie inside the view.
    EXPECT_EQ(paint_.GetLastInvalidated(), (std::vector<Rect>{Rect{0, 0, 3, 3}}));
    EXPECT_EQ(win_.window->InvalidRects(), (std::vector<platform::IntRect>{{0, 0, 3, 3}}));
    // The sprite at (1, 1) covers 0..1 and has no red; (2, 2) is background.
    EXPECT_EQ(PresentAt(0, 0) & 0xFF0000u, 0u);
    EXPECT_EQ(PresentAt(1, 1) & 0xFF0000u, 0u);
    // Right and bottom are exclusive, so (2, 2) is the last pixel that the rectangle {0, 0, 3, 3}
    // publishes.
    EXPECT_EQ(PresentAt(2, 2), 0xFFFF0000u);
    // The second sprite lies outside every dirty rectangle: never published.
    EXPECT_EQ(PresentAt(6, 4), 0u);
    EXPECT_EQ(PresentAt(3, 3), 0u) << "background outside the rectangles is not published either";
    // The bitmap matches over all 192 bytes, so it too holds nothing outside the dirty area.
    EXPECT_EQ(std::memcmp(paint_.GetBitmap().Pixels(), paint_.GetPresentBuffer().data(), 8 * 6 * 4), 0);

    // Handling the paint message validates the window, which empties its list of invalid
    // rectangles; Wait::Never keeps the loop from blocking.
    win_.loop->RunOnce(platform::EventLoop::Wait::Never);  // WM_PAINT
    EXPECT_TRUE(win_.window->InvalidRects().empty());
}

TEST_F(GdiPaintModuleTest, AListWithoutRectanglesPublishesAndInvalidatesNothing) {
    paint_.PaintClear(0x00123456);
    // This must be a copy, since a reference would compare the buffer with itself.
    const std::vector<uint8_t> before = paint_.GetPresentBuffer();
    paint_.ComposeFrame(List({}, {}));
    EXPECT_EQ(paint_.GetPresentBuffer(), before);
    EXPECT_TRUE(paint_.GetLastInvalidated().empty());
    EXPECT_TRUE(win_.window->InvalidRects().empty());
}

TEST_F(GdiPaintModuleTest, StaleHandlesAreSkippedUntilRevalidated) {
    const ImageRef ref = rig_.AddAndGet("dot", MakeImage(2, 2));
    ImageFrameHandle handle;
    handle.SetImageRef(ref);
    paint_.ReleaseTexture("dot");
    // A recent attempt holds back the reload, so the first compose finds no texture and leaves the
    // pixel at 0. Advancing the manual clock by 1000 ms makes a new attempt due.
    handle.SetLastRevalidation(rig_.core.GetTime());  // tried just now
    paint_.ComposeFrame(List({Rect{0, 0, 8, 6}}, {{&handle, Point{1, 1}}}));
    EXPECT_EQ(PresentAt(0, 0), 0u);
    clock_->AdvanceMs(1000);
    // ComposeFrame takes ownership of its list, so the second call needs a newly built one.
    paint_.ComposeFrame(List({Rect{0, 0, 8, 6}}, {{&handle, Point{1, 1}}}));
    EXPECT_NE(PresentAt(0, 0), 0u) << "reloaded and drawn in the same call";
}

TEST_F(GdiPaintModuleTest, PaintClearStoresBlueGreenRedOpaque) {
    // The argument carries red in its low byte: 0x00112233 is blue 0x11, green 0x22, red 0x33. The
    // result has alpha 0xFF on top and red and blue swapped, which in memory is 11 22 33 FF.
    EXPECT_EQ(paint_.PaintClear(0x00112233), 0xFF332211u);
    const std::vector<uint8_t>& bg = paint_.GetBackgroundBuffer();
    ASSERT_EQ(bg.size(), 8u * 6u * 4u);
    for (size_t i = 0; i < bg.size(); i += 4) {
        ASSERT_EQ(bg[i], 0x11);
        ASSERT_EQ(bg[i + 1], 0x22);
        ASSERT_EQ(bg[i + 2], 0x33);
        ASSERT_EQ(bg[i + 3], 0xFF);
    }
}

TEST_F(GdiPaintModuleTest, ResizeToTheSameSizeKeepsEverythingAnotherSizeClears) {
    paint_.PaintClear(0x00FFFFFF);
    paint_.Resize(8, 6);
    EXPECT_EQ(paint_.GetBackgroundBuffer()[0], 0xFF);
    paint_.Resize(3, 5);
    EXPECT_EQ(paint_.GetWidth(), 3);
    // A real size change leaves every byte 0, alpha included, so the earlier white is gone.
    EXPECT_EQ(paint_.GetBackgroundBuffer(), std::vector<uint8_t>(3 * 5 * 4, 0));
    EXPECT_EQ(paint_.GetBitmap().Width(), 3);
}

TEST_F(GdiPaintModuleTest, PaintDirectPutsAnOddSizedImageAtItsCorner) {
    const ImageRef ref = rig_.AddAndGet("odd", MakeImage(3, 3));
    // Here the position is the top left corner, not the centre: 3 x 3 at (2, 1) covers x 2..4 and
    // y 1..3. The probes below test both ends of that range and the pixels just past it.
    paint_.PaintDirect(&ref, 2, 1, 3, 3, 0.0);
    const uint8_t* bg = paint_.GetBackgroundBuffer().data();
    // Nothing has cleared the background, so its alpha is still 0 and a nonzero alpha marks a
    // pixel the image reached.
    auto alphaAt = [&](int x, int y) { return bg[4 * (x + 8 * y) + 3]; };
    EXPECT_EQ(alphaAt(1, 1), 0);
    EXPECT_NE(alphaAt(2, 1), 0);
    EXPECT_NE(alphaAt(4, 3), 0);
    EXPECT_EQ(alphaAt(5, 3), 0);
    EXPECT_EQ(alphaAt(4, 4), 0);
}

TEST_F(GdiPaintModuleTest, RepaintPresentsTheBitmapToTheWindow) {
    paint_.PaintClear(0x000000FF);
    paint_.ComposeFrame(List({Rect{0, 0, 8, 6}}, {}));
    rig_.core.SendMessage(ZENTRIX_MODULE_PAINT, ZMSG_REPAINT);
    const auto* w = win_.null->Find(win_.window->NativeId());
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->presented.size(), 8u * 6u * 4u);
    EXPECT_EQ(w->presented[2], 0xFF);  // red
}

TEST(GdiPaintConverters, FiveSixFiveAgreesWithSdl) {
    EXPECT_EQ(PixelTo565(0, 0, 255), 0xF800);
    // Low bits are dropped, not rounded: 7 >> 3 and 3 >> 2 are both 0.
    EXPECT_EQ(PixelTo565(7, 3, 7), 0);
    std::vector<uint8_t> frame;
    for (int i = 0; i < 64; ++i) {
        // The products wrap at 256, for example 7 * 37 = 259 becomes 3, which spreads the channels
        // over their range.
        const uint8_t px[4] = {uint8_t(i * 37), uint8_t(i * 91), uint8_t(i * 13), 255};
        frame.insert(frame.end(), px, px + 4);
    }
    std::vector<uint8_t> ours(64 * 2), sdl(64 * 2);
    ConvertFrameTo565(frame.data(), 8, 8, ours.data(), 16);
    // SDL names ARGB8888 by the packed 32-bit value, which on a little-endian machine is the same
    // blue, green, red, alpha byte order as the frame. Pitches are 8 * 4 = 32 and 8 * 2 = 16
    // bytes.
    ASSERT_EQ(
        SDL_ConvertPixels(8, 8, SDL_PIXELFORMAT_ARGB8888, frame.data(), 32, SDL_PIXELFORMAT_RGB565, sdl.data(), 16), 0);
    EXPECT_EQ(ours, sdl);
}

TEST(GdiPaintConverters, TwentyFourBitRowsKeepTheirPitch) {
    // 3 pixels wide: 9 bytes of colour, padded to 12.
    const uint8_t frame[2 * 3 * 4] = {1,  2,  3,  255, 4,  5,  6,  255, 7,  8,  9,  255,
                                      10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255};
    // The 0xEE fill shows that the converter writes the three padding bytes of each row as 0
    // instead of leaving them alone.
    std::vector<uint8_t> out(2 * 12, 0xEE);
    ConvertFrameTo24(frame, 3, 2, out.data(), 12);
    EXPECT_EQ(out,
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0}));
}

}  // namespace
