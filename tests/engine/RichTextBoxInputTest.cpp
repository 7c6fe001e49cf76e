// The rich text box's user half: wheel and bar scrolling, mouse selection,
// copying, pasting, the caret and its keys, the input method, deleting and
// links, driven through the input module as real input is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/controls/HyperlinkElement.h"
#include "engine/controls/RichElement.h"
#include "engine/controls/RichTextBox.h"
#include "engine/controls/ScrollBarControl.h"
#include "platform/Clipboard.h"
#include "platform/TextInput.h"
#include "platform/WindowBackend.h"
#include "tests/engine/tools/ZentrixLabFixture.h"
#include "tests/fixtures/StubLinkOpener.h"
#include "tests/fixtures/TempDir.h"

namespace {

constexpr uint32_t kKeyC = 67;

// The box's left and top on the scene.
constexpr int kLeft = 50;
constexpr int kTop = 50;

// The using-declarations make protected members public in this subclass, which is why MakeBox
// builds a ProbeBox and not a plain RichTextBox.
class ProbeBox : public RichTextBox {
public:
    using RichTextBox::caretRun_;
    using RichTextBox::hoveredLink_;
};

// Joins the text of the runs in list order. An object adds a single "@", so for one-byte letters a
// position in this string equals the run's index; a Chinese character is one run but several
// bytes, and there the two part.
std::string Shown(const RichTextBox& box) {
    std::string shown;
    for (const RichTextRun* r = box.GetFirstRun(); r != nullptr; r = r->next)
        shown += (r->flags & RUN_OBJECT) != 0 ? std::string("@") : std::string(r->Text());
    return shown;
}

// The index of a run in the list, -1 for none (the end).
int IndexOf(const RichTextBox& box, const RichTextRun* run) {
    int i = 0;
    for (const RichTextRun* r = box.GetFirstRun(); r != nullptr; r = r->next, ++i)
        if (r == run) return i;
    return -1;
}

// Adds a clipboard and a recording text input to the widget fixture. The tests reach the box
// through rig_, as pointer, wheel and key events, and read the outcome from the box, the process
// clipboard or the list of recorded text input calls.
class RichTextBoxInputTest : public WidgetTest {
protected:
    RichTextBoxInputTest() {
        // SDL looks the driver up when its video part starts, so the variable has to be set before
        // the backend is created. The dummy driver needs no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        video_ = platform::CreateSdlWindowBackend();  // SDL keeps the clipboard in the process
        rig_.input->SetTextInput(&textInput_);
    }
    // textInput_ is a member of this class and is destroyed before the base class's rig_, so the
    // input module has to let go of its pointer here or it would keep a dangling one through the
    // base's teardown.
    ~RichTextBoxInputTest() override { rig_.input->SetTextInput(nullptr); }

    // A box of width x height with its top-left at (kLeft, kTop).
    ProbeBox& MakeBox(uint32_t flags, int width = 300, int height = 200) {
        // MoveTo sets the centre: a 300 x 200 box goes to (200, 150), which puts its top-left at
        // (50, 50). Dividing by 2.0 keeps the half pixel of an odd size. The scene owns the box,
        // so the returned reference holds until the scene destroys it.
        ProbeBox* box = rig_.scene->AddObject(std::make_unique<ProbeBox>());
        box->Create(width, height, flags, 0);
        box->MoveTo(kLeft + width / 2.0, kTop + height / 2.0);
        box->Show();
        return *box;
    }
    // Puts the pointer on (x, y) and clicks: the box under it takes the focus.
    void Click(int x, int y) {
        rig_.Move(x, y);
        rig_.Down(x, y);
        rig_.Up(x, y);
    }
    // The selection runs from the press to the second move; the release at that same point ends it
    // without extending it.
    void Drag(int x1, int y1, int x2, int y2) {
        rig_.Move(x1, y1);
        rig_.Down(x1, y1);
        rig_.Move(x2, y2);
        rig_.Up(x2, y2);
    }
    // Ctrl is read from the text input and not from the key event, so it is held just around the
    // key. Leaving it down would turn the next plain rig_.Key into a Ctrl key as well.
    void CtrlKey(uint32_t key) {
        textInput_.SetControlDown(true);
        rig_.Key(key);
        textInput_.SetControlDown(false);
    }
    void Wheel(int notches) {
        // A wheel notch counts 120 units. Negative notches move the view down the content,
        // positive ones back up.
        rig_.input->OnMouseWheel(kLeft + 10, kTop + 10, 120 * notches, 0);
        rig_.Wait(10);
    }
    ImageRef Picture(const char* name, uint16_t w, uint16_t h) {
        return rig_.AddImage(name, lab::MakeButtonImage(w, h, 1));
    }

