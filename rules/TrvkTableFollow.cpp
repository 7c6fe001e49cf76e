// CTrvkTable follow rules: the structure a lead of each type demands, the
// follow hint, and quick selection of multiples and five-ten-kings.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "kpl/KplLog.h"
#include "rules/FollowDemands.h"
#include "rules/FollowMemo.h"
#include "rules/KindCounts.h"
#include "rules/TrvkTable.h"

namespace {

// Tractor leads: each tractor of the lead, longest list first.
void DemandTractorLead(FollowDemands& d, const CombinationLists& lead, int leadType) {
    for (int list = kCombinationListCount - 1; list >= 2; --list) {
        for (int p = 0; p < lead.Size(list); ++p) {
            const int n = list;
            const int u = CountTotal(lead.At(list, p)) / list;
            int r = n * u;
            if (leadType == PLAY_QUAD_TRACTOR || leadType == PLAY_TRIPLE_TRACTOR) {
                const int lowest = leadType == PLAY_QUAD_TRACTOR ? 1 : 2;
                for (int k = n; k >= lowest && r >= 2; --k) {
                    while (r >= k * u && r >= 2 && d.Demand(k, u)) r -= k * u;
                }
                // Then shorter triple or pair tractors for what is left.
                for (bool again = true; again && r > 3;) {
                    again = false;
                    for (int m = r; m >= 4 && !again; --m) {
                        if (leadType == PLAY_QUAD_TRACTOR && m % 3 == 0 && m / 3 > 1 && d.Demand(m / 3, 3)) {
                            r -= m;
                            again = true;
                        } else if (m % 2 == 0 && m / 2 > 1 && d.Demand(m / 2, 2)) {
                            r -= m;
                            again = true;
                        }
                        if (m < 5) break;
                    }
                }
            } else {
                for (bool again = true; again && r > 3;) {
                    again = false;
                    for (int m = r; m >= 4 && !again; --m) {
                        if (m % 2 == 0 && m / 2 > 1 && d.Demand(m / 2, 2)) {
                            r -= m;
                            again = true;
                        }
                        if (m < 5) break;
                    }
                }
                if (r >= 4 && d.Demand(1, 4)) r -= 4;
            }
            const int first = (r > 2 && leadType != PLAY_PAIR_TRACTOR) ? 3 : 2;
            for (int size = first; size >= 2 && r >= 2; --size) {
                while (r >= size && d.Demand(1, size)) r -= size;
            }
            if (d.Failed()) return;
        }
    }
}

}  // namespace

int CTrvkTable::FollowAnswer(const CombinationLists* lists, int units, int unitSize) {
    return HasCombinationOrTractor(lists, units, unitSize);
}

FollowMemo& CTrvkTable::Memo() {
    if (!followMemo_) followMemo_ = std::make_unique<FollowMemo>();
    return *followMemo_;
}

void CTrvkTable::DecomposeHand(const int* handCounts, int leadClass, int leadType, CombinationLists* lists,
                               int trumpSuit, int trumpRank) {
    FollowMemo::Hand& memo = Memo().hand;
    const FollowMemo::Key key{leadClass, StateFor(trumpSuit, trumpRank)};
    if (memo.known && memo.key == key && memo.leadType == leadType && FollowMemo::Same(memo.counts, handCounts)) {
        lists->CopyFrom(memo.lists);
        return;
    }
    int hand[kKindCount];
    std::memcpy(hand, handCounts, sizeof(hand));
    DecomposeForLead(hand, leadClass, lists, trumpSuit, trumpRank, leadType);
    memo.known = true;
    memo.key = key;
    memo.leadType = leadType;
    std::memcpy(memo.counts, handCounts, sizeof(memo.counts));
    memo.lists.CopyFrom(*lists);
}

