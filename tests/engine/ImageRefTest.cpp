/*
 * Checks how an ImageFrameHandle chooses frames, notices a replaced image and reads pixels. The
 * tests build a descriptor, wrap it with RefTo and pass it to SetImageRef before asking anything
 * about its pixels or frames. The handle reaches the test's own descriptor by pointer, so edits to
 * the descriptor show through the handle.
 */
#include "engine/ImageRef.h"

#include <gtest/gtest.h>

#include "tests/fixtures/display/DisplayFixtures.h"

namespace {

using display_test::MakeImage;
using display_test::MakePalettedImage;

// Stores the address of d, which must outlive the reference, but copies the serial as it is now.
// Changing d.id later therefore makes the two disagree.
ImageRef RefTo(ImageDescriptor& d) {
    ImageRef r;
    r.serial = d.id;
    r.descriptor = &d;
    r.width = d.width;
    r.height = d.height;
    r.blendColor = 0xff00ff;
    return r;
}

TEST(ImageFrameHandle, AdvanceFramesPicksTheFrameByElapsedTime) {
    ImageDescriptor d = MakeImage(2, 2, 4);
    // Frames last 100 ms: 450 ms is four steps, back to frame 0, and 399 ms from frame 1 is three
    // steps, 1 + 3 = 4, also frame 0.
    struct Case {
        uint32_t elapsed;
        int32_t start;
        int32_t frame;
    } cases[] = {{250, 0, 2}, {450, 0, 0}, {50, 3, 3}, {399, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        ImageFrameHandle h;
        h.SetImageRef(RefTo(d));
        h.SetFrame(c.start);
        h.AdvanceFrames(c.elapsed, c.start);
        EXPECT_EQ(h.GetFrame(), c.frame);
    }
}

TEST(ImageFrameHandle, SetFrameWrapsNegativeAndLargeFramesAndIgnoresSingleFrames) {
    ImageDescriptor four = MakeImage(2, 2, 4);
    ImageFrameHandle h;
    h.SetImageRef(RefTo(four));
    EXPECT_EQ(h.SetFrame(6), 100u);
    EXPECT_EQ(h.GetFrame(), 2);
    EXPECT_TRUE(four.flags & IMG_FRAME_CHANGED);
    // A plain C++ remainder of -1 by 4 would be -1, so negative frames need their own wrap to
    // reach 3.
    h.SetFrame(-1);
    EXPECT_EQ(h.GetFrame(), 3);
    h.NextFrame();
    EXPECT_EQ(h.GetFrame(), 0);
    EXPECT_EQ(h.GetFrameDuration(-5), 100u);

    ImageDescriptor one = MakeImage(2, 2, 1);
    ImageFrameHandle single;
    single.SetImageRef(RefTo(one));
    // With one frame there is nothing to time, so the duration returned is 0 and not 100.
    EXPECT_EQ(single.SetFrame(6), 0u);
    EXPECT_EQ(single.GetFrame(), 0);
    EXPECT_EQ(single.AdvanceFrames(250, 0), 0u);
}

TEST(ImageFrameHandle, ValidOnlyWhileTheSerialMatches) {
    ImageDescriptor d = MakeImage(2, 2);
    d.id = 7;
    ImageFrameHandle h;
    EXPECT_FALSE(h.IsValid()) << "no descriptor";
    h.SetImageRef(RefTo(d));
    EXPECT_TRUE(h.IsValid());
    d.id = 8;  // the block now holds another image
    EXPECT_FALSE(h.IsValid());
}

TEST(ImageFrameHandle, PixelHitsColoursAndAlphas) {
    ImageDescriptor pal = MakePalettedImage(4, 4);  // index (x + y) % 4, key 0
    ImageFrameHandle h;
    h.SetImageRef(RefTo(pal));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(x * 10 + y);
            const bool opaque = (x + y) % 4 != 0;
            EXPECT_EQ(h.HitTestAt(x, y) != 0, opaque);
            EXPECT_EQ(h.GetAlphaAt(x, y), opaque ? 255u : 0u);
        }
    }
    EXPECT_EQ(h.HitTestAt(4, 0), 0) << "outside the source rectangle";
    // Index 2: red 20, green 40, blue 60 as a COLORREF.
    EXPECT_EQ(h.GetColorAt(2, 0), 20u | (40u << 8) | (60u << 16));

    ImageDescriptor rgba = MakeImage(3, 3, 2, 0);      // fully transparent
    // Frame 1 starts after the 9 pixels of frame 0, so (1, 1) is pixel 13 and its alpha is byte
    // 55.
    rgba.pixels[4 * (1 + 3 * (1 + 3 * 1)) + 3] = 200;  // frame 1, (1, 1)
    ImageFrameHandle t;
    ImageRef r = RefTo(rgba);
    r.frame = 1;
    t.SetImageRef(r);
    EXPECT_NE(t.HitTestAt(1, 1), 0);
    EXPECT_EQ(t.HitTestAt(0, 1), 0);
    EXPECT_EQ(t.GetAlphaAt(1, 1), 200u);
    // This pixel has alpha 0, yet its colour is still readable.
    EXPECT_EQ(t.GetColorAt(2, 1), 2u * 65536 + 1u * 256 + 1u);  // B = 2, G = 1, R = frame 1
}

TEST(ImageFrameHandle, SideBySideFramesAddressByRowOfFrames) {
    // Two frames of 2 x 1 side by side: buffer row 0 is f0(0), f0(1), f1(0), f1(1).
    ImageDescriptor d = MakeImage(4, 1, 1, 255);
    d.width = 2;
    d.frameCount = 2;
    d.framesPerRow = 2;
    ImageRef r = RefTo(d);
    r.frame = 1;
    ImageFrameHandle h;
    h.SetImageRef(r);
    // Frame 1 begins at column 1 * 2 = 2. Treating the frames as stacked would look for a second
    // row, which this buffer does not have.
    EXPECT_EQ(h.GetColorAt(0, 0) >> 16, 2u) << "blue byte = buffer column 2";
}

}  // namespace
