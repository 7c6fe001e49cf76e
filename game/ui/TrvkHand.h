#pragma once
// The game's order of the own hand, its review displays and the points of
// the trick being played. The operations change the sprites' fields; the
// view redraws them afterwards.
#include "cardgame/ui/CardHand.h"
#include "rules/TrvkRecords.h"

// How ArrangeHand orders the own hand.
enum class HandOrder {
    ByIndex = 0,       // keeps the order and closes the gaps in the numbering
    ByDisplayKey = 1,  // the highest display key at the left
};

struct HandTrump {
    int suit = -1;
    int rank = 0;
};

void ArrangeHand(CardList cards, int ownChair, HandOrder order, HandTrump trump, int cardSpacing);
// Orders the own hand as if `trumpCard`'s suit and value were the trump.
// A player holding trumps under `current` sees them first, then an empty
// place, then the rest; a look-on user gets no gap.
void ArrangeHandBySuit(CardList cards, int ownChair, bool lookOn, int trumpCard, HandTrump current, int cardSpacing);

// The review displays. Lighting the last trick unlights the pool first, and
// lighting the pool unlights the last trick.
void LightLastTrick(CardList cards, CardList pool, int playerCount);
void LightPoolPoints(CardList cards, CardList pool);
// Their ends: UnlightCards.

// The trick's point-card count of a record, kept to the list's length
// however the record was built.
int GetTrickPointCount(const TrvkTableInfo& table);
// Adds a caught card to the trick; returns true when it had points and the
// trick's points are to be shown.
bool AddCaughtPoints(TrvkTableInfo& table, int code);