int CTrvkTable::CheckFollowCounts(const int* leadCounts, int leadClass, const int* handCounts, int* followCounts,
                                  int fill, int trumpSuit, int trumpRank) {
    // The lead's type and combinations serve every follower of the trick.
    FollowMemo& memo = Memo();
    const FollowMemo::Key key{leadClass, StateFor(trumpSuit, trumpRank)};
    FollowMemo::Lead& lead = memo.lead;
    if (!lead.known || !(lead.key == key) || !FollowMemo::Same(lead.counts, leadCounts)) {
        lead.known = false;
        lead.key = key;
        std::memcpy(lead.counts, leadCounts, sizeof(lead.counts));
        lead.type = PlayTypeOfCounts(leadCounts, 0, &trumpSuit, &trumpRank);
        int counts[kKindCount];
        std::memcpy(counts, leadCounts, sizeof(counts));
        lead.lists.Clear();
        DecomposeCounts(counts, leadClass, &lead.lists, trumpSuit, trumpRank);
        lead.known = true;
    }
    return JudgeFollow(memo, handCounts, followCounts, fill, trumpSuit, trumpRank);
}

int CTrvkTable::JudgeFollow(const FollowMemo& memo, const int* handCounts, int* followCounts, int fill, int trumpSuit,
                            int trumpRank) {
    const int* leadCounts = memo.lead.counts;
    const int leadClass = memo.lead.key.leadClass;
    const int b = memo.lead.type;
    const CombinationLists& leadLists = memo.lead.lists;
    const bool tractorsOrFours = b == PLAY_FOUR || b == PLAY_PAIR_TRACTOR || b == PLAY_TRIPLE_TRACTOR ||
                                 b == PLAY_QUAD_TRACTOR || b == PLAY_MIXED_THROW;
    // A lead of singles demands nothing (only its sets are answered), so
    // any follow of the class count is legal and the fill adds nothing.
    if (!tractorsOrFours && leadLists.Size(1) == 0) return 1;
    if (!fill) {
        const int c = PlayTypeOfCounts(followCounts, 0, &trumpSuit, &trumpRank);
        // A follow that beats the lead keeps its structure whatever it is.
        if (b != 0 && c != 0 && b != PLAY_MIXED_THROW && c != PLAY_MIXED_THROW &&
            ComparePlays(leadCounts, b, followCounts, c, trumpSuit, trumpRank) < 0) {
            return 1;
        }
    }
    if (b == PLAY_MIXED_THROW && !fill) {
        // A mixed lead owes what the hand alone can answer. The fill's walk
        // runs against the hand: for each lead combination, lists 15 down to
        // 1, the hand's answers (k units of at least v cards; a pair tractor
        // where a four is asked and the hand has none; the second pair where
        // a pair answers a four) are taken from it one after another, and
        // each is owed. The follow must hold every owed answer at once:
        // disjoint groups of its lead-class cards, one per answer, each of k
        // kinds in a run (each next to the one before as in a tractor; one
        // kind when k is 1) with v cards of every kind. Which cards, and in
        // which order, is the follow's choice. When the walk came to owe
        // every class card left in the hand, the follow holds all of them.
        // Walking the hand with what the follow took removed instead lets
        // the follow's choice of cards change what is owed next: a hand
        // could then have no legal follow at all, and the fill itself could
        // be refused. Owed this way, the fill, and so the hint and any
        // follow holding it, always passes.
        int owedCards[kKindCount] = {};
        FollowDemands owed(*this, leadClass, b, owedCards, true, false, trumpSuit, trumpRank);
        DecomposeHand(handCounts, leadClass, b, &owed.hand, trumpSuit, trumpRank);
        owed.AnswerMixedLead(leadLists, CountTotal(leadCounts));
        return owed.FollowHoldsOwed(followCounts) ? 1 : 0;
    }
    FollowDemands d(*this, leadClass, b, followCounts, fill != 0, false, trumpSuit, trumpRank);
    DecomposeHand(handCounts, leadClass, b, &d.hand, trumpSuit, trumpRank);
    if (!fill) {
        int follow[kKindCount];
        std::memcpy(follow, followCounts, sizeof(follow));
        DecomposeForLead(follow, leadClass, &d.follow, trumpSuit, trumpRank, b);
    }

    int legal = 1;
    switch (b) {
        case PLAY_FOUR:
            if (d.Demand(1, 4) || d.Demand(2, 2) || d.Demand(1, 3)) break;
            if (CountCombinations(&d.hand, 1, 2, 2)) {
                d.Demand(1, 2);
                d.Demand(1, 2);
            } else {
                d.Demand(1, 2);
            }
            break;
        case PLAY_QUAD_TRACTOR:
        case PLAY_TRIPLE_TRACTOR:
        case PLAY_PAIR_TRACTOR: DemandTractorLead(d, leadLists, b); break;
        case PLAY_MIXED_THROW: legal = d.AnswerMixedLead(leadLists, CountTotal(leadCounts)); break;
        default:
            for (int p = 0; p < leadLists.Size(1); ++p) {
                int s = std::min(CountTotal(leadLists.At(1, p)), 4);
                for (int r = s; r > 1 && s >= 1; --s) {
                    while (r >= s && d.Demand(1, s)) r -= s;
                }
            }
            break;
    }
    if (fill) return 1;
    return legal && !d.Failed() ? 1 : 0;
}

