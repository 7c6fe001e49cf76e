// The game data's readers and the handler steps that write it beyond the
// replays: levels and partners, the offline waits, the table record, a
// player who left.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/fixtures/cardgame/RecordingCore.h"
#include "tests/game/GameTestSupport.h"

namespace {

using cardgame_test::Words;
using game_test::GameFixture;

// Chairs of equal parity are partners, so a chair counts as its own partner (2 and 2). A chair
// outside the table, such as 5 or -1, reads as level 2 rather than indexing past the ranks. With
// chair 0 as banker the opponents' level is the 9 stored for chair 1.
TEST(TrvkGameDataTest, LevelsAndPartnersStayInsideTheTable) {
    CTrvkGameData data;
    data.GetTableRecord().header.chairRanks[1] = 9;
    EXPECT_EQ(data.GetChairLevel(1), 9);
    EXPECT_EQ(data.GetChairLevel(5), 2);
    EXPECT_EQ(data.GetChairLevel(-1), 2);
    data.SetBankerChair(0);
    EXPECT_EQ(data.GetOpponentLevel(), 9);
    const struct {
        int a, b;
        bool isPartner;
    } pairs[] = {{1, 3, true}, {3, 1, true}, {0, 2, true}, {2, 2, true}, {0, 1, false}, {3, 0, false}};
    for (const auto& p : pairs) EXPECT_EQ(CTrvkGameData::IsPartner(p.a, p.b), p.isPartner) << p.a << "," << p.b;
}

TEST_F(GameFixture, OfflineTheWaitsAreFixedOnlineTheRecordsHold) {
    CTrvkGameData& data = app_.GameData();
    TrvkRecordHeader& head = data.GetTableRecord().header;
    head.auctionWait = 11;
    head.callWait = 12;
    head.bottomWait = 13;
    head.firstPlayWait = 14;
    // The lambda reads through the reference on each call, so the same expression can be compared
    // before and after the switch to offline.
    const auto waits = [&] {
        return std::vector<int>{data.GetBidWaitSeconds(), data.GetCallWaitSeconds(), data.GetBottomWaitSeconds(),
                                data.GetPlayWaitSeconds()};
    };
    EXPECT_EQ(waits(), (std::vector<int>{11, 12, 13, 14}));
    app_.SetOffline(1);
    // Offline the fixed 30, 25, 40 and 30 seconds win although the header still has 11 to 14
    // written to it.
    EXPECT_EQ(waits(), (std::vector<int>{30, 25, 40, 30}));
    EXPECT_EQ(app_.GetPlayClockSeconds(), 30);
}

TEST_F(GameFixture, ANewGameKeepsTheExitRequestCountAndClearsTheReadyMarks) {
    CTrvkGameData& data = app_.GameData();
    data.CountExitRequest(1234);
    Notify(201160, Words({1001, 3, 5, 1}));
    EXPECT_TRUE(data.IsChairReady(1));
    // The game start arrives as 384 zero bytes. It must drop the ready mark set just before, yet
    // leave the exit request counted above.
    Notify(211040, std::string(384, '\0'));
    EXPECT_FALSE(data.IsChairReady(1));
    EXPECT_EQ(data.GetForceQuitCount(), 1);
    EXPECT_EQ(app_.IsGamePlaying(), 1);
}

TEST_F(GameFixture, TheTableRecordGoesToTheGameDataAndTheAppsBuffer) {
    std::string record(sizeof(TrvkTableInfo), '\0');
    const int32_t status = 0x101, turn = 3;
    // Status and turn are written at raw byte offsets 60 and 56, so the test also pins the
    // record's layout and fails if a field moves.
    std::memcpy(record.data() + 60, &status, 4);
    std::memcpy(record.data() + 56, &turn, 4);
    Notify(211160, record);
    EXPECT_EQ(app_.GameData().GetStatus(), 0x101u);
    EXPECT_EQ(app_.GameData().GetCurrentChair(), 3);
    EXPECT_EQ(std::memcmp(app_.GetGameDataBuffer(), record.data(), record.size()), 0);
    app_.SetMatch(1);
    Notify(211160, record);
    // The calls of both records add up in one list: the first three come from the ordinary game,
    // which hides the scores, the last three from the match, which shows them.
    EXPECT_EQ(view_.calls, (std::vector<std::string>{"reset", "hide-scores", "boards", "reset", "scores", "boards"}));
}

TEST_F(GameFixture, APlayerWhoLeftClosesTheTableWithTheDeductedAmounts) {
    Notify(211000, Words({0, 1, 1, 0, 0, -20, -500}));
    EXPECT_EQ(app_.IsPlayerLeft(), 1);
    EXPECT_EQ(view_.calls, std::vector<std::string>{"raise"});

    PlayerLeftNotice notice{};
    notice.isForced = 1;
    notice.scoreChange = -20;
    notice.silverChange = -500;
    // Each angle bracket of the name gets a # before it, and the amounts lose their minus sign:
    // -500 and -20 read as 500 and 20, silver first.
    EXPECT_EQ(FormatPlayerLeftTip("甲<b>", notice), "甲#<b#> 已经强行退出，游戏结束。(扣除500两,20分)");
    // The amounts stay set in the notice, yet a player who was not forced out gets a tip without
    // them.
    notice.isForced = 0;
    EXPECT_EQ(FormatPlayerLeftTip("乙", notice), "乙 已经离开，游戏结束。");
}

}  // namespace
