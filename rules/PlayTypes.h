#pragma once
// Play types, comparison kinds and the candidate record of play analysis.
//
// A play type is one bit, so a set of types is a mask; a comparison kind is
// such a mask: the types a described play competes with (GetTypeKind).
#include <cstdint>

#include "rules/TrvkRecords.h"

constexpr int PLAY_INVALID = 0;
constexpr int PLAY_SINGLE = 1;
constexpr int PLAY_PAIR = 2;
constexpr int PLAY_TRIPLE = 4;
constexpr int PLAY_FOUR = 8;
constexpr int PLAY_FIVE_TEN_KING = 16;
constexpr int PLAY_PAIR_TRACTOR = 32;
constexpr int PLAY_TRIPLE_TRACTOR = 64;
constexpr int PLAY_QUAD_TRACTOR = 128;
constexpr int PLAY_MIXED_THROW = 256;
// Analysis only: a candidate standing for the whole card list, whatever its shape.
constexpr int PLAY_WHOLE = 512;

// Triples and five-ten-kings compete with each other.
constexpr int KIND_TRIPLE_OR_FIVE_TEN_KING = PLAY_TRIPLE | PLAY_FIVE_TEN_KING;
// The kind of a whole candidate: every type bit from 1 to 256 but 128.
constexpr int KIND_WHOLE = 383;

constexpr int kMaxCandidates = 5;

// Candidate descriptions of one card list; the caller zeroes it before the
// first analysis.
struct PlayAnalysis {
    PlayRecord candidates[kMaxCandidates];
    int32_t count;
};
static_assert(sizeof(PlayAnalysis) == 5 * 272 + 4);
