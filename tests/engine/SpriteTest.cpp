/*
 * Checks that a sprite takes its size from an attached image, adds up frame durations, wraps frame
 * numbers and passes on its blend colour, while a plain scene object has no image.
 */
#include "engine/SpriteObject.h"

#include <gtest/gtest.h>

#include "tests/fixtures/display/DisplayFixtures.h"

namespace {

using display_test::MakeImage;

TEST(SpriteObject, AttachesResizesAndSumsFrameDurations) {
    ImageDescriptor d = MakeImage(6, 5, 4);
    ImageRef ref;
    ref.descriptor = &d;
    ref.width = 6;
    ref.height = 5;
    SpriteObject s;
    EXPECT_EQ(s.GetTypeId(), 2);
    s.AttachImage(&ref, 1);
    EXPECT_EQ(s.GetWidth(), 6);
    EXPECT_EQ(s.GetHeight(), 5);
    EXPECT_EQ(s.GetImageHandle(), &s.Handle());
    // Four frames total 400, so each lasts 100; going from 3 to 1 spans two.
    EXPECT_EQ(s.SumFrameDurations(3, 1), 200u);
    EXPECT_EQ(s.SumFrameDurations(2, 2), 0u);
    EXPECT_EQ(s.GetTotalDuration(), 400u);
    // A frame is taken as an unsigned 16-bit number: -1 is 65535, 65535 mod 4 = 3.
    s.SetFrame(-1);
    EXPECT_EQ(s.GetFrame(), 3);
    s.SetBlendColor(0x123456);
    ImageRef out;
    s.GetImageRef(out);
    EXPECT_EQ(out.blendColor, 0x123456u);
}

TEST(SpriteObject, PlainSceneObjectsHaveNoImage) {
    SceneObject plain;
    EXPECT_EQ(plain.GetImageHandle(), nullptr);
}

}  // namespace
