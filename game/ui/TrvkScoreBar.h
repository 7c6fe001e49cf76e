#pragma once
// The side panel's score bar, "ScoreBar": the point cards (fives, tens and
// kings) the side against the banker has caught, in four suit rows (spades
// on top, diamonds at the bottom) of twelve slots, the point total counting
// up in red in a box at the bottom right beside "闲".
//
// A point card takes its slot when it starts flying here (AddCard) and shows
// when it lands (ShowCard); a table rebuild places a whole list at once
// (SetCards). A card with no row (a joker) or with its row full is refused.
//
// Thread rule: main thread, inside the engine lock.
#include <array>
#include <cstdint>

#include "cardgame/ui/CardSubSystem.h"

class CanvasObject;
class NumberDisplay;

inline constexpr int kScoreBarRows = 4;
inline constexpr int kScoreBarColumns = 12;
inline constexpr int kScoreBarSlots = kScoreBarRows * kScoreBarColumns;

// One place of a caught card: its code (-1 empty), taken by a card on its
// way, landed and drawn, and its offset in the canvas.
struct ScoreSlot {
    int32_t card = -1;
    int32_t used = 0;
    int32_t shown = 0;
    int32_t x = 0;
    int32_t y = 0;
};
static_assert(sizeof(ScoreSlot) == 20);

struct ScorePoint {
    int x = 0;
    int y = 0;
};

class CTrvkScoreBar : public CScoreBar {
public:
    // The colour of the total's box (a COLORREF).
    static constexpr uint32_t kTotalBoxColour = 0x145A2D;
    static constexpr int kMaxTotal = 999;
    // Which of the three number displays shows a total.
    enum Digits { kGreen = 0, kYellow = 1, kRed = 2 };

    CTrvkScoreBar() = default;
    ~CTrvkScoreBar() override = default;

    int OnCreate() override;
    void OnLayout() override;

    virtual void RedrawBackground();
    virtual void ComputeSlotPositions();
    // Every slot emptied, then the cards placed as landed; a refused card is skipped.
    virtual void SetCards(const int* cards, int n);
    virtual void DrawCards();
    // The index of the first free slot of the card's row, its place in
    // `at`; -1 for a card with no row or a full row.
    virtual int FindFreeSlot(int card, ScorePoint* at);
    // 1 when the card took a slot (used, not yet shown), 0 when refused.
    virtual int AddCard(int card, ScorePoint* at);
    // The first used slot of the card lands and the bar is redrawn; a card
    // never added changes nothing.
    virtual void ShowCard(int card);
    virtual int GetTotalPoints();
    virtual void ShowTotal();
    virtual void Clear();

    const ScoreSlot& Slot(int i) const { return slots_[static_cast<size_t>(i)]; }
    int GetCount() const { return count_; }
    CanvasObject* GetCanvas() const { return canvas_; }
    NumberDisplay* GetDigits(int which) const { return digits_[static_cast<size_t>(which)]; }
    // The display a total shows in, by the game's threshold.
    int ChooseDigits(int total);

protected:
    // The main window's width; the faces follow the width left for the table.
    virtual int MainWindowWidth();
    // The game data's point threshold (0: every total is red).
    virtual int PointThreshold();

private:
    CanvasObject* canvas_ = nullptr;  // registered: the object module owns it
    std::array<ScoreSlot, kScoreBarSlots> slots_{};
    int count_ = 0;
    std::array<NumberDisplay*, 3> digits_{};  // children of the canvas
};

// The face image the bar draws for a table width (window less the bar).
const char* ScoreBarFaceImage(int tableWidth);
