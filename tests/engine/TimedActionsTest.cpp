/*
 * Starts timed actions on engine objects, advances a manual clock tick by tick, and checks both
 * the values the actions set and the tick in which they end. Actions are created through me_,
 * mostly act on target_, and report their end to sink_, whose events the rig writes to a trace.
 * The helpers find completions by searching that trace, so a test that waits for a second
 * completion must clear it first. An action takes its first step in the first tick after its
 * creation, with no time elapsed, and the expected tick counts build on this.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/EngineObject.h"
#include "engine/ImageDescriptor.h"
#include "engine/RecordingMusicModule.h"
#include "engine/SpriteObject.h"
#include "tests/engine/EngineRecorders.h"
#include "tests/fixtures/TempDir.h"

namespace {

using engine_test::EngineRig;
using engine_test::RecordingObject;
using testing_support::ScopedManualClock;
using testing_support::ScopedProgramDir;

constexpr uint32_t kDone = 80000200;

class TimedActionsTest : public ::testing::Test {
protected:
    // The objects get one tick to start up, and the trace is then cleared so that the tests count
    // only lines they caused themselves.
    TimedActionsTest() {
        me_ = rig_.module->Register(std::make_unique<EngineObject>(), nullptr);
        sink_ = rig_.Add("sink", 10, 10, 4, 4, false);
        target_ = rig_.Add("target", 100, 100, 10, 10, false);
        rig_.Tick(10);
        rig_.trace.Clear();
    }

    // The message lives in the fixture, so the returned pointer stays valid for the whole test. A
    // further call writes the same receiver and code again.
    const EngineMessage* Done() {
        done_ = EngineMessage(sink_->GetId(), kDone);
        return &done_;
    }
    // Completion messages the sink got so far.
    int Completions() const {
        // Counts from the last clearing of the trace, not from the start of the latest action.
        int n = 0;
        for (const std::string& l : rig_.trace.Lines()) {
            if (l.find("sink OnEvent " + std::to_string(kDone)) != std::string::npos) ++n;
        }
        return n;
    }
    // Ticks of 10 ms until the completion arrives (at most limit); the number of ticks taken.
    int RunUntilDone(int limit, const std::function<void()>& eachTick = {}) {
        // The callback runs before the check, so it also sees the values of the tick that
        // completes the action. If a completion is already in the trace, the result is 1 after a
        // single tick.
        for (int i = 1; i <= limit; ++i) {
            rig_.Tick(10);
            if (eachTick) eachTick();
            if (Completions() > 0) return i;
        }
        return -1;
    }

    ScopedProgramDir dir_;
    ScopedManualClock clock_;
    // Built from the clock, so it must stay declared after clock_: members are constructed in
    // declaration order and destroyed in reverse.
    EngineRig rig_{*clock_};
    EngineObject* me_ = nullptr;
    RecordingObject* sink_ = nullptr;
    RecordingObject* target_ = nullptr;
    EngineMessage done_;
};

TEST_F(TimedActionsTest, FadeEndsExactlyOnItsTargetOneStepAfterPassingIt) {
    target_->SetAlpha(0.0);
    ASSERT_NE(me_->FadeAction(target_, 0.1, 1.0, 30, Done()), 0u);
    std::vector<double> alphas;
    // No alpha used here is -1, so the first tick always records a value. That tick already holds
    // the first step, so the list begins near 0.1 and not at the starting 0.0.
    double last = -1;
    const int ticks = RunUntilDone(100, [&] {
        if (target_->GetAlpha() != last) alphas.push_back(last = target_->GetAlpha());
    });
    // Ten additions of 0.1 stay just below 1.0; the eleventh is limited to
    // 1.0, and the step after it sees the target reached.
    ASSERT_EQ(alphas.size(), 11u);
    EXPECT_LT(alphas[9], 1.0);
    EXPECT_EQ(alphas[10], 1.0);
    EXPECT_EQ(target_->GetAlpha(), 1.0);
    EXPECT_EQ(ticks, 1 + 11 * 3);  // twelve steps, 30 ms apart
}

// The sign of the step has to lead from the current alpha, here 0.5, towards the target. A refused
// action returns 0, and the last call shows that a negative step is accepted when the target lies
// below.
TEST_F(TimedActionsTest, FadeRefusesAStepAwayFromItsTargetOrNoStep) {
    target_->SetAlpha(0.5);
    EXPECT_EQ(me_->FadeAction(target_, 0.0, 1.0, 30, nullptr), 0u);
    EXPECT_EQ(me_->FadeAction(target_, -0.1, 1.0, 30, nullptr), 0u);
    EXPECT_EQ(me_->FadeAction(target_, 0.1, 0.0, 30, nullptr), 0u);
    EXPECT_EQ(me_->FadeAction(nullptr, 0.1, 1.0, 30, nullptr), 0u);
    EXPECT_NE(me_->FadeAction(target_, -0.1, 0.0, 30, nullptr), 0u);
}

TEST_F(TimedActionsTest, BlinkEndsAfterTheThirdBounceOffTheUpperBound) {
    target_->SetAlpha(0.5);
    ASSERT_NE(me_->BlinkAction(target_, 0.1, 3, 200, 1.0, 0.3, Done()), 0u);
    std::vector<double> seen;
    int bounces = 0;
    int lows = 0;
    double previous = target_->GetAlpha();
    bool rising = true;
    // 2000 ticks are 20 seconds, room for about 100 steps at 200 ms, well above what three bounces
    // between 0.3 and 1.0 need.
    RunUntilDone(2000, [&] {
        const double a = target_->GetAlpha();
        // Most ticks fall between two steps and leave the alpha alone. Without this return, such a
        // tick would set rising to false and spoil the count of turns.
        if (a == previous) return;
        if (rising && a < previous) ++bounces;
        if (!rising && a > previous) ++lows;
        rising = a > previous;
        previous = a;
    });
    ASSERT_EQ(Completions(), 1);
    // The last bounce sets the alpha to the bound and ends there.
    EXPECT_EQ(target_->GetAlpha(), 1.0);
    EXPECT_EQ(bounces, 2);  // two turns downward seen; the third bounce ends it
    EXPECT_EQ(lows, 2);
}

TEST_F(TimedActionsTest, RotateBelowOneDegreeArrivesAtItsTarget) {
    ASSERT_NE(me_->RotateAction(target_, 0.4, 2.0, 30, Done()), 0u);
    ASSERT_GT(RunUntilDone(100), 0);
    EXPECT_EQ(target_->GetAngle(), 2.0);
    // Going down from 2, the angle passes -5, -12, -19 and -26, and the fifth step would reach -33
    // but is held at -30. The 30 ticks leave time for ten steps. The result stays negative and is
    // not turned into 330.
    ASSERT_NE(me_->RotateAction(target_, -7.0, -30.0, 30, nullptr), 0u);
    for (int i = 0; i < 30; ++i) rig_.Tick(10);
    EXPECT_EQ(target_->GetAngle(), -30.0);
}

TEST_F(TimedActionsTest, RepeatedEventCatchesUpInALateStep) {
    const EngineMessage ping(target_->GetId(), 4242);
    ASSERT_NE(me_->RepeatEventAction(100, 5, &ping), 0u);
    rig_.Tick(10);   // first step, elapsed 0: nothing due
    rig_.Tick(350);  // second step at 350 ms: three due
    int pings = 0;
    for (const std::string& l : rig_.trace.Lines()) {
        if (l.find("target OnEvent 4242") != std::string::npos) ++pings;
    }
    EXPECT_EQ(pings, 3);
    // No registered object has this id. An unknown receiver, an interval of 0 and a null message
    // are each refused with 0.
    const EngineMessage nobody(987654, 4242);
    EXPECT_EQ(me_->RepeatEventAction(100, 5, &nobody), 0u);
    EXPECT_EQ(me_->RepeatEventAction(0, 5, &ping), 0u);
    EXPECT_EQ(me_->RepeatEventAction(100, 5, nullptr), 0u);
}

TEST_F(TimedActionsTest, FirstStepEndsAZeroDelayAndAMoveToWhereItIs) {
    ASSERT_NE(me_->DelayAction(0, Done()), 0u);
    EXPECT_EQ(RunUntilDone(5), 1);
    // Without this the completion of the delay would still be in the trace and the move would seem
    // to end at once in any case.
    rig_.trace.Clear();
    ASSERT_NE(me_->MoveAction(target_, 100, 100, 5, 0, 0, Done()), 0u);
    EXPECT_EQ(RunUntilDone(5), 1);
}

TEST_F(TimedActionsTest, MoveWithoutSpeedNeverArrivesAndSpeedsAreWholeAndNonNegative) {
    ASSERT_NE(me_->MoveAction(target_, 200, 100, 0, 0, 0, Done()), 0u);
    // The action is accepted, but 200 ticks, or two seconds, bring neither a completion nor a
    // change of position.
    EXPECT_EQ(RunUntilDone(200), -1);
    EXPECT_EQ(target_->GetX(), 100.0);
    me_->CancelObjectActions(target_->GetId());
    rig_.Tick(10);
    // 2.7 is taken as 2, a negative acceleration as 0.
    ASSERT_NE(me_->MoveAction(target_, 200, 100, 2.7, -3.0, 0, nullptr), 0u);
    // The first step needs no waiting, so x goes from 100 to 102 here, and to 104 after a full
    // interval of 30 ms.
    rig_.Tick(10);
    EXPECT_EQ(target_->GetX(), 102.0);
    rig_.Tick(30);
    EXPECT_EQ(target_->GetX(), 104.0);
    me_->CancelObjectActions(target_->GetId());
    rig_.Tick(10);
    // No top speed means no limit: an acceleration of 5 goes 5, 10, 15.
    ASSERT_NE(me_->MoveAction(target_, 1000, 100, 0, 5, 0, nullptr), 0u);
    // Each tick is as long as the interval and so gives one step: 104 + 5 = 109, then + 10 = 119,
    // then + 15 = 134.
    for (double x : {109.0, 119.0, 134.0}) {
        rig_.Tick(30);
        EXPECT_EQ(target_->GetX(), x);
    }
}

TEST_F(TimedActionsTest, MoveAlongALineLandsExactlyOnItsTarget) {
    // The way is 30 across and 40 down, a line of length 50, so the two axes advance at different
    // rates. Both are compared exactly, and a leftover rounding error in either would fail.
    ASSERT_NE(me_->MoveAction(target_, 130, 140, 10, 0, 0, Done()), 0u);
    ASSERT_GT(RunUntilDone(100), 0);
    EXPECT_EQ(target_->GetX(), 130.0);
    EXPECT_EQ(target_->GetY(), 140.0);
}

TEST_F(TimedActionsTest, SoundPathOf31IsPlayedAnd32Refused) {
    auto music = std::make_unique<RecordingMusicModule>();
    // The core takes over the module below, so the plain pointer is kept to read its calls
    // afterwards.
    RecordingMusicModule* m = music.get();
    rig_.core->LoadModule(std::move(music), true, false);
    m->ClearCalls();
    const std::string ok(31, 'a');
    const std::string tooLong(32, 'b');
    const EngineMessage finished(sink_->GetId(), 77);
    // The refused path comes first on purpose: the accepted sound still gets handle 1 and the
    // direct call at the end gets 2, so a refusal uses up no handle.
    EXPECT_EQ(me_->SoundAction(tooLong.c_str(), 2, &finished), 0u);
    ASSERT_NE(me_->SoundAction(ok.c_str(), 2, &finished), 0u);
    rig_.Tick(10);
    ASSERT_EQ(m->Calls().size(), 1u);
    EXPECT_EQ(m->Calls()[0], "play path=" + ok + " plays=2 handle=1 done=" + std::to_string(sink_->GetId()) + ":77");
    EXPECT_EQ(me_->PlaySound("x.wav", 1, nullptr), 2u);
}

// What each kind shows after six 10 ms ticks, started with an interval of
// 20: a raised interval steps at 0 and 30 ms, an unraised one at 0, 20 and 40.
TEST_F(TimedActionsTest, IntervalsBelowTheMinimumAreRaisedOnlyForTheFlooredKinds) {
    EXPECT_EQ(me_->GetMinActionInterval(), 30u);
    SpriteObject* card = rig_.module->Register(std::make_unique<SpriteObject>(), nullptr);
    const auto pings = [&] {
        int n = 0;
        for (const std::string& l : rig_.trace.Lines()) n += l.find("OnEvent 4343") != std::string::npos;
        return double(n);
    };
    const EngineMessage ping(target_->GetId(), 4343);
    struct Case {
        const char* kind;
        // Both functions run inside the loop, not when the table is built, so each case sets its
        // starting values just before its own ticks.
        std::function<uint64_t()> start;
        std::function<double()> seen;
        double afterTwoSteps;  // 30 ms apart
    };
    const Case cases[] = {
        {"rotate", [&] { return me_->RotateAction(target_, 1.0, 1000.0, 20, nullptr); },
         [&] { return target_->GetAngle(); }, 2.0},
        {"fade",
         [&] {
             target_->SetAlpha(0.0);
             return me_->FadeAction(target_, 0.25, 1.0, 20, nullptr);
         },
         [&] { return target_->GetAlpha(); }, 0.5},
        {"blink",
         [&] {
             target_->SetAlpha(0.0);
             // The lower bound of -1.0 lies far below the start at 0.0, so within six ticks the
             // alpha meets neither bound and simply rises by 0.25 a step.
             return me_->BlinkAction(target_, 0.25, 5, 20, 1.0, -1.0, nullptr);
         },
         [&] { return target_->GetAlpha(); }, 0.5},
        // Steps at 0 and 10 degrees: the width is cos(10 degrees) of its own.
        {"flip",
         [&] {
             card->SetSize(100, 50);
             return me_->FlipAction(card, 10, 180, nullptr, 20, nullptr);
         },
         [&] { return card->GetWidth(); }, std::fabs(std::cos(10 * 0.017453292)) * 100},
        // Unraised: events at 20 and 40 ms elapsed; 30 ms apart would give one.
        {"repeated event", [&] { return me_->RepeatEventAction(20, 0, &ping); }, pings, 2.0},
        // Unraised: done at 20 ms elapsed, in the third tick; 30 ms apart would end it in the fourth.
        {"delay", [&] { return me_->DelayAction(20, Done()); }, [&] { return double(RunUntilDone(6)); }, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        rig_.trace.Clear();
        ASSERT_NE(c.start(), 0u);
        // The delay does its own ticking when its result is read. Six ticks beforehand would
        // already have completed it, and the count would come out as 1 instead of 3.
        if (std::string(c.kind) != "delay") {
            for (int i = 0; i < 6; ++i) rig_.Tick(10);
        }
        EXPECT_DOUBLE_EQ(c.seen(), c.afterTwoSteps);
        // Most of these actions are unfinished after six ticks. A fade left running, for example,
        // would go on changing the alpha that the blink case measures.
        me_->CancelObjectActions(target_->GetId());
        me_->CancelObjectActions(card->GetId());
        rig_.Tick(10);
    }
}

TEST_F(TimedActionsTest, GroupStartsTheFadeInThePassTheMoveEnds) {
    target_->SetAlpha(1.0);
    // Actions created up to NextGroup run first, and those after it wait for them. The alpha
    // therefore stays at 1.0 while the move goes from 100 to 105.
    me_->BeginGroup();
    me_->MoveAction(target_, 110, 100, 5, 0, 0, nullptr);
    me_->NextGroup();
    me_->FadeAction(target_, -0.25, 0.0, 30, Done());
    me_->EndGroup();
    rig_.Tick(10);
    EXPECT_EQ(target_->GetX(), 105.0);
    EXPECT_EQ(target_->GetAlpha(), 1.0);
    rig_.Tick(30);
    EXPECT_EQ(target_->GetX(), 110.0);
    EXPECT_EQ(target_->GetAlpha(), 0.75);  // first fade step, elapsed 0, in the same pass
}

TEST_F(TimedActionsTest, ResizeFromAboveAndBelowStopsAtTheTarget) {
    // The width has to shrink by 7 and the height to grow by 15. Neither is a multiple of 4, so
    // steps of 4 would overshoot both ends if they were not limited.
    ASSERT_NE(me_->ResizeAction(target_, 10, 10, 3, 25, 4, 4, Done()), 0u);
    ASSERT_GT(RunUntilDone(100), 0);
    EXPECT_EQ(target_->GetWidth(), 3.0);
    EXPECT_EQ(target_->GetHeight(), 25.0);
}

TEST_F(TimedActionsTest, TimerMeasuresCoreTimeSinceItsCreation) {
    ASSERT_NE(me_->TimerAction(100, Done()), 0u);
    // No tick lies between the creation and this reading, so the difference below is the age of
    // the timer. At exactly 100 ms it is still running, and the next tick makes it 110.
    const uint32_t start = rig_.core->GetTime();
    ASSERT_GT(RunUntilDone(100), 0);
    EXPECT_EQ(rig_.core->GetTime() - start, 110u);  // the first tick past 100 ms
}

TEST_F(TimedActionsTest, CallCopiesUpToSixtyBytesAndRefusesMore) {
    // Static, so that the lambda can write to it without a capture.
    static std::string got;
    unsigned char data[61];
    for (int i = 0; i < 61; ++i) data[i] = static_cast<unsigned char>('A' + i % 26);
    auto call = [](void* d) { got.assign(static_cast<const char*>(d), 60); };
    EXPECT_EQ(me_->CallAction(call, data, 61), 0u);
    ASSERT_NE(me_->CallAction(call, data, 60), 0u);
    std::memset(data, 0, sizeof data);  // the action holds its own copy
    rig_.Tick(10);
    ASSERT_EQ(got.size(), 60u);
    EXPECT_EQ(got.substr(0, 4), "ABCD");
    // Index 59 gives 59 % 26 = 7, the letter H, so the last of the 60 bytes was copied too.
    EXPECT_EQ(got[59], 'A' + 59 % 26);
}

TEST_F(TimedActionsTest, DeferredDestroyHidesNowAndDestroysOnAStep) {
    me_->DestroyObject(target_, 1);
    EXPECT_FALSE(target_->IsShown());
    // The object still exists here, only hidden. Its id is taken before the ticks because target_
    // must not be used once they have destroyed it.
    const uint32_t id = target_->GetId();
    rig_.Tick(10);
    rig_.Tick(10);
    EXPECT_EQ(rig_.module->FindObjectById(id), nullptr);
}

// Each creator records the object's id: an object deleted before an action's
// first step is never stepped (the address sanitizer would see a use after
// free), and its actions end with a notification only.
TEST_F(TimedActionsTest, ActionsOfAnObjectDeletedBeforeTheirStartNeverTouchIt) {
    RecordingObject* doomed = rig_.Add("doomed", 50, 50, 4, 4, false);
    doomed->SetAlpha(0.0);
    ASSERT_NE(me_->FadeAction(doomed, 0.5, 1.0, 30, Done()), 0u);
    ASSERT_NE(me_->DestroyAction(doomed, Done()), 0u);
    ASSERT_NE(me_->MoveAction(doomed, 90, 90, 5, 0, 0, Done()), 0u);
    // Unregistering ends the object's life, so doomed must not be used from here on. Three actions
    // of different kinds still refer to it at this point.
    rig_.module->Unregister(doomed->GetId());
    rig_.trace.Clear();
    rig_.Tick(10);
    rig_.Tick(10);
    EXPECT_EQ(Completions(), 0);
    EXPECT_EQ(rig_.module->GetActionCount(), 0u);
}

TEST_F(TimedActionsTest, FrameAnimationOnAnInvalidImageEndsAtOnce) {
    SpriteObject* sprite = rig_.module->Register(std::make_unique<SpriteObject>(), nullptr);
    ASSERT_NE(me_->FrameAnimAction(sprite, 0, 2, 0, 30, Done()), 0u);
    // The sprite has no image attached, so the animation completes in its first tick instead of
    // running or being refused. A null sprite, in contrast, is refused with 0.
    EXPECT_EQ(RunUntilDone(3), 1);
    EXPECT_EQ(me_->FrameAnimAction(nullptr, 0, 2, 0, 30, Done()), 0u);
}

TEST_F(TimedActionsTest, FrameAnimationCountsDownFrames) {
    ImageDescriptor d;
    d.id = 5;
    d.width = 2;
    d.height = 2;
    d.frameCount = 4;
    // Four frames of 2 by 2 pixels at 4 bytes each, 64 bytes in all.
    d.byteSize = 4 * 2 * 2 * 4;
    d.pixels = std::make_unique<uint8_t[]>(d.byteSize);
    ImageRef ref;
    ref.serial = 5;
    ref.descriptor = &d;
    ref.width = ref.height = 2;
    auto attached = std::make_unique<SpriteObject>();
    attached->AttachImage(&ref, 1);
    SpriteObject* sprite = rig_.module->Register(std::move(attached), nullptr);
    ASSERT_NE(me_->FrameAnimAction(sprite, 4, 3, 0, 10, Done()), 0u);
    // Three ticks are possible only if the interval of 10 is kept: raised to 30 ms, the steps
    // would fall in ticks 1, 4 and 7.
    EXPECT_EQ(RunUntilDone(10), 3);
    EXPECT_EQ(sprite->GetFrame(), 3);
    // The image descriptor is local to this test while the rig lives on in the fixture, so the
    // sprite has to go before the descriptor does.
    rig_.module->Unregister(sprite->GetId());
}

}  // namespace
