// The turn clock and automatic play at the game's table, in the lab rig on
// the manual clock: where the clock stands, the seconds of each phase, the
// one repeating tick, the countdowns and overtime reports the tick drives,
// the pace of automatic play, the switch requests and the server's
// confirmations with the re-enable lock, and the first turn after the trump
// is turned.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cardgame/ui/PlayerBoard.h"
#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/NumberDisplay.h"
#include "frame/ui/GameFrame.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkCardSprite.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkTableView.h"
#include "game/ui/TrvkTurnClock.h"
#include "platform/Clock.h"
#include "tests/engine/tools/ZentrixLabFixture.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"
#include "tests/game/CardImages.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game_test::kOwnChair;

constexpr char kOnText[] = " <m=vm系统通知> #r游戏托管已启动,单击鼠标解除!\r\n";
constexpr char kOffText[] = " <z=vm系统通知> #b游戏托管已解除!\r\n";

TEST(TrvkClockPointTest, EachSeatAndTheOwnSeatsTurnPlaceTheClock) {
    // W 1000, H 700, s1 (own card height) 110, s2 (board height) 36.
    struct Case {
        const char* label;
        int seat;
        TrvkClockSeat own;
        TrvkPoint expected;
    };
    // With these sizes y0 is 498, the height of the own seat's clock in an ordinary work area.
    const int y0 = 700 - 110 - 36 - 48 - 8;
    // Going by the labels, the five flags are look-on, trick play, leading, remind button and
    // small work area. A follower with the remind button gets x 340 instead of 420, and a look-on
    // user gets 500 whatever the button flag says. The small work area lifts the clock by 55, to
    // 443, except for a player in trick play.
    const Case cases[] = {
        {"left", 1, {}, {180, 350 - 8}},
        {"top", 2, {}, {500, 180 - 8}},
        {"right", 3, {}, {820, 350 - 8}},
        {"own before trick play", 0, {}, {420, y0}},
        {"own leading", 0, {false, true, true, true, false}, {420, y0}},
        {"own following with the remind button", 0, {false, true, false, true, false}, {340, y0}},
        {"own following without it", 0, {false, true, false, false, false}, {420, y0}},
        {"look-on", 0, {true, true, false, true, false}, {500, y0}},
        {"small work area before trick play", 0, {false, false, false, false, true}, {420, y0 - 55}},
        {"small work area in trick play", 0, {false, true, true, false, true}, {420, y0}},
        {"small work area, look-on", 0, {true, true, false, false, true}, {500, y0 - 55}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(TrvkClockPoint(c.seat, 1000, 700, 110, 36, c.own), c.expected);
    }
}

TEST(TrvkTurnSecondsTest, EachStatusGivesItsWait) {
    const TrvkTurnWaits waits{11, 22, 33, 44};
    // Where two phase bits meet, one outranks the other: 0x31 holds 0x10 and 0x20 and waits 11
    // like 0x11, and 0x141 holds 0x40 and 0x100 and waits 33 like 0x41. A status with none of
    // these bits gets 30 seconds.
    const std::pair<uint32_t, int> cases[] = {{0x11, 11}, {0x31, 11}, {0x21, 22}, {0x41, 33}, {0x141, 33},
                                              {0x101, 44}, {0x2, 30},  {0x1, 30},  {0, 30}};
    for (const auto& [status, seconds] : cases) EXPECT_EQ(TrvkTurnSeconds(status, waits), seconds) << status;
}

// The frame whose rectangle is the main game's, and which records its animation.
class FakeFrame final : public CGameFrame {
public:
    // Stores the flag in place of running the animation, so the last state asked for is at the
    // back of the list.
    void ShowAutoPlayAnimation(int on) override { animation.push_back(on); }
    std::vector<int> animation;
};

class ClockApp final : public game_test::TestTrvkApp {
public:
    ClockApp() {
        for (int chair = 0; chair < 4; ++chair) ChairUser(chair).userId = 500 + chair;
    }
    void SetLookOn(int on) { isLookOn_ = on; }
    CGameFrame* GetGameFrame() override { return &frame; }
    FakeFrame frame;
};

// Keeps the real clock and automatic play logic but cuts off its outlets: sends, chat text, passes
// and overtime plays are recorded here and go no further. OnEvent and OnClockTick record too, but
// still run the base.
class ClockView final : public CTrvkTableView {
public:
    explicit ClockView(CGameApp& app) : app_(app) {}
    // The event is logged before the base handles it, so the stored tick is the arrival time and
    // nothing the handler does can change it.
    int OnEvent(const EngineMessage& message) override {
        events.push_back({message.code, platform::TickCountMs()});
        return CTrvkTableView::OnEvent(message);
    }
    // The word stays -1 unless the payload is exactly four bytes, the size of a request that
    // carries just a chair number.
    void SendGameData(int32_t subId, const void* data, int length) override {
        int32_t word = -1;
        if (data != nullptr && length == 4) std::memcpy(&word, data, 4);
        sent.push_back({subId, word});
    }
    void AddChatText(const char* text) override { chat += text; }
    void OnPlayOvertime() override { playOvertimes.push_back(ticks); }
    void SetPassButton(ButtonControl* button) { buttons_.bidPass = button; }
    // The order matters: the count goes up before the base runs, so a play that the second tick
    // drives is stored by OnPlayOvertime as 2, and the clock is read afterwards, so clockValues
    // holds what each tick left.
    void OnClockTick() override {
        ++ticks;
        CTrvkTableView::OnClockTick();
        clockValues.push_back(Clock()->GetValue());
    }
    void PassBid() override { ++passes; }
    int Count(uint32_t code) const {
        int n = 0;
        for (const auto& e : events) n += e.first == code ? 1 : 0;
        return n;
    }
    std::vector<int32_t> SentIds() const {
        std::vector<int32_t> ids;
        for (const auto& s : sent) ids.push_back(s.first);
        return ids;
    }

    std::vector<std::pair<uint32_t, uint32_t>> events;  // code, tick
    std::vector<std::pair<int32_t, int32_t>> sent;      // sub-id, first payload word
    std::vector<int> clockValues;                       // after each tick
    std::vector<int> playOvertimes;                     // the ticks that played
    std::string chat;
    int ticks = 0;
    int passes = 0;

protected:
    CGameApp* App() override { return &app_; }

private:
    CGameApp& app_;
};

class TrvkTurnClockTest : public WidgetTest {
protected:
    // The images and the status are in place before the view is built on them. The frame and the
    // view share one rectangle of 1000 by 700, which is why the tests below expect the table's
    // centre at 500, 350.
    TrvkTurnClockTest() {
        game_test::AddCardImages(rig_);
        for (const char* name : {"btnThrow", "btn_LastThrow", "btn_KanFen", "btn_StartGame", "btn_AutoPlay",
                                 "btn_CancelAutoPlay", "PlayerBoardSmall", "等待玩家叫主", "等待玩家反主", "等待庄家定主"}) {
            rig_.AddImage(name, lab::MakeButtonImage(40, 20));
        }
        Data().SetStatus(0x101);
        // The scene takes ownership of the view; view_ only borrows it.
        view_ = rig_.scene->AddObject(std::make_unique<ClockView>(app_));
        const Rect rect{0, 0, 1000, 700};
        app_.frame.SetRect(&rect);
        view_->SetRect(&rect);
        view_->Buttons().throwCards->Show();
        view_->RefreshPlayerBoards();
        Settle();
        view_->sent.clear();  // the rebuild's resync
    }
    CTrvkGameData& Data() { return app_.GameData(); }
    // A posted event arrives on the turn after its time: n ticks, not n + 1.
    void Ticks(int n) { rig_.Wait(1000 * n + 5, 1); }
    CPlayerBoard* OwnBoard() { return view_->SeatBoard(0); }
    // Hands the server's answer straight to the view with a four-byte chair number as its payload,
    // so a test can confirm a switch that was never requested.
    void Confirm(int32_t subId, int32_t chair) {
        view_->OnGameDataA(subId, reinterpret_cast<const uint8_t*>(&chair), sizeof chair);
    }
    // The message carries the address of a local InputState. That works because OnEvent is called
    // directly; a posted message would arrive after the local is gone. A hovered id of 0 means the
    // bare table.
    void PressTable(uint32_t hovered) {
        InputState input;
        const Rect area = GetMainGameRect();
        input.x = area.left + 5;
        input.y = area.top + 5;
        input.hovered = hovered;
        view_->OnEvent(EngineMessage(view_->GetId(), TABLE_EVENT_TABLE_PRESS, 0, reinterpret_cast<uintptr_t>(&input)));
    }

    testing_support::ScopedGameCardCallbacks callbacks_;
    ClockApp app_;
    ClockView* view_ = nullptr;
};

TEST_F(TrvkTurnClockTest, StartingTheClockTwiceLeavesOneRepeatOfASecond) {
    view_->StartClock();
    const uint64_t first = view_->ClockActionId();
    view_->StartClock();
    // A new action id shows that the second start replaced the first repeat. With both left
    // running, the three seconds below would bring six ticks.
    EXPECT_NE(view_->ClockActionId(), first);
    EXPECT_TRUE(view_->Clock()->IsShown());
    view_->events.clear();
    Ticks(3);
    EXPECT_EQ(view_->Count(TABLE_EVENT_CLOCK_TICK), 3);
    view_->StopClock();
    EXPECT_FALSE(view_->Clock()->IsShown());
    // Hiding the clock is not enough: two more seconds must add no tick to the three already
    // counted.
    Ticks(2);
    EXPECT_EQ(view_->Count(TABLE_EVENT_CLOCK_TICK), 3);
}

TEST_F(TrvkTurnClockTest, AClockAtThreeCountsDownThenRunsOvertimeOnceAndReportsOnTheThirdOfEachTen) {
    // Both rounds share one view, so the records are emptied and the clock is restarted in each.
    // The look-on round must show the same countdown while sending nothing.
    for (const int lookOn : {0, 1}) {
        SCOPED_TRACE(lookOn);
        app_.SetLookOn(lookOn);
        Data().SetStatus(0x21);
        view_->sent.clear();
        view_->clockValues.clear();
        view_->StartClock();
        view_->MoveClockToChair(1, 3);
        // Three ticks take the clock from 3 to 0 and 23 more pass at 0, which is just enough to
        // reach the third report.
        Ticks(26);
        const std::vector<int> first(view_->clockValues.begin(), view_->clockValues.begin() + 4);
        EXPECT_EQ(first, (std::vector<int>{2, 1, 0, 0}));
        // The calling overtime (its window's end) once, the reports on the
        // 3rd, 13th and 23rd tick at 0; nothing from a look-on user.
        std::vector<int32_t> expected;
        if (lookOn == 0) expected = {TRVK_SUB_DEAL_DONE, TRVK_SUB_OVERTIME, TRVK_SUB_OVERTIME, TRVK_SUB_OVERTIME};
        EXPECT_EQ(view_->SentIds(), expected);
        view_->StopClock();
    }
}

TEST_F(TrvkTurnClockTest, TheStartCountdownRunsFromThirtyBetweenGamesAndStaysAtZero) {
    Data().SetStatus(0x2);
    view_->ShowStartPrompt();
    ASSERT_NE(view_->StartCountdown(), nullptr);
    EXPECT_EQ(view_->StartCountdown()->GetValue(), 30);
    EXPECT_TRUE(view_->StartCountdown()->IsShown());
    view_->StartClock();
    Ticks(10);
    EXPECT_EQ(view_->StartCountdown()->GetValue(), 20);
    // With the ten ticks above this makes 35, five more than the countdown holds, so a value
    // running below zero would show.
    Ticks(25);
    EXPECT_EQ(view_->StartCountdown()->GetValue(), 0);
    // Not during a game.
    view_->ShowStartPrompt();
    // The prompt shown again has put the countdown back to 30, and the three ticks under a game's
    // status must not lower it.
    Data().SetStatus(0x101);
    Ticks(3);
    EXPECT_EQ(view_->StartCountdown()->GetValue(), 30);
}

TEST_F(TrvkTurnClockTest, AutomaticPlayPlaysEverySecondTickFollowingAndEveryFourthLeading) {
    struct Case {
        int playsInTrick;
        std::vector<int> played;
    };
    // One play already in the trick makes the user a follower, none makes the user the leader.
    // Eight ticks therefore hold four plays in the first case and two in the second.
    for (const Case& c : {Case{1, {2, 4, 6, 8}}, Case{0, {4, 8}}}) {
        SCOPED_TRACE(c.playsInTrick);
        Data().GetTableRecord().playsInTrick = c.playsInTrick;
        Data().GetTableRecord().trickChairs[0] = 1;
        view_->StartClock();
        // Sixty seconds outlast the eight ticks, so the plays recorded come from automatic play
        // and not from a clock that ran down.
        view_->MoveClockToChair(kOwnChair, 60);
        // The confirmation has to follow StartClock, which switches automatic play off.
        Confirm(CARD_SUB_AUTOPLAY_ON, kOwnChair);
        ASSERT_EQ(view_->IsAutoPlay(), 1);
        view_->ticks = 0;
        view_->playOvertimes.clear();
        Ticks(8);
        EXPECT_EQ(view_->playOvertimes, c.played);
        view_->StopClock();
    }
    // Another chair's turn: nothing is played for the user.
    view_->StartClock();
    view_->MoveClockToChair(1, 60);
    Confirm(CARD_SUB_AUTOPLAY_ON, kOwnChair);
    view_->playOvertimes.clear();
    Ticks(8);
    EXPECT_TRUE(view_->playOvertimes.empty());
}

TEST_F(TrvkTurnClockTest, TheClockGoesToTheChairsBoardOrTheCentreForNoChairOrABadOne) {
    view_->StartClock();
    view_->MoveClockToChair(1, 25);
    const TrvkPoint at = view_->GetClockPoint(view_->ChairToSeat(1), true);
    EXPECT_EQ(view_->Clock()->GetX(), at.x);
    EXPECT_EQ(view_->Clock()->GetY(), at.y);
    EXPECT_EQ(view_->Clock()->GetValue(), 25);
    // Moving the clock also moves the turn: the game data takes the chair and stores the seconds
    // in that chair's block, and of the four boards only that chair's carries the turn flag.
    EXPECT_EQ(Data().GetCurrentChair(), 1);
    EXPECT_EQ(Data().GetTableRecord().chairBlocks[1].zero0, 25);
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(view_->Board(seat)->GetTurnFlag(), seat == view_->ChairToSeat(1) ? 1 : 0) << seat;
    }
    // The numbers lie on both sides of the valid chairs 0 to 3, with 4 the first one past the end.
    // Each sends the clock to the centre and still sets the 30 seconds, but the current chair
    // stays at the 1 set just before.
    for (const int chair : {-1, 7, 4, -5}) {
        SCOPED_TRACE(chair);
        view_->MoveClockToChair(1, 25);
        view_->MoveClockToChair(chair, 30);
        EXPECT_EQ(view_->Clock()->GetValue(), 30);
        EXPECT_EQ(view_->Clock()->GetX(), 500);
        EXPECT_EQ(view_->Clock()->GetY(), 350);
        EXPECT_EQ(Data().GetCurrentChair(), 1);
    }
    // A negative count keeps the value shown.
    view_->MoveClockToChair(3, -1);
    // The 30 is left over from the last round of the loop; chair 3 is valid, so it is the count of
    // -1 that is passed over.
    EXPECT_EQ(view_->Clock()->GetValue(), 30);
}

