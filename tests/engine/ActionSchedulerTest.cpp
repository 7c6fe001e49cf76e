/*
 * Drives the object module's timed actions with a manual clock and compares a text trace of what
 * happened. A test creates actions and groups, posts start, group and cancel messages, and ticks
 * the rig; the posted messages take effect during the tick, five milliseconds apart. An action
 * that finishes sends its completion to the sink as OnEvent and OnNotify, while a cancelled one
 * sends OnNotify alone. Between Begin and End, started actions join the open group, and Next adds
 * a group that waits for the one before it.
 */
#include <gtest/gtest.h>

#include "engine/ObjectModule.h"
#include "tests/engine/EngineRecorders.h"
#include "tests/fixtures/TempDir.h"

namespace {

using engine_test::EngineRig;
using engine_test::RecordingObject;
using engine_test::RecordingStep;
using engine_test::StepScript;
using testing_support::ScopedManualClock;
using testing_support::ScopedProgramDir;

constexpr uint32_t kDone = 80000100;

class ActionSchedulerTest : public ::testing::Test {
protected:
    // The first tick settles the two new objects and its trace is dropped, so the first tick of a
    // test is at t=10.
    ActionSchedulerTest() {
        sink_ = rig_.Add("sink", 10, 10, 4, 4, false);
        actor_ = rig_.Add("actor", 20, 20, 4, 4, false);
        rig_.Tick();
        rig_.trace.Clear();
    }

    // A new action on the actor that logs its steps and is done once its
    // elapsed time reaches doneAfterMs; its completion goes to the sink.
    TimedAction* Action(const char* label, uint32_t intervalMs, uint32_t doneAfterMs, SceneObject* object = nullptr) {
        // The action keeps a raw pointer to its script. Holding each script by unique_ptr keeps
        // that address valid when the vector grows.
        scripts_.push_back(std::make_unique<StepScript>(StepScript{&rig_.trace, label, doneAfterMs}));
        TimedAction* a = om_.NewAction(object != nullptr ? object : actor_);
        a->interval = intervalMs;
        a->step = RecordingStep;
        *a->Parameters<StepScript*>() = scripts_.back().get();
        // The label's first character travels as the first parameter, so completions can be told
        // apart in the trace: A is 65, B is 66.
        a->completion = EngineMessage(sink_->GetId(), kDone, static_cast<uintptr_t>(label[0]));
        return a;
    }
    // The parameter is pointer-sized because it carries either the address of an action or group
    // or a whole action id.
    void Post(uint32_t code, uintptr_t p1 = 0) { rig_.core->PostMessage(ZENTRIX_MODULE_OBJECT, code, p1); }
    void Start(TimedAction* a) { Post(ZMSG_ADD_ACTION, reinterpret_cast<uintptr_t>(a)); }
    void Begin(ActionGroup* g) { Post(ZMSG_BEGIN_GROUP, reinterpret_cast<uintptr_t>(g)); }
    void Next(ActionGroup* g) { Post(ZMSG_NEXT_GROUP, reinterpret_cast<uintptr_t>(g)); }
    void End() { Post(ZMSG_END_GROUP); }
    // What the actions did: the trace without the draw lists.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const std::string& l : rig_.trace.Lines()) {
            if (l.find(" draw ") == std::string::npos) lines.push_back(l);
        }
        return lines;
    }

    ScopedProgramDir dir_;
    ScopedManualClock clock_;
    // Takes the clock by reference, so clock_ has to be declared above it; om_ in turn refers to
    // the module inside the rig.
    EngineRig rig_{*clock_};
    ObjectModule& om_ = *rig_.module;
    RecordingObject* sink_ = nullptr;
    RecordingObject* actor_ = nullptr;
    std::vector<std::unique_ptr<StepScript>> scripts_;
};

TEST_F(ActionSchedulerTest, StepsAtOnceThenWhenTheIntervalHasPassed) {
    Start(Action("A", 30, 60));
    // Thirteen ticks run from t=10 to t=70. With an interval of 30 the steps fall at 10, 40 and
    // 70, and the last finds 60 ms elapsed and ends the action.
    for (int i = 0; i < 13; ++i) rig_.Tick();
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "t=10 step A elapsed=0",
                           "t=40 step A elapsed=30",
                           "t=70 step A elapsed=60 done",
                           "t=70 sink OnEvent 80000100 65 0",
                           "t=70 sink OnNotify 80000100 65 0",
                       }));
    EXPECT_EQ(om_.GetActionCount(), 0u);
}

