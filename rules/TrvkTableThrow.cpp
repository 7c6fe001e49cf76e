// CTrvkTable play analysis: the trick winner, the throw check with its
// forced play, follows against mixed throws and five-ten-kings, and the
// five-ten-king helpers.
#include <algorithm>
#include <cstring>

#include "rules/KindCounts.h"
#include "rules/TrvkTable.h"

// Judges the plays of a trick and the throws that lead them, and finds or takes triples and
// five-ten-king sets in hands. The trick winner comes from the own record: followers are compared
// with the best play so far or, under a mixed throw, each is first reduced to the part that beats
// the lead. Most of the work is done on arrays of counts per kind, indexed from 1, while card
// lists use -1 for an empty entry. The take helpers write -1 into the list they are given, so a
// second call sees only the cards left.
int CTrvkTable::GetTrickWinner() {
    const TrvkTableInfo& own = *GetOwnRecord();
    // PlayCards calls this before it raises playsInTrick, so the number is the index of the newest
    // play and the loops below include it. At the third play it is 2, and entries 0 to 2 are
    // judged.
    const int plays = std::min({own.playsInTrick, chairCount_ - 1, kTrvkChairs - 1});
    if (plays <= 0) return 0;
    const PlayRecord& lead = own.plays[0];
    int winner = 0;
    if (lead.type != PLAY_MIXED_THROW) {
        // The trick is judged again after every play; while its first plays
        // are the ones judged before, their winner stands and only the new
        // plays are compared with it.
        TrickWinnerMemo& memo = trickWinnerMemo_;
        const RulesState state = StateFor(trumpSuit_, trumpRank_);
        int from = 1;
        // The lead at index 0 is not counted in memo.plays, hence the + 1. The trump suit and rank
        // must match too, because the same cards can rank differently under another trump.
        if (memo.plays > 0 && memo.plays <= plays && memo.state == state &&
            std::memcmp(memo.played, own.plays, sizeof(PlayRecord) * static_cast<size_t>(memo.plays + 1)) == 0) {
            from = memo.plays + 1;
            winner = memo.winner;
        }
        for (int i = from; i <= plays; ++i) {
            const PlayRecord& w = own.plays[winner];
            const PlayRecord& p = own.plays[i];
            // Only a strictly better play takes over, so of two equal plays the earlier one keeps
            // the trick.
            if (CompareCardLists(kPlayCards, w.cards, w.type, p.cards, p.type, trumpSuit_, trumpRank_) < 0) {
                winner = i;
            }
        }
        memo.plays = plays;
        memo.winner = winner;
        memo.state = state;
        std::memcpy(memo.played, own.plays, sizeof(PlayRecord) * static_cast<size_t>(plays + 1));
        return winner;
    }
    // Against a mixed throw each follower sets the part it can beat with.
    int parts[kTrvkChairs][kKindCount] = {};
    // Type 0 marks a follower who has no part that beats the lead. The second loop skips such
    // chairs, so the type is set back to 0 whenever the comparison fails.
    int partTypes[kTrvkChairs] = {};
    for (int i = 1; i <= plays; ++i) {
        const PlayRecord& p = own.plays[i];
        if (CompareMixedThrowFollow(kPlayCards, lead.cards, lead.type, p.cards, p.type, parts[i], &partTypes[i],
                                    trumpSuit_, trumpRank_) > 0) {
            partTypes[i] = 0;
        }
    }
    for (int i = 1; i <= plays; ++i) {
        if (partTypes[i] == 0) continue;
        // Winner 0 means the lead still holds, and parts[0] is never filled, so the first follower
        // with a part takes over without a comparison. Later ones must beat that part strictly.
        if (winner == 0 ||
            ComparePlays(parts[winner], partTypes[winner], parts[i], partTypes[i], trumpSuit_, trumpRank_) < 0) {
            winner = i;
        }
    }
    return winner;
}