    std::unique_ptr<platform::WindowBackend> video_;
    platform::RecordingTextInput textInput_;
};

TEST_F(RichTextBoxInputTest, WheelScrollsThreeLinesWithinTheContent) {
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS);
    box.SetFontSize(20);
    box.SetLineSpacing(0);
    box.SetMaxLines(25);
    for (int i = 0; i < 30; ++i) box.AppendText("line " + std::to_string(i) + "\n");
    rig_.Wait(10);
    ASSERT_GT(box.GetContentTop(), 0) << "older lines were trimmed";
    // Scroll positions are counted from where the first line ever appended stood, and trimming
    // raises the top instead of moving the rest. Every position below is therefore taken relative
    // to top and not to 0.
    const int top = box.GetContentTop();
    const int last = top + box.GetContentHeight() - box.GetViewHeight();
    EXPECT_EQ(box.GetScrollY(), last) << "appending follows the end";

    Click(kLeft + 150, kTop + 100);  // the wheel goes to the focused object
    box.ScrollTo(0);
    EXPECT_EQ(box.GetScrollY(), top) << "never above the content top";
    Wheel(-1);
    // Three lines of a 20 px font with no spacing between them make 60 px.
    EXPECT_EQ(box.GetScrollY(), top + 60);
    Wheel(-1);
    EXPECT_EQ(box.GetScrollY(), top + 120);
    // Ten notches ask for 600 px, more than the roughly 500 px that 25 lines of 20 px take up, so
    // the scroll has to be cut off at the last line.
    for (int i = 0; i < 10; ++i) Wheel(-1);
    EXPECT_EQ(box.GetScrollY(), last) << "never past the last line";
    Wheel(1);
    EXPECT_EQ(box.GetScrollY(), last - 60);
    for (int i = 0; i < 10; ++i) Wheel(1);
    EXPECT_EQ(box.GetScrollY(), top);
}

TEST_F(RichTextBoxInputTest, ScrollBarFollowsTheContentAndMovesTheView) {
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_SCROLL_BARS);
    // The bar exists from creation on but stays hidden until the content is taller than the view.
    ScrollBarControl* bar = box.GetVerticalBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(box.IsVerticalBarShown());
    box.AppendText("one line\n");
    rig_.Wait(10);
    EXPECT_FALSE(box.IsVerticalBarShown()) << "all of the content is visible";
    EXPECT_EQ(box.GetViewWidth(), 300);

    box.SetMaxLines(20);
    // Twenty kept lines, 16 px apart, take about 320 px and overflow the 200 px view. The bar and
    // the narrower view appear with the next render, hence the wait.
    for (int i = 0; i < 40; ++i) box.AppendText("line " + std::to_string(i) + "\n");
    rig_.Wait(10);
    ASSERT_TRUE(box.IsVerticalBarShown());
    EXPECT_TRUE(bar->IsShown());
    EXPECT_EQ(box.GetViewWidth(), 300 - static_cast<int>(bar->GetWidth())) << "the view narrows for the bar";
    EXPECT_GT(box.GetContentTop(), 0);
    EXPECT_DOUBLE_EQ(bar->GetTotal(), box.GetContentHeight());
    EXPECT_DOUBLE_EQ(bar->GetVisible(), box.GetViewHeight());
    EXPECT_DOUBLE_EQ(bar->GetPosition(), box.GetScrollY() - box.GetContentTop())
        << "the bar's position runs from 0 at the content top";

    // The bar tells the box where the user moved it.
    const double values[3] = {16, 200, 300};
    // The message carries the address of the array, which works because SendEvent delivers before
    // it returns and the array is still alive. The first value is the bar's new position: 16 puts
    // the view 16 px below the content top.
    rig_.scene->SendEvent(EngineMessage(box.GetId(), EVT_SCROLL_CHANGED, reinterpret_cast<uintptr_t>(values), 0));
    EXPECT_EQ(box.GetScrollY(), box.GetContentTop() + 16);
    // The box hands its position back to the bar in the next render, not while it handles the
    // message.
    rig_.Wait(10);
    EXPECT_DOUBLE_EQ(bar->GetPosition(), 16);

    box.Clear();
    rig_.Wait(10);
    EXPECT_FALSE(box.IsVerticalBarShown());
    EXPECT_FALSE(bar->IsShown());
    EXPECT_EQ(box.GetViewWidth(), 300) << "the view widens again";
}

