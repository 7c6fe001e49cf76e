/*
 * Checks the engine core's contract: when modules are updated, how messages are routed, how
 * modules are loaded, unloaded and isolated after a crash, and how engine time is counted. Posts
 * wait in the core until a tick collects them into the target module's queue, which the recording
 * module drains in its Update. Modules write what they see to a shared trace, and tests compare
 * those lines, time prefix included, as exact text. Time moves by hand, so a scenario must advance
 * the clock before it runs a tick. Log files are read back from a program directory scoped to the
 * test.
 */
#include "engine/GameCore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "tests/engine/EngineRecorders.h"
#include "tests/fixtures/TempDir.h"

namespace {

using engine_test::RecordingModule;
using engine_test::Trace;
using testing_support::ScopedManualClock;
using testing_support::ScopedProgramDir;

class GameCoreTest : public ::testing::Test {
protected:
    GameCoreTest() {
        // Fixes the date in the log file name, Game20240303.log, and the stamp that opens each
        // expected log line. It is set before the core is created, so nothing the core logs can
        // carry another time.
        clock_->SetLocalTime(2024, 3, 3, 9, 5, 7);
        core_ = std::make_unique<GameCore>();
        trace_.SetCore(core_.get());
    }

    // Hands ownership to the core and returns a plain pointer, which dangles once the module is
    // unloaded. Clearing the trace also removes lines from earlier activity, so a test that loads
    // several modules starts from an empty trace after the last load.
    RecordingModule* Load(uint32_t id, const std::string& name, uint32_t interval = 10, bool enable = true,
                          bool guarded = false, uint32_t limit = 8192) {
        auto module = std::make_unique<RecordingModule>(trace_, id, name, interval, limit);
        RecordingModule* raw = module.get();
        EXPECT_EQ(core_->LoadModule(std::move(module), enable, guarded), ZENTRIX_RETURN_OK);
        trace_.Clear();  // the Init line
        return raw;
    }
    // The clock moves before the run, so the first tick happens at t=5 and tick n at t=5n.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock_->AdvanceMs(5);
            core_->Run();
        }
    }
    std::vector<std::string> Lines() const { return trace_.Lines(); }

    // Destruction runs upwards from core_. Modules still owned by the core write a "deleted" line
    // from their destructors, so trace_ has to be declared before core_ and outlive it.
    ScopedProgramDir dir_;
    ScopedManualClock clock_;
    Trace trace_;
    std::unique_ptr<GameCore> core_;
};

TEST_F(GameCoreTest, ModuleUpdatesOnlyWhenMoreThanItsIntervalHasPassed) {
    Load(2001, "M");
    // With interval 10 the ticks at 5 and 10 ms do not qualify, because 10 is not more than 10.
    // The update comes at 15, and counting restarts there, giving 30 and 45.
    Tick(9);
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"t=15 M Update queued=0 capacity=16", "t=30 M Update queued=0 capacity=16",
                                        "t=45 M Update queued=0 capacity=16"}));
}

TEST_F(GameCoreTest, PostsReachLaterModulesInTheSameTickAndEarlierOnesInTheNext) {
    RecordingModule* early = Load(2001, "Early", 0);
    RecordingModule* late = Load(2002, "Late", 0);
    (void)late;
    int updates = 0;
    early->onUpdate = [&](RecordingModule& m) {
        // Posts during the first update only; otherwise the second tick would bring further
        // messages into the expected lines.
        if (++updates == 1) {
            m.PostMessage(2002, 7, 1);
            // A module's queue is filled just before its own Update, so a post to itself misses
            // the current tick and is seen at t=10. Late has not been collected for yet and gets
            // its message at t=5.
            m.PostMessage(2001, 8, 2);
            m.PostMessage(0, ZMSG_DISABLE_MODULE, 0);  // the core's own: end of tick
        }
    };
    Tick(2);
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "t=5 Early Update queued=0 capacity=16",
                           "t=5 Late Update queued=1 capacity=16",
                           "t=5 Late OnMessage 7 1 0",
                           "t=10 Early Update queued=1 capacity=16",
                           "t=10 Early OnMessage 8 2 0",
                           "t=10 Late Update queued=0 capacity=16",
                       }));
}

