#pragma once
// The chat bubble of a player board: a line the player said, shown for 5 s
// over "聊天泡泡背景", its face codes ("#" and a two-character name) as
// animated faces in 48 px cells. The layout is pure and walks only the
// text's own bytes: a lone lead byte or a "#" too short for a code at the
// end is the end of the text.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

inline constexpr uint32_t BOARD_EVENT_HIDE_BUBBLE = 80000205;
inline constexpr uint32_t kBubbleShowMs = 5000;
inline constexpr int kBubbleWidth = 187;
inline constexpr int kBubbleHeight = 140;
inline constexpr int kBubbleTextWidth = 155;
inline constexpr int kBubbleTextHeight = 75;
// The laid-out line wraps past this x; a face takes a cell of this size.
inline constexpr int kBubbleLineWidth = 160;
inline constexpr int kBubbleFaceCell = 48;
inline constexpr int kBubbleFirstLine = 34;

inline constexpr int kBubbleFaceRise = 10;  // a face's centre stands this far above its line

// One piece of a laid-out bubble text: a face (its 5-byte code) centred at
// (x + 24, y - 10), or one character on the line y, in the text canvas. A
// face whose lower edge would pass the canvas's bottom is not shown.
struct BubblePiece {
    bool isFace = false;
    size_t offset = 0;
    size_t bytes = 0;
    int x = 0;
    int y = 0;
};

// The text holds one of the face codes somewhere (else it is drawn plain).
bool HasBubbleFaceCode(std::string_view text);
// wideWidth and narrowWidth: the advances of a double-byte and a one-byte
// character in the text canvas's font.
std::vector<BubblePiece> LayoutBubbleText(std::string_view text, int wideWidth, int narrowWidth);
// The bubble's centre for a seat, relative to the main game's left top, in a
// game of w x hGame with the board plate's height h.
struct BubblePoint {
    int x = 0;
    int y = 0;
};
BubblePoint TrvkBubblePoint(int seat, int w, int hGame, int h);
// "聊天泡泡背景"'s frame for a seat: 0 for seats 0 and 3, 3 for 1, 4 for 2.
int TrvkBubbleFrame(int seat);
