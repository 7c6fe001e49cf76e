// The face picker: opened and closed by the input bar's face button, filled
// from the skin's face index, its paging, hover preview and picks, in the
// lab's client on the null backend with the stand-in skin.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/InputBox.h"
#include "frame/ui/ChatBox.h"
#include "frame/ui/FaceCodeTable.h"
#include "frame/ui/FacePicker.h"
#include "frame/ui/InputBar.h"
#include "frame/ui/SubSystem.h"
#include "platform/Gbk.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

class FacePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        framelab::Options options;
        options.programDir = TRVK_PLAIN_SKIN_HOME;
        options.isNullBackend = true;
        options.isChatPanel = true;
        s_ = std::make_unique<framelab::Session>(options);
        std::string error;
        ASSERT_TRUE(s_->Start(error)) << error;
        panel_ = dynamic_cast<CSubSystem*>(s_->Frame()->GetSubSystem());
        ASSERT_NE(panel_, nullptr);
        box_ = panel_->GetChatBox();
        ASSERT_NE(box_, nullptr);
        faceButton_ = dynamic_cast<ButtonControl*>(s_->Frame()->FindObjectByName(kFaceButtonName));
        ASSERT_NE(faceButton_, nullptr);
        s_->TakeTrace();
    }
    std::vector<std::string> Requests() {
        std::vector<std::string> out;
        for (const std::string& line : s_->TakeTrace())
            if (line.rfind("request SendInputChat", 0) == 0) out.push_back(line.substr(8));
        return out;
    }
    // A picker of its own in the side panel with the first `faces` face codes.
    CFacePicker* MakePicker(int columns, int rows, int faces) {
        auto* picker = panel_->AddObject(std::make_unique<CFacePicker>());
        picker->Create(columns, rows, 32, 2);
        for (int i = 0; i < faces; ++i) {
            const std::string code = FaceCodeTable::Codes()[static_cast<size_t>(i)];
            picker->AddFace(code.substr(1).c_str(), code.c_str(), i);
        }
        picker->MoveTo(300, 300);
        picker->Show();
        picker->DrawPage();
        return picker;
    }
    // The centre of a cell, relative to the picker.
    static int Centre(int cellIndex) { return cellIndex * 36 + 18; }
    // Pointer input at a picker-relative point.
    void PointAt(CFacePicker& picker, int x, int y) {
        s_->Move(static_cast<int>(picker.GetLeft()) + x, static_cast<int>(picker.GetTop()) + y);
    }

    testing_support::ScopedProgramDir dir_;
    std::unique_ptr<framelab::Session> s_;
    CSubSystem* panel_ = nullptr;
    CChatBox* box_ = nullptr;
    ButtonControl* faceButton_ = nullptr;
};

TEST_F(FacePickerTest, TheFaceButtonOpensTheFullIndexAboveTheInputBarAndClosesIt) {
    ASSERT_NE(panel_->GetInputBar(), nullptr);
    EXPECT_EQ(panel_->GetInputBar()->GetButtons()[0], faceButton_);
    EXPECT_EQ(box_->GetFacePicker(), nullptr);  // made on the first press

    faceButton_->SendClick();
    CFacePicker* picker = box_->GetFacePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->IsShown());
    EXPECT_EQ(faceButton_->IsLatched(), 1);
    EXPECT_EQ(picker->GetWidth(), 360);
    EXPECT_EQ(picker->GetHeight(), 288);
    ASSERT_EQ(picker->GetFaces().size(), FaceCodeTable::kCount);
    EXPECT_EQ(picker->GetFaces()[0].code, "嗯哈");
    EXPECT_EQ(picker->GetFaces()[0].text, "#嗯哈");
    EXPECT_EQ(picker->GetFacesPerPage(), 78);
    EXPECT_EQ(picker->GetPageCount(), 1);
    Rect r;
    panel_->GetRect(&r);
    ASSERT_GT(panel_->GetInputBarHeight(), 0);
    EXPECT_EQ(picker->GetX(), r.right - 230);
    EXPECT_EQ(picker->GetY(), r.bottom - panel_->GetInputBarHeight() - 144);
    // The two page buttons in the last two cells, both off on the only page.
    ASSERT_NE(picker->GetPreviousButton(), nullptr);
    ASSERT_NE(picker->GetNextButton(), nullptr);
    EXPECT_EQ(picker->GetPreviousButton()->GetX(), picker->GetLeft() + 8 * 36 + 18);
    EXPECT_EQ(picker->GetNextButton()->GetX(), picker->GetLeft() + 9 * 36 + 18);
    EXPECT_EQ(picker->GetNextButton()->GetY(), picker->GetTop() + 7 * 36 + 18);
    EXPECT_FALSE(picker->GetPreviousButton()->IsInputEnabled());
    EXPECT_FALSE(picker->GetNextButton()->IsInputEnabled());

    faceButton_->SendClick();
    EXPECT_FALSE(picker->IsShown());
    EXPECT_EQ(faceButton_->IsLatched(), 0);
    faceButton_->SendClick();
    EXPECT_TRUE(picker->IsShown());
    EXPECT_EQ(box_->GetFacePicker(), picker);
    EXPECT_EQ(picker->GetFaces().size(), FaceCodeTable::kCount);  // the index is read once
}

