/*
 * Feeds raw notification bodies to the frame's notify handler and compares the log of effects that
 * the rig app writes down. A test builds a Body, Notify clears the log, dispatches the bytes and
 * returns what was logged, so order and text are checked as plain strings. FrameRows holds the
 * expected effects per id and serves twice: for the exact comparison and as the stock of bodies
 * for the length sweep. Tests on the fixture share one app_, so within a test each dispatch meets
 * the seats, counts and options that the earlier ones left behind.
 */
#include "frame/GameNotifyHandler.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/EngineModule.h"
#include "engine/controls/MessageBoxObject.h"
#include "engine/controls/RichTextMarkup.h"
#include "platform/MessageBox.h"
#include "tests/engine/tools/ZentrixLabRig.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/NotifyRig.h"

namespace {

using notify_test::RigApp;

// A little-endian body: words, then texts placed at their offsets.
struct Body {
    std::vector<uint8_t> bytes;

    Body(std::initializer_list<int32_t> words = {}) {
        // The current size is the offset, so words are appended: the third word of a list lands at
        // offset 8.
        for (int32_t w : words) Put(bytes.size(), w);
    }
    Body& Put(size_t offset, int32_t word) {
        // Grows the body when needed and never shrinks it. A gap is filled with zeros, so Put(28,
        // 800) on a 12-byte body leaves bytes 12 to 27 zero.
        if (bytes.size() < offset + 4) bytes.resize(offset + 4);
        std::memcpy(bytes.data() + offset, &word, 4);
        return *this;
    }
    // The text and its NUL at `offset`.
    Body& Text(size_t offset, const std::string& text) {
        // The extra byte is the NUL, which exists because resize fills with zeros. It is not
        // written when the body already reaches past the text, so place texts before padding.
        if (bytes.size() < offset + text.size() + 1) bytes.resize(offset + text.size() + 1);
        std::memcpy(bytes.data() + offset, text.data(), text.size());
        return *this;
    }
    // Pads with zeros up to the length a notification is expected to have, or cuts the body if it
    // is already longer.
    Body& Size(size_t size) {
        bytes.resize(size);
        return *this;
    }
};

// Two users at table 5: "乙[小乙]" (1002) at chair 0 and the own user "甲"
// (1001) at chair 1.
class NotifyTest : public ::testing::Test {
protected:
    NotifyTest() {
        app_.SetGameWnd(77);
        app_.SetTable(5);
        app_.SetOwnChair(1);
        Seat(0, 1002, "乙", "小乙");
        Seat(1, RigApp::kOwnUserId, "甲", "");
        // Seat writes the user records directly and counts nobody, so the count has to be set by
        // hand to match the two seats.
        app_.SetTablePlayerCount(2);
        app_.log.clear();
    }
    void Seat(int chair, int userId, const std::string& name, const std::string& nickname) {
        UserRecord& user = app_.ChairUser(chair);
        // Starting from an empty record keeps nothing of an earlier user at this chair when a test
        // seats someone else there.
        user = UserRecord{};
        user.userId = userId;
        CopyTextField(user.userName, sizeof user.userName, name);
        CopyTextField(user.nickname, sizeof user.nickname, nickname);
        user.tableNo = 5;
        user.chairNo = chair;
    }
    notify_test::Log Notify(uint32_t id, const Body& body) {
        // Without this the returned log would also hold effects of earlier dispatches. The log is
        // returned by value, so a later Notify leaves it unchanged.
        app_.log.clear();
        app_.handler.OnNotify(id, body.bytes.data(), body.bytes.size());
        return app_.log;
    }

