/*
 * Drives a text button with simulated pointer moves, presses and releases, and checks its look by
 * one border pixel and its clicks by the messages the rig collects. The fixture creates, places,
 * shows and redraws the button and settles the rig before each test, so the tests start from the
 * idle look. The scene takes ownership of the button, and button_ only points to it.
 */
#include <gtest/gtest.h>

#include "engine/CanvasObject.h"
#include "engine/controls/TextButton.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

class TextButtonTest : public WidgetTest {
protected:
    TextButtonTest() {
        button_ = rig_.scene->AddObject(std::make_unique<TextButton>());
        const EngineMessage click(rig_.owner->GetId(), 9001, 0, 0);
        button_->Create("OK", 60, 24, 12, 0xffffff, 0x102030, &click);
        button_->MoveTo(200, 100);
        button_->Show();
        button_->Redraw();
        Settle();
    }
    uint32_t Corner() const { return button_->GetCanvas()->GetPixel(0, 0); }
    TextButton* button_ = nullptr;
};

TEST_F(TextButtonTest, LooksFollowThePointerAndTheClickSendsAtOnce) {
    EXPECT_EQ(button_->GetTypeId(), 4);
    EXPECT_EQ(Corner(), 0x102030u) << "look 0: the border colour";
    rig_.Move(200, 100);
    EXPECT_EQ(Corner(), 0xefdfcfu) << "look 1: the complement";
    rig_.Down(200, 100);
    EXPECT_EQ(Corner(), 0xefdfcfu) << "look 2: the complement drawn after the tint";
    EXPECT_TRUE(rig_.TakeMessages().empty());
    rig_.Up(200, 100);
    EXPECT_EQ(rig_.TakeMessages().size(), 1u);
    EXPECT_EQ(Corner(), 0xefdfcfu);
    rig_.Move(400, 400);
    EXPECT_EQ(Corner(), 0x102030u);
}

TEST_F(TextButtonTest, DisabledIsTintedAndTakesNothing) {
    button_->SetEnabled(0);
    // Read from the canvas, not computed, so the test fixes no exact tint. The same value at the
    // end shows that the pointer changed nothing.
    const uint32_t disabled = Corner();
    EXPECT_NE(disabled, 0x102030u) << "look 3 tints the border";
    rig_.Move(200, 100);
    rig_.Down(200, 100);
    rig_.Up(200, 100);
    EXPECT_TRUE(rig_.TakeMessages().empty());
    EXPECT_EQ(Corner(), disabled);
}

TEST_F(TextButtonTest, ClickCodeZeroSendsNothingAndAReleaseOutsideDrawsNothingNew) {
    button_->SetClickMessage(EngineMessage(rig_.owner->GetId(), 0));
    rig_.Move(200, 100);
    rig_.Down(200, 100);
    rig_.Up(200, 100);
    EXPECT_TRUE(rig_.TakeMessages().empty());
    // With a non-zero code back in place, only the release outside the button can explain the
    // empty result below.
    button_->SetClickMessage(EngineMessage(rig_.owner->GetId(), 9001));
    rig_.Down(200, 100);
    rig_.Up(400, 400);
    EXPECT_TRUE(rig_.TakeMessages().empty());
}

TEST_F(TextButtonTest, FontSizeZeroFitsTheCaption) {
    TextButton* fitted = rig_.scene->AddObject(std::make_unique<TextButton>());
    fitted->Create("a caption far too long for this", 40, 16, 0, 0xffffff, 0, nullptr);
    bool inked = false;
    // The scan leaves out the outermost pixel on each side of the 40 by 16 canvas, so the border
    // cannot count as ink.
    for (int x = 1; x < 39 && !inked; ++x)
        for (int y = 1; y < 15 && !inked; ++y) inked = fitted->GetCanvas()->GetPixel(x, y) != 0xffffff;
    EXPECT_TRUE(inked) << "the fitted caption is drawn inside the border";
    EXPECT_EQ(fitted->GetText(), "a caption far too long for this");
}

}  // namespace