// With fill 0 this only answers whether the throw stands, and forced is not written. With fill set
// it writes the cards the thrower must play instead into forced and returns 1, without checking
// again whether the throw was beaten.
int CTrvkTable::CheckThrow(const int* throwCounts, int thrower, const int (*hands)[kKindCount], int fill, int* forced,
                           int trumpSuit, int trumpRank) {
    const int suitClass = SingleSuitClass(throwCounts, trumpSuit, trumpRank);
    if (!fill) {
        if (suitClass == -1) return 0;
        if (!(options_ & TABLE_OPT_THROW_CARD_BY_CARD)) {
            int beaten[kKindCount];
            return CheckThrowPass(throwCounts, thrower, hands, suitClass, 0, deckCount_ - 1, beaten, trumpSuit,
                                  trumpRank);
        }
        // Card by card: no compared hand may hold a class card above a thrown kind.
        int copies[kMaxChairs][kKindCount];
        bool compared[kMaxChairs];
        ThrowCheckHands(throwCounts, thrower, hands, copies, compared);
        for (int chair = 0; chair < chairCount_; ++chair) {
            if (!compared[chair]) continue;
            for (int held = 1; held < kKindCount; ++held) {
                if (copies[chair][held] == 0 || SuitClassOfKind(held, trumpSuit, trumpRank) != suitClass) { continue; }
                for (int thrown = 1; thrown < kKindCount; ++thrown) {
                    // One outranked kind is enough to fail the whole throw, however strong its
                    // other cards are. The held card must be of the thrown class, which the test
                    // above ensures.
                    if (throwCounts[thrown] != 0 && CompareKinds(thrown, held, 1, 0, trumpSuit, trumpRank) < 0) {
                        return 0;
                    }
                }
            }
        }
        return 1;
    }
    int play[kKindCount] = {};
    // Found before the options are looked at, because it is also the fallback when no thrown kind
    // is outranked.
    const int lowest = LowestKind(throwCounts, 0, trumpSuit, trumpRank);
    if (options_ & TABLE_OPT_FORCE_OUTRANKED_CARD) {
        // One card of a thrown kind that some hand outranks, chosen by the variant.
        int copies[kMaxChairs][kKindCount];
        bool compared[kMaxChairs];
        ThrowCheckHands(throwCounts, thrower, hands, copies, compared);
        int best = -1;
        for (int thrown = 1; thrown < kKindCount; ++thrown) {
            if (throwCounts[thrown] == 0) continue;
            bool outranked = false;
            for (int chair = 0; chair < chairCount_ && !outranked; ++chair) {
                for (int held = 1; held < kKindCount && !outranked; ++held) {
                    outranked = copies[chair][held] != 0 && SuitClassOfKind(held, trumpSuit, trumpRank) == suitClass &&
                                CompareKinds(thrown, held, 1, 0, trumpSuit, trumpRank) < 0;
                }
            }
            if (!outranked) continue;
            // The first outranked kind is taken without a comparison, which also keeps
            // throwCounts[best] from being read while best is -1.
            bool write = best < 0;
            if (!write && (options_ & TABLE_OPT_FORCE_MOST_THROWN)) {
                // The kind thrown in more copies wins, and a tie goes to the higher kind. With
                // kind 5 thrown twice, 9 once and 11 twice, all outranked, 9 is passed over and 11
                // replaces 5 only if it ranks above it.
                write = throwCounts[thrown] > throwCounts[best] ||
                        (throwCounts[thrown] == throwCounts[best] &&
                         CompareKinds(thrown, best, 0, 0, trumpSuit, trumpRank) > 0);
            } else if (!write && (options_ & TABLE_OPT_FORCE_LOWEST)) {
                write = CompareKinds(thrown, best, 0, 0, trumpSuit, trumpRank) < 0;
            } else if (!write) {
                // With neither option set, each outranked kind replaces the one before, so the
                // last in index order remains.
                write = true;
            }
            if (write) best = thrown;
        }
        // Just one card is forced here even if the kind was thrown in several copies, unlike the
        // fallback below, which plays them all.
        if (best > 0) {
            play[best] = 1;
            PickCardsByCounts(play, forced, thrower);
            return 1;
        }
    }
    // The thrower plays every thrown card of the lowest thrown kind.
    if (lowest > 0) play[lowest] = throwCounts[lowest];
    PickCardsByCounts(play, forced, thrower);
    return 1;
}

int CTrvkTable::CompareMixedThrowFollow(int n, const int* lead, int, const int* follow, int, int* part, int* partType,
                                        int trumpSuit, int trumpRank) {
    return CompareMixedThrowFollowFrom(deckCount_ - 1, n, lead, follow, part, partType, trumpSuit, trumpRank);
}

