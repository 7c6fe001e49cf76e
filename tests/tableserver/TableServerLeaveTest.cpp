// The frame's leave questions on the loopback table, over a real socket with
// a raw client: whether a game runs, the leave let go or refused as the
// server was told, and the bots' refusals of an exit request.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "tests/tableserver/ClientChairTable.h"
#include "tests/tableserver/RawTableClient.h"
#include "tools/tableserver/LeaveAnswers.h"
#include "tools/tableserver/TrvkServerFlow.h"

namespace {

using namespace raw_table;
using namespace tableserver;

// Runs the server and its flow in this process with a raw client already entered at chair 0, so
// each test begins at a waiting table. Questions are asked with a blocking request, while the game
// moves on as the test polls the flow in its wait for a notification. A test that needs a running
// game therefore sends the start and waits for the game start notice before it goes on.
constexpr int32_t kQueryRunning = 201130;
constexpr int32_t kAskLeave = 201125;

class TableServerLeaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<TableServer>(kKey, kGreeting, TableScript{});
        flow_ = std::make_unique<TrvkServerFlow>(*server_, ClientChairTable(7));
        server_->SetFlow(flow_.get());
        ASSERT_TRUE(client_.Connect(server_->Port()));
        ASSERT_EQ(client_.Ask(REQ_ENTER_GAME, EnterBody(0)).result, RC_ENTER_WAITING);
    }
    void TearDown() override {
        client_.Close();
        // The server must let go of the flow here: flow_ is declared after server_ and so is
        // destroyed first, which would leave the server with a dangling pointer.
        server_->SetFlow(nullptr);
    }
    // The next notification of the id, the flow polled meanwhile.
    std::optional<Note> NextOf(int32_t id) {
        // Notifications with another id are dropped, so a test must wait for them in the order
        // they come. With 20 ms a round, 500 rounds give up after about 10 seconds.
        for (int n = 0; n < 500; ++n) {
            flow_->Poll();
            if (std::optional<Note> note = client_.Next(20); note && note->id == id) return note;
        }
        return std::nullopt;
    }
    int32_t Result(int32_t id) { return client_.Ask(id, SeatBody(id == kAskLeave ? 96 : 32)).result; }

    std::unique_ptr<TableServer> server_;
    std::unique_ptr<TrvkServerFlow> flow_;
    RawClient client_;
};

TEST_F(TableServerLeaveTest, AWaitingTableLetsTheClientGoAndARunningGameIsSaid) {
    EXPECT_EQ(Result(kQueryRunning), RC_OK);
    EXPECT_EQ(Result(kAskLeave), RC_OK);
    ASSERT_TRUE(client_.Send(REQ_START, SeatBody(32)));
    ASSERT_TRUE(NextOf(CG_NTF_GAME_START));
    EXPECT_EQ(Result(kQueryRunning), kGameRunningResult);
}

TEST_F(TableServerLeaveTest, TheAnswerToTheRunningQuestionCarriesTheRoomOptions) {
    EXPECT_EQ(Word(client_.Ask(kQueryRunning, SeatBody(32)).body, 0), 0);
    LeaveRule noEscape;
    // The rule is replaced while the client sits at the table and holds from the next question on.
    // The result stays RC_OK; the options travel only in the body's first word.
    noEscape.roomOptions = 0x4000;
    flow_->SetLeaveRule(noEscape);
    const RawClient::Answer answer = client_.Ask(kQueryRunning, SeatBody(32));
    EXPECT_EQ(answer.result, RC_OK);
    EXPECT_EQ(answer.body.size(), 4u);
    EXPECT_EQ(Word(answer.body, 0), 0x4000);
}

TEST_F(TableServerLeaveTest, ARefusingServerAnswersWithTheResultTheClientWords) {
    struct Case {
        const char* option;
        int32_t result;
        int32_t firstWord;
    };
    // Only the wait refusal carries a number, the 7 of "wait:7". Word also gives 0 for a body
    // shorter than four bytes, so a first word of 0 covers an empty answer too.
    const Case cases[] = {{"escape", 210086, 0}, {"wait:7", 210085, 7}, {"result", 210087, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const std::optional<LeaveRule> rule = ParseLeaveRefusal(c.option);
        ASSERT_TRUE(rule);
        flow_->SetLeaveRule(*rule);
        const RawClient::Answer answer = client_.Ask(kAskLeave, SeatBody(96));
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(Word(answer.body, 0), c.firstWord);
    }
    for (const char* bad : {"", "wait:", "wait:x", "wait:1234567", "refuse"}) {
        EXPECT_FALSE(ParseLeaveRefusal(bad)) << bad;
    }
}

TEST_F(TableServerLeaveTest, EveryBotRefusesAnExitRequest) {
    ASSERT_TRUE(client_.Send(REQ_START, SeatBody(32)));
    ASSERT_TRUE(NextOf(CG_NTF_GAME_START));
    ASSERT_TRUE(client_.Send(kExitRequestId, SeatBody(84)));
    std::vector<int32_t> answering;
    for (int i = 0; i < 3; ++i) {
        std::optional<Note> note = NextOf(kExitAnswerId);
        ASSERT_TRUE(note);
        ASSERT_EQ(note->body.size(), 40u);
        answering.push_back(Word(note->body, 0));
        EXPECT_EQ(Word(note->body, 16), kUser) << "names the asking user";
        EXPECT_EQ(Word(note->body, 20), 0) << "refused";
    }
    // The bots must answer in chair order, as users 1001, 1002 and 1003; user 1000 is absent
    // because the client holds chair 0.
    EXPECT_EQ(answering, (std::vector<int32_t>{kBotUserBase + 1, kBotUserBase + 2, kBotUserBase + 3}));
}

}  // namespace
