/*
 * Works out what the sprites of a hand or of the point-card pool should say, by scanning the list
 * and rewriting fields. Sprites are not reordered: sorting hands the sorted codes out to the same
 * sprites in array order, and index tells the place in the row. A selection passes through
 * PressCard, which sets the anchor, then DragOverCards, which marks the range, then
 * ToggleCardSelection, which turns the marks into raised or lowered cards. Ownership and state are
 * tested again in these calls, so other chairs' cards in the list are skipped.
 */
#include "cardgame/ui/CardHand.h"

#include <algorithm>
#include <cstdio>

#include "rules/CardCodes.h"

bool IsOwnHandCard(const CardSpriteState& card, int ownChair) {
    return card.state == SPRITE_IN_HAND && card.ownerChair == ownChair;
}

namespace {

bool InChairHand(const CardSpriteState& card, int chair) {
    return card.state == SPRITE_IN_HAND && card.ownerChair == chair;
}

}  // namespace

CardSpriteState* FindSprite(CardList cards, int code) {
    for (CardSpriteState* card : cards) {
        if (card->code == code) return card;
    }
    return nullptr;
}

// An exact match wins even when it comes late in the array, so the first hand card is only
// remembered during the scan. The fallback still finds a sprite in a hand whose codes are not
// known here.
CardSpriteState* FindChairSprite(CardList cards, int chair, int code) {
    CardSpriteState* first = nullptr;
    for (CardSpriteState* card : cards) {
        if (!InChairHand(*card, chair)) continue;
        if (card->code == code) return card;
        if (first == nullptr) first = card;
    }
    return first;
}

CardSpriteState* FindChairSpriteByIndex(CardList cards, int chair, int index) {
    for (CardSpriteState* card : cards) {
        if (InChairHand(*card, chair) && card->index == index) return card;
    }
    return nullptr;
}

int CountChairCards(CardList cards, int chair, int state) {
    return static_cast<int>(std::count_if(cards.begin(), cards.end(), [&](const CardSpriteState* card) {
        return card->state == state && (chair == -1 || card->ownerChair == chair);
    }));
}

int CountSelected(CardList cards, int ownChair) {
    return static_cast<int>(std::count_if(cards.begin(), cards.end(), [&](const CardSpriteState* card) {
        return IsOwnHandCard(*card, ownChair) && card->selected == 1;
    }));
}

int GetHandCounts(CardList cards, int ownChair, int* counts, int n) {
    // A negative n would put the end before the start, so it is taken as 0.
    std::fill(counts, counts + std::max(n, 0), 0);
    int counted = 0;
    for (const CardSpriteState* card : cards) {
        if (!IsOwnHandCard(*card, ownChair)) continue;
        const int kind = GetCardKindIndex(card->code);
        if (kind <= 0 || kind >= n) continue;
        ++counts[kind];
        ++counted;
    }
    return counted;
}

int IsOwnMarked(CardList cards, int ownChair) {
    for (const CardSpriteState* card : cards) {
        if (IsOwnHandCard(*card, ownChair)) return card->faceUp;
    }
    return 0;
}

void DeselectAllCards(CardList cards, int ownChair) {
    for (CardSpriteState* card : cards) {
        if (!IsOwnHandCard(*card, ownChair) || card->selected != 1) continue;
        card->selected = 0;
        // A card in flight has its place left alone; clearing the flag lets the lowered card be
        // placed again.
        card->inFlight = 0;
    }
}

int SortByDisplayOrder(int* codes, int n, const CardKey& key) {
    int valid = 0;
    for (int i = 0; i < n; ++i) {
        // Compacts in place: valid never runs ahead of i, so no unread entry is overwritten. The
        // codes 5, -1, 9 become 5, 9 and the tail is then filled with -1.
        if (codes[i] != -1) codes[valid++] = codes[i];
    }
    std::fill(codes + valid, codes + std::max(n, valid), -1);
    int keys[kCardListLength];
    // The key array has kCardListLength entries, which bounds how many codes are sorted and
    // counted.
    const int sorted = std::min(valid, kCardListLength);
    for (int i = 0; i < sorted; ++i) keys[i] = key(codes[i]);
    SortCardsByKeyDesc(codes, keys, sorted);
    return sorted;
}

HandCheck CheckHandCount(CardList cards, int chair, const int* codes, int n, const CardKey& key) {
    int sorted[kCardListLength];
    const int taken = std::clamp(n, 0, kCardListLength);
    // The sort rewrites its list, so it works on a copy and the caller's codes stay in their
    // order.
    std::copy(codes, codes + taken, sorted);
    HandCheck check;
    check.serverCount = SortByDisplayOrder(sorted, taken, key);
    check.localCount = CountChairCards(cards, chair, SPRITE_IN_HAND);
    check.matches = check.serverCount == check.localCount;
    // A mismatch returns before a sprite is changed, leaving the local hand as it was and both
    // counts ready for FormatHandMismatch.
    if (!check.matches) return check;
    int next = 0;
    for (CardSpriteState* card : cards) {
        if (next >= check.serverCount) break;
        // The chair's hand sprites take the sorted codes in array order, whatever they held
        // before. With three codes the first such sprite gets index 0 and the highest key, the
        // third gets index 2, and rowCount is 3 on each.
        if (!InChairHand(*card, chair)) continue;
        card->faceUp = 1;
        card->rowCount = check.serverCount;
        card->index = next;
        card->code = sorted[next];
        ++next;
    }
    return check;
}

std::string FormatHandMismatch(const HandCheck& check) {
    char text[64];
    std::snprintf(text, sizeof text, "手牌数据不匹配 服务器%d:本地%d!\r\n", check.serverCount, check.localCount);
    return text;
}

