// CTableBase: made-up players. A table that hides its players shows each
// viewer made-up entries for the others, and keeps three drawn words per pair
// of chairs so that an entry looks the same each time it is shown again.
#include <algorithm>
#include <cstring>

#include "rules/TableBase.h"

namespace {

// Slot size in pairs_ for one viewer and one shown chair; StorePairs fills just the first three
// words.
constexpr int kPairWords = 8;
// Must match the size of UserListEntry::name, which StoreNames copies whole.
constexpr int kNameBytes = 52;

}  // namespace

std::string CTableBase::MakeUpPlayerName(int chair) {
    static const char* const kStems[kMaxChairs] = {"【甲】", "【乙】", "【丙】", "【丁】",
                                                   "【戊】", "【己】", "【庚】", "【辛】"};
    std::string name = "游戏玩家";
    if (chair >= 0 && chair < kMaxChairs) name += kStems[chair];
    return name;
}

// Keeps just the user id. The order of the five draws matters: moving one changes the entry a
// given generator state yields.
void CTableBase::MakeUpPlayer(int chair, UserListEntry* entry) {
    if (!entry) return;
    const int userId = entry->userId;
    *entry = UserListEntry{};
    entry->userId = userId;
    entry->flag = random_.Below(100) < 10 ? 1 : 0;
    entry->bit = random_.Below(2);
    entry->number107 = random_.Below(107);
    entry->number10to100 = 10 + random_.Below(91);
    int number = random_.Below(187);
    // Ties the number to the bit: when set, a drawn 0 becomes 1; when clear, a drawn 1 becomes 0.
    if (entry->bit) {
        number = std::max(number, 1);
    } else if (number == 1) {
        number = 0;
    }
    entry->number187 = number;
    entry->score = 1000;
    entry->silver = 100;
    entry->level = ScoreLevel(100, levelUnit_);
    const std::string name = MakeUpPlayerName(chair);
    // The entry was zeroed above, so copying at most 51 bytes leaves the name terminated.
    std::memcpy(entry->name, name.data(), std::min(name.size(), sizeof(entry->name) - 1));
}

void CTableBase::StorePairs(int chair, const UserListEntry* list, int count) {
    if (!IsChair(chair) || !list) return;
    for (int i = 0; i < std::min(count, chairCount_); ++i) {
        if (i == chair || !PresentPlayer(i)) continue;
        // Rows are viewers, columns the chairs shown: with 4 chairs, viewer 2 and chair 1 start at
        // (2 x 4 + 1) x 8 = 72.
        int32_t* words = &pairs_[(static_cast<size_t>(chair) * chairCount_ + i) * kPairWords];
        words[0] = list[i].number107;
        words[1] = list[i].number10to100;
        words[2] = list[i].number187;
    }
}

void CTableBase::OnUserList(int chair, UserListEntry* list, int count) {
    if (!IsChair(chair) || !list) return;
    for (int i = 0; i < std::min(count, chairCount_); ++i) {
        if (i != chair && PresentPlayer(i)) MakeUpPlayer(i, &list[i]);
    }
    // Must follow the drawing, so that the words kept are the ones this viewer gets.
    StorePairs(chair, list, count);
}

void CTableBase::OnUserEntry(int chair, UserListEntry* entry) {
    if (!IsChair(chair) || !entry) return;
    MakeUpPlayer(chair, entry);
    // The words some viewer was shown for this chair come back.
    for (int viewer = 0; viewer < chairCount_; ++viewer) {
        const int32_t* words = &pairs_[(static_cast<size_t>(viewer) * chairCount_ + chair) * kPairWords];
        // number10to100 is drawn as at least 10, so three zeros mark a pair without stored words;
        // the lowest viewer with words wins.
        if (words[0] == 0 && words[1] == 0 && words[2] == 0) continue;
        entry->number107 = words[0];
        entry->number10to100 = words[1];
        entry->number187 = words[2];
        break;
    }
}

void CTableBase::StoreNames(const UserListEntry* list, int count) {
    if (!list) return;
    for (int i = 0; i < std::min(count, chairCount_); ++i) {
        // An absent chair keeps the name stored earlier.
        if (!PresentPlayer(i)) continue;
        std::memcpy(&names_[static_cast<size_t>(i) * kNameBytes], list[i].name, kNameBytes);
    }
}
