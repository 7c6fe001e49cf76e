/*
 * Maps a width to own and other card sizes read off the back images; other hands' cards change
 * size only in class 3, as classes 1 and 2 both use the 50x68 back.
 */
#include "cardgame/ui/CardSizes.h"

CardSizes SelectCardSizes(int mainGameWidth, const CardBackSizes& backs) {
    if (mainGameWidth <= 1000) {
        return {1, backs.back71x96.width, backs.back71x96.height, backs.back50x68.width, backs.back50x68.height};
    }
    if (mainGameWidth > 1400) {
        return {3, backs.back98x132.width, backs.back98x132.height, backs.back71x96.width, backs.back71x96.height};
    }
    return {2, backs.back82x110.width, backs.back82x110.height, backs.back50x68.width, backs.back50x68.height};
}
