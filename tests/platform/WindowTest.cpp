// Window lifecycle, size events, timers and paint on the null backend, and
// the same lifecycle and a presented frame on SDL's dummy driver.
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/MessageBoxSdl.h"
#include "platform/WindowMessages.h"
#include "platform/WindowNull.h"
#include "tests/fixtures/TempDir.h"

namespace {

using namespace platform;

// Handlers receive a Window& and tests compare Window addresses, so an object that could be copied
// or moved would let those references go stale. Checked at compile time: the build stops if either
// class gains such a constructor.
static_assert(!std::is_copy_constructible_v<Window> && !std::is_move_constructible_v<Window>);
static_assert(!std::is_copy_constructible_v<EventLoop> && !std::is_move_constructible_v<EventLoop>);

// Holds the plain values of one message. The payload is not kept, so a test that needs it must
// read it in onMessage_ while the message is being handled.
struct Received {
    uint32_t id;
    uintptr_t wparam;
    intptr_t lparam;
};

// A loop on the null backend with a handler that records every message.
class NullWindowFixture : public ::testing::Test {
protected:
    // The raw pointer is taken before the move, since the local unique_ptr is null afterwards. It
    // is valid for as long as loop_ lives, so null_ must not be used after loop_.reset().
    NullWindowFixture() {
        auto backend = std::make_unique<NullWindowBackend>();
        null_ = backend.get();
        loop_ = std::make_unique<EventLoop>(std::move(backend), queue_);
    }

    // The rectangle holds edges, not a size: {10, 20, 650, 500} is 640 by 480 at (10, 20).
    // Messages already arrive while CreateWindow runs, so a hook meant to see WM_CREATE has to be
    // in onMessage_ before this call. The lambda captures the fixture, which outlives the windows
    // because tests hold them as locals.
    std::unique_ptr<Window> Create(IntRect rect = {10, 20, 650, 500}, uint32_t style = WS_POPUP | WS_VISIBLE) {
        WindowCreateInfo info;
        info.titleGbk = "牌桌";
        info.style = style;
        info.rect = rect;
        return loop_->CreateWindow(info, [this](Window& w, Message& m) {
            // Recorded before the hook runs, so a message counts even when the hook refuses it,
            // and nested messages appear after the one that caused them.
            received_.push_back({m.id, m.wparam, m.lparam});
            // The hook replaces default processing. One that still wants it, for instance to let
            // WM_CLOSE destroy the window, must call DefaultWindowProc itself.
            if (onMessage_) return onMessage_(w, m);
            return DefaultWindowProc(w, m);
        });
    }

    // Pass false when the test has not drained a new window's first paint; otherwise that WM_PAINT
    // would show up among the expected ids.
    std::vector<uint32_t> Ids(bool withPaint = true) const {
        std::vector<uint32_t> ids;
        for (const Received& r : received_) {
            if (withPaint || r.id != WM_PAINT) ids.push_back(r.id);
        }
        return ids;
    }

