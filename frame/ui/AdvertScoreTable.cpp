/*
 * Turns the application's chairs and recorded rounds into a table layout of plain numbers and
 * texts, and holds the rules for scrolling it and for leaving the score tab. ScoreTableDataFrom
 * takes a snapshot and LayoutScoreTable works from that alone. The scroll functions keep no state:
 * the caller passes the position in and stores the result.
 */
#include "frame/ui/AdvertScoreTable.h"

#include <algorithm>

#include "frame/GameApp.h"
#include "frame/TextFormat.h"

namespace {

// Short scroll moves near the left end go the whole way.
constexpr int kScrollSnap = 100;

}  // namespace

ScoreTableData ScoreTableDataFrom(CGameApp& app, int rows) {
    ScoreTableData data;
    data.roundCount = app.GetRoundCount();
    data.isSilverRoom = app.IsSilverRoom();
    // `rows` limits the chair numbers looked at, not the people found: with 4, chair 5 is left out
    // even if chairs 0 to 3 are empty. Empty chairs are skipped, so a row's index is not its chair
    // number.
    for (int chair = 0; chair < std::min(rows, CGameApp::kChairSlots); ++chair) {
        if (!app.IsChairTaken(chair)) continue;
        ScoreTableData::Row row;
        row.name = app.GetChairUserName(chair);
        row.total = app.GetChairTotal(chair);
        for (int position = 0; position < kScoreMaxRounds; ++position)
            row.ring[position] = app.GetRoundResult(chair, position);
        data.rows.push_back(std::move(row));
    }
    return data;
}

ScoreTableLayout LayoutScoreTable(const ScoreTableData& data, const ScoreTableMetrics& m, int barWidth) {
    ScoreTableLayout out;
    const int rounds = std::clamp(data.roundCount, 0, kScoreMaxRounds);
    // With no round recorded, one blank round column still stands beside the total.
    out.columns = data.roundCount >= 1 ? rounds + 1 : 2;
    out.width = std::max(kScoreNameColumnWidth + out.columns * m.columnWidth, barWidth);
    out.height = m.TableHeight();
    for (int k = 0; k < out.columns; ++k) {
        out.gridX.push_back(kScoreNameColumnWidth + k * m.columnWidth);
        out.dividerX.push_back(kScoreNameColumnWidth + k * m.columnWidth);
    }
    for (int k = 0; k <= m.rows; ++k) out.gridY.push_back(m.headerHeight + k * m.rowHeight);

    const auto add = [&out](int x, int y, bool isCentred, bool isHeader, std::string text) {
        out.texts.push_back({x, y, isCentred, isHeader, std::move(text)});
    };
    const int headerY = m.rowHeight / 2 - 1;
    const int totalX = kScoreNameColumnWidth + m.columnWidth / 2;
    add(9, 5, false, true, "用户名");
    add(totalX, headerY, true, true, data.isSilverRoom ? "总银子" : "总积分");
    for (int i = 0; i < rounds; ++i)
        add(kScoreNameColumnWidth + m.columnWidth + m.columnWidth / 2 + i * m.columnWidth, headerY, true, true,
            FormatText("第%d局", data.roundCount - i));
    const int shownRows = std::min(static_cast<int>(data.rows.size()), m.rows);
    for (int j = 0; j < shownRows; ++j) {
        const ScoreTableData::Row& row = data.rows[static_cast<size_t>(j)];
        const int centreY = m.headerHeight + m.rowHeight / 2 + j * m.rowHeight;
        add(9, m.headerHeight + 7 + j * m.rowHeight, false, false, row.name);
        add(totalX, centreY, true, false, FormatText("%d", row.total));
        for (int i = 0; i < rounds; ++i) {
            const int round = data.roundCount - i;
            // After 32 rounds, round 32 is at position 1, and round 3, the oldest still shown, at
            // position 2.
            const int position = (round - 1) % kScoreMaxRounds;
            add(kScoreNameColumnWidth + (i + 1) * m.columnWidth + m.columnWidth / 2, centreY, true, false,
                FormatText("%d", row.ring[position]));
        }
    }
    return out;
}

int ScrollLeftPosition(int position, int columnWidth) {
    const int p = position - columnWidth;
    // With 70-pixel columns, 170 gives 100, which stands, while 169 gives 99, which becomes 0.
    return p < kScrollSnap ? 0 : p;
}

int ScrollRightPosition(int position, int columnWidth, int canvasWidth, int barWidth) {
    int p = position + columnWidth;
    if (p > 0 && p < kScrollSnap) p = kScrollSnap;
    // The cap follows the snap, which can overshoot: for a 460-pixel canvas in a 400-pixel bar, 0
    // becomes 70, then 100, and ends at 60.
    if (canvasWidth - barWidth < p) p = canvasWidth - barWidth;
    return p;
}

int AdvertCycle::OnScoreTabShown() {
    // AdvertCycle(10, 3) returns 10000 three times and then 0.
    if (cyclesLeft_ <= 0) return 0;
    --cyclesLeft_;
    return cycleSeconds_ * 1000;
}

bool AdvertCycle::OnDelayEnded(bool isScoreTabActive, bool isCursorOverBar, int& delayMs) const {
    delayMs = 0;
    if (!isScoreTabActive) return false;
    // Hovering asks for the full delay again without using up a showing.
    if (isCursorOverBar) {
        delayMs = cycleSeconds_ * 1000;
        return false;
    }
    return true;
}

bool IsNavigableAdvertUrl(const std::string& url) { return !url.empty() && url.size() <= kMaxAdvertUrlLength; }
