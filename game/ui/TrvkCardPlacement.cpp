/*
 * Turns a card's state, seat and index into everything needed to draw it. DescribeCard is the
 * entry: it picks an image by state and size class, calls the position function for that state,
 * then sets depth, tint, alpha and the corner mark. The position functions return centres in the
 * same coordinates as the table rectangle and build on each other: the hand place is the resting
 * place plus a raise, the last-trick place is the table place plus a lift. No state is kept
 * between calls, so a changed field shows only when the card is described again.
 */
#include "game/ui/TrvkCardPlacement.h"

#include "game/TrvkRules.h"
#include "rules/CardCodes.h"

namespace {

constexpr int kSeatCount = 4;
constexpr int kPileCards = 108;
constexpr int kHandMargin = 40;
constexpr int kTableRowMargin = 55;
constexpr int kNewCardRaise = 30;
constexpr int kSelectedRaise = 14;
constexpr int kCenterSelectedRaise = 30;
constexpr uint32_t kHandLightTint = 0x50FF0000;
constexpr uint32_t kLastTrickTint = 0x5AB95A;
constexpr uint32_t kPoolTint = 0x29FED3;
constexpr double kMarkedAlpha = 0.7;
constexpr double kHoverAlpha = 0.9;
constexpr double kReviewAlpha = 0.7;

CardImage OwnFace(int sizeClass) {
    return sizeClass == 1 ? CardImage::Face71x96 : sizeClass == 2 ? CardImage::Face82x110 : CardImage::Face98x132;
}

CardImage OwnBack(int sizeClass) {
    return sizeClass == 1 ? CardImage::Back71x96 : sizeClass == 2 ? CardImage::Back82x110 : CardImage::Back98x132;
}

// A face has no size of its own here; it borrows that of the back with the same dimensions.
ImageSize SizeOf(const CardBackSizes& backs, CardImage image) {
    switch (image) {
        case CardImage::Face50x68:
        case CardImage::Back50x68: return backs.back50x68;
        case CardImage::Face71x96:
        case CardImage::Back71x96: return backs.back71x96;
        case CardImage::Face82x110:
        case CardImage::Back82x110: return backs.back82x110;
        case CardImage::Face98x132:
        case CardImage::Back98x132: return backs.back98x132;
        case CardImage::None: break;
    }
    return {};
}

// The image of the face when the card shows one, else the back of that size.
CardImage FaceOrBack(const CardSpriteState& card, CardImage face, CardImage back) {
    // Both tests are needed: a card turned up while HasCard is false still shows its back.
    return card.faceUp && card.HasCard() ? face : back;
}

// Shown cards stack by seat, the own seat's on top.
int RowZ(const CardSpriteState& card, int base) { return card.index + (4 - card.seat) * 54 + base; }

int LastTrickLift(int sizeClass) { return sizeClass == 1 ? 30 : sizeClass == 2 ? 32 : 40; }

// Sets the drawn size to the image's own size. The hand cases replace that size afterwards, so
// this call has to come before their width and height lines.
void SetImage(CardLook& look, const CardTableGeometry& table, CardImage image, const CardSpriteState& card) {
    look.image = image;
    const bool face = image == CardImage::Face50x68 || image == CardImage::Face71x96 ||
                      image == CardImage::Face82x110 || image == CardImage::Face98x132;
    look.frame = face ? GetImageIndex(card.code) : 0;
    const ImageSize size = SizeOf(table.backs, image);
    look.width = size.width;
    look.height = size.height;
}

}  // namespace

int GetCardSpacing(const CardSizes& sizes) { return sizes.sizeClass == 1 ? 13 : sizes.sizeClass == 2 ? 18 : 22; }

int GetRowSpacing(const CardSizes& sizes, bool faceUp) {
    if (!faceUp) return 2;
    return sizes.sizeClass == 3 ? 16 : 13;
}

bool UsesTwoRows(const CardTableGeometry& table, const CardSpriteState& card) {
    // Without the test for a negative owner, a card with ownerChair -1 would match a table whose
    // bankerChair is still the default -1.
    return table.smallWorkArea && card.ownerChair >= 0 && card.ownerChair == table.bankerChair;
}

