#include "game/TrvkRules.h"

#include "rules/CardCodes.h"
#include "rules/TableOptions.h"

namespace {

// The one rule object, with the one option a table may change for its
// players: whether a mixed throw may be led.
class CGameRules final : public CTrvkTable {
public:
    using CTrvkTable::CTrvkTable;
    void SetMixedLead(bool allowed) {
        options_ = allowed ? options_ | TABLE_OPT_MIXED_THROW_LEAD : options_ & ~TABLE_OPT_MIXED_THROW_LEAD;
    }
};

CGameRules& Rules() {
    // A null minimum-units table: the constructor reads 0, 0, 2, 2, 2 as the
    // server's does.
    static CGameRules rules(/*tableId*/ -1, /*baseFactor*/ -1, /*levelUnit*/ 1, /*chairCount*/ 4, TRVK_TABLE_OPTIONS,
                            /*sixth*/ 0, /*seventh*/ 3, /*cardCount*/ 216, /*deckCount*/ 4, /*handSize*/ 54,
                            /*bottomSize*/ 0, /*kindCount*/ 64, /*kindStride*/ 14, /*secondKindCount*/ 17,
                            /*minimumUnits*/ nullptr, /*playWait*/ 30, /*argument17*/ 4, /*autoPlayWait*/ 2,
                            /*topBid*/ 200, /*bottomBid*/ 120, /*defaultBid*/ 120, /*auctionWait*/ 30,
                            /*callWait*/ 25, /*bottomWait*/ 40, /*scoreStep*/ 80, /*scoreThreshold*/ 160,
                            /*startRank*/ 2, /*topRank*/ 13, CardSuitOf, CardValueOf, CardOrderOf);
    return rules;
}

}  // namespace

CTrvkTable& GetTrvkRules() { return Rules(); }

void FollowTableOptions(int32_t tableOptions) {
    // Only the mixed lead is taken from the server's word: every other rule
    // of this game stays the client's own.
    Rules().SetMixedLead((tableOptions & TABLE_OPT_MIXED_THROW_LEAD) != 0);
}

namespace {

// Built before main, whatever first asks for it: the card callbacks it
// installs hold from the start.
[[maybe_unused]] CTrvkTable& g_rules = GetTrvkRules();

}  // namespace
