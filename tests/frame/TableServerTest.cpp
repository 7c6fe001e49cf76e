// The loopback table server: its script language, and the program as the
// frame's end-to-end runs start it (secrets file, script, record, greeting).
#include "tools/tableserver/TableServer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/fixtures/ServerProgram.h"
#include "tests/frame/ConnectionFixture.h"
#include "tests/kpl/KplSocketFixture.h"

namespace {

using tableserver::ParseTableScript;
using tableserver::ScriptAction;

// Script files are UTF-8; the narrow literals here are GBK.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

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
                          "--record", dir_.Path() + "record.txt"});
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
    std::ifstream record(dir_.Path() + "record.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(record, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" greeting 0 21 "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" 201001 1 0 "), std::string::npos) << lines[1];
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
