#pragma once
// What a game's result says, as text: the chat lines with each chair's
// score change, and the result box's rows and summary (the bottom points and
// their multiplier, the defenders' points, who took the bottom, the next
// banker and level). Pure functions of the server's result record; the table
// view draws and adds them (TrvkResultBox.cpp).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rules/TrvkRecords.h"

// The result's event on the view's queue, and how long a look-on user's box stays.
inline constexpr uint32_t TRVK_EVENT_GAME_RESULT = 80000125;
inline constexpr uint32_t kTrvkLookOnResultMs = 10000;
inline constexpr int kTrvkLookOnResultSeconds = 10;
// The score column in the chat: a name of this many bytes or more gets no padding.
inline constexpr int kTrvkResultNameColumn = 19;

// A chair's user name (GBK) by chair number; empty for no user.
using TrvkChairName = std::function<std::string(int chair)>;

// Each text the chat receives, in order (GBK): a blank line, the heading,
// per chair its name, one " " per column of padding and its score change,
// a blank line, and the unsettled-game notice when the game was too short.
std::vector<std::string> TrvkResultChatTexts(const TrvkResultInfo& result, int chairCount, int ownChair,
                                             const TrvkChairName& name);

// A change as the box shows it: "+5", "0", "-5".
std::string TrvkResultChangeText(int change);

// One text the box draws at (x, y) within the box.
struct TrvkBoxText {
    int x = 0;
    int y = 0;
    std::string text;  // GBK
    // The font the box drew it in; the summary leaves them to the box.
    uint32_t colour = 0;
    int weight = 0;
    bool operator==(const TrvkBoxText&) const = default;
};
// The box's row of chair i (0-3): the name at x 230 and the change at x 400.
inline constexpr int kTrvkResultRows = 4;
int TrvkResultRowY(int row);
// The summary below the rows. The next banker and level are named only for
// a next-banker chair of 0-7; any other value leaves both empty rather than
// reading past the eight chairs' levels.
std::vector<TrvkBoxText> TrvkResultSummary(const TrvkResultInfo& result, const TrvkChairName& name);
// The level name of 1 ("2") to 13 ("A"); empty outside.
std::string TrvkLevelName(int level);
