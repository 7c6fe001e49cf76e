/*
 * Presses a two-state check box through the lab's mouse input and reads back its state, its
 * sprite's frame and the messages that reach the owner. The fixture settles the scene before a
 * test starts, since a state change and its message become visible in different ticks. Messages
 * pile up until TakeMessages collects them.
 */
#include <gtest/gtest.h>

#include "engine/SpriteObject.h"
#include "engine/controls/CheckBoxControl.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

using Lines = std::vector<std::string>;

class CheckBoxTest : public WidgetTest {
protected:
    // Both messages go to the rig's owner with different codes, 6001 and 6002, so a test can tell
    // which way the box went. The pointer is moved onto the box and settled before any press.
    CheckBoxTest() {
        image_ = rig_.AddImage("check", lab::MakeButtonImage(16, 16, 2));
        box_ = rig_.scene->AddObject(std::make_unique<CheckBoxControl>());
        box_->Create(&image_, 0);
        box_->SetCheckedMessage(EngineMessage(rig_.owner->GetId(), 6001, 1, 0));
        box_->SetUncheckedMessage(EngineMessage(rig_.owner->GetId(), 6002, 0, 0));
        box_->MoveTo(50, 50);
        box_->Show();
        box_->Redraw();
        Settle();
        rig_.Move(50, 50);
        Settle();
    }
    // Presses without letting a tick run, so that what arrives later is seen apart.
    void PressOnly() { rig_.input->OnLButtonDown(50, 50, 0), rig_.input->OnLButtonUp(50, 50, 0); }

    ImageRef image_;
    CheckBoxControl* box_ = nullptr;
};

TEST_F(CheckBoxTest, PressesPostCheckedThenUncheckedAtTheNextTick) {
    EXPECT_EQ(box_->GetTypeId(), 6);
    PressOnly();
    rig_.Wait(5);  // the press is delivered in this tick; its message waits for the next
    EXPECT_EQ(box_->IsChecked(), 1);
    EXPECT_EQ(box_->GetSprite()->GetFrame(), 1);
    EXPECT_TRUE(rig_.TakeMessages().empty());
    rig_.Wait(5);
    EXPECT_EQ(rig_.TakeMessages(), (Lines{"t=" + std::to_string(rig_.scene->GetTime()) + " message 6001 1 0"}));
    PressOnly();
    rig_.Wait(20);
    const Lines second = rig_.TakeMessages();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0].find("message 6002 0 0"), std::string::npos);
    EXPECT_EQ(box_->GetSprite()->GetFrame(), 0);
}

TEST_F(CheckBoxTest, SetCheckedPostsEvenWithoutAChange) {
    box_->SetChecked(1);
    box_->SetChecked(1);
    rig_.Wait(10);
    // Two calls within one tick give two messages; they aren't merged.
    EXPECT_EQ(rig_.TakeMessages().size(), 2u);
    box_->SetChecked(0);
    rig_.Wait(10);
    const Lines lines = rig_.TakeMessages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("6002"), std::string::npos);
}

TEST_F(CheckBoxTest, MessagesWithoutTargetOrCodeAreNeverPosted) {
    // The first message lacks a target and the second lacks a code; either gap alone is enough to
    // stop the posting.
    for (const EngineMessage& m : {EngineMessage(0, 6001), EngineMessage(rig_.owner->GetId(), 0)}) {
        box_->SetCheckedMessage(m);
        box_->SetUncheckedMessage(m);
        box_->SetChecked(1);
        PressOnly();
        PressOnly();
        rig_.Wait(20);
        EXPECT_TRUE(rig_.TakeMessages().empty());
    }
}

TEST_F(CheckBoxTest, StatesOtherThanZeroAndOneDoNotToggle) {
    box_->SetChecked(5);
    rig_.Wait(10);
    // Throws away whatever setting the state itself posted, so that the last check sees only the
    // press.
    rig_.TakeMessages();
    PressOnly();
    rig_.Wait(20);
    EXPECT_EQ(box_->IsChecked(), 5);
    EXPECT_TRUE(rig_.TakeMessages().empty());
}

}  // namespace
