/*
 * Checks a number drawn from a strip of digit images: its width, its suffix and its animated
 * count. The fixture shows a left-anchored display with ten frames of 8 x 12, so widths can be
 * worked out as 8 for each byte of text. The counting tests step the rig's time and sample the
 * value between steps.
 */
#include <gtest/gtest.h>

#include "engine/CanvasObject.h"
#include "engine/controls/NumberDisplay.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

class NumberDisplayTest : public WidgetTest {
protected:
    NumberDisplayTest() {
        rig_.AddImage("digits", display_test::MakeImage(8, 12, 10));
        number_ = rig_.scene->AddObject(std::make_unique<NumberDisplay>());
        number_->CreateDigits("digits", SFT_ANCHOR_LEFT);
        number_->MoveTo(100, 100);
        number_->Show();
        Settle();
    }
    NumberDisplay* number_ = nullptr;
};

TEST_F(NumberDisplayTest, DigitsAreOneFrameWideAndAMissingGlyphLeavesAHalfCell) {
    EXPECT_EQ(number_->GetGlyphCount(), 10u);
    number_->SetValue(-12);
    // Three characters of 8 each; the "-" takes its 8 although the strip has no glyph for it.
    EXPECT_EQ(number_->GetCanvas()->GetWidth(), 24.0);
    // Anchored at its left edge: the text grows to the right of (100, 100).
    EXPECT_EQ(number_->GetCanvas()->GetLeft(), 100.0);
    // The "-" cell is empty, the "1" cell holds frame 1 (red channel 1).
    EXPECT_EQ(number_->GetCanvas()->GetPixelAlpha(3, 5), 0u);
    EXPECT_NE(number_->GetCanvas()->GetPixelAlpha(11, 5), 0u);
}

TEST_F(NumberDisplayTest, SuffixShowsFromTheNextRefresh) {
    number_->SetValue(5);
    number_->SetSuffix("\xB7\xD6");  // one double-byte character, no glyph: a whole cell
    EXPECT_EQ(number_->GetCanvas()->GetWidth(), 8.0);
    number_->AddValue(1);
    // The value 6 takes 8 and the two-byte suffix 16; SetSuffix alone left the width at 8.
    EXPECT_EQ(number_->GetCanvas()->GetWidth(), 8.0 + 16.0);
    number_->ClearSuffix();
    EXPECT_EQ(number_->GetCanvas()->GetWidth(), 8.0);
}

TEST_F(NumberDisplayTest, CountsByTheStepThenCompletesOnce) {
    struct Case {
        int32_t step;
        std::vector<int32_t> shown;
    };
    // The last step is cut short to land on 10, step 0 counts as 1, and a negative step counts by
    // its size.
    const Case cases[] = {{3, {3, 6, 9, 10}}, {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {-3, {3, 6, 9, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        number_->SetValue(0);
        const EngineMessage done(rig_.owner->GetId(), 8001);
        EXPECT_NE(number_->CountTo(10, c.step, 0, &done), 0u);
        std::vector<int32_t> shown;
        // Polling goes on after the target is reached, since fewer than 20 values appear, so an
        // overshoot or a second completion message would still be seen.
        for (int i = 0; i < 400 && shown.size() < 20; ++i) {
            rig_.Wait(5);
            if (shown.empty() ? number_->GetValue() != 0 : number_->GetValue() != shown.back())
                shown.push_back(number_->GetValue());
        }
        EXPECT_EQ(shown, c.shown);
        const auto lines = rig_.TakeMessages();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("message 8001"), std::string::npos);
    }
}

TEST_F(NumberDisplayTest, StopCountingEndsTheCount) {
    number_->SetValue(0);
    number_->CountTo(100, 1, 0, nullptr);
    rig_.Wait(100);
    number_->StopCounting();
    rig_.Wait(10);
    // Read only after a short wait, so that a step already due at the stop does not count as a
    // change.
    const int32_t stopped = number_->GetValue();
    rig_.Wait(300);
    EXPECT_EQ(number_->GetValue(), stopped);
    EXPECT_LT(stopped, 100);
}

}  // namespace
