/*
 * Returns a card's fields to their empty values and switches its selection. Both resets go through
 * ClearPlace, which leaves x, y and state alone, so they differ in the state set afterwards.
 */
#include "cardgame/ui/CardSpriteState.h"

namespace {

void ClearPlace(CardSpriteState& card) {
    card.ownerChair = -1;
    card.seat = -1;
    card.index = -1;
    card.code = -1;
    card.rowCount = 0;
    card.inFlight = 0;
    card.selected = 0;
    card.joker = 0;
    card.dragMarked = 0;
    card.faceUp = 0;
    card.hoverLit = 0;
    card.reviewLit = 0;
    card.selectTime = 0;
}

}  // namespace

void CardSpriteState::Reset() {
    ClearPlace(*this);
    state = SPRITE_FREE;
}

void CardSpriteState::ResetState() {
    ClearPlace(*this);
    state = SPRITE_IN_DECK;
}

// Unlike Select, this leaves selectTime as it was, so the delay in HoverCard does not start again.
void CardSpriteState::Raise() {
    selected = 1;
    dragMarked = 0;
}

void CardSpriteState::Select(int64_t nowMs) {
    selected = 1;
    selectTime = nowMs;
    dragMarked = 0;
}

void CardSpriteState::Unselect() {
    selected = 0;
    dragMarked = 0;
}
