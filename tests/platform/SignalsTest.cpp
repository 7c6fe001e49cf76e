#include "platform/Signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/Sync.h"

namespace {

using namespace platform;

// ctest runs each test in a process of its own: the watcher is made before
// any other thread, so no thread is left for which SIGTERM keeps its
// default end of the process.
TEST(Signals, TermAndIntArriveAsCallsInsteadOfEndingTheProcess) {
    std::mutex mutex;
    std::vector<int> seen;  // guarded by mutex
    Event second(Event::Reset::Manual);
    {
        auto watcher = CloseSignals::Watch([&](int signal) {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(signal);
            if (seen.size() == 2) second.Set();
        });
        ASSERT_NE(watcher, nullptr);
        ASSERT_EQ(kill(getpid(), SIGTERM), 0);
        ASSERT_EQ(kill(getpid(), SIGINT), 0);
        EXPECT_TRUE(second.Wait(kWaitForever));
    }
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), SIGTERM), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), SIGINT), 1);
}

TEST(Signals, ABrokenPipeNoLongerEndsTheProcess) {
    ASSERT_TRUE(IgnoreBrokenPipe());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    EXPECT_EQ(write(fds[1], "x", 1), -1) << "EPIPE, not SIGPIPE";
    close(fds[1]);
}

}  // namespace
