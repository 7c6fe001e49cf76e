#pragma once
// This game's table as the server builds it: CTrvkTable with the game's 31
// arguments. The loopback table server, the tests and the benchmarks build
// this one, so a change of the game's parameters reaches them all.
#include "rules/CardCodes.h"
#include "rules/TableHelpers.h"
#include "rules/TableOptions.h"
#include "rules/TrvkTable.h"

class TrvkGameTable : public CTrvkTable {
public:
    // A null minimumUnits is the game's empty text: the constructor reads it
    // as its default table.
    explicit TrvkGameTable(int options = TRVK_TABLE_OPTIONS, int tableId = -1, const int* minimumUnits = nullptr)
        : CTrvkTable(tableId, /*baseFactor*/ -1, /*levelUnit*/ 1, /*chairCount*/ 4, options,
                     /*sixth*/ 0, /*seventh*/ 3, /*cardCount*/ 216, /*deckCount*/ 4,
                     /*handSize*/ 54, /*bottomSize*/ 0, /*kindCount*/ 64, /*kindStride*/ 14,
                     /*secondKindCount*/ 17, minimumUnits, /*playWait*/ 30, /*argument17*/ 4,
                     /*autoPlayWait*/ 2, /*topBid*/ 200, /*bottomBid*/ 120, /*defaultBid*/ 120,
                     /*auctionWait*/ 30, /*callWait*/ 25, /*bottomWait*/ 40, /*scoreStep*/ 80,
                     /*scoreThreshold*/ 160, /*startRank*/ 2, /*topRank*/ 13, CardSuitOf, CardValueOf, CardOrderOf) {}

    // The suit the table turns when nobody called, drawn from its own
    // generator, as the deal's draws are.
    int DrawTurnedSuit() { return RandomInt(random_, 4); }
};

// Start parameters of a room that lets every seated player start.
inline StartParameters OpenRoomStart() {
    StartParameters start;
    start.minimumScore = -1000000;
    start.maximumScore = 1000000;
    start.gamesPerPlayer = 1000;
    start.gamesPerTable = 1000;
    return start;
}
