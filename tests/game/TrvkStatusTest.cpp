// The table's status displays as functions of the game's state: the clock
// tick's countdowns, overtime reports and automatic pace; the status
// picture's choice and point; the game-info board's plan; the start prompt's
// warning, score history and the one placement of the start button.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/ui/TrvkGameInfoBoard.h"
#include "game/ui/TrvkStatusClock.h"
#include "game/ui/TrvkStatusPicture.h"
#include "game/ui/TrvkStatusPrompt.h"
#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/NumberDisplay.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

// Stands in for the table. The clock tick reads its state and writes its two counters through this
// interface, and a test sets the fields directly between ticks. The defaults describe an idle
// table: both counters at -1, chair 0 as own and current chair, and no trick leader. The two
// actions a tick can take are only written to the log.
class FakeClockHost : public ITrvkClockHost {
public:
    int countdown = -1;
    int clock = -1;
    uint32_t status = 0;
    bool lookOn = false;
    bool autoPlay = false;
    int current = 0;
    int own = 0;
    int leader = -1;
    bool throwAvailable = true;
    std::vector<std::string> calls;

    int GetStartCountdown() override { return countdown; }
    void SetStartCountdown(int value) override { countdown = value; }
    int GetTurnClock() override { return clock; }
    void SetTurnClock(int value) override { clock = value; }
    uint32_t GetTableStatus() override { return status; }
    bool IsLookOn() override { return lookOn; }
    bool IsAutoPlay() override { return autoPlay; }
    int GetCurrentChair() override { return current; }
    int GetOwnChair() override { return own; }
    int GetTrickLeader() override { return leader; }
    bool IsThrowButtonAvailable() override { return throwAvailable; }
    void OnOvertime() override { calls.push_back("overtime"); }
    void SendGameData(int32_t subId) override { calls.push_back("send " + std::to_string(subId)); }
};

// The tick numbers (1-based) at which each call happened.
std::vector<std::string> RunTicks(FakeClockHost& host, TrvkClockTick& tick, int ticks) {
    std::vector<std::string> log;
    // The log is cleared before each tick, so every entry belongs to the tick whose number it
    // gets. Numbers start at 1 with each call, whatever ticks ran before.
    for (int i = 1; i <= ticks; ++i) {
        host.calls.clear();
        tick.OnClockTick();
        for (const std::string& call : host.calls) log.push_back(std::to_string(i) + " " + call);
    }
    return log;
}

TEST(TrvkClockTickTest, AClockCountsDownThenRunsOvertimeOnceAndReportsOnTheThirdOfEachTen) {
    FakeClockHost host;
    host.clock = 3;
    TrvkClockTick tick(host);
    std::vector<int> shown;
    for (int i = 0; i < 3; ++i) {
        tick.OnClockTick();
        shown.push_back(host.clock);
    }
    // The tick that brings the clock to 0 is not yet overtime: after these three, the 25 further
    // ticks give an overtime count of exactly 25.
    EXPECT_EQ(shown, (std::vector<int>{2, 1, 0}));
    // Ticks at 0 from here: the 1st runs the overtime handler, the 3rd, 13th
    // and 23rd report to the server.
    const std::vector<std::string> log = RunTicks(host, tick, 25);
    EXPECT_EQ(log, (std::vector<std::string>{"1 overtime", "3 send 19840327", "13 send 19840327", "23 send 19840327"}));
    EXPECT_EQ(tick.GetOvertimeTicks(), 25);
    // A positive value starts the count again.
    host.clock = 1;
    // This tick finds 1 and leaves 0. The value it found decides, so the overtime count is back to
    // 0 although the clock has run out again.
    tick.OnClockTick();
    EXPECT_EQ(tick.GetOvertimeTicks(), 0);
}

TEST(TrvkClockTickTest, ALookOnUserNeverReportsAndAHiddenOrNegativeClockDoesNothing) {
    FakeClockHost host;
    host.clock = 0;
    host.lookOn = true;
    TrvkClockTick tick(host);
    // Fourteen ticks cover both the 3rd and the 13th, where a player would report. The overtime
    // handler still runs for someone looking on.
    EXPECT_EQ(RunTicks(host, tick, 14), (std::vector<std::string>{"1 overtime"}));

    FakeClockHost hidden;  // GetTurnClock -1: no clock, or hidden
    TrvkClockTick idle(hidden);
    EXPECT_TRUE(RunTicks(hidden, idle, 5).empty());
    // A negative clock must not be taken for one that has run out, so no overtime builds up.
    EXPECT_EQ(idle.GetOvertimeTicks(), 0);
}