TEST_F(GameCoreTest, CoreMessagesAreHandledAtTheEndOfTheTick) {
    RecordingModule* first = Load(2001, "First", 0);
    Load(2002, "Second", 0);
    uint32_t second = 2002;
    first->onUpdate = [&](RecordingModule& m) {
        // The parameter is the address of the id, not the id itself, and is read when the tick
        // ends. The variable must therefore outlive the ticks.
        m.PostMessage(0, ZMSG_DISABLE_MODULE, reinterpret_cast<uintptr_t>(&second));
    };
    Tick(2);
    // Second still runs in the tick of the post, then is disabled.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t=5 First Update queued=0 capacity=16",
                                                 "t=5 Second Update queued=0 capacity=16",
                                                 "t=10 First Update queued=0 capacity=16"}));
}

TEST_F(GameCoreTest, TwentyPostsArriveInOrderAndTheQueueDoubles) {
    Load(2001, "M", 10);
    for (uintptr_t i = 0; i < 20; ++i) core_->PostMessage(2001, 100, i);
    // Three ticks reach 15 ms, the first time past the interval of 10. All 20 posts are collected
    // at once, which takes the queue from a capacity of 16 to 32.
    Tick(3);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "t=15 M Update queued=20 capacity=32");
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(lines[i + 1], "t=15 M OnMessage 100 " + std::to_string(i) + " 0");
}

TEST_F(GameCoreTest, OverflowEmptiesTheQueueBeforeCollectingNewPosts) {
    // The huge interval keeps the handler's Update from running, so the line expected from it must
    // come from a direct send rather than from a drained queue.
    RecordingModule* handler = Load(ZENTRIX_MODULE_ERROR_HANDLER, "Errors", 1000000);
    RecordingModule* input = Load(ZENTRIX_MODULE_INPUT, "Input", 100, true, false, 1024);
    for (uintptr_t i = 0; i < 1100; ++i) core_->PostMessage(ZENTRIX_MODULE_INPUT, 200, i);
    Tick();  // collected; not due yet
    // The limit of 1024 does not cut off a collection in progress: all 1100 messages get in. The
    // excess is noticed at the start of the next collection.
    EXPECT_EQ(input->GetQueue().GetCount(), 1100u);
    core_->PostMessage(ZENTRIX_MODULE_INPUT, 201, 1);
    core_->PostMessage(ZENTRIX_MODULE_INPUT, 201, 2);
    trace_.Clear();
    Tick();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t=10 Errors OnMessage 1005 1005 0"}));
    // The old messages go back to the module through OnDroppedMessage, and the two new posts are
    // collected into the emptied queue, so they survive the overflow.
    EXPECT_EQ(input->dropped, 1100u);
    EXPECT_EQ(input->GetQueue().GetCount(), 2u);
    (void)handler;
}

TEST_F(GameCoreTest, DisabledModuleKeepsCollecting) {
    RecordingModule* m = Load(2001, "M", 0, false);
    core_->PostMessage(2001, 300, 1);
    Tick(3);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(m->GetQueue().GetCount(), 1u);
    // The post has left the core's waiting list and sits in the module's own queue, although the
    // module is disabled. Enabling it later delivers the message at the next tick.
    EXPECT_EQ(core_->GetPostedCount(), 0u);
    m->Enable();
    Tick();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t=20 M Update queued=1 capacity=16", "t=20 M OnMessage 300 1 0"}));
}

// Says, when released, how many of its messages came back to it undelivered.
class DropCounter : public RecordingModule {
public:
    DropCounter(Trace& trace, uint32_t id) : RecordingModule(trace, id, "M", 100), trace_(trace) {}
    // Writes the count at the moment of release, so the trace line itself proves that undelivered
    // messages were handed back earlier.
    void Release() override { trace_.Add("M Release after " + std::to_string(dropped) + " dropped"); }

private:
    Trace& trace_;
};

