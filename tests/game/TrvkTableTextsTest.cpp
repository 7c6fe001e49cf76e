/*
 * Checks the table view's free text and lookup functions by plain calls, with no scene or app
 * behind them.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/ui/TrvkTableTexts.h"

namespace {

TEST(TrvkTableTexts, TurnEventOfATableStatus) {
    struct Case {
        uint32_t status;
        uint32_t event;
    };
    // 0x40000 makes no difference here: 0x10 and 0x2 give the same event with or without it. 0x1
    // alone gives 0, while 0x101 is the play turn.
    const Case cases[] = {
        {0x10, TRVK_EVENT_BID_TURN},
        {0x40010, TRVK_EVENT_BID_TURN},
        {0x2, TRVK_EVENT_TRUMP_TURN},
        {0x40002, TRVK_EVENT_TRUMP_TURN},
        {0x20, TRVK_EVENT_TRUMP_TURN},
        {0x40, TRVK_EVENT_BANKER_TURN},
        {0x101, TRVK_EVENT_PLAY_TURN},
        {0x1, 0},
        {0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(GetTurnEvent(c.status), c.event) << std::hex << c.status;
}

TEST(TrvkTableTexts, LayoutAndShuffleByWidth) {
    // Both limits are exclusive: 1400 is still small and 1600 still takes the plain image.
    EXPECT_EQ(IsLargeLayoutWidth(1400), 0);
    EXPECT_EQ(IsLargeLayoutWidth(1401), 1);
    EXPECT_EQ(std::string(ShuffleImageName(1600)), "animation_shuffle");
    EXPECT_EQ(std::string(ShuffleImageName(1601)), "放大版_animation_shuffle");
}

TEST(TrvkTableTexts, TrumpTurnedNamesTheCallerOrTheSystem) {
    // Chairs count from 0, so banker 2 reads P3 and caller 1 reads P2.
    const auto name = [](int chair) { return "P" + std::to_string(chair + 1); };
    TrumpTurnedNotice turned{};
    turned.banker = 2;
    turned.caller = 1;
    turned.isPlayerCall = 0;
    EXPECT_EQ(FormatTrumpTurned(turned, name), "翻主：<c=255>系统\r\n<c=0>坐庄：<c=255>P3\r\n");
    turned.isPlayerCall = 1;
    EXPECT_EQ(FormatTrumpTurned(turned, name), "翻主：<c=255>P2\r\n<c=0>坐庄：<c=255>P3\r\n");
}

TEST(TrvkTableTexts, ScoreDigits) {
    EXPECT_EQ(FormatScoreDigits(20), "+20");
    EXPECT_EQ(FormatScoreDigits(5), "+5");
}

}  // namespace