TEST_F(TrvkTurnClockTest, TheSwitchOnlyAsksAndTheServersAnswerSwitchesWithTheNoticeAndMarks) {
    // The short wait lets the click reach the view. The click may only send a request, so the
    // state and the button's picture stay as they were until the confirmation below.
    view_->Buttons().autoPlay->SendClick();
    rig_.Wait(10);
    ASSERT_EQ(view_->sent.size(), 1u);
    EXPECT_EQ(view_->sent[0], std::make_pair(CARD_SUB_AUTOPLAY_ON, static_cast<int32_t>(kOwnChair)));
    EXPECT_EQ(view_->IsAutoPlay(), 0);
    EXPECT_STREQ(view_->AutoPlayPicture(), "btn_AutoPlay");

    Confirm(CARD_SUB_AUTOPLAY_ON, kOwnChair);
    EXPECT_EQ(view_->IsAutoPlay(), 1);
    EXPECT_STREQ(view_->AutoPlayPicture(), "btn_CancelAutoPlay");
    ASSERT_FALSE(app_.frame.animation.empty());
    EXPECT_EQ(app_.frame.animation.back(), 1);
    EXPECT_EQ(OwnBoard()->GetAutoPlayFlag(), 1);
    EXPECT_EQ(view_->chat, kOnText);

    // A press on an object is the object's; a press on the bare table asks off.
    PressTable(view_->Buttons().autoPlay->GetId());
    EXPECT_EQ(view_->sent.size(), 1u);
    PressTable(0);
    ASSERT_EQ(view_->sent.size(), 2u);
    EXPECT_EQ(view_->sent[1], std::make_pair(CARD_SUB_AUTOPLAY_OFF, static_cast<int32_t>(kOwnChair)));
    // The off request waits for the server as well, so automatic play is still on here.
    EXPECT_EQ(view_->IsAutoPlay(), 1);

    view_->chat.clear();
    Confirm(CARD_SUB_AUTOPLAY_OFF, kOwnChair);
    // The lock runs from the moment the confirmation is handled, so the time is read before the
    // manual clock moves again.
    const uint32_t off = view_->GetTime();
    EXPECT_EQ(view_->AutoPlayOffTime(), off);
    EXPECT_EQ(view_->IsAutoPlay(), 0);
    EXPECT_EQ(OwnBoard()->GetAutoPlayFlag(), 0);
    EXPECT_EQ(view_->chat, kOffText);
    // A press on the table while off asks nothing.
    PressTable(0);
    EXPECT_EQ(view_->sent.size(), 2u);

    // The lock: whole seconds left plus one, never 0.
    struct Case {
        uint32_t afterMs;
        const char* shown;  // null: the request goes
    };
    // The lock lasts 5000 ms. At 3200 ms, 1800 are left, which is one whole second plus one, shown
    // as 2; at 4000 ms exactly one second is left and it also shows 2. At 4999 ms the whole
    // seconds are 0, so it shows 1.
    const Case cases[] = {{1, "5"}, {3200, "2"}, {4000, "2"}, {4999, "1"}, {5000, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.afterMs);
        // Each wait is the distance from now to a fixed time after off, so the cases must stay in
        // ascending order: the second one waits 3199 ms, not 3200.
        rig_.Wait(off + c.afterMs - view_->GetTime(), 1);
        ASSERT_EQ(view_->GetTime(), off + c.afterMs);
        view_->chat.clear();
        const size_t before = view_->sent.size();
        view_->ToggleAutoPlay();
        if (c.shown != nullptr) {
            EXPECT_EQ(view_->chat, std::string(" <z=vm系统通知> #b您还需要") + c.shown + "秒才能再次开启托管功能!\r\n");
            EXPECT_EQ(view_->sent.size(), before);
        } else {
            EXPECT_TRUE(view_->chat.empty());
            ASSERT_EQ(view_->sent.size(), before + 1);
            EXPECT_EQ(view_->sent.back().first, CARD_SUB_AUTOPLAY_ON);
        }
    }
}

