#pragma once
// A player or looker-on as a table knows it. The driver makes the record and
// hands it to the table, which owns it from then on; a driver's own record
// type derives from it and answers the ready query.
#include <cstdint>

class TablePlayer {
public:
    virtual ~TablePlayer() = default;
    // Whether the player has said it is ready to start.
    virtual bool IsReady() const { return false; }

    int32_t userId = 0;
    int32_t flags = 0;  // 0x1 may receive adjustments, 0x2, 0x4 silver, 0x4000, ...
    int32_t chair = -1;
    int32_t lookOn = 0;  // 0 for a player
    int32_t away = 0;    // non-zero: left or away; skipped by checks and settlement
    int32_t score = 0;
    int32_t silver = 0;
    int32_t level = 0;
    int32_t totalMinutes = 0;
    int32_t gamesPlayed = 0;
    int32_t extra = 0;
    int32_t flagsB = 0;   // the second flag word: 0x1, 0x2, 0x40, 0x1000 (snapshots), ...
    int32_t seedLow = 0;  // the deals' seed: seedHigh x 10 + seedLow
    int32_t seedHigh = 0;
    int32_t hostRole = 0;    // non-zero: the player holds the host role
    int32_t hostUserId = 0;  // the host this player follows
};
