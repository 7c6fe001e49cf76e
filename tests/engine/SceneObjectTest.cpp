/*
 * Checks how scene objects hold position, size, z, layer, clipping and event bindings, and how an
 * owner hands its changes on to attached children. Most tests use bare objects that belong to no
 * scene and have id 0; the fixture near the end registers objects in a rig for the cursor and
 * z-order cases. The owner keeps link flags for each child, and these choose which changes pass
 * on. Moves and z pass on as differences and sizes as ratios, so several tests place the child
 * after the owner to start from known values.
 */
#include "engine/SceneObject.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/EngineRecorders.h"
#include "tests/fixtures/TempDir.h"

namespace {

using engine_test::EngineRig;
using engine_test::FakeImage;
using testing_support::ScopedManualClock;
using testing_support::ScopedProgramDir;

// The child is declared last, so it is destroyed first, while its owner still exists.
struct Pair {
    SceneObject owner;
    SceneObject child;
    explicit Pair(uint32_t flags) { owner.AttachChild(&child, flags); }
};

TEST(SceneObject, NewObjectIsHiddenOffTheViewAndUnregistered) {
    SceneObject o;
    EXPECT_EQ(o.GetX(), -100000.0);
    EXPECT_EQ(o.GetY(), -100000.0);
    EXPECT_EQ(o.GetAlpha(), 1.0);
    EXPECT_FALSE(o.IsShown());
    EXPECT_EQ(o.GetLayer(), 0u);
    EXPECT_EQ(o.GetId(), 0u);
    EXPECT_FALSE(o.IsRegistered());
    EXPECT_EQ(o.GetTypeId(), 1);
    EXPECT_EQ(o.GetImageHandle(), nullptr);
    EXPECT_EQ(o.GetName(), nullptr);
    // An empty name counts as no name: GetName still gives null rather than an empty string.
    o.SetName("");
    EXPECT_EQ(o.GetName(), nullptr);
    EXPECT_EQ(o.SendEvent(EngineMessage(1, 2)), 0);
    EXPECT_EQ(o.BringToFront(), 0);
}

TEST(SceneObject, EachLinkFlagPassesOnItsOwnChange) {
    {
        Pair linked(LINK_MOVE);
        Pair unlinked(0);
        // The child is placed at (0, 0) after the owner's first move, which wipes out whatever
        // that move passed on. The owner's second move is (+5, -3), so a linked child ends at (5,
        // -3) and an unlinked one stays put.
        for (Pair* p : {&linked, &unlinked}) {
            p->owner.MoveTo(10, 10);
            p->child.MoveTo(0, 0);
            p->owner.MoveTo(15, 7);
        }
        EXPECT_EQ(linked.child.GetX(), 5.0);
        EXPECT_EQ(linked.child.GetY(), -3.0);
        EXPECT_EQ(unlinked.child.GetX(), 0.0);
    }
    {
        // z caps at 999989; the child gets the requested difference.
        Pair p(LINK_Z);
        p.owner.SetZ(999980);
        p.child.SetZ(0);
        // 999980 + 10 would be 999990, so the owner stops at 999989 after moving only 9. The child
        // still moves by the full 10, so the distance between the two can change at the cap.
        p.owner.MoveZ(10);
        EXPECT_EQ(p.owner.GetZ(), 999989.0);
        EXPECT_EQ(p.child.GetZ(), 10.0);
        p.owner.SetZ(999989.5);
        EXPECT_EQ(p.owner.GetZ(), 999989.0);
        SceneObject exact;
        exact.SetZ(999989.0);
        EXPECT_EQ(exact.GetZ(), 999989.0);
    }
    {
        Pair p(LINK_ALPHA | LINK_INPUT | LINK_CLIP | LINK_EXTENT);
        p.owner.SetAlpha(0.25);
        p.owner.EnableInput(1);
        p.owner.SetClipRect(1, 2, 3, 4);
        p.owner.SetExtent(7, 8);
        EXPECT_EQ(p.child.GetAlpha(), 0.25);
        EXPECT_TRUE(p.child.IsInputEnabled());
        Rect clip;
        p.child.GetClipRect(clip);
        EXPECT_EQ(clip, (Rect{1, 2, 3, 4}));
        EXPECT_NE(p.child.GetFlags() & OBJ_CLIP, 0u);
        EXPECT_EQ(p.child.GetWidth(), 7.0);
    }
    {
        // A quarter turn of the owner carries the child round its centre.
        Pair p(LINK_ROTATE);
        // The child starts 10 to the right of the owner. With y growing downwards, +90 degrees
        // turns it counter-clockwise on screen, from offset (10, 0) to (0, -10), and adds 90 to
        // its own angle.
        p.owner.MoveTo(100, 100);
        p.child.MoveTo(110, 100);
        p.owner.Rotate(90);
        EXPECT_NEAR(p.child.GetX(), 100.0, 1e-3);
        EXPECT_NEAR(p.child.GetY(), 90.0, 1e-3);
        EXPECT_EQ(p.child.GetAngle(), 90.0);
    }
}

TEST(SceneObject, HideRestoreRemembersOnlyChildrenItHid) {
    SceneObject owner;
    SceneObject shown;
    SceneObject hidden;
    owner.AttachChild(&shown, LINK_HIDE_RESTORE);
    owner.AttachChild(&hidden, LINK_HIDE_RESTORE);
    owner.Show();
    shown.Show();
    EXPECT_FALSE(hidden.IsShown()) << "Show passes on only to remembered children";
    // Hiding the owner sets LINK_WAS_SHOWN on the link of a child that was visible. The next Show
    // brings back children with that mark and clears it, so a child hidden beforehand stays
    // hidden.
    owner.Hide();
    EXPECT_FALSE(shown.IsShown());
    EXPECT_NE(owner.GetChildLinkFlags(0) & LINK_WAS_SHOWN, 0u);
    owner.Show();
    EXPECT_TRUE(shown.IsShown());
    EXPECT_FALSE(hidden.IsShown());
    EXPECT_EQ(owner.GetChildLinkFlags(0) & LINK_WAS_SHOWN, 0u);
}

TEST(SceneObject, SetSizeScalesChildrenOnlyFromANonZeroSize) {
    Pair fromZero(LINK_SCALE);
    fromZero.child.SetSize(10, 10);
    fromZero.owner.SetSize(40, 20);  // owner width 0: the child gets the size
    EXPECT_EQ(fromZero.child.GetWidth(), 40.0);
    EXPECT_EQ(fromZero.child.GetHeight(), 20.0);
    fromZero.owner.SetSize(80, 10);  // now in proportion: x2, x0.5
    EXPECT_EQ(fromZero.child.GetWidth(), 80.0);
    EXPECT_EQ(fromZero.child.GetHeight(), 10.0);
    // The factors apply to the current sizes: the child goes from 80 x 10 to 80 * 0.5 = 40 and 10
    // * 3 = 30.
    fromZero.owner.Scale(0.5, 3);
    EXPECT_EQ(fromZero.child.GetWidth(), 40.0);
    EXPECT_EQ(fromZero.child.GetHeight(), 30.0);
    // A negative size and a NaN are both stored as 0, so neither reaches later ratio calculations.
    fromZero.owner.SetSize(-5, std::nan(""));
    EXPECT_EQ(fromZero.owner.GetWidth(), 0.0);
    EXPECT_EQ(fromZero.owner.GetHeight(), 0.0);
}

TEST(SceneObject, AttachTwiceAndBindTwiceAddNothing) {
    SceneObject owner;
    SceneObject child;
    SceneObject other;
    EXPECT_EQ(owner.AttachChild(&child, LINK_MOVE), 1);
    // The return value is the new child count, or 0 when nothing was added. Attaching the same
    // child again still replaces its link flags, here LINK_MOVE by LINK_ALPHA.
    EXPECT_EQ(owner.AttachChild(&child, LINK_ALPHA), 0);
    EXPECT_EQ(owner.GetChildCount(), 1u);
    EXPECT_EQ(owner.GetChildLinkFlags(0), LINK_ALPHA);
    EXPECT_EQ(owner.AttachChild(&other, 0), 2) << "another unregistered object is another child";
    EXPECT_EQ(owner.AttachChild(&owner, 0), 0);
    EXPECT_EQ(owner.AttachChild(nullptr, 0), 0);
    EXPECT_EQ(child.GetOwner(), &owner);
    // Attaching to a second owner leaves the first.
    SceneObject second;
    // A child has one owner at a time, so the first owner's count drops from 2 to 1 and only the
    // other child remains there.
    second.AttachChild(&child, 0);
    EXPECT_EQ(owner.GetChildCount(), 1u);

    owner.BindEvent(80000001, 5, 6);
    // A binding counts as a duplicate when its first three arguments match; the extra values 99,
    // 99 do not make it a new one. A different third argument does.
    owner.BindEvent(80000001, 5, 6, 99, 99);
    owner.BindEvent(80000001, 5, 7);
    EXPECT_EQ(owner.GetBindingCount(), 2u);
    // The position is a cursor that NextEventBinding advances past each match. It must start at 0
    // and be kept between calls; null marks the end.
    size_t position = 0;
    EXPECT_EQ(owner.NextEventBinding(80000001, position)->code, 6u);
    EXPECT_EQ(owner.NextEventBinding(80000001, position)->code, 7u);
    EXPECT_EQ(owner.NextEventBinding(80000001, position), nullptr);
    owner.RemoveEventBinding(80000001);
    EXPECT_EQ(owner.FindEventBinding(80000001), nullptr);
}

TEST(SceneObject, InputBindingEnablesInputAndReachesBindingChildren) {
    SceneObject owner;
    SceneObject bindingChild;
    SceneObject plainChild;
    owner.AttachChild(&bindingChild, LINK_BINDINGS);
    owner.AttachChild(&plainChild, 0);
    owner.BindEvent(80000001, 1, 2);
    EXPECT_FALSE(owner.IsInputEnabled()) << "not an input code";
    owner.BindEvent(EVT_CLICK, 1, 2);
    EXPECT_TRUE(owner.IsInputEnabled());
    EXPECT_TRUE(bindingChild.IsInputEnabled());
    ASSERT_NE(bindingChild.FindEventBinding(EVT_CLICK), nullptr);
    EXPECT_EQ(bindingChild.FindEventBinding(80000001), nullptr);
    EXPECT_EQ(plainChild.FindEventBinding(EVT_CLICK), nullptr);
}

TEST(SceneObject, LayersAndAlwaysOnTop) {
    SceneObject owner;
    SceneObject child;
    owner.AttachChild(&child, 0);
    // The requested layer is cut to 1000000. Always-on-top uses 1000100, above that limit, so an
    // ordinary SetLayer cannot reach it.
    owner.SetLayer(5000000);
    EXPECT_EQ(owner.GetLayer(), 1000000u);
    owner.SetAlwaysOnTop();
    EXPECT_EQ(owner.GetLayer(), 1000100u);
    EXPECT_EQ(child.GetLayer(), 1000100u) << "whatever its link flags";
    SceneObject late;
    owner.AttachChild(&late, 0);
    EXPECT_EQ(late.GetLayer(), 1000100u);
}

TEST(SceneObject, HitTest) {
    FakeImage leftHalf(10, 10, [](int32_t x, int32_t) { return x < 5; });
    // A plain scene object has no image, so the probe overrides GetImageHandle to let the test
    // supply one midway.
    struct Probe : SceneObject {
        ImageFrameSource* image = nullptr;
        ImageFrameSource* GetImageHandle() const override { return image; }
    };
    Probe o;
    o.MoveTo(100, 100);
    o.SetSize(20, 10);  // bounding (90, 95, 110, 105)
    struct Case {
        const char* label;
        int32_t x, y;
        bool hit;
    };
    const Case plain[] = {
        {"inside", 95, 96, true}, {"right edge is out", 110, 100, false}, {"left edge in", 90, 100, true}};
    for (const Case& c : plain) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(o.HitTest(c.x, c.y), c.hit);
    }
    o.SetClipRect(100, 0, 200, 200);
    EXPECT_FALSE(o.HitTest(95, 100)) << "clipped away";
    EXPECT_TRUE(o.HitTest(105, 100));
    // The clip starts at x 100 and would reject the pixel probe at x 92, so it is turned off
    // first.
    o.RemoveFlags(OBJ_CLIP);
    // Pixel hits: the image is scaled 2x horizontally over the object.
    o.AddFlags(OBJ_PIXEL_HIT);
    EXPECT_FALSE(o.HitTest(95, 100)) << "no image";
    o.image = &leftHalf;
    // The object's left edge is 90 and each image pixel covers 2 units: 92 maps to image x 1,
    // which is solid, and 108 to image x 9, which is not.
    EXPECT_TRUE(o.HitTest(92, 100));
    EXPECT_FALSE(o.HitTest(108, 100));
    o.RemoveFlags(OBJ_PIXEL_HIT);
    // Turned by 90 degrees: 10 wide and 20 high on screen.
    o.SetAngle(90);
    // The turned box is (95, 90, 105, 110). Both points would give the opposite answer against the
    // unturned box, so the test fails if the angle is ignored.
    EXPECT_TRUE(o.HitTest(100, 92));
    EXPECT_FALSE(o.HitTest(92, 100));
}

