#pragma once
// The size classes of the cards: the main-game width picks one, and the
// card-back images of the skin give its sizes, so a skin with other card
// sizes needs no change here.

struct ImageSize {
    int width = 0;
    int height = 0;
};

// The four card backs, by the sizes their names give.
struct CardBackSizes {
    ImageSize back50x68;
    ImageSize back71x96;
    ImageSize back82x110;
    ImageSize back98x132;
};

struct CardSizes {
    int sizeClass = 0;  // 1 up to 1000 pixels wide, 3 past 1400, else 2
    int ownWidth = 0;   // a card of the own hand
    int ownHeight = 0;
    int otherWidth = 0;  // a card of another hand
    int otherHeight = 0;
};

CardSizes SelectCardSizes(int mainGameWidth, const CardBackSizes& backs);
