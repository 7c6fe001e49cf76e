/*
 * Drives a progress bar in a test scene with simulated time and mouse input, and checks its
 * position, fill pixels, head and outgoing messages. The fixture puts one 200-pixel bar and a
 * listener object in the same scene; messages addressed to the listener's id end up in its
 * vectors, which the tests read afterwards. The bar starts without a head or dragging, so tests
 * that need either call AddHead first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ProgressBar.h"
#include "engine/controls/ScrollBarControl.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

constexpr uint32_t kDone = 6001;

// Keeps the values the bar reports while they are valid.
class ValueTarget : public EngineObject {
public:
    // Both bar messages carry a pointer to doubles in param1, so the number is copied out during
    // the call. For a scroll the first double is kept, the head's offset in pixels from the bar's
    // left end.
    int OnEvent(const EngineMessage& m) override {
        if (m.code == EVT_VALUE_CHOSEN) chosen.push_back(*reinterpret_cast<const double*>(m.param1));
        if (m.code == EVT_SCROLL_CHANGED) offsets.push_back(reinterpret_cast<const double*>(m.param1)[0]);
        if (m.code == kDone) done.push_back(GetTime());
        return 1;
    }
    std::vector<double> chosen;
    std::vector<double> offsets;
    std::vector<uint32_t> done;
};

class ProgressBarTest : public WidgetTest {
protected:
    ProgressBarTest() {
        target_ = rig_.scene->AddObject(std::make_unique<ValueTarget>());
        bar_ = rig_.scene->AddObject(std::make_unique<ProgressBar>());
        // A 200 x 20 bar centred at (300, 200): the fill runs from x 200 to 400.
        const ImageRef back = rig_.AddImage("pbback", lab::MakeButtonImage(200, 20, 1));
        const ImageRef fill = rig_.AddImage("pbfill", lab::MakeButtonImage(200, 20, 1));
        bar_->Create(back, fill, 0.0);
        bar_->MoveTo(300, 200);
        bar_->Show();
        bar_->Redraw();
        Settle();
    }
    // Columns of the fill canvas that hold fill pixels.
    int FilledColumns() {
        // Samples a single row, y 10 of 20, so a column counts as filled when that one pixel has
        // any alpha.
        CanvasObject* fill = bar_->GetFillCanvas();
        int n = 0;
        for (int x = 0; x < fill->GetImageWidth(); ++x) n += fill->GetPixelAlpha(x, 10) != 0;
        return n;
    }
    void AddHead() {
        bar_->SetHead(rig_.AddImage("pbhead", lab::MakeButtonImage(10, 20, 2)), target_->GetId());
        bar_->SetDraggable(1);
        Settle();
    }

    ValueTarget* target_ = nullptr;
    ProgressBar* bar_ = nullptr;
};

TEST_F(ProgressBarTest, PositionsAreClampedAndShownAsTheFillsLeftPart) {
    struct Case {
        double set, position;
        int columns;
    };
    // Columns are the clamped position times the width of 200: 0.5 gives 100, and 1.5 is cut to
    // 1.0 and gives 200. The head stands at the fill's right edge, so 0.5 puts it at x 300.
    const Case cases[] = {{0.0, 0.0, 0}, {0.5, 0.5, 100}, {1.5, 1.0, 200}, {-0.2, 0.0, 0}};
    AddHead();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        bar_->SetPosition(c.set);
        EXPECT_DOUBLE_EQ(bar_->GetPosition(), c.position);
        EXPECT_EQ(FilledColumns(), c.columns);
        EXPECT_DOUBLE_EQ(bar_->GetHeadSprite()->GetX(), 200 + c.columns);
    }
}

TEST_F(ProgressBarTest, AnimationReachesItsTargetExactlyThenSendsOnce) {
    const EngineMessage done(target_->GetId(), kDone, 0, 0);
    bar_->AnimateTo(0.5, 0.1, 100, &done);
    // Four ticks of 0.1 fit into 450 ms, which gives 0.4; the tolerance absorbs the rounding of
    // repeated addition.
    rig_.Wait(450);
    EXPECT_NEAR(bar_->GetPosition(), 0.4, 1e-9);
    EXPECT_TRUE(target_->done.empty());
    rig_.Wait(150);  // the fifth tick lands on 0.5 exactly, the sixth finishes
    // Time for further ticks, so that a second finishing message would show up in the count.
    rig_.Wait(500);
    EXPECT_EQ(bar_->GetPosition(), 0.5);
    EXPECT_EQ(target_->done.size(), 1u);
}

TEST_F(ProgressBarTest, ASecondAnimationReplacesTheFirst) {
    bar_->AnimateTo(1.0, 0.1, 100, nullptr);
    rig_.Wait(200);
    const EngineMessage done(target_->GetId(), kDone, 0, 0);
    // The bar has climbed to about 0.2 by now, so going back by 0.05 a tick takes some four ticks,
    // well inside the wait below. The first animation had no message, so the one counted belongs
    // to this call.
    bar_->AnimateTo(0.0, 0.05, 100, &done);
    rig_.Wait(2000);
    EXPECT_EQ(bar_->GetPosition(), 0.0) << "the first animation's ticks no longer move it";
    EXPECT_EQ(target_->done.size(), 1u);
}

TEST_F(ProgressBarTest, PressChoosesAtOnceAndDragStopsAtTheEnds) {
    AddHead();
    rig_.Move(350, 205);
    rig_.Down(350, 205);
    ASSERT_EQ(target_->chosen.size(), 1u);
    // The press lies 150 pixels into the bar, and 150 / 200 = 0.75.
    EXPECT_DOUBLE_EQ(target_->chosen[0], 0.75);
    rig_.Up(350, 205);
    target_->chosen.clear();

    // The head now sits at x 350: drag it far past the right end.
    rig_.Move(350, 200);
    rig_.Down(350, 200);
    // Drops whatever the press reported, so the count checked after the release covers the drag
    // and the release alone.
    target_->chosen.clear();
    rig_.Move(380, 200);
    EXPECT_TRUE(bar_->IsDragging());
    bar_->SetPosition(0.1);
    EXPECT_GT(bar_->GetPosition(), 0.75) << "SetPosition is ignored while dragging";
    // The bar ends at x 400, so this point is 200 pixels too far; the position stops at 1.0 and
    // the offset at the full width of 200.
    rig_.Move(600, 200);
    EXPECT_EQ(bar_->GetPosition(), 1.0);
    ASSERT_FALSE(target_->offsets.empty());
    EXPECT_EQ(target_->offsets.back(), 200);
    rig_.Up(700, 300);  // released away from the head: the drag ends all the same
    EXPECT_FALSE(bar_->IsDragging());
    ASSERT_EQ(target_->chosen.size(), 1u);
    EXPECT_EQ(target_->chosen[0], 1.0);
    bar_->SetPosition(0.25);
    EXPECT_EQ(bar_->GetPosition(), 0.25);
}

TEST_F(ProgressBarTest, LabelFitsTheBarAndASizeAppliesToOneTextOnly) {
    CanvasObject* label = bar_->GetLabel();
    ASSERT_NE(label, nullptr);
    FontState font;
    label->GetFontState(font);
    // 20 * 2 / 3 is 13.33, cut to 13, and the smaller of that and the default is used.
    EXPECT_EQ(font.size, 13) << "two thirds of 20 is below the default 14";
    bar_->SetLabel("50%", 0xffffff, 18);
    label->GetFontState(font);
    EXPECT_EQ(font.size, 13);
    EXPECT_EQ(bar_->GetLabel(), label);
}

}  // namespace
