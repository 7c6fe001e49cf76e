#pragma once
// What the trump turn-up does to the own hand and the shared rule object,
// and the check that opens the banker's bury turn. The view adds the
// scene's part: the boxes it hides, the chat, and the turn event 500 ms on.
#include <functional>
#include <string>

#include "cardgame/ui/CardHand.h"
#include "game/TrvkMessages.h"
#include "game/ui/TrvkHand.h"

// The view waits this long after a turn-up before the play turn starts.
inline constexpr uint32_t kTrumpTurnedTurnDelayMs = 500;

struct TrumpTurnedSeat {
    int ownChair = -1;
    bool lookOn = false;
    int cardSpacing = 0;
};

// Rebuilds the rule object's display order for the game data's trump,
// lowers the own hand and regroups it around the trump-rank card of the
// turned suit. Returns the chat text that follows a line of its own.
std::string ApplyTrumpTurned(CardList cards, const TrumpTurnedSeat& seat, const TrumpTurnedNotice& turned,
                             HandTrump current, const std::function<std::string(int chair)>& userName);

// The bury turn opens for the banker's own player while the table status has bit 0x40.
bool OpensBankerTurn(bool lookOn, uint32_t tableStatus, int bankerChair, int ownChair);
