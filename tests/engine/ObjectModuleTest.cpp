/*
 * Checks the object module: ownership and destruction, events sent or posted, hit testing, dirty
 * areas and the draw order. Most tests add recording objects to a rig, change them, call Redraw to
 * hand the change to the module, and then Tick. A Tick moves the clock by 5, delivers posted
 * messages and composes at most one draw list, and the shared trace notes the events, draws and
 * destructions as text. Times in the expected lines therefore count the ticks so far: the fixture
 * has used the first, so a test's own first tick is at t=10.
 */
#include "engine/ObjectModule.h"

#include <gtest/gtest.h>

#include "engine/DirtyRects.h"
#include "engine/Geometry.h"

#include <algorithm>
#include <random>
#include "tests/engine/EngineRecorders.h"
#include "tests/fixtures/TempDir.h"

namespace {

using engine_test::EngineRig;
using engine_test::RecordingObject;
using testing_support::ScopedManualClock;
using testing_support::ScopedProgramDir;

// The members depend on their order: the rig is built on the clock, and om_ refers to the module
// inside the rig.
class ObjectModuleTest : public ::testing::Test {
protected:
    ObjectModuleTest() {
        rig_.Tick();  // the view's first full area goes out before each test
        rig_.trace.Clear();
    }
    std::vector<std::string> Lines() const { return rig_.trace.Lines(); }

    ScopedProgramDir dir_;
    ScopedManualClock clock_;
    EngineRig rig_{*clock_};
    ObjectModule& om_ = *rig_.module;
};

TEST_F(ObjectModuleTest, IdsAndDefaultZ) {
    auto* root = rig_.Add("root", 400, 300, 800, 600);
    EXPECT_EQ(root->GetId(), 1u);
    EXPECT_EQ(root->GetZ(), -9999.0);
    // The default z is the id less 10000: id 1 gives -9999 and id 10001 gives 1.
    for (int i = 2; i <= 10001; ++i) om_.CreateObject(nullptr);
    EXPECT_EQ(om_.FindObjectById(10001)->GetZ(), 1.0);
    EXPECT_EQ(om_.GetObjectCount(), 10001u);
    EXPECT_EQ(om_.GetDrawIndex(1), 0);
    EXPECT_EQ(om_.GetDrawIndex(2), -1) << "hidden objects are not in the draw order";
}

// Its OnCreate answers failure; that decides nothing about who owns it.
class FailingCreate : public RecordingObject {
public:
    using RecordingObject::RecordingObject;
    int OnCreate() override { return -1; }
};

TEST_F(ObjectModuleTest, TheModuleOwnsWhatItTakesAndARefusedObjectIsDestroyedOnce) {
    // Counts trace lines that end in the label and "destroyed". The space before the label keeps a
    // longer label with the same ending from matching.
    const auto destroyed = [this](const std::string& label) {
        const std::vector<std::string> lines = Lines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.ends_with(" " + label + " destroyed"); });
    };
    SceneObject loose;  // registered nowhere: no module takes what it adds
    EXPECT_EQ(loose.AddObject(std::make_unique<RecordingObject>(rig_.trace, "refused")), nullptr);
    EXPECT_EQ(destroyed("refused"), 1);
    EXPECT_EQ(om_.Register(nullptr, nullptr), nullptr);

    RecordingObject* scene = rig_.Add("scene", 10, 10, 5, 5);
    RecordingObject* taken = scene->AddObject(std::make_unique<RecordingObject>(rig_.trace, "taken"));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(om_.FindObjectById(taken->GetId()), taken);
    FailingCreate* failing = om_.Register(std::make_unique<FailingCreate>(rig_.trace, "failing"), nullptr);
    ASSERT_NE(failing, nullptr);
    // The object stays registered although OnCreate returned -1, so the returned pointer is still
    // owned by the module.
    EXPECT_EQ(om_.FindObjectById(failing->GetId()), failing);
    // A second owner of a registered object is refused and deletes nothing.
    EXPECT_EQ(om_.Register(std::unique_ptr<SceneObject>(taken), nullptr), nullptr);
    rig_.Tick();
    EXPECT_EQ(destroyed("taken"), 0);
    EXPECT_EQ(destroyed("failing"), 0);

    // From here on taken is dangling, so only its label is used. The scene and the failing object
    // make up the remaining two.
    om_.Unregister(taken->GetId());
    EXPECT_EQ(destroyed("taken"), 1);
    EXPECT_EQ(om_.GetObjectCount(), 2u);
}

