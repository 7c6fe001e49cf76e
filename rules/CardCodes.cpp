#include "rules/CardCodes.h"

#include <algorithm>
#include <bit>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kJokerSuit = 4;
constexpr int kBigJokerValue = 2;

CardKindIndexFn g_kindIndex = DefaultCardKindIndex;
CardSuitFn g_suit = DefaultCardSuit;
CardValueFn g_value = DefaultCardValue;
CardPointsFn g_points = DefaultCardPoints;
CardOrderFn g_order = DefaultCardOrder;
RankOrderFn g_rankOrder = DefaultRankOrder;

// The kind index of every code, for callbacks known to ignore the rule word
// (the game's and the defaults): counting a hand asks it for every card, and
// two calls through pointers per card were most of what counting cost.
// Empty (count 0) for any other callbacks, which are then asked each time.
constexpr int kTabledCodes = 216;
int g_kindOfCode[kTabledCodes];
int g_tabledCodes = 0;
int g_tabledKindMin = 0;  // the least and greatest kind in the table
int g_tabledKindMax = 0;

void TableKindIndices() {
    const bool ignoresRuleWord =
        (g_suit == CardSuitOf && g_value == CardValueOf) || (g_suit == DefaultCardSuit && g_value == DefaultCardValue);
    g_tabledCodes = 0;
    if (!ignoresRuleWord || g_kindIndex != DefaultCardKindIndex) return;
    for (int card = 0; card < kTabledCodes; ++card) g_kindOfCode[card] = g_kindIndex(card, 0);
    g_tabledKindMin = *std::min_element(g_kindOfCode, g_kindOfCode + kTabledCodes);
    g_tabledKindMax = *std::max_element(g_kindOfCode, g_kindOfCode + kTabledCodes);
    g_tabledCodes = kTabledCodes;
}

// Place of a suit below the reference (trump) suit, which is always highest;
// the colours alternate below it. Rows: reference suit; columns: the suit.
constexpr int kSuitPlace[4][4] = {
    {3, 0, 1, 2},  // diamonds: clubs, hearts, spades, diamonds
    {0, 3, 2, 1},  // clubs: diamonds, spades, hearts, clubs
    {1, 0, 3, 2},  // hearts: clubs, diamonds, spades, hearts
    {0, 1, 2, 3},  // spades: diamonds, clubs, hearts, spades
};

int SuitPlace(int suit, int referenceSuit) {
    if (suit < 0 || suit > 3 || referenceSuit < 0 || referenceSuit > 3) return 0;
    return kSuitPlace[referenceSuit][suit];
}

enum class TwoRule {
    Plain,          // twos rank only by the reference value
    ParityOfSuits,  // a two of the reference suit, then of its colour, rank highest
};

// The order of a card against a reference card: the reference's suit acts as
// the trump suit of the order and its value as the trump rank.
int OrderAgainst(int card, int reference, int ruleWord, CardSuitFn suitOf, CardValueFn valueOf, TwoRule twoRule) {
    const int suit = suitOf(card, ruleWord);
    const int value = valueOf(card, ruleWord);
    const int referenceSuit = suitOf(reference, ruleWord);
    const int referenceValue = valueOf(reference, ruleWord);
    if (suit == kJokerSuit) return value == kBigJokerValue ? 108 : 107;
    if (twoRule == TwoRule::ParityOfSuits && value == 2) {
        if (suit == referenceSuit) return 106;
        if (suit % 2 == referenceSuit % 2) return 105;
    }
    if (value == referenceValue) {
        if (suit == referenceSuit) return 104;
        // The other suits take 101, 102, 103 in ascending suit number.
        int order = 101;
        for (int s = 0; s < suit; ++s) {
            if (s != referenceSuit) ++order;
        }
        return order;
    }
    return value + 13 * SuitPlace(suit, referenceSuit);
}

// Suit rank for the display key: the trump suit 4, the others as the table
// of the game (rows: trump suit 0..3, then "no trump").
constexpr int kDisplaySuitRank[5][4] = {
    {4, 1, 2, 3}, {1, 4, 3, 2}, {2, 1, 4, 3}, {1, 2, 3, 4}, {1, 2, 3, 4},
};

}  // namespace

