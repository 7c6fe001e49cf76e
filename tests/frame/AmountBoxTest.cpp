// The amount input: digit keys only, bold text, its length limit, and the
// recent values of the combo.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/controls/RichTextMarkupStyle.h"
#include "engine/CanvasObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/MenuItem.h"
#include "frame/ui/AmountBox.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

// Starts a frame session on the null backend and gives each test a focused amount box limited to
// eight characters. Type feeds it one key, while Text and AllBold read back what it holds. The
// frame takes the box over in AddObject, so box_ is borrowed and valid only while s_ lives.
class AmountBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        framelab::Options options;
        options.programDir = TRVK_PLAIN_SKIN_HOME;
        options.isNullBackend = true;
        s_ = std::make_unique<framelab::Session>(options);
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null box_.
        ASSERT_TRUE(s_->Start(error)) << error;
        box_ = s_->Frame()->AddObject(std::make_unique<CNumberInputEdit>());
        ASSERT_NE(box_, nullptr);
        box_->Create(90, 16, 0x42000);
        box_->SetMaxLength(8);
        box_->Focus();
    }
    // A character as a key produced it.
    void Type(uint32_t key, char c) {
        // Key and character are set separately, so a test can make them disagree, as Shift does.
        InputState input;
        input.keyDown = key;
        input.character[0] = c;
        box_->InsertInputText(input);
    }
    // The text is copied into the returned string before the temporary that GetPlainText returns
    // is released.
    std::string Text() const { return box_->GetPlainText().get(); }
    bool AllBold() const {
        for (RichTextRun* run = box_->GetFirstRun(); run != nullptr; run = run->next) {
            if ((run->flags & RUN_BOLD) == 0) return false;
        }
        // A box with no runs does not count as bold; otherwise an empty box would pass.
        return box_->GetFirstRun() != nullptr;
    }

    std::unique_ptr<framelab::Session> s_;
    CNumberInputEdit* box_ = nullptr;
};

// The key decides whether input is accepted, and the character is what gets inserted. Of the five,
// only the letter key is refused, so 1, 2, ! and 3 remain.
TEST_F(AmountBoxTest, TypesOnlyDigitKeysInBold) {
    Type(0x31, '1');
    Type(0x62, '2');   // the numeric pad's 2
    Type(0x41, 'a');   // a letter key
    Type(0x31, '!');   // Shift with the 1 key: the key counts
    Type(0x33, '3');
    EXPECT_EQ(Text(), "12!3");
    EXPECT_TRUE(AllBold());
}

TEST_F(AmountBoxTest, LimitsTheLength) {
    // The codes of the characters 1 to 9 are 0x31 to 0x39, the same as their digit keys, so one
    // value serves for both. The ninth finds the box full.
    for (char c : std::string("123456789")) Type(static_cast<uint32_t>(c), c);
    EXPECT_EQ(Text(), "12345678");
    // Removing run 0 takes away just the "1", which shows that each typed character has a run of
    // its own.
    box_->DeleteRunAt(0);
    EXPECT_EQ(Text(), "2345678");
    CNumberInputEdit* other = s_->Frame()->AddObject(std::make_unique<CNumberInputEdit>());
    other->Create(90, 16, 0x42000);
    other->SetMaxLength(8);
    // Text from the program obeys the limit as well: ten characters are cut to eight, not refused
    // as a whole.
    other->AppendText("1234567890");
    EXPECT_EQ(std::string(other->GetPlainText().get()), "12345678");
}

TEST_F(AmountBoxTest, WithoutTheTypingBitOnlyTheProgramFillsIt) {
    // Clears the one bit and keeps the others. If the key below were still accepted, the text
    // would become "142".
    box_->SetFlags(box_->GetFlags() & ~CNumberInputEdit::kTypes);
    Type(0x31, '1');
    InputState backspace;
    backspace.keyDown = 8;
    box_->AppendText("42");
    // Sent after the append so that there is something to delete; the text must still be "42".
    box_->OnKeyDown(backspace);
    EXPECT_EQ(Text(), "42");
    // With no flags at all the program can still append, but the new "7" is not bold, so AllBold
    // fails on that run.
    box_->SetFlags(0);
    box_->AppendText("7");
    EXPECT_EQ(Text(), "427");
    EXPECT_FALSE(AllBold());
}