TEST_F(TrvkTurnClockTest, AnotherChairsOrALookOnUsersConfirmationOnlyMarksTheBoard) {
    Confirm(CARD_SUB_AUTOPLAY_ON, 1);
    EXPECT_EQ(view_->IsAutoPlay(), 0);
    EXPECT_EQ(view_->Board(view_->ChairToSeat(1))->GetAutoPlayFlag(), 1);
    // For a look-on user even a confirmation for the own chair changes just the board's mark: no
    // switch, no notice and, after the off below, no start time for the lock.
    app_.SetLookOn(1);
    Confirm(CARD_SUB_AUTOPLAY_ON, kOwnChair);
    EXPECT_EQ(view_->IsAutoPlay(), 0);
    EXPECT_TRUE(view_->chat.empty());
    EXPECT_EQ(OwnBoard()->GetAutoPlayFlag(), 1);
    Confirm(CARD_SUB_AUTOPLAY_OFF, kOwnChair);
    EXPECT_EQ(view_->AutoPlayOffTime(), 0u);
    EXPECT_EQ(OwnBoard()->GetAutoPlayFlag(), 0);
    // A short payload and other sub-ids change nothing.
    view_->OnGameDataA(CARD_SUB_AUTOPLAY_ON, nullptr, 0);
    view_->OnGameDataA(19840331, nullptr, 0);
    // The mark was already 0, so an on message accepted without its chair number would show here
    // as 1.
    EXPECT_EQ(OwnBoard()->GetAutoPlayFlag(), 0);
}

