#pragma once
// The table view's small decisions and texts that need no scene: the turn
// event of a table status, the large layout, the shuffle picture, the
// trump turn-up's chat text and the score digits' text.
#include <cstdint>
#include <functional>
#include <string>

#include "game/TrvkMessages.h"

inline constexpr uint32_t TRVK_EVENT_BID_TURN = 80000111;
inline constexpr uint32_t TRVK_EVENT_TRUMP_TURN = 80000112;
inline constexpr uint32_t TRVK_EVENT_BANKER_TURN = 80000113;
inline constexpr uint32_t TRVK_EVENT_PLAY_TURN = 80000114;

// The event that starts the own turn in a table status, 0 for none.
uint32_t GetTurnEvent(uint32_t tableStatus);

// The large layout holds for a view wider than 1400 pixels.
constexpr int IsLargeLayoutWidth(int viewWidth) { return viewWidth > 1400 ? 1 : 0; }

// The shuffle animation's image for a screen width (GBK).
const char* ShuffleImageName(int screenWidth);

// The chat lines of a trump turn-up, after a line of its own ("\r\n"): who
// turned it (the system, unless a player did) and who banks.
std::string FormatTrumpTurned(const TrumpTurnedNotice& turned, const std::function<std::string(int chair)>& userName);

// "+N" of the flying score digits.
std::string FormatScoreDigits(int points);
