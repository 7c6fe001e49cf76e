// CCardTable follow rules: whether a follow is legal, the structure a lead
// demands of it, and the base form of the follow hint.
#include <algorithm>
#include <cstring>

#include "rules/CardTable.h"
#include "rules/FollowDemands.h"
#include "rules/KindCounts.h"

// Judges whether a follow is legal and builds the follow hint, both from counts of cards per kind.
// A legality question passes the list checks, then the remembered last answer, then the class
// count and, with the structure option on, the structure check. The hint runs that same structure
// check in fill mode, where it writes the demanded cards into the follow counts, and then turns
// those counts back into cards of the hand. Follow and hint arrays are walked over handLength
// entries, not over the lead's size, so they must be that long.
int CCardTable::IsLegalFollow(const int* hand, int handLength, const int* follow, int followLength, int leadClass,
                              int leadCount, const int* lead, int trumpSuit, int trumpRank) {
    if (followLength != leadCount) return 0;
    if (!hand || !follow || !lead || handLength <= 0) return 0;
    // The follow list must hold as many cards as it claims.
    if (CountValidCards(follow, handLength) != followLength) return 0;
    // A hint is judged by the hint and again when it is played: the last
    // answer stands while every input it came from is the same.
    const bool remembered = handLength <= kHandCards;
    // Capped at kHandCards entries. A longer hand is judged afresh each time: remembered is false,
    // so neither the compare nor the copy runs on a cut list.
    const size_t listBytes = sizeof(int) * static_cast<size_t>(std::min(handLength, kHandCards));
    if (!judgedFollow_) judgedFollow_ = std::make_unique<JudgedFollow>();
    JudgedFollow& last = *judgedFollow_;
    const RulesState state = StateFor(trumpSuit, trumpRank);
    // The lead is compared over the whole of last.lead whatever leadCount says, so the caller's
    // array must be at least that long. Trump suit and rank enter through state.
    if (remembered && last.known && last.state == state && last.handLength == handLength &&
        last.leadClass == leadClass && last.leadCount == leadCount && std::memcmp(last.hand, hand, listBytes) == 0 &&
        std::memcmp(last.follow, follow, listBytes) == 0 && std::memcmp(last.lead, lead, sizeof(last.lead)) == 0) {
        return last.legal;
    }
    const int legal = JudgeFollowLists(hand, handLength, follow, leadClass, leadCount, lead, trumpSuit, trumpRank);
    if (remembered) {
        last.state = state;
        last.handLength = handLength;
        last.leadClass = leadClass;
        last.leadCount = leadCount;
        std::memcpy(last.hand, hand, listBytes);
        std::memcpy(last.follow, follow, listBytes);
        std::memcpy(last.lead, lead, sizeof(last.lead));
        last.legal = legal;
        last.known = true;
    }
    return legal;
}

int CCardTable::JudgeFollowLists(const int* hand, int handLength, const int* follow, int leadClass, int leadCount,
                                 const int* lead, int trumpSuit, int trumpRank) {
    // Counted once: the class counts come from the same counts the
    // structure check reads (CountInClassOfCards counts with the options
    // word too).
    int handCounts[kKindCount] = {};
    int followCounts[kKindCount] = {};
    CountCardKinds(hand, handLength, handCounts, kKindCount, options_);
    CountCardKinds(follow, handLength, followCounts, kKindCount, options_);
    const int h = CountInClass(handCounts, leadClass, trumpSuit, trumpRank);
    const int f = CountInClass(followCounts, leadClass, trumpSuit, trumpRank);
    // The follow must hold as many cards of the lead's class as the hand can give, up to the
    // lead's size. Against a lead of 5, a hand with 3 of the class must give all 3, and a hand
    // with 7 must give 5.
    if (f != std::min(h, leadCount)) return 0;
    if (!(options_ & TABLE_OPT_FOLLOW_STRUCTURE)) return 1;
    return CheckFollowStructure(lead, kPlayCards, leadClass, handCounts, followCounts, 0, trumpSuit, trumpRank);
}

int CCardTable::CheckFollowStructure(const int* lead, int length, int leadClass, const int* handCounts,
                                     int* followCounts, int fill, int trumpSuit, int trumpRank) {
    int leadCounts[kKindCount] = {};
    CountCardKinds(lead, length, leadCounts, kKindCount, options_);
    return CheckFollowCounts(leadCounts, leadClass, handCounts, followCounts, fill, trumpSuit, trumpRank);
}