TEST(RecentValuesTest, SevenValuesLeaveTheLastSix) {
    RecentValues values;
    std::vector<std::string> dropped;
    // Add returns the value it pushes out, and the seventh call pushes out "1", the oldest.
    for (const char* v : {"1", "2", "3", "4", "5", "6", "7"}) dropped.push_back(values.Add(v));
    EXPECT_EQ(values.Values(), (std::deque<std::string>{"2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(dropped.back(), "1");
    EXPECT_EQ(dropped.front(), "");
}

// The skinned boxes on the plain look, whose "InputBoxBkg" is a one-pixel
// border around a lighter fill: a box of any size keeps that border one
// pixel wide (corners and edges as the image has them, not scaled with the
// box) and shows the edit's background inside.
class SkinnedBoxTest : public AmountBoxTest {
protected:
    void SetUp() override {
        AmountBoxTest::SetUp();
        ImageRef image;
        s_->Frame()->GetImage(&image, "InputBoxBkg", 0);
        ASSERT_NE(image.descriptor, nullptr);
        imageWidth_ = image.width;
        CanvasObject* reference = s_->Frame()->CreateCanvas(image.width, image.height, 0xFF00FF);
        ASSERT_NE(reference, nullptr);
        // Drawn at the image's own size, so nothing is scaled and the two pixels read next are the
        // skin's true border and fill colours.
        reference->DrawImage(&image, 0, 0, image.width, image.height, 0, 1.0);
        border_ = reference->GetPixel(0, 0);
        fill_ = reference->GetPixel(1, 1);
        // With equal colours CheckSkin could not tell the border from the fill.
        ASSERT_NE(border_, fill_);
        imageHeight_ = image.height;
    }
    // Border on the outer ring, the image's fill on the next, the edit's
    // background inside; the first fault found, or empty.
    std::string CheckSkin(const CanvasObject& skin) const {
        const int w = skin.GetImageWidth(), h = skin.GetImageHeight();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool outer = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                // For a 30 x 12 skin the edit's area is x 2 to 27 and y 2 to 9. The outer ring is
                // x 0 or 29 and y 0 or 11, and the single ring between them must show the fill.
                const bool inner = x >= 2 && y >= 2 && x < w - 2 && y < h - 2;
                const uint32_t want = outer ? border_ : inner ? CInputBoxBlock::kEditBack : fill_;
                if (skin.GetPixel(x, y) != want)
                    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") of " + std::to_string(w) +
                           "x" + std::to_string(h);
            }
        }
        return {};
    }
    uint32_t border_ = 0, fill_ = 0;
    int imageWidth_ = 0, imageHeight_ = 0;
};

TEST_F(SkinnedBoxTest, TheBlockKeepsTheSkinsEdgesAtEverySizeAndCentresTheEdit) {
    struct Case {
        int width, height;  // asked; 0 takes the image's
    } cases[] = {{0, 0}, {150, 40}, {30, 12}};
    for (const Case& c : cases) {
        auto* block = s_->Frame()->AddObject(std::make_unique<CInputBoxBlock>());
        ASSERT_NE(block, nullptr);
        block->SetSize(c.width, c.height);
        // The size to expect: a 0 in the case stands for the image's own size in that direction.
        const int w = c.width > 0 ? c.width : imageWidth_, h = c.height > 0 ? c.height : imageHeight_;
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        ASSERT_NE(block->GetSkin(), nullptr);
        ASSERT_EQ(block->GetSkin()->GetImageWidth(), w);
        ASSERT_EQ(block->GetSkin()->GetImageHeight(), h);
        EXPECT_EQ(CheckSkin(*block->GetSkin()), "");
        ASSERT_NE(block->GetEdit(), nullptr);
        // Two pixels go on each side, one of border and one of fill: a 150 x 40 block has an edit
        // of 146 x 36.
        EXPECT_EQ(block->GetEdit()->GetWidth(), w - 4);
        EXPECT_EQ(block->GetEdit()->GetHeight(), h - 4);
        // The edit is four pixels smaller than the skin and yet has the same X and Y, because
        // positions here refer to the centre.
        EXPECT_EQ(block->GetEdit()->GetX(), block->GetSkin()->GetX());
        EXPECT_EQ(block->GetEdit()->GetY(), block->GetSkin()->GetY());
    }
    auto* block = s_->Frame()->AddObject(std::make_unique<CInputBoxBlock>());
    block->SetSize(-1, 30);  // refused: the image's size stays
    EXPECT_EQ(block->GetSkin()->GetImageWidth(), imageWidth_);
    block->SetText("12");
    // SetText on the block adds to what is there, so the two calls give "123"; Clear is what
    // empties it.
    block->SetText("3");
    EXPECT_EQ(block->GetText(), "123");
    block->Clear();
    EXPECT_EQ(block->GetText(), "");
}

TEST_F(SkinnedBoxTest, TheComboDrawsItsEndsAndListsTheLastSixValuesBelowItsButton) {
    for (int width : {0, 150, 40}) {
        auto* combo = s_->Frame()->AddObject(std::make_unique<CRecentValueCombo>());
        ASSERT_NE(combo, nullptr);
        combo->SetWidth(width);
        const int w = width > 0 ? width : imageWidth_;
        SCOPED_TRACE(w);
        ASSERT_NE(combo->GetSkin(), nullptr);
        ASSERT_EQ(combo->GetSkin()->GetImageWidth(), w);
        EXPECT_EQ(CheckSkin(*combo->GetSkin()), "");
        const ButtonControl* button = combo->GetDropButton();
        ASSERT_NE(button, nullptr);
        // With a button 20 wide and the skin's right edge at 150, the button's X is 150 - 10 + 1 =
        // 141.
        EXPECT_EQ(button->GetX(), combo->GetSkin()->GetRight() - button->GetWidth() / 2 + 1);
        // The edit gives up the button's full width: 150 with a button of 20 leaves 130.
        EXPECT_EQ(combo->GetEdit()->GetWidth(), w - button->GetWidth());
    }

    auto* combo = s_->Frame()->AddObject(std::make_unique<CRecentValueCombo>());
    combo->SetWidth(120);
    combo->ToggleList();  // nothing entered yet: no list
    EXPECT_EQ(combo->GetList(), nullptr);
    for (const char* value : {"1", "2", "3", "4", "5", "6", "7"}) combo->AddRecentValue(value);
    CRecentValueList* list = combo->GetList();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> items;
    // GetItemAt gives null past the last item, which ends the loop.
    for (size_t i = 0; list->GetItemAt(i) != nullptr; ++i) items.push_back(list->GetItemAt(i)->GetText());
    EXPECT_EQ(items, (std::vector<std::string>{"2", "3", "4", "5", "6", "7"}));
    // Adding values creates the list but must not open it.
    EXPECT_FALSE(list->IsShown());

    // The drop-down button opens it hanging from the button's bottom right; again closes it.
    combo->GetDropButton()->SendClick();
    ASSERT_TRUE(list->IsShown());
    EXPECT_EQ(list->GetRight(), combo->GetDropButton()->GetRight());
    EXPECT_EQ(list->GetTop(), combo->GetDropButton()->GetBottom());
    combo->GetDropButton()->SendClick();
    EXPECT_FALSE(list->IsShown());

    // A chosen value replaces the text, in bold, and the list closes.
    combo->SetText("99");
    combo->ToggleList();
    // The list holds 2 to 7, so index 2 is "4".
    const MenuItem* four = list->GetItemAt(2);
    ASSERT_NE(four, nullptr);
    // Hands the item's click message straight to the combo, without a mouse. The old "99" must be
    // gone afterwards; appending would leave "994".
    combo->OnEvent(four->GetClickMessage());
    EXPECT_EQ(combo->GetText(), "4");
    EXPECT_FALSE(list->IsShown());
    // The loop cannot pass by finding nothing, since the text was just checked to be "4".
    for (RichTextRun* run = combo->GetEdit()->GetFirstRun(); run != nullptr; run = run->next)
        EXPECT_NE(run->flags & RUN_BOLD, 0u);
}

}  // namespace