TEST_F(ObjectModuleTest, FindByNameIsCaseSensitiveAndFirstRegisteredWins) {
    auto* a = rig_.Add("a", 10, 10, 5, 5);
    auto* b = rig_.Add("b", 10, 10, 5, 5);
    auto* c = rig_.Add("c", 10, 10, 5, 5);
    b->SetName("Board");
    c->SetName("Board");
    a->SetName("board");
    EXPECT_EQ(om_.FindObjectByName("Board"), b);
    EXPECT_EQ(om_.FindObjectByName("board"), a);
    EXPECT_EQ(om_.FindObjectByName("BOARD"), nullptr);
    // The event receiver is found up through the owners.
    a->AttachChild(b, 0);
    b->AttachChild(c, 0);
    EXPECT_EQ(om_.FindEventReceiver(c->GetId()), 0u);
    a->SetEventReceiver(1);
    EXPECT_EQ(om_.FindEventReceiver(c->GetId()), a->GetId());
    b->SetEventReceiver(1);
    EXPECT_EQ(om_.FindEventReceiver(c->GetId()), b->GetId());
}

TEST_F(ObjectModuleTest, SendDeliversInsideTheCallAndPostOnTheNextDrainInOrder) {
    auto* sender = rig_.Add("sender", 10, 10, 5, 5);
    auto* target = rig_.Add("target", 10, 10, 5, 5);
    target->eventResult = 77;
    rig_.Tick();
    rig_.trace.Clear();
    // SendEvent returns what the target's OnEvent returned, here the 77 set above. The numbers in
    // the trace line are the message code and its two parameters.
    EXPECT_EQ(sender->SendEvent(EngineMessage(target->GetId(), 80000001, 1)), 77);
    EXPECT_EQ(Lines().back(), "t=10 target OnEvent 80000001 1 0");
    rig_.trace.Clear();
    EXPECT_EQ(sender->PostEvent(EngineMessage(target->GetId(), 80000002, 1)), 1);
    EXPECT_EQ(sender->PostEvent(EngineMessage(target->GetId(), 80000003, 2)), 1);
    EXPECT_EQ(sender->PostEvent(EngineMessage(0, 80000004)), 1) << "no target: nothing posted";
    EXPECT_EQ(sender->PostEvent(EngineMessage(target->GetId(), 0)), 0) << "no code";
    SceneObject loose;
    EXPECT_EQ(loose.PostEvent(EngineMessage(target->GetId(), 80000005)), 0) << "unregistered";
    // Nothing has been delivered yet, since posted events wait for the tick below.
    EXPECT_TRUE(Lines().empty());
    rig_.Tick();
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"t=15 target OnEvent 80000002 1 0", "t=15 target OnEvent 80000003 2 0"}));
    EXPECT_EQ(om_.GetMessagePoolInUse(), 0u);
}

TEST_F(ObjectModuleTest, PostToAnObjectGoneBeforeTheTickIsDroppedAndFreed) {
    auto* sender = rig_.Add("sender", 10, 10, 5, 5);
    auto* target = rig_.Add("target", 10, 10, 5, 5);
    sender->PostEvent(EngineMessage(target->GetId(), 80000002));
    // The posted message holds pool memory until the tick, which has to give it back even though
    // nobody receives it.
    EXPECT_GT(om_.GetMessagePoolInUse(), 0u);
    om_.Unregister(target->GetId());
    rig_.trace.Clear();
    rig_.Tick();
    for (const std::string& l : Lines()) EXPECT_EQ(l.find("OnEvent"), std::string::npos) << l;
    EXPECT_EQ(om_.GetMessagePoolInUse(), 0u);
}

// A payload its receiver owns, noting how it ended: taken by the receiver, or
// released (freed undelivered, or the record given back after delivery).
struct Payload {
    // Raised by PayloadTaker::OnEvent.
    int taken = 0;
    // Raised by one of the two release functions below.
    int released = 0;
};