// Starting the clock clears the state and the board's mark locally. Unlike a confirmed switch-off
// it sends nothing and leaves the off time at 0.
TEST_F(TrvkTurnClockTest, TheClockForcesAutomaticPlayOffWithoutARequest) {
    Confirm(CARD_SUB_AUTOPLAY_ON, kOwnChair);
    view_->StartClock();
    EXPECT_EQ(view_->IsAutoPlay(), 0);
    EXPECT_EQ(OwnBoard()->GetAutoPlayFlag(), 0);
    EXPECT_EQ(view_->AutoPlayOffTime(), 0u);
    EXPECT_EQ(view_->sent.size(), 0u);
}

TEST_F(TrvkTurnClockTest, OvertimeInTheAuctionPassesOnlyOnTheOwnTurnWithThePassButtonShown) {
    Data().SetStatus(0x11);
    // The button pointer has not been set yet, so this call checks that overtime copes with its
    // absence.
    view_->OnOvertime();  // no pass button
    auto* pass = view_->CreateImageButton("btn_AutoPlay", CARD_BUTTON_PASS_BID, nullptr, 1, nullptr, nullptr);
    view_->SetPassButton(pass);
    pass->Show();
    // The info value names the chair whose bid it is. With the button shown but chair 1 to bid, no
    // pass may follow.
    Data().SetInfoValue(1);
    view_->OnOvertime();
    EXPECT_EQ(view_->passes, 0);
    Data().SetInfoValue(kOwnChair);
    view_->OnOvertime();
    EXPECT_EQ(view_->passes, 1);
    // From here one condition is broken at a time, first the button hidden and then the user
    // looking on, so the count has to stay at 1.
    pass->Hide();
    view_->OnOvertime();
    app_.SetLookOn(1);
    pass->Show();
    view_->OnOvertime();
    EXPECT_EQ(view_->passes, 1);
    EXPECT_TRUE(view_->sent.empty());
}

