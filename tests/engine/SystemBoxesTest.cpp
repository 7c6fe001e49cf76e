/*
 * Checks the scene's built-in message box, text board, note and details box. The boxes are found
 * by scanning object ids, since the calls that show them are used here without a result. Time is
 * moved on by waiting on the rig, which lets fades finish and delayed hides fire, so the length
 * and order of the waits matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/CanvasObject.h"
#include "engine/ObjectModule.h"
#include "engine/controls/MessageBoxObject.h"
#include "engine/controls/TextButton.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

class SystemBoxesTest : public WidgetTest {
protected:
    SystemBoxesTest() { Settle(); }
    // The newest message box in the scene.
    MessageBoxObject* Box(uint32_t afterId) {
        MessageBoxObject* found = nullptr;
        // Looks at the 49 ids after the given one and keeps the last match, so a later box wins
        // over an earlier one.
        for (uint32_t id = afterId + 1; id < afterId + 50; ++id) {
            if (auto* box = dynamic_cast<MessageBoxObject*>(rig_.scene->FindObjectById(id))) found = box;
        }
        return found;
    }
    uint32_t NextId() {
        // The probe stays in the scene; its id marks the point after which new boxes are searched
        // for.
        SceneObject* probe = rig_.scene->CreateObject();
        return probe->GetId();
    }
};

TEST_F(SystemBoxesTest, MessageTextSizeGrowsByFiftyUpToFiveHundred) {
    const uint32_t before = NextId();
    rig_.scene->ShowMessageText("one line", nullptr, nullptr, 0);
    MessageBoxObject* box = Box(before);
    ASSERT_NE(box, nullptr);
    CanvasObject* canvas = box->GetCanvas();
    EXPECT_EQ(canvas->GetImageWidth(), 200);
    // The height is 70 plus the text height measured at the final width of 200.
    EXPECT_EQ(canvas->GetImageHeight(), 70 + canvas->MeasureTextHeight("one line", 200));
    EXPECT_EQ(box->GetOkButton(), nullptr);
    EXPECT_EQ(box->GetCancelButton(), nullptr);
    EXPECT_DOUBLE_EQ(box->GetX(), 400);
    EXPECT_DOUBLE_EQ(box->GetY(), 300);
    rig_.Wait(400);
    EXPECT_DOUBLE_EQ(box->GetAlpha(), 1.0) << "faded in";

    std::string tall;
    for (int i = 0; i < 60; ++i) tall += "line\n";
    const uint32_t next = NextId();
    rig_.scene->ShowMessageText(tall.c_str(), nullptr, nullptr, 0);
    MessageBoxObject* wide = Box(next);
    ASSERT_NE(wide, nullptr);
    // Sixty lines drive the width up in steps until it stops at 500.
    EXPECT_EQ(wide->GetCanvas()->GetImageWidth(), 500);
}

TEST_F(SystemBoxesTest, BothButtonsSitTenPixelsEitherSideOfTheCentreLine) {
    const EngineMessage ok(rig_.owner->GetId(), 1, 0, 0);
    const EngineMessage cancel(rig_.owner->GetId(), 2, 0, 0);
    const uint32_t before = NextId();
    rig_.scene->ShowMessageText("sure?", &ok, &cancel, 5);
    MessageBoxObject* box = Box(before);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetOkButton(), nullptr);
    ASSERT_NE(box->GetCancelButton(), nullptr);
    // The box is centred at x 400, so the gap runs from 390 to 410.
    EXPECT_DOUBLE_EQ(box->GetOkButton()->GetRight(), 390);
    EXPECT_DOUBLE_EQ(box->GetCancelButton()->GetLeft(), 410);
    EXPECT_DOUBLE_EQ(box->GetOkButton()->GetY(), box->GetY() + box->GetHeight() / 2 - 20);
    EXPECT_DOUBLE_EQ(box->GetCountdownCanvas()->GetX(), box->GetRight() - 10);
}

TEST_F(SystemBoxesTest, BoardLaysTextOutToHalfTheScreenAndIsReused) {
    const std::string text(200, 'a');
    rig_.scene->ShowSystemBoard(text.c_str(), 1);
    auto* board = dynamic_cast<CanvasObject*>(rig_.scene->FindSystemBoard());
    ASSERT_NE(board, nullptr);
    EXPECT_STREQ(board->GetName(), "object-systemboard");
    EXPECT_EQ(board->GetImageWidth(), 420);
    rig_.Wait(500);
    rig_.scene->ShowSystemBoard("again", 0);
    EXPECT_EQ(rig_.scene->FindSystemBoard(), board);
    EXPECT_TRUE(board->IsShown());
    // 500 + 600 passes the first call's delay, and the second call did not cancel that hide.
    rig_.Wait(600);
    EXPECT_FALSE(board->IsShown()) << "the first call's pending hide still hides it";

    rig_.scene->ShowSystemBoard("closed early", 1);
    rig_.Wait(100);
    rig_.scene->CloseSystemBoard();
    EXPECT_FALSE(board->IsShown());
    board->Show();
    // The board is shown again directly, and the wait outlasts the delay, so a hide still pending
    // would show up here.
    rig_.Wait(1500);
    EXPECT_TRUE(board->IsShown()) << "CloseSystemBoard cancelled the hide";
}

TEST_F(SystemBoxesTest, NoteKeepsOneRefreshAction) {
    rig_.scene->ShowSystemNote(1);
    rig_.Wait(20);
    const size_t actions = rig_.objects->GetActionCount();
    rig_.scene->ShowSystemNote(1);
    rig_.Wait(20);
    EXPECT_EQ(rig_.objects->GetActionCount(), actions);
    SceneObject* note = rig_.scene->FindObjectByName("object_systemnote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->IsShown());
    rig_.scene->ShowSystemNote(0);
    rig_.Wait(20);
    EXPECT_FALSE(note->IsShown());
    // Hiding the note removes its refresh action, bringing the count down by one.
    EXPECT_EQ(rig_.objects->GetActionCount(), actions - 1);
}

TEST_F(SystemBoxesTest, DetailsBoxIsOneAtATime) {
    const uint32_t before = NextId();
    rig_.scene->ShowSystemDetails();
    MessageBoxObject* box = Box(before);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetCanvas()->GetImageWidth(), 300);
    // The id is saved because the box is removed from the scene after closing, and its pointer
    // must not be used then.
    const uint32_t id = box->GetId();
    rig_.Wait(400);
    rig_.scene->ShowSystemDetails();  // closes the one shown
    EXPECT_TRUE(box->IsClosing());
    rig_.Wait(400);
    EXPECT_EQ(rig_.scene->FindObjectById(id), nullptr);
    EXPECT_EQ(Box(id), nullptr) << "no second box stacked on it";
    // The calls alternate: the second only closed the box, so this third one opens a new box with
    // a higher id.
    rig_.scene->ShowSystemDetails();
    EXPECT_NE(Box(id), nullptr);
}

}  // namespace
