// The game start's decisions: the opening chat line, dropped and returning
// players, the in-game buttons, the own turn's buttons and the boards a
// round reset clears.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cardgame/ui/SeatMap.h"
#include "game/ui/TrvkGameStart.h"

namespace {

// The facts are built up in one object and never cleared, so each step also proves which fact
// wins: a replay over a knockout round, and a knockout round over the room's base.
TEST(TrvkGameStartTest, TheOpeningLineNamesTheBaseOfTheRoomOrTheKnockoutRound) {
    TrvkGameStartFacts f;
    f.gameNumber = 1;
    f.baseScore = 5;
    f.baseSilver = 200;
    EXPECT_EQ(TrvkGameStartLine(f), "\r\n<size=12>【第1局】基础分：<c=255>5<>分\r\n");
    // The silver flag swaps both the label and the number: 200 from baseSilver instead of 5 from
    // baseScore.
    f.isSilverRoom = true;
    EXPECT_EQ(TrvkGameStartLine(f), "\r\n<size=12>【第1局】基础银：<c=255>200<>两\r\n");
    f.isMatch = true;  // a match without a knockout round keeps the base line
    EXPECT_EQ(TrvkGameStartLine(f), "\r\n<size=12>【第1局】基础银：<c=255>200<>两\r\n");
    // The round number is written as a Chinese numeral, 3 becoming 三, and the game number and base
    // drop out of the line.
    f.knockoutRound = 3;
    EXPECT_EQ(TrvkGameStartLine(f), " <c=255><size=16>淘汰赛第三轮\r\n");
    f.isReplay = true;
    EXPECT_EQ(TrvkGameStartLine(f), "");
}

TEST(TrvkGameStartTest, ADroppedOwnPlayerAsksForTheTableAndOthersAreMarked) {
    EXPECT_EQ(PlanTrvkPlayerOffline(true, false, 2, 2), TrvkOfflineAction::SendResync);
    EXPECT_EQ(PlanTrvkPlayerOffline(true, false, 1, 2), TrvkOfflineAction::MarkBoard);
    EXPECT_EQ(PlanTrvkPlayerOffline(true, true, 2, 2), TrvkOfflineAction::MarkBoard);  // looking on
    // With the first flag false nothing happens, even when the two chairs are equal, which asked
    // for a resync above.
    EXPECT_EQ(PlanTrvkPlayerOffline(false, false, 2, 2), TrvkOfflineAction::None);
    // Only the first word is the chair, so the 99 after it must not matter. Three bytes cannot
    // hold that word, and the answer is then -1.
    const int32_t back[2] = {3, 99};
    EXPECT_EQ(TrvkPlayerBackChair(reinterpret_cast<const uint8_t*>(back), sizeof back), 3);
    EXPECT_EQ(TrvkPlayerBackChair(reinterpret_cast<const uint8_t*>(back), 3), -1);
}

TEST(TrvkGameStartTest, InGameButtonsFollowTheUserAndThePhase) {
    using C = TrvkButtonChange;
    TrvkGameButtonsFacts player;
    // Outside trick play only the result button is shown.
    EXPECT_EQ(PlanTrvkGameButtons(player, true), (TrvkGameButtons{C::Keep, C::Show, C::Keep, C::Keep, C::Keep, C::Keep}));
    // Hiding does not mirror showing: outside trick play only one button is shown, but five are
    // hidden, so those shown during play cannot be left behind when it ends.
    EXPECT_EQ(PlanTrvkGameButtons(player, false), (TrvkGameButtons{C::Keep, C::Hide, C::Hide, C::Hide, C::Hide, C::Hide}));
    player.isPlaying = true;
    EXPECT_EQ(PlanTrvkGameButtons(player, true), (TrvkGameButtons{C::Keep, C::Show, C::Show, C::Show, C::Show, C::Keep}));
    // The card counter needs its own flag besides trick play.
    player.isCardCounterEnabled = true;
    EXPECT_EQ(PlanTrvkGameButtons(player, true).cardCounter, C::Show);

    TrvkGameButtonsFacts watcher;
    watcher.isLookOn = true;
    EXPECT_EQ(PlanTrvkGameButtons(watcher, true), (TrvkGameButtons{C::Show, C::Keep, C::Keep, C::Keep, C::Keep, C::Keep}));
    watcher.isRunning = watcher.isOwnMarked = true;  // the watched hand was shown
    EXPECT_EQ(PlanTrvkGameButtons(watcher, true).askCardView, C::Hide);
    TrvkGameButtonsFacts replay;
    replay.isReplay = true;
    // A replay gets the default plan even when the call asks to hide.
    EXPECT_EQ(PlanTrvkGameButtons(replay, false), TrvkGameButtons{});
}

TEST(TrvkGameStartTest, TheOwnTurnGetsTheButtonsOfThePhase) {
    using B = TrvkTurnButtons;
    struct Case {
        uint32_t status;
        bool remind;
        B buttons;
    };
    // Status 0x101 appears twice because the remind flag matters there: it turns Throw into
    // ThrowAndRemind.
    for (const Case& c : std::vector<Case>{{0x2, false, B::Start}, {0x21, false, B::None}, {0x11, false, B::None},
                                           {0x41, false, B::Bury}, {0x101, false, B::Throw},
                                           {0x101, true, B::ThrowAndRemind}}) {
        EXPECT_EQ(PlanTrvkTurnButtons(false, false, true, c.status, c.remind), (TrvkTurnPlan{true, c.buttons}))
            << std::hex << c.status;
    }
    // When it is not the own turn the plan's first field turns false, but the buttons are still
    // chosen from the status.
    EXPECT_EQ(PlanTrvkTurnButtons(false, false, false, 0x101, false), (TrvkTurnPlan{false, B::Throw}));
    EXPECT_EQ(PlanTrvkTurnButtons(false, true, true, 0x2, false), TrvkTurnPlan{});  // never for a look-on user
    EXPECT_EQ(PlanTrvkTurnButtons(true, false, true, 0x2, false), TrvkTurnPlan{});
}

// Seats count from the own one, so seat 0 is left out and the result needs no chair number.
TEST(TrvkGameStartTest, ARoundResetKeepsTheOwnBoardWhateverTheOwnChair) {
    const std::vector<int> seats = TrvkSeatsToClearOnRoundReset(4);
    EXPECT_EQ(seats, (std::vector<int>{1, 2, 3}));
    // With own chair 2 the cleared boards show chairs 3, 0 and 1: never chair 2.
    std::vector<int> chairs;
    // With own chair 2 of 4, seat 1 gives chair 3, seat 2 wraps round to chair 0 and seat 3 gives
    // chair 1.
    for (int seat : seats) chairs.push_back(SeatToChair(seat, 2, 4));
    EXPECT_EQ(chairs, (std::vector<int>{3, 0, 1}));
}

}  // namespace
