// The loop's own rules: quit, thread messages, one firing per timer per turn,
// and a post from another thread waking a loop that waits on the display.
#include "platform/EventLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/WindowMessages.h"
#include "platform/WindowNull.h"
#include "tests/fixtures/TempDir.h"

namespace {

using namespace platform;

// Records each message id except those that creation and painting produce by themselves, then lets
// the default handling run. The handler keeps a reference to ids, so ids must be declared before
// the window and outlive it.
std::unique_ptr<Window> PlainWindow(EventLoop& loop, std::vector<uint32_t>& ids) {
    WindowCreateInfo info;
    info.style = WS_POPUP | WS_VISIBLE;
    info.rect = {0, 0, 64, 48};
    return loop.CreateWindow(info, [&ids](Window& w, Message& m) {
        if (m.id != WM_PAINT && m.id != WM_SIZE && m.id != WM_CREATE) ids.push_back(m.id);
        return DefaultWindowProc(w, m);
    });
}

TEST(EventLoop, QuitEndsRunWithItsCodeAfterWhatWasPostedBefore) {
    MessageQueue queue;
    EventLoop loop(std::make_unique<NullWindowBackend>(), queue);
    std::vector<uint32_t> ids;
    auto window = PlainWindow(loop, ids);
    ASSERT_TRUE(window->Post(WM_USER, 0, 0));
    // The quit takes its place in the queue: WM_USER before it is delivered, WM_USER + 1 after it
    // is not.
    queue.PostQuit(3);
    ASSERT_TRUE(window->Post(WM_USER + 1, 0, 0));
    EXPECT_EQ(loop.Run(), 3);
    EXPECT_EQ(ids, (std::vector<uint32_t>{WM_USER}));
    // Run has used up the quit, so the loop can go on, and the message left in the queue is
    // delivered by this turn.
    EXPECT_EQ(loop.RunOnce(EventLoop::Wait::Never), EventLoop::TurnResult::Continue);
    EXPECT_EQ(ids, (std::vector<uint32_t>{WM_USER, WM_USER + 1}));
}

TEST(EventLoop, MessagesWithoutAWindowGoToTheThreadHandlerAndOnesForAGoneWindowAreDropped) {
    MessageQueue queue;
    EventLoop loop(std::make_unique<NullWindowBackend>(), queue);
    std::vector<uint32_t> threadIds;
    loop.SetThreadMessageHandler([&](Message& m) { threadIds.push_back(m.id); });
    std::vector<uint32_t> ids;
    auto window = PlainWindow(loop, ids);
    ASSERT_TRUE(queue.Post(nullptr, WM_USER + 7, 0, 0));
    auto record = std::make_shared<int>(1);
    // The payload holds a second reference to record while the message is queued.
    ASSERT_TRUE(window->Post(WM_USER, 0, 0, MakePayload<std::shared_ptr<int>>(record)));
    // The window goes while its message still waits, so the loop must find out at dispatch that
    // the target no longer exists.
    window.reset();
    // Forgets whatever destroying the window sent, so anything recorded below could only be the
    // stale post.
    ids.clear();
    loop.RunOnce(EventLoop::Wait::Never);
    EXPECT_EQ(threadIds, (std::vector<uint32_t>{WM_USER + 7}));
    EXPECT_TRUE(ids.empty());
    // The count is back to 1 only if dropping the message also destroyed its payload.
    EXPECT_EQ(record.use_count(), 1) << "the gone window's payload is freed with its message";
}

TEST(EventLoop, ATimerSlowerThanItsIntervalFiresOncePerTurn) {
    testing_support::ScopedManualClock clock;
    MessageQueue queue;
    EventLoop loop(std::make_unique<NullWindowBackend>(), queue);
    std::vector<uint32_t> ids;
    auto window = PlainWindow(loop, ids);
    int fired = 0;
    // The callback moves the clock 6 ms on a 5 ms timer, so the timer is due again before it
    // returns. A loop that fired whatever was due until nothing was left would never finish this
    // turn.
    window->SetTimer(1, 5, [&](Window&, uintptr_t) {
        ++fired;
        clock->AdvanceMs(6);  // the tick outlasts its interval
    });
    clock->AdvanceMs(5);
    loop.RunOnce(EventLoop::Wait::Never);
    EXPECT_EQ(fired, 1);
    // The overdue firing isn't lost, only held over to the next turn.
    loop.RunOnce(EventLoop::Wait::Never);
    EXPECT_EQ(fired, 2);
}

// A post from another thread must end the loop's wait on the display.
void ExpectPostWakesWaitingLoop(std::unique_ptr<WindowBackend> backend) {
    ASSERT_TRUE(backend);
    MessageQueue queue;
    EventLoop loop(std::move(backend), queue);
    std::vector<uint32_t> ids;
    auto window = PlainWindow(loop, ids);
    // Turns until no area waits for paint and the backend has no event left; the poll throws away
    // the event it takes. Otherwise a leftover could end the wait below in place of the post.
    while (!window->InvalidRects().empty() || loop.Backend().PollEvent(*std::make_unique<BackendEvent>())) {
        loop.RunOnce(EventLoop::Wait::Never);  // settle creation's paint and events
    }
    Window* target = window.get();
    // The thread only posts. The handler that fills ids runs inside RunOnce on this thread, so ids
    // needs no lock.
    std::thread poster([target] { EXPECT_TRUE(target->Post(WM_USER + 5, 0, 0)); });
    // No timer is armed: only the post can end this wait.
    for (int turn = 0; turn < 100 && ids.empty(); ++turn) loop.RunOnce(EventLoop::Wait::WhenIdle);
    // The thread uses the window through a plain pointer, so it must end before the window is
    // destroyed.
    poster.join();
    EXPECT_EQ(ids, (std::vector<uint32_t>{WM_USER + 5}));
}

TEST(EventLoop, APostFromAnotherThreadWakesTheNullBackend) {
    ExpectPostWakesWaitingLoop(std::make_unique<NullWindowBackend>());
}

TEST(EventLoop, APostFromAnotherThreadWakesSdl) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ExpectPostWakesWaitingLoop(CreateSdlWindowBackend());
}