unsigned card_codes_detail::g_callbacksGeneration = 1;

void SetCardCallbacks(CardSuitFn suit, CardValueFn value, CardOrderFn order) {
    suit = suit ? suit : DefaultCardSuit;
    value = value ? value : DefaultCardValue;
    order = order ? order : DefaultCardOrder;
    // Every table's constructor installs its callbacks; the same ones again
    // change nothing, not even the table of kind indices.
    if (suit == g_suit && value == g_value && order == g_order && g_tabledCodes > 0) return;
    if (suit != g_suit || value != g_value || order != g_order) ++card_codes_detail::g_callbacksGeneration;
    g_suit = suit;
    g_value = value;
    g_order = order;
    TableKindIndices();
}

CardCallbacks CurrentCardCallbacks() { return {g_suit, g_value, g_order}; }

int DefaultCardKindIndex(int card, int ruleWord) {
    return GetCardSuit(card, ruleWord) * 14 + GetCardValue(card, ruleWord);
}

int DefaultCardSuit(int, int) { return 0; }

int DefaultCardValue(int card, int) { return card + 1; }

int DefaultCardPoints(int card, int ruleWord) {
    const int value = GetCardValue(card, ruleWord);
    if (value == 4) return 5;
    if (value == 9 || value == 12) return 10;
    return 0;
}

int DefaultCardOrder(int card, int, int ruleWord) {
    return OrderAgainst(card, 234, ruleWord, GetCardSuit, GetCardValue, TwoRule::ParityOfSuits);
}

int DefaultRankOrder(int number, int trumpRank, int) {
    if (number == 14) return 21;
    if (number == 15) return 22;
    if (number == trumpRank) return 20;
    return number;
}

int CardSuitOf(int card, int) { return card / 52; }

int CardValueOf(int card, int) {
    if (card >= 0 && card <= 207) return card % 13 + 1;
    if (card >= 208 && card <= 215) return (card - 208) % 2 + 1;
    return 0;
}

int CardOrderOf(int card, int, int ruleWord) {
    // The two of spades is the reference whatever the running game's trump.
    return OrderAgainst(card, 156, ruleWord, CardSuitOf, CardValueOf, TwoRule::Plain);
}

int GetCardKindIndex(int card, int ruleWord) {
    if (card >= 0 && card < g_tabledCodes) return g_kindOfCode[card];
    return g_kindIndex(card, ruleWord);
}
int GetCardSuit(int card, int ruleWord) { return g_suit(card, ruleWord); }
int GetCardValue(int card, int ruleWord) { return g_value(card, ruleWord); }
int GetCardPoints(int card, int ruleWord) { return g_points(card, ruleWord); }
int GetCardOrder(int card, int second, int ruleWord) { return g_order(card, second, ruleWord); }
int GetRankOrder(int number, int trumpRank, int ruleWord) { return g_rankOrder(number, trumpRank, ruleWord); }

int CountCardKinds(const int* cards, int n, int* counts, int countsLength, int ruleWord) {
    int counted = 0;
    // With the kinds tabled and every tabled kind inside the array, a card
    // of the table needs no bounds check: one load and one add.
    const bool tabled = g_tabledCodes == kTabledCodes && countsLength > g_tabledKindMax && g_tabledKindMin >= 0;
    auto count = [&](int card) {
        ++counted;
        if (tabled && card < kTabledCodes) {
            ++counts[g_kindOfCode[card]];
            return;
        }
        const int kind = GetCardKindIndex(card, ruleWord);
        if (kind >= 0 && kind < countsLength) ++counts[kind];
    };
    int i = 0;
#if defined(__SSE2__)
    // Sixteen entries a step: their sign bits, packed down to bytes (the
    // packs saturate, so a sign survives), leave a bit per card, and only
    // those entries are visited. Lists are mostly -1 after their cards.
    auto load = [&](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(cards + at)); };
    for (; i + 16 <= n; i += 16) {
        const __m128i low = _mm_packs_epi32(load(i), load(i + 4));
        const __m128i high = _mm_packs_epi32(load(i + 8), load(i + 12));
        unsigned held = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high))) & 0xffffu;
        for (; held; held &= held - 1) count(cards[i + std::countr_zero(held)]);
    }
    for (; i + 4 <= n; i += 4) {
        unsigned held = ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(load(i)))) & 0xfu;
        for (; held; held &= held - 1) count(cards[i + std::countr_zero(held)]);
    }
