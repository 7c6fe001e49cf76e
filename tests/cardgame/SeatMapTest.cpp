/*
 * Checks the conversion between chairs and seats counted from the player's own chair, in both
 * directions, with -1 for numbers off the table.
 */
#include <gtest/gtest.h>

#include "cardgame/ui/SeatMap.h"

namespace {

TEST(SeatMap, ChairsAndSeatsRoundTheTable) {
    struct Case {
        int ownChair;
        int chair;
        int seat;  // ChairToSeat of the chair
    };
    const Case cases[] = {
        {1, 1, 0}, {1, 2, 1}, {1, 3, 2}, {1, 0, 3}, {3, 0, 1}, {0, 3, 3}, {1, 4, -1}, {1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "own " << c.ownChair << " chair " << c.chair);
        EXPECT_EQ(ChairToSeat(c.chair, c.ownChair, 4), c.seat);
        // A result of -1 cannot be converted back, so only valid rows are.
        if (c.seat >= 0) {
            EXPECT_EQ(SeatToChair(c.seat, c.ownChair, 4), c.chair);
        }
    }
    EXPECT_EQ(SeatToChair(3, 1, 4), 0);
    EXPECT_EQ(SeatToChair(4, 1, 4), -1);
    EXPECT_EQ(SeatToChair(-1, 1, 4), -1);
    EXPECT_EQ(NextChair(3, 4), 0);
    EXPECT_EQ(PrevChair(0, 4), 3);
}

}  // namespace