    // Time stands still until a test calls AdvanceMs, which makes timer due times exact. Declared
    // first, so it is in place before the loop is built and is destroyed after it.
    testing_support::ScopedManualClock clock_;
    // Must stay above loop_: members are destroyed in reverse order, so the queue handed to the
    // loop outlives it.
    MessageQueue queue_;
    NullWindowBackend* null_ = nullptr;  // owned by the loop
    std::unique_ptr<EventLoop> loop_;
    std::vector<Received> received_;
    // Empty means default processing for everything. A test may set it before or after Create,
    // depending on whether creation messages matter to it.
    std::function<intptr_t(Window&, Message&)> onMessage_;
};

TEST_F(NullWindowFixture, CreationSendsCreateThenOneSizeAndShowsTheTitleInUtf8) {
    auto window = Create();
    ASSERT_TRUE(window);
    // There is no WM_PAINT in the list, because painting waits for a turn of the loop and none has
    // run.
    ASSERT_EQ(Ids(), (std::vector<uint32_t>{WM_CREATE, WM_SIZE}));
    EXPECT_EQ(received_[1].wparam, SIZE_RESTORED);
    // lparam packs width and height: 650 - 10 = 640 in the x half and 500 - 20 = 480 in the y
    // half.
    EXPECT_EQ(XFromLparam(received_[1].lparam), 640);
    EXPECT_EQ(YFromLparam(received_[1].lparam), 480);
    ASSERT_FALSE(null_->Calls().empty());
    // The 1 is the window's native id, the one Find(1) looks up in the refused creation test. The
    // escaped bytes are the two title characters, three UTF-8 bytes each.
    EXPECT_EQ(null_->Calls()[0], "create 1 (10,20,650,500) borderless [\xE7\x89\x8C\xE6\xA1\x8C]");
    EXPECT_EQ(window->ClientSize(), (IntSize{640, 480}));
    EXPECT_EQ(window->ScreenRect(), (IntRect{10, 20, 650, 500}));
    // A borderless window has its client origin at the rectangle's corner, so (5, 6) becomes (10 +
    // 5, 20 + 6), and the reverse call subtracts the same offset.
    EXPECT_EQ(window->ClientToScreen({5, 6}), (IntPoint{15, 26}));
    EXPECT_EQ(window->ScreenToClient({15, 26}), (IntPoint{5, 6}));
    EXPECT_TRUE(window->HasFocus());
    EXPECT_EQ(Window::DepthBits(), 32);
}

TEST_F(NullWindowFixture, AFramedWindowsScreenRectHoldsItsFrame) {
    // Without WS_POPUP the window has a frame. The rectangle given at creation is the client area
    // and the frame lies around it, which is why the screen rectangle starts left of and above 100
    // while the client origin stays at (100, 100).
    auto window = Create({100, 100, 300, 200}, WS_VISIBLE);
    ASSERT_TRUE(window);
    const IntRect frame = window->ScreenRect();
    EXPECT_LT(frame.left, 100);
    EXPECT_LT(frame.top, 100);
    EXPECT_EQ(window->ClientToScreen({0, 0}), (IntPoint{100, 100}));
}

TEST_F(NullWindowFixture, RefusedCreationDestroysTheWindowAndGivesNull) {
    // Answering -1 to WM_CREATE refuses the window. The hook is installed before Create() because
    // that message is sent from inside it.
    onMessage_ = [](Window& w, Message& m) -> intptr_t { return m.id == WM_CREATE ? -1 : DefaultWindowProc(w, m); };
    EXPECT_FALSE(Create());
    // WM_DESTROY is still sent, so a handler can release what it set up in WM_CREATE, but no
    // WM_SIZE comes between them.
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{WM_CREATE, WM_DESTROY}));
    // The window would have had id 1, being the first of this backend. Its backend record must be
    // gone as well, not just the returned pointer.
    EXPECT_EQ(null_->Find(1), nullptr);
}

TEST_F(NullWindowFixture, SizeEventsFollowResizeMinimiseAndRestore) {
    auto window = Create();
    // Drops the WM_SIZE sent by creation, so that the list below holds the three changes alone.
    received_.clear();
    null_->Resize(window->NativeId(), 800, 600);
    null_->Minimise(window->NativeId());
    null_->Restore(window->NativeId());
    loop_->RunOnce(EventLoop::Wait::Never);
    std::vector<std::tuple<uintptr_t, int, int>> sizes;
    for (const Received& r : received_) {
        // Other messages, such as the first paint, may arrive in the same turn, so they are
        // filtered out and the order of the sizes is what counts.
        if (r.id == WM_SIZE) sizes.emplace_back(r.wparam, XFromLparam(r.lparam), YFromLparam(r.lparam));
    }
    // Minimising reports 0 by 0, yet restoring reports 800 by 600 again: the size from before is
    // remembered, not taken from the minimised state.
    EXPECT_EQ(sizes, (std::vector<std::tuple<uintptr_t, int, int>>{
                         {SIZE_RESTORED, 800, 600}, {SIZE_MINIMIZED, 0, 0}, {SIZE_RESTORED, 800, 600}}));
}

