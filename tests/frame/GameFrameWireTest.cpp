// The root scene's and the main-game base's requests on the wire: the lab's
// client with a real connection to the in-process table server, whose record
// of what it received is checked byte for byte at the offsets the frame fills.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "frame/ConnectionAppLink.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/GameState.h"
#include "platform/Gbk.h"
#include "tests/frame/ConnectionFixture.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

using conn_test::kFixtureGreeting;
using conn_test::kFixtureKey;

// Copies the four bytes, since a field in the body need not be aligned for an int32_t. A body too
// short for the field gives 0 and no read past its end, so checks should expect values other than
// 0.
int32_t WordAt(const std::string& body, size_t offset) {
    int32_t word = 0;
    if (offset + 4 <= body.size()) std::memcpy(&word, body.data() + offset, 4);
    return word;
}

class FrameWireTest : public ::testing::Test {
protected:
    void SetUp() override {
        framelab::Options options;
        options.programDir = TRVK_PLAIN_SKIN_HOME;
        options.isNullBackend = true;
        options.gameOptions = 0x2 | 0x80 | 0x1000000;  // the silver check; a silver-room player
        options.roomOptions = 0x4;                     // a silver room
        session_ = std::make_unique<framelab::Session>(options);
        std::string error;
        // A fatal failure here skips the test's body, but TearDown still runs.
        ASSERT_TRUE(session_->Start(error)) << error;
        server_ = std::make_unique<tableserver::TableServer>(kFixtureKey, kFixtureGreeting, tableserver::TableScript{});
        // The settings, the key and the owner thread's queue are all given before Connect.
        connection_.SetSettingsPath(conn_test::WriteKplSettings(dir_));
        connection_.UseBuiltInKey();
        connection_.SetOwnerThread(&queue_);
        int proxyFailed = -1;
        ASSERT_TRUE(connection_.Connect("", "127.0.0.1", server_->Port(), proxyFailed));
        // From here on the frame's requests go through the connection. The session borrows the
        // pointer and doesn't own it.
        session_->realConnection = &connection_;
    }
    void TearDown() override {
        // Members are destroyed in reverse order, so connection_ goes before session_. The session
        // has to let go of the pointer first, or it would be left with one to a destroyed
        // connection.
        if (session_ != nullptr) session_->realConnection = nullptr;
        connection_.Disconnect();
    }

    // Sets the server's reply to an id and has to come before the request. A second call for the
    // same id replaces the first, as the leave test does to turn a refusal into a consent.
    void Answer(int32_t id, int32_t result, const std::string& body = "") {
        server_->SetReply(id, tableserver::ReplyRule{result, body, 0});
    }
    // The last request of the id the server received.
    tableserver::RecordedMessage Received(int32_t id) {
        // For an id that never came, this empty record is returned, and the size checks in the
        // tests then fail.
        tableserver::RecordedMessage found;
        for (const auto& m : server_->Received())
            if (m.requestId == id) found = m;
        return found;
    }
    // Takes the whole trace like its namesake in the other tests, but converts the lines to GBK,
    // so expected texts are written as plain literals.
    std::vector<std::string> Lines(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& line : session_->TakeTrace())
            if (line.rfind(prefix, 0) == 0) out.push_back(platform::Utf8ToGbk(line, platform::Unmappable::Question));
        return out;
    }

    testing_support::TempDir dir_;
    platform::MessageQueue queue_;
    std::unique_ptr<framelab::Session> session_;
    std::unique_ptr<tableserver::TableServer> server_;
    CGameConnection connection_;
};

TEST_F(FrameWireTest, TheCloseButtonAsksToLeaveAndARefusalKeepsTheWindow) {
    Answer(REQ_ASK_LEAVE, RC_LEAVE_REFUSED);
    session_->TakeTrace();
    session_->Move(1265, 13);
    session_->Down();
    session_->Up();
    session_->Wait(20);
    const tableserver::RecordedMessage ask = Received(REQ_ASK_LEAVE);
    // The request really went over the wire, and its size shows that the whole record was sent and
    // not the filled fields alone.
    EXPECT_EQ(ask.body.size(), 96u);
    EXPECT_EQ(Lines("box"),
              std::vector<std::string>{"box ShowMessageBox [生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长"
                                       "时间不活动，请您等待2分钟后再退出)] none none 5 0 (null)"});
    EXPECT_TRUE(session_->IsAlive());
    EXPECT_EQ(session_->LeaveNotices(), 0);

    Answer(REQ_ASK_LEAVE, RC_OK);
    // The second way into the same exit: a command event in place of a click, now with the
    // server's consent.
    session_->Frame()->OnEvent(EngineMessage(0, FRAME_CMD_EXIT_GAME));  // the penalty-exit confirmation
    session_->Wait(20);
    EXPECT_FALSE(session_->IsAlive());
    EXPECT_EQ(session_->LeaveNotices(), 1) << "one leave notice, not a second from the close handler";
}

