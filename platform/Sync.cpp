#include "platform/Sync.h"

#include <algorithm>

// <chrono> itself is left out: it holds a literal that the GBK execution
// charset cannot encode. The durations come with <condition_variable>.
#include "platform/Clock.h"

namespace platform {
namespace {

// How often a wait on an installed (test) clock looks at it again.
constexpr uint64_t kInstalledClockRecheckNs = 1000000;
// The longest single sleep: keeps the real deadline far from overflowing.
constexpr uint64_t kLongestSleepNs = 3600ull * 1000000000ull;

}  // namespace

void WaitOnceUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint64_t deadlineNs) {
    if (deadlineNs == kNoDeadline) {  // no clock can end this wait
        cv.wait(lock);
        return;
    }
    const uint64_t now = MonotonicNs();
    if (now >= deadlineNs) return;
    uint64_t sleepNs = std::min(deadlineNs - now, kLongestSleepNs);
    if (&CurrentClock() != &SystemClock()) sleepNs = std::min(sleepNs, kInstalledClockRecheckNs);
    cv.wait_for(lock, std::chrono::nanoseconds(sleepNs));
}

uint64_t DeadlineAfterMs(uint32_t timeoutMs) {
    if (timeoutMs == kWaitForever) return kNoDeadline;
    return MonotonicNs() + static_cast<uint64_t>(timeoutMs) * 1000000u;
}

void RecursiveLock::Lock() { mutex_.lock(); }
void RecursiveLock::Unlock() { mutex_.unlock(); }
bool RecursiveLock::TryLock() { return mutex_.try_lock(); }

Event::Event(Reset reset, bool initiallySet) : reset_(reset), isSet_(initiallySet) {}

void Event::Set() {
    std::lock_guard<std::mutex> lock(mutex_);
    isSet_ = true;
    // Notified under the lock: a waiter released by this Set may destroy the
    // event as soon as it returns.
    if (reset_ == Reset::Manual) {
        changed_.notify_all();
    } else {
        changed_.notify_one();
    }
}

void Event::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    isSet_ = false;
}

bool Event::Wait(uint32_t timeoutMs) {
    const uint64_t deadline = DeadlineAfterMs(timeoutMs);
    std::unique_lock<std::mutex> lock(mutex_);
    while (!isSet_) {
        if (deadline != kNoDeadline && MonotonicNs() >= deadline) return false;
        WaitOnceUntil(changed_, lock, deadline);
    }
    if (reset_ == Reset::Auto) isSet_ = false;
    return true;
}

}  // namespace platform