TEST_F(NullWindowFixture, DestroySendsOneDestroyKillsTimersAndLeavesADeadShell) {
    auto window = Create();
    // SetTimer returns the id on success and 0 on failure. This timer is left running so that the
    // end of the test can show that it died with the window.
    ASSERT_EQ(window->SetTimer(7, 5), 7u);
    onMessage_ = [](Window& w, Message& m) -> intptr_t {
        if (m.id == WM_DESTROY) w.Destroy();  // re-entry is ignored
        return DefaultWindowProc(w, m);
    };
    received_.clear();
    window->Destroy();
    // A second call on a dead window does nothing: the ids below still hold a single WM_DESTROY.
    window->Destroy();
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{WM_DESTROY}));
    EXPECT_FALSE(window->IsAlive());
    // The Window object outlives its native window and can still be called. Each request is
    // refused with its own failure value: 0 from Send, false from Post and 0 from SetTimer.
    EXPECT_EQ(window->Send(WM_USER), 0);
    EXPECT_FALSE(window->Post(WM_USER, 0, 0));
    EXPECT_EQ(window->SetTimer(8, 5), 0u);
    // 50 ms is ten intervals of the 5 ms timer set above. A timer that had survived would add a
    // WM_TIMER to the list.
    clock_->AdvanceMs(50);
    loop_->RunOnce(EventLoop::Wait::Never);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{WM_DESTROY}));
}

TEST_F(NullWindowFixture, CloseRequestDestroysThroughDefaultProcessing) {
    auto window = Create();
    received_.clear();
    null_->RequestClose(window->NativeId());
    loop_->RunOnce(EventLoop::Wait::Never);
    // No hook is set, so WM_CLOSE reaches DefaultWindowProc, and that is what destroys the window.
    // The request itself merely delivers the message.
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(window->IsAlive());
}

TEST_F(NullWindowFixture, DroppingTheLoopDestroysLiveWindows) {
    auto window = Create();
    received_.clear();
    // The caller still holds the Window here. The loop must destroy the native window on its way
    // out and leave an object that can answer IsAlive().
    loop_.reset();
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{WM_DESTROY}));
    EXPECT_FALSE(window->IsAlive());
}

TEST_F(NullWindowFixture, TimersFireOncePerDueTimeWithoutCatchUpAndProcsReplaceWmTimer) {
    auto a = Create();
    auto b = Create();
    std::vector<std::pair<Window*, uintptr_t>> procCalls;
    // A timer with a callback calls it instead of sending WM_TIMER; the timer on b has none and
    // goes through the message handler.
    ASSERT_EQ(a->SetTimer(19840323, 5, [&](Window& w, uintptr_t id) { procCalls.emplace_back(&w, id); }), 19840323u);
    ASSERT_EQ(b->SetTimer(1, 10), 1u);
    received_.clear();
    // 4 ms is one short of the 5 ms interval and the next step lands exactly on it, so a timer is
    // due once the full interval has passed, not one tick later.
    clock_->AdvanceMs(4);
    loop_->RunOnce(EventLoop::Wait::Never);
    EXPECT_TRUE(procCalls.empty());
    clock_->AdvanceMs(1);
    loop_->RunOnce(EventLoop::Wait::Never);
    EXPECT_EQ(procCalls, (std::vector<std::pair<Window*, uintptr_t>>{{a.get(), 19840323}}));
    // Far behind: each timer fires once, not once per missed interval.
    clock_->AdvanceMs(100);
    loop_->RunOnce(EventLoop::Wait::Never);
    // The clock has not moved since the turn before, so a second turn must find nothing due.
    // Missed intervals that were queued up would fire here.
    loop_->RunOnce(EventLoop::Wait::Never);
    EXPECT_EQ(procCalls.size(), 2u);
    // Both windows record into received_. The single WM_TIMER is the one from b, with id 1 in
    // wparam; the two calls for a went to its callback. Paints are left out because this test
    // never drains the first ones.
    EXPECT_EQ(Ids(false), (std::vector<uint32_t>{WM_TIMER}));
    EXPECT_EQ(received_.back().wparam, 1u);
    EXPECT_TRUE(a->KillTimer(19840323));
    // The second call returns false because the id is no longer registered.
    EXPECT_FALSE(a->KillTimer(19840323));
    clock_->AdvanceMs(100);
    loop_->RunOnce(EventLoop::Wait::Never);
    EXPECT_EQ(procCalls.size(), 2u);
}

