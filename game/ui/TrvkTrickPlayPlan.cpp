// The pure decisions of trick play in the view (TrvkTrickPlay.h): no engine, no clock.
#include <algorithm>
#include <cstdio>

#include "game/ui/TrvkTrickPlay.h"
#include "rules/PlayTypes.h"
#include "rules/ThrowMessage.h"

// A claimed count below zero becomes 0, and one above what the body holds is cut to that. A
// 120-byte body holds (120 - 112) / 4 = 2 cards, so a claim of 5 gives 2.
int ClampPlayCount(int count, size_t bodyLength) {
    const size_t header = static_cast<size_t>(kThrowBodyHeader);
    // The length is tested before the subtraction because both values are unsigned: a body shorter
    // than its header would otherwise wrap to a huge number and pass as a full one.
    const int held = bodyLength > header ? static_cast<int>(std::min<size_t>((bodyLength - header) / 4, kPlayCards)) : 0;
    return std::clamp(count, 0, held);
}

bool IsAnimatedPlay(int type, int count) {
    switch (type) {
        case PLAY_TRIPLE:
        case PLAY_FIVE_TEN_KING:
        case PLAY_PAIR_TRACTOR:
        case PLAY_TRIPLE_TRACTOR: return true;
        case PLAY_MIXED_THROW: return count >= 4;
        default: return false;
    }
}

std::string FollowCountText(int toFollow, int selected) {
    if (toFollow <= 3 || selected == toFollow) return {};
    char text[32];
    if (selected < toFollow) {
        // With 5 cards to follow and 3 selected the note reads 缺2张; with 6 selected the other
        // branch gives 多1张.
        std::snprintf(text, sizeof text, "缺%d张", toFollow - selected);
    } else {
        std::snprintf(text, sizeof text, "多%d张", selected - toFollow);
    }
    return text;
}

PlayButtonPlaces PlacePlayButtons(int viewCentreX, int viewBottom, int boardHeight, int cardHeight, int buttonHeight,
                                  bool leading, bool haveRemindBtn) {
    // The remind button takes the centre when leading; following, the two
    // stand 60 pixels either side of it.
    constexpr int kSideOffset = 60;
    PlayButtonPlaces places;
    // The button's centre sits above the own cards and the small board. With a view bottom of 600,
    // card 100, board 50 and button height 30, y is 600 - 180 - 15 - 8 = 397.
    places.y = viewBottom - (cardHeight + boardHeight + 30) - buttonHeight / 2 - 8;
    // Without a remind button the throw button keeps the centre even when following, as it has no
    // neighbour to make room for.
    places.throwX = leading || !haveRemindBtn ? viewCentreX : viewCentreX + kSideOffset;
    places.remindX = leading ? viewCentreX : viewCentreX - kSideOffset;
    return places;
}

CardPoint GetEffectPoint(const EffectLayout& layout, int seat) {
    const int w = layout.width, h = layout.height;
    if (layout.players == 3) {
        switch (seat) {
            case 0: return {w / 2, h - layout.cardHeight - layout.boardHeight - 10};
            case 1: return {layout.sideOffset, h / 2 + 10};
            case 2: return {w - layout.sideOffset, h / 2 + 10};
            default: return {};
        }
    }
    // The four-player form works from fractions of the rectangle alone and ignores the layout
    // settings: at 800 by 600, seat 0 gets (400, 450) and seat 1 gets (200, 330).
    switch (seat) {
        case 0: return {w / 2, 3 * h / 4};
        case 1: return {w / 4, h / 2 + 30};
        case 2: return {w / 2, h / 4};
        case 3: return {3 * w / 4, h / 2 + 30};
        default: return {};
    }
}

int PickOvertimeLead(CardList cards, int ownChair, const CardKey& displayOrder) {
    int best = -1, bestOrder = 0;
    for (const CardSpriteState* card : cards) {
        if (!IsOwnHandCard(*card, ownChair) || !card->HasCard()) continue;
        const int order = displayOrder(card->code);
        // <= : on equal orders the later card in list order wins.
        if (best == -1 || order <= bestOrder) {
            best = card->code;
            bestOrder = order;
        }
    }
    return best;
}
