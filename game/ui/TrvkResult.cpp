/*
 * Turns one result record into ready-to-draw strings, keeping no state, so each function can be
 * called alone and in any order. The chat builder walks the chairs and emits name, padding and
 * change as separate texts. The summary builder works the points back into the sum it prints and
 * takes the next level's name from the level table. User names come through a callback that may be
 * empty, in which case names are blank.
 */
#include "game/ui/TrvkResult.h"

#include <cstdio>

namespace {

constexpr uint32_t kOwnColour = 255;
constexpr uint32_t kOtherColour = 2302755;
constexpr int kSummaryX = 20;
constexpr int kDashesX = 15;

// Output stops at 255 bytes plus the NUL, so an overlong user name is cut short.
std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

std::vector<std::string> TrvkResultChatTexts(const TrvkResultInfo& r, int chairCount, int ownChair,
                                             const TrvkChairName& name) {
    std::vector<std::string> texts{"\r\n", Format(" <c=%d><size=14>===本局结果===\r\n", 0)};
    // The chair indexes scoreChange, so the count is held to 0 through kMaxChairs.
    const int chairs = chairCount < 0 ? 0 : chairCount > kMaxChairs ? kMaxChairs : chairCount;
    for (int chair = 0; chair < chairs; ++chair) {
        const uint32_t colour = chair == ownChair ? kOwnColour : kOtherColour;
        const std::string user = name ? name(chair) : std::string();
        texts.push_back(Format(" <c=%d>[%s]", colour, user.c_str()));
        // The chat's font gives a double-byte character two columns, so the
        // padding counts the name's bytes.
        for (int column = static_cast<int>(user.size()); column < kTrvkResultNameColumn; ++column) texts.push_back(" ");
        const int change = r.base.scoreChange[chair];
        // A negative number brings its own minus sign; zero takes the plus branch and reads "+0",
        // unlike in TrvkResultChangeText.
        texts.push_back(Format(change < 0 ? "<c=%d>%d分\r\n" : "<c=%d>+%d分\r\n", colour, change));
    }
    texts.push_back("\r\n");
    // Only the low byte decides: 0x100 counts as not cancelled.
    if ((r.cancelled & 0xFF) != 0) texts.push_back("<z=vm系统通知> <c=255>本局时间小于90秒，结算无效!\r\n");
    return texts;
}

std::string TrvkResultChangeText(int change) { return Format(change > 0 ? "+%d" : "%d", change); }

int TrvkResultRowY(int row) { return 87 + 40 * row; }

std::string TrvkLevelName(int level) {
    static constexpr const char* kNames[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    return level >= 1 && level <= 13 ? kNames[level - 1] : "";
}

std::vector<TrvkBoxText> TrvkResultSummary(const TrvkResultInfo& r, const TrvkChairName& name) {
    const int points = r.bottomPoints;
    const int multiplier = r.bottomMultiplier;
    const int bottom = points * multiplier;
    const bool defendersTookBottom = r.defendersWonLastTrick != 0;
    const int total = r.defenderPoints;
    // The record's total already includes the bottom, so it is undone here. With 10x2=20 and a
    // total of 100, the defenders caught 80 if they took the bottom (80+20=100), otherwise 120
    // (120-20=100).
    const int caught = defendersTookBottom ? total - bottom : total + bottom;
    std::string banker, level;
    if (r.nextBanker >= 0 && r.nextBanker < kMaxChairs) {
        if (name) banker = name(r.nextBanker);
        level = TrvkLevelName(r.ranksAfter[r.nextBanker]);
    }
    return {
        {kSummaryX, 90, Format("底分: %dx%d=%d", points, multiplier, bottom)},
        {kSummaryX, 114, Format("闲家抓分: %d", caught)},
        {kSummaryX, 138, defendersTookBottom ? "闲家扣底" : "庄家扣底"},
        {kSummaryX, 162,
         Format(defendersTookBottom ? "闲家总得分: %d+%d=%d" : "闲家总得分: %d-%d=%d", caught, bottom, total)},
        {kDashesX, 179, "------------------------"},
        {kSummaryX, 191, "下轮庄: " + banker},
        {kSummaryX, 215, "下轮打" + level},
    };
}
