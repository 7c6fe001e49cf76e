// The side panel's rules without a screen: the detail board's card and texts
// and where it opens, the user list's columns, rows, menu states and chat
// texts, and the advert bar's score table, scrolling and automatic return.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>

#include "frame/ui/AdvertScoreTable.h"
#include "frame/ui/PlayerPanelCard.h"
#include "frame/ui/UserListRows.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/NotifyRig.h"
#include "tests/frame/SidePanelUsers.h"

namespace {

using notify_test::RigApp;

// Feeds small records, rectangles and score data to functions that return texts, rows, positions
// or delays, and compares the results with values worked out by hand. The board and score table
// tests search the returned text lists by position, so the coordinates are part of what they pin.
// Tests that need a table fill a RigApp with users through its chairs and look-on slots, then call
// the rule with that app. State set on the app stays until the test changes it, so the order of
// the steps within a test matters.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    // Two characters make one byte. The bound leaves out an odd last character, such as a carriage
    // return left at the end of a line.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Gives the first text on row y that is not centred, or null. The pointer leads into the given
// list; where a call passes a temporary list, the result has to be used within the same
// expression.
const BoardText* FindText(const std::vector<BoardText>& texts, int y) {
    for (const BoardText& t : texts)
        if (t.y == y && !t.isCentred) return &t;
    return nullptr;
}

// ---- The detail board ----

TEST(PlayerCardTest, TheCardFromATablePlayerMatchesTheFixtureByteForByte) {
    // Written by match_card.py from the card's table, not from this code.
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "../fixtures/frame/match_card.hex");
    std::string recordHex, cardHex;
    // The fixture holds two lines: the table player's record, then the card expected from it.
    ASSERT_TRUE(std::getline(in, recordHex) && std::getline(in, cardHex));
    const std::vector<uint8_t> record = FromHex(recordHex), expected = FromHex(cardHex);
    // The length is asserted before the bytes are read as a record, since a short fixture would
    // otherwise be read past its end.
    ASSERT_EQ(record.size(), sizeof(TablePlayerRecord));
    ASSERT_EQ(expected.size(), kMatchCardBytes);
    const MatchPlayerCard card = MatchCardFromTablePlayer(LoadRecord<TablePlayerRecord>(record.data()));
    EXPECT_EQ(std::vector<uint8_t>(card.begin(), card.end()), expected);

    const MatchCardFields f = ReadMatchCard(card);
    EXPECT_EQ(f.userName, "张三");
    EXPECT_EQ(f.rankLevel, 100000 + 96);
    EXPECT_EQ(f.nextRankPoints, 100000 + 264);
    EXPECT_EQ(f.matchWins, 100000 + 196) << "this match's wins are the record's games won";
    EXPECT_EQ(f.matchDraws, 100000 + 204);
}

// A body may stop at any byte, even inside a field. The part that arrived is kept and the rest
// reads as zero.
TEST(PlayerCardTest, APushedCardOfAnyLengthIsReadInsideItsFields) {
    std::vector<uint8_t> full(kMatchCardBytes, 'A');  // no NUL anywhere
    for (size_t length = 0; length <= kMatchCardBytes; ++length) {
        // A heap copy of exactly `length` bytes: the sanitizer sees any read past it.
        std::unique_ptr<uint8_t[]> body(new uint8_t[length + 1]);
        std::memcpy(body.get(), full.data(), length);
        const MatchCardFields f = ReadMatchCard(MatchCardFromBody(body.get(), length));
        // The name fills bytes 20 to 51: a body of 30 bytes yields ten letters, and from 52 bytes
        // on the name has its full 32.
        const size_t nameBytes = length <= 20 ? 0 : std::min<size_t>(length - 20, 32);
        EXPECT_EQ(f.userName, std::string(nameBytes, 'A')) << length;
        if (length < 124) {
            EXPECT_EQ(f.matchDraws, 0) << length;
        }
    }
    // A null body counts as an empty card even when a length is given with it.
    EXPECT_EQ(ReadMatchCard(MatchCardFromBody(nullptr, 160)).userId, 0);
}

