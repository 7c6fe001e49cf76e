#pragma once
// The demands a lead makes of a follow, shared by the structure check and
// the hint: in fill mode a demanded combination is taken from the hand and
// added to the follow; in check mode the follow must hold it, and the same
// cards leave the hand, so that later demands see what is left of both.
#include "rules/CardTable.h"
#include "rules/CombinationLists.h"

class FollowDemands {
public:
    // `leadType` orders the hand's decomposition when it is broken up again
    // (0 for the base rules, which have one order).
    FollowDemands(CCardTable& table, int leadClass, int leadType, int* followCounts, bool fill, bool exact,
                  int trumpSuit, int trumpRank)
        : table_(table),
          leadClass_(leadClass),
          leadType_(leadType),
          followCounts_(followCounts),
          fill_(fill),
          exact_(exact),
          trumpSuit_(trumpSuit),
          trumpRank_(trumpRank) {}

    // Filled by the caller with the decompositions it wants (the follow's
    // only in check mode).
    CombinationLists hand;
    CombinationLists follow;

    bool HandHas(int units, int unitSize) const { return table_.HasCombination(&hand, units, unitSize) != 0; }
    // Demands (units, unitSize) when the hand has it: true when demanded.
    // A check-mode follow that lacks it marks the follow illegal.
    bool Demand(int units, int unitSize);
    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }
    bool Fill() const { return fill_; }

    // Answers a mixed lead's combinations as the game does (and the base,
    // through FollowAnswer): 1 legal (fill: done), 0 illegal.
    int AnswerMixedLead(const CombinationLists& lead, int leadTotal);

    // After a fill: whether the follow's cards of the lead class hold every
    // combination the fill took from the hand, all at once (see
    // CTrvkTable::CheckFollowCounts for the rule).
    bool FollowHoldsOwed(const int* followCounts);

private:
    struct Owed {
        int units;
        int unitSize;
    };
    // Each demand takes at least a pair, and a lead holds at most 64 cards.
    static constexpr int kMostOwed = kPlayCards / 2;

    CCardTable& table_;
    int leadClass_;
    int leadType_;
    int* followCounts_;
    bool fill_;
    bool exact_;
    int trumpSuit_;
    int trumpRank_;
    bool failed_ = false;
    // What a fill took, demand by demand; allDue_ when it ended by taking
    // every class card left in the hand.
    Owed owed_[kMostOwed];
    int owedCount_ = 0;
    bool allDue_ = false;
};
