/*
 * Checks how the paint module caches decoded images and hands out references to them, and also
 * covers its frame rate meter, its view placement and a failed start. Cache tests register images
 * with the rig, fetch them by name through GetImage, then release them to see whether a handle
 * still matches the serial it stored. The fixture's manual clock drives the timed parts, so time
 * moves by the steps a test asks for.
 */
#include "engine/PaintModule.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/display/DisplayFixtures.h"

namespace {

using display_test::MakeImage;
using display_test::PaintRig;

// Members are built in this order and destroyed in reverse. The clock is therefore in place before
// the rig creates its module and outlives it, and paint_ can bind because rig_ already exists.
class PaintModuleTest : public ::testing::Test {
protected:
    testing_support::ScopedManualClock clock_;
    PaintRig rig_;
    PaintModule& paint_ = *rig_.module;
};

// Frame numbers wrap round the frame count in both directions. With 3 frames, 7 gives 1, and -7
// gives 2, where a bare C++ remainder would give -1.
TEST_F(PaintModuleTest, GetImageNormalisesFramesAndFillsTheReference) {
    rig_.AddPps("three", MakeImage(5, 4, 3));
    struct Case {
        int32_t frame;
        int32_t expected;
    } cases[] = {{0, 0}, {7, 1}, {-1, 2}, {-7, 2}, {3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        ImageRef ref;
        paint_.GetImage(&ref, "three", c.frame);
        ASSERT_NE(ref.descriptor, nullptr);
        EXPECT_EQ(ref.frame, c.expected);
        EXPECT_EQ(ref.serial, ref.descriptor->id);
        EXPECT_EQ(ref.width, 5);
        EXPECT_EQ(ref.height, 4);
        EXPECT_EQ(ref.blendColor, 0xff00ffu);
        EXPECT_EQ(ref.key, MakeResourceKey("three.imge"));
    }
    EXPECT_EQ(paint_.GetTextureCount(), 1u) << "decoded once";
}

TEST_F(PaintModuleTest, MissingOrUndecodableImagesGiveAnAllZeroReferenceAndCacheNothing) {
    rig_.resources->AddData("broken.png", std::vector<uint8_t>{'n', 'o', 't', ' ', 'p', 'n', 'g'});
    rig_.resources->AddData("vector.wmf", std::vector<uint8_t>(64, 1));
    const std::string longName(400, 'a');  // longer than any fixed name buffer
    for (const std::string& name : {std::string("absent"), std::string("broken"), std::string("vector"), longName}) {
        SCOPED_TRACE(name.size() > 20 ? "long name" : name);
        ImageRef ref;
        // The leftover serial shows that a failed lookup clears the reference instead of leaving
        // it untouched.
        ref.serial = 99;
        paint_.GetImage(&ref, name, 0);
        EXPECT_EQ(ref.descriptor, nullptr);
        EXPECT_EQ(ref.serial, 0u);
        EXPECT_EQ(ref.width, 0);
        EXPECT_EQ(ref.key, ResourceKey{});
    }
    EXPECT_EQ(paint_.GetTextureCount(), 0u);
}

TEST_F(PaintModuleTest, LongNamesAreFoundWhole) {
    const std::string longName(400, 'b');
    rig_.AddPps(longName, MakeImage(2, 2));
    ImageRef ref;
    paint_.GetImage(&ref, longName, 0);
    EXPECT_NE(ref.descriptor, nullptr);
}

// The second add under a key that is already cached changes neither the stored image, still 3
// wide, nor its serial.
TEST_F(PaintModuleTest, AddTextureKeepsTheFirstAndSerialsCountUp) {
    const ResourceKey key = MakeResourceKey("x.imge");
    ImageDescriptor first = MakeImage(3, 3);
    ImageDescriptor second = MakeImage(7, 7);
    const uint32_t before = paint_.GetLastSerial();
    paint_.AddTexture(key, &first);
    paint_.AddTexture(key, &second);
    ImageDescriptor* cached = paint_.FindTexture(key);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->width, 3);
    EXPECT_EQ(cached->id, before + 1);
    EXPECT_EQ(paint_.GetTextureCount(), 1u);
}

TEST_F(PaintModuleTest, ReleasedMemoryImagesDecodeAgainAndStaleReferencesNoticeIt) {
    rig_.AddPps("mem", MakeImage(4, 4));
    paint_.ReleaseTexture("not-cached");  // nothing happens
    ImageRef ref;
    paint_.GetImage(&ref, "mem", 0);
    ASSERT_NE(ref.descriptor, nullptr);
    ImageFrameHandle handle;
    handle.SetImageRef(ref);
    EXPECT_TRUE(handle.IsValid());

    paint_.ReleaseTexture("mem");
    EXPECT_EQ(paint_.GetTextureCount(), 0u);
    EXPECT_FALSE(handle.IsValid()) << "the released block no longer carries the serial";

    ImageRef again;
    paint_.GetImage(&again, "mem", 0);
    ASSERT_NE(again.descriptor, nullptr) << "bytes held only in memory survive the first decode";
    // The repeated decode gets a higher serial, so a reference taken before the release cannot be
    // mistaken for a current one.
    EXPECT_GT(again.serial, ref.serial);
}

TEST_F(PaintModuleTest, RevalidationRunsAtMostOnceASecond) {
    const ImageRef ref = rig_.AddAndGet("img", MakeImage(4, 4));
    ImageFrameHandle handle;
    handle.SetImageRef(ref);
    paint_.ReleaseTexture("img");

    clock_->AdvanceMs(1000);
    EXPECT_EQ(paint_.RevalidateHandle(&handle), 1) << "loaded by this call";
    EXPECT_TRUE(handle.IsValid());

    // The last check that loaded was at 1000 ms. At 1999 ms the call does nothing, even though the
    // image is gone, and at 2000 ms the full second has passed and it loads again.
    paint_.ReleaseTexture("img");
    clock_->AdvanceMs(999);
    EXPECT_EQ(paint_.RevalidateHandle(&handle), 0);
    EXPECT_FALSE(handle.IsValid());
    clock_->AdvanceMs(1);
    EXPECT_EQ(paint_.RevalidateHandle(&handle), 1);

    // Cached already (another reference loaded it): the handle takes it, 0.
    paint_.ReleaseTexture("img");
    ImageRef other;
    paint_.GetImage(&other, "img", 0);
    clock_->AdvanceMs(1000);
    // A return of 0 does not mean the handle is stale: it also covers an image that was already
    // cached, so validity has to be asked of the handle.
    EXPECT_EQ(paint_.RevalidateHandle(&handle), 0);
    EXPECT_TRUE(handle.IsValid());

    ImageFrameHandle none;
    EXPECT_EQ(paint_.RevalidateHandle(&none), 0) << "serial 0 names no image";
}

TEST_F(PaintModuleTest, FrameRateMeterAveragesThenDecays) {
    struct Case {
        int updates;
        double fps;
        double tolerance;
    } cases[] = {{99, 100.0, 1e-9}, {100, 99.01, 1e-9}, {150, 99.40, 0.01}};
    // Samples are 100 fps throughout, so 99.01 and 99.40 come from the meter's change of method at
    // update 100. The gap to 100 shrinks from 0.99 to about 0.60 over the next 50 updates, which
    // fits a 1% pull per update: 0.99 * 0.99^50 = 0.599.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.updates);
        // The meter keeps its history, so each case starts with a new rig on its own clock.
        testing_support::ScopedManualClock clock;
        PaintRig rig;
        for (int i = 0; i < c.updates; ++i) {
            clock->AdvanceMs(10);
            rig.module->Update();
        }
        EXPECT_NEAR(rig.module->GetFps(), c.fps, c.tolerance);
    }
    // Two updates in one millisecond: the second sample is 999.99.
    testing_support::ScopedManualClock clock;
    PaintRig rig;
    clock->AdvanceMs(10);
    rig.module->Update();
    rig.module->Update();
    EXPECT_NEAR(rig.module->GetFps(), (100.0 + 999.99) / 2, 1e-9);
}