TEST(TrvkClockTickTest, TheStartCountdownRunsBetweenGamesForAPlayerAndStaysAtZero) {
    FakeClockHost host;
    host.countdown = kTrvkStartCountdown;
    host.status = 0x2;
    TrvkClockTick tick(host);
    // The 35 ticks outlast the countdown, which then rests at 0 and does not go on to -1, the
    // value for no countdown.
    for (int i = 0; i < 35; ++i) tick.OnClockTick();
    EXPECT_EQ(host.countdown, 0);

    // The two conditions are tried one at a time: first a running game for a player, then a
    // finished game for someone looking on. Either is enough to hold the countdown at 10.
    host.countdown = 10;
    host.status = 0x21;  // a game runs
    tick.OnClockTick();
    EXPECT_EQ(host.countdown, 10);
    host.status = 0x2;
    host.lookOn = true;
    tick.OnClockTick();
    EXPECT_EQ(host.countdown, 10);
}

TEST(TrvkClockTickTest, AutomaticPlayActsEverySecondTickFollowingAndEveryFourthLeading) {
    struct Case {
        int leader;
        bool lookOn;
        int current;
        bool throwAvailable;
        std::vector<std::string> expected;
    };
    // The first two rows differ only in the leader, so they show the pace alone. Each later row
    // changes one condition of the first, and that one change is enough to stop automatic play.
    // The own chair stays 0, which makes current chair 3 another player's turn.
    const std::vector<Case> cases = {
        {1, false, 0, true, {"2 overtime", "4 overtime", "6 overtime", "8 overtime"}},  // following
        {-1, false, 0, true, {"4 overtime", "8 overtime"}},                             // leading
        {1, true, 0, true, {}},                                                         // looking on
        {1, false, 3, true, {}},                                                        // another's turn
        {1, false, 0, false, {}},                                                       // btnThrow hidden
    };
    for (const Case& c : cases) {
        // A fresh host and tick for each case, because the pace depends on ticks counted so far.
        FakeClockHost host;
        // After eight ticks the clock still stands at 92, so an "overtime" entry comes from
        // automatic play and not from a clock that ran out.
        host.clock = 100;
        host.autoPlay = true;
        host.leader = c.leader;
        host.lookOn = c.lookOn;
        host.current = c.current;
        host.throwAvailable = c.throwAvailable;
        TrvkClockTick tick(host);
        EXPECT_EQ(RunTicks(host, tick, 8), c.expected) << "leader " << c.leader << " current " << c.current;
    }
}

TEST(TrvkStatusPictureTest, EachPhaseChoosesItsPicture) {
    using Step = TrvkStatusPicturePlan::Step;
    struct Case {
        uint32_t status;
        int calls;
        bool seatedBanker;
        Step step;
        std::string image;
    };
    // While the status is 0x21 the number of calls picks the image: none yet, or at least one.
    // While it is 0x41 the seat decides instead. Steps that bring no new picture carry an empty
    // image name.
    const std::vector<Case> cases = {
        {0x21, 0, false, Step::FadeIn, "等待玩家叫主"},
        {0x21, 1, false, Step::FadeIn, "等待玩家反主"},
        {0x41, 0, false, Step::FadeIn, "等待庄家扣底"},
        {0x41, 0, true, Step::Hide, ""},  // the banker is shown nothing in his own phase
        {0x101, 0, false, Step::FadeOut, ""},
        {0x2, 0, false, Step::None, ""},
    };
    for (const Case& c : cases) {
        const TrvkStatusPicturePlan plan = PlanTrvkStatusPicture(c.status, c.calls, c.seatedBanker);
        EXPECT_EQ(plan.step, c.step) << std::hex << c.status;
        EXPECT_EQ(plan.image, c.image) << std::hex << c.status;
    }
}

