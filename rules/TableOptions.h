#pragma once
// The bits of a table's options word (the constructor's fifth argument),
// each named by the rule it switches. A bit that the base tables and the
// game read for different rules has one name per rule, and its comment says
// which table reads it. The bits left out switch no rule.

// Trump calls.
constexpr int TABLE_OPT_JOKER_CALLS = 0x1;         // jokers may be called, as many as decks
constexpr int TABLE_OPT_EQUAL_COUNTER_CALL = 0x2;  // as many cards as the last call, higher suit
constexpr int TABLE_OPT_COUNTER_OWN_CALL = 0x4;    // a chair may counter its own call
constexpr int TABLE_OPT_ADD_TO_OWN_CALL = 0x8;     // a chair may add to its own call, same suit
constexpr int TABLE_OPT_FIRST_CALL_ONLY = 0x10;    // every call after the first is refused

// Follows and throws.
constexpr int TABLE_OPT_FOLLOW_STRUCTURE = 0x20;       // a follow keeps the lead's combinations it can
constexpr int TABLE_OPT_MIXED_THROW_LEAD = 0x40;       // a mixed throw may be led
constexpr int TABLE_OPT_THROW_CARD_BY_CARD = 0x80;     // no card of another hand beats a thrown one
constexpr int TABLE_OPT_FORCE_OUTRANKED_CARD = 0x100;  // a failed throw forces one outranked card
constexpr int TABLE_OPT_FORCE_MOST_THROWN = 0x200;     // ... of the kind thrown most often
constexpr int TABLE_OPT_FORCE_LOWEST = 0x400;          // ... of the lowest outranked kind
constexpr int TABLE_OPT_THROW_SKIP_THROWER = 0x800;    // the thrower's own cards are not checked

// Trumps and tractors.
// With the jokers-only flag the trump suit's rank card is no special trump;
// the ace also runs below the two whatever the trump rank.
constexpr int TABLE_OPT_JOKERS_ONLY_SUIT_RANK = 0x1000;
// Of the special trumps only the two jokers are adjacent.
constexpr int TABLE_OPT_NO_RANK_CARD_TRACTORS = 0x2000;
constexpr int TABLE_OPT_ACE_BELOW_TWO = 0x4000;         // a suit tractor may run the ace below the two
constexpr int TABLE_OPT_NO_TRACTOR_OVER_RANK = 0x8000;  // no plain tractor bridges the trump rank

// Levels, play types and sides.
// Passing the top rank stops a chair's advance, and the next banker is drawn.
constexpr int TABLE_OPT_STOP_AT_CYCLE = 0x10000;
constexpr int TABLE_OPT_FIVE_TEN_KING = 0x20000;  // a five, ten and king are a play of their own
constexpr int TABLE_OPT_BANKER_ALONE = 0x40000;   // the banker plays alone against the others

// Auction (base table); hints and five-ten-kings (game table).
// Base: one round of bids, and the best of them wins.
constexpr int TABLE_OPT_SINGLE_PASS_AUCTION = 0x100000;
// Game: a trump lead holding a five, ten and king of trumps is answered with
// the hand's highest cards.
constexpr int TABLE_OPT_FIVE_TEN_KING_HINT = 0x100000;
constexpr int TABLE_OPT_DESCENDING_AUCTION = 0x200000;    // base: the lowest bid wins
constexpr int TABLE_OPT_HEARTS_FIVE_TEN_KING = 0x200000;  // game: hearts sets count too

// Start and settlement.
constexpr int TABLE_OPT_NO_SILVER_CHECK = 0x400000;   // a silver game starts below the minimum
constexpr int TABLE_OPT_FLAG_A_0x100000 = 0x1000000;  // HasFlagA0x100000 holds whatever the flags
constexpr int TABLE_OPT_SILVER_LIMIT = 0x2000000;     // a result marks silver reaching the limit
constexpr int TABLE_OPT_LOSS_CAP_OWN = 0x4000000;     // a loser pays at most its own holding

// The game's table: supplementary calls, the follow structure and plain
// tractors that stop at the trump rank.
constexpr int TRVK_TABLE_OPTIONS =
    TABLE_OPT_ADD_TO_OWN_CALL | TABLE_OPT_FOLLOW_STRUCTURE | TABLE_OPT_NO_TRACTOR_OVER_RANK;
static_assert(TRVK_TABLE_OPTIONS == 0x8028);