int CTrvkTable::LowestSingle(const int* cards, int trumpSuit, int trumpRank, int* index) {
    int counts[kKindCount] = {};
    CountCardKinds(cards, kHandCards, counts, kKindCount, 0);
    int best = -1;
    int bestKind = -1;  // the kind of cards[best], kept rather than looked up for each comparison
    for (int i = 0; i < kHandCards; ++i) {
        if (cards[i] < 0) continue;
        const int kind = GetCardKindIndex(cards[i], 0);
        if (kind <= 0 || kind >= kKindCount || counts[kind] != 1) continue;
        if (best < 0 || CompareKinds(kind, bestKind, 0, 0, trumpSuit, trumpRank) < 0) {
            best = i;
            bestKind = kind;
        }
    }
    if (index) *index = best;
    return best < 0 ? -1 : cards[best];
}

int CTrvkTable::TakeListCardsForCounts(const int* counts, const int* cards, int n, int* result) {
    int taken = 0;
    // Only the kinds asked for, in ascending order (most asks are empty).
    for (uint64_t kinds = NonZeroKinds(counts); kinds; kinds &= kinds - 1) {
        const int kind = std::countr_zero(kinds);
        int wanted = counts[kind];
        for (int i = 0; i < n && wanted > 0; ++i) {
            if (cards[i] >= 0 && GetCardKindIndex(cards[i], 0) == kind) {
                result[taken++] = cards[i];
                --wanted;
            }
        }
    }
    return taken;
}

int CTrvkTable::IsInHint(int card, const int* hint) {
    return card >= 0 && ContainsCard(hint, kHandCards, card) ? 1 : 0;
}

int CTrvkTable::SuggestFollowEx(const int* hand, int handLength, int* hint, int leadClass, int n, const int* lead,
                                int trumpSuit, int trumpRank, int ruff) {
    const int length = std::clamp(handLength, 0, kHandCards);
    if ((options_ & TABLE_OPT_FIVE_TEN_KING_HINT) && leadClass == trumpSuit && n >= 0 &&
        CountValidCards(hand, length) >= n) {
        int leadCounts[kKindCount] = {};
        CountCardKinds(lead, kPlayCards, leadCounts, kKindCount, options_);
        const int base = trumpSuit * kindStride_;
        if (trumpSuit >= 0 && trumpSuit < 4 && leadCounts[base + 4] > 0 && leadCounts[base + 9] > 0 &&
            leadCounts[base + 12] > 0) {
            std::vector<int> cards;
            for (int i = 0; i < length; ++i) {
                if (hand[i] >= 0) cards.push_back(hand[i]);
            }
            std::stable_sort(cards.begin(), cards.end(),
                             [&](int a, int b) { return GetCardDisplayOrder(a) > GetCardDisplayOrder(b); });
            FillInvalidCards(hint, handLength);
            std::copy(cards.begin(), cards.begin() + n, hint);
            return 1;
        }
    }
    return CCardTable::SuggestFollowEx(hand, handLength, hint, leadClass, n, lead, trumpSuit, trumpRank, ruff);
}