TEST(PlayerCardTest, RecordTextsStopAtTheirFields) {
    UserRecord user{};
    std::memset(&user, 'x', sizeof user);
    // The fill would turn these counts into huge numbers, and the texts built below compute rates
    // from them.
    user.gamesWon = user.gamesLost = user.gamesDrawn = user.disconnectCount = 0;
    EXPECT_EQ(RecordUserName(user), std::string(32, 'x'));
    EXPECT_EQ(RecordNickname(user), std::string(16, 'x'));
    EXPECT_EQ(RecordLevelTitle(user), std::string(16, 'x'));
    const std::vector<BoardText> texts = UserRecordTexts(user, false);
    EXPECT_EQ(texts[0].text, std::string(32, 'x'));
    EXPECT_EQ(FindText(texts, 88)->text, "   级 别 ： " + std::string(16, 'x')) << "silver room off: level is row 2";
}

TEST(PlayerCardTest, ALobbyRecordOfNoGamesAndTheSilverRoomOrder) {
    testing_support::ScopedProgramDir dir;
    UserRecord user{};
    CopyTextField(user.userName, sizeof user.userName, "张三");
    user.silver = 1234;
    user.score = 56;
    CopyTextField(user.levelTitle, sizeof user.levelTitle, "高手");
    const std::vector<BoardText> plain = UserRecordTexts(user, false);
    // With no games there is nothing to divide by: the win rate is then given as 100% and the
    // disconnect rate as 0.00%.
    EXPECT_EQ(FindText(plain, 250)->text, "   胜 率 ： 100%");
    EXPECT_EQ(FindText(plain, 160)->text, "断 线 率 ： 0.00%");
    EXPECT_EQ(FindText(plain, 70)->text, "   积 分 ： 56");
    EXPECT_EQ(FindText(plain, 106)->text, "   银 子 ： 1234 两");

    const std::vector<BoardText> silver = UserRecordTexts(user, true);
    // A silver room puts silver in the first row and the wealth title in the second, which moves
    // the score down to y 106, where silver stands otherwise. The colour belongs to the row, not
    // to the value: the score loses the first-rows colour there.
    EXPECT_EQ(FindText(silver, 70)->text, "   银 子 ： 1234 两");
    EXPECT_EQ(FindText(silver, 70)->colour, kBoardFirstRowsColour);
    EXPECT_EQ(FindText(silver, 88)->text, "财富等级 ： " + GetWealthTitle(1234));
    EXPECT_EQ(FindText(silver, 106)->text, "   积 分 ： 56");
    EXPECT_EQ(FindText(silver, 106)->colour, kBoardTextColour);
    EXPECT_EQ(silver[0].x, 195);
    EXPECT_EQ(silver[0].weight, 700);

    // One win and two losses make three games, so one win and one disconnect each come to 1 / 3 =
    // 33.33%.
    user.gamesWon = 1;
    user.gamesLost = 2;
    user.disconnectCount = 1;
    EXPECT_EQ(FindText(UserRecordTexts(user, false), 250)->text, "   胜 率 ： 33.33%");
    EXPECT_EQ(FindText(UserRecordTexts(user, false), 160)->text, "断 线 率 ： 33.33%");
}

TEST(PlayerCardTest, MatchCardTexts) {
    MatchCardFields f;
    f.userName = "李四";
    f.rankPoints = 30;
    f.nextRankPoints = 100;
    f.wins = 3;
    f.losses = 1;
    f.matchWins = 2;
    f.matchLosses = 1;
    f.matchDraws = 0;
    const std::vector<BoardText> texts = MatchCardTexts(f);
    const auto value = [&texts](int y) {
        for (const BoardText& t : texts)
            if (t.y == y && t.x == 205) return t.text;
        return std::string("<none>");
    };
    EXPECT_EQ(value(100), "30/100");
    // Three wins out of 3 + 1 games. The line at 220 uses the separate counts of this match
    // instead.
    EXPECT_EQ(value(190), "75.00%");
    EXPECT_EQ(value(220), "<c=255>2胜<c=65280>1负<c=1892862>0平");
    f.wins = f.losses = 0;
    EXPECT_EQ(MatchCardTexts(f)[0].text, "李四");
    EXPECT_EQ(FindText(MatchCardTexts(f), 190)->text, "胜率");
}

