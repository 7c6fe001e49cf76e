/*
 * Runs the engine's window on a null window backend and a manual clock, from creation through
 * sizing, input, timer ticks and teardown. The window starts the engine inside its creation
 * handler, so whatever a test wants to vary is set before the window is created. Window events are
 * queued on the backend and take effect when the loop is turned once, while some messages are sent
 * or called directly. Small subclasses count layouts and resizes and note the modules still loaded
 * when the music module goes.
 */
#include "engine/ZentrixWnd.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/MusicModule.h"
#include "engine/ObjectModule.h"
#include "engine/PaintModule.h"
#include "engine/RecordingMusicModule.h"
#include "engine/controls/HyperlinkElement.h"
#include "engine/controls/MessageQueueObject.h"
#include "engine/controls/RichTextBox.h"
#include "platform/EventLoop.h"
#include "platform/MessageQueue.h"
#include "platform/WindowMessages.h"
#include "platform/WindowNull.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TempDir.h"

namespace {

using platform::EventLoop;

// A root scene that reports through a counter owned by the window, so the count can be read
// without reaching for the scene. It keeps only the pointer of copied data, not the contents, so
// the data must outlive the comparison.
class LayoutCounter : public PanelObject {
public:
    explicit LayoutCounter(int* layouts) : layouts_(layouts) {}
    void OnLayout() override { ++*layouts_; }
    void OnCopyData(const CopyData* data) override { lastCopy = data; }
    const CopyData* lastCopy = nullptr;

private:
    int* layouts_;
};

// Stands in for the music module and notes, when it is released, which
// modules are still loaded.
class UnloadProbe : public RecordingMusicModule {
public:
    explicit UnloadProbe(std::string* seen) : seen_(seen) {}
    void Release() override {
        // Relies on the module ids being consecutive from resource to input. Each id still found
        // is appended with a trailing space, so one survivor reads as "1005 ".
        for (uint32_t id = ZENTRIX_MODULE_RESOURCE; id <= ZENTRIX_MODULE_INPUT; ++id) {
            if (FindModule(id) != nullptr) *seen_ += std::to_string(id) + " ";
        }
    }

private:
    std::string* seen_;
};

// The engine started from WM_CREATE, as the frame's window does; resizes counted.
class TestWnd : public CZentrixWnd {
public:
    using CZentrixWnd::CZentrixWnd;
    std::string loadedAtMusicRelease;
    int resizes = 0;
    int layouts = 0;
    bool startEngine = true;
    uintptr_t initResult = 0;
    // Counts first, then hands on to the base, so the engine still gets its real resize.
    void OnEngineResize() override {
        ++resizes;
        CZentrixWnd::OnEngineResize();
    }

protected:
    // The engine asks this factory for its music module, which is how the probe gets in without an
    // audio device.
    std::unique_ptr<EngineModule> CreateMusicModule() override {
        return std::make_unique<UnloadProbe>(&loadedAtMusicRelease);
    }
    // Called during Create, so startEngine has to be set before that. With it false the window
    // exists but has no engine, and initResult stays 0.
    int OnCreate() override {
        if (startEngine) initResult = InitEngine(std::make_unique<LayoutCounter>(&layouts));
        return 0;
    }
};

// Every module as the window makes it.
class DefaultWnd : public CZentrixWnd {
public:
    using CZentrixWnd::CZentrixWnd;

protected:
    int OnCreate() override {
        InitEngine(std::make_unique<PanelObject>());
        return 0;
    }
};

class ZentrixWndTest : public ::testing::Test {
protected:
    ZentrixWndTest() {
        auto backend = std::make_unique<platform::NullWindowBackend>();
        // The raw pointer is taken before the move because the loop owns the backend from then on.
        // It is valid only as long as loop_ is.
        null_ = backend.get();
        loop_ = std::make_unique<EventLoop>(std::move(backend), queue_);
    }
    // Creates the window at 640 x 480 with the engine started, unless told otherwise. The caller
    // owns it and must let it go before the fixture's loop.
    std::unique_ptr<TestWnd> Make(bool startEngine = true) {
        auto wnd = std::make_unique<TestWnd>(*loop_);
        wnd->startEngine = startEngine;
        EXPECT_TRUE(wnd->Create("测试", platform::WS_POPUP | platform::WS_VISIBLE, 0, {0, 0, 640, 480}));
        return wnd;
    }
    // One pass of the loop that never blocks, so a test with nothing pending cannot hang.
    void Turn() { loop_->RunOnce(EventLoop::Wait::Never); }
    // A window left with its defaults, on SDL's dummy audio device, which
    // every machine has.
    std::unique_ptr<DefaultWnd> MakeDefault() {
        auto wnd = std::make_unique<DefaultWnd>(*loop_);
        EXPECT_TRUE(wnd->Create("默认", platform::WS_POPUP | platform::WS_VISIBLE, 0, {0, 0, 640, 480}));
        return wnd;
    }

