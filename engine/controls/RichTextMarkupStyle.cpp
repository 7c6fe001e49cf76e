/*
 * Cuts face names to a fixed size and keeps them in a bounded table. Set and Find both go through
 * CutFaceName, so FindOrAdd gives two long names with the same cut form one entry.
 */
#include "engine/controls/RichTextMarkupStyle.h"

#include <algorithm>
#include <cstring>

std::string_view CutFaceName(std::string_view name) {
    const size_t limit = RichFaceName::kBytes - 1;
    size_t end = 0;
    while (end < name.size() && name[end] != '\0') {
        const size_t width = static_cast<unsigned char>(name[end]) > 0x80 ? 2 : 1;
        // With 30 bytes taken, a double-byte character would reach 32, past the limit of 31, so
        // the cut stays at 30.
        if (end + width > limit || end + width > name.size() || (width == 2 && name[end + 1] == '\0')) break;
        end += width;
    }
    return name.substr(0, end);
}

void RichFaceName::Set(std::string_view name) {
    const std::string_view cut = CutFaceName(name);
    // The zero fill leaves a terminator behind the copied bytes, which View needs to find the end.
    bytes_.fill(0);
    std::memcpy(bytes_.data(), cut.data(), cut.size());
}

bool RichFaceTable::AddFontFace(std::string_view name) {
    if (count_ >= kCapacity) return false;
    entries_[static_cast<size_t>(count_++)].Set(name);
    return true;
}

int RichFaceTable::Find(std::string_view name) const {
    const std::string_view cut = CutFaceName(name);
    for (int i = 0; i < count_; ++i) {
        if (entries_[static_cast<size_t>(i)].View() == cut) return i;
    }
    return -1;
}

int RichFaceTable::FindOrAdd(std::string_view name) {
    const int found = Find(name);
    if (found >= 0) return found;
    if (!AddFontFace(name)) return 0;
    return count_ - 1;
}

void RichFaceTable::KeepFirst(int count) {
    count_ = std::clamp(count, 0, count_);
    for (int i = count_; i < kCapacity; ++i) entries_[static_cast<size_t>(i)] = RichFaceName();
}