TEST_F(FacePickerTest, ALeftClickSendsFromAnEmptyInputARightClickOnlyInserts) {
    faceButton_->SendClick();
    CFacePicker* picker = box_->GetFacePicker();
    ASSERT_NE(picker, nullptr);
    InputBox* input = panel_->GetInputBar()->GetInput();
    ASSERT_NE(input, nullptr);

    PointAt(*picker, Centre(0), Centre(0));
    s_->Down();
    s_->Up();
    EXPECT_EQ(Requests(), std::vector<std::string>{"SendInputChat " + platform::GbkToUtf8("#嗯哈")});
    EXPECT_FALSE(picker->IsShown());  // a pick closes the picker

    faceButton_->SendClick();
    ASSERT_TRUE(picker->IsShown());
    PointAt(*picker, Centre(1), Centre(0));
    s_->RightDown();
    s_->RightUp();
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(input->GetTextLength(), 5);

    // With text in the input a left click inserts as well.
    faceButton_->SendClick();
    ASSERT_TRUE(picker->IsShown());
    PointAt(*picker, Centre(2), Centre(0));
    s_->Down();
    s_->Up();
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(input->GetTextLength(), 10);
}

TEST_F(FacePickerTest, PagesKeepTheirLastTwoCellsForTheButtonsAndEmptyCellsPickNothing) {
    // 4 x 2 cells: six faces a page, so seven faces make two pages.
    CFacePicker* picker = MakePicker(4, 2, 7);
    EXPECT_EQ(picker->GetFacesPerPage(), 6);
    EXPECT_EQ(picker->GetPageCount(), 2);
    EXPECT_FALSE(picker->GetPreviousButton()->IsInputEnabled());
    EXPECT_TRUE(picker->GetNextButton()->IsInputEnabled());

    // A button cell is no face on either click.
    picker->OnLeftPick(Centre(2), Centre(1));
    picker->OnRightPick(Centre(3), Centre(1));
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(panel_->GetInputBar()->GetInput()->GetTextLength(), 0);

    picker->GetNextButton()->SendClick();
    EXPECT_EQ(picker->GetPage(), 1);
    EXPECT_TRUE(picker->GetPreviousButton()->IsInputEnabled());
    EXPECT_FALSE(picker->GetNextButton()->IsInputEnabled());
    picker->OnEvent(EngineMessage(picker->GetId(), CFacePicker::kNextPage));
    EXPECT_EQ(picker->GetPage(), 1);  // not beyond the last page

    picker->OnLeftPick(Centre(1), Centre(0));  // empty: page 1 holds only face 6
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(picker->IsShown());
    picker->OnLeftPick(Centre(0), Centre(0));
    EXPECT_EQ(Requests(),
              std::vector<std::string>{"SendInputChat " + platform::GbkToUtf8(FaceCodeTable::Codes()[6])});
    EXPECT_FALSE(picker->IsShown());

    picker->OnEvent(EngineMessage(picker->GetId(), CFacePicker::kPreviousPage));
    picker->OnEvent(EngineMessage(picker->GetId(), CFacePicker::kPreviousPage));
    EXPECT_EQ(picker->GetPage(), 0);  // not below the first
}

