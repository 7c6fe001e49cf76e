// A canvas's opacity reaches the screen: a white canvas over the lab's
// opaque black screen composes at the weight its alpha gives (within the
// blitter's 8-bit rounding), whether the alpha is set on the canvas or on a
// control whose body it is.
#include <gtest/gtest.h>

#include "engine/CanvasObject.h"
#include "engine/ControlObject.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

class CanvasOpacityTest : public WidgetTest {
protected:
    // The blue byte of the presented pixel at (x, y).
    int PresentedBlue(int x, int y) {
        rig_.Wait(20);
        const auto& frame = rig_.paint->GetPresentBuffer();
        return frame[4 * (static_cast<size_t>(y) * lab::LabRig::kWidth + static_cast<size_t>(x))];
    }
};

TEST_F(CanvasOpacityTest, HalfOpaqueCanvasComposesAtHalfWeight) {
    CanvasObject* canvas = rig_.scene->CreateCanvas(40, 20, 0xff00ff);
    ASSERT_NE(canvas, nullptr);
    canvas->SetFillColor(0xffffff);
    canvas->Clear();
    canvas->MoveTo(100, 100);
    canvas->Show();
    canvas->Redraw();
    EXPECT_NEAR(PresentedBlue(100, 100), 255, 2);
    canvas->SetAlpha(0.5);
    canvas->Redraw();
    EXPECT_NEAR(PresentedBlue(100, 100), 127, 3);
    canvas->SetAlpha(0.0);
    canvas->Redraw();
    EXPECT_EQ(PresentedBlue(100, 100), 0);
}

TEST_F(CanvasOpacityTest, ControlAlphaReachesItsBodyOnScreen) {
    ControlObject* control = rig_.scene->AddObject(std::make_unique<ControlObject>());
    CanvasObject* canvas = rig_.scene->CreateCanvas(40, 20, 0xff00ff);
    ASSERT_NE(canvas, nullptr);
    canvas->SetFillColor(0xffffff);
    canvas->Clear();
    control->SetBody(canvas, LINK_WIDGET_BODY);
    control->MoveTo(200, 100);
    control->Show();
    canvas->Show();
    canvas->Redraw();
    EXPECT_NEAR(PresentedBlue(200, 100), 255, 2);
    control->SetAlpha(0.3);
    canvas->Redraw();
    EXPECT_NEAR(PresentedBlue(200, 100), 76, 3);
}

}  // namespace
