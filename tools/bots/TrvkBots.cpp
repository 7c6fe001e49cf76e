/*
 * Turns random draws and the table's present state into calls, bids, leads and follows, which are
 * returned to the caller and not played here. Each bot has its own generator, and the pace has
 * another, so timing draws do not shift a bot's choices. Within one generator the order of draws
 * is part of the result: adding, dropping or moving a draw changes every later choice for the same
 * seed. The two free functions draw nothing and rest on the table alone.
 */
#include "tools/bots/TrvkBots.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "rules/CardCodes.h"
#include "rules/CombinationLists.h"
#include "rules/KindCounts.h"
#include "rules/TrvkTable.h"

// The chair is mixed into the seed so that bots of one run draw different sequences.
TrvkBot::TrvkBot(uint32_t seed, int chair) : chair_(chair) {
    std::seed_seq words{seed, static_cast<uint32_t>(chair), 0x5eedu};
    random_.seed(words);
}

// These are defaulted here and not in the header because CombinationLists is only declared there,
// and destroying the unique_ptr needs the complete type.
TrvkBot::~TrvkBot() = default;
TrvkBot::TrvkBot(TrvkBot&&) noexcept = default;
TrvkBot& TrvkBot::operator=(TrvkBot&&) noexcept = default;

std::optional<DealCallMessage> TrvkBot::ChooseDealCall(CTrvkTable& table, int dealtCards) {
    if (random_() % 40 != 0) return std::nullopt;
    const int rank = table.GetTrumpRank();
    int held[4] = {};
    const int* dealt = table.GetInitialHand(chair_);
    // A partial deal is counted from the first cards of the initial hand; a full one, or a table
    // without an initial hand, from the cards the record shows in the chair's hand.
    if (dealtCards < kHandCards && dealt) {
        for (int i = 0; i < std::max(dealtCards, 0); ++i) {
            if (dealt[i] < 0) continue;
            const int suit = GetCardSuit(dealt[i], 0);
            if (suit < 4 && GetCardValue(dealt[i], 0) == rank) ++held[suit];
        }
    } else {
        for (const CardRecord& r : table.GetOwnRecord()->cards) {
            if (r.owner == chair_ && r.state == CARD_IN_HAND && r.suit < 4 && r.value == rank) ++held[r.suit];
        }
    }
    const int suit = static_cast<int>(random_() % 4);
    // The suit was drawn blindly, not chosen for strength. With a last call of 1, two trump-rank
    // cards of that suit make a call and one does not.
    if (held[suit] <= table.GetCallCount()) return std::nullopt;
    DealCallMessage m{};
    m.chair = chair_;
    m.suit = suit;
    m.count = held[suit];
    m.value = rank;
    return m;
}

BidMessage TrvkBot::ChooseBid() {
    BidMessage m{};
    m.chair = chair_;
    m.pass = random_() % 3 == 0;
    // The value runs from 120 + 5 * 0 to 120 + 5 * 16 = 200. It is drawn for a pass too, so every
    // bid uses two draws.
    m.value = 120 + 5 * static_cast<int>(random_() % 17);
    return m;
}

TrumpCallMessage TrvkBot::ChooseTrumpCall(CTrvkTable& table) {
    int hand[kHandCards];
    const int n = table.GetChairHand(chair_, hand);
    TrumpCallMessage call{};
    call.chair = chair_;
    // Cards of suit 4 and above are drawn again; the limit ends the search even if no other card
    // turns up.
    for (int tries = 0; tries < 64; ++tries) {
        call.card = hand[random_() % std::max(n, 1)];
        if (GetCardSuit(call.card, 0) < 4) break;
    }
    call.suit = GetCardSuit(call.card, 0);
    call.value = GetCardValue(call.card, 0);
    call.count = 1;
    call.lastWord = -1;
    return call;
}

TrvkBot::Lead TrvkBot::ChooseLead(CTrvkTable& table) {
    const TrvkTableInfo& own = *table.GetOwnRecord();
    int hand[kHandCards];
    const int n = table.GetChairHand(chair_, hand);
    // The coin is tossed only when the flag allows the whole hand, so the flag also decides how
    // many draws this lead uses.
    if (own.wholeHandFlags[chair_] == 1 && random_() % 2 == 0) return {std::vector<int>(hand, hand + n), true};
    const int ts = table.GetTrumpSuit(), tr = table.GetTrumpRank();
    // A class the hand holds, then one of its combinations: singles, sets
    // and tractors as the hand breaks up.
    const int cls = table.SuitClassOfCard(hand[random_() % n], ts, tr);
    if (!lists_) {
        lists_ = std::make_unique<CombinationLists>();
    } else {
        lists_->Clear();
    }
    int counts[kKindCount];
    std::memcpy(counts, table.GetHand(chair_), sizeof(counts));
    table.DecomposeCounts(counts, cls, lists_.get(), ts, tr);
    // The candidates are the lists' combinations in list order; the draw
    // picks one by its place in that order.
    int candidates = 0;
    for (int i = 0; i < kCombinationListCount; ++i) candidates += lists_->Size(i);
    if (candidates == 0) return {{hand[0]}, false};
    int place = static_cast<int>(random_() % static_cast<unsigned>(candidates));
    int list = 0;
    // Walks the lists until the place falls inside one. With sizes 3, 0 and 2, place 4 becomes 1
    // after the first list, passes the empty one and picks the second entry of the third. As place
    // is below the total, the walk stops before the lists run out.
    for (; place >= lists_->Size(list); ++list) place -= lists_->Size(list);
    int cards[kPlayCards];
    const int taken = table.PickCardsByCounts(lists_->At(list, place), cards, chair_);
    return {std::vector<int>(cards, cards + taken), false};
}

bool TrvkBot::DrawWrongFollowTry() { return random_() % 8 == 0; }

std::vector<int> SuggestedFollow(CTrvkTable& table, int chair) {
    const TrvkTableInfo& own = *table.GetOwnRecord();
    int hand[kHandCards];
    table.GetChairHand(chair, hand);
    const PlayRecord& lead = own.plays[0];
    int hint[kHandCards];
    table.SuggestFollow(hand, kHandCards, hint, own.leadKey, lead.count, lead.cards, table.GetTrumpSuit(),
                        table.GetTrumpRank());
    // Sized once: the hint's cards, in its order.
    std::vector<int> cards(static_cast<size_t>(CountValidCards(hint, kHandCards)));
    // The copy does no bounds check: the vector fits only while CountValidCards counts the same
    // cards as this test for non-negative codes.
    std::copy_if(std::begin(hint), std::end(hint), cards.begin(), [](int card) { return card >= 0; });
    return cards;
}

std::vector<int> PlayForChair(CTrvkTable& table, int chair) {
    if (table.GetOwnRecord()->playsInTrick == 0) return {table.LowestOrderCardOfChair(chair)};
    return SuggestedFollow(table, chair);
}

TrvkBotPace::TrvkBotPace(uint32_t seed) {
    std::seed_seq words{seed, 0xd1u};
    random_.seed(words);
}

int TrvkBotPace::NextCallMomentMs() { return 500 + static_cast<int>(random_() % 1000); }

bool TrvkBotPace::AuctionWithoutCalls() { return random_() % 4 == 0; }

TrvkBotPace::Turn TrvkBotPace::NextTurn() {
    if (random_() % 10 == 0) return {true, 0};
    // The delay runs from 200 to 3199 ms and is drawn only when the bot plays itself.
    return {false, 200 + static_cast<int>(random_() % 3000)};
}