CardPoint GetDeckPosition(const CardTableGeometry& table, int index) {
    const CardSizes& s = table.sizes;
    // Indexes 0-107 form the left pile and 108-215 the right one.
    const bool leftPile = index < kPileCards;
    const int end = leftPile ? kPileCards : 2 * kPileCards;
    const int x = leftPile ? table.left + table.width / 2 - s.otherWidth / 2 - 2
                           : table.left + table.width / 2 + s.otherWidth / 2 + 2;
    // The base line is halfway between the far hand's depth at the top and the own hand's at the
    // bottom. Each three cards raise the pile by 2 pixels: index 107 gives (1 / 3) * 2 = 0, index
    // 0 gives (108 / 3) * 2 = 72. Low indexes therefore lie highest, which agrees with the depth
    // of -index in DescribeCard.
    const int y = table.top + (s.otherHeight + table.height - s.ownHeight) / 2 - ((end - index) / 3) * 2;
    return {x, y};
}

// The margin is measured from the table edge to the card's edge, hence the half body height. For
// seats 1 and 3 it goes into x, because a turned card's height runs across the screen.
CardPoint GetPlayedPosition(const CardTableGeometry& table, int seat, int bodyHeight) {
    const int L = table.left, T = table.top, W = table.width, H = table.height, b = bodyHeight;
    switch (seat) {
        case 1: return {L + b / 2 + kHandMargin, T + H / 2};
        case 2: return {L + W / 2, T + b / 2 + kHandMargin};
        case 3: return {L + W - (b / 2 + kHandMargin), T + H / 2};
        default: return {L + W / 2, T + H - b / 2 - kHandMargin};
    }
}

CardPoint GetRestingHandPosition(const CardTableGeometry& table, const TrvkCardState& card, int bodyHeight) {
    const int L = table.left, T = table.top, W = table.width, H = table.height, b = bodyHeight;
    const int i = card.index, n = card.rowCount;
    if (card.seat >= 1 && card.seat < kSeatCount) {
        // Index 0 is at the bottom for seat 1, at the right for seat 2 and at the top for seat 3.
        // With seat 2, 25 cards and a step of 13, index 0 stands 162 right of the middle and index
        // 24 stands 150 left of it.
        const int d = GetRowSpacing(table.sizes, card.faceUp != 0);
        if (card.seat == 1) return {L + b / 2 + kHandMargin, T + (d * n) / 2 + H / 2 - d * i};
        if (card.seat == 2) return {L + (d * n) / 2 + W / 2 - d * i, T + b / 2 + kHandMargin};
        return {L + W - (b / 2 + kHandMargin), T + d * i + H / 2 - (d * n) / 2};
    }
    const int d = GetCardSpacing(table.sizes);
    const int Bw = table.sizes.ownWidth;
    if (!UsesTwoRows(table, card)) {
        // The row is d * (n - 1) + Bw wide and centred. With d 22, n 25 and Bw 98 it is 626 wide,
        // so the first centre is W / 2 - 264 and the last W / 2 + 264.
        return {L + d * i + Bw / 2 + W / 2 - (d * (n - 1) + Bw) / 2, T + H - b / 2 - kHandMargin};
    }
    // How many cards fit across the table with 20 pixels to spare. For W 600, Bw 98 and d 22 that
    // is 482 / 22 + 1 = 22: 40 cards split into 22 and 18, while 50 cards give r = 28 and leave 22
    // for the second row.
    int r = (W - Bw - 20) / d + 1;
    // Fewer than half fit a row: the first row takes the remainder.
    if (r < n / 2) r = n - r;
    // Both rows start from the left edge of a first row of r cards, so a shorter second row is
    // aligned left, not centred. The second row lies half a card lower, at the height of a single
    // row, and its higher indexes draw it over the first.
    const int h = (d * (r - 1) + Bw) / 2;
    if (i < r) return {L + d * i + Bw / 2 + W / 2 - h, T + H - kHandMargin - b};
    return {L + d * (i - r) + Bw / 2 + W / 2 - h, T + H - kHandMargin - b / 2};
}

