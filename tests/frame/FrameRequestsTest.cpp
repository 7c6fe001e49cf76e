// Every frame request against the loopback table server: the bodies byte for
// byte beside goldens written from the layouts alone (frame_bodies.py), the
// answers turned into results, texts and application calls, and answers too
// short for what their result carries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

#include "tests/frame/ConnectionFixture.h"

namespace {

namespace fs = std::filesystem;
using conn_test::ConnectionTest;
using conn_test::kOtherUser;
using conn_test::kOwnUser;
using conn_test::Words;
using tableserver::ReplyRule;

std::string SourceDir() { return fs::path(__FILE__).parent_path().string(); }

// A test sets the server's reply with Answer(), calls a sender on connection_, and then checks the
// return value, the output arguments and the calls noted by app_ and link_. Replies and
// application options stay as set until changed, so the order of steps inside a test matters.
class FrameRequestsTest : public ConnectionTest {
protected:
    // Sends one request and returns what the server received for it.
    tableserver::RecordedMessage Sent(const std::function<void()>& send) {
        // Taken before sending, so that only a message beyond this count is returned. If none
        // arrives the result is an empty record, and the caller's comparisons report the failure.
        const size_t before = server_->Received().size();
        send();
        if (!server_->WaitForRequests(before)) return {};  // the greeting is not a request
        const auto all = server_->Received();
        return all.size() > before ? all.back() : tableserver::RecordedMessage{};
    }
    // Answers `id` with `result` and `body` from now on.
    void Answer(int32_t id, int32_t result, const std::string& body = "") {
        server_->SetReply(id, ReplyRule{result, body, 0});
    }
    // Compared before and after a refused call to show that nothing reached the server.
    size_t Count() { return server_->Received().size(); }