TEST_F(FrameWireTest, ExitRequestsAndAnswersCarryTheirFields) {
    Answer(REQ_EXIT_REQUEST, RC_OK);
    Answer(REQ_EXIT_ANSWER, RC_OK);
    char* reason = static_cast<char*>(std::malloc(8));
    std::strcpy(reason, "有事");
    session_->Frame()->SetPendingExitBox(session_->Frame());
    session_->Frame()->OnEvent(EngineMessage(0, FRAME_CMD_EXIT_REASON_OK, reinterpret_cast<uintptr_t>(reason), 0));
    // The server receives on its own side of the connection, so its record is read once the
    // request is known to have arrived. The count runs on through the test, hence 2 for the answer
    // below.
    ASSERT_TRUE(server_->WaitForRequests(1));
    const tableserver::RecordedMessage request = Received(REQ_EXIT_REQUEST);
    // ASSERT, because substr(20, 4) throws on a body shorter than 20. The reason's four GBK bytes
    // start at offset 20.
    ASSERT_EQ(request.body.size(), 84u);
    EXPECT_EQ(request.body.substr(20, 4), "有事");
    EXPECT_EQ(session_->GameState()->GetForceQuitCount(), 1);
    EXPECT_NE(session_->GameState()->GetLastExitRequestTick(), 0u);
    EXPECT_EQ(session_->Frame()->GetPendingExitBox(), nullptr);

    session_->Frame()->OnEvent(EngineMessage(0, FRAME_CMD_ANSWER_EXIT_REQUEST, 1002, 1));
    ASSERT_TRUE(server_->WaitForRequests(2));
    const tableserver::RecordedMessage answer = Received(REQ_EXIT_ANSWER);
    // The event's two parameters arrive side by side, 1002 at offset 16 and the answer 1 at offset
    // 20.
    EXPECT_EQ(WordAt(answer.body, 16), 1002);
    EXPECT_EQ(WordAt(answer.body, 20), 1);
}

TEST_F(FrameWireTest, TheMainGameRequestsGoOutWithTheirIds) {
    Answer(REQ_ALLOWANCE_CONFIG, RC_OK, std::string(124, '\0'));
    Answer(REQ_TAKE_ALLOWANCE, RC_OK, conn_test::Words({1500}));
    Answer(REQ_TAKE_ALLOWANCE2, RC_OK, conn_test::Words({1500}));
    // A result other than RC_OK with one word in the body. The box below shows that word, 30000,
    // inside the message, where the lab's own reply text leaves a bare %d.
    Answer(REQ_TAKE_REWARD, 229604, conn_test::Words({30000}));
    Answer(REQ_CHECK_SILVER, RC_OK);
    CMainGame* game = session_->MainGame();
    session_->TakeTrace();
    game->QueryAllowance(6);
    game->TakeAllowance(6, 1);
    game->TakeAllowanceEx(6, 1);
    game->TakeSilverReward(10);
    game->SendStateQuery();
    // The greeting is also in the server's record and is left out. The ids are compared in order,
    // so an extra or repeated request fails too.
    std::vector<int32_t> ids;
    for (const auto& m : server_->Received())
        if (!m.isGreeting) ids.push_back(m.requestId);
    EXPECT_EQ(ids, (std::vector<int32_t>{REQ_ALLOWANCE_CONFIG, REQ_TAKE_ALLOWANCE, REQ_TAKE_ALLOWANCE2, REQ_TAKE_REWARD,
                                         REQ_CHECK_SILVER}));
    EXPECT_EQ(Lines("box"),
              std::vector<std::string>{"box ShowMessageBox [高于房间最高银子限制【30000两】。] none none 10 "
                                       "48 zxf抱歉"});
}

// The room's idle-kick seconds come with the waiting table's start record.
TEST_F(FrameWireTest, TheIdleKickTakesItsSecondsFromTheEnterReplyAndACheckedStartCancelsIt) {
    framelab::Options options;
    options.programDir = TRVK_PLAIN_SKIN_HOME;
    options.isNullBackend = true;
    options.gameOptions = 0x40 | 0x80;
    session_.reset();  // first: each session installs its clock over the one before
    session_ = std::make_unique<framelab::Session>(options);
    std::string error;
    ASSERT_TRUE(session_->Start(error)) << error;
    // The connection was given to the session that has just gone, so the new one needs it again.
    session_->realConnection = &connection_;
    // A start record that is zero but for the seconds, which are put at the offset the main game
    // reads them from.
    std::string start(kTableDataBufferBytes, '\0');
    const int32_t seconds = 3;
    std::memcpy(start.data() + CMainGame::kIdleSecondsOffset, &seconds, 4);
    Answer(REQ_ENTER_GAME, RC_ENTER_WAITING, start);
    std::string text;
    // Entering has to come before OnEnterWaiting, which reads the seconds out of the record that
    // this reply brings.
    ASSERT_TRUE(connection_.EnterGame(text));
    session_->Frame()->OnEnterWaiting();
    CMainGame* game = session_->MainGame();
    EXPECT_EQ(game->GetIdleSeconds(), 3);

    game->ArmIdleTimer();
    session_->TakeTrace();
    // Ten milliseconds past the three seconds, so the timer has fired once.
    session_->Wait(3010);
    EXPECT_EQ(Lines("box"),
              std::vector<std::string>{"box ShowTip [由于您长时间没有开始游戏，系统请您离开游戏] 10 48 zxf抱歉"});

    game->ArmIdleTimer();
    Answer(REQ_START_CHECKED, RC_OK);
    // The start is made on the connection and not through the main game, and still has to reach
    // its timer: the id goes back to 0, and the wait of 3500 ms passes the time at which the tip
    // would have come.
    EXPECT_TRUE(connection_.StartGameChecked(text));
    EXPECT_EQ(game->GetIdleTimerId(), 0u);
    session_->Wait(3500);
    EXPECT_TRUE(Lines("box").empty()) << "no idle kick after the start";
}

}  // namespace
