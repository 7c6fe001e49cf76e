/*
 * Passes game-data payloads to one of two view operations by sub-id range; 19840333 and 19840334
 * match neither.
 */
#include "cardgame/CardTableView.h"

void ICardTableView::OnGameData(const GameDataHeader& head, const uint8_t* payload, size_t length) {
    if (head.subId >= kGameDataAFirst && head.subId <= kGameDataALast) {
        OnGameDataA(head.subId, payload, length);
    } else if (head.subId >= kGameDataBFirst && head.subId <= kGameDataBLast) {
        OnGameDataB(head.subId, payload, length);
    }
}
