/*
 * Checks that the follow a table suggests is a valid answer to a lead, for given cards or for
 * cards drawn from a seed. The random check shuffles the deck, gives its first cards to the hand
 * and builds a lead from the rest, so hand and lead share no card. It sets the table's trumps
 * itself, while the check for given cards only passes the trumps on as arguments. Both answer in
 * text: empty for a pass, else the first fault with the cards that show it.
 */
#include "tests/rules/selfplay/FollowProperty.h"

#include <algorithm>
#include <random>
#include <sstream>
#include <vector>

#include "rules/KindCounts.h"

namespace {

// Reaches the trump fields the way the table's own steps set them.
class TrumpSetter : public CTrvkTable {
public:
    static void Set(CTrvkTable& table, int suit, int rank) {
        static_cast<TrumpSetter&>(table).trumpSuit_ = suit;
        static_cast<TrumpSetter&>(table).trumpRank_ = rank;
    }
};

std::string ListText(const int* cards, int n) {
    std::ostringstream out;
    for (int i = 0; i < n; ++i) {
        if (cards[i] >= 0) out << cards[i] << ' ';
    }
    return out.str();
}

// Indexed by seed modulo the length, so eight seeds in a row aim at each type once.
constexpr int kLeadTypes[] = {PLAY_SINGLE,       PLAY_PAIR,           PLAY_TRIPLE,       PLAY_FOUR,
                              PLAY_PAIR_TRACTOR, PLAY_TRIPLE_TRACTOR, PLAY_QUAD_TRACTOR, PLAY_MIXED_THROW};

}  // namespace

void SetTableTrumps(CTrvkTable& table, int trumpSuit, int trumpRank) { TrumpSetter::Set(table, trumpSuit, trumpRank); }

std::string CheckHint(CTrvkTable& table, const int* hand, const int* lead, int trumpSuit, int trumpRank) {
    const int n = CountValidCards(lead, kPlayCards);
    const int leadClass = table.GetPlayKey(lead, kPlayCards, trumpSuit, trumpRank);
    int hint[kHandCards];
    table.SuggestFollow(hand, kHandCards, hint, leadClass, n, lead, trumpSuit, trumpRank);
    std::string fault;
    // Each card matched is struck out with -1, so a hint that names card 17 twice finds it once
    // and then fails.
    std::vector<int> left(hand, hand + kHandCards);
    int given = 0;
    for (int card : hint) {
        if (card < 0) continue;
        ++given;
        auto at = std::find(left.begin(), left.end(), card);
        if (at == left.end()) {
            fault = "a card not in the hand or twice";
            break;
        }
        *at = -1;
    }
    // Counted only after a clean match, since the loop above stops early on a fault and leaves the
    // count short.
    if (fault.empty() && given != n) fault = "wrong number of cards";
    if (fault.empty() && !table.IsLegalFollow(hand, kHandCards, hint, n, leadClass, n, lead, trumpSuit, trumpRank)) {
        fault = "not a legal follow";
    }
    if (fault.empty()) return {};
    std::ostringstream out;
    out << fault << "; trump " << trumpSuit << '/' << trumpRank << "; hand " << ListText(hand, kHandCards) << "; lead "
        << ListText(lead, kPlayCards) << "; hint " << ListText(hint, kHandCards);
    return out.str();
}

