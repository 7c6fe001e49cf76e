/*
 * Checks the recursive lock and the event, mostly by letting several threads meet on them. Lock
 * ownership is probed from a second thread, and events are polled with a zero timeout or waited on
 * without limit. Timeouts are tried on a manual clock that the test moves itself and once,
 * briefly, on the system clock.
 */
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/Clock.h"
#include "tests/fixtures/TempDir.h"

namespace {

using platform::Event;

// A copy would carry state of its own, and threads using it would not meet those using the
// original; copying must fail to compile.
static_assert(!std::is_copy_constructible_v<platform::RecursiveLock>);
static_assert(!std::is_copy_constructible_v<Event>);

// The probe needs its own thread, since the holder's TryLock succeeds by recursion. It undoes a
// successful lock, and the join makes taken safe to read.
bool TryLockFromAnotherThread(platform::RecursiveLock& lock) {
    bool taken = false;
    std::thread([&] {
        taken = lock.TryLock();
        if (taken) lock.Unlock();
    }).join();
    return taken;
}

// The depth goes 1 with Lock, 2 with the guard, 3 with TryLock, and back to 2 with Unlock. The end
// of the block leaves 1, so others are still shut out until the last Unlock.
TEST(RecursiveLock, TheHolderTakesItAgainAndOthersWaitForTheLastUnlock) {
    platform::RecursiveLock lock;
    lock.Lock();
    {
        platform::RecursiveLockGuard again(lock);
        ASSERT_TRUE(lock.TryLock());
        lock.Unlock();
        EXPECT_FALSE(TryLockFromAnotherThread(lock));
    }
    EXPECT_FALSE(TryLockFromAnotherThread(lock));  // one Lock still held
    lock.Unlock();
    EXPECT_TRUE(TryLockFromAnotherThread(lock));
}

TEST(RecursiveLock, GuardsACounterUnderContention) {
    platform::RecursiveLock lock;
    // A plain long on purpose: without mutual exclusion, increments could be lost and the total
    // fall short of 4 * 10000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                platform::RecursiveLockGuard outer(lock);
                platform::RecursiveLockGuard inner(lock);
                ++counter;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 40000);
}

TEST(Event, ManualAndAutoResetOnOneThread) {
    struct Case {
        const char* label;
        Event::Reset reset;
        bool initiallySet;
        bool firstWait, secondWait;
    };
    const Case cases[] = {
        {"manual, set at start: stays set", Event::Reset::Manual, true, true, true},
        {"auto, set at start: one wait clears it", Event::Reset::Auto, true, true, false},
        {"manual, clear at start", Event::Reset::Manual, false, false, false},
        {"auto, clear at start", Event::Reset::Auto, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Event e(c.reset, c.initiallySet);
        EXPECT_EQ(e.Wait(0), c.firstWait);
        EXPECT_EQ(e.Wait(0), c.secondWait);
        e.Set();
        EXPECT_TRUE(e.Wait(0));
        // In the auto case the wait above used up the signal, so the event is set again to give
        // Clear something to remove.
        e.Set();
        e.Clear();
        EXPECT_FALSE(e.Wait(0));
    }
}

TEST(Event, SetReleasesAThreadWaitingForever) {
    Event e(Event::Reset::Manual);
    std::atomic<bool> released{false};
    std::thread waiter([&] { released = e.Wait(platform::kWaitForever); });
    // Passes in either order: if Set runs before the thread waits, a manual event stays set.
    e.Set();
    waiter.join();
    EXPECT_TRUE(released);
}

TEST(Event, EachAutoSetLetsExactlyOneWaitThrough) {
    Event e(Event::Reset::Auto);
    Event done(Event::Reset::Auto);
    std::atomic<int> through{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            ASSERT_TRUE(e.Wait(platform::kWaitForever));
            // Counted before done is set, so the main thread sees the new count once its wait
            // returns.
            ++through;
            done.Set();
        });
    }
    for (int round = 1; round <= 3; ++round) {
        e.Set();
        EXPECT_TRUE(done.Wait(platform::kWaitForever));
        // The released waiter took the signal with it: nothing is left to take.
        EXPECT_EQ(through.load(), round);
    }
    for (auto& t : waiters) t.join();
    EXPECT_FALSE(e.Wait(0));
}

TEST(Event, TimesOutOnTheCurrentClock) {
    constexpr uint32_t kTenMinutesMs = 600000;
    testing_support::ScopedManualClock clock;
    Event e(Event::Reset::Manual);
    std::atomic<bool> finished{false};
    // Starts as true so that the false checked below can only come from Wait.
    bool result = true;
    uint64_t waitedNs = 0;
    std::thread waiter([&] {
        uint64_t start = platform::MonotonicNs();
        result = e.Wait(kTenMinutesMs);
        waitedNs = platform::MonotonicNs() - start;
        // Set last, as it ends the loop that drives the clock; the plain variables are read only
        // after the join.
        finished = true;
    });
    // Only the manual clock can end the wait (ten real minutes would outlast
    // the test's time limit): move it until the waiter gives up.
    while (!finished) {
        // Small steps are repeated because the waiter may not have started yet, and time that
        // passes before it reads start does not count towards its wait.
        clock->AdvanceMs(10);
        std::this_thread::yield();
    }
    waiter.join();
    EXPECT_FALSE(result);
    EXPECT_GE(waitedNs, uint64_t{kTenMinutesMs} * 1000000u);
}

TEST(Event, TimesOutOnTheSystemClock) {
    Event e(Event::Reset::Auto);
    uint64_t start = platform::MonotonicNs();
    EXPECT_FALSE(e.Wait(20));
    // Only the lower bound, 20 ms in nanoseconds, is checked; a busy machine may wake the thread
    // much later.
    EXPECT_GE(platform::MonotonicNs() - start, 20000000u);
}

}  // namespace
