/*
 * Checks the pure layout rules that turn a card's state and the table's geometry into what is
 * drawn: image, frame, size, position, angle, alpha, tint and the mark. The main game's width
 * first selects a size class, which fixes one size for the own hand and a smaller one for the
 * other seats. That choice is stored in the geometry, and DescribeCard then works from the
 * geometry and one card state alone, so no scene or sprite is needed. Two helpers build a table
 * and a face-up own card, and each test changes just the fields it is about.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "game/ui/TrvkCardPlacement.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

// Ordered from smallest to largest, and the order matters: size class n takes entry n for the own
// cards, while the other seats get entry 0 in classes 1 and 2 and entry 1 in class 3.
const CardBackSizes kBacks = {{50, 68}, {71, 96}, {82, 110}, {98, 132}};

CardTableGeometry TableOf(int width, int height = 700) {
    CardTableGeometry table;
    table.width = width;
    table.height = height;
    table.backs = kBacks;
    // The sizes are worked out once from the width, so a test that wants another class must build
    // a new table instead of changing the width afterwards.
    table.sizes = SelectCardSizes(width, kBacks);
    return table;
}

// Seat 0 and owner chair 0 make it a card of the own hand. The index and row count place it in its
// row; the defaults describe a row of a single card.
TrvkCardState OwnCard(int code, int index = 0, int rowCount = 1) {
    TrvkCardState card;
    card.state = SPRITE_IN_HAND;
    card.seat = 0;
    card.ownerChair = 0;
    card.faceUp = 1;
    card.code = code;
    card.index = index;
    card.rowCount = rowCount;
    return card;
}

TEST(TrvkCardPlacement, SizeClassesByTheMainGameWidth) {
    struct Case {
        int width;
        int sizeClass;
        ImageSize own;
        ImageSize other;
    };
    // Each limit is tested on both sides: 1000 still belongs to class 1 and 1400 to class 2, and
    // one pixel more moves up a class.
    const Case cases[] = {
        {1000, 1, {71, 96}, {50, 68}},
        {1001, 2, {82, 110}, {50, 68}},
        {1400, 2, {82, 110}, {50, 68}},
        {1401, 3, {98, 132}, {71, 96}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const CardSizes sizes = SelectCardSizes(c.width, kBacks);
        EXPECT_EQ(sizes.sizeClass, c.sizeClass);
        EXPECT_EQ(sizes.ownWidth, c.own.width);
        EXPECT_EQ(sizes.ownHeight, c.own.height);
        EXPECT_EQ(sizes.otherWidth, c.other.width);
        EXPECT_EQ(sizes.otherHeight, c.other.height);
    }
    // The sizes are the images', whatever the skin draws.
    const CardBackSizes other = {{40, 60}, {60, 80}, {70, 90}, {90, 120}};
    // Class 3 takes the other seats' size from entry 1 of the given backs, here 60 by 80, so the
    // height follows the images passed in.
    EXPECT_EQ(SelectCardSizes(1401, other).otherHeight, 80);
}

TEST(TrvkCardPlacement, FramesAndLooks) {
    testing_support::ScopedGameCardCallbacks callbacks;
    const CardTableGeometry table = TableOf(1000);
    struct Case {
        const char* label;
        TrvkCardState card;
        bool visible;
        CardImage image;
        int frame;
        double alpha;
        uint32_t tint;
    };
    auto shown = [](int state, int code, int lit) {
        TrvkCardState card = OwnCard(code);
        card.state = state;
        card.reviewLit = lit;
        return card;
    };
    // With both flags set the drag mark wins: alpha is 0.7, not the 0.9 of a card that is only
    // hovered.
    auto own = [](int code, int marked, int lit) {
        TrvkCardState card = OwnCard(code);
        card.dragMarked = marked;
        card.hoverLit = lit;
        return card;
    };
    TrvkCardState faceDown = OwnCard(7);
    faceDown.faceUp = 0;
    TrvkCardState free = OwnCard(7);
    free.state = SPRITE_FREE;
    // A face frame is 13 per suit plus the value's offset, with the deck dropped: code 51 is in
    // the diamonds and 51 % 13 = 12, while code 52 starts the clubs at frame 13. Jokers use frames
    // 52 and 53. A card with no code shows its back even when it is face up, and last-trick and
    // pool cards are drawn only while lit.
    const Case cases[] = {
        {"code 0", OwnCard(0), true, CardImage::Face71x96, 0, 1.0, kNoTint},
        {"code 51: ace of diamonds", OwnCard(51), true, CardImage::Face71x96, 12, 1.0, kNoTint},
        {"code 52: two of clubs", OwnCard(52), true, CardImage::Face71x96, 13, 1.0, kNoTint},
        {"code 208: small joker", OwnCard(208), true, CardImage::Face71x96, 52, 1.0, kNoTint},
        {"code 215: big joker", OwnCard(215), true, CardImage::Face71x96, 53, 1.0, kNoTint},
        {"face up without a card", OwnCard(-1), true, CardImage::Back71x96, 0, 1.0, kNoTint},
        {"face down", faceDown, true, CardImage::Back71x96, 0, 1.0, kNoTint},
        {"drag-marked", own(7, 1, 1), true, CardImage::Face71x96, 7, 0.7, 0x50FF0000},
        {"hover-lit", own(7, 0, 1), true, CardImage::Face71x96, 7, 0.9, 0x50FF0000},
        {"last trick unlit", shown(SPRITE_LAST_TRICK, 7, 0), false, CardImage::None, 0, 1.0, kNoTint},
        {"last trick lit", shown(SPRITE_LAST_TRICK, 7, 1), true, CardImage::Face71x96, 7, 0.7, 0x5AB95A},
        {"pool unlit", shown(SPRITE_POOL, 7, 0), false, CardImage::None, 0, 1.0, kNoTint},
        {"pool lit", shown(SPRITE_POOL, 7, 1), true, CardImage::Face71x96, 7, 0.7, 0x29FED3},
        {"shown", shown(SPRITE_SHOWN, 7, 0), true, CardImage::Face71x96, 7, 1.0, kNoTint},
        {"free", free, false, CardImage::None, 0, 1.0, kNoTint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CardLook look = DescribeCard(table, c.card);
        EXPECT_EQ(look.visible, c.visible);
        EXPECT_EQ(look.image, c.image);
        EXPECT_EQ(look.frame, c.frame);
        EXPECT_DOUBLE_EQ(look.alpha, c.alpha);
        EXPECT_EQ(look.tint, c.tint);
    }
    // Codes 207 and 209 lie on either side of the start of the jokers at 208.
    EXPECT_TRUE(DescribeCard(table, OwnCard(209)).joker);
    EXPECT_FALSE(DescribeCard(table, OwnCard(207)).joker);
    EXPECT_EQ(std::string(CardImageName(CardImage::Back98x132)), "牌背面98x132");
}

TEST(TrvkCardPlacement, SideHandsUseTheOtherSizeTurnedAlongTheirEdge) {
    const CardTableGeometry table = TableOf(1401, 900);
    for (int seat = 1; seat <= 3; ++seat) {
        SCOPED_TRACE(seat);
        TrvkCardState card = OwnCard(7);
        card.seat = seat;
        card.faceUp = 0;
        const CardLook look = DescribeCard(table, card);
        EXPECT_EQ(look.image, CardImage::Back71x96);
        EXPECT_EQ(look.width, 71);
        EXPECT_EQ(look.height, 96);
        // The width and height above stay those of the unturned image for every seat; only the
        // angle differs.
        EXPECT_EQ(look.angle, seat == 1 ? 270 : seat == 2 ? 0 : 90);
    }
}

TEST(TrvkCardPlacement, AClassOneHandOf54Spans53StepsAndACard) {
    const CardTableGeometry table = TableOf(1000);
    int left = INT_MAX, right = INT_MIN;
    for (int i = 0; i < 54; ++i) {
        const CardLook look = DescribeCard(table, OwnCard(i, i, 54));
        // Halving 71 gives 35, so the right edge is taken as the left edge plus the full width.
        // Adding half the width to the centre would lose a pixel.
        left = std::min(left, look.position.x - look.width / 2);
        right = std::max(right, look.position.x - look.width / 2 + look.width);
    }
    // Neighbouring cards are 13 apart and only the last one shows its full width: 689 + 71 = 760.
    EXPECT_EQ(right - left, 53 * 13 + 71);
}

// The flight flag holds back only a card in the hand. The same flag on a shown card still lets it
// move to its place.
TEST(TrvkCardPlacement, AnOwnCardInFlightKeepsItsPlace) {
    TrvkCardState card = OwnCard(7);
    card.inFlight = 1;
    EXPECT_FALSE(DescribeCard(TableOf(1000), card).moves);
    card.inFlight = 0;
    EXPECT_TRUE(DescribeCard(TableOf(1000), card).moves);
    TrvkCardState shown = card;
    shown.state = SPRITE_SHOWN;
    shown.inFlight = 1;
    EXPECT_TRUE(DescribeCard(TableOf(1000), shown).moves);
}

TEST(TrvkCardPlacement, TheMarkSitsOnTheLowerLeftCorner) {
    CardTableGeometry table = TableOf(1000);
    TrvkCardState card = OwnCard(7, 4, 10);
    EXPECT_FALSE(DescribeCard(table, card).markVisible);
    card.markFlag = 1;
    CardLook look = DescribeCard(table, card);
    ASSERT_TRUE(look.markVisible);
    // Integer halves matter here: for a 71 by 96 card the mark is 26 left of the centre and 40
    // below it.
    EXPECT_EQ(look.markPosition, (CardPoint{look.position.x - 71 / 2 + 9, look.position.y + 96 / 2 - 8}));
    // The mark's z grows by 10 per index, so index 4 gives 1041.
    EXPECT_EQ(look.markZ, 10 * 4 + 1001);
    // With a small work area and the banker at the card's own chair, the mark moves up to 10 above
    // the card's centre and 2 further left.
    table.smallWorkArea = true;
    table.bankerChair = 0;
    look = DescribeCard(table, card);
    EXPECT_EQ(look.markPosition, (CardPoint{look.position.x - 71 / 2 + 7, look.position.y - 10}));
}

}  // namespace