#endif
    for (; i < n; ++i) {
        if (cards[i] >= 0) count(cards[i]);
    }
    return counted;
}

int FillInvalidCards(int* cards, int n) {
    for (int i = 0; i < n; ++i) cards[i] = -1;
    return -1;
}

namespace {

// The entries of a four-entry step with the sign bit clear (CardEntries) or
// that are not -1 (FilledEntries), as four bits.
#if defined(__SSE2__)
int CardStep(const int* cards) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cards));
    return ~_mm_movemask_ps(_mm_castsi128_ps(v)) & 0xf;
}
int FilledStep(const int* cards) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cards));
    return ~_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, _mm_set1_epi32(-1)))) & 0xf;
}
#endif

// CardEntries (kFilled false) or FilledEntries (true).
template <bool kFilled>
uint64_t EntryBits(const int* cards, int n) {
    n = std::clamp(n, 0, 64);
    uint64_t bits = 0;
    int i = 0;
#if defined(__SSE2__)
    // Sixteen entries a step: whether each is empty (a lane of all ones or
    // of zeros) packed down to bytes, one bit each; the packs saturate, so
    // no answer changes on the way.
    auto empties = [](const int* four) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(four));
        return kFilled ? _mm_cmpeq_epi32(v, _mm_set1_epi32(-1)) : _mm_srai_epi32(v, 31);
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i low = _mm_packs_epi32(empties(cards + i), empties(cards + i + 4));
        const __m128i high = _mm_packs_epi32(empties(cards + i + 8), empties(cards + i + 12));
        const unsigned empty = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
        bits |= static_cast<uint64_t>(~empty & 0xffffu) << i;
    }
    for (; i + 4 <= n; i += 4) {
        bits |= static_cast<uint64_t>(kFilled ? FilledStep(cards + i) : CardStep(cards + i)) << i;
    }
#endif
    for (; i < n; ++i) bits |= static_cast<uint64_t>(kFilled ? cards[i] != -1 : cards[i] >= 0) << i;
    return bits;
}

}  // namespace

uint64_t CardEntries(const int* cards, int n) { return EntryBits<false>(cards, n); }
uint64_t FilledEntries(const int* cards, int n) { return EntryBits<true>(cards, n); }

int CountValidCards(const int* cards, int n) {
    int valid = 0;
    int i = 0;
#if defined(__SSE2__)
    // Four entries a step, counted from their sign bits.
    static constexpr int8_t kBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    for (; i + 4 <= n; i += 4) valid += kBits[CardStep(cards + i)];
#endif
    for (; i < n; ++i) {
        if (cards[i] >= 0) ++valid;
    }
    return valid;
}

int FirstValidCard(const int* cards, int n) {
    for (int i = 0; i < n; ++i) {
        if (cards[i] != -1) return cards[i];
    }
    return -1;
}

int FirstNonZeroIndex(const int* values, int n) {
    for (int i = 0; i < n; ++i) {
        if (values[i] != 0) return i;
    }
    return 0;
}

int SumInts(const int* values, int n) {
    // Four running sums keep the adds independent (hands are summed for
    // every record a table builds), four lanes at a time where there are
    // vector registers.
    int i = 0;
    int total = 0;
#if defined(__SSE2__)
    __m128i sums = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        sums = _mm_add_epi32(sums, _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i)));
    }
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4e));
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0xb1));
    total = _mm_cvtsi128_si32(sums);
#else
    int sums[4] = {0, 0, 0, 0};
    for (; i + 4 <= n; i += 4) {
        sums[0] += values[i];
        sums[1] += values[i + 1];
        sums[2] += values[i + 2];
        sums[3] += values[i + 3];
    }
    total = sums[0] + sums[1] + sums[2] + sums[3];
#endif
    for (; i < n; ++i) total += values[i];
    return total;
}

int ContainsCard(const int* cards, int n, int card) {
    if (card < 0) return 0;
    for (int i = 0; i < n; ++i) {
        if (cards[i] != -1 && cards[i] == card) return 1;
    }
    return 0;
}

