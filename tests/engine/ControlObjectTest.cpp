/*
 * Tests how a control hands its queries and its input state to a body object attached with
 * SetBody, where the link flags choose which queries the body answers. The fixture puts control
 * and body at different places with different sizes, so a returned number shows which of the two
 * gave it. Events reach a shared trace, which the enable test reads to check delivery and order. A
 * last test, without the fixture, covers layout on SetRect and the base class of panels and
 * sprites.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/ControlObject.h"
#include "engine/ObjectModule.h"
#include "engine/PanelObject.h"
#include "engine/SpriteObject.h"
#include "tests/engine/EngineRecorders.h"
#include "tests/fixtures/TempDir.h"

namespace {

using engine_test::EngineRig;
using engine_test::RecordingObject;

// The answer 7 is a marker: a caller that returns it must have gone through this OnEvent.
class RecordingControl : public ControlObject {
public:
    explicit RecordingControl(engine_test::Trace& trace) : trace_(trace) {}
    int OnEvent(const EngineMessage& m) override {
        trace_.Add("control OnEvent " + std::to_string(m.code));
        return 7;
    }

private:
    engine_test::Trace& trace_;
};

class ControlObjectTest : public ::testing::Test {
protected:
    // The trace is cleared last, so a test sees just the events it causes and not those of the
    // setup.
    ControlObjectTest() {
        control_ = rig_.module->Register(std::make_unique<RecordingControl>(rig_.trace), nullptr);
        control_->SetSize(4, 4);
        control_->MoveTo(500, 500);
        control_->Show();
        body_ = rig_.Add("body", 100, 200, 30, 20);
        rig_.trace.Clear();
    }

    testing_support::ScopedProgramDir dir_;
    testing_support::ScopedManualClock clock_;
    EngineRig rig_{*clock_};
    RecordingControl* control_ = nullptr;
    RecordingObject* body_ = nullptr;
};

TEST_F(ControlObjectTest, WithoutABodyTheControlAnswersItself) {
    EXPECT_EQ(control_->GetTypeId(), 4);
    EXPECT_EQ(control_->GetBody(), control_);
    EXPECT_EQ(control_->GetX(), 500.0);
    EXPECT_EQ(control_->GetWidth(), 4.0);
    EXPECT_TRUE(control_->HitTest(500, 500));
    EXPECT_FALSE(control_->HitTest(100, 200));
}

// Which queries the body answers for two sets of link flags.
TEST_F(ControlObjectTest, LinkFlagsDecideWhatTheBodyAnswers) {
    struct Case {
        uint32_t flags;
        bool position, size, leftTop, hit;
    };
    const Case cases[] = {
        {LINK_MOVE | LINK_EXTENT, true, true, false, true},
        {LINK_EXTENT, false, true, false, false},
        {LINK_MOVE | LINK_SCALE, true, false, true, false},
    };
    for (const Case& c : cases) {
        // The same body is attached again with new flags on each turn, so the flags of the turn
        // before must not linger.
        control_->SetBody(body_, c.flags);
        SCOPED_TRACE(c.flags);
        // The body moves with the control only when linked to: put it back where it was.
        body_->MoveTo(100, 200);
        EXPECT_EQ(control_->GetX() == 100.0 && control_->GetY() == 200.0, c.position);
        EXPECT_EQ(control_->GetWidth() == 30.0 && control_->GetHeight() == 20.0, c.size);
        // 85 is the body's left edge: its centre x of 100 minus half its width of 30. The
        // LINK_EXTENT rows expect the body's width but not this edge.
        EXPECT_EQ(control_->GetLeft() == 85.0, c.leftTop);
        EXPECT_EQ(control_->HitTest(100, 200), c.hit);
        EXPECT_EQ(control_->GetChildLinkFlags(body_->GetId()), c.flags | LINK_BINDINGS);
    }
}

TEST_F(ControlObjectTest, ASecondBodyReplacesTheFirst) {
    RecordingObject* other = rig_.Add("other", 10, 10, 5, 5);
    control_->SetBody(body_, LINK_MOVE);
    control_->SetBody(other, LINK_MOVE);
    EXPECT_EQ(control_->GetBody(), other);
    EXPECT_EQ(control_->GetChildCount(), 1u);
    // The qualified name calls the SceneObject version directly, whatever ControlObject declares
    // under that name.
    EXPECT_FALSE(control_->SceneObject::HasChild(body_->GetId()));
    EXPECT_TRUE(control_->SceneObject::HasChild(other->GetId()));
    EXPECT_EQ(body_->GetOwner(), nullptr);
    EXPECT_TRUE(control_->IsHitTransparent());  // the body is hit instead
}

TEST_F(ControlObjectTest, DisablingTurnsTheBodysInputOffAndTellsTheControlAtOnce) {
    control_->SetBody(body_, LINK_MOVE);
    // Input is switched on first, so that finding it off below proves a change.
    body_->EnableInput(1);
    // 7 comes from RecordingControl::OnEvent, so the event must be delivered inside the call and
    // not posted for later.
    EXPECT_EQ(control_->SetEnabled(0), 7);
    EXPECT_FALSE(body_->IsInputEnabled());
    EXPECT_FALSE(control_->IsInputEnabled());
    ASSERT_EQ(rig_.trace.Lines().size(), 1u);
    EXPECT_NE(rig_.trace.Lines()[0].find("control OnEvent " + std::to_string(EVT_DISABLED)), std::string::npos);
    control_->SetEnabled(1);
    EXPECT_TRUE(body_->IsInputEnabled());
    EXPECT_NE(rig_.trace.Lines().back().find(std::to_string(EVT_ENABLED)), std::string::npos);
}

class CountingPanel : public PanelObject {
public:
    void OnLayout() override { ++layouts; }
    int layouts = 0;
};

TEST(PanelObjectHooks, SetRectLaysOutOnceAndPanelsAndSpritesAreEngineObjects) {
    CountingPanel panel;
    const Rect r{1, 2, 30, 40};
    panel.SetRect(&r);
    EXPECT_EQ(panel.layouts, 1);
    Rect out;
    panel.GetRect(&out);
    EXPECT_EQ(out.right, 30);
    EXPECT_EQ(panel.GetTypeId(), 1);
    // This conversion compiles only while PanelObject derives publicly from EngineObject. The
    // panel was not registered anywhere, hence the answer for a missing core.
    EngineObject* asEngine = &panel;
    EXPECT_EQ(asEngine->GetIntSetting(5), -2);  // no core yet
    SpriteObject sprite;
    EXPECT_EQ(static_cast<EngineObject&>(sprite).GetMinActionInterval(), 30u);
}

}  // namespace
