/*
 * Drives the daily log writer inside a temporary program folder with a hand-set clock, so stamps
 * and file names are known in advance. A test picks prefix and flags with KplLogInit, logs some
 * lines, then reads back the file named by prefix and date. Prefix and flags outlive a single
 * test, so teardown calls KplLogInit with null and 0 to put the defaults back.
 */
#include "kpl/KplLog.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/TempDir.h"

namespace {

class KplLogTest : public ::testing::Test {
protected:
    void SetUp() override { clock_->SetLocalTime(2024, 3, 3, 9, 5, 7); }
    void TearDown() override { KplLogInit(nullptr, 0); }

    testing_support::ScopedProgramDir dir_;
    testing_support::ScopedManualClock clock_;
};

TEST_F(KplLogTest, AppendsStampedLineToDailyFile) {
    KplLogInit("Game", 0xA001D);
    KplLog("msg");
    KplLog("n=%d", 42);
    EXPECT_EQ(dir_.Dir().Read("Game20240303.log"), "2024/03/03  09:05:07  msg\r\n2024/03/03  09:05:07  n=42\r\n");
}

TEST_F(KplLogTest, DefaultPrefixAndFlags) {
    // Null and 0 select the prefix KPLLog together with both the file output and the line end.
    KplLogInit(nullptr, 0);
    KplLog("x");
    EXPECT_EQ(dir_.Dir().Read("KPLLog20240303.log"), "2024/03/03  09:05:07  x\r\n");
}

TEST_F(KplLogTest, FlagsChooseLineEndAndFile) {
    KplLogInit("NoEnd", KPL_LOG_FILE);
    KplLog("a");
    EXPECT_EQ(dir_.Dir().Read("NoEnd20240303.log"), "2024/03/03  09:05:07  a");
    KplLogInit("NoFile", KPL_LOG_CRLF);
    KplLog("b");
    EXPECT_FALSE(dir_.Dir().Exists("NoFile20240303.log"));
}

TEST_F(KplLogTest, MidnightSplitsFiles) {
    KplLogInit("Game", 0xA001D);
    clock_->SetLocalTime(2024, 3, 3, 23, 59, 59);
    KplLog("before");
    // Two seconds after 23:59:59 is 00:00:01 of the next day, so the file has to be chosen per
    // line, not once in KplLogInit.
    clock_->AdvanceMs(2000);
    KplLog("after");
    EXPECT_EQ(dir_.Dir().Read("Game20240303.log"), "2024/03/03  23:59:59  before\r\n");
    EXPECT_EQ(dir_.Dir().Read("Game20240304.log"), "2024/03/04  00:00:01  after\r\n");
}

TEST_F(KplLogTest, LongMessageIsCutTo3999AndCrLfInsideKept) {
    KplLogInit("Game", 0xA001D);
    KplLog("%s", std::string(5000, 'z').c_str());
    KplLogWriteLine(std::string(5000, 'w').c_str());
    KplLog("a\r\nb");
    const std::string prefix = "2024/03/03  09:05:07  ";
    // The limit counts the message alone: 5000 letters shrink to 3999, and stamp and line end are
    // added to that.
    EXPECT_EQ(dir_.Dir().Read("Game20240303.log"), prefix + std::string(3999, 'z') + "\r\n" + prefix +
                                                       std::string(3999, 'w') + "\r\n" + prefix + "a\r\nb\r\n");
}

TEST_F(KplLogTest, ThreadsWriteWholeLinesAndCloseIsOnlyAFlush) {
    KplLogInit("Game", 0xA001D);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) KplLog("thread %d line %02d", t, i);
        });
    }
    KplLogClose();  // other threads may still be logging
    for (auto& th : threads) th.join();
    KplLog("after close");
    const std::string text = dir_.Dir().Read("Game20240303.log");
    size_t lines = 0;
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(pos, end - pos);
        EXPECT_TRUE(line.rfind("2024/03/03  09:05:07  ", 0) == 0) << line;
        pos = end + 2;
        ++lines;
    }
    // 4 threads with 50 lines each, plus the line after the close, make 201; a lost or split line
    // would change the count.
    EXPECT_EQ(lines, 201u);
    EXPECT_NE(text.find("after close\r\n"), std::string::npos);
}

}  // namespace
