#include "rules/FollowDemands.h"

#include <algorithm>

#include "rules/KindCounts.h"

bool FollowDemands::Demand(int units, int unitSize) {
    if (failed_ || !table_.HasCombination(&hand, units, unitSize)) return false;
    if (fill_) {
        table_.TakeLowestUnits(&hand, units, unitSize, exact_, followCounts_, leadClass_,
                               trumpSuit_, trumpRank_);
        return true;
    }
    int taken[kKindCount] = {};
    if (!table_.TakeLowestUnits(&follow, units, unitSize, exact_, taken, leadClass_, trumpSuit_,
                                trumpRank_)) {
        failed_ = true;
        return true;
    }
    // The follow's cards come from the hand; when no single hand combination
    // covers them, the hand is broken up again without them.
    int covered[kKindCount];
    std::copy(taken, taken + kKindCount, covered);
    if (!table_.RemoveCovered(&hand, 0, unitSize, covered, leadClass_, trumpSuit_, trumpRank_)) {
        table_.SubtractFromLists(&hand, taken, leadClass_, trumpSuit_, trumpRank_);
    }
    return true;
}

int FollowDemands::AnswerMixedLead(const CombinationLists& lead, int leadTotal) {
    int remaining = leadTotal;
    for (int list = kCombinationListCount - 1; list >= 1; --list) {
        for (int p = 0; p < lead.Size(list); ++p) {
            const int total = CountTotal(lead.At(list, p));
            const int n = list;
            const int u = total / list;
            int done = 0;
            int v = u;
            // Each pass answers a unit or lowers v, or the walk of this
            // combination ends; the bound guards against a query that says
            // yes and then takes nothing.
            for (int guard = 0; done < n && guard < 4 * kPlayCards; ++guard) {
                bool stop = false;
                bool progress = false;
                for (int k = n - done; k >= 1 && done < n; --k) {
                    for (int answer = table_.FollowAnswer(&hand, k, v); answer != 0 && done < n;
                         answer = table_.FollowAnswer(&hand, k, v)) {
                        if (!fill_ && table_.FollowAnswer(&follow, k, v) == 0) return 0;
                        if (answer == 1) {
                            Demand(k, v);
                        } else {
                            Demand(2, 2);
                        }
                        if (failed_) return 0;
                        remaining -= k * v;
                        if (u == 4 && v == 2 && k == 1 && answer == 1 && Demand(1, 2)) {
                            if (failed_) return 0;
                            remaining -= 2;
                        }
                        done += k;
                        progress = true;
                        k = n - done;
                        if (k < 1) break;
                    }
                    if (done >= n) break;
                    const int handTotal = table_.TotalOfLists(&hand);
                    if (remaining >= handTotal) {
                        // Every class card left in the hand is due.
                        if (fill_) {
                            table_.CollectLists(&hand, followCounts_);
                            return 1;
                        }
                        return table_.TotalOfLists(&follow) >= handTotal ? 1 : 0;
                    }
                    if (k == 1) {
                        if (v < 3) {
                            if (table_.CountKindsInLists(&hand, 2) == 0) stop = true;
                        } else if (table_.CountKindsInLists(&hand, v) == 0) {
                            --v;
                            progress = true;
                        }
                    }
                }
                // A pass that answered nothing and lowered nothing would be
                // repeated for ever: the combination gets no more answers.
                if (stop || !progress) break;
            }
        }
    }
    return 1;
}