    // Members are destroyed in reverse order: the loop goes first, while the queue it was given,
    // the audio setting, the clock and the program directory still exist.
    testing_support::ScopedProgramDir dir_;
    testing_support::ScopedManualClock clock_;
    testing_support::ScopedEnv audioDriver_{"SDL_AUDIODRIVER", "dummy"};
    platform::MessageQueue queue_;
    platform::NullWindowBackend* null_ = nullptr;
    std::unique_ptr<EventLoop> loop_;
};

// ctest runs each test in a process of its own, so these are the process's
// first two engine windows; with other tests before it in one process only
// the step between them can be checked.
TEST_F(ZentrixWndTest, EngineWindowsTakeConsecutiveTimerIds) {
    auto first = Make();
    auto second = Make();
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) { EXPECT_EQ(first->GetTimerId(), 19840323u); }
    EXPECT_EQ(second->GetTimerId(), first->GetTimerId() + 1);
    EXPECT_EQ(first->initResult, first->GetTimerId()) << "InitEngine answers the timer id";
}

TEST_F(ZentrixWndTest, LoadsTheFiveModulesAndLaysTheRootOutAtTheFirstSize) {
    auto wnd = Make();
    GameCore& core = *wnd->GetCore();
    for (uint32_t id = ZENTRIX_MODULE_RESOURCE; id <= ZENTRIX_MODULE_INPUT; ++id) {
        SCOPED_TRACE(id);
        ASSERT_NE(core.FindModule(id), nullptr);
    }
    EXPECT_EQ(core.FindModule(ZENTRIX_MODULE_MUSIC)->IsGuarded(), 0);
    EXPECT_EQ(core.FindModule(ZENTRIX_MODULE_INPUT)->IsGuarded(), 1);
    EXPECT_EQ(wnd->GetClientWidth(), 640);
    EXPECT_EQ(wnd->resizes, 1) << "the size event right after creation";
    EXPECT_EQ(wnd->layouts, 2) << "at InitEngine (0 x 0) and at the first size";
    auto* paint = static_cast<PaintModule*>(core.FindModule(ZENTRIX_MODULE_PAINT));
    EXPECT_EQ(paint->GetWidth(), 640);
    auto* objects = static_cast<ObjectModule*>(core.FindModule(ZENTRIX_MODULE_OBJECT));
    EXPECT_EQ(objects->GetViewRect(), (Rect{0, 0, 640, 480}));
    EXPECT_NE(wnd->GetRootScene(), nullptr);
    EXPECT_EQ(core.GetHwnd(), wnd.get());
}

TEST_F(ZentrixWndTest, SizeEventsOfOneSizeResizeOnceAndZeroSizesNothing) {
    auto wnd = Make();
    const platform::NativeWindowId id = wnd->GetWindow()->NativeId();
    null_->Resize(id, 800, 600);
    Turn();
    null_->Resize(id, 800, 600);
    Turn();
    // One resize from creation at 640 x 480 and one for 800 x 600; the repeated 800 x 600 adds
    // none.
    EXPECT_EQ(wnd->resizes, 2);
    // Sent straight to the window, so no turn of the loop is needed. The 0 x 0 of a minimised
    // window must leave the last real size, 800 wide, in place.
    wnd->GetWindow()->Send(platform::WM_SIZE, platform::SIZE_MINIMIZED, platform::MakeLparam(0, 0));
    EXPECT_EQ(wnd->resizes, 2);
    EXPECT_EQ(wnd->GetClientWidth(), 800);
}

TEST_F(ZentrixWndTest, InputBeforeTheEngineMakesNoCapture) {
    auto wnd = Make(false);
    // Drops the calls recorded while the window was created, so that the search below sees only
    // what the press and release caused.
    null_->ClearCalls();
    const platform::NativeWindowId id = wnd->GetWindow()->NativeId();
    null_->Press(id, platform::MouseButton::Left, 10, 10);
    null_->Release(id, platform::MouseButton::Left, 10, 10);
    Turn();
    for (const std::string& call : null_->Calls()) EXPECT_EQ(call.find("capture"), std::string::npos) << call;
    EXPECT_EQ(loop_->MouseCursor().CaptureWindow(), nullptr);

    // The counterpart: the same press with an engine running does take the capture, which shows
    // that the check above is not passing for lack of input.
    auto started = Make();
    null_->Press(started->GetWindow()->NativeId(), platform::MouseButton::Left, 10, 10);
    Turn();
    EXPECT_EQ(loop_->MouseCursor().CaptureWindow(), started->GetWindow());
}

