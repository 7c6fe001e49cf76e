/*
 * Arranges the own hand, lights cards for review and records caught point cards. Both arranging
 * functions collect the own cards, compute one key for each, sort, and write back index and
 * position, with the old leftmost card as the anchor of the row. The two lighting functions share
 * the reviewLit flag, and each clears the other's group before lighting its own.
 */
#include "game/ui/TrvkHand.h"

#include <algorithm>
#include <vector>

#include "game/TrvkRules.h"
#include "rules/CardCodes.h"

namespace {

constexpr int kNoCardKey = 0;

struct HandEntries {
    std::vector<CardSpriteState*> cards;
    // Starts beyond the expected table coordinates, so that the first own card replaces it. An
    // empty hand leaves it unchanged, but then nothing is placed.
    int leftmostX = 10000;
    int leftmostY = 0;
};

HandEntries CollectOwnHand(CardList cards, int ownChair) {
    HandEntries entries;
    for (CardSpriteState* card : cards) {
        if (!IsOwnHandCard(*card, ownChair)) continue;
        entries.cards.push_back(card);
        if (card->x < entries.leftmostX) {
            entries.leftmostX = card->x;
            entries.leftmostY = card->y;
        }
    }
    return entries;
}

int DisplayKey(int code, int trumpRank, int trumpSuit) {
    // A card whose face is unknown (-1) gets a fixed key, so the rules are not asked about a code
    // that is no card.
    return code == -1 ? kNoCardKey : GetCardDisplayKey(&code, &trumpRank, &trumpSuit);
}

// Sorts the entries by their keys with the rules' exchange sort, which the
// hand order follows wherever it is shown.
void SortEntries(HandEntries& entries, std::vector<int>& keys, bool descending) {
    // The rules' sort works on int arrays, so positions are sorted in place of the pointers. Keys
    // 5, 9, 7 in descending order leave the positions 1, 2, 0, by which the cards are then
    // gathered. There must be one key for each card, in the same order.
    std::vector<int> order(entries.cards.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    const int n = static_cast<int>(order.size());
    if (descending) {
        SortCardsByKeyDesc(order.data(), keys.data(), n);
    } else {
        SortCardsByKeyAsc(order.data(), keys.data(), n);
    }
    std::vector<CardSpriteState*> sorted;
    sorted.reserve(order.size());
    for (int i : order) sorted.push_back(entries.cards[i]);
    entries.cards = std::move(sorted);
}

void Place(const HandEntries& entries, CardSpriteState& card, int index, int cardSpacing) {
    card.index = index;
    // The anchor was taken before any card moved, so overwriting positions in a loop does not
    // shift it. With an anchor of 100 and a spacing of 20, index 3 lands at 160.
    card.x = entries.leftmostX + index * cardSpacing;
    card.y = entries.leftmostY;
}

}  // namespace

void ArrangeHand(CardList cards, int ownChair, HandOrder order, HandTrump trump, int cardSpacing) {
    HandEntries entries = CollectOwnHand(cards, ownChair);
    std::vector<int> keys;
    for (const CardSpriteState* card : entries.cards) {
        // Display keys sort from high to low. Otherwise the present index is the key, sorted
        // upwards, which keeps the order and closes any gaps.
        keys.push_back(order == HandOrder::ByDisplayKey ? DisplayKey(card->code, trump.rank, trump.suit) : card->index);
    }
    SortEntries(entries, keys, order == HandOrder::ByDisplayKey);
    for (size_t k = 0; k < entries.cards.size(); ++k) {
        Place(entries, *entries.cards[k], static_cast<int>(k), cardSpacing);
    }
}

void ArrangeHandBySuit(CardList cards, int ownChair, bool lookOn, int trumpCard, HandTrump current, int cardSpacing) {
    HandEntries entries = CollectOwnHand(cards, ownChair);
    const int suit = GetCardSuit(trumpCard);
    const int value = GetCardValue(trumpCard);
    std::vector<int> keys;
    // The order follows trumpCard, whereas the trump test for the gap below uses the current
    // trump.
    for (const CardSpriteState* card : entries.cards) keys.push_back(DisplayKey(card->code, value, suit));
    SortEntries(entries, keys, true);
    CTrvkTable& rules = GetTrvkRules();
    const auto isTrump = [&](const CardSpriteState* card) {
        return card->code != -1 && rules.IsTrumpOrSameSuit(rules.GetSuit(card->code), rules.GetValue(card->code),
                                                           current.suit, current.rank) != 0;
    };
    const bool gap = !lookOn && std::any_of(entries.cards.begin(), entries.cards.end(), isTrump);
    for (size_t k = 0; k < entries.cards.size(); ++k) {
        CardSpriteState& card = *entries.cards[k];
        // Cards that are not trumps move one place to the right, in index as well as in x. Five
        // cards with three trumps sorted first get the indexes 0, 1, 2, 4, 5.
        Place(entries, card, static_cast<int>(k) + (gap && !isTrump(&card) ? 1 : 0), cardSpacing);
    }
}

void LightLastTrick(CardList cards, CardList pool, int playerCount) {
    for (CardSpriteState* card : pool) card->reviewLit = 0;
    for (CardSpriteState* card : cards) {
        // A card with no owner, or with an owner outside the chairs in play, stays as it was.
        if (card->state == SPRITE_LAST_TRICK && card->HasCard() && card->ownerChair >= 0 &&
            card->ownerChair < playerCount) {
            card->reviewLit = 1;
        }
    }
}

void LightPoolPoints(CardList cards, CardList pool) {
    for (CardSpriteState* card : cards) {
        if (card->state == SPRITE_LAST_TRICK) card->reviewLit = 0;
    }
    for (CardSpriteState* card : pool) {
        if (card->HasCard() && GetCardPoints(card->code) > 0) card->reviewLit = 1;
    }
}

// The stored count is used as an array index, so it is first brought into the range 0 to
// kPointCards.
int GetTrickPointCount(const TrvkTableInfo& table) { return std::clamp(table.trickPointCount, 0, kPointCards); }

bool AddCaughtPoints(TrvkTableInfo& table, int code) {
    // Codes outside 0 to 215, such as -1 for an unknown card, count as no points and never reach
    // GetCardPoints.
    const int points = code >= 0 && code < 216 ? GetCardPoints(code) : 0;
    if (points == 0) return false;
    const int count = GetTrickPointCount(table);
    // A full list keeps its cards; the points still count.
    if (count < kPointCards) {
        table.trickPointCards[count] = code;
        table.trickPointCount = count + 1;
    } else {
        // Writes the limit back, so a stored count that was too large is corrected as well.
        table.trickPointCount = kPointCards;
    }
    table.trickPoints += points;
    return true;
}
