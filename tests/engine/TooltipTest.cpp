/*
 * Checks the tooltip's width rule, its placement, its fade and its handling of a null target. The
 * width rule is tested as a plain function. The other tests share a fixture holding a target that
 * takes input and a tip attached to it, hidden and settled before each body runs. Pointer moves go
 * through the rig's input module, and time passes only by the rig's waits, so a fade can be
 * examined between steps.
 */
#include <gtest/gtest.h>

#include "engine/CanvasObject.h"
#include "engine/ObjectModule.h"
#include "engine/controls/TooltipControl.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

TEST(TooltipWidthTest, HalfTheSizePerByteUpToTheMaximum) {
    struct Case {
        int bytes, size, maxWidth, width;
    };
    // Half of 12 is 6 pixels per byte: 10 bytes make 60, plus 6 gives 66. With a maximum of 40 the
    // text part is cut to 40 before the 6 is added, giving 46. The last two rows sit at and just
    // above the limit, as 11 bytes need exactly 66.
    const Case cases[] = {{10, 12, 120, 66}, {10, 12, 40, 46}, {0, 12, 120, 6}, {11, 12, 66, 72}, {11, 12, 67, 72}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxWidth);
        EXPECT_EQ(TooltipWidthFor(c.bytes, c.size, c.maxWidth), c.width);
    }
}

class TooltipTest : public WidgetTest {
protected:
    TooltipTest() {
        target_ = rig_.scene->CreateObject();
        target_->SetSize(40, 20);
        target_->MoveTo(200, 200);
        target_->BindEvent(EVT_MOUSE_MOVE, 0, 0);  // takes input
        target_->EnableInput(1);
        target_->Show();
        target_->Redraw();
        tip_ = rig_.scene->AddObject(std::make_unique<TooltipControl>());
        tip_->AttachTo(target_, "0123456789", 120);
        tip_->Hide();
        Settle();
    }
    SceneObject* target_ = nullptr;
    TooltipControl* tip_ = nullptr;
};

TEST_F(TooltipTest, FitsTheTextAndWrapsAtTheMaximum) {
    ASSERT_NE(tip_->GetCanvas(), nullptr);
    EXPECT_EQ(tip_->GetWidth(), 66.0);
    EXPECT_EQ(tip_->GetCanvas()->GetImageWidth(), 66);
    const double oneLine = tip_->GetHeight();
    tip_->SetText("0123456789", 40);
    EXPECT_EQ(tip_->GetWidth(), 46.0);
    EXPECT_GT(tip_->GetHeight(), oneLine) << "the text wraps at 40 pixels";
}

TEST_F(TooltipTest, PlacedInsideTheScreen) {
    struct Case {
        const char* label;
        double x, y;
        double left, top, right;  // expected, negative for "not checked"
    };
    const Case cases[] = {
        {"beside the target", 200, 200, 200, -1, -1},
        {"right edge", 795, 300, -1, -1, 800},
        {"top edge", 300, 5, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        target_->MoveTo(c.x, c.y);
        tip_->PlaceAt(target_);
        if (c.left >= 0) {
            EXPECT_EQ(tip_->GetLeft(), c.left);
            EXPECT_EQ(tip_->GetBottom(), target_->GetTop());
        }
        if (c.top >= 0) { EXPECT_EQ(tip_->GetTop(), c.top); }
        if (c.right >= 0) { EXPECT_EQ(tip_->GetRight(), c.right); }
    }
}

TEST_F(TooltipTest, EnterFadesInOverFiveStepsAndAQuickLeaveLeavesItHidden) {
    rig_.Move(200, 200);
    EXPECT_TRUE(tip_->IsShown());
    EXPECT_LT(tip_->GetAlpha(), 1.0);
    rig_.Wait(200);
    EXPECT_DOUBLE_EQ(tip_->GetAlpha(), 1.0);
    rig_.Move(400, 400);
    EXPECT_FALSE(tip_->IsShown());

    // Enter and leave arrive with no wait between them, so the leave must also cancel a fade that
    // has hardly begun.
    rig_.input->OnMouseMove(200, 200, 0);
    rig_.input->OnMouseMove(400, 400, 0);
    rig_.Wait(10);
    EXPECT_FALSE(tip_->IsShown());
    const double alpha = tip_->GetAlpha();
    rig_.Wait(300);
    EXPECT_EQ(tip_->GetAlpha(), alpha) << "no fade is left running";
    EXPECT_FALSE(tip_->IsShown());
}

TEST_F(TooltipTest, AttachToANullTargetDoesNothing) {
    const double width = tip_->GetWidth();
    // If this text were taken, its 30 bytes would reach the maximum and widen the tip from 66 to
    // 126.
    tip_->AttachTo(nullptr, "a much longer text than before", 120);
    EXPECT_EQ(tip_->GetWidth(), width);
}

}  // namespace