TEST_F(RichTextBoxInputTest, DragAcrossTwoLinesCopiesTheTextWithThePicturesPlainForm) {
    Picture("pic", 20, 14);
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_SELECTABLE);
    box.AppendText("ab<z=pic>cd\nef gh\n");
    rig_.Wait(10);
    ASSERT_EQ(Shown(box), "ab@cd\nef gh\n");
    // 14 px text: a at 0, b at 7, the picture 14..34, c at 34; line 2 at y 16
    // (14 x 1.2), f at 7..14. From a's left half to f's right half.
    Drag(kLeft + 1, kTop + 5, kLeft + 11, kTop + 16 + 5);
    EXPECT_FALSE(box.IsSelecting());
    ASSERT_TRUE(box.HasSelection());
    EXPECT_EQ(IndexOf(box, box.GetSelectionStart()), 0);
    EXPECT_EQ(IndexOf(box, box.GetSelectionEnd()), 8) << "up to the space after f";
    EXPECT_EQ(box.GetSelectedText(), "ab[图片]cd\nef");
    EXPECT_TRUE(box.GetSelectionCanvas()->IsShown());
    EXPECT_EQ(box.GetSelectionCanvas()->GetPixel(1, 5), 0x7ca781u) << "the highlight";
    EXPECT_NE(box.GetSelectionCanvas()->GetPixel(20, 16 + 5), 0x7ca781u) << "past the end stays clear";

    CtrlKey(kKeyC);
    EXPECT_EQ(platform::GetClipboardText(), "ab[图片]cd\nef");

    // A key without Ctrl, or Ctrl+C while selecting, copies nothing.
    ASSERT_TRUE(platform::SetClipboardText("untouched"));
    rig_.Key(kKeyC);
    EXPECT_EQ(platform::GetClipboardText(), "untouched");
    rig_.Move(kLeft + 1, kTop + 5);
    rig_.Down(kLeft + 1, kTop + 5);
    // Pixel 30 is past the middle of the picture (14..34, middle 24), so the new selection is a, b
    // and the picture. The button is still down here, so the Ctrl+C below finds the box selecting
    // and is ignored.
    rig_.Move(kLeft + 30, kTop + 5);
    CtrlKey(kKeyC);
    EXPECT_EQ(platform::GetClipboardText(), "untouched");
    rig_.Up(kLeft + 30, kTop + 5);

    // The copy message takes the same road.
    rig_.scene->SendEvent(EngineMessage(box.GetId(), RTB_MSG_COPY));
    EXPECT_EQ(platform::GetClipboardText(), "ab[图片]");
}

TEST_F(RichTextBoxInputTest, DraggingBelowTheBoxScrollsAStepPerEventAndSelectsToTheLastVisibleLine) {
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_SELECTABLE);
    std::string text;
    // Numbers from 10 to 39 keep every line at seven characters and a newline.
    for (int i = 10; i < 40; ++i) text += "line " + std::to_string(i) + "\n";
    box.AppendText(text);
    rig_.Wait(10);
    // Appending left the view at the end, so it goes back to the top before the drag starts.
    box.ScrollTo(0);
    rig_.Move(kLeft + 1, kTop + 5);
    rig_.Down(kLeft + 1, kTop + 5);
    // Each step is three times the top line's height: 3 x 14 px.
    rig_.Move(kLeft + 100, kTop + 300);
    // The pointer is at y 300 of the scene while the box ends at 250. Each move outside scrolls
    // one step, so two moves give 42 and then 84, and the release adds none.
    EXPECT_EQ(box.GetScrollY(), 42);
    rig_.Move(kLeft + 100, kTop + 310);
    EXPECT_EQ(box.GetScrollY(), 84);
    rig_.Up(kLeft + 100, kTop + 310);
    // The view's bottom row, y 84 + 199 = 283, is on the 18th line (16 px
    // apart): the selection runs to its end.
    std::string wanted;
    // Number n starts at 16 x (n - 10): 27 starts at 272 and 28 at 288, so row 283 belongs to 27.
    for (int i = 10; i <= 27; ++i) wanted += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(box.GetSelectedText(), wanted);
    EXPECT_FALSE(box.IsSelecting());
}