TEST_F(GameCoreTest, UnloadHandsWhatStillWaitsForTheModuleBackToItBeforeRelease) {
    ASSERT_EQ(core_->LoadModule(std::make_unique<DropCounter>(trace_, 2001), true, false), ZENTRIX_RETURN_OK);
    core_->PostMessage(2001, 300, 1);
    core_->PostMessage(2001, 300, 2);
    Tick();  // collected; not due yet
    // Leaves messages in both places an unload has to empty: two already in the module's queue and
    // one still waiting in the core. Together they make the 3 in the expected line.
    core_->PostMessage(2001, 300, 3);
    trace_.Clear();
    EXPECT_EQ(core_->UnloadModule(2001), ZENTRIX_RETURN_OK);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t=5 M Release after 3 dropped", "t=5 M deleted"}));
    EXPECT_EQ(core_->GetPostedCount(), 0u);
}

TEST_F(GameCoreTest, AModulePostedForLoadingIsDeletedWithTheCore) {
    auto module = std::make_unique<RecordingModule>(trace_, 2001, "Late");
    // Ownership travels through the message as a raw pointer. No tick runs, so the core has to
    // delete the module from its waiting posts when it is destroyed.
    core_->PostMessage(0, ZMSG_LOAD_MODULE, reinterpret_cast<uintptr_t>(module.release()));
    // The deletion line is written while the core is being torn down, so the trace must stop
    // asking it for the time. The expected line has no prefix for that reason.
    trace_.SetCore(nullptr);
    core_.reset();
    EXPECT_EQ(trace_.Lines(), (std::vector<std::string>{"Late deleted"})) << "never loaded, never leaked";
}

TEST_F(GameCoreTest, DuplicateIdIsRefusedLoggedAndDeleted) {
    RecordingModule* first = Load(2001, "First");
    auto second = std::make_unique<RecordingModule>(trace_, 2001, "Second");
    // The core takes ownership even when it refuses a module, so the second one is destroyed
    // during the call and the first stays registered.
    EXPECT_EQ(core_->LoadModule(std::move(second), true, false), ZENTRIX_RETURN_MODULE_CRASH);
    EXPECT_EQ(core_->FindModule(2001), first);
    EXPECT_EQ(dir_.Dir().Read("Game20240303.log"),
              "2024/03/03     09:05:07      GameCore::LoadModule---->ZENTRIX_RETURN_MODULE_CRASH\r\n");
    EXPECT_EQ(Lines().back(), "t=0 Second deleted");
}

TEST_F(GameCoreTest, FailedInitIsLoggedWithTheModuleName) {
    auto failing = std::make_unique<RecordingModule>(trace_, 2001, "FailModule");
    // An Init result of 0 means failure. The module is not registered, and the log gains a second
    // line with its name appended directly to "ErrorModule".
    failing->initResult = 0;
    EXPECT_EQ(core_->LoadModule(std::move(failing), true, false), ZENTRIX_RETURN_MODULE_INITIAL_FAILD);
    EXPECT_EQ(core_->FindModule(2001), nullptr);
    EXPECT_EQ(dir_.Dir().Read("Game20240303.log"),
              "2024/03/03     09:05:07      GameCore::LoadModule---->ZENTRIX_RETURN_MODULE_INITIAL_FAILD\r\n"
              "2024/03/03     09:05:07      ErrorModuleFailModule\r\n");
}

TEST_F(GameCoreTest, UnloadOfAnUnknownIdChangesNothing) {
    Load(2001, "M");
    EXPECT_EQ(core_->UnloadModule(4242), ZENTRIX_RETURN_MODULE_NOT_FOUND);
    EXPECT_NE(core_->FindModule(2001), nullptr);
    EXPECT_EQ(core_->UnloadModule(2001), ZENTRIX_RETURN_OK);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t=0 M Release", "t=0 M deleted"}));
}