// Expects the address of a Payload in param1 of whatever it receives, so only such messages may be
// sent to it.
class PayloadTaker : public SceneObject {
public:
    int OnEvent(const EngineMessage& m) override {
        ++reinterpret_cast<Payload*>(m.param1)->taken;
        return 1;
    }
};

// Counts only and frees nothing, because the Payload is a local of the test.
void ReleasePayload(const EngineMessage& m) { ++reinterpret_cast<Payload*>(m.param1)->released; }

// The release function of a ZMSG_SEND_EVENT_AND_FREE record.
void ReleaseRecord(uintptr_t, EngineMessage* record, uintptr_t) {
    // The count is reached through the record, so it has to be raised before the record is
    // deleted.
    ++reinterpret_cast<Payload*>(record->param1)->released;
    delete record;
}

// Runs both ways of posting through four ends. A delivered copy belongs to its receiver and is not
// released, whereas a record is given back after delivery as well, hence 1 and 1. In the
// undelivered cases exactly one release is expected.
TEST_F(ObjectModuleTest, APayloadReachesItsReceiverOrIsReleasedOnceWhenItCannot) {
    enum class Post { Copy, Record };  // PostToObject with a release; a ZMSG_SEND_EVENT_AND_FREE record
    enum class Fate {
        Delivered,
        ReceiverGone,     // destroyed before the tick that delivers it
        ModuleUnloaded,   // collected, not yet handled
        EngineDestroyed,  // posted, not yet collected
    };
    const struct {
        Post post;
        Fate fate;
        int taken;
        int released;
        const char* label;
    } cases[] = {
        {Post::Copy, Fate::Delivered, 1, 0, "copy delivered: the receiver's"},
        {Post::Copy, Fate::ReceiverGone, 0, 1, "copy for a gone receiver"},
        {Post::Copy, Fate::ModuleUnloaded, 0, 1, "copy queued at unload"},
        {Post::Copy, Fate::EngineDestroyed, 0, 1, "copy posted at teardown"},
        {Post::Record, Fate::Delivered, 1, 1, "record delivered, then given back"},
        {Post::Record, Fate::ReceiverGone, 0, 1, "record for a gone receiver"},
        {Post::Record, Fate::ModuleUnloaded, 0, 1, "record queued at unload"},
        {Post::Record, Fate::EngineDestroyed, 0, 1, "record posted at teardown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EngineRig rig{*clock_};
        auto* receiver = rig.module->Register(std::make_unique<PayloadTaker>(), nullptr);
        // Declared after the rig and therefore gone before it, so each fate has to settle the
        // message within this iteration.
        Payload payload;
        const EngineMessage message(receiver->GetId(), 80000010, reinterpret_cast<uintptr_t>(&payload));
        if (c.post == Post::Copy) {
            ASSERT_EQ(rig.module->PostToObject(message, &ReleasePayload), 1);
            EXPECT_EQ(rig.module->GetPendingPayloadCount(), 1u);
        } else {
            // The record is on the heap and travels as a raw pointer together with its release
            // function; ReleaseRecord is what deletes it.
            rig.core->PostMessage(ZENTRIX_MODULE_OBJECT, ZMSG_SEND_EVENT_AND_FREE,
                                  reinterpret_cast<uintptr_t>(new EngineMessage(message)),
                                  reinterpret_cast<uintptr_t>(&ReleaseRecord));
        }
        switch (c.fate) {
            case Fate::Delivered: rig.Tick(); break;
            case Fate::ReceiverGone:
                rig.module->Unregister(receiver->GetId());
                rig.Tick();
                break;
            case Fate::ModuleUnloaded:
                // With an interval this long the tick moves the message into the module's queue
                // without handling it, which the count of 1 confirms before the unload.
                rig.module->SetInterval(1000);
                rig.Tick();
                ASSERT_EQ(rig.module->GetQueue().GetCount(), 1u);
                rig.core->UnloadModule(ZENTRIX_MODULE_OBJECT);
                break;
            case Fate::EngineDestroyed: rig.core.reset(); break;
        }
        EXPECT_EQ(payload.taken, c.taken);
        EXPECT_EQ(payload.released, c.released);
        // The other two fates have destroyed the module, so its counters can be read only for
        // these.
        if (c.fate == Fate::Delivered || c.fate == Fate::ReceiverGone) {
            EXPECT_EQ(rig.module->GetPendingPayloadCount(), 0u);
            EXPECT_EQ(rig.module->GetMessagePoolInUse(), 0u);
        }
    }
}

TEST_F(ObjectModuleTest, DestroyingAnOwnerDestroysOwnedChildrenInAttachOrderDepthFirst) {
    auto* owner = rig_.Add("owner", 10, 10, 5, 5);
    auto* first = rig_.Add("first", 10, 10, 5, 5);
    auto* grandchild = rig_.Add("grandchild", 10, 10, 5, 5);
    auto* second = rig_.Add("second", 10, 10, 5, 5);
    auto* kept = rig_.Add("kept", 10, 10, 5, 5);
    owner->AttachChild(first, LINK_OWNED);
    first->AttachChild(grandchild, LINK_OWNED);
    // LINK_MOVE attaches without ownership, so kept survives its owner and only loses the link to
    // it.
    owner->AttachChild(kept, LINK_MOVE);
    owner->AttachChild(second, LINK_OWNED);
    const uint32_t keptId = kept->GetId();
    rig_.trace.Clear();
    // SendMessage acts within the call, so the lines carry the fixture's t=5. Each parent comes
    // before its own children, and grandchild comes before second because first's branch is
    // finished before the next child.
    rig_.core->SendMessage(ZENTRIX_MODULE_OBJECT, ZMSG_DESTROY_OBJECT, reinterpret_cast<uintptr_t>(owner),
                           owner->GetId());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t=5 owner destroyed", "t=5 first destroyed",
                                                 "t=5 grandchild destroyed", "t=5 second destroyed"}));
    ASSERT_NE(om_.FindObjectById(keptId), nullptr);
    EXPECT_EQ(om_.FindObjectById(keptId)->GetOwner(), nullptr);
    EXPECT_EQ(om_.GetObjectCount(), 1u);
}