TEST(TrvkStatusPictureTest, ThePointSitsAboveTheOwnHandAndRisesHalfACardOnASmallWorkArea) {
    // x = 10 + 500; y = (700 + 350 - 36 - 132) / 2 + 20 - 20 = 441.
    EXPECT_EQ(TrvkStatusPicturePoint(10, 20, 1000, 700, 36, 132, false), (TrvkPoint{510, 441}));
    // Half of the card height of 132 is 66, and 441 - 66 = 375; x does not move.
    EXPECT_EQ(TrvkStatusPicturePoint(10, 20, 1000, 700, 36, 132, true), (TrvkPoint{510, 375}));
}

// The sprite starts with an image of 240 x 44 and the call's image is 200 x 40, so a change of
// picture shows in its size. Both images are added before anything asks the skin for them.
class TrvkStatusPictureLabTest : public WidgetTest {
protected:
    TrvkStatusPictureLabTest() {
        rig_.AddImage("等待庄家定主", display_test::MakeImage(240, 44, 2));
        rig_.AddImage("等待玩家叫主", display_test::MakeImage(200, 40, 2));
        ImageRef first = rig_.SkinImage("等待庄家定主");
        picture_ = rig_.scene->CreateSprite(&first);
    }
    SpriteObject* picture_ = nullptr;
};

TEST_F(TrvkStatusPictureLabTest, ACallFadesThePictureInInTenStepsThenLoopsAndTrickPlayFadesItOut) {
    ASSERT_NE(picture_, nullptr);
    // The plan chooses the step and the image, and the show function carries them out on the
    // scene. At once the sprite is visible but fully transparent; the fade needs the clock to run.
    ShowTrvkStatusPicture(*rig_.scene, *picture_, PlanTrvkStatusPicture(0x21, 0, false), {400, 300});
    EXPECT_TRUE(picture_->IsShown());
    EXPECT_DOUBLE_EQ(picture_->GetAlpha(), 0);
    EXPECT_DOUBLE_EQ(picture_->GetWidth(), 200);  // the call's picture at its own size
    EXPECT_DOUBLE_EQ(picture_->GetX(), 400);
    // Partway through the ten steps the alpha lies between its ends. After 550 in all the fade is
    // over.
    rig_.Wait(150);
    EXPECT_GT(picture_->GetAlpha(), 0.1);
    EXPECT_LT(picture_->GetAlpha(), 1.0);
    rig_.Wait(400);
    EXPECT_DOUBLE_EQ(picture_->GetAlpha(), 1.0);

    ShowTrvkStatusPicture(*rig_.scene, *picture_, PlanTrvkStatusPicture(0x101, 0, false), {400, 300});
    rig_.Wait(600);
    // A finished fade-out hides the sprite, it does not just leave it transparent.
    EXPECT_FALSE(picture_->IsShown());
}

// The common start for the plan tests: a running game before trick play, outside a silver room.
// The two bases differ, 5 and 300, so the digits tell which one was used. Each test then changes
// only the fields it is about.
TrvkGameInfoState RunningGame() {
    TrvkGameInfoState s;
    s.isRunning = true;
    s.baseScore = 5;
    s.baseSilver = 300;
    s.gameNumber = 1;
    s.ownChair = 2;
    s.bankerChair = 1;
    s.bankerName = "banker";
    return s;
}

TEST(TrvkGameInfoBoardTest, LevelsBelowTwoDrawAsTwoAndTheBankerSideIsMarkedOnceKnown) {
    TrvkGameInfoState s = RunningGame();
    s.levels[0] = 0;
    s.levels[1] = 5;
    // The frame is the level less one, counted from 0. Level 0 is raised to 2 and draws frame 1;
    // level 5 draws frame 4. The sides stand one below the other, at y 30 and 80.
    TrvkGameInfoPlan plan = PlanTrvkGameInfo(s, 20);
    // Game 1 before trick play: the banker is not known yet.
    EXPECT_EQ(plan.images, (std::vector<TrvkGameInfoPlan::Image>{{"bitGameInfoMain2", 1, 27, 30},
                                                                   {"bitGameInfoMain2", 4, 27, 80}}));
    EXPECT_TRUE(plan.bankerName.empty());
    // Outside a silver room the digits are the base score.
    EXPECT_EQ(plan.digits, 5);

    s.levels[1] = 14;  // the ace: the first frame, as level 1
    EXPECT_EQ(PlanTrvkGameInfo(s, 20).images[1].frame, 0);
    // From the second game on the banker counts as known even before trick play. Chair 1 belongs
    // to side 1, so the second picture changes to "bitGameInfoMain1" and the name appears.
    s.gameNumber = 2;  // chair 1's side is the banker's
    plan = PlanTrvkGameInfo(s, 20);
    EXPECT_EQ(plan.images[0].name, "bitGameInfoMain2");
    EXPECT_EQ(plan.images[1].name, "bitGameInfoMain1");
    EXPECT_EQ(plan.bankerName, "banker");
}

