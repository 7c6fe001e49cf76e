#pragma once
// The game view's layout rules that need no scene: the card images the
// main-game width picks, the waiting picture's point and the rows of the
// player view that reach the boards.
#include <cstdint>
#include <vector>

#include "game/ui/TrvkStatusPicture.h"

// The card-size settings, by the main-game width: the own hand's and the
// other hands' card-back images, whose sizes become settings 50018-50021.
struct TrvkCardMetricImages {
    const char* own;
    const char* other;
};
TrvkCardMetricImages TrvkCardMetricImagesFor(int mainGameWidth);

// "waitsolo": centred across; with the seat-0 board shown it stands at the
// middle or, on a view too short for that, 270 pixels and half its height
// above the own board (boardHeight: "PlayerBoardSmall"); without the board,
// at three quarters down.
TrvkPoint TrvkWaitSoloPoint(int left, int top, int width, int height, int boardHeight, int pictureHeight,
                            bool seatZeroShown);

// The bury count beside btnSetBottom, placed so by the layout and by each
// selection in the bury turn: level with the button, its left edge at the
// button's right edge, and 60 further right when the hint button is on, so
// it keeps clear of the column the hint and throw buttons take in trick play. (countWidth: the count's canvas;
// buttonWidth, buttonY: "btnSetBottom"'s width and the button's centre.)
TrvkPoint TrvkBuryCountPoint(int left, int width, int countWidth, int buttonWidth, int buttonY, bool remindButton);

// The bottom result pictures in one row across the table's middle: the gain
// canvas at the centre, "bottomLost" to its left and "bottomDbl" to its right,
// edge to edge.
struct TrvkBottomResultPlaces {
    TrvkPoint lost, gain, doubled;
};
TrvkBottomResultPlaces TrvkBottomResultPoints(int left, int top, int width, int height, int lostWidth, int gainWidth,
                                              int doubleWidth);

// One board's share of the sorted player view.
struct TrvkBoardScore {
    int seat = -1;
    int32_t value = 0;   // the row's value word
    int32_t header = 0;  // the view's header value
};
// With mode flag 0 only the seat-0 board gets the first row. Otherwise the
// rows in order, up to the table's player count, each to its user's seat;
// the first row whose user has no seat ends the list. seatOfUser gives -1
// for a user not at the table.
struct TrvkPlayerViewFacts {
    int modeFlag = 0;
    int32_t header = 0;
    int tablePlayers = 0;
    std::vector<int32_t> userIds;  // the rows' first words
    std::vector<int32_t> values;   // the rows' second words
};
template <typename SeatOfUser>
std::vector<TrvkBoardScore> TrvkBoardScores(const TrvkPlayerViewFacts& facts, SeatOfUser seatOfUser) {
    std::vector<TrvkBoardScore> out;
    const int rows = static_cast<int>(facts.values.size());
    if (facts.modeFlag == 0) {
        if (rows > 0) out.push_back({0, facts.values[0], facts.header});
        return out;
    }
    for (int i = 0; i < rows && i < facts.tablePlayers; ++i) {
        const int seat = seatOfUser(facts.userIds[i]);
        if (seat < 0) break;
        out.push_back({seat, facts.values[i], facts.header});
    }
    return out;
}