TEST_F(NullWindowFixture, ATimerMayKillItselfFromItsOwnCallback) {
    auto window = Create();
    int calls = 0;
    window->SetTimer(3, 5, [&](Window& w, uintptr_t id) {
        ++calls;
        // The timer is still registered while its callback runs, so killing it succeeds. The loop
        // then has to cope with the entry vanishing during the call and must not schedule it
        // again.
        EXPECT_TRUE(w.KillTimer(id));
    });
    // Four steps of 5 ms would give four calls if the timer lived on.
    for (int i = 0; i < 4; ++i) {
        clock_->AdvanceMs(5);
        loop_->RunOnce(EventLoop::Wait::Never);
    }
    EXPECT_EQ(calls, 1);
}

TEST_F(NullWindowFixture, PostedMessagesComeBeforeADueTimerAndCarryTheirPayload) {
    auto window = Create();
    window->SetTimer(9, 5);
    std::string carried;
    onMessage_ = [&](Window& w, Message& m) -> intptr_t {
        // PayloadAs gives a null pointer for messages that carry no string, so creation, paint and
        // timer messages pass by. The text is copied out while the message is still being handled.
        if (auto* text = PayloadAs<std::string>(m)) carried = *text;
        return DefaultWindowProc(w, m);
    };
    // The timer falls due before the message is posted, so the order checked below comes from
    // priority and not from which was ready first.
    clock_->AdvanceMs(5);
    ASSERT_TRUE(window->Post(WM_USER + 1, 2, 3, MakePayload<std::string>("record")));
    received_.clear();
    loop_->RunOnce(EventLoop::Wait::Never);
    EXPECT_EQ(Ids(false), (std::vector<uint32_t>{WM_USER + 1, WM_TIMER}));
    EXPECT_EQ(carried, "record");
}

TEST_F(NullWindowFixture, InvalidationsOfOneTurnMakeOnePaintOfTheirRectangles) {
    auto window = Create();
    WindowSurface frame(640, 480);
    // One marked byte is enough to tell that this frame's pixels reached the backend.
    frame.Pixels()[0] = 0x11;
    onMessage_ = [&](Window& w, Message& m) -> intptr_t {
        if (m.id == WM_PAINT) w.Present(frame);
        return DefaultWindowProc(w, m);
    };
    loop_->RunOnce(EventLoop::Wait::Never);  // the first paint covers everything
    NullWindowBackend::NullWindow* shown = null_->Find(window->NativeId());
    // presentCalls gains one entry for each Present, and an entry lists the rectangles shown by
    // that call.
    ASSERT_EQ(shown->presentCalls.size(), 1u);
    EXPECT_EQ(shown->presentCalls[0], (std::vector<IntRect>{{0, 0, 640, 480}}));
    EXPECT_EQ(shown->presented[0], 0x11);

    received_.clear();
    window->Invalidate({10, 10, 20, 20});
    window->Invalidate({12, 12, 18, 18});      // inside the first: adds nothing
    window->Invalidate({600, 470, 900, 900});  // clamped to the client area
    window->Invalidate({700, 10, 800, 20});    // wholly outside: ignored
    window->Invalidate({5, 5, 5, 50});         // empty: ignored
    loop_->RunOnce(EventLoop::Wait::Never);
    loop_->RunOnce(EventLoop::Wait::Never);  // nothing new: no paint
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{WM_PAINT}));
    ASSERT_EQ(shown->presentCalls.size(), 2u);
    // The two surviving rectangles stay separate and in the order they were added. The second has
    // been cut from (900, 900) to the client edge at (640, 480).
    EXPECT_EQ(shown->presentCalls[1], (std::vector<IntRect>{{10, 10, 20, 20}, {600, 470, 640, 480}}));

    // A present outside WM_PAINT shows the whole client area.
    window->Present(frame);
    EXPECT_EQ(shown->presentCalls[2], (std::vector<IntRect>{{0, 0, 640, 480}}));
}