TEST(TrvkGameInfoBoardTest, TheDigitsShowThePositiveBaseOfTheRoomAndHideOtherwise) {
    TrvkGameInfoState s = RunningGame();
    s.isSilverRoom = true;
    EXPECT_EQ(PlanTrvkGameInfo(s, 20).digits, 300);
    // A base of 0 gives -1, the plan's value for hidden digits, so no 0 is drawn.
    s.baseSilver = 0;
    EXPECT_EQ(PlanTrvkGameInfo(s, 20).digits, -1);
    // With a positive base again it is now the game not running that hides the digits, and the
    // level pictures go as well.
    s.isRunning = false;
    s.baseSilver = 300;
    const TrvkGameInfoPlan idle = PlanTrvkGameInfo(s, 20);
    EXPECT_EQ(idle.digits, -1);
    EXPECT_TRUE(idle.images.empty());
}

TEST(TrvkGameInfoBoardTest, TheCallsCornersShowInTrickPlayAtMostFourTimes) {
    TrvkGameInfoState s = RunningGame();
    s.trumpSuit = 2;
    s.trumpRank = 14;
    s.lastCallCount = 2;
    EXPECT_EQ(PlanTrvkGameInfo(s, 20).images.size(), 2u);  // not before trick play
    s.isPlaying = true;
    TrvkGameInfoPlan plan = PlanTrvkGameInfo(s, 20);
    // Two level pictures and one corner for each of the two calls. The corners follow them in the
    // list, 20 apart: 50, then 70.
    ASSERT_EQ(plan.images.size(), 4u);
    EXPECT_EQ(plan.images[2], (TrvkGameInfoPlan::Image{"牌角", 26, 50, 75}));  // the ace of hearts
    EXPECT_EQ(plan.images[3].x, 70);
    s.lastCallCount = 1000;  // a notice may store any count
    plan = PlanTrvkGameInfo(s, 20);
    EXPECT_EQ(plan.images.size(), 2u + kTrvkMaxCallCorners);
    // The frame is suit * 13 plus the rank's place, with the ace first: 0 * 13 + 1 for a two, 3 *
    // 13 + 12 = 51 for a king, and 2 * 13 + 0 = 26 for the ace above.
    EXPECT_EQ(TrvkCornerFrame(0, 2), 1);
    EXPECT_EQ(TrvkCornerFrame(3, 13), 51);
}

