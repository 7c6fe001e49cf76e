// CCardTable kind order over whole classes: the kinds of a class as bits,
// and whether the kind comparison ranks a class's kinds, so that the highest
// of a set and a class in tractor order come from a ranking instead of a
// comparison per pair. Everything is taken from the cached answers of the
// virtual steps (KindOrderFor), so overrides still decide.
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

const CCardTable::KindOrderCache* CCardTable::RankingOfClass(int suitClass, int jokersOnly,
                                                             int trumpSuit, int trumpRank) {
    if (!InCache(suitClass, trumpSuit)) return nullptr;
    const uint64_t members = KindsOfClass(suitClass, trumpSuit, trumpRank);
    KindOrderCache& cache = KindOrderFor(trumpSuit, trumpRank);
    const int jokers = jokersOnly ? 1 : 0;
    const int slot = suitClass + 1;
    int8_t& ranked = cache.ranked[jokers][slot];
    if (ranked == KindOrderCache::kUnknown) {
        int kinds[kKindCount];
        int n = 0;
        for (uint64_t m = members; m; m &= m - 1) kinds[n++] = std::countr_zero(m);
        // A kind's place: how many kinds of its class it is above. It ranks
        // the class exactly when every comparison agrees with the places.
        for (int i = 0; i < n; ++i) {
            int below = 0;
            for (int j = 0; j < n; ++j) {
                if (i != j && CompareKinds(kinds[i], kinds[j], 0, jokers, trumpSuit, trumpRank) > 0) {
                    ++below;
                }
            }
            cache.place[jokers][kinds[i]] = static_cast<int8_t>(below);
        }
        bool agrees = true;
        for (int i = 0; i < n && agrees; ++i) {
            for (int j = 0; j < n && agrees; ++j) {
                if (i == j) continue;
                const int a = cache.place[jokers][kinds[i]], b = cache.place[jokers][kinds[j]];
                const int expected = a > b ? 1 : a < b ? -1 : 0;
                agrees = CompareKinds(kinds[i], kinds[j], 0, jokers, trumpSuit, trumpRank) == expected;
            }
        }
        if (agrees) {
            std::stable_sort(kinds, kinds + n, [&](int a, int b) {
                return cache.place[jokers][a] < cache.place[jokers][b];
            });
            for (int i = 0; i < n; ++i) cache.ascending[jokers][slot][i] = static_cast<int8_t>(kinds[i]);
            std::stable_sort(kinds, kinds + n, [&](int a, int b) {
                return cache.place[jokers][a] > cache.place[jokers][b];
            });
            for (int i = 0; i < n; ++i) cache.descending[jokers][slot][i] = static_cast<int8_t>(kinds[i]);
            cache.classSize[jokers][slot] = static_cast<int8_t>(n);
        }
        ranked = agrees ? 1 : 0;
    }
    return ranked == 1 ? &cache : nullptr;
}

int CCardTable::HighestOfKinds(uint64_t kinds, int suitClass, int jokersOnly, int trumpSuit,
                               int trumpRank) {
    if (kinds == 0) return -1;
    int best = std::countr_zero(kinds);
    if (const KindOrderCache* ranking = RankingOfClass(suitClass, jokersOnly, trumpSuit, trumpRank)) {
        const int8_t* place = ranking->place[jokersOnly ? 1 : 0];
        for (uint64_t m = kinds & (kinds - 1); m; m &= m - 1) {
            const int kind = std::countr_zero(m);
            if (place[kind] > place[best]) best = kind;
        }
        return best;
    }
    for (uint64_t m = kinds & (kinds - 1); m; m &= m - 1) {
        const int kind = std::countr_zero(m);
        if (CompareKinds(kind, best, 0, jokersOnly, trumpSuit, trumpRank) > 0) best = kind;
    }
    return best;
}