TEST_F(NullWindowFixture, ManyRectanglesMergeIntoTheirBoundsAndAMinimisedWindowWaits) {
    auto window = Create();
    // Drains the first paint. Its rectangle covers the whole client area and would swallow the
    // small ones added next.
    loop_->RunOnce(EventLoop::Wait::Never);
    // The rectangles are 5 wide with gaps of 5, from 0..5 up to 150..155, so none lies inside
    // another and all sixteen are kept.
    for (int i = 0; i < 16; ++i) window->Invalidate({i * 10, 0, i * 10 + 5, 5});
    EXPECT_EQ(window->InvalidRects().size(), 16u);
    // The seventeenth goes past the limit, and the list collapses to one bounding rectangle from 0
    // to 165. The gaps are then repainted too.
    window->Invalidate({160, 0, 165, 5});
    EXPECT_EQ(window->InvalidRects(), (std::vector<IntRect>{{0, 0, 165, 5}}));
    // SetMinimised changes the state without a size event, unlike Minimise. The pending rectangle
    // is held back, and the paint follows after the state is cleared with no new Invalidate.
    null_->SetMinimised(window->NativeId(), true);
    received_.clear();
    loop_->RunOnce(EventLoop::Wait::Never);
    EXPECT_TRUE(received_.empty());
    null_->SetMinimised(window->NativeId(), false);
    loop_->RunOnce(EventLoop::Wait::Never);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{WM_PAINT}));
}

TEST_F(NullWindowFixture, SurfaceUploadCopiesAtMostItsSizeAndDumpsAsPng) {
    WindowSurface surface(2, 1);
    const uint8_t bytes[12] = {0x11, 0x22, 0x33, 0x80, 0x01, 0x02, 0x03, 0x04, 9, 9, 9, 9};
    // Two pixels of four bytes make 8, so the last four of the 12 bytes offered are dropped and
    // the return value says how many were taken.
    EXPECT_EQ(surface.Upload(bytes, sizeof bytes), 8u);
    EXPECT_EQ(surface.Pixels()[4], 0x01);
    testing_support::TempDir dir;
    ASSERT_TRUE(SaveFramePng(surface.View(), dir.Path() + "f.png", PngAlpha::Keep));
    const std::string png = dir.Read("f.png");
    ASSERT_GE(png.size(), 8u);
    // A PNG file starts with an eight-byte signature whose bytes 1 to 3 are these letters.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Saving fails with false for a surface without pixels, and also for a directory that does not
    // exist, which is not created.
    EXPECT_FALSE(SaveFramePng(WindowSurface().View(), dir.Path() + "empty.png", PngAlpha::Keep));
    EXPECT_FALSE(SaveFramePng(surface.View(), dir.Path() + "missing/f.png", PngAlpha::Keep));
}

// SDL's dummy driver: the same lifecycle and a frame that comes back as shown.
class SdlWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The driver has to be chosen before the backend is created. ASSERT cannot be used in a
        // constructor, and a fatal failure in SetUp keeps the test body from running with a null
        // loop_.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        auto backend = CreateSdlWindowBackend();
        ASSERT_TRUE(backend);
        loop_ = std::make_unique<EventLoop>(std::move(backend), queue_);
    }

    MessageQueue queue_;
    std::unique_ptr<EventLoop> loop_;
};