// Returns -1 when the follow beats the lead and 1 when it does not. The part and its type are
// written only while *partType is 0, so a caller who wants them must clear it first.
int CTrvkTable::CompareFiveTenKingFollow(int n, const int* lead, int, const int* follow, int, int* part, int* partType,
                                         int trumpSuit, int trumpRank) {
    const int leadCards = CountValidCards(lead, n);
    const int leadClass = GetPlayKey(lead, n, trumpSuit, trumpRank);
    if (CountClasses(follow, n, trumpSuit, trumpRank) != 1) return 1;
    const int followClass = GetPlayKey(follow, n, trumpSuit, trumpRank);
    if (followClass != trumpSuit && followClass != leadClass) return 1;
    int answer[kKindCount] = {};
    CountCardKinds(follow, n, answer, kKindCount, options_);
    int triple[kKindCount] = {};
    // Every four or more of a kind still count as one triple. A lead of six cards therefore needs
    // two kinds held at least three times, and FindSet must accept them as well.
    if (followClass == leadClass) {
        // Triples of the led class, as many cards as the lead.
        if (3 * CountKindsWithAtLeast(answer, 3, -1) != leadCards) return 1;
        if (!FindSet(3, answer, followClass, triple, 0, trumpSuit, trumpRank)) return 1;
        if (*partType == 0) {
            std::memcpy(part, triple, sizeof(triple));
            *partType = PLAY_TRIPLE_TRACTOR;
        }
        return -1;
    }
    int sets = 0;
    int marks[kKindCount] = {};
    // The largest set is tried first and taken out of answer, so the triple count below sees only
    // what is left. Three fives, tens and kings give 3 * 3 = 9 cards; without the removal they
    // would be counted again as triples. One set and one separate triple give 3 + 3 = 6.
    for (int s = std::min(deckCount_, 4); s >= 1; --s) {
        if (FindFiveTenKingSets(answer, trumpSuit, s, marks, 1, trumpSuit, trumpRank)) {
            sets = s;
            break;
        }
    }
    if (3 * sets + 3 * CountKindsWithAtLeast(answer, 3, -1) != leadCards) return 1;
    if (*partType != 0) return -1;
    if (FindSet(3, answer, trumpSuit, triple, 0, trumpSuit, trumpRank)) {
        for (int kind = 1; kind < kKindCount; ++kind) part[kind] = marks[kind] + triple[kind];
        *partType = PLAY_TRIPLE_TRACTOR;
    } else {
        // Without a triple the part is cut down to one five, one ten and one king, however many
        // sets were found.
        ClearCounts(part);
        const int base = trumpSuit * kindStride_;
        for (int value : {4, 9, 12}) {
            if (base + value < kKindCount) part[base + value] = 1;
        }
        *partType = PLAY_FIVE_TEN_KING;
    }
    return -1;
}

// Looks for n copies each of the five, ten and king of a suit. The result is cleared first and
// stays all zero on failure, and counts changes only on success with remove set.
int CTrvkTable::FindFiveTenKingSets(int* counts, int suit, int n, int* result, int remove, int trumpSuit,
                                    int trumpRank) {
    ClearCounts(result);
    const int five = suit * kindStride_ + 4, ten = five + 5, king = five + 8;
    // The king has the highest index of the three, so its bound covers the others. An n of 0 must
    // be refused here, since every count would pass the next test.
    if (n <= 0 || suit < 0 || king >= kKindCount) return 0;
    if (counts[five] < n || counts[ten] < n || counts[king] < n) return 0;
    result[five] = result[ten] = result[king] = n;
    if (!IsFiveTenKing(result, trumpSuit, trumpRank)) {
        ClearCounts(result);
        return 0;
    }
    if (remove) SubtractCounts(counts, result, kKindCount);
    return 1;
}

// On failure neither list is touched, so result keeps its old content. On success it needs room
// for length entries, and the chosen cards are packed at its front.
int CTrvkTable::SelectFiveTenKingSets(int* cards, int suit, int n, int* result, int remove, int trumpSuit,
                                      int trumpRank, int length) {
    int counts[kKindCount] = {};
    CountCardKinds(cards, length, counts, kKindCount, 0);
    int marks[kKindCount];
    if (!FindFiveTenKingSets(counts, suit, n, marks, 0, trumpSuit, trumpRank)) return 0;
    FillInvalidCards(result, length);
    int out = 0;
    for (int i = 0; i < length; ++i) {
        if (cards[i] < 0 || cards[i] >= cardCount_) continue;
        const int kind = GetCardKindIndex(cards[i], 0);
        if (kind < 0 || kind >= kKindCount || marks[kind] == 0) continue;
        // The mark counts the copies still wanted. With n = 2 and three fives in the list, the
        // first two are taken and the third stays.
        --marks[kind];
        result[out++] = cards[i];
        if (remove) cards[i] = -1;
    }
    return 1;
}

int CTrvkTable::CountOfSuit(const int* cards, const int* length, const int* suit) {
    int count = 0;
    for (int i = 0; i < *length; ++i) {
        if (cards[i] >= 0 && GetCardSuit(cards[i], 0) == *suit) ++count;
    }
    return count;
}