    // Output arguments shared by the senders. They keep their value from one call to the next, so
    // a test sets them first where an old value could hide a missing write.
    std::string text_;
    int amount_ = 0;
    int result_ = 0;
};

TEST_F(FrameRequestsTest, EveryRequestBodyMatchesItsGolden) {
    // The script fills this folder with flags.txt and one .bin file for each request name.
    testing_support::TempDir golden;
    const std::string command = "python3 '" + SourceDir() + "/frame_bodies.py' '" + golden.Path() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Installed before Connect(), so the connection runs on the manual clock from the start. The
    // clock is declared before the scope that uses it and therefore outlives it.
    platform::ManualClock clock;  // replies take 0 ms; the report's tick is 5000
    platform::ScopedClock scoped(clock);
    clock.SetTickCountMs(5000);
    Connect();
    Answer(REQ_ENTER_MATCH, 210999);  // every waited request must be answered: the clock stands still
    uint8_t record[320] = {};
    std::string gameData(40, '\0');
    gameData[8] = 17;  // the sub-id of a game-data notification
    // The keys are the names used in flags.txt and for the .bin files. The lambdas only run inside
    // Sent(), one after another, so a sender that needs other game options sets them and then puts
    // 0x1000000 back for whichever request follows.
    const std::map<std::string, std::function<void()>> senders = {
        {"enter_game_108", [&] { connection_.EnterGame(text_); }},
        {"enter_game_244",
         [&] {
             app_.SetGameOptions(0x1000040);
             connection_.EnterGame(text_);
             app_.SetGameOptions(0x1000000);
         }},
        {"enter_match", [&] { connection_.EnterMatch(text_); }},
        {"game_running", [&] { connection_.IsGameRunning(); }},
        {"start", [&] { connection_.StartGame(text_); }},
        {"start_checked", [&] { connection_.StartGameChecked(text_); }},
        {"table_201161", [&] { connection_.SendTableRequest(text_); }},
        {"change_table", [&] { connection_.ChangeTable(text_); }},
        {"check_silver",
         [&] {
             app_.SetGameOptions(0x1000082);
             connection_.CheckSilver(text_);
             app_.SetGameOptions(0x1000000);
         }},
        {"leave_own", [&] { connection_.LeaveGame(kOwnUser, 2); }},
        {"leave_other", [&] { connection_.LeaveGame(kOtherUser, 1); }},
        {"ask_leave_own", [&] { connection_.AskLeave(text_, kOwnUser, 2); }},
        {"ask_leave_other", [&] { connection_.AskLeave(text_, kOtherUser, 1); }},
        {"chat_100", [&] { connection_.SendInputChat(std::string(100, 'a').c_str()); }},
        {"chat_pair_at_61", [&] { connection_.SendInputChat((std::string(60, 'a') + "中b").c_str()); }},
        {"call_player", [&] { connection_.CallPlayer(kOtherUser); }},
        {"exit_request", [&] { connection_.SendExitRequest("有事先走"); }},
        {"exit_answer", [&] { connection_.AnswerExitRequest(kOtherUser, 1); }},
        {"user_action", [&] { connection_.SendUserAction(9); }},
        {"match_query", [&] { connection_.SendMatchQuery(); }},
        {"sign_up", [&] { connection_.MatchSignUp(); }},
        {"give_up", [&] { connection_.MatchGiveUp(); }},
        {"take_reward", [&] { connection_.TakeSilverReward(text_, 500); }},
        {"safebox_open", [&] { connection_.SafeBoxOpen(text_, record); }},
        {"safebox_key", [&] { connection_.SafeBoxQueryKey(text_, record, result_); }},
        {"safebox_take", [&] { connection_.SafeBoxTake(text_, 800, 4321); }},
        {"safebox_save",
         [&] {
             // Set right before the call because SafeBoxSave() can change the amount it is given,
             // and other senders here write to amount_ as well.
             amount_ = 700;
             connection_.SafeBoxSave(text_, amount_, result_);
         }},
        {"allowance_config", [&] { connection_.GetAllowanceConfig(text_, 6, record); }},
        {"allowance", [&] { connection_.TakeAllowance(text_, 6, 1, amount_); }},
        {"allowance2", [&] { connection_.TakeAllowance2(text_, 6, 0, amount_); }},
        {"net_stats", [&] { connection_.ReportNetStats(); }},
        {"notify_error", [&] { connection_.ReportNotifyError(229500, gameData.data(), 40); }},
    };
    // Written as plain numbers instead of the REQ_ constants, so a constant changed by mistake
    // shows up as a difference.
    const std::map<std::string, int32_t> ids = {
        {"enter_game_108", 200110},   {"enter_game_244", 200110}, {"enter_match", 201220},
        {"game_running", 201130},     {"start", 201160},          {"start_checked", 201165},
        {"table_201161", 201161},     {"change_table", 201300},   {"check_silver", 201302},
        {"leave_own", 201120},        {"leave_other", 201120},    {"ask_leave_own", 201125},
        {"ask_leave_other", 201125},  {"chat_100", 201211},       {"chat_pair_at_61", 201211},
        {"call_player", 201200},      {"exit_request", 201212},   {"exit_answer", 201213},
        {"user_action", 201230},      {"match_query", 201221},    {"sign_up", 201231},
        {"give_up", 201232},          {"take_reward", 201303},    {"safebox_open", 200040},
        {"safebox_key", 200043},      {"safebox_take", 200041},   {"safebox_save", 200042},
        {"allowance_config", 214010}, {"allowance", 214000},      {"allowance2", 214001},
        {"net_stats", 201020},        {"notify_error", 201162},
    };
    // Each entry is a request name and whether a response is wanted. The file's order, not the
    // map's, decides the order of sending.
    std::ifstream flags(golden.Path() + "flags.txt");
    size_t checked = 0;
    for (std::string name; flags >> name;) {
        int wanted = -1;
        flags >> wanted;
        SCOPED_TRACE(name);
        // A name in the file without a sender stops the test here, before senders.at() could
        // throw.
        ASSERT_EQ(senders.count(name), 1u);
        const auto sent = Sent(senders.at(name));
        EXPECT_EQ(sent.requestId, ids.at(name));
        EXPECT_EQ(sent.responseWanted, wanted);
        EXPECT_EQ(sent.body, golden.Read(name + ".bin"));
        ++checked;
    }
    // The opposite check: a sender without an entry in flags.txt leaves this count too small. It
    // also catches a flags.txt that is empty or could not be opened.
    EXPECT_EQ(checked, senders.size());
}

TEST_F(FrameRequestsTest, TheUnusedSendersSendNothing) {
    Connect();
    EXPECT_FALSE(connection_.GetTableData());
    EXPECT_FALSE(connection_.SendChat());
    EXPECT_FALSE(connection_.SendTableValue());
    EXPECT_FALSE(connection_.LotteryDraw());
    EXPECT_FALSE(connection_.LotteryDraw2());
    EXPECT_FALSE(connection_.ClaimTaskReward());
    // None of the six calls may leave a timeout entry either.
    EXPECT_TRUE(connection_.timeoutsMs.empty());
}

TEST_F(FrameRequestsTest, EnterGameAnswers) {
    Connect();
    // 210200: the start record into the table buffer.
    const std::string start(1096, '\x07');
    // The body is filled with 7s, so a table buffer that was left at zero cannot pass for a copied
    // one.
    Answer(REQ_ENTER_GAME, RC_ENTER_WAITING, start);
    EXPECT_TRUE(connection_.EnterGame(text_));
    EXPECT_EQ(conn_test::Bytes(app_.tableData.data(), 1096), start);
    // Compares the whole list, so a second application call would fail as well.
    EXPECT_EQ(app_.calls, std::vector<std::string>{"waiting"});

    // 210210 in a random-seat room: a 60-byte head with n = 2, two players,
    // then the game data.
    app_.SetGameOptions(0x1000008);
    // The count is the third word of the head. Head and players take 60 + 2 * 136 = 332 bytes, so
    // the link must get exactly those 332 and the game data must start at offset 332.
    std::string resume = Words({0, 0, 2}, 60) + std::string(2 * 136, 'p') + "GAMEDATA";
    Answer(REQ_ENTER_GAME, RC_ENTER_RESUME, resume);
    EXPECT_TRUE(connection_.EnterGame(text_));
    EXPECT_EQ(link_.calls.back(), "players:332");
    EXPECT_EQ(link_.playerList, resume.substr(0, 332));
    EXPECT_EQ(conn_test::Bytes(app_.gameData.data(), 8), "GAMEDATA");
    EXPECT_EQ(app_.calls.back(), "resume");

    // 210220: the game data as it is.
    Answer(REQ_ENTER_GAME, RC_ENTER_RUNNING, "RUNNING!");
    EXPECT_TRUE(connection_.EnterGame(text_));
    EXPECT_EQ(conn_test::Bytes(app_.gameData.data(), 8), "RUNNING!");
    EXPECT_EQ(app_.calls.back(), "running");

    struct Case {
        int32_t result;
        const char* text;
    };
    // These answers carry no body, so the text has to come from the result number alone.
    const Case refusals[] = {{210087, "进入游戏失败，请等待本局结果提交。"}, {210008, "用户认证失败。"}};
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.result);
        Answer(REQ_ENTER_GAME, c.result);
        EXPECT_FALSE(connection_.EnterGame(text_));
        EXPECT_EQ(text_, c.text);
    }
    // Without the own user both calls must fail before sending, which the unchanged count proves.
    // This stands last because the user is not put back.
    const size_t sent = Count();
    app_.DropOwnUser();
    EXPECT_FALSE(connection_.EnterGame(text_));
    EXPECT_EQ(text_, "对象不存在。");
    EXPECT_FALSE(connection_.EnterMatch(text_));
    EXPECT_EQ(text_, "对象不存在。");
    EXPECT_EQ(Count(), sent);
}

