/*
 * Keeps count arrays in a fixed pool of slots, while each list holds only slot numbers in arrival
 * order. Append pops a slot from the free stack and Remove pushes it back, so a slot is either
 * free or a member of one list. Clear must run before anything else reads the bookkeeping, which
 * the constructor sees to.
 */
#include "rules/CombinationLists.h"

#include <cstring>

int CombinationLists::Size(int list) const { return list >= 0 && list < kCombinationListCount ? sizes_[list] : 0; }

const int* CombinationLists::At(int list, int position) const {
    if (position < 0 || position >= Size(list)) return nullptr;
    return slots_[members_[list][position]];
}

int* CombinationLists::At(int list, int position) {
    if (position < 0 || position >= Size(list)) return nullptr;
    return slots_[members_[list][position]];
}

bool CombinationLists::Append(int list, const int* counts) {
    if (list < 0 || list >= kCombinationListCount || freeCount_ == 0) return false;
    // Pops the free stack; the slot is overwritten in full, so whatever it held before does not
    // matter.
    const uint8_t slot = freeSlots_[--freeCount_];
    std::memcpy(slots_[slot], counts, sizeof(slots_[slot]));
    members_[list][sizes_[list]++] = slot;
    return true;
}

void CombinationLists::Remove(int list, int position) {
    if (position < 0 || position >= Size(list)) return;
    // The slot number must be saved before the move below overwrites it. The counts stay where
    // they are, so pointers to other combinations remain valid.
    freeSlots_[freeCount_++] = members_[list][position];
    // Entries are one byte, so the count is in bytes: removing position 1 of 5 moves 3.
    std::memmove(&members_[list][position], &members_[list][position + 1],
                 static_cast<size_t>(sizes_[list] - position - 1));
    --sizes_[list];
}

namespace {

// Every slot free, the lowest handed out first.
struct AllFree {
    uint8_t slots[kMaxCombinations];
    constexpr AllFree() : slots() {
        // Append pops from the end, so slots[127] = 0 goes out first and slots[0] = 127 last.
        for (int i = 0; i < kMaxCombinations; ++i) { slots[i] = static_cast<uint8_t>(kMaxCombinations - 1 - i); }
    }
};
constexpr AllFree kAllFree;

}  // namespace

void CombinationLists::Clear() {
    std::memset(sizes_, 0, sizeof(sizes_));
    std::memcpy(freeSlots_, kAllFree.slots, sizeof(freeSlots_));
    freeCount_ = kMaxCombinations;
}

void CombinationLists::CopyFrom(const CombinationLists& other) {
    if (&other == this) return;
    std::memcpy(sizes_, other.sizes_, sizeof(sizes_));
    for (int list = 0; list < kCombinationListCount; ++list) {
        for (int p = 0; p < sizes_[list]; ++p) {
            // Slot numbers are kept as they are, which is what lets the free stack be copied whole
            // below.
            const uint8_t slot = other.members_[list][p];
            members_[list][p] = slot;
            std::memcpy(slots_[slot], other.slots_[slot], sizeof(slots_[slot]));
        }
    }
    std::memcpy(freeSlots_, other.freeSlots_, sizeof(freeSlots_));
    freeCount_ = other.freeCount_;
}