TEST_F(ZentrixWndTest, TheTimerTicksTheEngineEveryFiveMilliseconds) {
    auto wnd = Make();
    auto* paint = static_cast<PaintModule*>(wnd->GetCore()->FindModule(ZENTRIX_MODULE_PAINT));
    // Forty steps of 5 ms make 200 ms. The loop is turned after each advance, so every timer tick
    // is handled at its own time rather than several at once.
    for (int i = 0; i < 40; ++i) {
        clock_->AdvanceMs(5);
        Turn();
    }
    // The paint module updates when more than 10 ms have passed: every 15 ms.
    EXPECT_NEAR(paint->GetFps(), 1000.0 / 15, 2.0);
}

// The window object outlives its native window here, so the core can still be asked for its
// modules after Destroy. The timer id is read beforehand for the same reason: it is needed once
// the engine has gone.
TEST_F(ZentrixWndTest, DestroyUnloadsEveryModuleAndKillsTheTimer) {
    auto wnd = Make();
    platform::Window* window = wnd->GetWindow();
    const uintptr_t timer = wnd->GetTimerId();
    window->Destroy();
    for (uint32_t id = ZENTRIX_MODULE_RESOURCE; id <= ZENTRIX_MODULE_INPUT; ++id) {
        EXPECT_EQ(wnd->GetCore()->FindModule(id), nullptr);
    }
    // The module being unloaded is out of the core already when it is released.
    EXPECT_EQ(wnd->loadedAtMusicRelease, "1005 ") << "1001 to 1003 went first, 1005 after";
    EXPECT_EQ(wnd->GetRootScene(), nullptr);
    EXPECT_FALSE(window->KillTimer(timer)) << "already killed";
}

TEST_F(ZentrixWndTest, ItsOwnMusicModuleIsTheRealOneOnTheAudioDevice) {
    auto wnd = MakeDefault();
    EngineModule* module = wnd->GetCore()->FindModule(ZENTRIX_MODULE_MUSIC);
    ASSERT_NE(module, nullptr);
    // A dynamic_cast, since a static one would accept any module and prove nothing about its real
    // type.
    auto* music = dynamic_cast<MusicModule*>(module);
    ASSERT_NE(music, nullptr) << "the recording stand-in comes only when asked for";
    EXPECT_TRUE(music->GetAudio().IsOpen());
    EXPECT_EQ(module->IsGuarded(), 0);
}

TEST_F(ZentrixWndTest, DestroyingTheEngineWithPostsInFlightFreesTheirPayloads) {
    // LeakSanitizer checks that a link's copy, a queued record and a sound's
    // completion copy, all posted and none delivered, are freed.
    auto wnd = MakeDefault();
    SceneObject* root = wnd->GetRootScene();
    auto* box = root->AddObject(std::make_unique<RichTextBox>());
    box->Create(200, 100, 0, 0);
    auto* link = root->AddObject(std::make_unique<HyperlinkElement>());
    link->Create("https://example.org/", "", box->GetId());
    link->OnClick(0, 0);
    auto* queue = root->AddObject(std::make_unique<MessageQueueObject>());
    queue->Post(box->GetId(), 80000099, "abc", 3);
    static_cast<MusicModule*>(wnd->GetCore()->FindModule(ZENTRIX_MODULE_MUSIC))
        ->SendFinished(EngineMessage(box->GetId(), 80000098));
    // Counted before any turn of the loop, so nothing posted above has been delivered yet.
    EXPECT_EQ(static_cast<ObjectModule*>(wnd->GetCore()->FindModule(ZENTRIX_MODULE_OBJECT))->GetPendingPayloadCount(),
              2u);
    // Destroys the window explicitly while the loop and queue are still alive and the posts
    // undelivered.
    wnd.reset();
}

TEST_F(ZentrixWndTest, CopiedDataReachesTheRootScene) {
    auto wnd = Make();
    const CopyData data{7, 3, "abc"};
    wnd->OnCopyData(&data);
    // The cast holds because TestWnd installs a LayoutCounter as its root. Comparing addresses
    // shows that the very same structure was passed on, not a copy.
    EXPECT_EQ(static_cast<LayoutCounter*>(wnd->GetRootScene())->lastCopy, &data);
}

}  // namespace
