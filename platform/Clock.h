#pragma once
// Time for the whole program: a 32-bit millisecond tick that wraps (the
// multiplayer timers), a monotonic nanosecond counter (the engine clock), the
// wall clock in seconds and the local calendar time (log stamps, file dates).
//
// Every reader goes through the current clock, which tests replace with a
// ManualClock so that nothing waits on real time. Any thread may read the
// clock; install and remove a clock only while no other thread reads it.
#include <atomic>
#include <cstdint>

namespace platform {

struct CalendarTime {
    int year = 1970;  // four digits
    int month = 1;    // 1 to 12
    int day = 1;      // 1 to 31
    int hour = 0;     // 0 to 23
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 4;  // 0 Sunday to 6 Saturday
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t TickCountMs() = 0;  // wraps after about 49.7 days
    virtual uint64_t MonotonicNs() = 0;
    virtual int64_t UnixSeconds() = 0;
    virtual CalendarTime LocalNow() = 0;
};

// The real clocks of the machine.
Clock& SystemClock();

// The clock every reader below uses: the system clock unless one is installed.
Clock& CurrentClock();
// Installs a clock (not owned); null restores the system clock.
void SetCurrentClock(Clock* clock);

inline uint32_t TickCountMs() { return CurrentClock().TickCountMs(); }
inline uint64_t MonotonicNs() { return CurrentClock().MonotonicNs(); }
inline int64_t UnixSeconds() { return CurrentClock().UnixSeconds(); }
inline CalendarTime LocalNow() { return CurrentClock().LocalNow(); }

// A clock that moves only when told. Its calendar has no time zone: the local
// time is the wall time it was set to, advanced with the other counters.
class ManualClock : public Clock {
public:
    ManualClock();
    uint32_t TickCountMs() override;
    uint64_t MonotonicNs() override;
    int64_t UnixSeconds() override;
    CalendarTime LocalNow() override;

    // Sets the wall and calendar time; the tick and monotonic counters keep going.
    void SetLocalTime(int year, int month, int day, int hour, int minute, int second);
    void SetTickCountMs(uint32_t tick);
    // Moves every counter forward together.
    void AdvanceMs(uint64_t ms);
    void AdvanceNs(uint64_t ns);

private:
    int64_t WallNs() const;

    std::atomic<uint64_t> monotonicNs_;
    std::atomic<uint64_t> tickBaseNs_;   // monotonicNs_ value at which the tick was 0
    std::atomic<int64_t> wallOffsetNs_;  // wall time minus the monotonic counter, in ns
};

// Installs a clock for one scope and restores the previous one.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

}  // namespace platform
