#pragma once
// Locks and events between threads: a re-entrant lock (a critical section),
// manual- and auto-reset events, and the wait that every timed wait of the
// program goes through.
//
// Time-outs are measured on the current clock (platform/Clock.h). With the
// system clock a wait sleeps exactly until its deadline. With another clock
// installed (a test's ManualClock) the real clock says nothing about that
// clock's deadlines, so a waiting thread looks at it again every millisecond:
// a test that advances a manual clock releases the waiter promptly, and a
// clock that stands still never times a wait out.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

inline constexpr uint32_t kWaitForever = 0xFFFFFFFFu;  // a time-out in ms that never ends
inline constexpr uint64_t kNoDeadline = UINT64_MAX;    // a MonotonicNs deadline that never comes

// Waits on cv, with lock held, until it is notified (or wakes spuriously) or
// the current clock's MonotonicNs reaches deadlineNs, whichever is first.
// Returns at once when the deadline has passed. Callers loop on their own
// condition.
void WaitOnceUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint64_t deadlineNs);

// A deadline timeoutMs after now on the current clock (kWaitForever: none).
uint64_t DeadlineAfterMs(uint32_t timeoutMs);

// A lock that the thread holding it may take again; it is free once every
// Lock has had its Unlock. Any thread may call every method; Unlock only by
// the holder.
class RecursiveLock {
public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void Lock();
    void Unlock();
    // Takes the lock only when no other thread holds it.
    [[nodiscard]] bool TryLock();

private:
    std::recursive_mutex mutex_;
};

// Holds a RecursiveLock for one scope (the lock is not owned).
class RecursiveLockGuard {
public:
    explicit RecursiveLockGuard(RecursiveLock& lock) : lock_(lock) { lock_.Lock(); }
    ~RecursiveLockGuard() { lock_.Unlock(); }
    RecursiveLockGuard(const RecursiveLockGuard&) = delete;
    RecursiveLockGuard& operator=(const RecursiveLockGuard&) = delete;

private:
    RecursiveLock& lock_;
};

// A flag that threads wait on. A manual-reset event stays set, releasing every
// waiter, until Clear; an auto-reset event is cleared by the one wait it
// releases, so each Set lets exactly one wait through. Any thread may call
// every method.
class Event {
public:
    enum class Reset {
        Manual,  // stays set until Clear
        Auto,    // a successful Wait clears it
    };
    explicit Event(Reset reset, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Clear();
    // True when the event is (or becomes) set within timeoutMs; 0 only looks,
    // kWaitForever waits as long as it takes.
    bool Wait(uint32_t timeoutMs);

private:
    const Reset reset_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool isSet_;  // guarded by mutex_
};

}  // namespace platform