// The rig is built from the clock, so clock_ must be declared before rig_; it is then also
// destroyed after it.
class RegisteredSceneObjectTest : public ::testing::Test {
protected:
    ScopedProgramDir dir_;
    ScopedManualClock clock_;
    EngineRig rig_{*clock_};
};

TEST_F(RegisteredSceneObjectTest, ConfinedDragClipsTheCursorAndRestoresIt) {
    auto* o = rig_.Add("o", 100, 100, 50, 50);
    o->SetClipRect(10, 20, 110, 120);
    o->AddFlags(OBJ_CONFINE_CURSOR);
    // The host needs an existing cursor clip before the button goes down, because that rectangle
    // is what the button-up must put back.
    rig_.host.hasClip = true;
    rig_.host.clip = Rect{0, 0, 1920, 1080};
    o->OnEvent(EngineMessage(o->GetId(), EVT_LBUTTON_DOWN));
    // The object's clip rectangle reaches the host shifted by (1000, 500): 10 becomes 1010 and 20
    // becomes 520.
    EXPECT_EQ(rig_.host.clip, (Rect{1010, 520, 1110, 620}));
    o->OnEvent(EngineMessage(o->GetId(), EVT_LBUTTON_UP));
    EXPECT_EQ(rig_.host.clip, (Rect{0, 0, 1920, 1080}));

    InputState input;
    input.dx = 7;
    input.dy = -3;
    o->SetDraggable(1);
    ASSERT_NE(o->FindEventBinding(EVT_DRAG), nullptr);
    EXPECT_EQ(o->FindEventBinding(EVT_DRAG)->code, EVT_DRAG_MOVE);
    // The message carries only the address of the input state, so the state must live until
    // OnEvent returns. The drag adds its deltas to the position: 100 + 7 and 100 - 3.
    o->OnEvent(EngineMessage(o->GetId(), EVT_DRAG_MOVE, 0, reinterpret_cast<uintptr_t>(&input)));
    EXPECT_EQ(o->GetX(), 107.0);
    EXPECT_EQ(o->GetY(), 97.0);
    // Turning dragging off removes the drag binding alone; the button-down binding stays.
    o->SetDraggable(0);
    EXPECT_EQ(o->FindEventBinding(EVT_DRAG), nullptr);
    EXPECT_NE(o->FindEventBinding(EVT_LBUTTON_DOWN), nullptr);
}

TEST_F(RegisteredSceneObjectTest, BringToFrontGoesAboveTheLayersHighestZ) {
    auto* a = rig_.Add("a", 100, 100, 10, 10);
    auto* b = rig_.Add("b", 100, 100, 10, 10);
    b->SetZ(40);
    // The highest z in the layer is 40, so the object lands one above it at 41. The result 1
    // contrasts with the 0 an unregistered object returns.
    EXPECT_EQ(a->BringToFront(), 1);
    EXPECT_EQ(a->GetZ(), 41.0);
}

}  // namespace