// The results are centres of a 300 by 320 board. A press at (800, 300) gives 800 - 150 = 650 and
// 300 + 160 = 460. A press at x 10 would put the left edge at 10, inside the main area but within
// its 40 margin, so the edge moves to 44 and the centre to 194.
TEST(PlayerCardTest, TheBoardOpensTowardsTheMiddleAndIsKeptOffTheEdges) {
    const Rect main{4, 25, 986, 796};  // (4, 25)-(986, 796)
    const int w = 300, h = 320, m = 40;
    struct Case {
        int x, y, cx, cy;
    } cases[] = {
        {800, 300, 800 - 150, 300 + 160},  // right half: to the left of the cursor
        {300, 780, 450, 796 - 160 - 40},   // near the bottom: pushed up
        {300, 30, 450, 25 + 160 + 40},     // near the top: pushed down
        {10, 300, 4 + 150 + 40, 460},      // the left edge
        {985, 300, 835, 460},              // no clamp at the right edge
    };
    for (const Case& c : cases) {
        const BoardPoint p = BoardCentreAt(main, w, h, m, c.x, c.y);
        EXPECT_EQ(p.x, c.cx) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.cy) << c.x << "," << c.y;
    }
}

// ---- The user list ----

class UserListRulesTest : public ::testing::Test {
protected:
    // The own chair must match the chair where tests seat kOwnUserId, because the menu rules
    // compare a watcher's chair with it.
    UserListRulesTest() { app_.SetOwnChair(0); }
    // Returns the app's own record, so a test can fill in further fields after seating the user.
    UserRecord& Seat(int chair, int userId, const std::string& name) {
        return side_panel_users::Seat(app_, chair, userId, name.c_str());
    }
    UserRecord& Watch(int slot, int userId, const std::string& name, int chair) {
        return side_panel_users::Watch(app_, slot, userId, name.c_str(), chair);
    }

    testing_support::ScopedProgramDir dir_;
    RigApp app_;
};

TEST_F(UserListRulesTest, ColumnsOfEachRoom) {
    const std::vector<UserListColumn> plain = DefaultUserListColumns(false);
    // This sum is the table's full width, which decides whether the user list needs to scroll
    // sideways.
    EXPECT_EQ(TotalColumnWidth(plain), 418);
    std::string titles;
    for (const UserListColumn& c : DefaultUserListColumns(true)) titles += c.title + "|";
    EXPECT_EQ(titles, "用户名|银子|积分|财富等级|级别|旁观对象|");
    // Outside a silver room the silver and wealth columns are absent, so score and level move up
    // to places 1 and 2.
    EXPECT_EQ(plain[1].id, kColumnScore);
    EXPECT_EQ(plain[2].id, kColumnLevel);
}

TEST_F(UserListRulesTest, RowsFromTheTable) {
    Seat(0, RigApp::kOwnUserId, "自己");
    Seat(2, 2002, "张三");
    Watch(5, 3003, "看客", 0);
    std::vector<UserListRecord> rows = CollectUserListRows(app_);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].user.userId, RigApp::kOwnUserId);
    EXPECT_EQ(rows[1].user.userId, 2002);
    EXPECT_EQ(rows[2].user.userId, 3003);
    // Unused rows up to the seventh have user id 0, the mark of an empty row.
    for (size_t i = 3; i < 7; ++i) EXPECT_EQ(rows[i].user.userId, 0);
    // Stripes alternate 1, 2, 1 and so on by row number, through the empty rows as well.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(rows[i].stripe, static_cast<int>(i % 2) + 1);
    EXPECT_EQ(UserListCellText(app_, rows[2].user, kColumnWatched), "自己");
    EXPECT_EQ(UserListCellText(app_, rows[1].user, kColumnWatched), "") << "a player watches nobody";

    // A random-seat room: a seated player sees his own row only; a watcher sees all.
    app_.SetGameOptions(0x8);
    rows = CollectUserListRows(app_);
    EXPECT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].user.userId, RigApp::kOwnUserId);
    EXPECT_EQ(rows[1].user.userId, 3003) << "the look-on users still follow";
    app_.SetLookOn(1);
    // Nothing but the look-on flag changed, and the other player is back in row 1: the hiding
    // applies to seated players.
    EXPECT_EQ(CollectUserListRows(app_)[1].user.userId, 2002);
    app_.SetGameOptions(0);

    for (int slot = 0; slot < 7; ++slot) Watch(slot + 10, 4000 + slot, "w", 2);
    // Seven rows are a minimum, not a limit: the list grows once there are more users.
    EXPECT_EQ(CollectUserListRows(app_).size(), 10u) << "three users and seven more watchers";
}