TEST_F(FrameRequestsTest, EnterMatchAnswers) {
    Connect();
    // The link gets the result number together with the body, noted as "match:210500:328", while
    // the application is only told of the login.
    Answer(REQ_ENTER_MATCH, RC_MATCH_LOGIN_OK, std::string(328, 'm'));
    EXPECT_TRUE(connection_.EnterMatch(text_));
    EXPECT_EQ(link_.calls.back(), "match:210500:328");
    EXPECT_EQ(app_.calls.back(), "match-login");
    // 210530 answering the login is the text to show before closing.
    Answer(REQ_ENTER_MATCH, 210530, std::string("比赛已结束") + '\0');
    // Still counts as success although the match is over: the application is asked to close with
    // the text, and text_ is not the way it is shown.
    EXPECT_TRUE(connection_.EnterMatch(text_));
    EXPECT_EQ(app_.calls.back(), "close:比赛已结束");
    Answer(REQ_ENTER_MATCH, 210999);
    EXPECT_FALSE(connection_.EnterMatch(text_));
    // With the connection gone no reply can come, so this checks the text for a request that stays
    // unanswered.
    connection_.Disconnect();
    EXPECT_FALSE(connection_.EnterMatch(text_));
    EXPECT_EQ(text_, "服务器未回应登入请求!");
}

