#pragma once
// Free helpers of the table flow: random draws from a table's generator,
// elapsed time, the level table, titles and flag tests over chairs.
#include <cstdint>
#include <map>
#include <vector>

#include "rules/TableRandom.h"
#include "rules/TrvkRecords.h"

// Level -> its title entry.
using TitleMap = std::map<int, TitleEntry>;

constexpr int kLevelCount = 20;
extern const int kLevelThresholds[kLevelCount];
extern const int kLevelBaseScores[kLevelCount];

// Room for a title in the result and end records: 15 bytes and a NUL.
constexpr int kTitleRoom = 16;

// A random number from 0 to n - 1 (0 when n <= 0).
int RandomInt(TableRandom& random, int n);
// Appends a random order of 0 .. count - 1: positions are drawn at random,
// skipping those already drawn, until each one is drawn once.
void ShuffleIndices(TableRandom& random, std::vector<int>& indices, int count);

// The tick the tables stamp and time their turns with, in milliseconds: the
// platform's current clock, so a test drives a table on a manual one.
uint32_t NowMs();

// Seconds and minutes since a tick, from the current clock: 0 with both 0 for
// start 0; seconds above limitSeconds become 0.
int ElapsedSince(uint32_t startTick, int* seconds, int* minutes, int limitSeconds);

// The level 0..19 of a score with the thresholds multiplied by unit.
int ScoreLevel(int score, int unit);
// Copies the level's title into out (kTitleRoom bytes): at most 15 bytes of
// the entry's text, stopping at its NUL and never splitting a GBK pair, and a
// NUL. 1 when the map holds the level; otherwise out is left alone.
int LookupTitle(const TitleMap* titles, int level, char* out);

int AllHaveFlags(const int* values, int n, int mask);
int AnyHasFlags(const int* values, int n, int mask);
int AllHaveFlag2(const int* values, int n);
int AllHaveFlag4(const int* values, int n);
int AllHaveFlag0x4000(const int* values, int n);

// 2 ^ floor(log2(max(smallest, 100) / 100)) x (factor / 10 + 1).
int BaseFromSmallest(const int* values, int factor, int n);
// The base score of the level of the smallest value.
int BaseFromLevel(const int* values, int ignored, int n, int unit);
