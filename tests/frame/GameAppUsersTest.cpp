/*
 * Exercises the player data of the app: seated and look-on users, the round history with its
 * totals, and the replies and notices that change them. A test feeds a packed record or byte body
 * to a handler, then reads the state back through getters or compares the rig's log, a list of
 * strings in call order. Bodies are built by byte offset, so the sizes and offsets here must match
 * what the handlers read. Loops over cases build a new RigApp each time, so one case cannot leave
 * state behind for the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/fixtures/TempDir.h"
#include "tests/frame/NotifyRig.h"

namespace {

using notify_test::RigApp;

class UsersTest : public ::testing::Test {
protected:
    // Drops anything logged during construction, so a test compares only the calls it causes
    // itself.
    UsersTest() { app_.log.clear(); }
    // Replaces the whole record, so flags, nickname or silver set earlier on that chair are lost;
    // set them after calling this.
    void Seat(int chair, int userId, const std::string& name) {
        UserRecord& user = app_.ChairUser(chair);
        user = UserRecord{};
        user.userId = userId;
        CopyTextField(user.userName, sizeof user.userName, name);
        user.chairNo = chair;
    }

    // Must stay declared before app_: members are built in order and destroyed in reverse, so the
    // temporary directory exists for the app's whole life.
    testing_support::ScopedProgramDir dir_;
    RigApp app_;
};

TEST_F(UsersTest, TheRingHoldsThirtyRoundsAndTheTotalsKeepCounting) {
    // One round more than the ring holds. Round 31 goes to index 30 % 30 = 0, while index 1 still
    // holds round 2 and index 29 holds round 30.
    for (int round = 1; round <= 31; ++round) {
        // Chairs 4 to 7 get 99 although the table has no such chairs; a total other than 0 for
        // chair 4 would show that they were stored.
        const int32_t values[8] = {round, -round, 2 * round, 0, 99, 99, 99, 99};
        EXPECT_EQ(app_.AddRoundResult(values), round);
    }
    EXPECT_EQ(app_.GetRoundResult(0, 0), 31) << "round 31 overwrote round 1";
    EXPECT_EQ(app_.GetRoundResult(0, 1), 2);
    EXPECT_EQ(app_.GetRoundResult(1, 29), -30);
    // The total is 1 + 2 + ... + 31 = 496. Summing only the thirty rounds left in the ring would
    // give 495, so the total must be kept separately.
    EXPECT_EQ(app_.GetChairTotal(0), 31 * 32 / 2);
    EXPECT_EQ(app_.GetChairTotal(1), -31 * 32 / 2);
    EXPECT_EQ(app_.GetChairTotal(2), 31 * 32);
    EXPECT_EQ(app_.GetChairTotal(4), 0) << "only the chairs of the table are stored";
    app_.ResetRoundResults();
    EXPECT_EQ(app_.GetRoundCount(), 0);
    EXPECT_EQ(app_.GetChairTotal(0), 0);
    EXPECT_EQ(app_.GetRoundResult(0, 0), 0);
}

// A round result: players 0..3 with the given changes.
RoundResultFields Result(const int32_t (&scoreChanges)[4], const int32_t (&silverChanges)[4], uint32_t mask) {
    RoundResultFields r{};
    r.playerCount = 4;
    for (int i = 0; i < 4; ++i) {
        // Scores and silver are a factor of ten apart and differ per player, so a value taken from
        // the wrong field or player gives a visibly wrong sum.
        r.previousScores[i] = 100 * (i + 1);
        r.previousSilver[i] = 1000 * (i + 1);
        r.scoreChanges[i] = scoreChanges[i];
        r.silverChanges[i] = silverChanges[i];
        r.levels[i] = 10 + i;
        std::memcpy(r.levelTitles[i], "title", 6);
    }
    r.unchangedChairMask = mask;
    return r;
}

// Both cases send the same record and differ only in room option bit 0x4. Chair 0 gains 5 points
// and loses 5 silver, so whether the round counts as won or lost tells which value decided.
TEST_F(UsersTest, RoundResultCountsByTheSilverInASilverRoomElseByTheScore) {
    struct Case {
        const char* label;
        int roomOptions;
        int won, lost, drawn;  // of chair 0: score +5 while silver -5
    };
    const Case cases[] = {{"score room", 0, 1, 0, 0}, {"silver room", 0x4, 0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RigApp app;
        app.SetRoomOptions(c.roomOptions);
        for (int chair = 0; chair < 4; ++chair) app.ChairUser(chair).userId = 2000 + chair;
        // The mask has only bit 3 set, so chair 3 must ignore its changes of 7 and 7. Chair 1
        // changes by 0 in both values and therefore counts as a draw in either room.
        const auto r = Result({5, 0, -3, 7}, {-5, 0, 3, 7}, 1u << 3);
        app.OnRoundResult(reinterpret_cast<const uint8_t*>(&r), sizeof r);
        const UserRecord& first = app.GetChairUser(0);
        // The chair's own score was 0 before, so 105 can only be the record's previous 100 plus 5;
        // likewise silver is 1000 - 5 = 995.
        EXPECT_EQ(first.score, 105);
        EXPECT_EQ(first.silver, 995);
        EXPECT_EQ(first.level, 10);
        EXPECT_STREQ(first.levelTitle, "title");
        EXPECT_EQ(first.gamesOther, 1);
        EXPECT_EQ(first.gamesWon, c.won);
        EXPECT_EQ(first.gamesLost, c.lost);
        EXPECT_EQ(app.GetChairUser(1).gamesDrawn, 1);
        const UserRecord& masked = app.GetChairUser(3);
        EXPECT_EQ(masked.score, 0) << "a chair whose mask bit is set stays unchanged";
        EXPECT_EQ(masked.gamesOther, 0);
        // The round history follows the same choice as the win counters: the silver change in a
        // silver room, otherwise the score change.
        EXPECT_EQ(app.GetRoundResult(0, 0), c.roomOptions != 0 ? -5 : 5);
        EXPECT_EQ(std::memcmp(app.GetLastRoundResult().bytes, &r, sizeof r), 0);
        EXPECT_EQ(app.log, (notify_test::Log{"event|AdvertBar|80000054|0", "event|UserListBar|80000055|0",
                                             "event|UserListBar|80000056|0", "frame|RefreshPlayerDetail"}));
    }
}

// In a match the sums go into the table player records. Player 0 gets 100 + 5 and 1000 + 50,
// player 1 gets 200 - 6 and 2000 - 60.
TEST_F(UsersTest, MatchRoundResultAddsTheChangesToThePreviousScoreAndSilver) {
    app_.SetMatch(1);
    const auto r = Result({5, -6, 0, 0}, {50, -60, 0, 0}, 0);
    app_.OnRoundResult(reinterpret_cast<const uint8_t*>(&r), sizeof r);
    const auto first = LoadRecord<TablePlayerRecord>(app_.GetTablePlayer(0).bytes);
    const auto second = LoadRecord<TablePlayerRecord>(app_.GetTablePlayer(1).bytes);
    EXPECT_EQ(first.matchScore, 105);
    EXPECT_EQ(first.silver, 1050) << "previous silver (+128) plus the change, not the previous score";
    EXPECT_EQ(second.matchScore, 194);
    EXPECT_EQ(second.silver, 1940);
    // A result cut short is not taken.
    RigApp other;
    other.OnRoundResult(reinterpret_cast<const uint8_t*>(&r), sizeof r - 1);
    EXPECT_EQ(other.GetRoundCount(), 0);
}

TEST_F(UsersTest, PlayerViewPutsTheOwnRowFirstAndTheFlaggedRowsNext) {
    uint8_t body[24 + 4 * 64] = {};
    const int32_t head[6] = {0, 4, 2, 0, 0, 1};  // 4 rows, 2 flagged, flag set
    std::memcpy(body, head, sizeof head);
    // The own row comes last and has the largest fourth value, yet must end up first. Then 3002
    // precedes 3001 because 60 is below 70, and 3003 stays last although its 5 is the smallest of
    // all, so flagged rows outrank the value.
    const int32_t rows[4][4] = {{3001, 0, 0, 70}, {3002, 0, 0, 60}, {3003, 0, 0, 5}, {RigApp::kOwnUserId, 0, 0, 99}};
    // Rows are 64 bytes apart after the 24-byte head; just the first four words of each are
    // filled, the rest stay zero.
    for (int i = 0; i < 4; ++i) std::memcpy(body + 24 + 64 * i, rows[i], sizeof rows[i]);
    app_.SetPlayerView(body, sizeof body);
    app_.SortPlayerView();
    int order[4];
    for (int i = 0; i < 4; ++i) order[i] = LoadRecord<PlayerViewRowFields>(app_.GetPlayerViewRow(i).bytes).userId;
    EXPECT_EQ(order[0], RigApp::kOwnUserId);
    EXPECT_EQ(order[1], 3002);
    EXPECT_EQ(order[2], 3001);
    EXPECT_EQ(order[3], 3003);
    EXPECT_EQ(app_.log, (notify_test::Log{"event|SubSystem|80000022|0", "event|MainGame|80000022|0"}));
}

TEST_F(UsersTest, SilverLimitsOutsideASilverRoomShowOnlyTheShortTip) {
    // The third word is the silver carried and the fourth the limit: 300 against 1000 gives the
    // 700 missing in the box text below.
    const int32_t record[4] = {0, 0, 300, 1000};
    const auto* bytes = reinterpret_cast<const uint8_t*>(record);
    app_.OnSilverTooLow(bytes, sizeof record);
    // The same record is used although 300 is not above 1000: the short tip does not depend on the
    // amounts.
    app_.OnSilverTooHigh(bytes, sizeof record);
    EXPECT_EQ(app_.log, (notify_test::Log{"tip|对不起，您的银子不够啦！|10|48|zxf没钱",
                                          "tip|客官，您的银子也太多了，快去存起来吧！|10|48|zxf财神"}));
    app_.log.clear();
    // With room bit 0x4 and game option 0x1000000 both set, the same two notices open a question
    // box instead of a tip.
    app_.SetRoomOptions(0x4);
    app_.SetGameOptions(0x1000000);
    app_.OnSilverTooLow(bytes, sizeof record);
    // 1500 against 1000 puts 500 over the limit into the text, while the button still carries the
    // limit itself, 1000.
    const int32_t rich[4] = {0, 0, 1500, 1000};
    app_.OnSilverTooHigh(reinterpret_cast<const uint8_t*>(rich), sizeof rich);
    // The first button sends 80000082 with the limit to the InputBar.
    const std::string inputBar = std::to_string(app_.frame.FindObjectByName("InputBar")->GetId());
    EXPECT_EQ(app_.log, (notify_test::Log{
                            "box|本房间最少需携带银子1000两\r\n您只携带了300两\r\n仍少了700两,是否从保险箱划银？|" +
                                inputBar + ":80000082:1000|none|10|53|zxf财神",
                            "box|本房间最多可携带银子1000两\r\n您携带了1500两\r\n仍超了500两,是否将银子存入保险箱？|" +
                                inputBar + ":80000082:1000|none|10|53|zxf财神"}));
}

// Five calls leave four log entries, because a successful config result logs nothing. The failure
// text of the second call is passed on with its markup intact, and only the successful payment
// opens a box.
TEST_F(UsersTest, AllowanceResults) {
    app_.OnAllowanceConfig(false, "");
    app_.OnAllowanceConfig(false, "活动<c=1>结束");
    app_.OnAllowanceConfig(true, "ignored");
    app_.OnAllowanceTaken(false, nullptr, 0);
    app_.OnAllowanceTaken(true, nullptr, 500);
    EXPECT_EQ(app_.log, (notify_test::Log{"chat| <z=vm系统通知> <c=255>获取低保活动配置失败!\r\n",
                                          "chat| <z=vm系统通知> <c=255>活动<c=1>结束\r\n",
                                          "chat| <z=vm系统通知> <c=255>领取银子失败!\r\n",
                                          "box|已赠送银子500两到游戏中!|none|none|10|52|zxf财神"}));
}

TEST_F(UsersTest, EnterRepliesTakeChairZeroWhenUnset) {
    struct Case {
        const char* label;
        // A member pointer lets one loop run all three replies, each on a fresh app and on one
        // that already has a chair.
        void (CGameApp::*reply)();
        const char* frameCall;
        bool isPlaying;
    };
    const Case cases[] = {
        {"waiting", &CGameApp::OnEnterGameWaiting, "frame|OnEnterWaiting", false},
        {"resume", &CGameApp::OnEnterGameResume, "frame|OnEnterResume", true},
        {"running", &CGameApp::OnEnterGameRunning, "frame|OnEnterRunning", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RigApp app;
        (app.*c.reply)();
        // A fresh app has chair -1, which the reply turns into 0; the chair 2 set on the second
        // app must survive.
        EXPECT_EQ(app.GetChairNo(), 0);
        EXPECT_EQ(app.IsGamePlaying(), c.isPlaying ? 1 : 0);
        EXPECT_EQ(app.log.back(), c.frameCall);
        RigApp seated;
        seated.SetOwnChair(2);
        (seated.*c.reply)();
        EXPECT_EQ(seated.GetChairNo(), 2);
    }
}

TEST_F(UsersTest, MatchLoginStoresPlayerZeroAndTheExtraRecord) {
    uint8_t reply[260 + 68] = {};
    TablePlayerRecord player{};
    player.userId = RigApp::kOwnUserId;
    player.silver = 4321;
    std::memcpy(player.userName, "me", 3);
    std::memcpy(reply, &player, 260);
    const int32_t extra[10] = {0, 0, 450, 0, 0, 0, 0, 0, 0, 777};  // +8 match state, +36 the login value
    std::memcpy(reply + 260, extra, sizeof extra);
    // The reply fills in only id, silver and name of the player, so the table number 9 checked
    // below has to come from the app's own state.
    app_.SetTable(9);
    app_.OnMatchLoginOk(reply, sizeof reply);
    EXPECT_EQ(app_.GetChairNo(), 0);
    const auto stored = LoadRecord<TablePlayerRecord>(app_.GetTablePlayer(0).bytes);
    // 777 arrived in the extra record behind the player, yet it is read from the stored player
    // record: the handler merges it in.
    EXPECT_EQ(stored.matchLoginValue, 777);
    EXPECT_EQ(app_.GetMatchState(), 450);
    EXPECT_TRUE(app_.IsMatchNotStarted());
    EXPECT_EQ(app_.GetChairUser(0).silver, 4321);
    EXPECT_EQ(app_.GetChairUserName(0), "me");
    EXPECT_EQ(app_.GetChairUser(0).tableNo, 9);
    EXPECT_EQ(app_.log.back(), "frame|OnMatchLogin");
}

TEST_F(UsersTest, LookupsSearchChairsThenLookOnUsers) {
    Seat(0, 2001, "same");
    Seat(1, 2002, "same");
    // Membership of 2002 is read from this chair record, whereas the special flag comes from its
    // look-on record below.
    app_.ChairUser(1).flags = 0x1;
    app_.ChairUser(1).blocksCardView = 1;
    CopyTextField(app_.ChairUser(0).nickname, 16, "nick");
    UserRecord& watcher = app_.LookOnUser(5);
    watcher.userId = 2002;  // listed in both: the look-on record decides the special flag
    watcher.flags = 0x1000;
    UserRecord& other = app_.LookOnUser(6);
    other.userId = 2003;
    other.chairNo = 7;
    EXPECT_EQ(app_.GetUserTitle(2001), "same[nick]");
    EXPECT_EQ(app_.GetUserTitle(2002), app_.GetChairUserTitle(1)) << "two users of the same name, no nickname";
    EXPECT_EQ(app_.GetChairUserTitle(1), "same");
    EXPECT_EQ(app_.GetUserName(9999), "");
    EXPECT_EQ(app_.GetChairUserName(-1), "");
    EXPECT_TRUE(app_.IsMemberUser(2002));
    EXPECT_FALSE(app_.IsMemberUser(2001));
    EXPECT_TRUE(app_.IsSpecialUser(2002));
    EXPECT_FALSE(app_.IsSpecialUser(2001));
    EXPECT_EQ(app_.GetUserBlockFlag(2002), 1);
    EXPECT_TRUE(app_.IsPlayerUser(2002));
    // 2002 is in both lists; having a chair makes it a player, so it is not reported as a look-on
    // user.
    EXPECT_FALSE(app_.IsLookOnUser(2002));
    EXPECT_TRUE(app_.IsLookOnUser(2003));
    // The answer is the chairNo of the look-on record, 7, not its index 6.
    EXPECT_EQ(app_.GetUserChair(2003), 7);
    EXPECT_EQ(app_.GetUserChair(9999), -1);
    EXPECT_EQ(app_.FindUser(0), nullptr) << "the id of a free slot finds nobody";
    EXPECT_FALSE(app_.IsChairTaken(8));
    EXPECT_EQ(app_.GetLevelTitle(2), "高手");
    EXPECT_EQ(app_.GetLevelTitle(42), "");
    EXPECT_EQ(app_.GetMatchSeatValue(0), -1) << "not a match";
}

}  // namespace

namespace {

TEST_F(UsersTest, ListUpdateKeepsTheOwnChairAndMatchSeatsComeFromThePlayerRecords) {
    // The update's records start at +60, and slot i takes record i unless it names the own chair.
    uint8_t body[60 + 2 * 136] = {};
    const int32_t head[3] = {0, 5, 2};
    std::memcpy(body, head, sizeof head);
    ServerUserRecord records[2] = {};
    records[0].userId = 3001;
    records[0].chairNo = 1;  // the own chair: not taken
    records[1].userId = 3002;
    records[1].chairNo = 6;
    std::memcpy(body + 60, records, sizeof records);
    app_.SetOwnChair(1);
    Seat(0, 2001, "kept");
    app_.UpdatePlayersFromList(body, sizeof body);
    // Record 0 names the own chair and is skipped, so slot 0 keeps the user seated before the
    // update.
    EXPECT_EQ(app_.GetChairUserId(0), 2001);
    EXPECT_EQ(app_.GetChairUserId(1), 3002) << "slot i, not the record's chair";
    EXPECT_EQ(app_.GetChairUserId(6), 0);

    // Outside a match the seat value is -1 whatever the records hold, so match mode has to be on
    // before the checks below.
    app_.SetMatch(1);
    uint8_t reply[260 + 68] = {};
    const int32_t seat[2] = {1, 42};  // +88 the flag, +96 the value
    std::memcpy(reply + 88, &seat[0], 4);
    std::memcpy(reply + 96, &seat[1], 4);
    app_.OnMatchLoginOk(reply, sizeof reply);
    EXPECT_EQ(app_.GetMatchSeatValue(0), 42);
    // Only record 0 had its flag set; without the flag the answer is -1, not the zero stored as
    // the value.
    EXPECT_EQ(app_.GetMatchSeatValue(1), -1);
    EXPECT_EQ(app_.GetMatchSeatValue(8), -1);
}

}  // namespace

namespace {

TEST_F(UsersTest, TableStateNeedsItsHeadAndTellsTheReplayRecorderToUpload) {
    // Room for the 244-byte head and a single 288-byte player record, although the head promises
    // five; the count must become 1.
    uint8_t body[244 + 288] = {};
    const int32_t head[4] = {3, 77, 6, 5};  // room, table-state value, table, 5 players promised
    std::memcpy(body, head, sizeof head);
    const int32_t upload = 1;
    std::memcpy(body + 140, &upload, 4);
    const int32_t player = 2001;
    std::memcpy(body + 244, &player, 4);
    EXPECT_FALSE(app_.SetTableState(body, 243)) << "no head, nothing taken";
    EXPECT_EQ(app_.ShouldUploadReplay(), 0);
    EXPECT_TRUE(app_.SetTableState(body, sizeof body));
    EXPECT_EQ(app_.GetTablePlayerCount(), 1) << "only the records that arrived";
    EXPECT_EQ(app_.GetTableStateValue(), 77);
    EXPECT_EQ(app_.GetRoomId(), 3);
    EXPECT_EQ(app_.GetChairUserId(0), 2001);
    EXPECT_EQ(app_.ShouldUploadReplay(), 1);
    // The table state still asks for the upload, but replay mode overrides it.
    app_.SetReplayMode(1);
    EXPECT_EQ(app_.ShouldUploadReplay(), 0);
}

}  // namespace
