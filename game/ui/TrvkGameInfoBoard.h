#pragma once
// The game-info board in the table's top left corner: base score or base
// silver, the level of both sides, the banker's name and the cards of the
// last trump call. PlanTrvkGameInfo says what to draw from the game's
// state; DrawTrvkGameInfo draws a plan into the board's canvas.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>
#include <string>
#include <vector>

class CanvasObject;
class EngineObject;
class NumberDisplay;

struct TrvkGameInfoState {
    bool isRunning = false;
    bool isPlaying = false;  // trick play
    bool isSilverRoom = false;
    int baseSilver = 0;
    int baseScore = 0;
    int gameNumber = 0;
    int ownChair = 0;
    int bankerChair = -1;
    int levels[4] = {};
    std::string bankerName;  // GBK
    int lastCallCount = 0;
    int trumpSuit = 0;
    int trumpRank = 2;
};

struct TrvkGameInfoPlan {
    struct Image {
        std::string name;  // GBK
        int frame = 0;
        int x = 0;
        int y = 0;
        bool operator==(const Image&) const = default;
    };
    std::vector<Image> images;  // after "bitGameInfo" at (0, 0) and the "-" mark
    std::string bankerName;     // drawn at (40, 50) when not empty
    int digits = -1;            // the base-score value, -1 when the digits are hidden
};

// A trump call holds 1 to 4 cards: the corners drawn never exceed that,
// whatever count a notice stored.
inline constexpr int kTrvkMaxCallCorners = 4;

// cornerWidth: the width of "牌角", the step between the call's corners.
TrvkGameInfoPlan PlanTrvkGameInfo(const TrvkGameInfoState& state, int cornerWidth);

// The frame of "牌角" for a suit (0 diamonds ... 3 spades) and a rank 2-14
// (the ace, 14, is the first frame of its suit, as rank 1).
int TrvkCornerFrame(int suit, int rank);

// Clears the canvas and draws the plan; the digits show the value or hide.
void DrawTrvkGameInfo(EngineObject& owner, CanvasObject& board, NumberDisplay* digits, const TrvkGameInfoPlan& plan);