TEST_F(FacePickerTest, TheHoverFramesTheCellAndPlacesAPreviewThatKeepsPlaying) {
    CFacePicker* picker = MakePicker(4, 2, 7);
    EXPECT_EQ(picker->GetPreview(), nullptr);  // made on first hover
    picker->OnHover(Centre(3), Centre(0));
    ASSERT_NE(picker->GetPreview(), nullptr);
    ASSERT_NE(picker->GetHoverFrame(), nullptr);
    EXPECT_TRUE(picker->GetHoverFrame()->IsShown());
    EXPECT_EQ(picker->GetHoverFrame()->GetX(), picker->GetLeft() + 3 * 36 + 18);
    EXPECT_EQ(picker->GetHoverFrame()->GetY(), picker->GetTop() + 18);
    // Column 3: the preview stands at the top-left corner.
    EXPECT_EQ(picker->GetPreview()->GetX(), picker->GetLeft() + 18);
    EXPECT_EQ(picker->GetPreview()->GetY(), picker->GetTop() + 36);
    EXPECT_EQ(picker->GetPreview()->GetWidth(), 64);

    // Columns 0-2: at the top-right corner, and the sprite starts over.
    picker->OnHover(Centre(1), Centre(1));
    EXPECT_EQ(picker->GetPreview()->GetX(), picker->GetRight() - 18);
    EXPECT_EQ(picker->GetHoverFrame()->GetY(), picker->GetTop() + 36 + 18);
    SpriteObject* sprite = picker->GetPreviewSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetWidth(), 48);
    ASSERT_GT(sprite->GetFrameCount(), 1u);
    s_->Wait(250);
    const int32_t playing = sprite->GetFrame();
    ASSERT_NE(playing, 0);
    picker->OnHover(Centre(1) + 5, Centre(1) - 5);  // the same face again
    EXPECT_EQ(sprite->GetFrame(), playing);

    // The button cells and the space outside hide frame and preview.
    picker->OnHover(Centre(2), Centre(1));
    EXPECT_FALSE(picker->GetHoverFrame()->IsShown());
    EXPECT_FALSE(picker->GetPreview()->IsShown());
    EXPECT_EQ(picker->GetHoveredIndex(), -1);
    picker->OnHover(Centre(0), Centre(0));
    EXPECT_TRUE(picker->GetPreview()->IsShown());
    picker->OnHover(-5, Centre(0));
    EXPECT_FALSE(picker->GetPreview()->IsShown());
}

TEST_F(FacePickerTest, AGridOfFewerThanThreeCellsStaysHidden) {
    for (const int columns : {1, 2}) {
        SCOPED_TRACE(columns);
        auto* picker = panel_->AddObject(std::make_unique<CFacePicker>());
        picker->Create(columns, 1, 32, 2);
        picker->AddFace("嗯哈", "#嗯哈", 0);
        EXPECT_EQ(picker->GetPageCount(), 0);
        EXPECT_FALSE(picker->IsShown());
        picker->OnLeftPick(Centre(0), Centre(0));
        EXPECT_TRUE(Requests().empty());
    }
    CFacePicker* three = MakePicker(3, 1, 2);
    EXPECT_EQ(three->GetFacesPerPage(), 1);
    EXPECT_EQ(three->GetPageCount(), 2);
    three->Resize(1, 2);
    EXPECT_EQ(three->GetPageCount(), 0);
    EXPECT_FALSE(three->IsShown());
}

TEST_F(FacePickerTest, AClickElsewhereClosesThePickerButNotOneOnTheFaceButton) {
    faceButton_->SendClick();
    CFacePicker* picker = box_->GetFacePicker();
    ASSERT_NE(picker, nullptr);
    // On the face button the button alone decides.
    s_->Move(static_cast<int>(faceButton_->GetX()), static_cast<int>(faceButton_->GetY()));
    EXPECT_EQ(box_->OnEvent(EngineMessage(box_->GetId(), CHATBOX_EVENT_PICKER_FOCUS_LOST)), 1);
    EXPECT_TRUE(picker->IsShown());
    EXPECT_EQ(faceButton_->IsLatched(), 1);

    // A click on the table's side takes the focus from the picker.
    ASSERT_GT(picker->GetLeft(), 100);
    s_->Move(100, 100);
    s_->Down();
    s_->Up();
    EXPECT_FALSE(picker->IsShown());
    EXPECT_EQ(faceButton_->IsLatched(), 0);
    faceButton_->SendClick();  // one press opens it again
    EXPECT_TRUE(picker->IsShown());
}

}  // namespace
