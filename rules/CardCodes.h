#pragma once
// Card codes of the four-deck game and the six process-wide card callbacks.
//
// A card code is 0..215: four suit blocks of 52 (four runs of the 13 values
// two..ace), then the eight jokers 208..215 (even small, odd big); -1 marks an
// empty slot in a card list. A card-count array holds one counter per kind
// index (suit x 14 + value); its entry 0 is never used.
//
// Every caller asks the current callbacks what a code means. They are plain
// process-wide pointers: each `CCardTable` constructor installs its suit,
// value and order functions for every table in the process, so all tables of
// one process must be built with the same three. The pointers are written
// and read on the thread that owns the rule objects only; no locking.
#include <cstdint>

using CardKindIndexFn = int (*)(int card, int ruleWord);
using CardSuitFn = int (*)(int card, int ruleWord);
using CardValueFn = int (*)(int card, int ruleWord);
using CardPointsFn = int (*)(int card, int ruleWord);
// The second argument is passed through and read by no order function here.
using CardOrderFn = int (*)(int card, int second, int ruleWord);
using RankOrderFn = int (*)(int number, int trumpRank, int ruleWord);

// The three callbacks a card table installs.
struct CardCallbacks {
    CardSuitFn suit;
    CardValueFn value;
    CardOrderFn order;
};

// Installs the suit, value and order callbacks for the whole process; a null
// pointer puts that callback's default back.
void SetCardCallbacks(CardSuitFn suit, CardValueFn value, CardOrderFn order);
CardCallbacks CurrentCardCallbacks();
// Changes whenever the callbacks do: what was worked out from them holds
// while it stays the same. Inline: every cached answer of the rules asks it.
namespace card_codes_detail {
extern unsigned g_callbacksGeneration;  // written by SetCardCallbacks only
}
inline unsigned CardCallbacksGeneration() { return card_codes_detail::g_callbacksGeneration; }

// Defaults of the base class.
int DefaultCardKindIndex(int card, int ruleWord);  // suit x 14 + value, via the callbacks
int DefaultCardSuit(int card, int ruleWord);       // 0
int DefaultCardValue(int card, int ruleWord);      // card + 1
int DefaultCardPoints(int card, int ruleWord);     // five 5, ten and king 10, via the value callback
int DefaultCardOrder(int card, int second, int ruleWord);
int DefaultRankOrder(int number, int trumpRank, int ruleWord);

// The game's callbacks.
int CardSuitOf(int card, int ruleWord = 0);   // code / 52; jokers 4
int CardValueOf(int card, int ruleWord = 0);  // 1 the two .. 13 the ace; jokers 1 small, 2 big; 0 outside 0..215
int CardOrderOf(int card, int second = 0, int ruleWord = 0);

// Accessors: each calls the current callback.
int GetCardKindIndex(int card, int ruleWord = 0);
int GetCardSuit(int card, int ruleWord = 0);
int GetCardValue(int card, int ruleWord = 0);
int GetCardPoints(int card, int ruleWord = 0);
int GetCardOrder(int card, int second = 0, int ruleWord = 0);
int GetRankOrder(int number, int trumpRank, int ruleWord = 0);

// Card lists and count arrays. Entries of -1 in a card list are skipped; the
// count-array helpers work on entries 1..n-1 and leave entry 0 alone.

// Counts the cards >= 0 (the result) and adds each to its kind's counter when
// the kind index lies inside the array; the counters are not cleared first.
int CountCardKinds(const int* cards, int n, int* counts, int countsLength, int ruleWord = 0);
int FillInvalidCards(int* cards, int n);  // all -1; returns -1
// Of the first n entries (at most 64), as bits (1 << entry): those holding a
// card (>= 0), and those that are not -1. Loops over a play's 64 entries,
// mostly empty, visit only these.
uint64_t CardEntries(const int* cards, int n);
uint64_t FilledEntries(const int* cards, int n);
int CountValidCards(const int* cards, int n);
int FirstValidCard(const int* cards, int n);      // first entry that is not -1, or -1
int FirstNonZeroIndex(const int* values, int n);  // 0 when none
int SumInts(const int* values, int n);
int ContainsCard(const int* cards, int n, int card);
// Sets to -1 every card of `cards` that the first n entries of `toRemove` hold.
int RemoveCards(int* cards, const int* toRemove, int n);
int CountsCover(const int* held, const int* needed, int n);
// Stops with 0 at the first counter that is too small; the ones before it
// stay subtracted.
int SubtractCounts(int* counts, const int* toRemove, int n);
int AddCounts(int* counts, const int* toAdd, int n);
int MoveCounts(int* source, int* target, int most, int step, int n);

// Exchange sorts (not stable); the card list follows every exchange of keys.
void SortInts(int* values, int n);
void SortCardsByKeyAsc(int* cards, int* keys, int n);
void SortCardsByKeyDesc(int* cards, int* keys, int n);

// The key by which a hand is sorted for display (higher keys later).
int GetCardDisplayKey(const int* card, const int* trumpRank, const int* trumpSuit);
