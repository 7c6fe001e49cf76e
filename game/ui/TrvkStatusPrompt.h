#pragma once
// The start prompt between games and the placement it shares with the
// start button: the kick warning for the chat, the table's score history
// that the enter reply carries, and the one rule that places the start
// button, the slogan, the countdown and the own ready mark.
//
// Thread rule: main thread, inside the engine lock.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/ui/TrvkStatusPicture.h"

// The chat's warning (GBK) with the seconds a player may wait before the
// server removes him; preceded by a "\r\n" line of its own.
std::string TrvkKickWarning(int idleKickSeconds);

inline constexpr int kTrvkStartCountdown = 30;

// The score history in the enter reply's table data.
struct TrvkScoreHistory {
    static constexpr int kRounds = 30;
    int32_t rounds[4][kRounds] = {};  // chair by chair
    int32_t totals[4] = {};
    int32_t roundCount = 0;
};
// False when the table data is too short to hold it.
bool ReadTrvkScoreHistory(const uint8_t* tableData, size_t length, TrvkScoreHistory& out);

// The start button's centre in the view (left, top, width, height) with the
// small board height bs: beside the own character picture while it shows,
// else three quarters down the middle.
TrvkPoint TrvkStartButtonPoint(int left, int top, int width, int height, int bs, bool isCharacterShown);
// The slogan's centre: below the start button's point by half of
// (button height + 46).
TrvkPoint TrvkSloganPoint(int left, int top, int width, int height, int bs, bool isCharacterShown,
                          int startButtonHeight);
// The countdown's centre: 90 pixels right of the start button's centre.
TrvkPoint TrvkCountdownPoint(TrvkPoint startButtonCentre);