CardPoint GetHandPosition(const CardTableGeometry& table, const TrvkCardState& card, int bodyHeight) {
    CardPoint point = GetRestingHandPosition(table, card, bodyHeight);
    if (card.seat >= 1 && card.seat < kSeatCount) return point;
    // The raises do not add up: a new card that is also selected rises by 30, not 44.
    if (card.newCard) {
        point.y -= kNewCardRaise;
    } else if (card.selected) {
        point.y -= kSelectedRaise;
    }
    return point;
}

CardPoint GetTablePosition(const CardTableGeometry& table, const CardSpriteState& card) {
    const int L = table.left, T = table.top, W = table.width, H = table.height;
    const int Bw = table.sizes.ownWidth, Bh = table.sizes.ownHeight, Sh = table.sizes.otherHeight;
    const int d = GetCardSpacing(table.sizes);
    const int i = card.index, n = card.rowCount;
    // Indexes run left to right for each seat. Seat 1's row starts at a fixed place past the left
    // hand and grows rightward; seat 3's last card is the fixed one, so more cards push its start
    // to the left.
    switch (card.seat) {
        case 1: return {L + (i + 1) * d + Bw / 2 + Sh + kTableRowMargin, T + H / 2};
        // Halfway between the far hand's lower edge, Sh + 40, and the top edge of a card of height
        // Sh at the deck's base line. Seat 0 mirrors this with the own hand's top edge, H - 40 -
        // Bh. For H 600, Sh 68 and Bh 96 the base line is 286, seat 2 gets 180 and seat 0 gets
        // 392.
        case 2: return {L + i * d - ((n - 1) * d) / 2 + W / 2, T + ((Sh - Bh + H) / 2 - Sh / 2 + Sh + 40) / 2};
        case 3: return {L + W - Bw / 2 - (n - i) * d - Sh - kTableRowMargin, T + H / 2};
        default: return {L + i * d - ((n - 1) * d) / 2 + W / 2, T + ((Sh - Bh + H) / 2 + Sh / 2 - Bh + H - 40) / 2};
    }
}

CardPoint GetLastTrickPosition(const CardTableGeometry& table, const CardSpriteState& card) {
    CardPoint point = GetTablePosition(table, card);
    point.y -= LastTrickLift(table.sizes.sizeClass);
    return point;
}

CardPoint GetCenterPosition(const CardTableGeometry& table, const CardSpriteState& card) {
    const int L = table.left, T = table.top, W = table.width, H = table.height;
    const int i = card.index, n = card.rowCount;
    const int y = T + (table.sizes.otherHeight + H - table.sizes.ownHeight) / 2;
    // Face down, cards step by 8 and ignore selection. Index 0 is the rightmost: five cards stand
    // at +16, +8, 0, -8 and -16 from the middle.
    if (!card.faceUp) return {L + W / 2 + (8 * n - 8) / 2 - 8 * i, y};
    const int d = GetCardSpacing(table.sizes);
    return {L + W / 2 + (d * (n - 1)) / 2 - d * i, card.selected ? y - kCenterSelectedRaise : y};
}

const char* CardImageName(CardImage image) {
    switch (image) {
        case CardImage::Face50x68: return "牌正面50x68";
        case CardImage::Face71x96: return "牌正面71x96";
        case CardImage::Face82x110: return "牌正面82x110";
        case CardImage::Face98x132: return "牌正面98x132";
        case CardImage::Back50x68: return "牌背面50x68";
        case CardImage::Back71x96: return "牌背面71x96";
        case CardImage::Back82x110: return "牌背面82x110";
        case CardImage::Back98x132: return "牌背面98x132";
        case CardImage::None: break;
    }
    return "";
}

int GetImageIndex(int code) {
    // Jokers are told apart by parity, even for frame 52 and odd for 53. This must come before the
    // range test, which sends 208 and above to frame 0. An ordinary card of suit 2 and value 5
    // gets 2 * 13 + 5 - 1 = 30.
    if (code >= 208 && code <= 215) return 52 + code % 2;
    if (code < 0 || code >= 208) return 0;
    return GetCardSuit(code) * 13 + GetCardValue(code) - 1;
}