std::string CheckRandomHint(CTrvkTable& table, uint32_t seed, HintPropertyStats* stats) {
    std::mt19937 rng(seed);
    const int trumpSuit = static_cast<int>(rng() % 4);
    const int trumpRank = 1 + static_cast<int>(rng() % 13);
    SetTableTrumps(table, trumpSuit, trumpRank);
    std::vector<int> deck(kTrvkCards);
    for (int i = 0; i < kTrvkCards; ++i) deck[i] = i;
    std::shuffle(deck.begin(), deck.end(), rng);
    // One draw in three takes 0 to 39 cards off the full 54, so short hands go down to 15 cards;
    // the others stay at 54.
    const int handSize = 54 - static_cast<int>(rng() % 3 == 0 ? rng() % 40 : 0);
    std::vector<int> hand(deck.begin(), deck.begin() + handSize);
    hand.resize(kHandCards, -1);
    const std::vector<int> rest(deck.begin() + handSize, deck.end());
    const int type = kLeadTypes[seed % std::size(kLeadTypes)];

    // A lead of the type from the cards outside the hand, one class of them.
    std::vector<int> lead;
    for (int attempt = 0; attempt < 40 && lead.empty(); ++attempt) {
        const int suitClass = static_cast<int>(rng() % 4);
        int counts[kKindCount] = {};
        for (int card : rest) {
            const int kind = GetCardKindIndex(card, 0);
            if (table.SuitClassOfKind(kind, trumpSuit, trumpRank) == suitClass) ++counts[kind];
        }
        int wanted[kKindCount] = {};
        // A single and a pair use their type value as the group size; the other two are mapped by
        // hand.
        if (type <= PLAY_FOUR) {
            const int size = type == PLAY_FOUR ? 4 : type == PLAY_TRIPLE ? 3 : type;
            std::vector<int> kinds;
            for (int k = 1; k < kKindCount; ++k) {
                if (counts[k] >= size) kinds.push_back(k);
            }
            if (kinds.empty()) continue;
            wanted[kinds[rng() % kinds.size()]] = size;
        } else if (type == PLAY_MIXED_THROW) {
            std::vector<int> cards;
            for (int card : rest) {
                if (table.SuitClassOfCard(card, trumpSuit, trumpRank) == suitClass) { cards.push_back(card); }
            }
            std::shuffle(cards.begin(), cards.end(), rng);
            // Asks for 2 to 15 cards, fewer if the class has fewer. The draw may form another
            // type, which the check below turns into a new attempt.
            cards.resize(std::min<size_t>(cards.size(), 2 + rng() % 14));
            for (int card : cards) ++wanted[GetCardKindIndex(card, 0)];
            if (table.PlayTypeOfCounts(wanted, 0, &trumpSuit, &trumpRank) != PLAY_MIXED_THROW) { continue; }
        } else {
            const int unit = type == PLAY_PAIR_TRACTOR ? 2 : type == PLAY_TRIPLE_TRACTOR ? 3 : 4;
            // Dropping about one kind in four varies the runs FindTractor can choose from. The
            // counts are rebuilt on the next attempt.
            for (int k = 1; k < kKindCount; ++k) {
                if (rng() % 4 == 0) counts[k] = 0;
            }
            int units = 0;
            if (!table.FindTractor(2, unit, counts, suitClass, wanted, 0, &units, trumpSuit, trumpRank)) { continue; }
        }
        // Turns counts per kind back into real cards, taking the first matches from the shuffled
        // rest.
        std::vector<int> need(wanted, wanted + kKindCount);
        for (int card : rest) {
            int& left = need[GetCardKindIndex(card, 0)];
            if (left > 0) {
                lead.push_back(card);
                --left;
            }
        }
        // The follower must be able to match the lead's size, so a lead of 16 against a hand of 15
        // is cleared and drawn again.
        if (static_cast<int>(lead.size()) > CountValidCards(hand.data(), kHandCards)) lead.clear();
    }
    if (lead.empty()) return {};  // no such lead among these cards: nothing to check
    lead.resize(kPlayCards, -1);
    const int leadType = table.GetPlayType(lead.data(), kPlayCards, trumpSuit, trumpRank);
    // Counted under the type the table reports. A seed that found no lead returns earlier with the
    // same empty text as a pass, so only these counts show how many leads were checked.
    if (stats && leadType >= 0 && leadType <= PLAY_WHOLE) ++stats->leads[leadType];
    return CheckHint(table, hand.data(), lead.data(), trumpSuit, trumpRank);
}
