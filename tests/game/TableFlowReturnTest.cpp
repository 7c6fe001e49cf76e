// A client gone in the middle of its deal: its chair keeps the calling
// window until the call wait is over, so that it can come back to its deal;
// back in time, its entry shows the deal still running.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/game/TableFlowHarness.h"

namespace {

using namespace testing_support;
using namespace tableserver;

TrvkFlowOptions ClientAtChairZero() {
    TrvkFlowOptions options;
    options.seed = 5;
    options.clientChair = 0;
    options.botDelayMs = 0;
    return options;
}

// Enters, starts and leaves: the tick at which the deal went out.
uint32_t StartAndLeave(FlowRun& run) {
    run.Enter(0);
    run.Send(REQ_START, StartBody(0));
    const std::vector<SentMessage> deal = run.Find(CG_NTF_GAME_START);
    EXPECT_FALSE(deal.empty());
    run.Flow().Leave(kClientConnection);
    return deal.empty() ? run.NowMs() : deal.front().atMs;
}

TEST(TableFlowReturnTest, AGoneChairsCallsEndWithTheCallWaitNotBefore) {
    FlowRun run(ClientAtChairZero());
    const uint32_t dealtAt = StartAndLeave(run);
    const uint32_t waitMs = static_cast<uint32_t>(run.Table().GetCallWait()) * 1000u;
    ASSERT_GT(waitMs, 0u);
    ASSERT_TRUE(run.RunUntil([&] { return !run.Find(TRVK_MSG_TRUMP_TURNED).empty(); }));
    EXPECT_GE(run.Find(TRVK_MSG_TRUMP_TURNED).front().atMs - dealtAt, waitMs);
}

TEST(TableFlowReturnTest, AChairBackWithinTheWaitFindsItsDealRunning) {
    FlowRun run(ClientAtChairZero());
    const uint32_t dealtAt = StartAndLeave(run);
    const uint32_t waitMs = static_cast<uint32_t>(run.Table().GetCallWait()) * 1000u;
    ASSERT_TRUE(run.RunUntil([&] { return run.NowMs() - dealtAt >= waitMs / 2; }));
    ASSERT_TRUE(run.Find(TRVK_MSG_TRUMP_TURNED).empty());
    const Reply back = run.Enter(0);
    ASSERT_EQ(back.result, RC_ENTER_RUNNING);
    TrvkTableInfo record{};
    ASSERT_EQ(back.body.size(), sizeof record);
    std::memcpy(&record, back.body.data(), sizeof record);
    EXPECT_NE(record.header.status & 0x20, 0);
    EXPECT_GT(record.header.turnSecondsLeft, 0);
    EXPECT_LT(record.header.turnSecondsLeft, record.header.callWait);
    EXPECT_EQ(record.chairState[0] & CHAIR_STATE_AWAY, 0);
    // Its own deal's end closes the calls.
    run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_DEAL_DONE, {}));
    ASSERT_TRUE(run.RunUntil([&] { return !run.Find(TRVK_MSG_TRUMP_TURNED).empty(); }));
}

}  // namespace
