// The loopback table server: its script language, its record of what it sends
// on every send path, and the program as the frame's end-to-end runs start it
// (secrets file, script, both records, greeting).
#include "tools/tableserver/TableServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/fixtures/ServerProgram.h"
#include "tests/frame/ConnectionFixture.h"
#include "tests/kpl/KplSocketFixture.h"

namespace {

using tableserver::ParseTableScript;
using tableserver::ScriptAction;

// Script files are UTF-8; the narrow literals here are GBK.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::vector<std::string> FileLines(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// An answers line split at its stamp: the stamp, and the rest.
std::pair<uint64_t, std::string> Stamped(const std::string& line) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) return {0, line};
    return {std::stoull(line.substr(0, space)), line.substr(space + 1)};
}

TEST(TableScriptTest, ReadsEveryRule) {
    testing_support::TempDir dir;
    dir.Write("start.bin", "START");
    std::string error;
    std::string text = "# comment\nreply 201001 0 hex:15000000 delay 20\n";
    text += Utf8(u8"reply 201220 210530 text:比赛 已结束 delay 5\n");
    text += "reply 200110 210200 @start.bin\nreply 201300 10\nhold 201130\r\nrelease 201130 after 201300\n";
    text += "silent 201125\n";
    text += Utf8(u8"push 210530 text:系统消息 after 201001\n");
    text += "close after 201302\nstall\n";
    const auto script = ParseTableScript(text, dir.Path(), error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->replies.at(201001).body, std::string("\x15\0\0\0", 4));
    EXPECT_EQ(script->replies.at(201001).delayMs, 20);
    EXPECT_EQ(script->replies.at(201220).body, std::string("比赛 已结束") + '\0');  // GBK with its NUL
    EXPECT_EQ(script->replies.at(201220).delayMs, 5);
    EXPECT_EQ(script->replies.at(200110).body, "START");
    EXPECT_EQ(script->replies.at(201300).body, "");
    EXPECT_EQ(script->held, std::set<int32_t>{201130});
    EXPECT_EQ(script->silent, std::set<int32_t>{201125});
    ASSERT_EQ(script->actions.size(), 4u);
    EXPECT_EQ(script->actions[0].kind, ScriptAction::Kind::kRelease);
    EXPECT_EQ(script->actions[0].afterId, 201300);
    EXPECT_EQ(script->actions[1].body, std::string("系统消息") + '\0');
    EXPECT_EQ(script->actions[1].afterId, 201001);
    EXPECT_EQ(script->actions[2].kind, ScriptAction::Kind::kClose);
    EXPECT_EQ(script->actions[3].afterId, tableserver::kAtOnce);
}

TEST(TableScriptTest, RefusesBadLines) {
    const char* bad[] = {"reply 201001", "reply x 0", "reply 1 0 hex:123",     "reply 1 0 base64:AA", "hold", "push 1",
                         "close now",    "jump 1",    "reply 1 0 @missing.bin"};
    for (const char* line : bad) {
        std::string error;
        EXPECT_FALSE(ParseTableScript(line, "/nonexistent/", error)) << line;
        EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
    }
}

// A game flow of its own: it answers 200043 and sends a notification behind
// the answer, in the same write, as the game's flow does.
class AnswerAndNotifyFlow final : public tableserver::TableFlow {
public:
    explicit AnswerAndNotifyFlow(tableserver::TableServer& server) : server_(server) {}
    std::optional<tableserver::Answer> OnRequest(const kpl_test::ServerRequest& request) override {
        if (request.requestId != 200043) return std::nullopt;
        return tableserver::Answer{10, "flow"};
    }
    bool SendAnswer(const kpl_test::ServerRequest& request, const std::vector<kpl_test::Frame>& answer) override {
        if (request.requestId != 200043) return false;
        std::vector<kpl_test::Frame> frames = answer;
        const std::vector<kpl_test::Frame> note = server_.NotificationFrames(211001, "behind");
        frames.insert(frames.end(), note.begin(), note.end());
        return server_.Wire().PushAll(frames);
    }

private:
    tableserver::TableServer& server_;
};

class TableServerAnswersTest : public conn_test::ConnectionTest {
protected:
    bool Ask(int32_t requestId) {
        std::string text;
        int length = 0, result = 0;
        CGameConnection::Reply reply;
        return connection_.Request(text, requestId, length, nullptr, result, reply, kWaitReply);
    }
};

