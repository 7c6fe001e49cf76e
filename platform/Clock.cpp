/*
 * Supplies the program's time from one replaceable source. Readers go through an atomic pointer to
 * the installed clock, where null selects the machine's own clock. The manual clock keeps a single
 * nanosecond counter and derives the tick and the wall time from it through two stored offsets, so
 * one advance moves all readings together, while setting the tick or the calendar changes just its
 * own offset.
 */
#include "platform/Clock.h"

#include <ctime>

namespace platform {
namespace {

CalendarTime ToCalendar(const std::tm& tm, int millisecond) {
    CalendarTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.millisecond = millisecond;
    t.dayOfWeek = tm.tm_wday;
    return t;
}

class RealClock final : public Clock {
public:
    // The cast keeps the low 32 bits, which is what makes the tick wrap to 0 after 4294967295.
    uint32_t TickCountMs() override { return static_cast<uint32_t>(MonotonicNs() / 1000000u); }
    uint64_t MonotonicNs() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
    }
    int64_t UnixSeconds() override { return static_cast<int64_t>(std::time(nullptr)); }
    CalendarTime LocalNow() override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        std::tm tm{};
        localtime_r(&ts.tv_sec, &tm);
        return ToCalendar(tm, static_cast<int>(ts.tv_nsec / 1000000));
    }
};

std::atomic<Clock*> g_current{nullptr};

}  // namespace

Clock& SystemClock() {
    static RealClock clock;
    return clock;
}

Clock& CurrentClock() {
    Clock* c = g_current.load(std::memory_order_acquire);
    // Null is resolved on each call, so removing a clock needs no reference to the system one.
    return c ? *c : SystemClock();
}

void SetCurrentClock(Clock* clock) { g_current.store(clock, std::memory_order_release); }

ManualClock::ManualClock() : monotonicNs_(0), tickBaseNs_(0), wallOffsetNs_(0) { SetLocalTime(2024, 1, 1, 0, 0, 0); }

uint32_t ManualClock::TickCountMs() {
    // With the counter at 5,000,000,000 ns and the base at 2,000,000,000 ns, the tick is 3000.
    return static_cast<uint32_t>((monotonicNs_.load() - tickBaseNs_.load()) / 1000000u);
}

uint64_t ManualClock::MonotonicNs() { return monotonicNs_.load(); }

int64_t ManualClock::WallNs() const { return wallOffsetNs_.load() + static_cast<int64_t>(monotonicNs_.load()); }

int64_t ManualClock::UnixSeconds() { return WallNs() / 1000000000; }

CalendarTime ManualClock::LocalNow() {
    int64_t wall = WallNs();
    time_t secs = static_cast<time_t>(wall / 1000000000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    return ToCalendar(tm, static_cast<int>((wall / 1000000) % 1000));
}

void ManualClock::SetLocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC and LocalNow splits them with gmtime_r, so the machine's time
    // zone and daylight saving never shift the result.
    int64_t wallNs = static_cast<int64_t>(timegm(&tm)) * 1000000000;
    wallOffsetNs_.store(wallNs - static_cast<int64_t>(monotonicNs_.load()));
}

void ManualClock::SetTickCountMs(uint32_t tick) {
    // A tick larger than the elapsed time makes the base wrap below zero; the unsigned subtraction
    // in TickCountMs wraps back and still gives the tick that was set.
    tickBaseNs_.store(monotonicNs_.load() - static_cast<uint64_t>(tick) * 1000000u);
}

void ManualClock::AdvanceMs(uint64_t ms) { monotonicNs_.fetch_add(ms * 1000000u); }

void ManualClock::AdvanceNs(uint64_t ns) { monotonicNs_.fetch_add(ns); }

// Keeps the raw pointer, null included, so the destructor can return to the system clock. Nested
// scopes must end in reverse order.
ScopedClock::ScopedClock(Clock& clock) : previous_(g_current.load()) { SetCurrentClock(&clock); }

ScopedClock::~ScopedClock() { SetCurrentClock(previous_); }

}  // namespace platform