TEST_F(GameCoreTest, GuardedCrashDisablesTheModuleAndShowsOneBoxOutsideTheLock) {
    std::vector<std::string> boxes;
    bool lockedDuringBox = true;
    platform::ScopedMessageBoxHandler recording([&](const platform::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        // Sampled inside the handler, while the box would be open. It starts as true so that a
        // handler that never runs cannot pass the check.
        lockedDuringBox = core_->IsLocked();
        return platform::IDOK;
    });
    RecordingModule* crash = Load(2001, "CrashModule", 0, true, true);
    crash->throws = RecordingModule::Throws::EveryUpdate;
    Load(2002, "After", 0);
    // The module would throw on each update, but the first throw disables it, so 100 ticks produce
    // a single box and a single log line.
    Tick(100);
    ASSERT_EQ(boxes.size(), 1u);
    // "模块:<CrashModule>因故障关闭!" in GBK.
    const std::string expected = "\xC4\xA3\xBF\xE9:<CrashModule>\xD2\xF2\xB9\xCA\xD5\xCF\xB9\xD8\xB1\xD5!";
    EXPECT_EQ(boxes[0], expected);
    EXPECT_FALSE(lockedDuringBox);
    EXPECT_FALSE(crash->IsEnabled());
    EXPECT_EQ(dir_.Dir().Read("Game20240303.log"), "2024/03/03     09:05:07      " + expected + "\r\n");
    // The module after it kept running every tick.
    size_t afterUpdates = 0;
    // Adds 1 for a matching line and 0 otherwise. A total of 100 includes the tick of the crash
    // itself, so the failure did not cut that tick short.
    for (const std::string& l : Lines()) afterUpdates += l.find("After Update") != std::string::npos;
    EXPECT_EQ(afterUpdates, 100u);
}

TEST_F(GameCoreTest, UnguardedThrowLeavesTheLockFreeAndTheNextTickRuns) {
    RecordingModule* m = Load(2001, "Unguarded", 0);
    m->throws = RecordingModule::Throws::EveryUpdate;
    clock_->AdvanceMs(5);
    // Without the guard the exception passes through Run to the caller. The lock must be released
    // on the way out, or the following tick could not proceed normally.
    EXPECT_THROW(core_->Run(), std::runtime_error);
    EXPECT_FALSE(core_->IsLocked());
    m->throws = RecordingModule::Throws::Never;
    Tick();
    EXPECT_EQ(Lines().back(), "t=10 Unguarded Update queued=0 capacity=16");
}

TEST_F(GameCoreTest, InitSettingsAndRunLog) {
    core_->Init(nullptr);
    EXPECT_EQ(core_->GetInt(3), 22);
    EXPECT_EQ(core_->GetInt(ZSET_TEXT_SIZE), 14);
    EXPECT_EQ(core_->GetInt(ZSET_EVENT_SINK_CODE), static_cast<int32_t>(EVT_FREE_PAYLOAD));
    EXPECT_EQ(core_->GetInt(ZSET_GDI_PAINT), -1);
    EXPECT_EQ(core_->GetString(1), nullptr);
    const char* names[] = {"ScrollBar_VertBack",    "ScrollBar_VertBtn",     "ScrollBar_VertPattern",
                           "ScrollBar_VertUpBtn",   "ScrollBar_VertDownBtn", "ScrollBar_HorzBack",
                           "ScrollBar_HorzBtn",     "ScrollBar_HorzPattern", "ScrollBar_HorzLeftBtn",
                           "ScrollBar_HorzRightBtn"};
    // The ten scroll bar names occupy string settings 22 to 31 in this order.
    for (uint32_t i = 0; i < 10; ++i) EXPECT_STREQ(core_->GetString(22 + i), names[i]);
    core_->SetInt(ZSET_GDI_PAINT, 1);
    EXPECT_EQ(core_->GetInt(ZSET_GDI_PAINT), 1);
    const std::string log = dir_.Dir().Read("GameRun.log");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The text after "<" is left out of it, and the later checks cover just the separators and the
    // line end.
    EXPECT_EQ(log.rfind("2024/03/03     09:05:07     GameCore Start\r\n"
                        "2024/03/03     09:05:07     ZentrixVesion:1.000000\r\n"
                        "2024/03/03     09:05:07     ZentrixLastBulid:<",
                        0),
              0u);
    EXPECT_NE(log.find(">,<"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 3), ">\r\n");
}

