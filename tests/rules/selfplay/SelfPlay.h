#pragma once
// The self-play driver: one table of the game, four bot chairs on a manual
// clock, whole games from the deal to the result. It stands where the table
// server will: every body a bot sends passes the driver, which checks its
// length, copies it into the table's record and writes the seat it
// authenticated the sender as into word 3 before the table sees it.
//
// Everything random comes from the run's seed (the table's generator and one
// generator per bot), so one seed gives one transcript and one set of
// results. With checks on, the driver verifies the game's invariants after
// every step and at the end of every game; the first broken one ends the run.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rules/ThrowMessage.h"
#include "rules/TrvkRecords.h"
#include "tools/tableserver/trvk/TrvkMessages.h"

struct SelfPlayStats {
    int games = 0;
    int auctions = 0;
    int turnedTrumps = 0;
    int calledTrumps = 0;
    int tricks = 0;
    int timeouts = 0;
    int refusedPicks = 0;  // random follows that ValidateThrow refused, record unchanged
    int leads[513] = {};   // by play type of the lead
    int wholeHandLeads = 0;
    void Add(const SelfPlayStats& other);
};

struct SelfPlayRun {
    std::string failure;  // empty when every invariant held
    SelfPlayStats stats;
    std::string transcriptSha256;
    std::string resultsSha256;
    std::vector<std::array<uint8_t, sizeof(TrvkResultInfo)>> results;
    std::vector<TrumpTurnedNotification> trumpTurned;  // one per game that did not bid
};

// Plays `games` games at one table seeded with `seed`. With `checks` off the
// records are built only at the start and the end of each game.
SelfPlayRun RunSelfPlay(uint32_t seed, int games, bool checks);
