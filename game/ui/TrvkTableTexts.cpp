/*
 * Pure helpers that turn a status word into a turn event, a screen width into an image name, and
 * notices or points into display text.
 */
#include "game/ui/TrvkTableTexts.h"

#include <cstdio>

// The first matching bit wins, so the order of tests matters: status 0x110 gives the bid turn, not
// the play turn.
uint32_t GetTurnEvent(uint32_t tableStatus) {
    if (tableStatus & 0x10) return TRVK_EVENT_BID_TURN;
    if (tableStatus & (0x2 | 0x20)) return TRVK_EVENT_TRUMP_TURN;
    if (tableStatus & 0x40) return TRVK_EVENT_BANKER_TURN;
    if (tableStatus & 0x100) return TRVK_EVENT_PLAY_TURN;
    return 0;
}

const char* ShuffleImageName(int screenWidth) {
    return screenWidth >= 1601 ? "放大版_animation_shuffle" : "animation_shuffle";
}

std::string FormatTrumpTurned(const TrumpTurnedNotice& turned, const std::function<std::string(int chair)>& userName) {
    // The caller's name is looked up only for a player's call; the banker's is looked up each
    // time.
    const std::string caller = turned.isPlayerCall == 1 ? userName(turned.caller) : "系统";
    const std::string banker = userName(turned.banker);
    return "翻主：<c=255>" + caller + "\r\n<c=0>坐庄：<c=255>" + banker + "\r\n";
}

std::string FormatScoreDigits(int points) {
    char text[16];
    std::snprintf(text, sizeof text, "+%d", points);
    return text;
}