TEST_F(GameCoreTest, RoutingOfSendsAndPosts) {
    RecordingModule* m = Load(2001, "M");
    EXPECT_TRUE(core_->SendMessage(2001, 5));
    m->answer = 1;
    EXPECT_FALSE(core_->SendMessage(2001, 5)) << "only ZENTRIX_RETURN_OK counts";
    EXPECT_FALSE(core_->SendMessage(ZENTRIX_MODULE_ERROR_HANDLER, ZMSG_MODULE_CRASHED));
    // Target 0 is the core itself, which reports success even for a code such as 12345.
    EXPECT_TRUE(core_->SendMessage(0, 12345));
    // A post for an id nobody has waits; one for the absent failure handler
    // is logged and dropped.
    core_->PostMessage(4242, 1);
    core_->PostMessage(ZENTRIX_MODULE_ERROR_HANDLER, ZMSG_MODULE_CRASHED, 0);
    // Counts the post for 4242 alone, since the one for the absent handler was dropped at once.
    EXPECT_EQ(core_->GetPostedCount(), 1u);
    EXPECT_NE(dir_.Dir().Read("Game20240303.log").find("ZENTRIX_MODULE_ERROR_HANDLER 1002 dropped"), std::string::npos);
    // Remote control through target 0.
    uint32_t id = 2001;
    // A post takes effect at the end of the next tick, so id must stay alive until then. The sends
    // below act before they return.
    core_->PostMessage(0, ZMSG_DISABLE_MODULE, reinterpret_cast<uintptr_t>(&id));
    Tick();
    EXPECT_FALSE(m->IsEnabled());
    core_->SendMessage(0, ZMSG_ENABLE_MODULE, reinterpret_cast<uintptr_t>(&id));
    EXPECT_TRUE(m->IsEnabled());
    // The core takes over the raw pointer. A module loaded by message arrives disabled and
    // guarded, unlike those loaded through the fixture's helper.
    core_->SendMessage(0, ZMSG_LOAD_MODULE, reinterpret_cast<uintptr_t>(new RecordingModule(trace_, 2002, "Remote")));
    ASSERT_NE(core_->FindModule(2002), nullptr);
    EXPECT_FALSE(core_->FindModule(2002)->IsEnabled());
    EXPECT_EQ(core_->FindModule(2002)->IsGuarded(), 1);
    core_->SendMessage(0, ZMSG_UNLOAD_MODULE, reinterpret_cast<uintptr_t>(&id));
    EXPECT_EQ(core_->FindModule(2001), nullptr);
}

// A platform clock whose monotonic counter can be set backwards.
class JumpingClock : public platform::Clock {
public:
    uint64_t ns = 0;
    uint32_t tick = 0;
    uint32_t TickCountMs() override { return tick; }
    uint64_t MonotonicNs() override { return ns; }
    int64_t UnixSeconds() override { return 0; }
    platform::CalendarTime LocalNow() override { return {}; }
};

TEST(EngineClock, CountsFromStartNeverBackAndFallsBackToTheTickCount) {
    JumpingClock clock;
    platform::ScopedClock installed(clock);
    // The start readings are set before the engine clock is created, because its times are
    // measured from them. The tick count starts 256 ms short of its 32-bit wrap.
    clock.ns = 5'000'000'000;
    clock.tick = 0xFFFFFF00u;
    SystemEngineClock engineClock;
    EXPECT_EQ(engineClock.GetTime(), 0u);
    clock.ns += 1'234'567'890;
    EXPECT_EQ(engineClock.GetTime(), 1234u);
    // The total is now 1,234,667,889 ns, which still truncates to 1234 ms.
    clock.ns += 99'999;
    EXPECT_EQ(engineClock.GetTime(), 1234u);
    // The counter goes back: the tick count, which has wrapped, answers, 1 ms
    // short of the modular difference.
    clock.ns -= 1'000'000'000;
    clock.tick = 0x00000100u;
    // The modular difference from 0xFFFFFF00 to 0x100 is 512; the expression gives 255 + 256 =
    // 511.
    EXPECT_EQ(engineClock.GetTime(), 0xFFFFFFFFu - 0xFFFFFF00u + 0x100u);
    clock.tick = 0xFFFFFF10u;
    // The counter is ahead again at 10,234,667,889 ns past its original start, so it answers once
    // more. The tick count would have given a value near 16.
    clock.ns += 10'000'000'000;
    EXPECT_EQ(engineClock.GetTime(), 10234u);
}

}  // namespace