TEST_F(ObjectModuleTest, DestroyMessageForAnObjectAlreadyGoneIsIgnored) {
    auto* doomed = rig_.Add("doomed", 10, 10, 5, 5);
    // Address and id are copied out now, since doomed cannot be read once it is unregistered.
    const uintptr_t pointer = reinterpret_cast<uintptr_t>(doomed);
    const uint32_t id = doomed->GetId();
    rig_.core->PostMessage(ZENTRIX_MODULE_OBJECT, ZMSG_DESTROY_OBJECT, pointer, id);
    // Without the id the pointer alone cannot be trusted: the next object
    // may well get the same address.
    rig_.core->PostMessage(ZENTRIX_MODULE_OBJECT, ZMSG_DESTROY_OBJECT, pointer, 0);
    om_.Unregister(id);  // destroyed directly before the module's next drain
    rig_.Add("other", 10, 10, 5, 5);
    rig_.trace.Clear();
    rig_.Tick();  // both messages name a dead pointer: nothing happens
    // The one object left is "other", which must survive even if it was given the old address.
    EXPECT_EQ(om_.GetObjectCount(), 1u);
    for (const std::string& l : Lines()) EXPECT_EQ(l.find("destroyed"), std::string::npos) << l;
}

// Both objects cover (100, 100) at the start: low spans 80 to 120 both ways, high spans x 90 to
// 110 and y 10 to 110. High was added later and so has the higher z. Each case then changes
// something that decides between them or rules one or both out.
TEST_F(ObjectModuleTest, HitTest) {
    // Input-enabled objects; each case changes one of them from a fresh set.
    struct Case {
        const char* label;
        std::function<void(RecordingObject& low, RecordingObject& high)> setup;
        const char* winner;  // at (100, 100), or "" for none
    };
    const Case cases[] = {
        {"the later (higher z) wins", [](RecordingObject&, RecordingObject&) {}, "high"},
        {"a higher layer beats a higher z", [](RecordingObject& low, RecordingObject&) { low.SetLayer(1); }, "low"},
        {"always on top wins whatever the z",
         [](RecordingObject& low, RecordingObject& high) {
             // High gets a far higher layer and low a far lower z, so nothing but the
             // always-on-top flag can make low win.
             high.SetLayer(1000000);
             low.SetAlwaysOnTop();
             low.SetZ(-5000000);
         },
         "low"},
        {"hidden is never hit", [](RecordingObject&, RecordingObject& high) { high.Hide(); }, "low"},
        {"no-draw is never hit", [](RecordingObject&, RecordingObject& high) { high.AddFlags(OBJ_NO_DRAW); }, "low"},
        {"hit-through is passed", [](RecordingObject&, RecordingObject& high) { high.AddFlags(OBJ_HIT_THROUGH); },
         "low"},
        {"input off is passed", [](RecordingObject&, RecordingObject& high) { high.EnableInput(0); }, "low"},
        {"out of the view is never hit",
         [](RecordingObject& low, RecordingObject& high) {
             low.MoveTo(-100, -100);
             high.MoveTo(-100, -100);
         },
         ""},
        {"layer 0 at the minimum hit z is never hit",
         [](RecordingObject& low, RecordingObject& high) {
             // Both values are at or below the lowest z that can be hit in layer 0, so neither
             // object answers.
             low.SetZ(-9999999.99999);
             high.SetZ(-10000000.5);
         },
         ""},
        {"equal layer and z: the one drawn on top wins",
         [](RecordingObject& low, RecordingObject& high) {
             low.SetZ(3);
             high.SetZ(3);
         },
         "high"},
        {"turned objects hit by their turned outline",
         [](RecordingObject& low, RecordingObject& high) {
             // Turned about its centre (100, 60), high covers y 50 to 70. Low would cover x 90 to
             // 190 unturned, but turned it covers only 130 to 150, so a test against the unturned
             // boxes would wrongly hit it.
             high.SetAngle(90);  // 20 x 100 becomes 100 x 20: misses (100, 100)
             low.MoveTo(140, 100);
             low.SetSize(100, 20);
             low.SetAngle(90);  // now 20 wide, 100 high, centred at x 140
         },
         ""},
        {"clipped away", [](RecordingObject&, RecordingObject& high) { high.SetClipRect(0, 0, 100, 800); }, "low"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScopedProgramDir dir;
        ScopedManualClock clock;
        // A rig for each case, so that low and high are its only objects and no change carries
        // over.
        EngineRig rig(*clock);
        RecordingObject* low = rig.Add("low", 100, 100, 40, 40);
        RecordingObject* high = rig.Add("high", 100, 60, 20, 100);
        low->EnableInput(1);
        high->EnableInput(1);
        c.setup(*low, *high);
        // The module sees the changed state through Redraw, so both calls come after the setup and
        // before the hit test.
        low->Redraw();
        high->Redraw();
        SceneObject* hit = rig.module->HitTest(100, 100);
        // The cast relies on this rig holding nothing but RecordingObjects.
        EXPECT_EQ(hit != nullptr ? static_cast<RecordingObject*>(hit)->Label() : std::string(), c.winner);
    }
}

TEST_F(ObjectModuleTest, PixelHitThroughTheImage) {
    auto* o = rig_.Add("o", 100, 100, 20, 20);
    // Only the outermost pixels of the 10 x 10 image count as solid. The object keeps a plain
    // pointer to this local, which has to live until the last hit test.
    engine_test::FakeImage ring(10, 10, [](int32_t x, int32_t y) { return x == 0 || y == 0 || x == 9 || y == 9; });
    o->image = &ring;
    o->AddFlags(OBJ_PIXEL_HIT);
    o->EnableInput(1);
    o->Redraw();
    // The object starts at 90 and is twice the image's size, so (91 - 90) / 2 gives column 0. The
    // centre maps to (5, 5), inside the hole.
    EXPECT_EQ(om_.HitTest(91, 100), o) << "image x 0 at scale 2";
    EXPECT_EQ(om_.HitTest(100, 100), nullptr) << "the hole in the middle";
}

// Adding a rectangle compares it with the stored ones in order and acts on the first that matches.
// The expected lists are compared in order too, so they also fix where a replaced or appended
// rectangle ends up.
TEST(DirtyRects, MergeRules) {
    const Rect view{0, 0, 800, 600};
    struct Case {
        const char* label;
        std::vector<Rect> added;
        std::vector<Rect> expected;
    };
    // A merge takes in the gap: y 10 to 20 and 100 to 120 in the same column become 10 to 120. In
    // the last case the big rectangle contains both stored ones but replaces only the first, and
    // the second stays.
    const Case cases[] = {
        {"first is stored", {{10, 10, 20, 20}}, {{10, 10, 20, 20}}},
        {"a rectangle containing a stored one replaces it", {{10, 10, 20, 20}, {0, 0, 50, 50}}, {{0, 0, 50, 50}}},
        {"one inside a stored one is dropped", {{0, 0, 50, 50}, {10, 10, 20, 20}}, {{0, 0, 50, 50}}},
        {"same column merges across a gap", {{10, 10, 20, 20}, {10, 100, 20, 120}}, {{10, 10, 20, 120}}},
        {"same row merges across a gap", {{10, 10, 20, 20}, {300, 10, 320, 20}}, {{10, 10, 320, 20}}},
        {"otherwise appended", {{10, 10, 20, 20}, {30, 30, 40, 45}}, {{10, 10, 20, 20}, {30, 30, 40, 45}}},
        {"wholly outside the view adds nothing", {{900, 10, 950, 20}}, {}},
        {"the first is stored clipped", {{-10, -10, 20, 20}}, {{0, 0, 20, 20}}},
        {"later ones are stored unclipped",
         {{10, 10, 20, 20}, {780, 590, 900, 700}},
         {{10, 10, 20, 20}, {780, 590, 900, 700}}},
        {"the first match stops the walk",
         {{0, 0, 10, 10}, {50, 50, 60, 60}, {0, 0, 100, 100}},
         {{0, 0, 100, 100}, {50, 50, 60, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DirtyRects d;
        for (const Rect& r : c.added) d.Add(r, view);
        EXPECT_EQ(d.Get(), c.expected);
    }
}

TEST_F(ObjectModuleTest, MovingMarksOldAndNewAreaInOneRowAndDrawsTheObjectOnce) {
    auto* o = rig_.Add("o", 10, 10, 20, 20);
    rig_.Tick();
    rig_.trace.Clear();
    o->MoveTo(200, 10);
    o->Redraw();
    rig_.Tick();
    // The old area spans x 0 to 20 and the new one 190 to 210, both with y 0 to 20, so they merge
    // into a single row and the object is listed once.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t=15 draw origin=(400,300) rects=[0,0,210,20) nodes=o"}));
    rig_.Tick();
    rig_.Tick();
    EXPECT_EQ(Lines().size(), 1u) << "idle ticks build no list";
}

TEST_F(ObjectModuleTest, AlphaOnlyChangeMarksTheAreaOnce) {
    auto* o = rig_.Add("o", 100, 100, 20, 20);
    rig_.Tick();
    rig_.trace.Clear();
    o->SetAlpha(0.5);
    o->Redraw();
    // Position and size are unchanged, so the old and new areas coincide and are stored as one.
    EXPECT_EQ(om_.GetDirtyRects().Get(), (std::vector<Rect>{{90, 90, 110, 110}}));
    rig_.Tick();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t=15 draw origin=(400,300) rects=[90,90,110,110) nodes=o"}));
}

TEST_F(ObjectModuleTest, HidingDrawsWhatIsBeneathAndTheOrderIsLayerZId) {
    auto* back = rig_.Add("back", 100, 100, 200, 200);
    auto* top = rig_.Add("top", 100, 100, 20, 20);
    auto* front = rig_.Add("front", 100, 100, 20, 20);
    auto* far = rig_.Add("far", 700, 500, 20, 20);
    // Expected order: front (layer 0, z -20000), back (layer 0, z -9999), far (layer 0, default
    // z), then top (layer 2).
    front->SetZ(-20000);  // behind back (z -9999) within layer 0
    front->Redraw();
    back->SetLayer(0);
    top->SetLayer(2);
    top->Redraw();
    rig_.Tick();
    EXPECT_EQ(om_.IsDrawOrderSorted(), 1);
    EXPECT_EQ(om_.GetDrawIndex(front->GetId()), 0);
    EXPECT_EQ(om_.GetDrawIndex(back->GetId()), 1);
    EXPECT_EQ(om_.GetDrawIndex(far->GetId()), 2);
    EXPECT_EQ(om_.GetDrawIndex(top->GetId()), 3);
    rig_.trace.Clear();
    top->Hide();
    top->Redraw();
    rig_.Tick();
    // Hidden, top is no longer listed, but the area it covered is redrawn with the two objects
    // beneath. Far lies outside that area and is left out.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t=15 draw origin=(400,300) rects=[90,90,110,110) nodes=front,back"}));
    EXPECT_EQ(om_.GetDrawIndex(top->GetId()), -1);
}

TEST_F(ObjectModuleTest, FullRedrawModeListsEveryDrawableObject) {
    rig_.Add("a", 100, 100, 20, 20);
    auto* b = rig_.Add("b", 700, 500, 20, 20);
    // The last argument makes this object one that is not drawn, so it is missing from the list
    // even in full redraw mode.
    rig_.Add("plain", 300, 300, 20, 20, false);
    rig_.Tick();
    rig_.trace.Clear();
    om_.SetFullRedrawMode(1);
    // Only b asks for a redraw, yet the whole view goes out and a is listed as well.
    b->Redraw();
    rig_.Tick();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t=15 draw origin=(400,300) rects=[0,0,800,600) nodes=a,b"}));
}

TEST_F(ObjectModuleTest, NothingIsComposedWhileMinimisedAndTheAreasWaitMerged) {
    auto* o = rig_.Add("o", 100, 100, 20, 20);
    rig_.Tick();
    rig_.trace.Clear();
    rig_.host.minimised = true;
    o->MoveTo(100, 200);
    o->Redraw();
    rig_.Tick();
    o->MoveTo(100, 300);
    o->Redraw();
    rig_.Tick();
    EXPECT_TRUE(Lines().empty());
    rig_.host.minimised = false;
    rig_.Tick();
    // The areas share x 90 to 110, so y 90 to 110, 190 to 210 and 290 to 310 have grown into 90 to
    // 310. The draw comes with the fourth tick, at t=25.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t=25 draw origin=(400,300) rects=[90,90,110,310) nodes=o"}));
}

TEST_F(ObjectModuleTest, TurnedObjectIsRedrawnWhereItsTurnedSquareMeetsTheArea) {
    auto* turned = rig_.Add("turned", 100, 100, 20, 20);
    turned->SetAngle(45);
    turned->Redraw();
    rig_.Tick();
    rig_.trace.Clear();
    // Past the object's own corner but inside its turned bounding square.
    om_.AddDirtyRect(Rect{118, 99, 125, 101});
    rig_.Tick();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t=15 draw origin=(400,300) rects=[118,99,125,101) nodes=turned"}));
}

TEST_F(ObjectModuleTest, ViewOriginShiftsTheListAndNodes) {
    auto* o = rig_.Add("o", 500, 400, 20, 20);
    rig_.Tick();
    rig_.trace.Clear();
    om_.SetViewOrigin(500, 400);  // view (100, 100, 900, 700): the rebuild marks each object
    EXPECT_EQ(om_.GetViewRect(), (Rect{100, 100, 900, 700}));
    rig_.Tick();
    // Areas in the list are relative to the view's top left corner at (100, 100): the object's
    // left edge 490 becomes 390 and its top 390 becomes 290.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t=15 draw origin=(500,400) rects=[390,290,410,310) nodes=o"}));
    (void)o;
}

}  // namespace

namespace {

// Many dirty rectangles take the indexed path of the draw list; the objects
// listed must be exactly those some rectangle meets.
TEST(DrawListSelection, ManyRectanglesListExactlyTheObjectsTheyMeet) {
    ScopedProgramDir dir;
    ScopedManualClock clock;
    EngineRig rig(*clock);
    rig.Tick();
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> pos(-50, 850), size(0, 60), angle(0, 3);
    std::vector<RecordingObject*> objects;
    for (int i = 0; i < 300; ++i) {
        // Scaling y by 0.7 turns the range -50 to 850 into -35 to 595, which suits a view 600
        // high. Sizes may be 0, so empty objects are part of the check.
        RecordingObject* o = rig.Add("o" + std::to_string(i), pos(gen), pos(gen) * 0.7, size(gen), size(gen));
        if (angle(gen) == 0) {
            o->SetAngle(37.0 * (i % 7));
            o->Redraw();
        }
        objects.push_back(o);
    }
    // Puts the objects into the draw order and uses up the areas their creation marked, so each
    // round starts with its own rectangles only.
    rig.Tick();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        rig.trace.Clear();
        std::vector<Rect> added;
        for (int i = 0; i < 40; ++i) {
            const int x = pos(gen);
            const int y = pos(gen);
            // The added 1 keeps the rectangle from being empty when the random size is 0.
            const Rect r{x, y, x + 1 + size(gen), y + 1 + size(gen)};
            rig.module->AddDirtyRect(r);
        }
        // Copied before the tick uses up the list. Merging can leave fewer than the 40 added, so
        // the next line makes sure that enough remain.
        const std::vector<Rect> rects = rig.module->GetDirtyRects().Get();
        ASSERT_GT(rects.size(), 8u) << "the indexed path";
        std::string expected;
        std::vector<std::pair<int, std::string>> inOrder;
        for (RecordingObject* o : objects) {
            const int index = rig.module->GetDrawIndex(o->GetId());
            // A negative index means the object is not in the draw order, so the list cannot name
            // it.
            if (index < 0) continue;
            DrawState s;
            o->GetDrawState(s);
            for (const Rect& r : rects) {
                if (RectMeetsObject(r, s)) {
                    inOrder.emplace_back(index, o->Label());
                    // One rectangle is enough; going on would enter the object once for each area
                    // it meets.
                    break;
                }
            }
        }
        // Objects were gathered in creation order, but the trace names them in draw order, so they
        // are sorted by draw index first.
        std::sort(inOrder.begin(), inOrder.end());
        for (const auto& [index, label] : inOrder) expected += (expected.empty() ? "" : ",") + label;
        rig.Tick();
        ASSERT_EQ(rig.trace.Lines().size(), 1u);
        const std::string& line = rig.trace.Lines()[0];
        // Skips the 6 characters of "nodes=" so that only the labels are compared.
        EXPECT_EQ(line.substr(line.find("nodes=") + 6), expected);
    }
}

}  // namespace

namespace {

// A plain object takes part in hit testing and events and marks its area dirty, but it never
// appears among the nodes of a draw list.
TEST(PlainSceneObject, ReceivesEventsButIsNeverDrawn) {
    ScopedProgramDir dir;
    ScopedManualClock clock;
    EngineRig rig(*clock);
    rig.Tick();
    SceneObject* plain = rig.module->CreateObject(nullptr);
    plain->SetSize(50, 50);
    plain->MoveTo(100, 100);
    plain->Show();
    // The test never calls EnableInput: binding a click event is what turns input on.
    plain->BindEvent(EVT_CLICK, plain->GetId(), 80000001);
    plain->Redraw();
    EXPECT_TRUE(plain->IsInputEnabled());
    EXPECT_EQ(rig.module->HitTest(100, 100), plain) << "in the draw order, so it can be hit";
    RecordingObject* sender = rig.Add("sender", 10, 10, 4, 4, false);
    EXPECT_EQ(sender->SendEvent(EngineMessage(plain->GetId(), 80000002)), 1);
    rig.trace.Clear();
    rig.Tick();
    ASSERT_EQ(rig.trace.Lines().size(), 1u);
    // The areas belong to the plain object (100 less and plus 25) and the sender (10 less and plus
    // 2). They share neither row nor column, so they stay separate, and the node list is empty
    // because the sender was added as not drawn too.
    EXPECT_EQ(rig.trace.Lines()[0], "t=10 draw origin=(400,300) rects=[75,75,125,125)[8,8,12,12) nodes=");
}

}  // namespace
