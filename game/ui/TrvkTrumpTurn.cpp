/*
 * Applies a turned-up trump to the own hand, in the order display order, deselection, regrouping,
 * chat text, and tests whether the banker's turn opens.
 */
#include "game/ui/TrvkTrumpTurn.h"

#include "game/TrvkRules.h"
#include "game/ui/TrvkCardOrder.h"
#include "game/ui/TrvkTableTexts.h"

std::string ApplyTrumpTurned(CardList cards, const TrumpTurnedSeat& seat, const TrumpTurnedNotice& turned,
                             HandTrump current, const std::function<std::string(int chair)>& userName) {
    GetTrvkRules().BuildDisplayOrder(current.suit, current.rank);
    DeselectAllCards(cards, seat.ownChair);
    // The card sought joins the turned suit to the current trump's rank; the turned suit may
    // differ from current.suit.
    ArrangeHandBySuit(cards, seat.ownChair, seat.lookOn, FindTrumpCard(turned.suit, current.rank), current,
                      seat.cardSpacing);
    return FormatTrumpTurned(turned, userName);
}

bool OpensBankerTurn(bool lookOn, uint32_t tableStatus, int bankerChair, int ownChair) {
    return !lookOn && (tableStatus & 0x40) != 0 && bankerChair == ownChair;
}
