// The amount input: digit keys only, bold text, its length limit, and the
// recent values of the combo.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/controls/RichTextMarkupStyle.h"
#include "frame/ui/AmountBox.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

class AmountBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        framelab::Options options;
        options.programDir = TRVK_PLAIN_SKIN_HOME;
        options.isNullBackend = true;
        s_ = std::make_unique<framelab::Session>(options);
        std::string error;
        ASSERT_TRUE(s_->Start(error)) << error;
        box_ = s_->Frame()->AddObject(std::make_unique<CNumberInputEdit>());
        ASSERT_NE(box_, nullptr);
        box_->Create(90, 16, 0x42000);
        box_->SetMaxLength(8);
        box_->Focus();
    }
    // A character as a key produced it.
    void Type(uint32_t key, char c) {
        InputState input;
        input.keyDown = key;
        input.character[0] = c;
        box_->InsertInputText(input);
    }
    std::string Text() const { return box_->GetPlainText().get(); }
    bool AllBold() const {
        for (RichTextRun* run = box_->GetFirstRun(); run != nullptr; run = run->next) {
            if ((run->flags & RUN_BOLD) == 0) return false;
        }
        return box_->GetFirstRun() != nullptr;
    }

    std::unique_ptr<framelab::Session> s_;
    CNumberInputEdit* box_ = nullptr;
};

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
    for (char c : std::string("123456789")) Type(static_cast<uint32_t>(c), c);
    EXPECT_EQ(Text(), "12345678");
    box_->DeleteRunAt(0);
    EXPECT_EQ(Text(), "2345678");
    CNumberInputEdit* other = s_->Frame()->AddObject(std::make_unique<CNumberInputEdit>());
    other->Create(90, 16, 0x42000);
    other->SetMaxLength(8);
    other->AppendText("1234567890");
    EXPECT_EQ(std::string(other->GetPlainText().get()), "12345678");
}

TEST_F(AmountBoxTest, WithoutTheTypingBitOnlyTheProgramFillsIt) {
    box_->SetFlags(box_->GetFlags() & ~CNumberInputEdit::kTypes);
    Type(0x31, '1');
    InputState backspace;
    backspace.keyDown = 8;
    box_->AppendText("42");
    box_->OnKeyDown(backspace);
    EXPECT_EQ(Text(), "42");
    box_->SetFlags(0);
    box_->AppendText("7");
    EXPECT_EQ(Text(), "427");
    EXPECT_FALSE(AllBold());
}

TEST(RecentValuesTest, SevenValuesLeaveTheLastSix) {
    RecentValues values;
    std::vector<std::string> dropped;
    for (const char* v : {"1", "2", "3", "4", "5", "6", "7"}) dropped.push_back(values.Add(v));
    EXPECT_EQ(values.Values(), (std::vector<std::string>{"2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(dropped.back(), "1");
    EXPECT_EQ(dropped.front(), "");
}

}  // namespace