TEST_F(FrameRequestsTest, AskLeaveAnswers) {
    Connect();
    struct Case {
        const char* label;
        int32_t result;
        std::string body;
        // The expected return value of AskLeave(): true means the player has to stay, false means
        // leaving may go ahead.
        bool isKept;
        const char* text;
    };
    const Case cases[] = {
        {"refused", RC_LEAVE_REFUSED, "", true,
         "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)"},
        {"wait", RC_LEAVE_WAIT, Words({45}), true, "系统已经为您分配了随机桌位，\r\n\r\n必须再等 45 秒钟才能离开。"},
        {"wait without seconds", RC_LEAVE_WAIT, "", false, ""},
        {"result pending", RC_WAIT_RESULT, "", true, "离开游戏失败，请等待本局结果提交。"},
        {"free to go", RC_OK, "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Answer(REQ_ASK_LEAVE, c.result, c.body);
        // A leftover that must be gone afterwards, also in the rows that expect an empty text.
        text_ = "old";
        EXPECT_EQ(connection_.AskLeave(text_, kOwnUser, 2), c.isKept);
        EXPECT_EQ(text_, c.text);
    }
}

TEST_F(FrameRequestsTest, SafeBoxAndAllowanceAnswers) {
    Connect();
    struct Case {
        const char* label;
        int32_t id, result;
        std::string body;
        const char* text;
    };
    // The room left is the limit minus the amount used. Daily values are one word each: 9000 -
    // 8500 = 500. Monthly values are two words each, low word first: {0, 1} is 4294967296 and {0,
    // 3} is 12884901888, which leaves 8589934592. When both are equal, as in {9000, 9000} or {5,
    // 0, 5, 0}, nothing is left and the text says so.
    const Case takes[] = {
        {"daily room left", REQ_SAFEBOX_TAKE, 60086, Words({8500, 9000}),
         "系统限定每日划入【升级】不能超过9000两，\r\n今天您最多还可以划入500两。"},
        {"daily over", REQ_SAFEBOX_TAKE, 60086, Words({9000, 9000}),
         "系统限定每日划入【升级】不能超过9000两，\r\n今天您已经超限，到明天才能划银。"},
        {"monthly, 64-bit", REQ_SAFEBOX_TAKE, 60095, Words({0, 1, 0, 3}),
         "系统限定每月划入游戏总额不能超过12884901888两，\r\n本月您最多还可以划入8589934592两。"},
        {"monthly over", REQ_SAFEBOX_TAKE, 60095, Words({5, 0, 5, 0}),
         "系统限定每月划入游戏不能超过5两，\r\n本月您已经超限，到下个月才能划银。"},
        {"table limit", REQ_SAFEBOX_TAKE, 229604, Words({20000}), "高于房间最高银子限制【20000两】。"},
        {"no store", REQ_SAFEBOX_TAKE, 60042, "", "系统禁止在【升级】里存放银子。"},
        {"family text", REQ_SAFEBOX_TAKE, 60087, "", "服务器繁忙！"},
        {"taken", REQ_SAFEBOX_TAKE, RC_OK, "", "银子已经成功划入您指定的游戏。"},
    };
    for (const Case& c : takes) {
        SCOPED_TRACE(c.label);
        Answer(c.id, c.result, c.body);
        // Only RC_OK returns true, yet success sets a text too, so text_ cannot be used to tell
        // the two apart.
        EXPECT_EQ(connection_.SafeBoxTake(text_, 100, 0), c.result == RC_OK);
        EXPECT_EQ(text_, c.text);
    }

    // The two words are the balance and the part to keep: 5000 - 1000 = 4000 may go out. That
    // figure replaces the 4500 asked for in amount_, and the server's result number is handed back
    // in result_.
    Answer(REQ_SAFEBOX_SAVE, 60092, Words({5000, 1000}));
    amount_ = 4500;
    EXPECT_FALSE(connection_.SafeBoxSave(text_, amount_, result_));
    EXPECT_EQ(text_, "很抱歉，由于您在初次进入游戏房间时获赠了银两,系统只允许你转出4000两。(至少保留1000两)");
    EXPECT_EQ(amount_, 4000);
    EXPECT_EQ(result_, 60092);

    // On success the amount granted is the first word of the answer.
    Answer(REQ_TAKE_ALLOWANCE, RC_OK, Words({1500}));
    EXPECT_TRUE(connection_.TakeAllowance(text_, 6, 1, amount_));
    EXPECT_EQ(amount_, 1500);
    Answer(REQ_TAKE_REWARD, 229604, Words({30000}));
    EXPECT_FALSE(connection_.TakeSilverReward(text_, 10));
    EXPECT_EQ(text_, "高于房间最高银子限制【30000两】。");

    // Refused before anything is sent.
    const size_t sent = Count();
    // The third argument 2 is turned down where 1 was sent above. amount_ still held 1500 from
    // that call, so the 0 shows that it is cleared on refusal too.
    EXPECT_FALSE(connection_.TakeAllowance(text_, 6, 2, amount_));
    EXPECT_EQ(amount_, 0);
    EXPECT_FALSE(connection_.TakeSilverReward(text_, -1));
    // The options stay at 0 for the rest of the test, so the two calls below are refused whatever
    // amount they are given.
    app_.SetGameOptions(0);  // no longer a silver-room player
    EXPECT_FALSE(connection_.SafeBoxTake(text_, 100, 0));
    EXPECT_FALSE(connection_.SafeBoxSave(text_, amount_, result_));
    app_.SetLookOn(1);
    // The null record does not matter here, since the call is refused before there is an answer to
    // copy.
    EXPECT_FALSE(connection_.SafeBoxOpen(text_, nullptr));
    EXPECT_FALSE(connection_.ChangeTable(text_));
    EXPECT_EQ(Count(), sent);
}

TEST_F(FrameRequestsTest, StartCheckAndChangeTableAnswers) {
    Connect();
    Answer(REQ_START_CHECKED, RC_OK);
    EXPECT_TRUE(connection_.StartGameChecked(text_));
    EXPECT_EQ(link_.calls.back(), "cancel-idle");
    // The link is told the length of the body: four words make the 16 in "low:16".
    Answer(REQ_START_CHECKED, RC_SILVER_TOO_LOW, Words({0, 0, 100, 500}));
    EXPECT_FALSE(connection_.StartGameChecked(text_));
    EXPECT_EQ(link_.calls.back(), "low:16");
    // The single word of the answer is passed on to the link as the room options, besides the true
    // result.
    Answer(REQ_QUERY_GAME_RUNNING, RC_GAME_RUNNING, Words({0x4004}));
    EXPECT_TRUE(connection_.IsGameRunning());
    EXPECT_EQ(link_.roomOptions, 0x4004);
    Answer(REQ_CHANGE_TABLE, RC_TABLE_CHANGE_TOO_OFTEN);
    EXPECT_FALSE(connection_.ChangeTable(text_));
}

TEST_F(FrameRequestsTest, AServerTextFailsAnySender) {
    Connect();
    // The result here is the id of a text notification and not one of the safe box's own results.
    // Its body, up to the zero byte, becomes the error text.
    Answer(REQ_SAFEBOX_OPEN, NTF_SYSTEM_TEXT, std::string("请先登录") + '\0');
    uint8_t record[32] = {};
    EXPECT_FALSE(connection_.SafeBoxOpen(text_, record));
    EXPECT_EQ(text_, "请先登录");
}

// Answers shorter than their result needs take the sender's failure path
// and read nothing past their end (the sanitizer runs watch the reads).
TEST_F(FrameRequestsTest, ShortAnswersAreSafe) {
    Connect();
    app_.SetGameOptions(0x1000008);  // random seats, for the resume list
    // One byte more than the longest record body sent below, which is 123 bytes. It starts out
    // zeroed for the check at the end.
    uint8_t record[124] = {};
    struct Case {
        const char* label;
        int32_t id, result;
        std::string body;
        std::function<bool()> send;
        // The rows that expect "old" belong to senders which leave text_ alone on this failure;
        // the others replace it, in one case with an empty text.
        const char* text;
    };
    // Each body ends before the data its result promises. A count of 1000 players would need 60 +
    // 1000 * 136 = 136060 bytes, but only 200 are sent; the cut head has 12 of its 60 bytes. The
    // count of -1 comes with a full head, so there the sign itself must be refused. The daily
    // limit gets one word of two and the monthly limit three of four.
    const Case cases[] = {
        {"resume list past the end", REQ_ENTER_GAME, RC_ENTER_RESUME, Words({0, 0, 1000}, 200),
         [&] { return connection_.EnterGame(text_); }, "进入游戏失败，请重新开始。"},
        {"resume head cut", REQ_ENTER_GAME, RC_ENTER_RESUME, Words({0, 0, 1}),
         [&] { return connection_.EnterGame(text_); }, "进入游戏失败，请重新开始。"},
        {"negative count", REQ_ENTER_GAME, RC_ENTER_RESUME, Words({0, 0, -1}, 60),
         [&] { return connection_.EnterGame(text_); }, "进入游戏失败，请重新开始。"},
        {"wait seconds", REQ_ASK_LEAVE, RC_LEAVE_WAIT, "", [&] { return connection_.AskLeave(text_, kOwnUser, 2); },
         ""},
        {"daily limit", REQ_SAFEBOX_TAKE, 60086, Words({1}), [&] { return connection_.SafeBoxTake(text_, 1, 0); },
         "操作失败！"},
        {"monthly limit", REQ_SAFEBOX_TAKE, 60095, Words({1, 2, 3}),
         [&] { return connection_.SafeBoxTake(text_, 1, 0); }, "操作失败！"},
        {"save limit", REQ_SAFEBOX_SAVE, 60092, Words({1}),
         [&] { return connection_.SafeBoxSave(text_, amount_, result_); }, "操作失败！"},
        {"take table limit", REQ_SAFEBOX_TAKE, 229604, "", [&] { return connection_.SafeBoxTake(text_, 1, 0); },
         "操作失败！"},
        {"reward table limit", REQ_TAKE_REWARD, 229604, "", [&] { return connection_.TakeSilverReward(text_, 1); },
         "old"},
        {"safe box record", REQ_SAFEBOX_OPEN, RC_OK, std::string(31, 'r'),
         [&] { return connection_.SafeBoxOpen(text_, record); }, "操作失败！"},
        {"challenge record", REQ_SAFEBOX_KEY, RC_OK, std::string(23, 'r'),
         [&] { return connection_.SafeBoxQueryKey(text_, record, result_); }, "操作失败！"},
        {"allowance config", REQ_ALLOWANCE_CONFIG, RC_OK, std::string(123, 'r'),
         [&] { return connection_.GetAllowanceConfig(text_, 1, record); }, "old"},
        {"allowance amount", REQ_TAKE_ALLOWANCE, RC_OK, "",
         [&] { return connection_.TakeAllowance(text_, 1, 0, amount_); }, "old"},
    };
    // The order of rows carries no meaning: the reply and text_ are set anew for each, and no row
    // is expected to write to record.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Answer(c.id, c.result, c.body);
        text_ = "old";
        EXPECT_FALSE(c.send());
        EXPECT_EQ(text_, c.text);
    }
    // The three record answers consist of the letter r, so even a partial copy to the start of the
    // buffer would show in these four bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 4), std::string(4, '\0'));  // nothing copied
}

}  // namespace