TEST_F(PaintModuleTest, BuildDrawParamsPlacesTheCentreInTheView) {
    paint_.Resize(101, 60);
    DrawState s;
    s.x = 10.7;
    s.y = -5.2;
    s.width = 6;
    s.height = 8;
    s.angle = 30;
    s.flags = OBJ_CLIP;
    s.clip = Rect{1, 2, 3, 4};
    DrawParams p;
    paint_.BuildDrawParams(s, p);
    EXPECT_EQ(p.centreX, 60);  // trunc(10.7 - 0 + 50)
    EXPECT_EQ(p.centreY, 24);  // trunc(-5.2 + 30)
    // World coordinates are cut toward zero, so -5.2 becomes -5 and not -6. The half diagonal of a
    // 6 by 8 image is sqrt(36 + 64) / 2 = 5.
    EXPECT_EQ(p.worldX, 10);
    EXPECT_EQ(p.worldY, -5);
    EXPECT_EQ(p.halfDiagonal, 5);
    EXPECT_EQ(p.clipRight, 3);
    EXPECT_EQ(p.flags, OBJ_CLIP);
}

// A module that fails to load must not stay registered, or later lookups would find one that never
// started.
TEST(PaintModuleInit, FailsWithoutAResourceModule) {
    testing_support::ScopedProgramDir dir;
    GameCore core;
    core.Init(nullptr);
    EXPECT_NE(core.LoadModule(std::make_unique<GdiPaintModule>(), true, true), ZENTRIX_RETURN_OK);
    EXPECT_EQ(core.FindModule(ZENTRIX_MODULE_PAINT), nullptr);
}

}  // namespace