int CTrvkTable::TrumpCardsOf(const int* cards, int* result, int trumpSuit, int trumpRank) {
    FillInvalidCards(result, kHandCards);
    const int8_t* trumps = CardTrumps(trumpSuit, trumpRank);
    int out = 0;
    for (int i = 0; i < kHandCards; ++i) {
        const int card = cards[i];
        if (card < 0) continue;
        // The table serves only codes below kTrvkCards; without a table, or above that range, the
        // card is judged on its own.
        const bool trump =
            trumps && card < kTrvkCards ? trumps[card] != 0 : IsCardTrumpOrSameSuit(card, trumpSuit, trumpRank) != 0;
        if (trump) result[out++] = card;
    }
    return out;
}

// Reads the full hand length whatever n is, and stops once n cards are found; n limits the result
// only.
int CTrvkTable::CardsOfClass(const int* cards, int* result, int n, int suitClass, int trumpSuit, int trumpRank) {
    FillInvalidCards(result, n);
    int out = 0;
    for (int i = 0; i < kHandCards && out < n; ++i) {
        if (cards[i] >= 0 && SuitClassOfCard(cards[i], trumpSuit, trumpRank) == suitClass) { result[out++] = cards[i]; }
    }
    return out;
}

// An empty play counts as top. The class is taken from the first card of the play, and an equal
// card in the hand does not spoil the answer.
int CTrvkTable::IsTopOfClass(const int* hand, const int* play, int trumpSuit, int trumpRank) {
    const int first = FirstValidCard(play, kPlayCards);
    if (first < 0) return 1;
    const int suitClass = SuitClassOfCard(first, trumpSuit, trumpRank);
    for (int h = 0; h < kHandCards; ++h) {
        if (hand[h] < 0 || SuitClassOfCard(hand[h], trumpSuit, trumpRank) != suitClass) continue;
        for (int p = 0; p < kPlayCards; ++p) {
            if (play[p] >= 0 && CompareCardKinds(hand[h], play[p], 0, 0, trumpSuit, trumpRank) > 0) { return 0; }
        }
    }
    return 1;
}

// Tries the largest number of copies first. Three fives, two tens and two kings fail at 3 and
// succeed at 2, giving 6 cards and leaving one five.
int CTrvkTable::TakeFiveTenKingSets(int* cards, int suit, int* result, int trumpSuit, int trumpRank) {
    for (int n = std::min(deckCount_, 4); n >= 1; --n) {
        if (SelectFiveTenKingSets(cards, suit, n, result, 1, trumpSuit, trumpRank, kHandCards)) { return 3 * n; }
    }
    return 0;
}

// Moves exactly three cards of each fitting kind, so four copies and three copies of two kinds
// return 6 and leave one card behind.
int CTrvkTable::TakeTriples(int* cards, int suitClass, int* result, int trumpSuit, int trumpRank) {
    int counts[kKindCount] = {};
    CountCardKinds(cards, kHandCards, counts, kKindCount, 0);
    FillInvalidCards(result, kHandCards);
    int moved = 0;
    for (int kind = 1; kind < kKindCount; ++kind) {
        if (counts[kind] < 3 || kind % kindStride_ == 0 || SuitClassOfKind(kind, trumpSuit, trumpRank) != suitClass) {
            continue;
        }
        MoveKindCards(result, kHandCards, cards, kHandCards, kind, 3, -1);
        moved += 3;
    }
    return moved;
}

// Gives the number TakeFiveTenKingSets would return, but leaves the hand as it is.
int CTrvkTable::FiveTenKingSetCards(const int* cards, int suit, int trumpSuit, int trumpRank) {
    int counts[kKindCount] = {};
    CountCardKinds(cards, kHandCards, counts, kKindCount, 0);
    int marks[kKindCount];
    for (int n = std::min(deckCount_, 4); n >= 1; --n) {
        if (FindFiveTenKingSets(counts, suit, n, marks, 0, trumpSuit, trumpRank)) return 3 * n;
    }
    return 0;
}

// Cards with a suit outside 0 to 3 are passed over, so they do not stop a single suited card from
// being found. None or several give -1.
int CTrvkTable::SuitOfLoneCard(const int* cards, int n) {
    int suit = -1, found = 0;
    for (int i = 0; i < n; ++i) {
        if (cards[i] < 0) continue;
        const int s = GetCardSuit(cards[i], 0);
        if (s < 0 || s > 3) continue;
        suit = s;
        ++found;
    }
    return found == 1 ? suit : -1;
}

int CTrvkTable::SuitOfLoneCount(const int* counts) {
    int suit = -1, found = 0;
    for (int kind = 1; kind < kKindCount; ++kind) {
        const int s = kind / kindStride_;
        if (counts[kind] == 0 || s > 3) continue;
        suit = s;
        // Adds copies, not kinds, so a pair counts as two and gives -1.
        found += counts[kind];
    }
    return found == 1 ? suit : -1;
}