TEST_F(RichTextBoxInputTest, PasswordBoxCopiesNothing) {
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_SELECTABLE | RTB_PASSWORD);
    box.AppendText("secret\n");
    rig_.Wait(10);
    Drag(kLeft + 1, kTop + 5, kLeft + 40, kTop + 5);
    // The selection itself works in a password box. Checking it first shows that the clipboard
    // stays as it was because of the box's flag and not because nothing was selected.
    ASSERT_TRUE(box.HasSelection());
    ASSERT_TRUE(platform::SetClipboardText("untouched"));
    CtrlKey(kKeyC);
    EXPECT_EQ(platform::GetClipboardText(), "untouched");
}

TEST_F(RichTextBoxInputTest, DoubleClickSelectsOneChineseCharacterOrOneWord) {
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_SELECTABLE);
    box.AppendText("你好 word next\n");
    rig_.Wait(10);
    struct Case {
        const char* label;
        int x;  // inside the run, on the first line
        const char* selected;
    };
    // 你 0..14, 好 14..28, space 28..35, w 35, o 42, r 49, d 56, space 63.
    const Case cases[] = {
        {"a Chinese character alone", 20, "好"},
        {"a word without the space after it", 45, "word"},
        {"the last word before the newline", 75, "next"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // All cases share one box and one line, so a click soon after the last case could pair up
        // with that case's second click.
        rig_.Wait(600);  // no double click from the case before
        Click(kLeft + c.x, kTop + 5);
        Click(kLeft + c.x, kTop + 5);
        EXPECT_FALSE(box.IsSelecting());
        ASSERT_TRUE(box.HasSelection());
        EXPECT_EQ(box.GetSelectedText(), c.selected);
        // Drawing must not touch the selection, so the text is read once more after a forced
        // render.
        box.Render(false);
        EXPECT_EQ(box.GetSelectedText(), c.selected) << "a render draws the same highlight again";
    }
    rig_.Wait(600);
    // The point is inside the box but far below its single line, so no run is hit and the
    // selection left by the last case is dropped.
    Click(kLeft + 200, kTop + 150);
    Click(kLeft + 200, kTop + 150);
    EXPECT_FALSE(box.HasSelection()) << "away from every run nothing is selected";
}

TEST_F(RichTextBoxInputTest, PasteAppendsTheClipboardAsTextWithoutCarriageReturns) {
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_SELECTABLE | RTB_EDITING);
    ASSERT_TRUE(platform::SetClipboardText("a<c=5>b##\r<url=x>#r\r\n"));
    box.PasteText();
    // Each carriage return is dropped, which leaves a plain newline of the final pair. Tags and
    // "#" sequences stay as typed: "##" is not shortened and "#r" makes no line break.
    EXPECT_EQ(Shown(box), "a<c=5>b##<url=x>#r\n");
    for (const RichTextRun* r = box.GetFirstRun(); r != nullptr; r = r->next)
        EXPECT_EQ(r->colour, box.GetStyle().colour) << "no tag applied";

    // An empty clipboard must leave the runs from the first paste alone.
    ASSERT_TRUE(platform::SetClipboardText(""));
    box.PasteText();
    EXPECT_EQ(Shown(box), "a<c=5>b##<url=x>#r\n") << "nothing to paste does nothing";
}