int RemoveCards(int* cards, const int* toRemove, int n) {
    int removed = 0;
    for (int i = 0; i < n; ++i) {
        if (cards[i] != -1 && ContainsCard(toRemove, n, cards[i])) {
            cards[i] = -1;
            ++removed;
        }
    }
    return removed;
}

int CountsCover(const int* held, const int* needed, int n) {
    for (int i = 1; i < n; ++i) {
        if (needed[i] != 0 && held[i] < needed[i]) return 0;
    }
    return 1;
}

int SubtractCounts(int* counts, const int* toRemove, int n) {
    for (int i = 1; i < n; ++i) {
        if (toRemove[i] == 0) continue;
        if (counts[i] < toRemove[i]) return 0;
        counts[i] -= toRemove[i];
    }
    return 1;
}

int AddCounts(int* counts, const int* toAdd, int n) {
    for (int i = 1; i < n; ++i) counts[i] += toAdd[i];
    return 1;
}

int MoveCounts(int* source, int* target, int most, int step, int n) {
    int moved = 0;
    for (int i = 1; i < n && moved < most; ++i) {
        if (source[i] == 0) continue;
        target[i] += step;
        source[i] -= step;
        ++moved;
    }
    return moved;
}

namespace {

template <typename Before>
void ExchangeSort(int* cards, int* keys, int n, Before before) {
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (!before(keys[j], keys[i])) continue;
            std::swap(keys[i], keys[j]);
            if (cards) std::swap(cards[i], cards[j]);
        }
    }
}

// The exchange sort's result in n log n steps where it is the only sorted
// order: with every key distinct, the cards can only end one way. False,
// with nothing moved, when two keys are equal (where the exchanges decide
// which card goes first) or the list is longer than the buffer.
template <typename Before>
bool SortDistinctKeys(int* cards, int* keys, int n, Before before) {
    constexpr int kMost = 256;
    if (n > kMost) return false;
    std::pair<int, int> pairs[kMost];
    for (int i = 0; i < n; ++i) pairs[i] = {keys[i], cards[i]};
    std::sort(pairs, pairs + n, [&](const auto& a, const auto& b) { return before(a.first, b.first); });
    for (int i = 0; i + 1 < n; ++i) {
        if (!before(pairs[i].first, pairs[i + 1].first)) return false;
    }
    for (int i = 0; i < n; ++i) {
        keys[i] = pairs[i].first;
        cards[i] = pairs[i].second;
    }
    return true;
}

// Below this the exchanges cost less than sorting twice.
constexpr int kExchangeSortMost = 16;

}  // namespace

void SortInts(int* values, int n) {
    // Equal values are alike: any sort gives the exchange sort's result.
    if (n > kExchangeSortMost) {
        std::sort(values, values + n);
        return;
    }
    ExchangeSort(nullptr, values, n, [](int later, int earlier) { return later < earlier; });
}

void SortCardsByKeyAsc(int* cards, int* keys, int n) {
    auto before = [](int later, int earlier) { return later < earlier; };
    if (cards && n > kExchangeSortMost && SortDistinctKeys(cards, keys, n, before)) return;
    ExchangeSort(cards, keys, n, before);
}

void SortCardsByKeyDesc(int* cards, int* keys, int n) {
    auto before = [](int later, int earlier) { return later > earlier; };
    if (cards && n > kExchangeSortMost && SortDistinctKeys(cards, keys, n, before)) return;
    ExchangeSort(cards, keys, n, before);
}

int GetCardDisplayKey(const int* card, const int* trumpRank, const int* trumpSuit) {
    const int suit = GetCardSuit(*card, 0);
    const int value = GetCardValue(*card, 0);
    if (suit == kJokerSuit) return value == kBigJokerValue ? 225 : 224;
    const int row = (*trumpSuit >= 0 && *trumpSuit <= 3) ? *trumpSuit : 4;
    const int rank = (suit >= 0 && suit <= 3) ? kDisplaySuitRank[row][suit] : 1;
    if (value == *trumpRank) return 219 + rank;
    if (value == 1 && suit < kJokerSuit) return 214 + rank;
    if (suit == *trumpSuit) return 200 + value;
    return value + 14 * rank;
}
