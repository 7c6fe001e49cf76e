// CCardTable kind order over whole classes: the kinds of a class as bits,
// and whether the kind comparison ranks a class's kinds, so that the highest
// or lowest of a set comes from a ranking instead of a comparison per pair. Everything is taken from the cached answers
// of the virtual steps (KindOrderFor), so overrides still decide.
#include <algorithm>
#include <bit>

#include "rules/CardTable.h"
#include "rules/KindCounts.h"

namespace {

bool InCache(int suitClass, int trumpSuit) {
    return suitClass >= -1 && suitClass <= 4 && trumpSuit >= -1 && trumpSuit <= 4;
}

uint64_t Bit(int kind) { return uint64_t{1} << kind; }

}  // namespace

uint64_t CCardTable::KindsOfClass(int suitClass, int trumpSuit, int trumpRank) {
    if (!InCache(suitClass, trumpSuit)) {
        uint64_t kinds = 0;
        for (uint64_t m = valuedKinds_; m; m &= m - 1) {
            const int kind = std::countr_zero(m);
            if (SuitClassOfKind(kind, trumpSuit, trumpRank) == suitClass) kinds |= Bit(kind);
        }
        return kinds;
    }
    KindOrderCache& cache = KindOrderFor(trumpSuit, trumpRank);
    if (!cache.classKindsKnown) {
        std::fill(std::begin(cache.classKinds), std::end(cache.classKinds), 0);
        for (uint64_t m = valuedKinds_; m; m &= m - 1) {
            const int kind = std::countr_zero(m);
            const int c = SuitClassOfKind(kind, trumpSuit, trumpRank);
            if (c >= -1 && c <= 4) cache.classKinds[c + 1] |= Bit(kind);
        }
        cache.classKindsKnown = true;
    }
    return cache.classKinds[suitClass + 1];
}

const CCardTable::KindOrderCache* CCardTable::RankingOfClass(int suitClass, int trumpSuit, int trumpRank) {
    if (!InCache(suitClass, trumpSuit)) return nullptr;
    const uint64_t members = KindsOfClass(suitClass, trumpSuit, trumpRank);
    KindOrderCache& cache = KindOrderFor(trumpSuit, trumpRank);
    const int slot = suitClass + 1;
    int8_t& ranked = cache.ranked[slot];
    if (ranked != KindOrderCache::kUnknown) return ranked == 1 ? &cache : nullptr;
    int kinds[kKindCount];
    int n = 0;
    for (uint64_t m = members; m; m &= m - 1) kinds[n++] = std::countr_zero(m);
    // A kind's place: how many kinds of its class it is above. It ranks the
    // class exactly when every comparison agrees with the places.
    // Every pair is asked once, straight into the comparison cache that
    // CompareKinds reads (kinds, class and trump suit are inside it).
    int8_t compared[kKindCount][kKindCount];
    for (int i = 0; i < n; ++i) {
        int below = 0;
        for (int j = 0; j < n; ++j) {
            if (i == j) continue;
            int8_t& answer = cache.compare[0][0][kinds[i]][kinds[j]];
            if (answer == KindOrderCache::kUnknown) {
                answer = static_cast<int8_t>(CompareKindsWith(&cache, kinds[i], kinds[j], 0, 0, trumpSuit, trumpRank));
            }
            compared[i][j] = answer;
            if (compared[i][j] > 0) ++below;
        }
        cache.place[kinds[i]] = static_cast<int8_t>(below);
    }
    bool agrees = true;
    for (int i = 0; i < n && agrees; ++i) {
        for (int j = 0; j < n && agrees; ++j) {
            if (i == j) continue;
            const int a = cache.place[kinds[i]], b = cache.place[kinds[j]];
            agrees = compared[i][j] == (a > b ? 1 : a < b ? -1 : 0);
        }
    }
    if (agrees) {
        // Highest first, equal places in index order.
        std::stable_sort(kinds, kinds + n, [&](int a, int b) { return cache.place[a] > cache.place[b]; });
        for (int i = 0; i < n; ++i) cache.descending[slot][i] = static_cast<int8_t>(kinds[i]);
        cache.classSize[slot] = static_cast<int8_t>(n);
    }
    ranked = agrees ? 1 : 0;
    return agrees ? &cache : nullptr;
}

int CCardTable::ClassOfKinds(uint64_t kinds, int trumpSuit, int trumpRank) {
    if (kinds == 0 || trumpSuit < -1 || trumpSuit > 4) return kNoSingleClass;
    const int suitClass = SuitClassOfKind(std::countr_zero(kinds), trumpSuit, trumpRank);
    if (suitClass < -1 || suitClass > 4) return kNoSingleClass;
    return (kinds & ~KindsOfClass(suitClass, trumpSuit, trumpRank)) ? kNoSingleClass : suitClass;
}

// The walk of HighestRankedKind and LowestKind over the kinds, from the
// lowest index: a kind replaces the one kept only when it compares strictly
// above it (or below), so the lowest index wins ties; over a ranked class
// the places decide the same.
int CCardTable::ExtremeOfKinds(uint64_t kinds, int suitClass, int jokersOnly, int direction, int trumpSuit,
                               int trumpRank) {
    if (kinds == 0) return -1;
    int best = std::countr_zero(kinds);
    // Only the plain comparison is ranked: with the jokers-only flag the
    // trump suit's two runs on above its ace, which ranks no trump class.
    const KindOrderCache* ranking =
        suitClass == kNoSingleClass || jokersOnly ? nullptr : RankingOfClass(suitClass, trumpSuit, trumpRank);
    if (ranking) {
        const int8_t* place = ranking->place;
        for (uint64_t m = kinds & (kinds - 1); m; m &= m - 1) {
            const int kind = std::countr_zero(m);
            if ((place[kind] - place[best]) * direction > 0) best = kind;
        }
        return best;
    }
    for (uint64_t m = kinds & (kinds - 1); m; m &= m - 1) {
        const int kind = std::countr_zero(m);
        if (CompareKinds(kind, best, 0, jokersOnly, trumpSuit, trumpRank) * direction > 0) { best = kind; }
    }
    return best;
}