TEST(EventLoop, AWaitingLoopWakesForItsNextTimer) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    MessageQueue queue;
    EventLoop loop(CreateSdlWindowBackend(), queue);
    std::vector<uint32_t> ids;
    auto window = PlainWindow(loop, ids);
    // Without a callback the timer arrives as a WM_TIMER message, which the window's handler
    // records. Nothing else is posted, so the wait has to end by the timer's due time.
    window->SetTimer(4, 5);
    // A turn may wake for some other event, so several are allowed, but the limit keeps a timer
    // that never fires from hanging the test.
    for (int turn = 0; turn < 100 && ids.empty(); ++turn) loop.RunOnce(EventLoop::Wait::WhenIdle);
    EXPECT_EQ(ids, (std::vector<uint32_t>{WM_TIMER}));
}

}  // namespace

namespace {

using namespace platform;

// A minimised window's pending paint must not keep an idle loop spinning:
// the loop waits for the timer instead of turning empty-handed (arming the
// timer woke it once already).
TEST(EventLoop, AMinimisedWindowsPendingPaintLetsTheLoopWait) {
    MessageQueue queue;
    auto backend = std::make_unique<NullWindowBackend>();
    NullWindowBackend* null = backend.get();
    EventLoop loop(std::move(backend), queue);
    std::vector<uint32_t> ids;
    auto window = PlainWindow(loop, ids);
    // Minimised before the first turn, so the paint owed since creation is still pending, as the
    // next line makes sure.
    null->SetMinimised(window->NativeId(), true);
    ASSERT_FALSE(window->InvalidRects().empty());
    window->SetTimer(1, 20);
    int turns = 0;
    // The cap ends the test even if the loop spins without waiting, and the count then shows it.
    while (ids.empty() && turns < 1000) {
        loop.RunOnce(EventLoop::Wait::WhenIdle);
        ++turns;
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{WM_TIMER}));
    // One turn may go to the wake-up from arming the timer and one to the wait for it; a spinning
    // loop would need far more in 20 ms.
    EXPECT_LE(turns, 2);
    // The paint is put off, not dropped: the area stays invalid.
    EXPECT_FALSE(window->InvalidRects().empty());
}

}  // namespace
