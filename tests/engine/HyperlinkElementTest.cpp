/*
 * Tests a link element that reports clicks to an owner object and fades in a picture while
 * hovered. A click posts a heap copy of the link target to the owner's id, and the message is
 * delivered only when the rig runs its loop, so either side may be destroyed in between. The tests
 * follow that copy through delivery and through the loss of the receiver. The hover tests check
 * where the picture is placed, how it fades and that it disappears with its element.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/HyperlinkElement.h"
#include "engine/controls/PostedText.h"
#include "engine/controls/RichTextBox.h"
#include "platform/Cursor.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

// Stands in for the box: takes every posted link target and frees it.
class LinkOwner : public EngineObject {
public:
    int OnEvent(const EngineMessage& m) override {
        // TakePostedText hands over ownership; the temporary keeps the text alive until the string
        // has copied it and releases it at the end of the statement.
        if (m.code == RTB_MSG_OPEN_LINK) targets.emplace_back(TakePostedText(m.param1).get());
        return 1;
    }
    std::vector<std::string> targets;
};

// The scene owns both objects and the fixture keeps plain pointers, which must not be used once a
// test has destroyed the object and let the loop run.
class HyperlinkElementTest : public WidgetTest {
protected:
    HyperlinkElementTest() {
        owner_ = rig_.scene->AddObject(std::make_unique<LinkOwner>());
        owner_->SetSize(200, 100);
        owner_->MoveTo(250, 150);
        link_ = rig_.scene->AddObject(std::make_unique<HyperlinkElement>());
        link_->SetZ(3.0);
        rig_.AddImage("tip", display_test::MakeImage(40, 20));
    }

    LinkOwner* owner_ = nullptr;
    HyperlinkElement* link_ = nullptr;
};

TEST_F(HyperlinkElementTest, ClickPostsACopyThatOutlivesTheElement) {
    link_->Create("https://example.org/a?b=1", "", owner_->GetId());
    link_->OnClick(0, 0);
    EXPECT_TRUE(owner_->targets.empty()) << "posted, not sent";
    link_->DestroyObject(link_, 0);
    // Running the loop delivers the message, by which time the link has already been told to
    // destroy itself; the text must therefore not point into the element.
    rig_.Wait(10);
    EXPECT_EQ(owner_->targets, (std::vector<std::string>{"https://example.org/a?b=1"}));
    EXPECT_EQ(rig_.objects->GetPendingPayloadCount(), 0u) << "delivered: the owner freed it";
}

TEST_F(HyperlinkElementTest, AClickWhoseBoxIsDestroyedBeforeItArrivesFreesItsCopy) {
    // LeakSanitizer checks that the copies are freed; the module's count that
    // they went to their release, not to the box.
    auto* box = rig_.scene->AddObject(std::make_unique<RichTextBox>());
    box->Create(200, 100, 0, 0);
    link_->Create("https://example.org/gone", "", box->GetId());
    link_->OnClick(0, 0);
    link_->OnClick(0, 0);
    // Each click makes its own copy, so two are pending.
    EXPECT_EQ(rig_.objects->GetPendingPayloadCount(), 2u);
    rig_.objects->Unregister(box->GetId());  // at once, as a scene cleared wholesale
    rig_.Wait(10);
    EXPECT_EQ(rig_.objects->GetPendingPayloadCount(), 0u);
    // The message records themselves must go back to their pool too, not just the text they
    // carried.
    EXPECT_EQ(rig_.objects->GetMessagePoolInUse(), 0u);
}

TEST_F(HyperlinkElementTest, EmptyLinkTextIgnoresClicks) {
    link_->Create("", "", owner_->GetId());
    link_->OnClick(0, 0);
    rig_.Wait(10);
    EXPECT_TRUE(owner_->targets.empty());
}

TEST_F(HyperlinkElementTest, HoverFadesThePictureInAboveTheLinkCentredOnTheOwnerAndLeaveHidesIt) {
    link_->Create("x", "tip", owner_->GetId());
    SpriteObject* tip = link_->GetHoverSprite();
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->IsShown());
    link_->OnHover(0, 0);
    EXPECT_TRUE(tip->IsShown());
    // The picture sits one step above the link's sort depth, so it is not hidden behind it.
    EXPECT_NEAR(tip->GetZ(), link_->GetSortZ() + 1.0, 1e-9);
    EXPECT_EQ(tip->GetAlpha(), 0.0);
    EXPECT_EQ(tip->GetX(), 250.0);
    EXPECT_EQ(tip->GetY(), 150.0);
    // After 150 ms the fade is partway; the 360 ms waited after the second hover are enough to
    // finish it.
    rig_.Wait(30 * 5);
    EXPECT_GT(tip->GetAlpha(), 0.0);
    EXPECT_LT(tip->GetAlpha(), 1.0);
    // A second hover restarts the fade from 0 instead of running two.
    link_->OnHover(0, 0);
    rig_.Wait(30 * 12);
    EXPECT_DOUBLE_EQ(tip->GetAlpha(), 1.0);
    link_->OnLeave(0, 0);
    EXPECT_FALSE(tip->IsShown());
}

TEST_F(HyperlinkElementTest, WithoutAHoverImageHoverAndLeaveDoNothing) {
    // Counted before Create, so a sprite registered without a usable image would show up as a
    // difference.
    const size_t objects = rig_.objects->GetObjectCount();
    link_->Create("x", "", owner_->GetId());
    EXPECT_EQ(link_->GetHoverSprite(), nullptr);
    EXPECT_EQ(rig_.objects->GetObjectCount(), objects);
    link_->OnHover(0, 0);
    link_->OnLeave(0, 0);
    // A name that matches no image is treated like an empty one: no sprite is made.
    link_->Create("x", "no-such-image", owner_->GetId());
    EXPECT_EQ(link_->GetHoverSprite(), nullptr);
    EXPECT_EQ(rig_.objects->GetObjectCount(), objects);
}

TEST_F(HyperlinkElementTest, HoveringALinkWhoseOwnerWasDestroyedShowsNothing) {
    link_->Create("x", "tip", owner_->GetId());
    owner_->DestroyObject(owner_, 0);
    link_->OnHover(0, 0);
    // The sprite still exists, but with the owner gone there is no centre to place it on, so
    // hovering leaves it hidden.
    EXPECT_FALSE(link_->GetHoverSprite()->IsShown());
}

TEST_F(HyperlinkElementTest, TheElementTakesItsHoverSpriteWithIt) {
    link_->Create("x", "tip", owner_->GetId());
    // The id is saved now because the sprite pointer may dangle once the link is destroyed.
    const uint32_t tip = link_->GetHoverSprite()->GetId();
    link_->OnHover(0, 0);
    link_->DestroyObject(link_, 0);
    rig_.Wait(20);
    EXPECT_EQ(rig_.scene->FindObjectById(tip), nullptr);
}

TEST_F(HyperlinkElementTest, ShowHandCursorSetsTheHand) {
    link_->Create("x", "", owner_->GetId());
    link_->ShowHandCursor(0, 0);
    EXPECT_EQ(rig_.input->GetCursor(), win_.loop->MouseCursor().SystemShape(platform::SystemCursor::Hand));
}

}  // namespace

namespace {

TEST_F(HyperlinkElementTest, InARichTextBoxTheHoverPictureIsCentredOnTheTextCanvas) {
    RichTextBox* box = rig_.scene->AddObject(std::make_unique<RichTextBox>());
    box->Create(200, 100, 0, 0);
    box->MoveTo(300, 300);
    box->SetTextMargins(20, 10);
    const CanvasObject* text = box->GetTextCanvas();
    // Without this difference the checks below would also pass if the picture were centred on the
    // box itself.
    ASSERT_NE(text->GetX(), box->GetX()) << "the margins move the text canvas off the box's centre";
    link_->Create("x", "tip", box->GetId());
    link_->OnHover(0, 0);
    EXPECT_EQ(link_->GetHoverSprite()->GetX(), text->GetX());
    EXPECT_EQ(link_->GetHoverSprite()->GetY(), text->GetY());
}

}  // namespace
