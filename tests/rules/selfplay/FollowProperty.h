#pragma once
// The follow-hint property: a hint holds exactly n distinct cards of the
// hand and is a legal follow. Random (hand, lead) pairs cover every lead
// type, the whole-hand mixed lead included.
#include <cstdint>
#include <string>

#include "rules/TrvkTable.h"

struct HintPropertyStats {
    int leads[PLAY_WHOLE + 1] = {};
};

// Empty when the hint of `hand` (54 entries) against `lead` (64 entries)
// holds the property, else a line naming hand, lead and hint.
std::string CheckHint(CTrvkTable& table, const int* hand, const int* lead, int trumpSuit, int trumpRank);

// Draws trump suit, rank, hand and lead from the seed, sets the table's trumps
// and checks the hint. The lead type is chosen by the seed, so a run over
// consecutive seeds meets every type.
std::string CheckRandomHint(CTrvkTable& table, uint32_t seed, HintPropertyStats* stats);

// Sets a table's trump suit and rank as the table flow does.
void SetTableTrumps(CTrvkTable& table, int trumpSuit, int trumpRank);