TEST_F(UserListRulesTest, CellsAreCutAsTheColumnsShowThem) {
    Seat(0, 2002, "一二三四五六七八");
    UserRecord& w = Watch(0, 3003, "看", 0);
    CopyTextField(w.levelTitle, sizeof w.levelTitle, "abcdefghijklmno");
    w.silver = 77;
    w.score = -5;
    // A Chinese character counts as two, so the limit of eight keeps four of them here and eight
    // Latin letters in the level below.
    EXPECT_EQ(UserListCellText(app_, w, kColumnWatched), "一二三四..");
    EXPECT_EQ(UserListCellText(app_, w, kColumnLevel), "abcdefgh..");
    EXPECT_EQ(UserListCellText(app_, w, kColumnSilver), "77");
    EXPECT_EQ(UserListCellText(app_, w, kColumnScore), "-5");
    EXPECT_EQ(UserListCellText(app_, UserRecord{}, kColumnScore), "") << "an empty row";
}

// Enabled and allowed are separate answers. Enabled depends on the game, on the own user's seat
// and on the chair being watched; allowed says whether the watcher's id is in the given set. In
// this test a change to the set leaves the enabled state alone.
TEST_F(UserListRulesTest, MenuStatesOfEachRow) {
    // These are copies, so later changes to the app reach the rules through app_ and not through
    // the user passed in.
    const UserRecord own = Seat(0, RigApp::kOwnUserId, "自己");
    const UserRecord other = Seat(2, 2002, "张三");
    const UserRecord ownWatcher = Watch(0, 3003, "看客", 0);
    const UserRecord otherWatcher = Watch(1, 3004, "看客二", 2);
    std::unordered_set<int> allowed;

    EXPECT_FALSE(UserMenuStateFor(app_, own, allowed).isCallEnabled);
    EXPECT_TRUE(UserMenuStateFor(app_, other, allowed).isCallEnabled);
    EXPECT_FALSE(UserMenuStateFor(app_, ownWatcher, allowed).isCallEnabled) << "no chair";
    EXPECT_FALSE(UserMenuStateFor(app_, ownWatcher, allowed).isCardViewEnabled) << "no game";

    app_.SetPlaying(1);
    EXPECT_TRUE(UserMenuStateFor(app_, ownWatcher, allowed).isCardViewEnabled);
    EXPECT_FALSE(UserMenuStateFor(app_, ownWatcher, allowed).isCardViewAllowed);
    EXPECT_FALSE(UserMenuStateFor(app_, otherWatcher, allowed).isCardViewEnabled) << "watches another chair";
    EXPECT_FALSE(UserMenuStateFor(app_, other, allowed).isCardViewEnabled);
    allowed.insert(3003);
    EXPECT_TRUE(UserMenuStateFor(app_, ownWatcher, allowed).isCardViewAllowed);

    app_.SetLookOn(1);
    EXPECT_FALSE(UserMenuStateFor(app_, other, allowed).isCallEnabled) << "the own user looks on";
    EXPECT_FALSE(UserMenuStateFor(app_, ownWatcher, allowed).isCardViewEnabled);
}