TEST_F(RichTextBoxInputTest, EditingBoxDrivesTheInputMethodFromFocusToFocusLoss) {
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_SELECTABLE | RTB_EDITING | RTB_HORIZONTAL, 200, 20);
    box.AppendText("abc");
    rig_.Wait(10);
    // Creating and filling the box may have recorded calls already; the list compared below starts
    // with the click.
    textInput_.ClearCalls();
    // b covers 7..14 with its middle at 10.5, so a click at 11 puts the caret after it, before run
    // 2.
    Click(kLeft + 11, kTop + 10);  // b's right half: the caret goes before c
    ASSERT_EQ(IndexOf(box, box.GetCaretRun()), 2);
    CanvasObject* caret = box.GetCaret();
    ASSERT_NE(caret, nullptr);
    EXPECT_TRUE(caret->IsShown());
    // Builds the call expected for the place where the caret stands now. It has to be called after
    // each caret move and before the next, because it reads the position at the time of the call.
    const auto rect = [caret] {
        const int left = static_cast<int>(caret->GetLeft());
        const int top = static_cast<int>(caret->GetTop());
        return "SDL_SetTextInputRect " + std::to_string(left) + "," + std::to_string(top) + ",1," +
               std::to_string(static_cast<int>(caret->GetHeight()));
    };
    EXPECT_EQ(static_cast<int>(caret->GetLeft()), kLeft + 14) << "c's left edge (centred one pixel right of it)";
    // Text input has to start before its rectangle is set, and the order of the two recorded calls
    // shows it.
    std::vector<std::string> expected = {"SDL_StartTextInput", rect()};
    EXPECT_EQ(textInput_.Calls(), expected);

    box.CaretLeft();
    EXPECT_EQ(IndexOf(box, box.GetCaretRun()), 1);
    expected.push_back(rect());
    box.CaretRight();
    expected.push_back(rect());
    // From before c, the last of three runs, a step right leaves no run to stand before; the end
    // of the text is a null caret run.
    box.CaretRight();
    EXPECT_EQ(box.GetCaretRun(), nullptr) << "at the end";
    expected.push_back(rect());
    EXPECT_EQ(textInput_.Calls(), expected) << "the window follows every move; text input starts once";

    // No object has the focus now. The box then hides its caret and stops text input, each checked
    // below.
    rig_.scene->SetFocus(0);
    rig_.Wait(10);
    expected.push_back("SDL_StopTextInput");
    EXPECT_EQ(textInput_.Calls(), expected);
    EXPECT_FALSE(caret->IsShown());
    EXPECT_FALSE(textInput_.IsActive());
}

TEST_F(RichTextBoxInputTest, CaretKeysWalkLinesAndStopAtTheEnds) {
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_SELECTABLE | RTB_EDITING);
    box.AppendText("abcd\nef\nghij");
    rig_.Wait(10);
    // Runs: a0 b1 c2 d3 \n4 e5 f6 \n7 g8 h9 i10 j11.
    box.PlaceCaret(box.GetFirstRun()->next->next);  // before c
    // Up and Down look for the caret's x on the neighbouring line. From c at x 14, Down meets the
    // second line's newline, also at x 14, and then i at x 14 on the third.
    box.CaretUp();
    EXPECT_EQ(IndexOf(box, box.GetCaretRun()), 2) << "Up on the first line leaves the caret";
    box.CaretDown();
    EXPECT_EQ(IndexOf(box, box.GetCaretRun()), 7) << "past the end of a short line: before its newline";
    box.CaretDown();
    EXPECT_EQ(IndexOf(box, box.GetCaretRun()), 10) << "the newline's column on the line below: i";
    box.CaretDown();
    EXPECT_EQ(box.GetCaretRun(), nullptr) << "Down on the last line goes to the end";
    // The end lies at x 28, right of everything on the second line, so Up stops before that line's
    // newline.
    box.CaretUp();
    EXPECT_EQ(IndexOf(box, box.GetCaretRun()), 7);

    box.PlaceCaret(box.GetFirstRun()->next->next->next);  // before d, x 21
    // The column is taken anew for every move and is not remembered. d's 21 shrinks to the
    // newline's 14 on the short line, so the second Down gives i and not j, which stands at 21.
    box.CaretDown();
    box.CaretDown();
    EXPECT_EQ(IndexOf(box, box.GetCaretRun()), 10) << "via the short line's newline at x 14: i";
    box.CaretUp();
    EXPECT_EQ(IndexOf(box, box.GetCaretRun()), 7);

    box.PlaceCaret(box.GetFirstRun());
    box.CaretLeft();
    EXPECT_EQ(IndexOf(box, box.GetCaretRun()), 0) << "Left at the first run stays";
    box.PlaceCaret(nullptr);
    box.CaretLeft();
    EXPECT_EQ(IndexOf(box, box.GetCaretRun()), 11) << "from the end to the last run";
    // The first step goes from j to the end and the second finds nothing further, so the caret
    // stays null.
    box.CaretRight();
    box.CaretRight();
    EXPECT_EQ(box.GetCaretRun(), nullptr);

    // The caret is at the end, so the newline becomes run 12 and the end moves to an empty line
    // below it.
    box.AppendText("\n");
    box.PlaceCaret(nullptr);
    box.CaretUp();
    EXPECT_EQ(IndexOf(box, box.GetCaretRun()), 12) << "from below the last newline to the end of the last line";
}