    // Members are built in this order and destroyed in reverse, so the program directory and the
    // manual clock exist for the whole life of app_.
    testing_support::ScopedProgramDir dir_;
    testing_support::ScopedManualClock clock_;
    RigApp app_;
};

std::string ServerUser(int userId, int chair, const std::string& name) {
    // Zeroed first, so the fields that are not set below go out as zeros.
    ServerUserRecord record{};
    record.userId = userId;
    record.chairNo = chair;
    record.tableNo = 5;
    CopyTextField(record.userName, sizeof record.userName, name);
    // The explicit length keeps the zero bytes inside the record. A string made from the pointer
    // alone would end at the first one.
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Turns a packed record, embedded zeros included, into a body without adding a NUL.
Body Bytes(const std::string& bytes) {
    Body body;
    body.bytes.assign(bytes.begin(), bytes.end());
    return body;
}

struct Row {
    uint32_t id;
    Body body;
    // Compared as a whole, so a missing, extra or reordered effect fails the row. The rows added
    // for the length sweep leave it empty because that test does not look at it.
    notify_test::Log effects;
};

// The table of every frame notification: a body and the effects in order.
std::vector<Row> FrameRows() {
    // Two distinct words for notifications whose body is passed on: a log entry ending in 11,22
    // shows that the receiver saw the start of this very body.
    const Body record{11, 22};
    // Expected text for 211137. A time is hour * 100 + minute: the starts 800 and 1230 at offsets
    // 28 and 32 pair with the ends 1400 and 2330 at 60 and 64, which gives 8点00分 ~ 14点00分 and
    // 12点30分 ~ 23点30分.
    const std::string periods =
        "已超出限定时间，不能继续游戏。下列时间段开放：\r\n\r\n8点00分 ~ 14点00分\r\n12点30分 ~ 23点30分\r\n";
    // Keep the rows in the order of GetFrameIds, since the ids are compared as a list. User 1002
    // in a body resolves to the name seated at chair 0. An empty effects list, as for 211030 and
    // 211202, states that the dispatch logs nothing.
    return {
        {60031, record, {"event|MainGame|80000070|11,22", "event|SubSystem|80000070|11,22"}},
        {201200, Body{1002, 0, 0, 0, RigApp::kOwnUserId}, {"chat| 乙[小乙]呼叫 <c=32768>甲\n", "sound|SndAhoo|1|none"}},
        {201210, record, {"event|SubSystem|80000058|11,22"}},
        {201212, record, {"frame|ShowExitRequestBox|11,22"}},
        {201213, Body{1002, 0, 0, 0, RigApp::kOwnUserId, 1}, {"chat| <c=2906200>乙答应甲的退出请求 \r\n"}},
        {210530, Body().Text(0, "请稍候"), {"engine-box|请稍候|0:0:0|none|0"}},
        {211000, Body{}, {"window|EndStayAtTable", "window|HideWaitText", "app|Disconnect"}},
        {211010, Body{1002, 0, 0, 0, 0, 0, 0, 5, 0}, {"frame|OnPlayerLeave|1002,0"}},
        {211011, Bytes(ServerUser(1004, 3, "丁")), {"frame|OnPlayerEnter|1004,0"}},
        {211020, Body{1002}, {"frame|OnLookOnLeave|1002,0"}},
        {211025, Body{555}, {"lobby-post|4242|37127|77|555"}},
        {211028, Body().Size(64), {"frame|OnPlayersListed"}},
        {211030, Body{0, 0}, {}},
        {211110, Body{1002}, {"tip|乙的银子不够了，这一桌游戏结束。|5|1|(null)"}},
        {211120, Body{}, {"tip|有玩家未入座，游戏结束。|5|1|(null)"}},
        {211130, Body{1002}, {"tip|乙的积分不够了，这一桌游戏结束。|5|1|(null)"}},
        {211132, Body{1002}, {"tip|乙的积分超出限制，这一桌游戏结束。|5|1|(null)"}},
        {211134, Body{1002, 0, 0, 40}, {"tip|乙的总局数超出限制(40局)，这一桌游戏结束。|30|1|(null)"}},
        {211136, Body{0, 0, 12}, {"tip|这一桌的局数超出限制(12局)，游戏结束。|30|1|(null)"}},
        {211137,
         Body{0, 0, 2}.Put(28, 800).Put(32, 1230).Put(60, 1400).Put(64, 2330).Size(92),
         {"tip|" + periods + "|60|1|(null)"}},
        {211138, Body{0, 0}.Text(8, "服务器说"), {"tip|服务器说|60|1|(null)"}},
        {211150, Body().Size(244), {"frame|ShowRoundBanner", "app|SetGamePlaying"}},
        {211170,
         Body{0, 1}.Size(24).Put(24, RigApp::kOwnUserId).Size(88),
         {"event|SubSystem|80000022|0", "event|MainGame|80000022|0"}},
        {211190, record, {"event|SubSystem|80000026|11,22", "frame|QueueMatchOver|11,22"}},
        {211191, record, {"frame|QueueMatchNotice2|11,22"}},
        {211199, record, {"frame|OnMatchBegin|11,22"}},
        {211200, record, {"event|SubSystem|80000059|11,22"}},
        {211201, Body{}, {"frame|ShowSystemCancelled"}},
        {211202, record, {}},
        {211203, Body{}, {"frame|ShowSignUpOk"}},
        {211204, Body{}, {"frame|ShowQuitOk"}},
        {211205, Body().Size(20), {"board|报名失败,请重试!|16777215|16"}},
        {211206, Body().Text(16, "名额已满"), {"board|名额已满|16777215|16"}},
        {211210,
         Body{0, 0, 3},
         {"chat| <z=vm系统通知><c=255,s=240> 出局人数已满，本局结束后将等待其他桌结束确定前3名晋级者。\r\n"}},
        {211220, record, {"frame|ShowMatchTablesLeft|11,22"}},
        {211230, Body{}, {"chat| <z=vm系统通知>#r 游戏超时，本局结束!\r\n"}},
        {211241, record, {"frame|OnMatchNotice|11,22"}},
        {211242, record, {"event|MainGame|80000028|11", "event|SubSystem|80000028|11"}},
        {211243, Body().Text(24, "比赛开始"), {"board|比赛开始|16777215|16"}},
        {211400, Body().Text(32, "公告<c=255>"), {"event|SubSystem|80000060|公告<c=255>"}},
        {211410,
         Body().Text(32, "第一名|http://x"),
         {"app|Disconnect", "choice|第一名|http://x|1|60|1|(null)|查看成绩|退出"}},
        {211430,
         Body{1002, 0, 5},
         {"event|UserListBar|80000055|0", "frame|RefreshPlayerDetail", "event|MainGame|80000064|1002,0",
          "event|SubSystem|80000064|1002,0"}},
        {211440, Body{1002, 0, 1}, {"event|MainGame|80000065|1002,0", "event|SubSystem|80000065|1002,0"}},
        {211510, Body{0, 0}.Size(64), {"event|UserListBar|80000055|0", "frame|RefreshPlayerDetail"}},
        {211600,
         Body{0, 0, 1, 0, 50},
         {"event|UserListBar|80000055|0", "frame|RefreshPlayerDetail", "frame|OnUserSilverChanged|0,0"}},
        {211601, Body{0, 0, 0, 0, 50}, {"event|UserListBar|80000055|0", "frame|RefreshPlayerDetail"}},
        {211700, Body().Size(68), {"frame|OnTableUsersChanged"}},
        {211800, Body{RigApp::kOwnUserId, 1, 3}, {"tip|您已经连续3局未参与本桌游戏了，请您换张桌子！|5|1|(null)"}},
        {211900, record, {"event|SubSystem|80000061|11,22", "event|MainGame|80000061|11,22"}},
        {211910, record, {"frame|OnUserNamesChanged|11,22"}},
        {211920, record, {"event|MainGame|80000063|11,22"}},
        {211930,
         Body{1002, 2, 0, RigApp::kGameId}.Put(24, 9).Put(112, 0),
         {"event|UserListBar|80000055|0", "frame|OnUserInfoChanged|1002,2"}},
        {211931, Body{1002, 2, 1, RigApp::kGameId}.Put(24, 9).Put(152, 0), {"event|UserListBar|80000055|0"}},
        {214100, record, {"event|MainGame|80000066|11,22", "event|SubSystem|80000066|11,22"}},
        {214101, record, {"event|MainGame|80000067|11,22", "event|SubSystem|80000067|11,22"}},
        {214102, record, {"event|MainGame|80000068|11,22", "event|SubSystem|80000068|11,22"}},
        {214103, record, {"event|MainGame|80000069|11,22", "event|SubSystem|80000069|11,22"}},
        {214110, record, {"event|MainGame|80000071|11,22", "event|SubSystem|80000071|11,22"}},
    };
}

TEST_F(NotifyTest, EveryFrameNotificationHasItsEffectsInOrder) {
    const std::vector<Row> rows = FrameRows();
    // Fixes the size of the table, so a new id needs its row here and a new number. A failure
    // stops the test before any row is played.
    ASSERT_EQ(rows.size(), 58u);
    std::vector<uint32_t> ids;
    for (const Row& row : rows) ids.push_back(row.id);
    EXPECT_EQ(ids, CGameNotifyHandler::GetFrameIds()) << "one row per id, in the dispatcher's order";
    for (const Row& row : rows) {
        // Adds the id to a failure message, as the comparison below is the same line for each row.
        SCOPED_TRACE(row.id);
        RigApp app;  // each row on a fresh table like the fixture's
        app.SetGameWnd(77);
        app.SetTable(5);
        app.SetOwnChair(1);
        // The seats are copied from the fixture's app, which is only read here, so effects of one
        // row cannot reach the next.
        app.ChairUser(0) = app_.GetChairUser(0);
        app.ChairUser(1) = app_.GetChairUser(1);
        // Drops whatever the setup calls above may have logged, leaving the effects of the
        // dispatch.
        app.log.clear();
        app.handler.OnNotify(row.id, row.body.bytes.data(), row.body.bytes.size());
        EXPECT_EQ(app.log, row.effects);
    }
}

TEST_F(NotifyTest, AnUnknownIdChangesOnlyTheLastNotificationRecord) {
    // The clock is manual, so the tick stored by RecordLastNotify further down can be checked
    // exactly.
    clock_->SetTickCountMs(123456);
    const Body body{1, 2, 3};
    EXPECT_TRUE(Notify(229999, body).empty());
    // Recording is a separate call from OnNotify, so the test makes it itself with the same id and
    // bytes.
    app_.handler.RecordLastNotify(229999, body.bytes.data(), body.bytes.size());
    const CGameNotifyHandler::LastNotify& last = app_.handler.GetLastNotify();
    EXPECT_EQ(last.id, 229999u);
    // The call names no sub id, and the body's first word, 1, is not taken for one.
    EXPECT_EQ(last.subId, 0u);
    // Three words of four bytes make 12.
    EXPECT_EQ(last.length, 12u);
    EXPECT_EQ(last.tick, 123456u);
    EXPECT_EQ(app_.GetChairUserId(0), 1002);
    EXPECT_EQ(app_.GetTablePlayerCount(), 2);
}

TEST_F(NotifyTest, OutOfHoursListsAtMostEightPeriods) {
    // With a count of 0 the sentence that introduces the list is left out too, not just the
    // periods.
    EXPECT_EQ(Notify(211137, Body{0, 0, 0}.Size(92)),
              notify_test::Log{"tip|已超出限定时间，不能继续游戏。|60|1|(null)"});
    Body nine{0, 0, 9};
    for (int i = 0; i < 8; ++i) nine.Put(28 + 4 * i, 100 * i).Put(60 + 4 * i, 100 * i + 1);
    // 60 + 4 * 8 is 92. A loop that trusted the count of 9 would pick up this word and print
    // 8点01分.
    nine.Put(92, 801);  // where a ninth end time would be
    const notify_test::Log log = Notify(211137, nine);
    ASSERT_EQ(log.size(), 1u);
    // The bar right after the line break ends the text field, so this match also proves that the
    // eighth period is the last one.
    EXPECT_NE(log[0].find("7点00分 ~ 7点01分\r\n|60"), std::string::npos) << log[0];
    EXPECT_EQ(log[0].find("8点01分"), std::string::npos) << "a ninth period is not read";
}

TEST_F(NotifyTest, MatchResultWithoutABarHasAnEmptyTitleAndDisconnectsFirst) {
    // The two bars in a row after choice are the empty title: without a bar in the text, the whole
    // text becomes the message. Compare the 211410 row, where 第一名 before the bar is the title.
    EXPECT_EQ(Notify(211410, Body().Text(32, "恭喜获得第三名")),
              (notify_test::Log{"app|Disconnect", "choice||恭喜获得第三名|1|60|1|(null)|查看成绩|退出"}));
    // A bar's byte inside a double-byte character does not split the text.
    const std::string trail = "\x81|";  // one character whose trail byte is 0x7C
    EXPECT_EQ(Notify(211410, Body().Text(32, trail + "a|b")).back(),
              "choice|" + trail + "a|b|1|60|1|(null)|查看成绩|退出");
}

TEST_F(NotifyTest, AnnouncementKeepsAtMost255Bytes) {
    const std::string text(300, 'a');
    // 300 bytes are sent and 255 arrive, and the stored announcement is cut at the same place as
    // the text handed to SubSystem.
    EXPECT_EQ(Notify(211400, Body().Text(32, text)),
              notify_test::Log{"event|SubSystem|80000060|" + std::string(255, 'a')});
    EXPECT_EQ(std::string(app_.GetAnnouncement()), std::string(255, 'a'));
    app_.hasScenes = false;  // no receiver: stored, and no copy is made
    EXPECT_TRUE(Notify(211400, Body().Text(32, "b")).empty());
    // The short text replaces the long one completely; the 255 letters stored before do not show
    // behind it.
    EXPECT_STREQ(app_.GetAnnouncement(), "b");
}

TEST_F(NotifyTest, ARefusalClearsTheExitRequestTickAndAnAgreementKeepsIt) {
    // Sets the tick to 5000 and raises the forced-exit count to 1; the checks below follow these
    // two values separately.
    app_.state.CountExitRequest(5000);
    // The sixth word is the answer: 1 agrees, 0 refuses.
    Notify(201213, Body{1002, 0, 0, 0, RigApp::kOwnUserId, 1});
    EXPECT_EQ(app_.state.GetLastExitRequestTick(), 5000u);
    // At 6000 the request is 1000 ms old and still counts as waiting, because the agreement left
    // its tick alone.
    EXPECT_TRUE(app_.state.IsExitRequestWaiting(6000));
    EXPECT_EQ(Notify(201213, Body{1002, 0, 0, 0, RigApp::kOwnUserId, 0}),
              notify_test::Log{"chat| <c=2906200>乙拒绝甲的退出请求 \r\n"});
    EXPECT_EQ(app_.state.GetLastExitRequestTick(), 0u);
    EXPECT_FALSE(app_.state.IsExitRequestWaiting(6000)) << "a new request goes at once";
    // The refusal resets the tick but not the count, so refused requests still use up the
    // allowance.
    EXPECT_EQ(app_.state.GetForceQuitCount(), 1);
}

TEST_F(NotifyTest, IdleRoundsOnlyForTheSeatedOwnUserAtTheOwnChair) {
    struct Case {
        const char* label;
        int userId, chair, isLookOn;
        bool isShown;
    };
    // The first case meets the three conditions, and each later one breaks a single condition, so
    // a failure points at the check that is missing.
    const Case cases[] = {
        {"own user, own chair", RigApp::kOwnUserId, 1, 0, true},
        {"another chair", RigApp::kOwnUserId, 0, 0, false},
        {"another user", 1002, 1, 0, false},
        {"watching", RigApp::kOwnUserId, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Set for each case because app_ is shared between them; otherwise one case's watching
        // state would carry over.
        app_.SetLookOn(c.isLookOn);
        EXPECT_EQ(Notify(211800, Body{c.userId, c.chair, 2}).size(), c.isShown ? 1u : 0u);
    }
}

TEST_F(NotifyTest, PlayerLeavesAndEntersOnlyBetweenGamesUnlessTheRoomAllowsIt) {
    // The steps of this test build on each other, so the seats and counts expected below depend on
    // the order of the dispatches.
    app_.SetPlaying(1);
    EXPECT_TRUE(Notify(211011, Bytes(ServerUser(1004, 3, "丁"))).empty());
    EXPECT_FALSE(app_.IsChairTaken(3));
    // A departure is ignored during a game just as an arrival is, so 1002 keeps chair 0 for the
    // later steps.
    EXPECT_TRUE(Notify(211010, Body{1002, 0, 0, 0, 0, 0, 0, 5, 0}).empty());
    // The game is still running; with this option bit set, the same arrival that was ignored above
    // now takes effect.
    app_.SetGameOptions(0x1000);
    Notify(211011, Bytes(ServerUser(1004, 3, "丁")));
    EXPECT_EQ(app_.GetChairUserId(3), 1004);
    // The two users of the fixture plus 1004.
    EXPECT_EQ(app_.GetTablePlayerCount(), 3);
    Notify(211011, Bytes(ServerUser(1005, 3, "戊")));  // a taken chair: replaced, not counted again
    EXPECT_EQ(app_.GetTablePlayerCount(), 3);
    // The own user leaves with the others' consent.
    EXPECT_EQ(Notify(211010, Body{RigApp::kOwnUserId, 1, 0, 0, 0, 0, 0, 5, 1}).front(),
              "tip|其他玩家同意您退出游戏！|10|48|zxf胜利");
    EXPECT_FALSE(app_.IsChairTaken(1));
    // Down from three: 1002 at chair 0 and 1005 at chair 3 remain.
    EXPECT_EQ(app_.GetTablePlayerCount(), 2);
    // A count the lobby's copy left out of range is taken as chairs.
    app_.SetTablePlayerCount(INT_MAX);
    // Adding one to INT_MAX would overflow a signed int, so the count has to be brought into range
    // before the arrival is added.
    Notify(211011, Bytes(ServerUser(1007, 2, "庚")));
    EXPECT_EQ(app_.GetTablePlayerCount(), 4);
    // The same at the other end: a departure must not count down from INT_MIN, and the result
    // stops at 0.
    app_.SetTablePlayerCount(INT_MIN);
    Notify(211010, Body{1007, 2, 0, 0, 0, 0, 0, 5, 0});
    EXPECT_EQ(app_.GetTablePlayerCount(), 0);
    // A record naming a chair outside the table, or another table, changes nothing.
    EXPECT_TRUE(Notify(211011, Bytes(ServerUser(1006, 8, "己"))).empty());
    // The eighth word names table 6 while the app sits at table 5, so the departure is ignored
    // although 1002 does sit at chair 0.
    EXPECT_TRUE(Notify(211010, Body{1002, 0, 0, 0, 0, 0, 0, 6, 0}).empty());
}

// A user name is text, never markup: the lines and tips that carry one show
// its characters and make no link.
TEST_F(NotifyTest, UserNamesGoIntoMarkupEscaped) {
    // The names are themselves markup: one would open a link, the other begins with a # code.
    // Unescaped, the parser would consume those characters instead of showing them.
    Seat(0, 1002, "<url=http://evil.example>x", "");
    Seat(1, RigApp::kOwnUserId, "#r红", "");
    const struct {
        uint32_t id;
        Body body;
    } cases[] = {
        {201200, Body{1002, 0, 0, 0, RigApp::kOwnUserId}},
        {201213, Body{1002, 0, 0, 0, RigApp::kOwnUserId, 0}},
        {211110, Body{1002}},
        {211130, Body{RigApp::kOwnUserId}},
        {211134, Body{1002, 0, 0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const notify_test::Log log = Notify(c.id, c.body);
        ASSERT_FALSE(log.empty());
        // A log entry is kind, bar, text, so this drops the kind.
        const std::string line = log.front().substr(log.front().find('|') + 1);
        // Cuts off the fields behind a tip's text. A tip has no line break: find_last_of gives
        // npos, npos + 1 wraps to 0, and the first bar ends the text. A chat line ends with a line
        // break, so the search starts at its end, finds no bar and keeps the whole line.
        const std::string text = line.substr(0, line.find('|', line.find_last_of('\n') + 1));
        // The 211130 case names the own user, so the url name is not in its text.
        if (c.id == 201200 || c.id == 201213 || c.id == 211110 || c.id == 211134) {
            EXPECT_NE(text.find("#<url=http://evil.example#>x"), std::string::npos) << text;
        }
        RichMarkupSettings settings;
        // Links must be switched on, or an empty link list would prove nothing about the escaping.
        settings.areLinksActive = true;
        RichTextStyle style;
        RichFaceTable faces;
        RichMarkupOutput out;
        ParseRichTextMarkup(text, settings, style, faces, out);
        EXPECT_TRUE(out.links.empty());
        std::string shown;
        // The parser may split a line into several runs, so they are joined before looking for the
        // name.
        for (const RichMarkupRun& run : out.runs) shown += run.Text();
        const std::string name = c.id == 211130 ? "#r红" : "<url=http://evil.example>x";
        EXPECT_NE(shown.find(name), std::string::npos) << shown;
    }
    // The watcher's tip takes the title of the chair that was left.
    app_.SetLookOn(1);
    // Chair 0 becomes the watched chair, so the departure of 1002 from it ends the watching.
    app_.SetOwnChair(0);
    const notify_test::Log log = Notify(211010, Body{1002, 0, 0, 0, 0, 0, 0, 5, 0});
    EXPECT_EQ(log.front(), "tip|#<url=http://evil.example#>x 已经离开，旁观结束。|10|48|zxf抱歉");
}

TEST_F(NotifyTest, TheMessageBoxIsTheEnginesAndRunsNoLoopOfItsOwn) {
    int platformBoxes = 0;
    // Catches a platform box for as long as this object lives. A count that stays 0 shows that the
    // notice took the engine's way.
    platform::ScopedMessageBoxHandler modal([&](const platform::MessageBoxRequest&) {
        ++platformBoxes;
        return platform::IDOK;
    });
    EXPECT_EQ(Notify(210530, Body().Text(0, "比赛已结束")), notify_test::Log{"engine-box|比赛已结束|0:0:0|none|0"});
    EXPECT_EQ(platformBoxes, 0) << "no modal box, so no nested loop and no engine tick in the dispatch";
    // Without an engine frame there is nowhere to put the box, and the notification has no effect.
    app_.hasFrame = false;
    EXPECT_TRUE(Notify(210530, Body().Text(0, "x")).empty());
}

// Counts the engine's ticks: each one runs every loaded module.
class TickCounter : public EngineModule {
public:
    int Init() override { return 1; }
    void Release() override {}
    void Update() override {}
    uint32_t GetId() const override { return 1099; }
    const char* GetName() const override { return "tick-counter"; }
    int32_t OnMessage(uint32_t, uintptr_t, uintptr_t) override { return ZENTRIX_RETURN_OK; }
    // Counts and then hands over to the base class, so the module still runs as a plain one would.
    int Run(uint32_t now) override {
        ++ticks;
        return EngineModule::Run(now);
    }
    int ticks = 0;
};

TEST(NotifyEngineTest, TheMessageBoxNoticeShowsTheEnginesBoxWithoutATick) {
    testing_support::ScopedProgramDir dir;
    testing_support::ScopedManualClock clock;
    display_test::NullWindowRig window{{0, 0, lab::LabRig::kWidth, lab::LabRig::kHeight}};
    lab::LabRig rig{window.window.get(), *clock};
    auto counter = std::make_unique<TickCounter>();
    // The pointer is taken before the move, since the unique_ptr is empty afterwards. It may be
    // used only while the core keeps the module.
    TickCounter* ticks = counter.get();
    ASSERT_EQ(rig.core.LoadModule(std::move(counter), true, false), ZENTRIX_RETURN_OK);
    CGameFrame* frame = rig.scene->AddObject(std::make_unique<CGameFrame>());
    RigApp app;
    app.engineFrame = frame;
    rig.Wait(20);
    const int before = ticks->ticks;
    // Proves that the counter is being run at all; otherwise equal counts before and after the
    // dispatch would say nothing.
    ASSERT_GT(before, 0);
    // A marker: objects made by the dispatch are expected to get ids above this one.
    const uint32_t lastId = rig.scene->CreateObject()->GetId();

    const Body body = Body().Text(0, "比赛已结束");
    rig.core.Lock();  // as the main window holds it around each dispatch
    app.handler.OnNotify(210530, body.bytes.data(), body.bytes.size());
    rig.core.Unlock();
    // Nothing between the two readings asks the rig to run, so a difference could only come from
    // the dispatch.
    EXPECT_EQ(ticks->ticks, before) << "no engine tick ran inside the dispatch";
    MessageBoxObject* box = nullptr;
    // Looks at the 49 ids after the marker, because the box may not be the first object made. The
    // cast gives null for another type, and the search goes on.
    for (uint32_t id = lastId + 1; id < lastId + 50 && box == nullptr; ++id) {
        box = dynamic_cast<MessageBoxObject*>(rig.scene->FindObjectById(id));
    }
    // Has to stop the test on failure, as the next lines use the pointer.
    ASSERT_NE(box, nullptr) << "the box exists when the dispatch returns";
    EXPECT_NE(box->GetOkButton(), nullptr);
    EXPECT_EQ(box->GetCancelButton(), nullptr);
}

TEST_F(NotifyTest, ForcedExitRequestsAreCountedForTheWholeProcess) {
    EXPECT_TRUE(app_.CanRequestForceQuit());
    // Requests are allowed at a count of 0 and 1 and refused at 2, so the second request counted
    // below is the last.
    app_.state.CountExitRequest(1000);
    EXPECT_TRUE(app_.CanRequestForceQuit());
    app_.state.CountExitRequest(40000);
    EXPECT_FALSE(app_.CanRequestForceQuit());
    app_.state.ClearExitRequestTick();  // a refusal, a new round: the count stays
    EXPECT_FALSE(app_.CanRequestForceQuit());
    // No request is made on this app, yet with 0x2 among its options the answer is no.
    RigApp fresh;
    fresh.SetGameOptions(0x2);
    EXPECT_FALSE(fresh.CanRequestForceQuit());
}

// Every body cut at every length, and every count field at the values that
// broke the reads, on a table with users. Under AddressSanitizer any read
// past a body faults; the counts must stay inside their slots.
TEST_F(NotifyTest, BodiesCutAtEveryLengthAndWildCountsStayInBounds) {
    std::vector<Row> rows = FrameRows();
    std::string players;
    for (int i = 0; i < 3; ++i) players += ServerUser(1010 + i, i, "玩家");
    // The head comes in by value, so the records are appended to a copy. Pad the head with Size
    // first, since the records start right at its end.
    auto then = [](Body head, const std::string& records) {
        head.bytes.insert(head.bytes.end(), records.begin(), records.end());
        return head;
    };
    // These bodies carry real records behind their heads, which the short rows of the table do
    // not, so the record loops run and get cut in the middle of a record.
    rows.push_back({211028, then(Body{0, 5, 3}.Size(64), players), {}});
    rows.push_back({211030, Body{2, 0}.Put(20, 1002).Size(112), {}});
    // A 244-byte head and two records of 288 bytes: 820 bytes, with the first record's user id at
    // 244.
    rows.push_back({211150, Body{1, 2, 5, 2}.Size(244 + 2 * 288).Put(244, 1002), {}});
    rows.push_back({211170, Body{0, 2}.Size(24 + 2 * 64).Put(24, 1002), {}});
    rows.push_back({211700, then(Body{0, 0, 5, 1, 3}.Size(68), players), {}});
    struct CountField {
        uint32_t id;
        size_t offset;
    };
    // Offset of the count in each body that has one. It matches the bodies above: 211700 has its 3
    // in the fifth word, at offset 16.
    const CountField counts[] = {{211028, 8}, {211030, 0}, {211137, 8}, {211150, 12}, {211170, 4}, {211700, 16}};
    // -1 turns huge when read as unsigned, 9 is one more than the eight periods of 211137, and
    // INT_MAX overflows an int when multiplied by a record size.
    const int32_t wild[] = {-1, 9, 101, INT_MAX};
    auto play = [&](uint32_t id, const std::vector<uint8_t>& full) {
        // Runs from no bytes up to and including the full body. The app is not reset in between,
        // so a cut body also meets the state left by the previous length.
        for (size_t length = 0; length <= full.size(); ++length) {
            // Exactly `length` bytes on the heap, so a read past them faults.
            std::unique_ptr<uint8_t[]> cut(new uint8_t[length == 0 ? 1 : length]);
            if (length != 0) std::memcpy(cut.get(), full.data(), length);
            // An empty body comes with a null pointer, so the length must be looked at before the
            // data.
            app_.handler.OnNotify(id, length == 0 ? nullptr : cut.get(), length);
            // Checked after each dispatch, so the trace and the first failing length stay close to
            // the cause. A failed ASSERT leaves just this lambda; the other rows still run.
            ASSERT_GE(app_.GetTablePlayerCount(), 0);
            ASSERT_LE(app_.GetTablePlayerCount(), CGameApp::kChairSlots);
            ASSERT_LE(app_.GetPlayerViewCount(), CGameApp::kPlayerViewRows);
            // -1 is a permitted chair number, so the lower bound is not 0.
            ASSERT_GE(app_.GetChairNo(), -1);
            ASSERT_LT(app_.GetChairNo(), CGameApp::kChairSlots);
        }
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        play(row.id, row.body.bytes);
        for (const CountField& field : counts) {
            if (field.id != row.id) continue;
            for (int32_t value : wild) {
                SCOPED_TRACE(value);
                // A fresh copy per value, so one wild count is tested at a time.
                Body changed = row.body;
                changed.Put(field.offset, value);
                play(row.id, changed.bytes);
            }
        }
    }
}

TEST_F(NotifyTest, ATextWithoutItsNulShowsOnlyTheBytesThatCame) {
    Body body{0, 0};
    // The text starts at offset 8 and the body ends with its sixth letter, so the body's length is
    // the one thing that ends it.
    body.bytes.insert(body.bytes.end(), 6, 'x');  // no NUL after the text
    EXPECT_EQ(Notify(211138, body), notify_test::Log{"tip|xxxxxx|60|1|(null)"});
    // Padded to 48 bytes, so the title begins at offset 48 and its 30 letters overrun a field of
    // 16.
    Body title = Body{0, 0, 0, 0, 0, 0}.Size(48);
    title.bytes.insert(title.bytes.end(), 30, 'y');  // 211510's title field overrun
    Notify(211510, title);
    // Of the 16 bytes, 15 hold letters and the last is kept for the NUL.
    EXPECT_EQ(RecordText(app_.GetChairUser(0).levelTitle, 16), std::string(15, 'y'));
}

}  // namespace
