/*
 * Formats the kick warning, copies the score history out of raw table data by fixed offsets, and
 * derives the slogan's point from the start button's, so the two move together.
 */
#include "game/ui/TrvkStatusPrompt.h"

#include <cstdio>
#include <cstring>

std::string TrvkKickWarning(int idleKickSeconds) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "<c=32000,s=200,e=b>注意：如果不在<c=255,s=300,e=b> %ds <c=32000,s=200,e=b>内点开始按钮，"
                  "将会被踢出房间!\r\n\r\n",
                  idleKickSeconds);
    return text;
}

bool ReadTrvkScoreHistory(const uint8_t* tableData, size_t length, TrvkScoreHistory& out) {
    constexpr size_t kRoundsAt = 88, kTotalsAt = 1048, kCounterAt = 52;
    // The totals end last, at 1048 + 16 = 1064 bytes, so this one test covers all three copies; on
    // failure out is untouched.
    if (tableData == nullptr || length < kTotalsAt + sizeof out.totals) return false;
    // Copied bytewise, so tableData needs no alignment; the values are taken in the machine's byte
    // order.
    std::memcpy(out.rounds, tableData + kRoundsAt, sizeof out.rounds);
    std::memcpy(out.totals, tableData + kTotalsAt, sizeof out.totals);
    std::memcpy(&out.roundCount, tableData + kCounterAt, sizeof out.roundCount);
    return true;
}

TrvkPoint TrvkStartButtonPoint(int left, int top, int width, int height, int bs, bool isCharacterShown) {
    if (isCharacterShown) return {left + width / 2 + 166, top + height - bs - 135};
    return {left + width / 2, top + 3 * height / 4};
}

TrvkPoint TrvkSloganPoint(int left, int top, int width, int height, int bs, bool isCharacterShown,
                          int startButtonHeight) {
    TrvkPoint p = TrvkStartButtonPoint(left, top, width, height, bs, isCharacterShown);
    // A button 40 high gives (40 + 46) / 2 = 43 pixels down.
    p.y += (startButtonHeight + 46) / 2;
    return p;
}

TrvkPoint TrvkCountdownPoint(TrvkPoint startButtonCentre) { return {startButtonCentre.x + 90, startButtonCentre.y}; }