TEST_F(RichTextBoxInputTest, DeletingRunsRelaysTheRestAndMovesTheCaret) {
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_SELECTABLE | RTB_EDITING);
    box.AppendText("abcd");
    rig_.Wait(10);
    Click(kLeft + 200, kTop + 150);  // focus; the caret goes to the end
    ASSERT_TRUE(box.GetCaret()->IsShown());
    box.PlaceCaret(box.GetFirstRun()->next->next);  // before c
    // Backward removes the run before the caret, b, and the caret stays with c, whose index drops
    // from 2 to 1. Forward then removes c itself, the run the caret stands before.
    box.DeleteBackward();
    EXPECT_EQ(Shown(box), "acd");
    ASSERT_EQ(IndexOf(box, box.GetCaretRun()), 1);
    EXPECT_EQ(box.GetCaretRun()->x, 7) << "c moved into b's place";
    EXPECT_EQ(box.GetRunCount(), 3);
    box.DeleteForward();
    EXPECT_EQ(Shown(box), "ad");
    box.PlaceCaret(box.GetFirstRun());
    box.DeleteBackward();
    EXPECT_EQ(Shown(box), "ad") << "nothing before the first run";

    // A selection goes whole.
    rig_.Wait(600);
    // With only a at 0 and d at 7 left, x 12 is past d's middle at 10.5 and both are selected. The
    // wait above keeps this press from joining the earlier click into a double click.
    Drag(kLeft + 1, kTop + 5, kLeft + 12, kTop + 5);
    ASSERT_EQ(box.GetSelectedText(), "ad");
    box.DeleteForward();
    EXPECT_EQ(Shown(box), "");
    EXPECT_FALSE(box.HasSelection());
    // New text must start at x 0 again, which shows that the emptied box kept no position from the
    // deleted runs.
    box.AppendText("xyz");
    EXPECT_EQ(box.GetFirstRun()->x, 0);

    // An object run removed without destroying its object leaves it alive.
    RichElement* element = rig_.scene->AddObject(std::make_unique<RichElement>());
    element->CreatePicture(Picture("pic", 10, 10), 0, 0);
    // An editing box inserts at its caret, so the caret goes to the end first to make the object
    // the last run.
    box.PlaceCaret(nullptr);
    box.AppendObject(element);
    // The id is kept because the pointer is of no use once the object is destroyed; looking the id
    // up shows whether the object is still there.
    const uint32_t id = element->GetId();
    ASSERT_EQ(Shown(box), "xyz@");
    box.RemoveObjectRun(id, 0);
    EXPECT_EQ(Shown(box), "xyz");
    // Destruction may come with a later tick, so the survival check waits as long as the
    // destruction check further down.
    rig_.Wait(20);
    EXPECT_NE(rig_.scene->FindObjectById(id), nullptr);
    box.PlaceCaret(nullptr);
    box.AppendObject(element);
    box.RemoveObjectRun(id, 1);
    rig_.Wait(20);
    EXPECT_EQ(rig_.scene->FindObjectById(id), nullptr) << "destroyed with its run";
}

// Records the cursor forms the box asks the drawn pointer for.
class CursorProbe : public EngineObject {
public:
    // Other codes are ignored, and each form adds one word, so the string keeps the order and the
    // number of requests.
    int OnEvent(const EngineMessage& m) override {
        if (m.code == EVT_CURSOR_HAND) forms += "hand ";
        if (m.code == EVT_CURSOR_ARROW) forms += "arrow ";
        return 1;
    }
    std::string forms;
};

