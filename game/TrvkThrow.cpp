/*
 * Classifies a set of cards through the shared rule object and writes type, comparison kind, key
 * and cards into a throw record.
 */
#include "game/TrvkThrow.h"

#include <cstring>

#include "game/TrvkRules.h"
#include "rules/CardCodes.h"
#include "rules/PlayTypes.h"

int GetPlayKeyKind(const int* cards, int n, int type, int trumpSuit, int trumpRank) {
    constexpr int kKeyedTypes = PLAY_SINGLE | PLAY_PAIR | PLAY_TRIPLE | PLAY_PAIR_TRACTOR | PLAY_TRIPLE_TRACTOR;
    // A type with even one bit outside the mask gets no key, and neither does 0 or a negative
    // type.
    if (type <= 0 || (type & ~kKeyedTypes) != 0) return -1;
    int counts[kKindCount] = {};
    CountCardKinds(cards, n, counts, kKindCount);
    return GetTrvkRules().HighestRankedKind(counts, 0, trumpSuit, trumpRank);
}

bool FillThrowPlay(ThrowMessage& record, const int* cards, int n, int trumpSuit, int trumpRank) {
    if (n < 0 || n > kPlayCards) return false;
    CTrvkTable& rules = GetTrvkRules();
    PlayRecord& play = record.play;
    play.type = rules.GetPlayType(cards, n, trumpSuit, trumpRank);
    play.kind = rules.GetTypeKind(play.type);
    play.key = GetPlayKeyKind(cards, n, play.type, trumpSuit, trumpRank);
    play.count = n;
    // Every slot is first marked invalid, so slots past n hold no cards from an earlier play.
    FillInvalidCards(play.cards, kPlayCards);
    if (n > 0) std::memcpy(play.cards, cards, sizeof(int) * static_cast<size_t>(n));
    return true;
}
