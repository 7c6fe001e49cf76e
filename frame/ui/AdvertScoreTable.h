#pragma once
// The advert bar's rules apart from its drawing: the score table's columns,
// grid and texts (the newest round leftmost, at most 30 rounds), the scroll
// steps by columns, the automatic return from the score tab to the advert
// page, and which advert addresses are navigated.
//
// Thread rule: main thread.
#include <string>
#include <vector>

class CGameApp;

// The engine settings the score table is drawn with.
struct ScoreTableMetrics {
    int headerHeight = 22;
    int rowHeight = 26;
    int columnWidth = 70;
    int rows = 4;  // max(chair count, 4)
    int TableHeight() const { return headerHeight + rows * rowHeight; }
};

inline constexpr int kScoreNameColumnWidth = 110;
inline constexpr int kScoreMaxRounds = 30;

// What the table shows: the names and totals of the occupied chairs in chair
// order (no gaps) with their results ring (round n at position (n - 1) mod 30),
// and the rounds recorded since the last reset.
struct ScoreTableData {
    struct Row {
        std::string name;
        int total = 0;
        int ring[kScoreMaxRounds]{};
    };
    std::vector<Row> rows;
    int roundCount = 0;
    bool isSilverRoom = false;
};
ScoreTableData ScoreTableDataFrom(CGameApp& app, int rows);

struct ScoreTableText {
    int x = 0;
    int y = 0;
    bool isCentred = false;
    bool isHeader = false;  // header colour, else the body text colour
    std::string text;
};

struct ScoreTableLayout {
    int columns = 0;  // the total column and the round columns
    int width = 0;
    int height = 0;
    std::vector<int> gridX;  // vertical lines, from y 0 to the height
    std::vector<int> gridY;  // horizontal lines, across the width
    std::vector<int> dividerX;  // "jf_line" in the header
    std::vector<ScoreTableText> texts;
};
ScoreTableLayout LayoutScoreTable(const ScoreTableData& data, const ScoreTableMetrics& metrics, int barWidth);

// The scroll position (pixels the table is moved left) one column to the
// left or to the right; short moves near the left end go the whole way.
int ScrollLeftPosition(int position, int columnWidth);
int ScrollRightPosition(int position, int columnWidth, int canvasWidth, int barWidth);

// The automatic return from the score tab: the first showings arm it, a
// press on the table stops arming it, the cursor over the bar puts it off.
class AdvertCycle {
public:
    AdvertCycle(int cycleSeconds, int cyclesLeft) : cycleSeconds_(cycleSeconds), cyclesLeft_(cyclesLeft) {}

    // The score tab became the active tab: the delay to arm in ms, or 0.
    int OnScoreTabShown();
    // The delay ran out; true when the bar turns to the advert tab, false
    // when it stays (`delayMs` is then the delay to arm again, or 0).
    bool OnDelayEnded(bool isScoreTabActive, bool isCursorOverBar, int& delayMs) const;
    void OnTablePressed() { cyclesLeft_ = 0; }
    int CyclesLeft() const { return cyclesLeft_; }
    int CycleSeconds() const { return cycleSeconds_; }

private:
    int cycleSeconds_;
    int cyclesLeft_;
};

// The longest advert address navigated; a longer one is refused whole,
// never cut.
inline constexpr size_t kMaxAdvertUrlLength = 259;
bool IsNavigableAdvertUrl(const std::string& url);
