/*
 * Exercises the element a rich text box embeds in its text, in its picture, animation and button
 * forms, with no box around it. The fixture puts an element and a receiver on one scene; a test
 * gives the element its form, then drives it with pointer input or scene messages and reads back
 * the sprite's frame, the size or the receiver's list. A click reaches the receiver as a posted
 * message with its own copy of the text, so it outlives the element. The scene owns the objects;
 * the fixture keeps bare pointers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/SpriteObject.h"
#include "engine/controls/PostedText.h"
#include "engine/controls/RichElement.h"
#include "engine/controls/RichTextBox.h"
#include "platform/Cursor.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

// Stands in for the box: takes every posted link target and frees it.
class LinkReceiver : public EngineObject {
public:
    int OnEvent(const EngineMessage& m) override {
        // emplace_back builds its string from the raw pointer while the temporary owner still
        // lives, so the characters are copied before the buffer is freed at the end of the
        // statement.
        if (m.code == RTB_MSG_OPEN_LINK) targets.emplace_back(TakePostedText(m.param1).get());
        return 1;
    }
    std::vector<std::string> targets;
};

// Records the view sizes a box hands its embedded objects.
class ShrinkingElement : public RichElement {
public:
    void OnResize(int width, int height) override {
        sizes.push_back(std::to_string(width) + "x" + std::to_string(height));
    }
    std::vector<std::string> sizes;
};

class RichElementTest : public WidgetTest {
protected:
    RichElementTest() {
        receiver_ = rig_.scene->AddObject(std::make_unique<LinkReceiver>());
        element_ = rig_.scene->AddObject(std::make_unique<RichElement>());
        rig_.AddImage("badge", display_test::MakeImage(30, 20, 4));
        rig_.AddImage("linkbtn", lab::MakeButtonImage(40, 30));
    }
    // MoveTo sets the centre, so (100, 100) is the middle of the element and the point where the
    // pointer tests press.
    void Place(RichElement* element) {
        element->MoveTo(100, 100);
        element->ShowElement(0);
        Settle();
    }
    int32_t Frame() const { return element_->GetSprite()->GetFrame(); }

    LinkReceiver* receiver_ = nullptr;
    RichElement* element_ = nullptr;
};

TEST_F(RichElementTest, PictureTakesTheImagesSizeForZeroAndTheFrameTheReferenceSelects) {
    EXPECT_EQ(element_->GetPlainText(), "[未知物体]");
    const ImageRef third = rig_.AddImage("badge", display_test::MakeImage(30, 20, 4), 2);
    EXPECT_EQ(element_->CreatePicture(third, 0, 0), element_->GetId());
    EXPECT_EQ(element_->GetTypeId(), 4);
    EXPECT_EQ(element_->GetPlainText(), "[图片]");
    EXPECT_EQ(element_->GetWidthInt(), 30);
    EXPECT_EQ(element_->GetHeightInt(), 20);
    EXPECT_EQ(Frame(), 2);
    EXPECT_EQ(element_->GetBodyId(), element_->GetSprite()->GetId());

    RichElement* sized = rig_.scene->AddObject(std::make_unique<RichElement>());
    // Each zero is filled in on its own: the width 12 is kept while the height comes from the 20
    // px image.
    sized->CreatePicture(third, 12, 0);
    EXPECT_EQ(sized->GetWidthInt(), 12);
    EXPECT_EQ(sized->GetHeightInt(), 20);
}

TEST_F(RichElementTest, AnimationLoopsOverEveryFrameFromFrameZero) {
    element_->CreateAnimation("badge", 0, 0);
    EXPECT_EQ(element_->GetPlainText(), "[动画]");
    Place(element_);
    std::vector<int32_t> seen;
    for (int i = 0; i < 100; ++i) {
        // Only a change is stored, so the ten or so samples of a 100 ms frame become one entry;
        // 100 waits of 10 ms cover about ten frames, which leaves slack over the eight asked for
        // below.
        if (seen.empty() || seen.back() != Frame()) seen.push_back(Frame());
        rig_.Wait(10);
    }
    // Four frames of 100 ms, in turn, over a second: 0 1 2 3 0 1 2 3 ...
    ASSERT_GE(seen.size(), 8u);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<int32_t>(i % 4)) << i;
}

TEST_F(RichElementTest, ButtonFramesCursorAndClickPostACopyOfTheCommandText) {
    element_->CreateButton("linkbtn", receiver_->GetId(), 0, 0);
    element_->SetCommandText("https://example.org/x");
    EXPECT_EQ(element_->GetPlainText(), "[按钮]");
    EXPECT_EQ(element_->GetOwnerId(), receiver_->GetId());
    Place(element_);

    rig_.Move(100, 100);
    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(rig_.input->GetCursor(), win_.loop->MouseCursor().SystemShape(platform::SystemCursor::Hand));
    rig_.Down(100, 100);
    EXPECT_EQ(Frame(), 2);
    // The pointer is still over the button, so the release goes back to the hover frame 1 and not
    // to 0.
    rig_.Up(100, 100);
    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(receiver_->targets, (std::vector<std::string>{"https://example.org/x"}));
}

TEST_F(RichElementTest, ClickPostedBeforeTheElementIsFreedStillCarriesItsTarget) {
    element_->CreateButton("linkbtn", receiver_->GetId(), 0, 0);
    element_->SetCommandText("https://example.org/y");
    // The click goes straight to the element as a message, so the test needs neither Place nor the
    // pointer.
    rig_.scene->SendEvent(EngineMessage(element_->GetId(), EVT_CLICK));
    EXPECT_TRUE(receiver_->targets.empty()) << "posted, not sent";
    // A trim frees the element, its command text with it, before the next tick.
    element_->DestroyObject(element_, 0);
    rig_.Wait(10);
    EXPECT_EQ(receiver_->targets, (std::vector<std::string>{"https://example.org/y"}));
}

TEST_F(RichElementTest, ButtonWithEmptyCommandTextPostsAnEmptyStringAndLeaveRestoresFrameAndArrow) {
    element_->CreateButton("linkbtn", receiver_->GetId(), 0, 0);
    Place(element_);
    rig_.Move(100, 100);
    rig_.Down(100, 100);
    rig_.Up(100, 100);
    // A click without a text still counts: the list holds one empty string, which differs from an
    // empty list.
    EXPECT_EQ(receiver_->targets, (std::vector<std::string>{""}));
    rig_.Move(300, 300);
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(rig_.input->GetCursor(), win_.loop->MouseCursor().SystemShape(platform::SystemCursor::Arrow));
}

TEST_F(RichElementTest, PicturesIgnoreThePointerAndShowOnlyTheEnabledAndDisabledFrames) {
    element_->CreatePicture(rig_.AddImage("badge", display_test::MakeImage(30, 20, 4)), 0, 0);
    element_->SetCommandText("never");
    Place(element_);
    rig_.Move(100, 100);
    rig_.Down(100, 100);
    rig_.Up(100, 100);
    EXPECT_EQ(Frame(), 0);
    EXPECT_TRUE(receiver_->targets.empty());
    element_->SetEnabled(0);
    EXPECT_EQ(Frame(), 3);
    EXPECT_FALSE(element_->GetSprite()->IsInputEnabled()) << "input is switched before the frame";
    // Enabling again gives frame 1, not the frame 0 shown before the element was disabled.
    element_->SetEnabled(1);
    EXPECT_EQ(Frame(), 1);
}

TEST_F(RichElementTest, ResizeMessageHandsTheViewSizeToOnResizeAndClipFollowsToTheBody) {
    ShrinkingElement* element = rig_.scene->AddObject(std::make_unique<ShrinkingElement>());
    element->CreatePicture(rig_.AddImage("badge", display_test::MakeImage(30, 20, 4)), 0, 0);
    rig_.scene->SendEvent(EngineMessage(element->GetId(), RTB_MSG_RESIZE_ELEMENT, 280, 190));
    EXPECT_EQ(element->sizes, (std::vector<std::string>{"280x190"}));
    element->SetClip(Rect{10, 20, 110, 70});
    Rect clip;
    element->GetSprite()->GetClipRect(clip);
    EXPECT_EQ(clip, (Rect{10, 20, 110, 70}));
    element->HideElement();
    EXPECT_FALSE(element->GetSprite()->IsShown());
}

}  // namespace