// Every way a message leaves the server writes its line, in the order the
// client gets them: the push at the connection, the immediate answers, one
// pushed by the program's own thread, a delayed one, a held one released by
// a later request (its client long timed out), and the flow's answer with
// the notification behind it in one write.
TEST_F(TableServerAnswersTest, RecordsEverySendPathInOrder) {
    tableserver::TableScript script;
    script.actions.push_back({ScriptAction::Kind::kPush, 211000, std::string("", 2), tableserver::kAtOnce});
    script.replies[201300] = tableserver::ReplyRule{10, "late", 50};
    script.held.insert(201125);
    script.actions.push_back({ScriptAction::Kind::kRelease, 201125, "", 201165});
    StartServer(script);
    ASSERT_TRUE(server_->RecordTo(dir_.Path() + "record.txt"));
    ASSERT_TRUE(server_->AnswersTo(dir_.Path() + "answers.txt"));
    AnswerAndNotifyFlow flow(*server_);
    server_->SetFlow(&flow);
    Connect();
    std::string text;
    int major = 0, minor = 0;
    ASSERT_TRUE(connection_.CheckVersion(text, major, minor)) << text;
    ASSERT_TRUE(server_->Push(211002, "x"));
    EXPECT_TRUE(Ask(201130));
    EXPECT_TRUE(Ask(201300));
    connection_.timeoutScale = 0.01;
    EXPECT_FALSE(Ask(201125));  // held: the client gives up
    connection_.timeoutScale = 1.0;
    EXPECT_TRUE(Ask(201165));
    EXPECT_TRUE(Ask(200043));
    server_->SetFlow(nullptr);
    server_.reset();  // every sender has finished its line

    std::vector<std::pair<uint64_t, std::string>> answers;
    for (const std::string& line : FileLines(dir_.Path() + "answers.txt")) answers.push_back(Stamped(line));
    const std::vector<std::string> wanted = {
        "notify - 211000 2 0102",
        "answer 201001 0 28 15000000" + std::string(48, '0'),
        "notify - 211002 1 78",
        "answer 201130 10 4 00000000",
        "answer 201300 10 4 6c617465",
        "answer 201165 10 0 ",
        "answer 201125 10 0 ",
        "answer 200043 10 4 666c6f77",
        "notify - 211001 6 626568696e64",
    };
    ASSERT_EQ(answers.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(answers[i].second, wanted[i]) << i;
        if (i > 0) {
            EXPECT_LE(answers[i - 1].first, answers[i].first) << i;
        }
    }
    EXPECT_EQ(answers[7].first, answers[8].first);  // one write

    // On the record's clock, each answer follows its request, and the delayed
    // one by its delay.
    std::map<std::string, uint64_t> received;
    for (const std::string& line : FileLines(dir_.Path() + "record.txt")) {
        std::istringstream fields(line);
        uint64_t us = 0;
        std::string id;
        fields >> us >> id;
        received.emplace(id, us);
    }
    const std::pair<size_t, const char*> answered[] = {{1, "201001"}, {3, "201130"}, {4, "201300"},
                                                       {5, "201165"}, {6, "201165"}, {7, "200043"}};
    for (const auto& [line, id] : answered) {
        ASSERT_EQ(received.count(id), 1u) << id;
        EXPECT_GE(answers[line].first, received[id]) << id;
    }
    EXPECT_GE(answers[4].first, received["201300"] + 50000);
}

// The program, run as a child with its standard output on a pipe.
class TableServerProgramTest : public conn_test::ConnectionTest {
protected:
    // Starts the program; its port from the "listening" line, 0 on failure.
    int Run(const std::vector<std::string>& args) { return program_.Run(TRVK_TABLESERVER_PATH, args); }
    int Reap() { return program_.Reap(); }

    testing_support::ServerProgram program_;
};

TEST_F(TableServerProgramTest, AnswersFromItsScriptPushesAndRecords) {
    dir_.Write("script.txt",
               "reply 201001 0 hex:15000000000000000000000000000000000000000000000000000000\n"
               "push 211000 hex:0102 after 201001\n");
    const int port = Run({"--secrets", dir_.Path() + "kpl.ini", "--script", dir_.Path() + "script.txt", "--port", "0",
                          "--record", dir_.Path() + "record.txt", "--answers", dir_.Path() + "answers.txt"});
    ASSERT_GT(port, 0);
    connection_.UseBuiltInKey();
    connection_.SetOwnerThread(&queue_);
    int proxyFailed = 0;
    ASSERT_TRUE(connection_.Connect("", "127.0.0.1", port, proxyFailed));
    std::string text;
    int major = 0, minor = 0;
    EXPECT_TRUE(connection_.CheckVersion(text, major, minor)) << text;
    auto pushed = kpl_test::Take(queue_);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->message->header.messageId, 211000);
    EXPECT_EQ(pushed->message->bodyLength, 2);
    connection_.Disconnect();
    EXPECT_EQ(Reap(), 0);
    const std::vector<std::string> lines = FileLines(dir_.Path() + "record.txt");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" greeting 0 21 "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" 201001 1 0 "), std::string::npos) << lines[1];
    const std::vector<std::string> sent = FileLines(dir_.Path() + "answers.txt");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Stamped(sent[0]).second, "answer 201001 0 28 15" + std::string(54, '0'));
    EXPECT_EQ(Stamped(sent[1]).second, "notify - 211000 2 0102");
    EXPECT_GE(Stamped(sent[0]).first, Stamped(lines[1]).first);  // one clock for both
}

TEST_F(TableServerProgramTest, AWrongGreetingEndsTheConnection) {
    dir_.Write("other.ini",
               std::string("[KPL]\nKeyRow2 = ") + conn_test::kFixtureKeyHex + "\nGreeting = TSRQPONMLKJIHGFEDCBA\n");
    std::filesystem::permissions(dir_.Path() + "other.ini",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    dir_.Write("script.txt", "");
    const int port = Run({"--secrets", dir_.Path() + "other.ini", "--script", dir_.Path() + "script.txt"});
    ASSERT_GT(port, 0);
    connection_.UseBuiltInKey();
    connection_.SetOwnerThread(&queue_);
    int proxyFailed = 0;
    ASSERT_TRUE(connection_.Connect("", "127.0.0.1", port, proxyFailed));
    ASSERT_TRUE(kpl_test::Take(queue_));  // closed by the server
    EXPECT_EQ(Reap(), 1);
}

TEST_F(TableServerProgramTest, RefusesSecretsOthersCanRead) {
    dir_.Write("open.ini", std::string("[KPL]\nKeyRow2 = ") + conn_test::kFixtureKeyHex + "\nGreeting = x\n");
    std::filesystem::permissions(dir_.Path() + "open.ini", std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::others_read);
    dir_.Write("script.txt", "");
    EXPECT_EQ(Run({"--secrets", dir_.Path() + "open.ini", "--script", dir_.Path() + "script.txt"}), 0);
    EXPECT_EQ(Reap(), 2);
}

}  // namespace