TEST_F(TrvkStatusPictureLabTest, TheInfoBoardDrawsItsPlanAndShowsTheDigitsOnlyForAPositiveBase) {
    rig_.AddImage("bitGameInfo", display_test::MakeImage(240, 120));
    rig_.AddImage("bitGameInfoMain1", display_test::MakeImage(110, 22, 13));
    rig_.AddImage("bitGameInfoMain2", display_test::MakeImage(110, 22, 13));
    rig_.AddImage("bitGameInfoBaseScore", display_test::MakeImage(12, 16, 10));
    CanvasObject* board = rig_.scene->CreateCanvas(300, 200, 0xFF00FF);
    auto* digits = rig_.scene->AddObject(std::make_unique<NumberDisplay>());
    ASSERT_NE(board, nullptr);
    ASSERT_NE(digits, nullptr);
    digits->CreateDigits("bitGameInfoBaseScore", 1);
    TrvkGameInfoState s = RunningGame();
    s.levels[0] = 3;
    DrawTrvkGameInfo(*rig_.scene, *board, digits, PlanTrvkGameInfo(s, 20));
    EXPECT_TRUE(digits->IsShown());
    EXPECT_EQ(digits->GetValue(), 5);
    // Against the board of no game: the side's level picture at (27, 30) covers the background there only.
    CanvasObject* idle = rig_.scene->CreateCanvas(300, 200, 0xFF00FF);
    // The digits may be null; the board is then drawn without them.
    DrawTrvkGameInfo(*rig_.scene, *idle, nullptr, PlanTrvkGameInfo(TrvkGameInfoState{}, 20));
    // (30, 31) lies inside the level picture that starts at (27, 30). (200, 10) is on the
    // background but right of that picture, which ends at 27 + 110 = 137, so it has to match.
    EXPECT_NE(board->GetPixel(30, 31), idle->GetPixel(30, 31));
    EXPECT_EQ(board->GetPixel(200, 10), idle->GetPixel(200, 10));
    EXPECT_EQ(board->GetPixelAlpha(250, 150), 0u);  // beyond "bitGameInfo": the colour key
    // The digits are visible from the first drawing, so this shows that a plan of -1 hides them
    // again.
    s.baseScore = 0;
    DrawTrvkGameInfo(*rig_.scene, *board, digits, PlanTrvkGameInfo(s, 20));
    EXPECT_FALSE(digits->IsShown());
}

TEST(TrvkStatusPromptTest, TheWarningCarriesTheIdleKickSeconds) {
    EXPECT_EQ(TrvkKickWarning(45),
              "<c=32000,s=200,e=b>注意：如果不在<c=255,s=300,e=b> 45s <c=32000,s=200,e=b>内点开始按钮，"
              "将会被踢出房间!\r\n\r\n");
}

TEST(TrvkStatusPromptTest, TheScoreHistoryIsReadAtItsOffsets) {
    // 1064 bytes is the smallest size accepted; the last total fills its last four bytes, 1060 to
    // 1063.
    std::vector<uint8_t> data(1064, 0);
    // Writes a word at a plain byte offset, apart from the reader's own layout, so a shifted field
    // in the reader shows up.
    const auto put = [&data](size_t at, int32_t v) { std::memcpy(data.data() + at, &v, 4); };
    put(52, 7);
    put(88, 11);                 // chair 0, round 0
    // Each chair has 30 rounds of four bytes, so chair 1 begins at 88 + 120 = 208 and its round 1
    // is at 212.
    put(88 + 4 * 30 + 4, -3);    // chair 1, round 1
    // 119 = 3 * 30 + 29, the last round of the last chair.
    put(88 + 4 * 119, 99);       // chair 3, round 29
    put(1048 + 12, 250);         // chair 3's total
    TrvkScoreHistory history;
    ASSERT_TRUE(ReadTrvkScoreHistory(data.data(), data.size(), history));
    EXPECT_EQ(history.roundCount, 7);
    EXPECT_EQ(history.rounds[0][0], 11);
    EXPECT_EQ(history.rounds[1][1], -3);
    EXPECT_EQ(history.rounds[3][29], 99);
    EXPECT_EQ(history.totals[3], 250);
    // One byte short would cut chair 3's total, so the whole record is refused.
    EXPECT_FALSE(ReadTrvkScoreHistory(data.data(), 1063, history));
    // A null pointer is refused even with a length that would do.
    EXPECT_FALSE(ReadTrvkScoreHistory(nullptr, 2000, history));
}

TEST(TrvkStatusPromptTest, StartButtonSloganAndCountdownShareOnePlacement) {
    EXPECT_EQ(TrvkStartButtonPoint(10, 20, 1000, 700, 36, true), (TrvkPoint{676, 549}));
    EXPECT_EQ(TrvkStartButtonPoint(10, 20, 1000, 700, 36, false), (TrvkPoint{510, 545}));
    // The slogan keeps the button's x of 510 and stands 41 below it, at 545 + 41 = 586.
    EXPECT_EQ(TrvkSloganPoint(10, 20, 1000, 700, 36, false, 36), (TrvkPoint{510, 586}));
    // The countdown is placed from the button's point alone: 90 to its right, at the same height.
    // Moving the button therefore moves it too.
    EXPECT_EQ(TrvkCountdownPoint({510, 545}), (TrvkPoint{600, 545}));
}

}  // namespace