int CTrvkTable::SuggestFollow(const int* hand, int handLength, int* hint, int leadClass, int n, const int* lead,
                              int trumpSuit, int trumpRank) {
    const int length = std::clamp(handLength, 0, kHandCards);
    FillInvalidCards(hint, handLength);
    const int wanted = std::clamp(n, 0, length);
    int given = 0;
    // The hint's cards as bits by code: whether a card is in the hint yet is
    // asked of every hand card, so a test rather than a walk of the hint
    // (codes outside the deck are looked up in the hint itself).
    uint64_t hinted[(kTrvkCards + 63) / 64] = {};
    auto startHint = [&] {
        FillInvalidCards(hint, handLength);
        given = 0;
        std::fill(std::begin(hinted), std::end(hinted), 0);
    };
    auto addToHint = [&](int card) {
        hint[given++] = card;
        if (card >= 0 && card < kTrvkCards) hinted[card / 64] |= uint64_t{1} << (card % 64);
    };
    auto inHint = [&](int card) {
        if (card >= 0 && card < kTrvkCards) return ((hinted[card / 64] >> (card % 64)) & 1) != 0;
        return ContainsCard(hint, given, card) != 0;
    };
    const int8_t* classes = CardClasses(trumpSuit, trumpRank);
    auto classOf = [&](int card) {
        return classes && card >= 0 && card < kTrvkCards ? classes[card] : SuitClassOfCard(card, trumpSuit, trumpRank);
    };
    int handCounts[kKindCount] = {};
    CountCardKinds(hand, length, handCounts, kKindCount, options_);
    const int d = CountInClass(handCounts, leadClass, trumpSuit, trumpRank);
    if (d > wanted) {
        int demanded[kHandCards];
        int got = 0;
        if (options_ & TABLE_OPT_FOLLOW_STRUCTURE) {
            int demandedCounts[kKindCount] = {};
            CheckFollowStructure(lead, kPlayCards, leadClass, handCounts, demandedCounts, 1, trumpSuit, trumpRank);
            got = std::min(TakeListCardsForCounts(demandedCounts, hand, length, demanded), wanted);
        }
        // The demanded cards, then the lowest singles of the class, then any
        // class cards in hand order. The structure check takes combinations
        // in the order the follow breaks up into, which the cards added to
        // the demanded ones can change (a third card turns a pair into a
        // triple); so when that hint does not pass the check, the singles
        // are first drawn from the kinds the hint already holds, and then
        // from kinds it does not, and the first hint that passes stands.
        for (int variant = 0; variant < 3; ++variant) {
            startHint();
            for (int i = 0; i < got; ++i) addToHint(demanded[i]);
            int rest[kHandCards];
            FillInvalidCards(rest, kHandCards);
            for (int i = 0; i < length; ++i) {
                if (hand[i] >= 0 && classOf(hand[i]) == leadClass && !inHint(hand[i])) { rest[i] = hand[i]; }
            }
            if (variant > 0) {
                // Cards whose kind the hint holds (variant 1) or lacks (2).
                int held[kKindCount] = {};
                CountCardKinds(hint, given, held, kKindCount, 0);
                int preferred[kHandCards];
                FillInvalidCards(preferred, kHandCards);
                for (int i = 0; i < kHandCards; ++i) {
                    if (rest[i] >= 0 && (held[GetCardKindIndex(rest[i], 0)] > 0) == (variant == 1)) {
                        preferred[i] = rest[i];
                    }
                }
                for (int index = -1; given < wanted;) {
                    const int card = LowestSingle(preferred, trumpSuit, trumpRank, &index);
                    if (card < 0) break;
                    addToHint(card);
                    preferred[index] = rest[index] = -1;
                }
            }
            for (int index = -1; given < wanted;) {
                const int card = LowestSingle(rest, trumpSuit, trumpRank, &index);
                if (card < 0) break;
                addToHint(card);
                rest[index] = -1;
            }
            for (int i = 0; i < length && given < wanted; ++i) {
                if (rest[i] >= 0) addToHint(rest[i]);
            }
            if (!(options_ & TABLE_OPT_FOLLOW_STRUCTURE) ||
                IsLegalFollow(hand, handLength, hint, given, leadClass, n, lead, trumpSuit, trumpRank)) {
                return 1;
            }
        }
        return 1;
    }
    // Every class card, then cards of plain suits, trumps only when nothing
    // else is left.
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < length && given < wanted; ++i) {
            const int card = hand[i];
            if (card < 0 || inHint(card)) continue;
            const int c = classOf(card);
            const bool take = pass == 0 ? c == leadClass : pass == 1 ? c != leadClass && c != trumpSuit : true;
            if (take) addToHint(card);
        }
    }
    return 1;
}