TEST_F(ActionSchedulerTest, SecondStepWaitsAndStartsInThePassTheFirstEnds) {
    Begin(om_.NewGroup());
    Start(Action("A", 10, 10));
    Next(om_.NewGroup());
    Start(Action("B", 10, 0));
    End();
    // B does not wait for the tick at t=25: it starts at t=20, after A's completion has been
    // delivered in the same pass.
    for (int i = 0; i < 4; ++i) rig_.Tick();
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "t=10 step A elapsed=0",
                           "t=20 step A elapsed=10 done",
                           "t=20 sink OnEvent 80000100 65 0",
                           "t=20 sink OnNotify 80000100 65 0",
                           "t=20 step B elapsed=0 done",
                           "t=20 sink OnEvent 80000100 66 0",
                           "t=20 sink OnNotify 80000100 66 0",
                       }));
}

TEST_F(ActionSchedulerTest, AnEmptyFirstStepIsReplacedAndItsActionRunsAtOnce) {
    ActionGroup* first = om_.NewGroup();
    Begin(first);
    // The first group is still empty here. If it were kept as a step to wait for, no action in it
    // could ever finish and B would not start.
    Next(om_.NewGroup());
    Start(Action("B", 10, 100));
    End();
    rig_.Tick();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t=10 step B elapsed=0"}));
}

TEST_F(ActionSchedulerTest, CancellingAGroupSendsOnlyNotificationsAndReleasesTheWaitingStep) {
    ActionGroup* g = om_.NewGroup();
    Begin(g);
    Start(Action("A", 10, 1000));
    Next(om_.NewGroup());
    Start(Action("B", 10, 1000));
    End();
    rig_.Tick();
    // Cancelling the first group also takes the group waiting behind it: B is notified although it
    // never took a step.
    Post(ZMSG_CANCEL_GROUP, reinterpret_cast<uintptr_t>(g));
    rig_.Tick();
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "t=10 step A elapsed=0",
                           "t=15 sink OnNotify 80000100 65 0",
                           "t=15 sink OnNotify 80000100 66 0",
                       }));
    EXPECT_EQ(om_.GetActionCount(), 0u);
    // A further tick must add nothing, which shows that the cancelled actions are really gone.
    rig_.Tick();
    EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(ActionSchedulerTest, DoneOnTheFirstCallFinishesInTheStartingPass) {
    Start(Action("A", 10, 0));
    rig_.Tick();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t=10 step A elapsed=0 done", "t=10 sink OnEvent 80000100 65 0",
                                                 "t=10 sink OnNotify 80000100 65 0"}));
}

TEST_F(ActionSchedulerTest, CancelByIdWholeSixtyFourBitsAndFinishedIdsChangeNothing) {
    TimedAction* done = Action("D", 10, 0);
    // The id is copied before the start, because the action finishes in the next tick and its
    // pointer is not used after that.
    const uint64_t doneId = done->id;
    Start(done);
    rig_.Tick();
    TimedAction* keep = Action("K", 10, 1000);
    TimedAction* cancel = Action("C", 10, 1000);
    const uint64_t cancelId = cancel->id;
    Start(keep);
    Start(cancel);
    rig_.Tick();
    rig_.trace.Clear();
    Post(ZMSG_CANCEL_ACTION, static_cast<uintptr_t>(doneId));
    // Same low 32 bits as C's id but a different id. A comparison cut to 32 bits would cancel C
    // here and the count below would be 1.
    Post(ZMSG_CANCEL_ACTION, static_cast<uintptr_t>(cancelId + (uint64_t{1} << 32)));  // no such id
    rig_.Tick();
    EXPECT_EQ(om_.GetActionCount(), 2u);
    Post(ZMSG_CANCEL_ACTION, static_cast<uintptr_t>(cancelId));
    rig_.Tick();
    EXPECT_EQ(om_.GetActionCount(), 1u);
    // K and C start at t=15. The tick at t=20 comes before their interval has passed, so it adds
    // no line; at t=25 K steps again and C is cancelled.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t=25 step K elapsed=10", "t=25 sink OnNotify 80000100 67 0"}));
}

