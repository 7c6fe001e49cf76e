// A tournament on the wire: the lab's client in match mode with a real
// connection to the in-process table server playing its match flow, from
// the first entry to the result dialog.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "engine/CanvasObject.h"
#include "engine/controls/ButtonControl.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/GameNotifyHandler.h"
#include "frame/ui/MatchPanel.h"
#include "kpl/KplSocket.h"
#include "tests/frame/ConnectionFixture.h"
#include "tests/frame/tools/FrameSession.h"
#include "tools/tableserver/MatchServerFlow.h"

namespace {

// The session, the table server and the client connection are joined by raw pointers in SetUp and
// parted again in TearDown. Members are destroyed from the last one up, so connection_ goes before
// the queue its deliveries land in.
class MatchWireTest : public ::testing::Test {
protected:
    void SetUp() override {
        framelab::Options options;
        options.programDir = TRVK_PLAIN_SKIN_HOME;
        options.isNullBackend = true;
        options.isMatch = true;
        session_ = std::make_unique<framelab::Session>(options);
        std::string error;
        // A failed ASSERT leaves SetUp at once and skips the test body, yet TearDown still runs;
        // that is why it checks session_ and server_ for null.
        ASSERT_TRUE(session_->Start(error)) << error;
        server_ = std::make_unique<tableserver::TableServer>(conn_test::kFixtureKey, conn_test::kFixtureGreeting,
                                                             tableserver::TableScript{});
        tableserver::MatchFlowOptions flow;
        // 90061 s is 86400 + 3600 + 60 + 1, so the countdown text checked below, one second later,
        // reads 1 day, 1 hour, 1 minute and 0 seconds.
        flow.secondsToStart = 90061;
        flow_ = std::make_unique<tableserver::MatchServerFlow>(*server_, flow);
        // flow_ keeps ownership. The server gets a bare pointer, which TearDown clears because
        // flow_ is destroyed before server_.
        server_->SetFlow(flow_.get());
        connection_.SetSettingsPath(conn_test::WriteKplSettings(dir_));
        connection_.UseBuiltInKey();
        connection_.SetOwnerThread(&queue_);
        int proxyFailed = -1;
        ASSERT_TRUE(connection_.Connect("", "127.0.0.1", server_->Port(), proxyFailed));
        session_->realConnection = &connection_;
    }
    void TearDown() override {
        if (session_ != nullptr) session_->realConnection = nullptr;
        connection_.Disconnect();
        if (server_ != nullptr) server_->SetFlow(nullptr);
    }
    MatchPanelState& M() { return *session_->Frame()->GetMatchPanel(); }
    // Returns copies in the order of Received(). Each call scans the server's record afresh, so a
    // Pump condition built on it sees what came in since the last round.
    std::vector<tableserver::RecordedMessage> Requests(int32_t id) {
        std::vector<tableserver::RecordedMessage> found;
        for (const auto& m : server_->Received())
            if (m.requestId == id) found.push_back(m);
        return found;
    }
    // Hands what the connection delivered to the dispatch, as the main window
    // does, until `until` holds (the socket's worker runs on real time, 5 s
    // at most); the manual clock moves 10 ms a round.
    template <typename Until>
    bool Pump(Until until) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is tested before the first round, so one that holds already dispatches
        // nothing and leaves the queue for the next Pump.
        while (!until() && std::chrono::steady_clock::now() < giveUp) {
            platform::Message message;
            while (queue_.Peek(message)) {
                auto* delivery = platform::PayloadAs<KplDelivery>(message);
                if (message.id != KPL_WM_SOCKET_MESSAGE || delivery == nullptr || delivery->message == nullptr) continue;
                if (delivery->envelope != nullptr && delivery->envelope->messageId == 0) continue;
                const KplMessage& m = *delivery->message;
                // A negative bodyLength is raised to 0 first; cast straight to size_t, -1 would
                // become the largest length there is.
                session_->Application().GetNotifyHandler()->OnNotify(static_cast<uint32_t>(m.header.messageId),
                                                                     m.body.get(),
                                                                     static_cast<size_t>(std::max(m.bodyLength, 0)));
            }
            session_->Wait(10);
            std::this_thread::yield();
        }
        // Asked once more, so a condition met in the last round counts even if the deadline has
        // passed.
        return until();
    }

    testing_support::TempDir dir_;
    platform::MessageQueue queue_;
    std::unique_ptr<framelab::Session> session_;
    std::unique_ptr<tableserver::TableServer> server_;
    std::unique_ptr<tableserver::MatchServerFlow> flow_;
    CGameConnection connection_;
};

// Reads four bytes in native order, by memcpy because the offset need not be aligned. A body that
// is too short gives 0, which looks like a real zero, so the test checks the size on its own.
int32_t WordAt(const std::string& body, size_t offset) {
    int32_t word = 0;
    if (offset + 4 <= body.size()) std::memcpy(&word, body.data() + offset, 4);
    return word;
}

TEST_F(MatchWireTest, SignUpCountdownStartAndResultEndToEnd) {
    CGameApp& app = session_->Application();
    ASSERT_TRUE(app.EnterMatch());
    ASSERT_TRUE(M().signUpButton->IsShown()) << "not signed up yet";

    M().signUpButton->SendClick();
    ASSERT_TRUE(Pump([&] { return !Requests(REQ_MATCH_SIGN_UP).empty(); }));
    // A copy, since the vector that Requests returns ends with this statement.
    const tableserver::RecordedMessage signUp = Requests(REQ_MATCH_SIGN_UP)[0];
    EXPECT_EQ(signUp.body.size(), 56u);
    EXPECT_EQ(WordAt(signUp.body, 0), app.GetUserId());
    EXPECT_EQ(WordAt(signUp.body, 4), app.GetGameId());
    EXPECT_EQ(WordAt(signUp.body, 8), app.GetRoomId());

    // The confirmation enters the match again; the login counts down, the start follows.
    ASSERT_TRUE(Pump([&] { return Requests(REQ_ENTER_MATCH).size() == 2; }));
    ASSERT_TRUE(Pump([&] { return app.IsMatchStarted(); }));
    EXPECT_EQ(M().countdownShown, "比赛倒计时:1天1小时1分0秒");

    // Once the start sequence is over the match is queried; its results follow.
    ASSERT_TRUE(Pump([&] { return !Requests(REQ_MATCH_QUERY).empty(); }));
    EXPECT_EQ(Requests(REQ_MATCH_QUERY)[0].body.size(), 32u);
    // The dialog may not exist in the early rounds, so the pointer is tested before IsShown.
    ASSERT_TRUE(Pump([&] { return M().resultDialog != nullptr && M().resultDialog->IsShown(); }));
    EXPECT_EQ(app.GetOwnMatchRank(), 3);
    EXPECT_EQ(app.GetPlayerViewCount(), 5);
    EXPECT_EQ(M().roundShown, "定局淘汰第1轮");
    EXPECT_EQ(M().tablesLeftShown, " 还有3桌游戏中，前2名晋级");
}

}  // namespace