namespace {

// Numbers the chair's pool cards in array order; returns how many it holds.
int RenumberPool(CardList pool, int chair) {
    // Two passes, because rowCount needs the full count before the first card is written.
    int count = 0;
    for (const CardSpriteState* card : pool) {
        if (card->ownerChair == chair && card->code != -1) ++count;
    }
    int index = 0;
    for (CardSpriteState* card : pool) {
        if (card->ownerChair != chair || card->code == -1) continue;
        card->index = index++;
        card->rowCount = count;
    }
    return count;
}

}  // namespace

// A slot is free while its code is -1, and the first free one is taken; a pool without a free slot
// takes no card. The state field is not set here but in SortPlayedCards.
void AddPlayedCard(CardList pool, int chair, int seat, int code) {
    for (CardSpriteState* card : pool) {
        if (card->code != -1) continue;
        card->code = code;
        card->ownerChair = chair;
        card->seat = seat;
        break;
    }
    RenumberPool(pool, chair);
}

void SortPlayedCards(CardList pool, int chair, const CardKey& key) {
    int codes[kCardListLength];
    int keys[kCardListLength];
    int count = 0;
    for (const CardSpriteState* card : pool) {
        if (card->ownerChair != chair || card->code == -1 || count >= kCardListLength) continue;
        codes[count] = card->code;
        keys[count] = key(card->code);
        ++count;
    }
    SortCardsByKeyDesc(codes, keys, count);
    int next = 0;
    for (CardSpriteState* card : pool) {
        // The same test in the same order as the gathering pass, so this loop meets the cards
        // whose codes were collected, and next runs from 0 to count - 1.
        if (card->ownerChair != chair || card->code == -1 || next >= count) continue;
        card->code = codes[next];
        card->index = next++;
        card->rowCount = count;
        card->state = SPRITE_POOL;
    }
}

bool PressCard(DragSelection& drag, CardSpriteState& card, int ownChair, bool lookOn) {
    if (lookOn || !IsOwnHandCard(card, ownChair)) return false;
    if (card.seat == 0) {
        drag.anchor = card.index;
        card.dragMarked = 1;
    } else {
        // An own card away from seat 0 accepts the press but leaves no anchor, so a range from an
        // earlier press cannot carry over.
        drag.anchor = -1;
    }
    return true;
}

bool DragOverCards(DragSelection& drag, CardList cards, const CardSpriteState& dragged, int cursorX, int cardWidth,
                   int ownChair, bool lookOn) {
    if (lookOn || dragged.seat != 0 || !IsOwnHandCard(dragged, ownChair)) return false;
    const CardSpriteState* under = nullptr;
    int lastIndex = 0;
    for (const CardSpriteState* card : cards) {
        if (!IsOwnHandCard(*card, ownChair)) continue;
        lastIndex = std::max(lastIndex, card->index);
        // The card covers a half-open span: with x = 100 and width 71, left is 100 - 35 = 65 and
        // the card takes cursor positions 65 to 135.
        const int left = card->x - cardWidth / 2;
        // The own hand's z grows with the index: of overlapping cards the
        // one drawn on top is the one with the greater index.
        if (left <= cursorX && cursorX < left + cardWidth && (under == nullptr || card->index > under->index)) {
            under = card;
        }
    }
    // Without an anchor this call just sets one on the dragged card; marking starts with the next
    // drag.
    if (drag.anchor == -1) {
        drag.anchor = dragged.index;
        return true;
    }
    // Off the cards, the range runs to the end of the row on the cursor's side of the dragged
    // card. With anchor 3 and last index 12, a cursor past the right end marks 3 to 12, while one
    // over card 1 marks 1 to 3.
    const int farEnd = under != nullptr ? under->index : cursorX <= dragged.x ? 0 : lastIndex;
    const int low = std::min(drag.anchor, farEnd);
    const int high = std::max(drag.anchor, farEnd);
    for (CardSpriteState* card : cards) {
        // Marks are rewritten for the whole own hand, so cards drop out again when the cursor
        // moves back.
        if (IsOwnHandCard(*card, ownChair)) card->dragMarked = card->index >= low && card->index <= high ? 1 : 0;
    }
    return true;
}

void ToggleCardSelection(CardList cards, int ownChair, int64_t nowMs) {
    int raised = 0;
    int lowered = 0;
    for (const CardSpriteState* card : cards) {
        if (!IsOwnHandCard(*card, ownChair) || !card->dragMarked) continue;
        ++(card->selected ? raised : lowered);
    }
    // A mixed range goes up as a whole: 2 raised and 1 lowered gives lower = false. This is
    // settled before the second loop, because Select and Unselect change selected and clear
    // dragMarked as they go.
    const bool lower = raised > 0 && lowered == 0;
    for (CardSpriteState* card : cards) {
        if (!IsOwnHandCard(*card, ownChair) || !card->dragMarked) continue;
        if (lower) {
            card->Unselect();
        } else {
            card->Select(nowMs);
        }
    }
}

bool HoverCard(CardList cards, CardSpriteState& card, int ownChair, int64_t nowMs) {
    if (!IsOwnHandCard(card, ownChair) || card.seat != 0 || card.hoverLit) return false;
    for (CardSpriteState* other : cards) {
        if (other != &card && IsOwnHandCard(*other, ownChair)) other->hoverLit = 0;
    }
    // The delay must be exceeded: a card selected at 1000 stays unlit at 1300 and lights at 1301.
    // The result is true either way, since the other cards may just have lost their light.
    card.hoverLit = nowMs - card.selectTime > kHoverDelayMs ? 1 : 0;
    return true;
}

void UnlightCards(CardList cards, int state) {
    for (CardSpriteState* card : cards) {
        if (card->state == state) card->reviewLit = 0;
    }
}