int CTrvkTable::MarkMultiples(const int* counts, int* marks, int, int, int minimum, int) {
    int kept[kKindCount] = {};
    for (int kind = 1; kind < kKindCount; ++kind) {
        if (counts[kind] >= minimum && counts[kind] > 0) kept[kind] = counts[kind];
    }
    for (int kind = 1; kind < kKindCount; ++kind) {
        if (!kept[kind]) continue;
        const int next = NextDisplayKind(kind);
        KplLog("%d,%d", kind, next);
        if (next <= 0 || next >= kKindCount || !kept[next]) continue;
        const int mark = std::min(kept[kind], kept[next]);
        marks[kind] = std::max(marks[kind], mark);
        marks[next] = std::max(marks[next], mark);
    }
    return 1;
}

int CTrvkTable::MarkFiveTenKings(const int* counts, int* marks, int, int) {
    for (int suit = 0; suit < 4; ++suit) {
        const int five = suit * kindStride_ + 4, ten = suit * kindStride_ + 9, king = suit * kindStride_ + 12;
        const int least = std::min({counts[five], counts[ten], counts[king]});
        if (least == 0) continue;
        marks[five] = marks[ten] = marks[king] = least;
    }
    return 1;
}

namespace {

// In hand order, one card for each mark its kind still has.
int CopyMarked(const int* hand, int length, int* marks, int* result) {
    FillInvalidCards(result, length);
    int copied = 0;
    for (int i = 0; i < length; ++i) {
        if (hand[i] < 0) continue;
        const int kind = GetCardKindIndex(hand[i], 0);
        if (kind > 0 && kind < kKindCount && marks[kind] > 0) {
            --marks[kind];
            result[copied++] = hand[i];
        }
    }
    return copied;
}

}  // namespace

int CTrvkTable::SelectMultiples(const int* hand, int length, int* result, int x, int y, int minimum, int z) {
    int counts[kKindCount] = {};
    int marks[kKindCount] = {};
    CountCardKinds(hand, length, counts, kKindCount, 0);
    MarkMultiples(counts, marks, x, y, minimum, z);
    return CopyMarked(hand, length, marks, result);
}

int CTrvkTable::SelectFiveTenKings(const int* hand, int length, int* result, int x, int y) {
    int counts[kKindCount] = {};
    int marks[kKindCount] = {};
    CountCardKinds(hand, length, counts, kKindCount, 0);
    MarkFiveTenKings(counts, marks, x, y);
    return CopyMarked(hand, length, marks, result);
}