// Each early return leaves visible false, and the caller must then ignore the rest of the look.
CardLook DescribeCard(const CardTableGeometry& table, const TrvkCardState& card) {
    CardLook look;
    const int sizeClass = table.sizes.sizeClass;
    switch (card.state) {
        case SPRITE_IN_DECK:
            SetImage(look, table, sizeClass == 3 ? CardImage::Back71x96 : CardImage::Back50x68, card);
            look.z = -card.index;
            look.position = GetDeckPosition(table, card.index);
            break;
        case SPRITE_IN_HAND:
            if (card.seat >= 1 && card.seat < kSeatCount) {
                static constexpr int kSeatAngle[kSeatCount] = {0, 270, 0, 90};
                look.angle = kSeatAngle[card.seat];
                const bool large = sizeClass == 3;
                SetImage(look, table,
                         FaceOrBack(card, large ? CardImage::Face71x96 : CardImage::Face50x68,
                                    large ? CardImage::Back71x96 : CardImage::Back50x68),
                         card);
                look.width = table.sizes.otherWidth;
                look.height = table.sizes.otherHeight;
                // Side hands put low indexes on top, the own hand high ones. The step of 10 in the
                // own hand leaves room for the mark between two cards.
                look.z = 1000 - 10 * card.index;
                look.position = GetHandPosition(table, card, table.sizes.otherHeight);
            } else if (card.seat == 0) {
                SetImage(look, table, FaceOrBack(card, OwnFace(sizeClass), OwnBack(sizeClass)), card);
                look.width = table.sizes.ownWidth;
                look.height = table.sizes.ownHeight;
                // HasCard is tested first, so the rule object is not asked about a card that has
                // no code.
                look.joker = card.faceUp && card.HasCard() && GetTrvkRules().IsJoker(card.code);
                // The drag mark wins over the hover light when both are set.
                if (card.dragMarked) {
                    look.alpha = kMarkedAlpha;
                    look.tint = kHandLightTint;
                } else if (card.hoverLit) {
                    look.alpha = kHoverAlpha;
                    look.tint = kHandLightTint;
                }
                look.z = 1000 + 10 * card.index;
                look.position = GetHandPosition(table, card, table.sizes.ownHeight);
            } else {
                return look;  // a hand card without a seat is not drawn
            }
            break;
        case SPRITE_SHOWN:
            SetImage(look, table, FaceOrBack(card, OwnFace(sizeClass), OwnBack(sizeClass)), card);
            // Each seat has a band of 54 depths: card 5 of seat 0 gets 3000 + 216 + 5 = 3221, card
            // 5 of seat 3 gets 3059. The bands stay apart while indexes are below 54.
            look.z = RowZ(card, 3000);
            look.position = GetTablePosition(table, card);
            break;
        case SPRITE_LAST_TRICK:
        case SPRITE_POOL:
            // These rows show only while lit for review, and then face up whatever faceUp says.
            // Their base of 2000 keeps them under the shown cards.
            if (!card.reviewLit || !card.HasCard()) return look;
            SetImage(look, table, OwnFace(sizeClass), card);
            look.alpha = kReviewAlpha;
            look.tint = card.state == SPRITE_LAST_TRICK ? kLastTrickTint : kPoolTint;
            look.z = RowZ(card, 2000);
            look.position = GetLastTrickPosition(table, card);
            break;
        default: return look;
    }
    look.visible = true;
    const bool ownCard = card.state == SPRITE_IN_HAND && card.seat == 0;
    // A refresh must not pull an own card out of its flight, so only its look is updated until the
    // flight ends.
    look.moves = !(ownCard && card.inFlight);
    if (ownCard && card.faceUp && card.HasCard() && card.markFlag) {
        look.markVisible = true;
        const int x = look.position.x, y = look.position.y, w = look.width;
        // With two rows the lower one covers the bottom half of the upper, so the mark moves up to
        // just above the card's centre.
        look.markPosition = UsesTwoRows(table, card) ? CardPoint{x - w / 2 + 7, y - 10}
                                                     : CardPoint{x - w / 2 + 9, y + table.sizes.ownHeight / 2 - 8};
        // One above its own card and below the next: index 3 has the card at 1030, the mark at
        // 1031 and the next card at 1040.
        look.markZ = 10 * card.index + 1001;
    }
    return look;
}
