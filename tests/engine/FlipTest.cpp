// A card turned over on screen: the flip action on a real sprite, composed
// headless by the GDI-style paint module after every 10 ms tick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/EngineObject.h"
#include "engine/GdiPaintModule.h"
#include "engine/ObjectModule.h"
#include "engine/SpriteObject.h"
#include "tests/fixtures/display/DisplayFixtures.h"

namespace {

constexpr int kW = 80;
constexpr int kH = 60;

// A one-colour opaque image: bytes blue, green, red.
ImageDescriptor Solid(uint16_t w, uint16_t h, uint8_t b, uint8_t g, uint8_t r) {
    ImageDescriptor d = display_test::MakeImage(w, h);
    for (uint32_t i = 0; i < uint32_t(w) * h; ++i) {
        d.pixels[4 * i] = b;
        d.pixels[4 * i + 1] = g;
        d.pixels[4 * i + 2] = r;
    }
    return d;
}

class FlipTest : public ::testing::Test {
protected:
    FlipTest() {
        core_.Init(nullptr);
        auto res = std::make_unique<ResourceModule>();
        resources_ = res.get();
        core_.LoadModule(std::move(res), true, false);
        auto objects = std::make_unique<ObjectModule>();
        objects_ = objects.get();
        core_.LoadModule(std::move(objects), true, false);
        objects_->SetInterval(0);
        auto paint = std::make_unique<GdiPaintModule>();
        paint_ = paint.get();
        core_.LoadModule(std::move(paint), true, false);
        paint_->SetInterval(0);
        paint_->Resize(kW, kH);
        objects_->SetViewOrigin(kW / 2, kH / 2);
        objects_->SetViewSize(kW, kH);
        me_ = objects_->Register(std::make_unique<EngineObject>(), nullptr);
    }
    void Tick(uint32_t ms = 10) {
        clock_->AdvanceMs(ms);
        core_.Run();
    }
    // Red, green and blue of the composed pixel.
    uint32_t Probe(int x, int y) const {
        const uint8_t* p = paint_->GetPresentBuffer().data() + 4 * (y * kW + x);
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }

    testing_support::ScopedProgramDir dir_;
    testing_support::ScopedManualClock clock_;
    GameCore core_;
    ResourceModule* resources_ = nullptr;
    ObjectModule* objects_ = nullptr;
    GdiPaintModule* paint_ = nullptr;
    EngineObject* me_ = nullptr;
};

TEST_F(FlipTest, TheCardNarrowsSwapsFacesPastNinetyDegreesAndWidensAgain) {
    resources_->AddData("face.pps", display_test::PpsBytes(Solid(20, 30, 0, 0, 200)));
    resources_->AddData("back.pps", display_test::PpsBytes(Solid(20, 30, 200, 0, 0)));
    ImageRef face, back;
    me_->GetImage(&face, "face", 0);
    me_->GetImage(&back, "back", 0);
    SpriteObject* card = me_->CreateSprite(&face);
    card->MoveTo(40, 30);
    card->Show();
    card->Redraw();
    Tick();
    Tick();
    const std::vector<uint8_t> before = paint_->GetPresentBuffer();
    ASSERT_EQ(Probe(40, 30), 0xc8u << 16);

    ASSERT_NE(me_->FlipAction(card, 10, 180, &back, 10, nullptr), 0u);
    // Interval 10 is raised to 30: with 30 ms ticks, one step per tick.
    std::vector<double> widths;
    std::vector<uint32_t> centres;
    for (int tick = 0; tick < 100 && (tick == 0 || objects_->GetActionCount() > 0); ++tick) {
        Tick(30);
        widths.push_back(card->GetWidth());
        centres.push_back(Probe(40, 30));
        // Outside the card's rectangle nothing ever changes.
        const std::vector<uint8_t>& now = paint_->GetPresentBuffer();
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                if (x >= 30 && x < 50 && y >= 15 && y < 45) continue;
                ASSERT_EQ(std::memcmp(&now[4 * (y * kW + x)], &before[4 * (y * kW + x)], 4), 0) << x << "," << y;
            }
        }
    }
    ASSERT_EQ(widths.size(), 19u);  // angles 0, 10, ..., 180
    for (size_t k = 0; k < widths.size(); ++k) {
        SCOPED_TRACE(k);
        const double expected = k == 0 ? 20.0 : std::fabs(std::cos(10.0 * k * 0.017453292)) * 20.0;
        EXPECT_DOUBLE_EQ(widths[k], expected);
        // The back shows from the first step past 90 degrees on.
        if (widths[k] >= 1.0) { EXPECT_EQ(centres[k], k >= 10 ? 0xc8u : 0xc8u << 16); }
    }
    EXPECT_LT(widths[9], 0.001);
    EXPECT_NEAR(card->GetWidth(), 20.0, 1e-6);  // |cos 180 deg| with the flip's own factor
    ImageRef shown;
    card->GetImageRef(shown);
    EXPECT_EQ(shown.descriptor, back.descriptor);
}

}  // namespace