TEST_F(SdlWindowFixture, CreatesWithSizeEventsAndPresentsTheFrameAsGiven) {
    std::vector<uint32_t> ids;
    WindowCreateInfo info;
    info.titleGbk = "牌桌";
    info.style = WS_POPUP | WS_VISIBLE;
    info.rect = {0, 0, 33, 17};  // an odd width: rows must keep the surface's pitch
    WindowSurface frame(33, 17);
    // A row is 33 * 4 = 132 bytes, and 132 * 7 leaves 156 modulo 256, so neighbouring rows differ
    // and a wrong pitch shows up as a mismatch.
    for (size_t i = 0; i < frame.SizeBytes(); ++i) frame.Pixels()[i] = static_cast<uint8_t>(i * 7);
    for (size_t i = 3; i < frame.SizeBytes(); i += 4) frame.Pixels()[i] = 0xFF;
    auto window = loop_->CreateWindow(info, [&](Window& w, Message& m) -> intptr_t {
        ids.push_back(m.id);
        if (m.id == WM_PAINT) w.Present(frame);
        return DefaultWindowProc(w, m);
    });
    ASSERT_TRUE(window);
    EXPECT_EQ(window->ClientSize(), (IntSize{33, 17}));
    loop_->RunOnce(EventLoop::Wait::Never);
    // At least three, not exactly three: the driver may add messages of its own, so just the first
    // two positions are fixed and the paint may come anywhere.
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(ids[0], WM_CREATE);
    EXPECT_EQ(ids[1], WM_SIZE);
    EXPECT_NE(std::find(ids.begin(), ids.end(), WM_PAINT), ids.end());
    WindowSurface shown;
    ASSERT_TRUE(window->ReadPresented(shown));
    // The sizes are asserted first because the loop below indexes the read-back pixels by the byte
    // count of the original frame.
    ASSERT_EQ(shown.Width(), 33);
    ASSERT_EQ(shown.Height(), 17);
    for (size_t i = 0; i < frame.SizeBytes(); ++i) {
        if (i % 4 == 3) continue;  // the window surface may keep no alpha
        ASSERT_EQ(shown.Pixels()[i], frame.Pixels()[i]) << "byte " << i;
    }
    ids.clear();
    window->Destroy();
    EXPECT_EQ(ids, (std::vector<uint32_t>{WM_DESTROY}));
}

}  // namespace

namespace {

// Without any display SDL cannot show the box: the caller must hear that
// nothing was answered rather than a made-up OK.
TEST(WindowMessageBox, SdlReportsABoxItCannotShowAsNoAnswer) {
    // Removes a variable for the length of a scope and puts it back afterwards. The optional keeps
    // "not set" apart from "set to an empty text", so a variable that was absent stays absent.
    struct EnvGuard {
        std::string name;
        std::optional<std::string> value;
        explicit EnvGuard(const char* n) : name(n) {
            // The text is copied before unsetenv, since the pointer from getenv need not stay
            // valid after it.
            if (const char* v = std::getenv(n)) value = v;
            unsetenv(n);
        }
        ~EnvGuard() {
            if (value) setenv(name.c_str(), value->c_str(), 1);
        }
    };
    EnvGuard display("DISPLAY"), wayland("WAYLAND_DISPLAY");
    platform::MessageBoxRequest request;
    request.text = "与服务器连接断开。";
    request.flags = platform::MB_YESNO;
    // The button ids of a message box are not zero, so 0 cannot be mistaken for an answer. Both
    // button sets are tried because neither may fall back to a default button.
    EXPECT_EQ(platform::ShowSdlMessageBox(request), 0);
    request.flags = platform::MB_OK;
    EXPECT_EQ(platform::ShowSdlMessageBox(request), 0);
}

}  // namespace
