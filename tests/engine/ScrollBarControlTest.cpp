/*
 * Checks the scroll bar in two stages: first the plain functions that turn scroll values into
 * thumb geometry and mouse positions back into scroll values, then a live control driven by
 * simulated mouse input. The scroll values are a position, the visible amount and the total, so
 * the position runs from 0 to total minus visible. In the control tests a target object records
 * what the bar reports. Changes made by the user are reported, while SetScroll calls from the
 * owner are not, which keeps the owner from hearing its own updates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/ScrollBarControl.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

TEST(ScrollThumbLayout, LengthAndPlacementAlongTheTrack) {
    struct Case {
        const char* label;
        double position, visible, total;
        double length, top;  // thumb length and its start on a track from 0 to 100
    };
    // The thumb's share of the track equals the visible share: 100 * 50 / 200 = 25. With 50 of
    // 10000 that would be 0.5, so the minimum of 15 applies. The start is the room left times the
    // scrolled share: 75 * 150 / 300 = 37.5.
    const Case cases[] = {
        {"a quarter visible", 0, 50, 200, 25, 1},
        {"the minimum length", 0, 50, 10000, 15, 1},
        {"position 0 sits one pixel below the top", 0, 100, 400, 25, 1},
        {"the last position puts the bottom on the track's bottom", 300, 100, 400, 25, 75},
        {"halfway", 150, 100, 400, 25, 37.5},
        {"all visible fills the track", 0, 200, 200, 100, 0},
        {"more visible than there is fills it too", 40, 300, 200, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ScrollThumb t = LayoutScrollThumb(0, 100, c.position, c.visible, c.total, 15);
        EXPECT_FALSE(std::isnan(t.centre));
        EXPECT_DOUBLE_EQ(t.length, c.length);
        EXPECT_DOUBLE_EQ(t.centre - t.length / 2, c.top);
        EXPECT_LE(t.centre + t.length / 2, 100.0);
    }
    // A track shorter than the minimum thumb: the thumb is the track, position 0.
    const ScrollThumb small = LayoutScrollThumb(10, 8, 5, 10, 100, 15);
    // The track starts at 10 and is 8 long, so the thumb covers it whole and its centre is 10 + 4
    // = 14. With nowhere to move, the position passed as 5 comes back as 0.
    EXPECT_DOUBLE_EQ(small.length, 8);
    EXPECT_DOUBLE_EQ(small.centre, 14);
    EXPECT_DOUBLE_EQ(small.position, 0);
}

// A drag adds the mouse distance to the thumb's start and scales by 300 / 75 = 4 units per pixel:
// (1 + 10) * 4 = 44. Results are held within 0 to 300, so 100 * 4 = 400 becomes 300.
TEST(ScrollThumbLayout, DragAndPressPositions) {
    // Thumb of 25 on a track 0..100 with 400/100: 75 px of room for 300 units.
    EXPECT_DOUBLE_EQ(ScrollDragPosition(1, 10, 0, 100, 25, 100, 400), 44);
    EXPECT_DOUBLE_EQ(ScrollDragPosition(70, 30, 0, 100, 25, 100, 400), 300);
    EXPECT_DOUBLE_EQ(ScrollDragPosition(1, -30, 0, 100, 25, 100, 400), 0);
    EXPECT_DOUBLE_EQ(ScrollDragPosition(0, 10, 0, 100, 100, 200, 200), 0) << "no room: no division by zero";

    double p = -1;
    // A press scales over the whole track rather than the thumb's room: 75 * 400 / 100 = 300. The
    // track's end would give 400 and is cut to 300, and 30.9 gives 123.6, which drops to 123.
    ASSERT_TRUE(ScrollPressPosition(75, 0, 100, 100, 400, p));
    EXPECT_DOUBLE_EQ(p, 300);
    ASSERT_TRUE(ScrollPressPosition(100, 0, 100, 100, 400, p));
    EXPECT_DOUBLE_EQ(p, 300);
    ASSERT_TRUE(ScrollPressPosition(30.9, 0, 100, 100, 400, p));
    EXPECT_DOUBLE_EQ(p, 123) << "whole units";
    ASSERT_TRUE(ScrollPressPosition(50, 0, 100, 300, 200, p));
    EXPECT_DOUBLE_EQ(p, 0);
    EXPECT_FALSE(ScrollPressPosition(0, 0, 0, 100, 400, p)) << "a track of no length takes no press";
}

// Keeps the three values of every EVT_SCROLL_CHANGED while they are valid.
class ScrollTarget : public EngineObject {
public:
    int OnEvent(const EngineMessage& m) override {
        if (m.code == EVT_SCROLL_CHANGED) {
            // The message holds only the address of three doubles: position, visible and total.
            // They are copied here because the pointer is not to be relied on after the handler
            // returns.
            const auto* v = reinterpret_cast<const double*>(m.param1);
            changes.push_back({v[0], v[1], v[2]});
        } else {
            codes.push_back(m.code);
        }
        return 1;
    }
    std::vector<std::vector<double>> changes;
    std::vector<uint32_t> codes;
};

class ScrollBarControlTest : public WidgetTest {
protected:
    ScrollBarControlTest() {
        target_ = rig_.scene->AddObject(std::make_unique<ScrollTarget>());
        bar_ = rig_.scene->AddObject(std::make_unique<ScrollBarControl>());
        // A vertical bar 16 x 100 whose track runs from y 50 to 150.
        bar_->Create(target_->GetId(), 16, 100, 1, 0);
        // MoveTo sets the centre, so a length of 100 around y 100 gives the track from 50 to 150
        // that the mouse coordinates below depend on.
        bar_->MoveTo(200, 100);
        bar_->Show();
        bar_->SetScroll(0, 100, 400, 10);
        rig_.Wait(20);
    }
    void Move(int x, int y) { rig_.Move(x, y); }
    void Down(int x, int y) { rig_.Down(x, y); }
    void Up(int x, int y) { rig_.Up(x, y); }
    ImageRef Arrow() { return rig_.AddImage("arrow", lab::MakeButtonImage(16, 12)); }

    // The scene owns both objects through the unique pointers passed to AddObject; these pointers
    // only observe them and must not be deleted.
    ScrollTarget* target_ = nullptr;
    ScrollBarControl* bar_ = nullptr;
};

TEST_F(ScrollBarControlTest, CreatedLaidOutAndOnlyUserChangesReported) {
    EXPECT_EQ(bar_->GetTypeId(), 4);
    EXPECT_EQ(bar_->GetBody(), bar_->GetTrack());
    EXPECT_EQ(bar_->GetThumbLength(), 25);
    EXPECT_DOUBLE_EQ(bar_->GetThumb()->GetTop(), 51);
    EXPECT_EQ(bar_->GetLineStep(), 10);
    bar_->SetScroll(300, 100, 400, -1.0);
    EXPECT_DOUBLE_EQ(bar_->GetThumb()->GetBottom(), 150);
    EXPECT_EQ(bar_->GetLineStep(), 10) << "-1 keeps the step";
    rig_.Wait(20);
    EXPECT_TRUE(target_->changes.empty()) << "the owner's own changes are not reported";
}

TEST_F(ScrollBarControlTest, TrackPressJumpsAndReportsAtOnce) {
    // y 125 is 75 into the track and clear of the thumb, which ends at 76: 75 * 400 / 100 = 300.
    // The report is checked without a wait, so it must arrive during the press itself.
    Move(200, 125);
    Down(200, 125);
    ASSERT_EQ(target_->changes.size(), 1u);
    EXPECT_EQ(target_->changes[0], (std::vector<double>{300, 100, 400}));
    Up(200, 125);
    bar_->SetScroll(0, 100, 400, -1.0);
    Move(200, 149);
    // 99 pixels into the track would give 396, which is cut to the last position, 300.
    Down(200, 149);
    ASSERT_EQ(target_->changes.size(), 2u);
    EXPECT_EQ(target_->changes[1][0], 300);
}

TEST_F(ScrollBarControlTest, ThumbFramesAndDragInsideTheTrackOnly) {
    const ImageRef thumb = rig_.AddImage("thumb", lab::MakeButtonImage(16, 30, 3));
    bar_->SetThumbImage(thumb);
    bar_->SetScroll(0, 100, 400, -1.0);
    rig_.Wait(10);
    // The thumb covers y 51 to 76, so 60 grabs it. It starts one pixel into the track, which is
    // why a drag of 30 counts as 31 * 4 = 124 and not 120.
    Move(200, 60);
    Down(200, 60);
    EXPECT_TRUE(target_->changes.empty()) << "a press on the thumb is no track press";
    Move(200, 90);  // 30 px of 75 px room
    ASSERT_FALSE(target_->changes.empty());
    // (thumb top 51 + 30 - track top 50) x 300 / 75
    EXPECT_DOUBLE_EQ(target_->changes.back()[0], 124);
    EXPECT_DOUBLE_EQ(bar_->GetPosition(), 124);
    const size_t reported = target_->changes.size();
    Move(200, 30);  // above the track: nothing moves
    Move(200, 10);
    EXPECT_EQ(target_->changes.size(), reported);
    EXPECT_DOUBLE_EQ(bar_->GetPosition(), 124);
    Up(200, 10);
}

TEST_F(ScrollBarControlTest, ArrowsSitOutsideTheTrackAndSendTheirCodes) {
    bar_->CreateLeftButton(Arrow());
    EXPECT_EQ(bar_->GetFirstArrow(), nullptr) << "no left arrow on a vertical bar";
    bar_->CreateUpButton(Arrow());
    bar_->CreateDownButton(Arrow());
    ASSERT_NE(bar_->GetFirstArrow(), nullptr);
    ASSERT_NE(bar_->GetSecondArrow(), nullptr);
    EXPECT_DOUBLE_EQ(bar_->GetFirstArrow()->GetBottom(), 50);
    EXPECT_DOUBLE_EQ(bar_->GetSecondArrow()->GetTop(), 150);
    EXPECT_EQ(bar_->GetTotalLength(), 124);
    rig_.Wait(10);
    // The lower arrow is 12 high and spans 150 to 162, so 156 is its middle. The click sends a
    // code only; scrolling by a step is left to the owner.
    Move(200, 144 + 12);
    Down(200, 144 + 12);
    Up(200, 144 + 12);
    EXPECT_EQ(target_->codes, std::vector<uint32_t>{EVT_SCROLL_DOWN});
    EXPECT_EQ(bar_->GetPosition(), 0) << "the arrow does not move the bar itself";

    // SetSize counts the arrows; no larger than both changes nothing.
    bar_->SetSize(16, 24);
    // The two arrows take 12 + 12 = 24, which would leave no track, so the old length stays. At
    // 224 the track gets 200 and the thumb 200 * 100 / 400 = 50.
    EXPECT_DOUBLE_EQ(bar_->GetTrack()->GetHeight(), 100);
    bar_->SetSize(16, 224);
    EXPECT_DOUBLE_EQ(bar_->GetTrack()->GetHeight(), 200);
    EXPECT_EQ(bar_->GetThumbLength(), 50);
}

TEST_F(ScrollBarControlTest, NothingChangesForTotalZeroAndAllVisibleFillsTheTrack) {
    const double top = bar_->GetThumb()->GetTop();
    bar_->SetScroll(0, 0, 0, -1.0);
    EXPECT_DOUBLE_EQ(bar_->GetThumb()->GetTop(), top);
    bar_->SetScroll(0, 400, 400, -1.0);
    EXPECT_EQ(bar_->GetThumbLength(), 100);
    EXPECT_DOUBLE_EQ(bar_->GetThumb()->GetTop(), 50);
    EXPECT_DOUBLE_EQ(bar_->GetPosition(), 0);
    Move(200, 100);
    Down(200, 100);
    Move(200, 120);
    // With no room to scroll, a press and drag may or may not report, but a reported position has
    // to be 0.
    for (const auto& c : target_->changes) EXPECT_EQ(c[0], 0);
}

TEST_F(ScrollBarControlTest, HorizontalBarRunsAlongX) {
    ScrollBarControl* bar = rig_.scene->AddObject(std::make_unique<ScrollBarControl>());
    bar->Create(target_->GetId(), 200, 16, 0, 0);
    bar->MoveTo(400, 300);
    bar->Show();
    bar->SetScroll(0, 50, 200, -1.0);
    EXPECT_EQ(bar->GetThumbLength(), 50);
    EXPECT_DOUBLE_EQ(bar->GetThumb()->GetLeft(), 301);
    bar->CreateUpButton(Arrow());
    EXPECT_EQ(bar->GetFirstArrow(), nullptr);
    rig_.Wait(10);
    // The bar is 200 wide around x 400, so its track runs from 300 to 500. Pressing at 450 gives
    // 150 * 200 / 200 = 150, which is also the last position, 200 - 50.
    Move(450, 300);
    Down(450, 300);
    ASSERT_EQ(target_->changes.size(), 1u);
    EXPECT_EQ(target_->changes[0][0], 150);
}

}  // namespace
