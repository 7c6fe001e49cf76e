#pragma once
// A throw's play words (+96 type, +100 comparison kind, +104 key, +108
// count, the cards) from its cards under the current trump, classified by
// the process's one rule object.
#include "rules/ThrowMessage.h"

// The highest kind of a single, pair, triple or tractor of pairs or
// triples; -1 for any other type.
int GetPlayKeyKind(const int* cards, int n, int type, int trumpSuit, int trumpRank);

// False, changing nothing, for more cards than a play holds.
bool FillThrowPlay(ThrowMessage& record, const int* cards, int n, int trumpSuit, int trumpRank);
