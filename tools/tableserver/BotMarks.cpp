/*
 * Turns comma-separated chair marks into an array indexed by chair, where 0 means unmarked.
 */
#include "tools/tableserver/BotMarks.h"

#include <sstream>

#include "rules/TableBase.h"

namespace tableserver {

std::optional<std::array<int, 4>> ParseBotMarks(const std::string& text) {
    std::array<int, 4> marks{};
    std::istringstream items(text);
    std::string item;
    bool any = false;
    while (std::getline(items, item, ',')) {
        // The size test comes first, so both index reads stay inside the item; an empty item
        // between two commas fails here.
        if (item.size() < 3 || item[0] < '0' || item[0] > '3' || item[1] != '=') return std::nullopt;
        const int chair = item[0] - '0';
        const std::string kind = item.substr(2);
        // Both marks are nonzero bits, so a nonzero entry means the chair was named before.
        if (marks[chair] != 0) return std::nullopt;
        if (kind == "away") {
            marks[chair] = CHAIR_STATE_AWAY;
        } else if (kind == "auto") {
            marks[chair] = CHAIR_STATE_AUTO_PLAY;
        } else {
            return std::nullopt;
        }
        any = true;
    }
    if (!any) return std::nullopt;
    return marks;
}

}  // namespace tableserver