TEST_F(RichTextBoxInputTest, HoveringALinkGoesToItsElementAndLeavingItForgetsIt) {
    CursorProbe* cursor = rig_.scene->AddObject(std::make_unique<CursorProbe>());
    // The test hands the probe to no one; the name is how the box's cursor requests find it.
    cursor->SetName("object_cursor");
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_LINKS);
    // At 7 px a character "go " ends at 21, "here" covers 21..49 and the n of "now" 56..63, so the
    // moves to 23 and 60 fall on the link and past it.
    box.AppendText("go <url_text=https://example.org/,here> now\n");
    rig_.Wait(10);
    rig_.Move(kLeft + 2, kTop + 5);  // "g"
    EXPECT_EQ(box.hoveredLink_, nullptr);
    rig_.Move(kLeft + 23, kTop + 5);  // "h" of here at 21
    ASSERT_NE(box.hoveredLink_, nullptr);
    EXPECT_EQ(box.hoveredLink_->GetLinkText(), "https://example.org/");
    rig_.Move(kLeft + 60, kTop + 5);  // "now"
    EXPECT_EQ(box.hoveredLink_, nullptr);
    EXPECT_EQ(cursor->forms, "arrow hand arrow ");

    rig_.Move(kLeft + 23, kTop + 5);
    ASSERT_NE(box.hoveredLink_, nullptr);
    // Clear frees the link's element while the pointer is still over it. If hoveredLink_ stayed
    // set, the move after this would go through a dangling pointer.
    box.Clear();
    EXPECT_EQ(box.hoveredLink_, nullptr) << "the element went with its runs";
    rig_.Move(kLeft + 24, kTop + 5);
    EXPECT_EQ(box.hoveredLink_, nullptr);
}

TEST_F(RichTextBoxInputTest, HorizontalBoxScrollsByViewWidthsAndFollowsTheCaret) {
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_HORIZONTAL, 70, 20);
    box.AppendText("abcdefghijklmnopqrst");  // 20 letters of 7 px: 140 px
    rig_.Wait(10);
    EXPECT_EQ(box.GetContentWidth(), 140);
    // The two extra pixels belong only to following the end, which gives 72. A scroll by hand is
    // held within 0 and 140 - 70 = 70, so two steps right from 0 stop at 70.
    EXPECT_EQ(box.GetScrollX(), 140 - 70 + 2) << "the end stays in view, two pixels in";
    box.ScrollLineUp();
    EXPECT_EQ(box.GetScrollX(), 2) << "one view width left";
    box.ScrollLineUp();
    EXPECT_EQ(box.GetScrollX(), 0);
    box.ScrollLineUp();
    EXPECT_EQ(box.GetScrollX(), 0);
    box.ScrollLineDown();
    EXPECT_EQ(box.GetScrollX(), 70);
    box.ScrollLineDown();
    EXPECT_EQ(box.GetScrollX(), 70) << "never past the content's end";
    // A horizontal bar's arrows send their own codes.
    rig_.scene->SendEvent(EngineMessage(box.GetId(), EVT_SCROLL_LEFT));
    EXPECT_EQ(box.GetScrollX(), 0);
    rig_.scene->SendEvent(EngineMessage(box.GetId(), EVT_SCROLL_RIGHT));
    EXPECT_EQ(box.GetScrollX(), 70);
}

TEST_F(RichTextBoxInputTest, GrowingBoxTakesItsContentsHeightAndKeepsItsTop) {
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_GROW, 300, 50);
    box.AppendText("one\n");
    EXPECT_EQ(box.GetViewHeight(), box.GetContentHeight());
    EXPECT_EQ(static_cast<int>(box.GetHeight()), box.GetContentHeight());
    // The box is placed by its centre, so growing by 10 px means lowering the centre by 5;
    // otherwise it would grow upwards as well. The height changes within AppendText, hence no
    // wait.
    EXPECT_DOUBLE_EQ(box.GetTop(), kTop);
    box.AppendText("two\nthree\n");
    EXPECT_EQ(box.GetViewHeight(), box.GetContentHeight());
    EXPECT_DOUBLE_EQ(box.GetTop(), kTop) << "it grows downwards";
    EXPECT_EQ(box.GetScrollY(), box.GetContentTop());
}

