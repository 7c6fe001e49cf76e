// The face picker: opened and closed by the input bar's face button, filled
// from the skin's face index, its paging, hover preview and picks, and the
// faces that move on the screen (a chat line's and the preview), in the lab's
// client on the null backend (manual clock) with the plain look of the
// stand-in skin, whose frames each have a colour of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/ImageDescriptor.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/InputBox.h"
#include "engine/controls/RichElement.h"
#include "frame/ui/ChatBox.h"
#include "frame/ui/FaceCodeTable.h"
#include "frame/ui/FacePicker.h"
#include "frame/ui/InputBar.h"
#include "frame/ui/RichNoticeView.h"
#include "frame/ui/SubSystem.h"
#include "platform/Gbk.h"
#include "platform/Window.h"
#include "platform/WindowSurface.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

struct Box {
    int left, top, right, bottom;
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

Box BoxOf(const SceneObject& object) {
    return {static_cast<int>(object.GetLeft()), static_cast<int>(object.GetTop()), static_cast<int>(object.GetRight()),
            static_cast<int>(object.GetBottom())};
}

// The screen as presented: one 32-bit word a pixel.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

Shot Take(framelab::Session& s) {
    platform::WindowSurface surface;
    Shot shot;
    if (!s.Window()->ReadPresented(surface)) return shot;
    const platform::FrameView v = surface.View();
    shot.width = v.width, shot.height = v.height;
    shot.pixels.resize(static_cast<size_t>(v.width) * v.height);
    for (int y = 0; y < v.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(v.pixels + static_cast<size_t>(y) * v.pitchBytes);
        std::copy(row, row + v.width, shot.pixels.begin() + static_cast<std::ptrdiff_t>(y) * v.width);
    }
    return shot;
}

// The pixels that differ, counted inside each box and outside them all.
struct Difference {
    std::vector<int> inside;
    int outside = 0;
};

Difference Compare(const Shot& a, const Shot& b, const std::vector<Box>& boxes) {
    Difference d;
    d.inside.assign(boxes.size(), 0);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const size_t i = static_cast<size_t>(y) * a.width + x;
            if (a.pixels[i] == b.pixels[i]) continue;
            bool isInside = false;
            for (size_t k = 0; k < boxes.size(); ++k) {
                if (boxes[k].Holds(x, y)) d.inside[k]++, isInside = true;
            }
            if (!isInside) d.outside++;
        }
    }
    return d;
}

// The embedded faces of the view, in order.
std::vector<RichElement*> Faces(CRichNoticeView& view) {
    std::vector<RichElement*> out;
    for (const RichTextRun* r = view.GetFirstRun(); r != nullptr; r = r->next) {
        if ((r->flags & RUN_OBJECT) == 0) continue;
        if (auto* element = dynamic_cast<RichElement*>(view.FindObjectById(r->GetObjectId()))) out.push_back(element);
    }
    return out;
}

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
    // Both show the skin's four-state pictures, a cell's size, the one that
    // is off in its disabled frame.
    for (ButtonControl* button : {picker->GetPreviousButton(), picker->GetNextButton()}) {
        ASSERT_NE(button->GetSprite(), nullptr);
        EXPECT_EQ(button->GetSprite()->GetWidth(), 32);
        EXPECT_EQ(button->GetSprite()->GetHeight(), 32);
        EXPECT_EQ(button->GetSprite()->GetFrameCount(), 4);
    }
    EXPECT_EQ(picker->GetPreviousButton()->GetFrame(), 3);
    EXPECT_EQ(picker->GetNextButton()->GetFrame(), 0);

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

// ---- the faces that move ----

TEST_F(FacePickerTest, AChatFaceAdvancesAfterItsFrameDurationAndOnlyItChanges) {
    box_->AppendLine(" 甲说: 好#嗯哈 \r\n");
    s_->Wait(60);  // a few composed frames: the line is on the screen, its face still at frame 0
    const std::vector<RichElement*> faces = Faces(*box_->GetView());
    ASSERT_EQ(faces.size(), 1u);
    SpriteObject* sprite = faces[0]->GetSprite();
    ASSERT_NE(sprite, nullptr);
    // The skin gives the face its frames and a duration for each.
    ImageRef image;
    box_->GetView()->GetImage(&image, "zxf嗯哈", 0);
    ASSERT_NE(image.descriptor, nullptr);
    ASSERT_NE(image.descriptor->flags & IMG_DURATIONS, 0u);
    ASSERT_GT(sprite->GetFrameCount(), 1u);
    const uint32_t duration = image.descriptor->durations[0];
    ASSERT_GT(duration, 0u);

    EXPECT_EQ(sprite->GetFrame(), 0);
    const Shot first = Take(*s_);
    s_->Wait(duration + 10);
    EXPECT_EQ(sprite->GetFrame(), 1);
    const Shot second = Take(*s_);
    ASSERT_EQ(first.pixels.size(), second.pixels.size());
    ASSERT_FALSE(first.pixels.empty());
    const Difference d = Compare(first, second, {BoxOf(*sprite)});
    EXPECT_GT(d.inside[0], 0) << "the face's new frame is on the screen";
    EXPECT_EQ(d.outside, 0);
}

// Two dumps 200 ms apart with the picker open on a hovered face and a face
// in the chat: they differ inside the two faces' rectangles and nowhere else.
TEST_F(FacePickerTest, TwoDumpsApartDifferOnlyInsideTheAnimatedFaces) {
    box_->AppendLine(" 甲说: #白眼\r\n");
    box_->ToggleFacePicker();
    CFacePicker* picker = box_->GetFacePicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->IsShown());
    s_->Move(static_cast<int>(picker->GetLeft()) + 5 * 36 + 18, static_cast<int>(picker->GetTop()) + 2 * 36 + 18);
    s_->Wait(60);
    ASSERT_NE(picker->GetPreviewSprite(), nullptr);
    ASSERT_TRUE(picker->GetPreview()->IsShown());
    const std::vector<RichElement*> faces = Faces(*box_->GetView());
    ASSERT_EQ(faces.size(), 1u);

    const Shot first = Take(*s_);
    s_->Wait(200);
    const Shot second = Take(*s_);
    ASSERT_EQ(first.pixels.size(), second.pixels.size());
    ASSERT_FALSE(first.pixels.empty());
    const Difference d = Compare(first, second, {BoxOf(*faces[0]->GetSprite()), BoxOf(*picker->GetPreviewSprite())});
    EXPECT_GT(d.inside[0], 0) << "the chat's face moved";
    EXPECT_GT(d.inside[1], 0) << "the preview moved";
    EXPECT_EQ(d.outside, 0);
}

}  // namespace
