/*
 * Drives InputBox the way a window would and checks its text, its submit messages and its drawing.
 * Characters and keys go through the rig's input module to whichever box has the focus, and
 * submissions come back to a SubmitReceiver in the same scene. NewBox takes the focus, so typing
 * goes to the newest box until a test focuses another. Text is compared as bytes because one
 * character can take two of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/controls/InputBox.h"
#include "engine/controls/PostedText.h"
#include "engine/controls/RichElement.h"
#include "platform/Clipboard.h"
#include "platform/TextInput.h"
#include "platform/WindowBackend.h"
#include "tests/engine/tools/ZentrixLabFixture.h"
#include "tests/engine/tools/ZentrixLabWindow.h"

namespace {

constexpr uint32_t kSubmit = 7001;
constexpr int kEnter = 13, kUp = 38, kDown = 40, kTab = 9, kEscape = 27, kBackspace = 8, kV = 86;

using lab::HexBytes;

// The owner of the submit message: keeps each text (freeing it) and the box.
class SubmitReceiver : public EngineObject {
public:
    // Claims the submit code alone and returns 0 for the rest. The text arrives in param1 and the
    // address of the sending box in param2; storing hex keeps double-byte text readable in a
    // failure.
    int OnEvent(const EngineMessage& m) override {
        if (m.code != kSubmit) return 0;
        texts.push_back(HexBytes(TakePostedText(m.param1).get()));
        boxes.push_back(m.param2);
        return 1;
    }
    std::vector<std::string> texts;
    std::vector<uintptr_t> boxes;
};

// Counts calls of the limit hook, so a test can tell text that was cut silently from text that was
// refused with a notice.
class CountingInputBox : public InputBox {
public:
    void OnLengthLimit() override { ++limits; }
    int limits = 0;
};

class InputBoxTest : public WidgetTest {
protected:
    InputBoxTest() {
        // Installed before the first box takes the focus, so that the calls made for that focus
        // already reach the recorder.
        rig_.input->SetTextInput(&textInput_);
        receiver_ = rig_.scene->AddObject(std::make_unique<SubmitReceiver>());
        box_ = NewBox(RTB_HORIZONTAL | RTB_HISTORY, 200);
    }
    // The recorder is a member of this class and is destroyed before the base fixture, so the
    // input module has to drop its pointer first.
    ~InputBoxTest() override { rig_.input->SetTextInput(nullptr); }

    // A box at (300, y) with the submit message, holding the focus.
    CountingInputBox* NewBox(uint32_t flags, int y) {
        // The scene owns the box; the tests hold a plain pointer that is good for as long as the
        // scene keeps the object.
        CountingInputBox* box = rig_.scene->AddObject(std::make_unique<CountingInputBox>());
        box->Create(200, 20, flags);
        box->SetSubmitMessage(receiver_->GetId(), kSubmit, false);
        box->MoveTo(300, y);
        box->Show();
        box->Redraw();
        box->Focus();
        Settle();
        return box;
    }
    // Characters as the window delivers them: one byte per message.
    void Type(std::string_view bytes) {
        // Where char is signed, a byte such as 0xC4 would turn into a negative int without the
        // cast.
        for (const char c : bytes) rig_.input->OnChar(static_cast<unsigned char>(c), 1, 0);
        rig_.Wait(10);
    }
    static std::string Text(const InputBox* box) { return box->GetPlainText().get(); }
    std::string Text() const { return Text(box_); }

    platform::RecordingTextInput textInput_;
    SubmitReceiver* receiver_ = nullptr;
    CountingInputBox* box_ = nullptr;
};

TEST_F(InputBoxTest, CreateMakesAnEditingBoxWithTheFontTwoPixelsLowerThanTheBox) {
    const uint32_t flags = box_->GetBoxFlags();
    // The fixture asked for RTB_HORIZONTAL and RTB_HISTORY; the other bits in this list come from
    // the box itself.
    for (const uint32_t bit : {RTB_RENDER_AT_ONCE, RTB_EDITING, RTB_SELECTABLE, RTB_FOLLOW_CARET, RTB_HORIZONTAL})
        EXPECT_NE(flags & bit, 0u) << bit;
    EXPECT_EQ(box_->GetStyle().fontHeight, 18);
    EXPECT_EQ(box_->GetOwnerWord(), 0x200);
    EXPECT_TRUE(box_->IsSingleLine());
    EXPECT_TRUE(box_->IsEventReceiver());
}

TEST_F(InputBoxTest, EnterSubmitsThePlainTextAndTheBoxAndLeavesTheContent) {
    Type("abc");
    rig_.Key(kEnter);
    // Enter leaves the text in place, so without this the second submission would begin with abc
    // again.
    box_->Clear();
    Type("\xC4\xE3\xBA\xC3");  // 你好 as the input method delivers it
    rig_.Key(kEnter);
    EXPECT_EQ(receiver_->texts, (std::vector<std::string>{"61 62 63", "C4 E3 BA C3"}));
    EXPECT_EQ(receiver_->boxes,
              (std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(box_), reinterpret_cast<uintptr_t>(box_)}));
    EXPECT_EQ(Text(), "\xC4\xE3\xBA\xC3") << "the owner clears the box, not the submit";
}

TEST_F(InputBoxTest, EnterInsertsALineBreakInAMultiLineBoxOrWithoutASubmitMessage) {
    // Without RTB_HORIZONTAL the box has several lines, and Enter breaks the line even though
    // NewBox gave it a submit message.
    CountingInputBox* multiLine = NewBox(RTB_HISTORY, 260);
    Type("ab");
    rig_.Key(kEnter);
    EXPECT_EQ(Text(multiLine), "ab\n");

    CountingInputBox* silent = NewBox(RTB_HORIZONTAL, 320);
    // Code 0 switches off the submission that NewBox set up, which makes Enter an ordinary
    // character even in a single-line box.
    silent->SetSubmitMessage(receiver_->GetId(), 0, false);
    Type("c");
    rig_.Key(kEnter);
    EXPECT_EQ(Text(silent), "c\n");
    EXPECT_TRUE(receiver_->texts.empty());
}

TEST_F(InputBoxTest, HistoryUpShowsNewestFirstAndWrapsAndDownWalksTheOtherWay) {
    struct Walk {
        const char* label;
        int key;
        std::vector<std::string> shown;
    };
    // Four key presses over three stored lines show the wrap: the fourth result equals the first
    // in both directions.
    const Walk walks[] = {
        {"up", kUp, {"three", "two", "one", "three"}},
        {"down", kDown, {"one", "two", "three", "one"}},
    };
    int y = 240;
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.label);
        // Each walk gets a box of its own, so the second one starts with an empty history and a
        // fresh position.
        CountingInputBox* box = NewBox(RTB_HORIZONTAL | RTB_HISTORY, y += 40);
        Type("ab");
        rig_.Key(walk.key);
        EXPECT_EQ(Text(box), "ab") << "an empty history moves the caret instead";
        box->Clear();
        for (const char* line : {"one", "two", "three"}) {
            Type(line);
            // Enter is what puts the line into the history; the Clear after it keeps the next line
            // from being appended to this one.
            rig_.Key(kEnter);
            box->Clear();
        }
        std::vector<std::string> shown;
        for (int i = 0; i < 4; ++i) {
            rig_.Key(walk.key);
            shown.push_back(Text(box));
            EXPECT_TRUE(box->HasSelection()) << "a recalled line is selected whole";
        }
        EXPECT_EQ(shown, walk.shown);
        // The recalled line is still selected, so a single character takes the place of all of it.
        Type("z");
        EXPECT_EQ(Text(box), "z") << "typing replaces the recalled line";
    }
}

TEST_F(InputBoxTest, RecalledLinesAreTheUsersTextNotMarkup) {
    Type("<c=5>#r");
    EXPECT_EQ(Text(), "<c=5>#r");
    rig_.Key(kEnter);
    box_->Clear();
    rig_.Key(kUp);
    EXPECT_EQ(Text(), "<c=5>#r");
}

TEST_F(InputBoxTest, LengthLimitKeepsTheTextBeforeAndAfterTheCaret) {
    struct Case {
        const char* label;
        int maxLength;
        const char* before;  // typed first
        int caretBefore;     // index of the run the caret is put before; -1: the end
        const char* typed;
        const char* after;
        int limits;
    };
    // Lengths are in bytes. With a limit of 4, abc plus a two-byte character would be 5, so the
    // whole character goes rather than half of it. In these cases the hook counts a character that
    // arrives when the box is already full, not one that merely fails to fit.
    const Case cases[] = {
        {"five letters keep four", 4, "", -1, "abcde", "abcd", 1},
        {"a double-byte character one byte over goes whole", 4, "abc", -1, "\xC4\xE3", "abc", 0},
        {"in the middle the inserted character goes, not the end", 4, "abc", 2, "\xC4\xE3", "abc", 0},
        {"in the middle at the limit nothing is inserted", 4, "abcd", 1, "x", "abcd", 1},
    };
    int y = 240;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CountingInputBox* box = NewBox(RTB_HORIZONTAL, y += 30);
        box->SetMaxLength(c.maxLength);
        Type(c.before);
        if (c.caretBefore >= 0) {
            // Each character is a run of its own, so walking two runs on from the start of abc
            // puts the caret before c.
            RichTextRun* run = box->GetFirstRun();
            for (int i = 0; i < c.caretBefore; ++i) run = run->next;
            box->PlaceCaret(run);
        }
        Type(c.typed);
        EXPECT_EQ(Text(box), c.after);
        // The length is kept apart from the runs, so it is checked too: a refused character must
        // not stay counted.
        EXPECT_EQ(box->GetTextLength(), static_cast<int>(std::string_view(c.after).size()));
        EXPECT_EQ(box->limits, c.limits);
    }
}

TEST_F(InputBoxTest, PastedTextOverTheLimitKeepsItsFirstCharactersAndTheTextAfterTheCaret) {
    box_->SetMaxLength(5);
    Type("abc");
    // The caret stands before c. Two of the five bytes are free, so XY goes in, Z is dropped and c
    // survives behind them. Unlike typing into a full box, this does not call the limit hook.
    box_->PlaceCaret(box_->GetFirstRun()->next->next);
    box_->AppendText("XYZ");
    EXPECT_EQ(Text(), "abXYc");
    EXPECT_EQ(box_->limits, 0);
}

TEST_F(InputBoxTest, AnEmbeddedObjectCountsSixAndSubmitsAsControlText) {
    rig_.AddImage("pic", display_test::MakeImage(12, 12));
    RichElement* picture = rig_.scene->AddObject(std::make_unique<RichElement>());
    ImageRef image;
    picture->GetImage(&image, "pic", 0);
    picture->CreatePicture(image, 0, 0);
    Type("a");
    box_->AppendObject(picture);
    // One byte for the letter and six for the object make 7.
    EXPECT_EQ(box_->GetTextLength(), 7);
    rig_.Key(kEnter);
    EXPECT_EQ(receiver_->texts, (std::vector<std::string>{HexBytes("a[控件]")}));
}

TEST_F(InputBoxTest, MarkupObjectTagsStayVisibleAsText) {
    // The image is registered, so a tag left as text cannot be put down to a missing picture.
    rig_.AddImage("pic", display_test::MakeImage(12, 12));
    box_->AppendText("<z=pic>");
    EXPECT_EQ(Text(), "<z=pic>");
}

TEST_F(InputBoxTest, PasswordModeSubmitsTheRealTextAndDrawsAStarPerByte) {
    box_->SetPasswordMode(true);
    Type("a\xC4\xE3");
    // The reference box holds three literal stars, one for a and two for the double-byte
    // character, so equal canvases prove one star per byte.
    CountingInputBox* stars = NewBox(RTB_HORIZONTAL, 300);
    stars->AppendText("***");
    // NewBox moved the focus to the reference box; Enter has to reach the password box.
    box_->Focus();
    rig_.Key(kEnter);
    EXPECT_EQ(receiver_->texts, (std::vector<std::string>{"61 C4 E3"}));
    rig_.Wait(20);
    CanvasObject* a = box_->GetTextCanvas();
    CanvasObject* b = stars->GetTextCanvas();
    int inked = 0;
    for (int y = 0; y < a->GetImageHeight(); ++y) {
        for (int x = 0; x < a->GetImageWidth(); ++x) {
            ASSERT_EQ(a->GetPixel(x, y), b->GetPixel(x, y)) << x << "," << y;
            // Counts visible pixels, since two blank canvases would also compare equal.
            inked += a->GetPixelAlpha(x, y) != 0;
        }
    }
    EXPECT_GT(inked, 0);
    box_->SetPasswordMode(false);
    EXPECT_EQ(box_->GetBoxFlags() & RTB_PASSWORD, 0u);
}

TEST_F(InputBoxTest, ChangeHookSubmitsTheWholeTextAfterEveryEdit) {
    CountingInputBox* box = NewBox(RTB_HORIZONTAL | RTB_CHANGE_HOOK, 260);
    Type("ab");
    rig_.Key(kBackspace);
    // Nobody presses Enter here: each edit, deletion included, sends the complete text and not
    // just the change.
    EXPECT_EQ(receiver_->texts, (std::vector<std::string>{"61", "61 62", "61"}));
    EXPECT_EQ(Text(box), "a");
}

TEST_F(InputBoxTest, PlaceholderIsShownUntilTheFirstKeyAndNeverSubmitted) {
    // The colour tag vanishes from the text, unlike tags the user types, because the placeholder
    // is read as markup. Its own colour must not stay behind in the style used for typing.
    box_->SetPlaceholder("type <c=255>here", 0x808080);
    EXPECT_TRUE(box_->IsPlaceholderShown());
    EXPECT_EQ(Text(), "type here") << "the placeholder speaks markup";
    EXPECT_EQ(box_->GetFirstRun()->colour, 0x808080u);
    EXPECT_EQ(box_->GetStyle().colour, 0x010101u) << "the text colour comes back";
    // A key press comes before its character, as from a real window, so the placeholder is gone
    // before the A is inserted and is not submitted with it.
    rig_.input->OnKeyDown('A', 1, 0);
    Type("A");
    EXPECT_FALSE(box_->IsPlaceholderShown());
    rig_.Key(kEnter);
    EXPECT_EQ(receiver_->texts, (std::vector<std::string>{"41"}));

    box_->SetPlaceholder("again", 0x808080);
    // Taking the focus is enough to remove a placeholder; no key is needed.
    box_->Focus();
    EXPECT_FALSE(box_->IsPlaceholderShown());
    EXPECT_EQ(box_->GetRunCount(), 0);
}

TEST_F(InputBoxTest, TabGivesTheFocusToTheTabTargetAndEscapeToNobody) {
    CountingInputBox* next = NewBox(RTB_HORIZONTAL, 260);
    // NewBox left the focus on the target, so it has to come back here for Tab to have something
    // to move.
    box_->Focus();
    box_->SetTabTarget(next);
    rig_.Wait(10);
    rig_.Key(kTab);
    InputState state;
    rig_.input->GetInputState(state);
    EXPECT_EQ(state.focused, next->GetId());
    Type("x");
    EXPECT_EQ(Text(next), "x");
    rig_.Key(kEscape);
    // The state is a snapshot copied into the caller's variable, so it must be fetched again after
    // each key.
    rig_.input->GetInputState(state);
    EXPECT_EQ(state.focused, 0u);

    next->SetTabTarget(box_);
    box_->DestroyObject(box_, 0);
    next->OnTab();  // the target is gone: nothing happens
}

TEST_F(InputBoxTest, DisabledInputTakesNoCharactersOrKeys) {
    box_->DisableInput();
    EXPECT_EQ(box_->GetBoxFlags() & RTB_SELECTABLE, 0u);
    Type("a");
    rig_.Key(kEnter);
    EXPECT_EQ(box_->GetRunCount(), 0);
    EXPECT_TRUE(receiver_->texts.empty());
    box_->EnableInput();
    // Only b appears, so what was typed while disabled is dropped and not held back for later.
    Type("b");
    EXPECT_EQ(Text(), "b");
}

TEST_F(InputBoxTest, TheInputMethodStartsAtFocusFollowsTheCaretAndStopsAtFocusLoss) {
    textInput_.ClearCalls();
    CountingInputBox* other = NewBox(RTB_HORIZONTAL, 300);
    box_->Focus();
    rig_.Wait(10);
    // Clears the calls made by focusing, so that the first one recorded below comes from typing.
    textInput_.ClearCalls();
    Type("a");
    other->Focus();
    rig_.Wait(10);
    const std::vector<std::string>& calls = textInput_.Calls();
    ASSERT_FALSE(calls.empty());
    // Searching at position 0 alone makes this a test for the prefix; the rectangle's numbers
    // after it are left open.
    EXPECT_EQ(calls.front().rfind("SDL_SetTextInputRect ", 0), 0u) << calls.front();
    // Sought anywhere in the list, because the newly focused box may add calls of its own after
    // the stop.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SDL_StopTextInput"), calls.end());
}

// The clipboard needs SDL's video; the dummy driver keeps it in the process.
class InputBoxPasteTest : public InputBoxTest {
protected:
    InputBoxPasteTest() {
        // Must precede the backend's creation, as SDL picks its video driver when video is
        // initialised.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        video_ = platform::CreateSdlWindowBackend();
    }
    void CtrlV() {
        // Ctrl is a state asked of the text input, not part of the key event, so it is held down
        // just around the V.
        textInput_.SetControlDown(true);
        rig_.Key(kV);
        textInput_.SetControlDown(false);
    }
    std::unique_ptr<platform::WindowBackend> video_;
};

TEST_F(InputBoxPasteTest, PasteIsLiteralTextWithoutCarriageReturns) {
    ASSERT_NE(video_, nullptr);
    ASSERT_TRUE(platform::SetClipboardText("a<c=5>b##\r"));
    rig_.Key(kV);
    EXPECT_EQ(box_->GetRunCount(), 0) << "V without Ctrl pastes nothing";
    CtrlV();
    EXPECT_EQ(Text(), "a<c=5>b##");
    // Ten characters went to the clipboard; the carriage return is dropped and the other nine
    // become one run each, tag characters included.
    EXPECT_EQ(box_->GetRunCount(), 9);
    EXPECT_EQ(box_->GetFirstRun()->colour, box_->GetStyle().colour) << "no tag applied";
}

TEST_F(InputBoxPasteTest, PasteKeepsTheLimitAndAnEmptyClipboardPastesNothing) {
    ASSERT_NE(video_, nullptr);
    box_->SetMaxLength(4);
    ASSERT_TRUE(platform::SetClipboardText("abcdef\xC4\xE3"));
    CtrlV();
    EXPECT_EQ(Text(), "abcd");
    box_->Clear();
    ASSERT_TRUE(platform::SetClipboardText(""));
    CtrlV();
    EXPECT_EQ(box_->GetRunCount(), 0);
}

}  // namespace