// Links go to a stub opener; the program's temp folder holds "shots".
class RichTextBoxLinkTest : public RichTextBoxInputTest {
protected:
    RichTextBoxLinkTest() {
        temp_ = dir_.Path() + "temp";
        // Failures are reported with EXPECT because a constructor cannot use ASSERT, which returns
        // from the function.
        EXPECT_EQ(mkdir(temp_.c_str(), 0700), 0);
        EXPECT_EQ(mkdir((temp_ + "/shots").c_str(), 0700), 0);
    }
    std::string Record() { return opener_.Record(); }
    // Clicks the first character of a fresh box holding one link.
    void ClickLinkTo(const std::string& target, const std::string& shown = "x") {
        // Every call places its box at the same spot, so the box is destroyed at the end and the
        // next click meets only the new one. The wait before the click keeps it from pairing with
        // the last call's click, and the one after it gives the posted open time to run.
        ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_LINKS);
        box.AppendText("<url_text=" + target + "," + shown + ">");
        rig_.Wait(600);
        Click(kLeft + 2, kTop + 5);
        rig_.Wait(10);
        (void)Record();
        rig_.scene->DestroyObject(&box, 0);
        rig_.Wait(10);
    }

    testing_support::StubLinkOpener opener_;
    // Members are initialised in the order they are declared, so this reference has to stay below
    // opener_.
    const std::string& stub_ = opener_.Path();
    std::string temp_;
};

TEST_F(RichTextBoxLinkTest, ClickOpensTheTargetAsOneArgument) {
    const std::string pwned = "/tmp/zx-pwned";
    // A file left by an earlier run would fail the last check, which holds only if the text in
    // $(...) was never executed.
    unlink(pwned.c_str());
    ClickLinkTo("https://example.org/a?b=1", "例子");
    EXPECT_EQ(Record(), stub_ + "|https://example.org/a?b=1\n") << "the shown text is no part of the target";
    ClickLinkTo("https://example.org/$(touch /tmp/zx-pwned)");
    ClickLinkTo(temp_ + "/shots");
    // The record grows over the whole test, one line per launch with the opener and its argument,
    // so the first line is expected again.
    EXPECT_EQ(Record(), stub_ + "|https://example.org/a?b=1\n" + stub_ +
                            "|https://example.org/$(touch /tmp/zx-pwned)\n" + stub_ + "|" + temp_ + "/shots\n");
    EXPECT_NE(access(pwned.c_str(), F_OK), 0) << "no shell read the target";
}

TEST_F(RichTextBoxLinkTest, RefusedTargetsLogOneLineAndRunNothing) {
    ASSERT_EQ(symlink("/etc", (temp_ + "/outside").c_str()), 0);
    // The cases differ in what makes them unfit: a leading dash, another scheme, a folder outside
    // the temp folder, a climb out of it with "..", a link inside it that points elsewhere, and a
    // control byte in an otherwise ordinary address.
    const std::vector<std::string> targets = {
        "-x",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "vmrapp:changeclothing",
        "/etc",
        temp_ + "/../../etc",
        temp_ + "/outside",
        "https://example.org/\x01"
        "x",
    };
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const std::string before = dir_.Dir().Read("GameRun.log");
        ClickLinkTo(target);
        // The log is only added to, so cutting off its earlier length leaves what this one target
        // wrote.
        const std::string added = dir_.Dir().Read("GameRun.log").substr(before.size());
        EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
        EXPECT_NE(added.find("link refused"), std::string::npos) << added;
    }
    EXPECT_EQ(Record(), "");
}

TEST_F(RichTextBoxLinkTest, LinkButtonsTakeTheSameRoad) {
    Picture("btn", 16, 12);
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_LINKS);
    box.AppendText("<url_btn=https://example.org/b,btn><url_btn=javascript:alert(1),btn>");
    rig_.Wait(10);
    ASSERT_EQ(Shown(box), "@@");
    // Each button is 16 px wide, so x 8 is the middle of the first and x 24 the middle of the
    // second.
    Click(kLeft + 8, kTop + 8);
    rig_.Wait(600);
    Click(kLeft + 24, kTop + 8);
    rig_.Wait(10);
    EXPECT_EQ(Record(), stub_ + "|https://example.org/b\n");
    EXPECT_NE(dir_.Dir().Read("GameRun.log").find("link refused"), std::string::npos);
}

TEST_F(RichTextBoxLinkTest, ClickedTargetSurvivesTheElementsEndBeforeTheNextTick) {
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_LINKS);
    box.AppendText("<url_text=https://example.org/kept,x>");
    rig_.Wait(10);
    // The handler is called directly and not through the rig, so no tick can run between the press
    // and Clear.
    box.OnMouseDown(kLeft + 2, kTop + 5);  // posts the open with a copy of the target
    box.Clear();                           // the element and its text go now
    rig_.Wait(20);
    EXPECT_EQ(Record(), stub_ + "|https://example.org/kept\n");
}

}  // namespace
