#include "rules/FollowDemands.h"

#include <algorithm>
#include <cstdint>

#include "rules/KindCounts.h"

bool FollowDemands::Demand(int units, int unitSize) {
    if (failed_ || !table_.HasCombination(&hand, units, unitSize)) return false;
    if (fill_) {
        table_.TakeLowestUnits(&hand, units, unitSize, exact_, followCounts_, leadClass_, trumpSuit_, trumpRank_);
        if (owedCount_ < kMostOwed) owed_[owedCount_++] = {units, unitSize};
        return true;
    }
    int taken[kKindCount] = {};
    if (!table_.TakeLowestUnits(&follow, units, unitSize, exact_, taken, leadClass_, trumpSuit_, trumpRank_)) {
        failed_ = true;
        return true;
    }
    // The follow's cards come from the hand; when no single hand combination
    // covers them, the hand is broken up again without them, in the order
    // the lead asks for as when it was first broken up: in the default
    // order a triple would be taken before the pair tractor it is part of,
    // and a later tractor demand would find the hand without one.
    int covered[kKindCount];
    std::copy(taken, taken + kKindCount, covered);
    if (!table_.RemoveCovered(&hand, 0, unitSize, covered, leadClass_, trumpSuit_, trumpRank_)) {
        int rest[kKindCount] = {};
        table_.CollectLists(&hand, rest);
        SubtractCounts(rest, taken, kKindCount);
        table_.FreeCombinationLists(&hand);
        table_.DecomposeForLead(rest, leadClass_, &hand, trumpSuit_, trumpRank_, leadType_);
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
                            allDue_ = true;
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

namespace {

// Whether the cards of one class hold a list of combinations at once: each
// (k, v) needs k kinds in a run, every kind next to the one before it by
// the tractor adjacency (one kind when k is 1), and v cards of each of them,
// no card serving two combinations. The search places the combinations
// biggest first; of equal ones each goes no lower (in an order of the runs)
// than the one before, and a position shown to fail is remembered, so that
// a follow that cannot hold them is refused without trying every order.
class OwedSearch {
public:
    struct Shape {
        int units;
        int unitSize;
    };

    // `kinds` are the class's kinds held at least twice, `counts` their cards.
    OwedSearch(CCardTable& table, const int* kinds, const int* counts, int kindCount, int trumpSuit, int trumpRank)
        : kindCount_(std::min(kindCount, kMostKinds)) {
        for (int i = 0; i < kindCount_; ++i) {
            counts_[i] = counts[i];
            next_[i] = 0;
            for (int j = 0; j < kindCount_; ++j) {
                if (i != j && (table.AreAdjacentKinds(kinds[i], kinds[j], 1, trumpSuit, trumpRank) ||
                               table.AreAdjacentKinds(kinds[j], kinds[i], 1, trumpSuit, trumpRank))) {
                    next_[i] |= Bit(j);
                }
            }
        }
    }

    bool Holds(Shape* shapes, int n) {
        std::sort(shapes, shapes + n, [](const Shape& a, const Shape& b) {
            return a.units != b.units ? a.units > b.units : a.unitSize > b.unitSize;
        });
        shapes_ = shapes;
        shapeCount_ = n;
        // The runs the whole follow allows, per shape; the cards left later
        // allow some of them.
        for (int s = 0; s < n; ++s) {
            if (s > 0 && SameShape(s, s - 1)) {
                first_[s] = first_[s - 1];
                last_[s] = last_[s - 1];
                continue;
            }
            first_[s] = runCount_;
            for (int i = 0; i < kindCount_; ++i) AddRuns(s, i, Bit(i), 1);
            std::sort(runs_ + first_[s], runs_ + runCount_);
            last_[s] = runCount_;
        }
        return Place(0, 0);
    }

private:
    // A class has at most 21 kinds (the trump class: 13 of the trump suit,
    // 6 off-suit rank cards and twos, 2 jokers), in two key words of 21.
    static constexpr int kMostKinds = 42;
    // A kind has at most two neighbours, so a shape has at most a few runs
    // per kind: far fewer than this over every shape of a lead.
    static constexpr int kMostRuns = 512;
    static constexpr int kMemoSlots = 512;
    static uint64_t Bit(int i) { return uint64_t{1} << i; }

    bool SameShape(int a, int b) const {
        return shapes_[a].units == shapes_[b].units && shapes_[a].unitSize == shapes_[b].unitSize;
    }
    bool Fits(uint64_t run, int unitSize) const {
        for (int i = 0; i < kindCount_; ++i) {
            if ((run & Bit(i)) && counts_[i] < unitSize) return false;
        }
        return true;
    }
    void Take(uint64_t run, int cards) {
        for (int i = 0; i < kindCount_; ++i) {
            if (run & Bit(i)) counts_[i] -= cards;
        }
    }

    // Extends a run ending at kind `at` to the shape's length; each set of
    // kinds once, whichever end it was reached from.
    void AddRuns(int s, int at, uint64_t run, int length) {
        if (counts_[at] < shapes_[s].unitSize) return;
        if (length == shapes_[s].units) {
            if (std::find(runs_ + first_[s], runs_ + runCount_, run) == runs_ + runCount_ && runCount_ < kMostRuns) {
                runs_[runCount_++] = run;
            }
            return;
        }
        for (int j = 0; j < kindCount_; ++j) {
            if ((next_[at] & Bit(j)) && !(run & Bit(j))) AddRuns(s, j, run | Bit(j), length + 1);
        }
    }

    // Places shapes s.. when shape s, if equal to the one before, goes no
    // lower than `floor`.
    bool Place(int s, uint64_t floor) {
        if (s == shapeCount_) return true;
        if (s == 0 || !SameShape(s, s - 1)) floor = 0;
        const Key key = KeyOf(s, floor);
        if (Failed(key)) return false;
        const int unitSize = shapes_[s].unitSize;
        for (int r = first_[s]; r < last_[s]; ++r) {
            if (runs_[r] < floor || !Fits(runs_[r], unitSize)) continue;
            Take(runs_[r], unitSize);
            const bool placed = Place(s + 1, runs_[r]);
            Take(runs_[r], -unitSize);
            if (placed) return true;
        }
        Remember(key);
        return false;
    }

    // A failed position: the shape, its floor and every count.
    struct Key {
        uint64_t counts[2];
        uint64_t floor;
        int shape;
        bool operator==(const Key&) const = default;
    };
    Key KeyOf(int s, uint64_t floor) const {
        Key key{{0, 0}, floor, s};
        for (int i = 0; i < kindCount_; ++i) {
            // A kind has at most 4 cards in four decks.
            key.counts[i / 21] |= static_cast<uint64_t>(counts_[i]) << (3 * (i % 21));
        }
        return key;
    }
    static int SlotOf(const Key& key) {
        uint64_t h = key.counts[0] * 0x9e3779b97f4a7c15ull;
        h ^= key.counts[1] * 0xc2b2ae3d27d4eb4full;
        h ^= key.floor * 0x165667b19e3779f9ull;
        h ^= static_cast<uint64_t>(key.shape);
        return static_cast<int>((h ^ (h >> 31)) % kMemoSlots);
    }
    bool Failed(const Key& key) const {
        for (int i = SlotOf(key); used_[i]; i = (i + 1) % kMemoSlots) {
            if (memo_[i] == key) return true;
        }
        return false;
    }
    // Only half the slots fill, so a probe always ends; past that the
    // search goes on unremembered.
    void Remember(const Key& key) {
        if (memoCount_ >= kMemoSlots / 2) return;
        int i = SlotOf(key);
        while (used_[i]) i = (i + 1) % kMemoSlots;
        memo_[i] = key;
        used_[i] = true;
        ++memoCount_;
    }

    int kindCount_;
    int counts_[kMostKinds];
    uint64_t next_[kMostKinds];  // the kinds adjacent to each
    Shape* shapes_ = nullptr;
    int shapeCount_ = 0;
    int first_[kPlayCards];
    int last_[kPlayCards];
    uint64_t runs_[kMostRuns];
    int runCount_ = 0;
    Key memo_[kMemoSlots];
    bool used_[kMemoSlots] = {};
    int memoCount_ = 0;
};

}  // namespace

bool FollowDemands::FollowHoldsOwed(const int* followCounts) {
    // When the fill took every class card of the hand, the follow must too.
    if (allDue_) return CountsCover(followCounts, followCounts_, kKindCount) != 0;
    int kinds[kKindCount];
    int counts[kKindCount];
    int kindCount = 0;
    for (int kind = 1; kind < kKindCount; ++kind) {
        if (followCounts[kind] >= 2 && table_.SuitClassOfKind(kind, trumpSuit_, trumpRank_) == leadClass_) {
            kinds[kindCount] = kind;
            counts[kindCount++] = followCounts[kind];
        }
    }
    OwedSearch::Shape shapes[kMostOwed];
    for (int i = 0; i < owedCount_; ++i) shapes[i] = {owed_[i].units, owed_[i].unitSize};
    OwedSearch search(table_, kinds, counts, kindCount, trumpSuit_, trumpRank_);
    return search.Holds(shapes, owedCount_);
}
