// What the table flow records and resends: the capture of one chair's
// notifications, the table record on a resync, and the next game's start.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "tests/game/TableFlowHarness.h"

namespace {

using namespace testing_support;
using namespace tableserver;

// A client that plays one game under automatic play.
void PlayOneGame(FlowRun& run) {
    EnterAndStart(run);
    run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_AUTOPLAY_ON, {0}));
    run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_DEAL_DONE, {}));
    run.RunUntil([&] { return !run.Find(CG_NTF_GAME_RESULT).empty(); });
}

TEST(TableFlowOutputsTest, TheCaptureHoldsEveryNotificationTheChairGot) {
    TrvkFlowOptions options = ClientOptions(31);
    options.games = 1;
    std::ostringstream capture;
    FlowRun run(options);
    run.Flow().SetCapture(0, &capture);
    PlayOneGame(run);
    ASSERT_TRUE(run.Flow().Finished());
    std::vector<SentMessage> expected;
    for (const SentMessage& m : run.sent) {
        if (m.message.chair == 0 || m.message.chair == Outgoing::kAllChairs) expected.push_back(m);
    }
    bool complete = false;
    const std::string bytes = capture.str();
    const std::vector<CapturedMessage> read = ReadCapture(bytes, &complete);
    EXPECT_TRUE(complete);
    ASSERT_EQ(read.size(), expected.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].id, expected[i].message.id) << i;
        EXPECT_EQ(read[i].body, expected[i].message.body) << i;
    }
    // A capture cut inside its last record, or one claiming an oversized
    // body, gives what came before.
    EXPECT_EQ(ReadCapture(bytes.substr(0, bytes.size() - 3), &complete).size(), read.size() - 1);
    EXPECT_FALSE(complete);
    std::string oversized = bytes.substr(0, 8 + read[0].body.size());
    oversized += std::string("\x01\x00\x00\x00\xff\xff\xff\x7f", 8);
    EXPECT_EQ(ReadCapture(oversized, &complete).size(), 1u);
    EXPECT_FALSE(complete);
}

TEST(TableFlowOutputsTest, AResyncGetsTheTableRecordOnlyWhenTheTableChanged) {
    FlowRun run(ClientOptions(31));
    run.Enter(0);
    auto resync = [&] {
        const size_t from = run.sent.size();
        run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_RESYNC, {}));
        return run.Find(CG_NTF_TABLE_INFO, from).size();
    };
    EXPECT_EQ(resync(), 0u) << "the enter reply's record is current";
    run.Send(REQ_START, StartBody());
    EXPECT_EQ(resync(), 1u);
    EXPECT_EQ(resync(), 0u);
    run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_DEAL_DONE, {}));
    EXPECT_EQ(resync(), 1u);
}

TEST(TableFlowOutputsTest, TheNextGameStartsWhenTheClientStartsAgain) {
    TrvkFlowOptions options = ClientOptions(31);
    options.games = 2;
    FlowRun run(options);
    PlayOneGame(run);
    size_t result = 0;
    while (result < run.sent.size() && run.sent[result].message.id != CG_NTF_GAME_RESULT) ++result;
    ASSERT_LT(result, run.sent.size());
    // The bots are ready again at once.
    const std::vector<SentMessage> ready = run.Find(REQ_START, result);
    ASSERT_EQ(ready.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ready[i].Word(12), i + 1);
    run.RunUntil([] { return false; });
    EXPECT_EQ(run.Flow().NextDueInMs(), -1) << "the table waits for the client";
    EXPECT_EQ(run.Find(CG_NTF_GAME_START, result).size(), 0u);
    ASSERT_EQ(run.log.size(), 1u);
    EXPECT_EQ(run.log[0].rfind("game 1: 216 cards played once in ", 0), 0u) << run.log[0];
    run.Send(REQ_START, StartBody());
    EXPECT_EQ(run.Find(CG_NTF_GAME_START, result).size(), 4u);
    run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_DEAL_DONE, {}));
    ASSERT_TRUE(run.RunToEnd());
    EXPECT_EQ(run.Flow().Summaries().size(), 2u);
}

}  // namespace

namespace {

TrvkResultInfo ResultOfOneGame(bool silverRoom) {
    TrvkFlowOptions options = ClientOptions(31);
    options.games = 1;
    options.silverRoom = silverRoom;
    FlowRun run(options);
    PlayOneGame(run);
    TrvkResultInfo result{};
    const std::vector<SentMessage> sent = run.Find(CG_NTF_GAME_RESULT);
    EXPECT_EQ(sent.size(), 1u);
    if (!sent.empty() && sent[0].message.body.size() == sizeof result)
        std::memcpy(&result, sent[0].message.body.data(), sizeof result);
    return result;
}

}  // namespace

// A silver room settles in silver besides the score: one silver unit a
// level, where a plain room leaves the silver changes empty. The game
// itself is the same deal and the same score changes.
TEST(TableFlowOutputsTest, ASilverRoomsResultCarriesSilverChanges) {
    const TrvkResultInfo plain = ResultOfOneGame(false);
    const TrvkResultInfo silver = ResultOfOneGame(true);
    EXPECT_EQ(plain.base.silverUnit, 0);
    EXPECT_GT(silver.base.silverUnit, 0);
    bool anyChange = false;
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(plain.base.silverChange[c], 0);
        EXPECT_EQ(silver.base.scoreChange[c], plain.base.scoreChange[c]);
        EXPECT_EQ(silver.base.silverChange[c], silver.base.silverUnit * silver.base.levelChanges[c]);
        anyChange = anyChange || silver.base.silverChange[c] != 0;
    }
    EXPECT_TRUE(anyChange) << "a game moves levels";
}