TEST_F(UserListRulesTest, NamesEnterChatMarkupEscaped) {
    EXPECT_EQ(ChatMentionText("张三"), "张三，");
    // The escape sign itself is doubled, otherwise a # at the end of a name would escape whatever
    // follows it.
    EXPECT_EQ(ChatMentionText("<c=255>x#"), "#<c=255#>x##，");
    // Both names are escaped, while the line's own colour tag stays as it is and takes effect.
    EXPECT_EQ(CardViewLine("我", true, "<b>"), " <c=2906200>我允许#<b#>看牌 \r\n");
    EXPECT_EQ(CardViewLine("a#", false, "b"), " <c=2906200>a##禁止b看牌 \r\n");
}

TEST_F(UserListRulesTest, TheCallNoticeBody) {
    app_.SetTable(5);
    Seat(0, RigApp::kOwnUserId, "自己");
    Seat(2, 2002, "张三");
    const std::vector<uint8_t> body = CallNoticeBody(app_, 2002);
    // The size is checked first because the reads below go as far as byte 39.
    ASSERT_EQ(body.size(), 40u);
    const auto word = [&body](size_t at) {
        int32_t v;
        std::memcpy(&v, body.data() + at, 4);
        return v;
    };
    // The caller's id opens the body and the table number stands at 8. The called user's id and
    // chair are at 16 and 20, looked up from the id passed in.
    EXPECT_EQ(word(0), RigApp::kOwnUserId);
    EXPECT_EQ(word(8), 5);
    EXPECT_EQ(word(12), 0);
    EXPECT_EQ(word(16), 2002);
    EXPECT_EQ(word(20), 2);
    EXPECT_EQ(word(36), 0);
}

// ---- The advert bar ----

std::string Texts(const ScoreTableLayout& layout, bool header) {
    std::string out;
    for (const ScoreTableText& t : layout.texts)
        if (t.isHeader == header) out += t.text + "@" + std::to_string(t.x) + "," + std::to_string(t.y) + " ";
    return out;
}

TEST(AdvertScoreTableTest, BeforeAnyRound) {
    ScoreTableData data;
    data.rows.push_back({"甲", 0, {}});
    const ScoreTableMetrics m;
    ScoreTableLayout layout = LayoutScoreTable(data, m, 100);
    // With no rounds yet the table still has two columns beside the names, giving 110 + 2 * 70 =
    // 250, and room for four rows although one is filled.
    EXPECT_EQ(layout.columns, 2);
    EXPECT_EQ(layout.width, 110 + 2 * 70);
    EXPECT_EQ(layout.height, 22 + 4 * 26);
    // The total's x is the middle of the first value column, 110 + 35 = 145. In the row below, its
    // y is the middle of the first row, 22 + 13 = 35.
    EXPECT_EQ(Texts(layout, true), "用户名@9,5 总积分@145,12 ");
    EXPECT_EQ(Texts(layout, false), "甲@9,29 0@145,35 ");
    EXPECT_EQ(layout.gridY.size(), 5u);
    EXPECT_EQ(LayoutScoreTable(data, m, 282).width, 282) << "never narrower than the bar";
    data.isSilverRoom = true;
    EXPECT_NE(Texts(LayoutScoreTable(data, m, 100), true).find("总银子"), std::string::npos);
}

TEST(AdvertScoreTableTest, ThirtyFiveRoundsShowTheNewestThirtyLeftToRight) {
    testing_support::ScopedProgramDir dir;
    RigApp app;
    UserRecord& a = app.ChairUser(0);
    a.userId = 11;
    CopyTextField(a.userName, sizeof a.userName, "甲");
    UserRecord& b = app.ChairUser(2);
    b.userId = 12;
    CopyTextField(b.userName, sizeof b.userName, "乙");
    for (int round = 1; round <= 35; ++round) {
        // Chair 2 gets 1000 more than chair 0, so a value taken from the wrong chair is easy to
        // see.
        const int32_t values[8] = {round, 0, 1000 + round, 0};
        app.AddRoundResult(values);
    }
    const ScoreTableData data = ScoreTableDataFrom(app, 4);
    // Two chairs are empty and give no row, so a row's number is not its chair's number.
    ASSERT_EQ(data.rows.size(), 2u);
    const ScoreTableLayout layout = LayoutScoreTable(data, ScoreTableMetrics{}, 282);
    EXPECT_EQ(layout.columns, 31);
    EXPECT_EQ(layout.width, 110 + 31 * 70);
    std::vector<std::string> titles, row1;
    for (const ScoreTableText& t : layout.texts) {
        if (t.isHeader && t.text.rfind("第", 0) == 0) titles.push_back(t.text);
        // Picks the second row by its middle, y 61. An x beyond 180 leaves out the names and the
        // total column, whose texts lie to the left.
        if (!t.isHeader && t.y == 22 + 13 + 26 && t.x > 110 + 70) row1.push_back(t.text);
    }
    ASSERT_EQ(titles.size(), 30u);
    EXPECT_EQ(titles.front(), "第35局");
    EXPECT_EQ(titles.back(), "第6局");
    ASSERT_EQ(row1.size(), 30u) << "chair 2 is the second row";
    EXPECT_EQ(row1.front(), "1035");
    // Columns run from the newest round to older ones, so index 4 is round 35 - 4 = 31.
    EXPECT_EQ(row1[4], "1031");
    EXPECT_EQ(row1.back(), "1006");
}