// With fill 0 the follow counts are judged and the verdict is returned. With fill set they are the
// output, so they should start at zero, and the result is 1 whatever the verdict was.
int CCardTable::CheckFollowCounts(const int* leadCounts, int leadClass, const int* handCounts, int* followCounts,
                                  int fill, int trumpSuit, int trumpRank) {
    FollowDemands demands(*this, leadClass, 0, followCounts, fill != 0, true, trumpSuit, trumpRank);
    int lead[kKindCount], hand[kKindCount], follow[kKindCount];
    // The decomposition works on copies, because leadCounts is still needed whole for the total
    // below and the hand counts belong to the caller.
    std::memcpy(lead, leadCounts, sizeof(lead));
    std::memcpy(hand, handCounts, sizeof(hand));
    std::memcpy(follow, followCounts, sizeof(follow));
    CombinationLists leadLists;
    CCardTable::DecomposeCounts(lead, leadClass, &leadLists, trumpSuit, trumpRank);
    CCardTable::DecomposeCounts(hand, leadClass, &demands.hand, trumpSuit, trumpRank);
    if (!fill) CCardTable::DecomposeCounts(follow, leadClass, &demands.follow, trumpSuit, trumpRank);
    const int legal = demands.AnswerMixedLead(leadLists, CountTotal(leadCounts));
    return fill ? 1 : legal;
}

int CCardTable::FollowAnswer(const CombinationLists* lists, int units, int unitSize) {
    return HasCombination(lists, units, unitSize) ? 1 : 0;
}

// Takes units sets of unitSize cards out of one listed combination and adds them to result. When
// no combination fits it returns 0 and result is untouched.
int CCardTable::TakeLowestUnits(CombinationLists* lists, int units, int unitSize, int exact, int* result, int suitClass,
                                int trumpSuit, int trumpRank) {
    int list = 0, position = 0;
    if (!FindCombination(lists, units, unitSize, !exact, &list, &position)) return 0;
    int rest[kKindCount];
    // Copied out before Remove, since the entry it comes from leaves the list below.
    std::memcpy(rest, lists->At(list, position), sizeof(rest));
    int kinds[kKindCount];
    const int held = SortKindsForTractor(rest, -1, unitSize, kinds, trumpSuit, trumpRank);
    // With units 2 and unitSize 2, a run of three pairs gives up the first two in sorted order,
    // and the third pair stays in rest.
    for (int i = 0; i < std::min(units, held); ++i) {
        rest[kinds[i]] -= unitSize;
        result[kinds[i]] += unitSize;
    }
    // The used combination goes before its leftovers are decomposed into the same lists; otherwise
    // the cards just taken would still be on offer.
    lists->Remove(list, position);
    DecomposeCounts(rest, suitClass, lists, trumpSuit, trumpRank);
    return 1;
}

// Appends the cards the structure demands to the hint after the first given entries and returns
// the new number of entries, which never passes wanted through this walk.
int CCardTable::TakeDemandedCards(const int* hand, int handLength, int* hint, int given, int wanted, int structureClass,
                                  const int* leadCounts, int trumpSuit, int trumpRank) {
    int handCounts[kKindCount] = {};
    int demanded[kKindCount] = {};
    CountCardKinds(hand, handLength, handCounts, kKindCount, options_);
    CheckFollowCounts(leadCounts, structureClass, handCounts, demanded, 1, trumpSuit, trumpRank);
    for (int kind = 1; kind < kKindCount; ++kind) {
        for (int i = 0; i < handLength && demanded[kind] > 0 && given < wanted; ++i) {
            // The hint is searched by card code, so a second card of the same kind is still taken
            // when its code differs.
            if (hand[i] >= 0 && KindOfCard(hand[i]) == kind && !ContainsCard(hint, given, hand[i])) {
                hint[given++] = hand[i];
                --demanded[kind];
            }
        }
    }
    return given;
}

