/*
 * Parses a chair list into a bit mask, reading digits at even positions and commas between them.
 */
#include "tools/tableserver/BotSeats.h"

namespace tableserver {

std::optional<uint32_t> ParseChairList(const std::string& text) {
    uint32_t chairs = 0;
    // "0,3" is read at positions 0 and 2 and gives 1 | 8 = 9.
    for (size_t at = 0; at < text.size(); at += 2) {
        const int chair = text[at] - '0';
        if (chair < 0 || chair > 3 || ((chairs >> chair) & 1) != 0) return std::nullopt;
        // A comma only between two chairs.
        if (at + 1 < text.size() && (text[at + 1] != ',' || at + 2 == text.size())) return std::nullopt;
        chairs |= 1u << chair;
    }
    if (chairs == 0) return std::nullopt;
    return chairs;
}

}  // namespace tableserver