TEST(AdvertScoreTableTest, ScrollingByColumns) {
    EXPECT_EQ(ScrollRightPosition(0, 70, 2280, 282), 100);
    EXPECT_EQ(ScrollRightPosition(100, 70, 2280, 282), 170);
    // A full step would give 2060, past the last useful position 2280 - 282 = 1998.
    EXPECT_EQ(ScrollRightPosition(1990, 70, 2280, 282), 2280 - 282) << "the right end";
    // A step back from 150 would end at 80, short of the first stop at 100, so it goes all the way
    // to 0.
    EXPECT_EQ(ScrollLeftPosition(150, 70), 0);
    EXPECT_EQ(ScrollLeftPosition(240, 70), 170);
    // The right end is the table's width less the bar's, 250 - 282, and it is not raised to zero
    // here.
    EXPECT_EQ(ScrollRightPosition(0, 70, 250, 282), -32) << "a table narrower than the bar";
}

// The cycle is made with ten seconds and three showings. OnScoreTabShown gives the delay to start
// in milliseconds, or 0 for none. OnDelayEnded tells whether to go back to the page now, and hands
// out a new delay when the cursor is over the bar.
TEST(AdvertScoreTableTest, TheAutomaticReturn) {
    AdvertCycle cycle(10, 3);
    int delay = -1;
    EXPECT_EQ(cycle.OnScoreTabShown(), 10000);
    EXPECT_FALSE(cycle.OnDelayEnded(true, true, delay));
    EXPECT_EQ(delay, 10000) << "the cursor over the bar starts the delay again";
    EXPECT_TRUE(cycle.OnDelayEnded(true, false, delay));
    EXPECT_FALSE(cycle.OnDelayEnded(false, false, delay)) << "the user already left the score tab";
    // This is the second showing, as the one at the top of the test counted as the first. The
    // delay restarted under the cursor did not use one up.
    EXPECT_EQ(cycle.OnScoreTabShown(), 10000);
    EXPECT_EQ(cycle.OnScoreTabShown(), 10000);
    EXPECT_EQ(cycle.OnScoreTabShown(), 0) << "only the first three showings arm it";

    AdvertCycle pressed(10, 3);
    pressed.OnTablePressed();
    EXPECT_EQ(pressed.OnScoreTabShown(), 0);
    EXPECT_EQ(AdvertCycle(10, 0).OnScoreTabShown(), 0);
}

TEST(AdvertScoreTableTest, AdvertAddresses) {
    EXPECT_TRUE(IsNavigableAdvertUrl("http://ads.example.test/advert/window/7/zx.htm"));
    // The longest accepted address has 259 characters; 260 is the first length refused, and an
    // empty address is refused too.
    EXPECT_TRUE(IsNavigableAdvertUrl(std::string(259, 'a')));
    EXPECT_FALSE(IsNavigableAdvertUrl(std::string(260, 'a')));
    EXPECT_FALSE(IsNavigableAdvertUrl(std::string(300, 'a')));
    EXPECT_FALSE(IsNavigableAdvertUrl(""));
}

}  // namespace
