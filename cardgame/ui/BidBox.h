#pragma once
// The family's bid box: the check a submitted bid passes before it is sent,
// the refusal texts, the rectangles of the box's lines and cells, and the
// message line drawn on the box. The table view's submit, message and
// button operations (BidBox.cpp) use them; the game builds the box.
#include <cstdint>
#include <string>

#include "engine/Rect.h"

class CanvasObject;

inline constexpr int kLowestBid = 100;
inline constexpr int kHighestBid = 300;
// A bid must be above this, the family's last bid.
inline constexpr int kLastBid = 150;
inline constexpr int kBidMultiple = 10;

enum class BidVerdict {
    kSend,            // the bid goes to the server
    kNotAboveLast,    // at most the last bid
    kNotMultipleOf10  // not on a step of 10
};

struct BidCheck {
    int value = 0;  // clamped to 100..300
    BidVerdict verdict = BidVerdict::kSend;
};

// Clamp first, then the test against the last bid, then the step.
BidCheck CheckBid(int value);
// The message a refused bid shows (GBK); empty for kSend.
std::string BidRefusalText(BidVerdict verdict);

// Canvas coordinates of the box (left, top, right, bottom).
Rect BidLineRect(int line);
Rect BidCellRect(int line, int cell);
Rect BidLeftRect();

// The message's place on the box, its face, size, weight and colour
// (COLORREF: red 200, green 192, blue 56).
inline constexpr int kBidMessageX = 114;
inline constexpr int kBidMessageY = 245;
inline constexpr int kBidMessageSize = 12;
inline constexpr int kBidMessageWeight = 400;
inline constexpr uint32_t kBidMessageColour = 3719368;

// Draws the text centred at the message's place, then gives the canvas back
// its font and text colour.
void DrawBidMessage(CanvasObject& box, const char* text);
