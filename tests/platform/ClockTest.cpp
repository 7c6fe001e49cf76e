/*
 * Checks a clock that moves only by hand, and the swap that puts it in place of the program's
 * clock. One advance must move the tick count, the monotonic time and the calendar together,
 * carrying over into larger units.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include "tests/fixtures/TempDir.h"

namespace {

TEST(ManualClock, CountersMoveTogetherAndOnlyWhenTold) {
    platform::ManualClock clock;
    clock.SetLocalTime(2024, 3, 3, 9, 5, 7);
    clock.SetTickCountMs(0xFFFFFFF0u);
    uint64_t ns = clock.MonotonicNs();

    clock.AdvanceMs(1500);
    // The start is 16 below the 32-bit limit, so 1500 ms later the counter reads 1484.
    EXPECT_EQ(clock.TickCountMs(), 0xFFFFFFF0u + 1500u);  // wrapped
    EXPECT_EQ(clock.MonotonicNs(), ns + 1500000000u);
    platform::CalendarTime t = clock.LocalNow();
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 3);
    EXPECT_EQ(t.hour, 9);
    EXPECT_EQ(t.minute, 5);
    EXPECT_EQ(t.second, 8);
    EXPECT_EQ(t.millisecond, 500);
    EXPECT_EQ(t.dayOfWeek, 0);  // a Sunday
}

TEST(ManualClock, MidnightRollsTheDate) {
    platform::ManualClock clock;
    clock.SetLocalTime(2023, 12, 31, 23, 59, 59);
    clock.AdvanceMs(1000);
    platform::CalendarTime t = clock.LocalNow();
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hour, 0);
}

TEST(ScopedClock, InstallsAndRestores) {
    platform::Clock* before = &platform::CurrentClock();
    {
        testing_support::ScopedManualClock clock;
        clock->SetLocalTime(2030, 1, 2, 3, 4, 5);
        EXPECT_EQ(platform::LocalNow().year, 2030);
        // The manual local time converts as if it were UTC, so the result doesn't depend on the
        // machine's time zone.
        EXPECT_EQ(platform::UnixSeconds(), 1893553445);
    }
    EXPECT_EQ(&platform::CurrentClock(), before);
    EXPECT_GT(platform::LocalNow().year, 2020);
}

}  // namespace
