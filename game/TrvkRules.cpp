#include "game/TrvkRules.h"

#include "rules/CardCodes.h"
#include "rules/TableOptions.h"

CTrvkTable& GetTrvkRules() {
    // A null minimum-units table: the constructor reads 0, 0, 2, 2, 2 as the
    // server's does.
    static CTrvkTable rules(/*tableId*/ -1, /*baseFactor*/ -1, /*levelUnit*/ 1, /*chairCount*/ 4, TRVK_TABLE_OPTIONS,
                            /*sixth*/ 0, /*seventh*/ 3, /*cardCount*/ 216, /*deckCount*/ 4, /*handSize*/ 54,
                            /*bottomSize*/ 0, /*kindCount*/ 64, /*kindStride*/ 14, /*secondKindCount*/ 17,
                            /*minimumUnits*/ nullptr, /*playWait*/ 30, /*argument17*/ 4, /*autoPlayWait*/ 2,
                            /*topBid*/ 200, /*bottomBid*/ 120, /*defaultBid*/ 120, /*auctionWait*/ 30,
                            /*callWait*/ 25, /*bottomWait*/ 40, /*scoreStep*/ 80, /*scoreThreshold*/ 160,
                            /*startRank*/ 2, /*topRank*/ 13, CardSuitOf, CardValueOf, CardOrderOf);
    return rules;
}

namespace {

// Built before main, whatever first asks for it: the card callbacks it
// installs hold from the start.
[[maybe_unused]] CTrvkTable& g_rules = GetTrvkRules();

}  // namespace