TEST_F(ActionSchedulerTest, CancelByObjectId) {
    RecordingObject* other = rig_.Add("other", 30, 30, 4, 4, false);
    Start(Action("A", 10, 1000));
    Start(Action("O", 10, 1000, other));
    rig_.Tick();
    rig_.trace.Clear();
    Post(ZMSG_CANCEL_OBJECT_ACTIONS, actor_->GetId());
    // Only 5 ms have passed for the other object's action, so it is not due and the cancelled one
    // is alone in the trace.
    rig_.Tick();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t=15 sink OnNotify 80000100 65 0"}));
    EXPECT_EQ(om_.GetActionCount(), 1u);
}

TEST_F(ActionSchedulerTest, NextAndEndWithoutAGroupOnlyNotify) {
    Next(om_.NewGroup());
    End();
    Start(Action("A", 10, 0));
    rig_.Tick();
    // The log is named after the current local date, so the name is built in the same way before
    // reading.
    const std::string log = dir_.Dir().Read([] {
        const platform::CalendarTime now = platform::LocalNow();
        char name[32];
        std::snprintf(name, sizeof name, "Game%d%02d%02d.log", now.year, now.month, now.day);
        return std::string(name);
    }());
    // Both notices went to the absent failure handler: logged and dropped.
    size_t notices = 0;
    for (size_t at = log.find("ZENTRIX_MODULE_ERROR_HANDLER 1002"); at != std::string::npos;
         at = log.find("ZENTRIX_MODULE_ERROR_HANDLER 1002", at + 1)) {
        ++notices;
    }
    EXPECT_EQ(notices, 2u);
    EXPECT_EQ(Lines().front(), "t=10 step A elapsed=0 done") << "the action is in no group";
}

TEST_F(ActionSchedulerTest, ActionForAnObjectDestroyedBeforeItsStartIsOnlyNotified) {
    RecordingObject* doomed = rig_.Add("doomed", 30, 30, 4, 4, false);
    Start(Action("X", 10, 0, doomed));
    // Takes effect at once, whereas the start is still queued, so the module finds the object gone
    // when it handles the start.
    om_.Unregister(doomed->GetId());
    rig_.trace.Clear();
    rig_.Tick();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t=10 sink OnNotify 80000100 88 0"}));
    EXPECT_EQ(om_.GetActionCount(), 0u);
}

TEST_F(ActionSchedulerTest, NestedGroupsRunTheirStepsInOrder) {
    // Outer: [ inner: [A] then [B] ] then [C]
    Begin(om_.NewGroup());
    // Opens a group inside the outer one's first step. The first End closes this inner group, so
    // the Next after it applies to the outer group.
    Begin(om_.NewGroup());
    Start(Action("A", 10, 0));
    Next(om_.NewGroup());
    Start(Action("B", 10, 0));
    End();
    Next(om_.NewGroup());
    Start(Action("C", 10, 0));
    End();
    // As each action is done on its first call, the whole chain runs within the pass at t=10, and
    // the later ticks add no steps.
    for (int i = 0; i < 3; ++i) rig_.Tick();
    std::vector<std::string> steps;
    for (const std::string& l : Lines()) {
        if (l.find("step") != std::string::npos) steps.push_back(l);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"t=10 step A elapsed=0 done", "t=10 step B elapsed=0 done",
                                               "t=10 step C elapsed=0 done"}));
}

TEST_F(ActionSchedulerTest, PoolsRefuseAfterRelease) {
    ASSERT_EQ(rig_.core->UnloadModule(ZENTRIX_MODULE_PAINT), ZENTRIX_RETURN_OK);
    om_.Release();
    // After the release both pools return null instead of new entries, and a post to an object
    // returns 0.
    EXPECT_EQ(om_.NewAction(), nullptr);
    EXPECT_EQ(om_.NewGroup(), nullptr);
    EXPECT_EQ(om_.PostToObject(EngineMessage(1, 2)), 0);
    EXPECT_EQ(om_.GetObjectCount(), 0u);
}

}  // namespace
