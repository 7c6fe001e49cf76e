/*
 * Compares the exact bytes of the daily log and the run log, the text of the last-error box and
 * the output of FormatDuration. A manual clock and a temporary program folder make file names and
 * time stamps predictable, so whole files can be compared, including blanks and line ends.
 */
#include "engine/EngineLog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "tests/fixtures/TempDir.h"

namespace {

using testing_support::ScopedManualClock;
using testing_support::ScopedProgramDir;

// The clock is pinned before each test, so a fresh log line is stamped 2024/03/03 09:05:07 unless
// the test moves the time.
class EngineLogTest : public ::testing::Test {
protected:
    EngineLogTest() { clock_->SetLocalTime(2024, 3, 3, 9, 5, 7); }
    ScopedProgramDir dir_;
    ScopedManualClock clock_;
};

TEST_F(EngineLogTest, DailyLogLineHasSixBlanksBeforeTheText) {
    WriteGameLog("GameCore::LoadModule---->%s", "ZENTRIX_RETURN_MODULE_CRASH");
    clock_->AdvanceMs(1000);
    WriteGameLog("second %d", 2);
    EXPECT_EQ(dir_.Dir().Read("Game20240303.log"),
              "2024/03/03     09:05:07      GameCore::LoadModule---->ZENTRIX_RETURN_MODULE_CRASH\r\n"
              "2024/03/03     09:05:08      second 2\r\n");
}

// The file is chosen at each write, not once at the start: one second after 23:59:59 the text goes
// to the next day's file.
TEST_F(EngineLogTest, DailyLogFollowsTheLocalDate) {
    clock_->SetLocalTime(2025, 12, 31, 23, 59, 59);
    WriteGameLog("late");
    clock_->AdvanceMs(1000);
    WriteGameLog("early");
    EXPECT_EQ(dir_.Dir().Read("Game20251231.log"), "2025/12/31     23:59:59      late\r\n");
    EXPECT_EQ(dir_.Dir().Read("Game20260101.log"), "2026/01/01     00:00:00      early\r\n");
}

// StartRunLog throws the old content away, while later writes append.
TEST_F(EngineLogTest, RunLogIsRecreatedAtStartWithFiveBlanks) {
    dir_.Dir().Write("GameRun.log", "old content\r\n");
    StartRunLog();
    WriteRunLog("ZentrixVesion:%f", 1.0);
    EXPECT_EQ(dir_.Dir().Read("GameRun.log"),
              "2024/03/03     09:05:07     GameCore Start\r\n"
              "2024/03/03     09:05:07     ZentrixVesion:1.000000\r\n");
}

// Guards against formatting into a fixed buffer. It also shows that WriteRunLog creates the file
// without StartRunLog.
TEST_F(EngineLogTest, LongTextIsWrittenWhole) {
    const std::string text(5000, 'k');
    WriteRunLog("%s", text.c_str());
    EXPECT_EQ(dir_.Dir().Read("GameRun.log"), "2024/03/03     09:05:07     " + text + "\r\n");
}

TEST_F(EngineLogTest, LastErrorBoxNamesTheOperationInGbk) {
    std::vector<platform::MessageBoxRequest> shown;
    platform::ScopedMessageBoxHandler recording([&](const platform::MessageBoxRequest& r) {
        shown.push_back(r);
        return platform::IDOK;
    });
    // Set directly before the call, because other library calls in between could change errno.
    errno = ENOENT;
    ShowLastErrorBox("CreateFile");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "CreateFile \xD3\xC9\xD3\xDA\xD2\xD4\xCF\xC2\xB4\xED\xCE\xF3\xB6\xF8\xCA\xA7\xB0\xDC: "
              "No such file or directory");
    EXPECT_EQ(shown[0].caption, "\xB4\xED\xCE\xF3");  // "错误"
    EXPECT_EQ(shown[0].flags, platform::MB_ICONERROR);
    EXPECT_EQ(shown[0].owner, nullptr);
}

TEST(FormatDuration, MinutesUpToAnHourThenHours) {
    struct Case {
        uint32_t ms;
        const char* expected;
    };
    // Fractions of a second are dropped: 59999 ms shows 00:59. Exactly one hour still prints as
    // 60:00; one millisecond more switches to the form with hours, which may grow past two digits.
    const Case cases[] = {
        {0, "00:00"},          {999, "00:00"},        {59999, "00:59"},
        {61000, "01:01"},      {3599999, "59:59"},    {3600000, "60:00"},
        {3600001, "01:00:00"}, {3661000, "01:01:01"}, {100 * 3600000u, "100:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(FormatDuration(c.ms), c.expected);
    }
}

}  // namespace
