#pragma once
// A game table put straight into trick play for the trick, refusal and
// scoring tests: trumps, banker, hands and the turn set by hand.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "rules/ThrowMessage.h"
#include "tests/fixtures/rules/PlayCards.h"

namespace testing_support {

class TrickTable : public PlayTable {
public:
    TrickTable() {
        SetTrumps(kSpades, RankOf(2));
        GetOwnRecord()->leadKey = -1;
    }
    void SetBanker(int chair) { banker_ = chair; }
    void SetHands(const std::vector<std::vector<int>>& hands) {
        for (size_t c = 0; c < hands.size(); ++c) GiveCards(static_cast<int>(c), hands[c]);
    }
    // Trick play with the chair to lead.
    void StartTricks(int leader) {
        SetStatus(TABLE_STATUS_PLAYING | TABLE_STATUS_THROW);
        SetTurn(leader, 30);
    }
};

inline ThrowMessage MakeThrow(int chair, const std::vector<int>& cards) {
    ThrowMessage m;
    std::memset(&m, 0xff, sizeof(m));
    m.chair = chair;
    int n = 0;
    for (int card : cards) {
        if (card >= 0) m.play.cards[n++] = card;
    }
    m.play.count = n;
    return m;
}

}  // namespace testing_support
