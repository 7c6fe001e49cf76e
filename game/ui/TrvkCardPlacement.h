#pragma once
// Where a game card is drawn and how it looks, by its state, seat and
// index: the own hand at the bottom in one row or two, the other hands
// turned along the left, top and right edges, the deck, the rows played in
// front of each seat and the review displays. Pure arithmetic on the
// main-game rectangle and the card sizes; the card sprite applies the result.
//
// Every division truncates toward zero, applied as each formula is written.
#include <cstdint>

#include "cardgame/ui/CardSizes.h"
#include "cardgame/ui/CardSpriteState.h"

struct TrvkCardState : CardSpriteState {
    int32_t newCard = 0;   // a card just received shows raised by 30 pixels
    int32_t markFlag = 0;  // the mark is drawn over the lower left corner
};

struct CardPoint {
    int x = 0;
    int y = 0;
    bool operator==(const CardPoint&) const = default;
};

// What the table around a card is: the main-game rectangle, the sizes of the
// class, and whether the banker's hand takes two rows on a small work area.
struct CardTableGeometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    CardSizes sizes;
    CardBackSizes backs;  // the images' own sizes, faces as large as their backs
    bool smallWorkArea = false;
    int bankerChair = -1;
};

// The horizontal step between neighbouring cards of a row: 13, 18, 22 by class.
int GetCardSpacing(const CardSizes& sizes);
// The step of a side seat's hand: 16 face up in class 3, else 13 face up, 2 face down.
int GetRowSpacing(const CardSizes& sizes, bool faceUp);
// The own hand lies in two rows when the work area is small and the hand is the banker's.
bool UsesTwoRows(const CardTableGeometry& table, const CardSpriteState& card);

// Centres. `bodyHeight` is the height of the image on the card (a turned
// card keeps its unturned height).
CardPoint GetDeckPosition(const CardTableGeometry& table, int index);
CardPoint GetPlayedPosition(const CardTableGeometry& table, int seat, int bodyHeight);
CardPoint GetHandPosition(const CardTableGeometry& table, const TrvkCardState& card, int bodyHeight);
// The own hand's place without the raise; other seats as GetHandPosition.
CardPoint GetRestingHandPosition(const CardTableGeometry& table, const TrvkCardState& card, int bodyHeight);
CardPoint GetTablePosition(const CardTableGeometry& table, const CardSpriteState& card);
CardPoint GetLastTrickPosition(const CardTableGeometry& table, const CardSpriteState& card);
CardPoint GetCenterPosition(const CardTableGeometry& table, const CardSpriteState& card);

// The image kinds of the skin; CardImageName gives each one's name.
enum class CardImage {
    None,
    Face50x68,
    Face71x96,
    Face82x110,
    Face98x132,
    Back50x68,
    Back71x96,
    Back82x110,
    Back98x132,
};
const char* CardImageName(CardImage image);  // GBK, "" for None

inline constexpr uint32_t kNoTint = 0xFF00FF;

// What one refresh draws.
struct CardLook {
    bool visible = false;
    CardImage image = CardImage::None;
    int frame = 0;  // the face's frame of the card code; 0 on a back
    int width = 0;  // drawn size
    int height = 0;
    int angle = 0;  // the body's turn in degrees
    double alpha = 1.0;
    uint32_t tint = kNoTint;
    int z = 0;
    CardPoint position;
    bool moves = false;  // false while an own card is in flight
    bool joker = false;
    bool markVisible = false;  // the mark sprite "牌_标记"
    CardPoint markPosition;
    int markZ = 0;
};

// The image frame of a card: jokers 52 (small) and 53 (big), others
// suit x 13 + value - 1.
int GetImageIndex(int code);

CardLook DescribeCard(const CardTableGeometry& table, const TrvkCardState& card);
