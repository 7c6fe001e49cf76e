#pragma once
// What one card sprite shows: its card, where it lies and how it is lit.
// The table view writes these fields and the sprite draws from them; the
// hand operations work on them alone, so they run without an engine.
#include <cstdint>

// The state field: which place on the table the card is in.
enum CardSpriteStateKind : int32_t {
    SPRITE_IN_DECK = 0,      // the shuffled deck of the deal animation
    SPRITE_IN_HAND = 1,      // held by its owner chair
    SPRITE_SHOWN = 2,        // a play of the current trick, a call, a shown hand
    SPRITE_LAST_TRICK = 3,   // the last trick, kept for review
    SPRITE_FREE = 4,         // reset, not on the table
    SPRITE_POOL = 7,         // a caught point card
    SPRITE_HIDDEN = 8,       //
    SPRITE_BURIED_VIEW = 9,  // the buried bottom on view
};

struct CardSpriteState {
    int32_t index = -1;    // position in its row, 0 first
    int32_t rowCount = 0;  // cards in the row
    int32_t x = -10000;    // last computed centre
    int32_t y = -10000;
    int32_t code = -1;  // 0..215, -1 for none
    int32_t state = SPRITE_IN_DECK;
    int32_t ownerChair = -1;
    int32_t seat = -1;     // the owner's screen seat, 0 the own (bottom) one
    int32_t inFlight = 0;  // a move action carries the card: its place is left alone
    // Starts lowered, as Reset and ResetState leave it: a card placed before
    // its first reset must not show raised.
    int32_t selected = 0;
    int32_t joker = 0;
    int32_t dragMarked = 0;
    int32_t faceUp = 0;
    int32_t hoverLit = 0;
    int32_t reviewLit = 0;   // lit by a review button (states 3 and 7)
    int64_t selectTime = 0;  // engine ms of the last selection change

    // Back to free, as between games.
    void Reset();
    // Back into the deck, as before a deal.
    void ResetState();
    void Raise();
    void Select(int64_t nowMs);
    void Unselect();
    bool HasCard() const { return code >= 0 && code < 216; }
};
