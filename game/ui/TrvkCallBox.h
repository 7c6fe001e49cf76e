#pragma once
// Which suit the own hand may call during the deal: the trump-rank cards of
// the suit among the cards dealt so far, against the last call.
//
// Thread rule: any; pure functions.
#include <cstdint>

// The cards among the first `dealt` entries of the own hand in deal order
// (-1 marks no card) of suit 0-3 whose value is the trump rank; jokers never
// count. 0 for a suit outside 0-3; `dealt` is taken inside 0-54.
int CountCallableCards(const int32_t* hand, int dealt, int suit, int trumpRank);

struct TrvkLastCall {
    int chair = -1;
    int card = -1;  // the called card's code, -1 for none
    int count = 0;
};

// A suit can be called with more such cards than the last call; the last
// caller only in the suit he called (with no called card, in none).
bool IsCallEnabled(int callable, int suit, int ownChair, const TrvkLastCall& last);