TEST_F(TrvkTurnClockTest, TheTurnedTrumpEndsTheCallingAndThePlayTurnPutsTheClockAtTheBanker) {
    Data().SetStatus(0x21);
    Data().GetTableRecord().header.firstPlayWait = 20;
    view_->ShowTrumpBoxTurn();
    DealCallMessage call{};
    call.chair = 1;
    call.suit = 2;
    call.count = 2;
    call.value = Data().GetDealTrumpRank();
    call.words7[0] = 1;
    view_->OnTrumpCallShown(call);
    // The call card and the status picture are checked as shown first; otherwise finding them gone
    // after the turn would prove nothing.
    ASSERT_EQ(view_->CallCard(0)->TrvkFields().state, SPRITE_SHOWN);
    view_->ShowStatusText();
    ASSERT_NE(view_->StatusPicture(), nullptr);
    EXPECT_TRUE(view_->StatusPicture()->IsShown());
    TrumpTurnedNotice turned{};
    turned.banker = 3;
    // No chair called this trump, so the turn must clear the table and start play without a
    // caller.
    turned.caller = -1;
    turned.suit = 2;
    turned.isPlayerCall = 0;
    // The game data takes the notice before the view does, so the two agree when the view acts on
    // it.
    Data().SetTrumpTurned(turned);
    view_->events.clear();
    const uint32_t at = platform::TickCountMs();
    view_->OnTrumpTurned(turned);
    for (int i = 0; i < kTrvkCallSprites; ++i) EXPECT_EQ(view_->CallCard(i)->TrvkFields().state, SPRITE_FREE) << i;
    EXPECT_FALSE(view_->CallBox()->IsShown());
    EXPECT_FALSE(view_->StatusPicture()->IsShown());
    // Long enough for the play turn due after 500 ms, yet too short for a first clock tick after
    // it, so the clock still shows the full wait below.
    rig_.Wait(600, 1);
    ASSERT_EQ(view_->Count(TABLE_EVENT_PLAY_TURN), 1);
    for (const auto& [code, tick] : view_->events) {
        if (code == TABLE_EVENT_PLAY_TURN) {
            // The play turn is posted with a delay of 500 ms, and the one extra millisecond allows
            // for an event arriving on the turn after its time.
            EXPECT_GE(tick - at, 500u);
            EXPECT_LE(tick - at, 501u);
        }
    }
    const TrvkPoint banker = view_->GetClockPoint(view_->ChairToSeat(3), true);
    EXPECT_EQ(view_->Clock()->GetX(), banker.x);
    EXPECT_EQ(view_->Clock()->GetY(), banker.y);
    EXPECT_EQ(view_->Clock()->GetValue(), Data().GetPlayWaitSeconds());
    EXPECT_TRUE(view_->Clock()->IsShown());
    EXPECT_EQ(Data().GetCurrentChair(), 3);
}

}  // namespace
