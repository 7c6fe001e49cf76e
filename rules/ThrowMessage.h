#pragma once
// The throw request and the play notification share one layout: the play's
// words around a PlayRecord. A body on the wire is 112 + 4 x n bytes (the
// record up to its first n cards); the table reads the whole 368-byte record,
// so a driver copies each body into one filled with -1 first.
#include <cstddef>
#include <cstdint>

#include "rules/TrvkRecords.h"

struct ThrowMessage {
    int32_t words0[3];  // user id, room id, table number
    int32_t chair;
    int32_t word4;
    int32_t trickClosed;  // 1 when this play closed the trick
    int32_t playIndex;    // the play's index in the trick
    int32_t nextChair;
    int32_t points;  // points awarded to the winner
    int32_t winner;  // chair winning the trick so far
    int32_t second;
    int32_t words11[8];
    int32_t clockSeconds;  // the next chair's turn seconds
    int32_t wholeHandFlags[kTrvkChairs];
    PlayRecord play;
};
static_assert(sizeof(ThrowMessage) == 368);
static_assert(offsetof(ThrowMessage, clockSeconds) == 76);
static_assert(offsetof(ThrowMessage, wholeHandFlags) == 80);
static_assert(offsetof(ThrowMessage, play) == 96);
static_assert(offsetof(ThrowMessage, play.cards) == 112);

constexpr int kThrowBodyHeader = 112;

// The body size of a throw of n cards.
constexpr int ThrowBodySize(int n) { return kThrowBodyHeader + 4 * n; }