int CCardTable::SuggestFollowFrom(const int* hand, int handLength, int* hint, int leadClass, int n, const int* lead,
                                  int trumpSuit, int trumpRank, bool completeFromEnd) {
    FillInvalidCards(hint, handLength);
    // A lead of 5 against a hand list of 3 asks for 3 cards. The clamp needs handLength to be zero
    // or more.
    const int wanted = std::clamp(n, 0, handLength);
    int given = 0;
    auto inHint = [&](int card) { return ContainsCard(hint, given, card) != 0; };
    auto inClass = [&](int card) { return SuitClassOfCard(card, trumpSuit, trumpRank) == leadClass; };
    const int d = CountInClassOfCards(hand, handLength, leadClass, trumpSuit, trumpRank);
    // With more class cards than wanted there is a choice, so structure comes first and other
    // class cards fill up in hand order. Otherwise they are all forced: with 2 of the class and 4
    // wanted, the first pass takes the 2 and the second adds 2 others.
    if (d > wanted) {
        if (options_ & TABLE_OPT_FOLLOW_STRUCTURE) {
            int leadCounts[kKindCount] = {};
            CountCardKinds(lead, kPlayCards, leadCounts, kKindCount, options_);
            given =
                TakeDemandedCards(hand, handLength, hint, given, wanted, leadClass, leadCounts, trumpSuit, trumpRank);
        }
        for (int i = 0; i < handLength && given < wanted; ++i) {
            if (hand[i] >= 0 && inClass(hand[i]) && !inHint(hand[i])) hint[given++] = hand[i];
        }
        return 1;
    }
    for (int pass = 0; pass < 2; ++pass) {
        const bool backwards = pass == 1 && completeFromEnd;
        for (int j = 0; j < handLength && given < wanted; ++j) {
            // Backwards, a hand of 5 entries is walked 4, 3, 2, 1, 0, so the filling cards come
            // from its end.
            const int i = backwards ? handLength - 1 - j : j;
            if (hand[i] < 0 || inHint(hand[i])) continue;
            if ((pass == 0) == inClass(hand[i])) hint[given++] = hand[i];
        }
    }
    return 1;
}

int CCardTable::SuggestFollow(const int* hand, int handLength, int* hint, int leadClass, int n, const int* lead,
                              int trumpSuit, int trumpRank) {
    return SuggestFollowFrom(hand, handLength, hint, leadClass, n, lead, trumpSuit, trumpRank, false);
}

// Ruffing is tried when the hand has no card of the lead's class and at least n trumps. In the
// other cases ruff still matters: the hint is then completed from the end of the hand.
int CCardTable::SuggestFollowEx(const int* hand, int handLength, int* hint, int leadClass, int n, const int* lead,
                                int trumpSuit, int trumpRank, int ruff) {
    if (ruff && leadClass != trumpSuit && CountInClassOfCards(hand, handLength, leadClass, trumpSuit, trumpRank) == 0 &&
        CountInClassOfCards(hand, handLength, trumpSuit, trumpSuit, trumpRank) >= n) {
        // Ruffing: trumps shaped like the lead, when the hand has them all.
        // The lead's kinds are moved onto the same values of the trump suit
        // so that the structure is asked of the trumps.
        int leadCounts[kKindCount] = {};
        int ruffCounts[kKindCount] = {};
        CountCardKinds(lead, kPlayCards, leadCounts, kKindCount, options_);
        for (int kind = 0; kind < kKindCount; ++kind) {
            // The remainder keeps the value and the product sets the suit: value 5 of suit 0
            // becomes value 5 of the trump suit. Without a trump suit (-1) the index is negative
            // and the kind is dropped.
            const int moved = trumpSuit * kindStride_ + kind % kindStride_;
            if (leadCounts[kind] > 0 && moved >= 0 && moved < kKindCount) { ruffCounts[moved] += leadCounts[kind]; }
        }
        FillInvalidCards(hint, handLength);
        const int wanted = std::clamp(n, 0, handLength);
        // If the demanded trumps fall short of wanted, the partial hint is discarded, as
        // SuggestFollowFrom clears the list before it starts again.
        if (TakeDemandedCards(hand, handLength, hint, 0, wanted, trumpSuit, ruffCounts, trumpSuit, trumpRank) >=
            wanted) {
            return 1;
        }
    }
    return SuggestFollowFrom(hand, handLength, hint, leadClass, n, lead, trumpSuit, trumpRank, ruff != 0);
}
