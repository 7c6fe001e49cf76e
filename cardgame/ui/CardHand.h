#pragma once
// The table view's operations on its card sprites' fields: finding and
// counting cards, reading the own hand, selection by click and drag, the
// check of a hand against the server's list and the point-card pool. They
// change fields only; the view redraws the sprites afterwards.
//
// An own hand card is a sprite in a hand (state 1) whose owner is the own
// chair. The lists are the view's sprite arrays, in array order.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "cardgame/ui/CardSpriteState.h"

using CardList = std::span<CardSpriteState* const>;
// The key of a card code by which lists are sorted, highest first.
using CardKey = std::function<int(int code)>;

inline constexpr int kCardListLength = 64;
// A card's selection must have stood this long before the cursor lights it.
inline constexpr int64_t kHoverDelayMs = 300;

bool IsOwnHandCard(const CardSpriteState& card, int ownChair);

CardSpriteState* FindSprite(CardList cards, int code);
// The chair's hand card with that code, else its first hand card, else null.
CardSpriteState* FindChairSprite(CardList cards, int chair, int code);
CardSpriteState* FindChairSpriteByIndex(CardList cards, int chair, int index);
// Chair -1 counts every owner.
int CountChairCards(CardList cards, int chair, int state);
int CountSelected(CardList cards, int ownChair);
// Clears `n` counters, then counts the own hand by kind; kind 0 and kinds
// past the array are not counted. Returns the cards counted.
int GetHandCounts(CardList cards, int ownChair, int* counts, int n);
// The face-up flag of the first own hand card; 0 for an empty hand.
int IsOwnMarked(CardList cards, int ownChair);

// Lowers every raised own hand card.
void DeselectAllCards(CardList cards, int ownChair);

// Sorts `codes` by key from highest to lowest with the -1 entries dropped;
// returns how many remain.
int SortByDisplayOrder(int* codes, int n, const CardKey& key);

// The server's hand against the local one. The list comes from a
// notification: at most kCardListLength codes are read.
struct HandCheck {
    bool matches = false;
    int serverCount = 0;
    int localCount = 0;
};
HandCheck CheckHandCount(CardList cards, int chair, const int* codes, int n, const CardKey& key);
// The mismatch notice (GBK).
std::string FormatHandMismatch(const HandCheck& check);

// The point-card pool.
void AddPlayedCard(CardList pool, int chair, int seat, int code);
void SortPlayedCards(CardList pool, int chair, const CardKey& key);

// The end of a review display: the lit cards in that state are unlit, which
// hides them (their state stays).
void UnlightCards(CardList cards, int state);

// Selection input. The anchor is the index the press started on, -1 for none.
struct DragSelection {
    int anchor = -1;
};
// A left press on a card: returns false when it is refused.
bool PressCard(DragSelection& drag, CardSpriteState& card, int ownChair, bool lookOn);
// A drag of `dragged` with the cursor at `cursorX`; `cardWidth` is the own
// cards' width, by which each card's left and right edges are found.
bool DragOverCards(DragSelection& drag, CardList cards, const CardSpriteState& dragged, int cursorX, int cardWidth,
                   int ownChair, bool lookOn);
// Raises the drag-marked own cards, or lowers them when all are raised.
void ToggleCardSelection(CardList cards, int ownChair, int64_t nowMs);
// The cursor enters a card: returns false when the card is not an own hand
// card or is lit already.
bool HoverCard(CardList cards, CardSpriteState& card, int ownChair, int64_t nowMs);
