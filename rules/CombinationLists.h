#pragma once
// CombinationLists: a lead, hand or follow of one suit class broken into its
// combinations, each a 64-entry card-count array, in 16 lists indexed by the
// number of units of what they hold:
//
//     list 0        single cards (one card each)
//     list 1        sets: several cards of one kind (pair, triple, four)
//     list 2 .. 15  tractors of that many units
//
// A list is absent while it holds nothing. Storage is fixed: a kind holds at
// most four cards of the four decks, and every decomposition step leaves at
// most two combinations holding any one kind, so 128 slots hold the
// decomposition of any count array of the game without touching the heap.
// Nothing here is initialised beyond the bookkeeping, so a CombinationLists
// on the stack costs next to nothing until combinations arrive.
#include <cstdint>

#include "rules/TrvkRecords.h"

constexpr int kCombinationListCount = 16;
constexpr int kMaxCombinations = 128;

class CombinationLists {
public:
    CombinationLists() { Clear(); }
    CombinationLists(const CombinationLists&) = delete;
    CombinationLists& operator=(const CombinationLists&) = delete;

    // Number of combinations in the list (0 when absent or out of range).
    int Size(int list) const;
    // The position-th combination of the list, in the order they arrived.
    const int* At(int list, int position) const;
    int* At(int list, int position);
    // Appends a copy of the count array to the list; false when the list
    // index is outside 0..15 or every slot is in use (nothing is added).
    [[nodiscard]] bool Append(int list, const int* counts);
    // Unlinks and releases one combination; later ones move up one place.
    void Remove(int list, int position);
    // Releases every combination and list.
    void Clear();
    // Becomes a copy of `other`, the same combinations in the same places;
    // only the slots in use are copied.
    void CopyFrom(const CombinationLists& other);
    // Combinations held in all lists.
    int Combinations() const { return kMaxCombinations - freeCount_; }

private:
    int32_t slots_[kMaxCombinations][kKindCount];
    uint8_t members_[kCombinationListCount][kMaxCombinations];
    uint8_t sizes_[kCombinationListCount];
    uint8_t freeSlots_[kMaxCombinations];
    int freeCount_;
};
