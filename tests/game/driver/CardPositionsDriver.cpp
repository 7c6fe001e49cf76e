// Answers card_positions.py: lays each card line of stdin on a table of the
// size the arguments give and prints "visible x y angle z".
#include <cstdio>
#include <cstdlib>

#include "game/ui/TrvkCardPlacement.h"

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s left top width height small banker\n", argv[0]);
        return 2;
    }
    CardTableGeometry table;
    table.left = std::atoi(argv[1]);
    table.top = std::atoi(argv[2]);
    table.width = std::atoi(argv[3]);
    table.height = std::atoi(argv[4]);
    table.smallWorkArea = std::atoi(argv[5]) != 0;
    table.bankerChair = std::atoi(argv[6]);
    // The card backs at the sizes their names give, as the skin draws them.
    table.backs = {{50, 68}, {71, 96}, {82, 110}, {98, 132}};
    table.sizes = SelectCardSizes(table.width, table.backs);
    TrvkCardState card;
    while (std::scanf("%d %d %d %d %d %d %d %d %d %d", &card.state, &card.seat, &card.index, &card.rowCount,
                      &card.faceUp, &card.selected, &card.newCard, &card.reviewLit, &card.ownerChair,
                      &card.code) == 10) {
        const CardLook look = DescribeCard(table, card);
        std::printf("%d %d %d %d %d\n", look.visible ? 1 : 0, look.position.x, look.position.y, look.angle, look.z);
    }
    return 0;
}
