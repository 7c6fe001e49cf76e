// The connection against the loopback table server: connect and version
// check on the wire, the request core (time-outs, waits, failures, server
// texts, statistics) and the busy cursor.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "kpl/KplLog.h"
#include "platform/Paths.h"
#include "platform/WindowNull.h"
#include "tests/frame/ConnectionFixture.h"
#include "tests/kpl/KplSocketFixture.h"

namespace {

using conn_test::ConnectionTest;
using conn_test::Words;
using tableserver::ReplyRule;
using tableserver::ScriptAction;
using tableserver::TableScript;

TEST_F(ConnectionTest, ConnectsAndChecksTheVersionOnTheWire) {
    // A platform root whose lobby settings name no proxy.
    platform::SetConfigDirOverride(dir_.Path());
    // The settings lead to the proxy in two steps: wkrn.ini names the lobby program, and the ini
    // file in that program's directory holds the PROXY section.
    dir_.Write("wkrn.ini", "[SYSTEM]\r\nExePath=" + dir_.Path() + "lobby/lobby.exe\r\n");
    std::filesystem::create_directories(dir_.Path() + "lobby");
    dir_.Write("lobby/ZereZeza.ini", "[PROXY]\r\nNeed=0\r\nHost=10.0.0.1\r\n");
    connection_.ReadProxySettings(app_.GetLobbyIniPath());
    platform::SetConfigDirOverride("");
    EXPECT_STREQ(connection_.GetProxyHost(), "10.0.0.1");
    StartServer();
    // Recording has to begin before Connect, or the greeting would be missing from the file.
    ASSERT_TRUE(server_->RecordTo(dir_.Path() + "record.txt"));
    Connect();
    std::string text;
    int major = 0, minor = 0;
    ASSERT_TRUE(connection_.CheckVersion(text, major, minor)) << text;

    const auto received = server_->Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(received[0].isGreeting);
    EXPECT_EQ(received[0].body, std::string(conn_test::kFixtureGreeting) + '\0');
    EXPECT_EQ(received[1].requestId, REQ_CHECK_VERSION);
    EXPECT_EQ(received[1].responseWanted, 1);
    EXPECT_EQ(received[1].body, "");
    // One entry only: the version check waits 15 seconds, the value TimeoutTable lists for 201001,
    // and the greeting adds no wait of its own.
    EXPECT_EQ(connection_.timeoutsMs, std::vector<int>{15000});
    // The record file holds the same two lines: time, id, flag, length, bytes.
    std::ifstream record(dir_.Path() + "record.txt");
    std::string line;
    ASSERT_TRUE(std::getline(record, line));
    // The greeting has no request id, so the word takes the place of the id; 0 is the flag and 21
    // the length.
    EXPECT_NE(line.find(" greeting 0 21 4142"), std::string::npos) << line;
    ASSERT_TRUE(std::getline(record, line));
    EXPECT_NE(line.find(" 201001 1 0 "), std::string::npos) << line;

    struct Case {
        const char* label;
        std::string reply;
        bool isOk;
        const char* text;
        int major, minor;
    };
    // The two words are the server's major and minor number, compared with 21 and 0. Only a newer
    // number is handed back, as 22 or as 1; an older server yields a text and leaves both at 0. A
    // reply of seven bytes is too short for two 4-byte numbers and counts as a busy server.
    const Case cases[] = {
        {"same", Words({21, 0}, 28), true, "", 0, 0},
        {"server newer", Words({22, 0}, 28), false, "您的游戏程序太旧了,必须下载新的程序才能玩游戏。", 22, 0},
        {"server older", Words({20, 0}, 28), false, "服务正在更新中，请稍候再试。", 0, 0},
        {"minor older", Words({21, -1}, 28), false, "服务正在更新中，请稍候再试。", 0, 0},
        {"minor newer", Words({21, 1}, 28), false, "您的游戏程序需要更新。", 0, 1},
        {"empty", "", false, "服务器繁忙，请稍候再试。", 0, 0},
        {"seven bytes", std::string(7, '\x15'), false, "服务器繁忙，请稍候再试。", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        server_->SetReply(REQ_CHECK_VERSION, ReplyRule{0, c.reply, 0});
        // Cleared for each case, so a leftover text or number cannot pass for this case's result.
        text.clear();
        major = minor = 0;
        EXPECT_EQ(connection_.CheckVersion(text, major, minor), c.isOk);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
    }
    connection_.Disconnect();
    EXPECT_FALSE(connection_.CheckVersion(text, major, minor));  // a failed request
    EXPECT_EQ(text, "服务器繁忙，请稍候再试。");
}

TEST_F(ConnectionTest, WithoutTheSecretsFileConnectFailsWithOneLogLine) {
    KplLogInit(nullptr, 0);
    connection_.SetSettingsPath(dir_.Path() + "missing/kpl.ini");
    StartServer();
    connection_.UseBuiltInKey();
    // Starts at -1 so that the 0 checked below proves Connect wrote it: the failure is not blamed
    // on the proxy.
    int proxyFailed = -1;
    EXPECT_FALSE(connection_.Connect("", "127.0.0.1", server_->Port(), proxyFailed));
    EXPECT_EQ(proxyFailed, 0);
    int lines = 0;
    // The name of the log file is not assumed; every .log file in the program directory is
    // searched, and together they must mention the path on exactly one line.
    for (const auto& entry : std::filesystem::directory_iterator(home_.Path())) {
        if (entry.path().extension() != ".log") continue;
        std::ifstream log(entry.path());
        for (std::string line; std::getline(log, line);) lines += line.find("missing/kpl.ini") != std::string::npos;
    }
    EXPECT_EQ(lines, 1);
}

TEST_F(ConnectionTest, TimeoutTable) {
    // These are seconds, while the socket gets milliseconds: the 15 for 201001 shows up as 15000
    // in the connect test.
    const std::pair<int32_t, int> table[] = {{201001, 15}, {201130, 5},  {200110, 30}, {201220, 30}, {214000, 30},
                                             {214001, 30}, {214010, 30}, {201160, 10}, {201300, 10}, {222050, 10}};
    for (const auto& [id, seconds] : table) EXPECT_EQ(connection_.GetTimeoutSeconds(id), seconds) << id;
}

TEST_F(ConnectionTest, AWaitZeroRequestReturnsAtOnceAndCountsNothing) {
    Connect();
    std::string text = "kept";
    // The length is the body size on the way in and the reply size on the way out, so 4 must
    // become 0. The 77 shows that the result is written even when no answer is awaited.
    int length = 4, result = 77;
    CGameConnection::Reply reply;
    ASSERT_TRUE(connection_.Request(text, REQ_START, length, "seat", result, reply, kNoWait));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(reply, nullptr);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(connection_.GetReplyCount(), 0u);
    EXPECT_EQ(connection_.GetReplyTotalMs(), 0u);
    // The argument is the number of requests sent so far, with the greeting not counted.
    EXPECT_EQ(LastRequest(1).body, "seat");
}

TEST_F(ConnectionTest, NotConnectedOrClosedByTheServerFailsAtOnce) {
    std::string text;
    int length = 0, result = 0;
    CGameConnection::Reply reply;
    EXPECT_FALSE(connection_.Request(text, REQ_CHANGE_TABLE, length, nullptr, result, reply, kWaitReply));
    EXPECT_EQ(result, RC_DISCONNECTED);
    EXPECT_EQ(text, "与服务器连接断开。");

    Connect();
    server_->Wire().CloseClient();
    // Taking the notice first makes sure the connection has seen the close; otherwise the next
    // request could still be sent and fail in another way.
    ASSERT_TRUE(kpl_test::Take(queue_));  // the closed notice
    text.clear();
    result = 0;
    EXPECT_FALSE(connection_.ChangeTable(text));
    EXPECT_EQ(text, "与服务器连接断开。");
    EXPECT_TRUE(connection_.timeoutsMs.empty());  // nothing reached the socket
}

TEST_F(ConnectionTest, AHeldAnswerTimesOutAndItsLateAnswerIsDropped) {
    TableScript script;
    script.replies[REQ_QUERY_GAME_RUNNING] = ReplyRule{RC_GAME_RUNNING, Words({0x4}), 0};
    script.held.insert(REQ_QUERY_GAME_RUNNING);
    // The held answer is let go by the arrival of the table change, which puts it on the wire
    // while that second request is already waiting.
    script.actions.push_back({ScriptAction::Kind::kRelease, REQ_QUERY_GAME_RUNNING, "", REQ_CHANGE_TABLE});
    Connect(script);
    // Shrinks every wait to a hundredth, so a 10-second time-out passes in 100 ms. The table
    // change below has to be answered within its shortened wait as well.
    connection_.timeoutScale = 0.01;
    std::string text;
    int length = 0, result = 0;
    CGameConnection::Reply reply;
    EXPECT_FALSE(connection_.Request(text, REQ_QUERY_GAME_RUNNING, length, nullptr, result, reply, kWaitReply));
    EXPECT_EQ(result, RC_TIMEOUT);
    EXPECT_EQ(text, "请求处理超时。");
    // The late 210030 goes out just before the answer to 201300: only the
    // latter may satisfy the change.
    EXPECT_TRUE(connection_.ChangeTable(text));
    // Neither the timed-out request nor its late answer is counted, only the table change.
    EXPECT_EQ(connection_.GetReplyCount(), 1u);
}

TEST_F(ConnectionTest, ASendThatFailsGivesItsOwnResult) {
    TableScript script;
    // The server stalls from the start, so with its small receive buffer the unread bytes pile up
    // until the client cannot send.
    script.actions.push_back({ScriptAction::Kind::kStall, 0, "", tableserver::kAtOnce});
    StartServer(script);
    server_->Wire().SetSmallReceiveBuffer();
    Connect();
    connection_.SetSendStallMs(50);
    const std::string body(64 << 10, 'b');
    std::string text;
    int result = 0;
    CGameConnection::Reply reply;
    bool isSent = true;
    // Offers up to 256 * 64 KiB = 16 MiB, since the amount the system buffers before a send stalls
    // varies. The loop ends at the first failure.
    for (int i = 0; i < 256 && isSent; ++i) {
        // Request changes the length and the result, so both are set anew each round; the 5 makes
        // sure the final code comes from the failing call.
        int length = static_cast<int>(body.size());
        result = 5;
        isSent = connection_.Request(text, REQ_INPUT_CHAT, length, body.data(), result, reply, kNoWait);
    }
    ASSERT_FALSE(isSent);
    EXPECT_EQ(result, RC_SEND_FAILED);
    EXPECT_EQ(text, "请求发送失败。");
}

TEST_F(ConnectionTest, AServerTextIsTheErrorTextAndTheReplyIsFreed) {
    Connect();
    struct Case {
        const char* label;
        std::string body;
        std::string text;
    };
    // The same text with and without a closing zero must read the same, so the body's size limits
    // the text and a trailing zero does not become part of it.
    const Case cases[] = {
        {"with its NUL", std::string("房间已满") + '\0', "房间已满"},
        {"without its NUL", "房间已满", "房间已满"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        server_->SetReply(REQ_CHANGE_TABLE, ReplyRule{NTF_SYSTEM_TEXT, c.body, 0});
        std::string text = "before";
        int length = 0, result = 0;
        CGameConnection::Reply reply;
        EXPECT_FALSE(connection_.Request(text, REQ_CHANGE_TABLE, length, nullptr, result, reply, kWaitReply));
        EXPECT_EQ(result, NTF_SYSTEM_TEXT);
        EXPECT_EQ(text, c.text);
        // The text takes the place of the reply: the caller gets no buffer and a length of 0,
        // although the server did send a body.
        EXPECT_EQ(reply, nullptr);
        EXPECT_EQ(length, 0);
    }
}

TEST_F(ConnectionTest, StatisticsOnTheInjectedTick) {
    platform::ManualClock clock;
    platform::ScopedClock scoped(clock);
    // This is 16 ms before the wrap. The first delay of 10 moves the tick to 0xFFFFFFFA, the
    // second of 30 takes it to 0x18, and only an unsigned 32-bit difference still gives 30.
    clock.SetTickCountMs(0xFFFFFFF0u);  // the second request's tick wraps
    connection_.clock = &clock;
    connection_.replyDelaysMs = {10, 30};
    Connect();
    std::string text;
    ASSERT_TRUE(connection_.ChangeTable(text));
    ASSERT_TRUE(connection_.ChangeTable(text));
    const auto report = [&](size_t count) {
        EXPECT_TRUE(connection_.ReportNetStats());
        return LastRequest(count);
    };
    auto sent = report(3);
    EXPECT_EQ(sent.requestId, REQ_NET_STATS);
    EXPECT_EQ(sent.responseWanted, 0);
    // The delays 10 and 30 give the average 40 / 2 = 20 and the maximum 30.
    EXPECT_EQ(sent.body, Words({1001, 20, 30, 0}));
    EXPECT_EQ(connection_.GetReplyCount(), 0u);
    // Sending a report resets the figures, so a second one right after it carries zeros.
    EXPECT_EQ(report(4).body, Words({1001, 0, 0, 0}));

    connection_.replyDelaysMs = {70000};
    ASSERT_TRUE(connection_.ChangeTable(text));
    // A delay of 70000 ms is capped at 60000, in the average as well as in the maximum.
    EXPECT_EQ(report(6).body, Words({1001, 60000, 60000, 0}));
}

TEST_F(ConnectionTest, TheBusyCursorShowsWhileARequestWaits) {
    platform::NullWindowBackend backend;
    platform::Cursor cursor(backend);
    // Begins with a shape other than the wait cursor, so the check at the end can tell that the
    // earlier shape came back.
    cursor.SetShape(cursor.SystemShape(platform::SystemCursor::Hand));
    connection_.SetWaitCursor(&cursor);
    connection_.cursor = &cursor;
    Connect();
    std::string text;
    ASSERT_TRUE(connection_.ChangeTable(text));
    // Connect and the request each opened one wait; none is left open.
    EXPECT_EQ(connection_.openWaits, std::vector<int>{1});
    EXPECT_EQ(cursor.OpenWaits(), 0);
    EXPECT_EQ(cursor.Shape()->kind, platform::SystemCursor::Hand);
    int waitsSet = 0;
    for (const std::string& call : backend.Calls()) waitsSet += call == "cursor-set wait";
    EXPECT_EQ(waitsSet, 2);
}

TEST_F(ConnectionTest, ANewConnectStopsTheOldOne) {
    Connect();
    const int32_t firstId = connection_.GetId();
    // Keeps the first server alive while the second Connect uses a new one. If it were destroyed
    // here, its own shutdown would end the connection and the client's part could not be observed.
    auto first = std::move(server_);
    Connect();
    EXPECT_TRUE(first->WaitForClientEnd(2000));
    EXPECT_NE(connection_.GetId(), firstId);
    EXPECT_EQ(connection_.GetServerPort(), server_->Port());
    EXPECT_STREQ(connection_.GetServerHost(), "127.0.0.1");
    connection_.Disconnect();
    EXPECT_FALSE(connection_.IsConnected());
    EXPECT_TRUE(server_->WaitForClientEnd(2000));
}

}  // namespace
