#pragma once
// The card counter (记牌器): a floating panel with the number of cards not
// yet seen and a grid of them by rank, a popup menu that opens one small
// panel per other player with the cards that player has shown, and those
// player panels over the players' boards.
//
// The table view feeds it: at the deal's end (and on a rebuild) the 216
// codes less the own hand are what remains; each play shown leaves the
// remaining list and joins its player's list.
//
// Thread rule: main thread, inside the engine lock.
#include <array>
#include <cstdint>
#include <string>

#include "engine/ControlObject.h"
#include "engine/ImageRef.h"
#include "engine/Rect.h"

class ButtonControl;
class CanvasObject;
class CGameApp;
class PopupMenu;

inline constexpr uint32_t COUNTER_EVENT_PLAYER = 80000001;  // param1 the chair
inline constexpr uint32_t COUNTER_EVENT_MENU_BUTTON = 80000002;
inline constexpr uint32_t COUNTER_EVENT_OPEN_ALL = 80000003;
inline constexpr uint32_t COUNTER_EVENT_CLOSE_ALL = 80000004;
inline constexpr int kCounterCards = 216;
inline constexpr int kCounterSeatCards = 54;
inline constexpr int kCounterChairs = 4;
// A card shown face down in a player's list.
inline constexpr int kCounterFaceDown = 99999999;

// The grid's column kind of a card: the value 1 (the two) to 13 (the ace),
// 14 and 15 for the small and the big joker.
int CounterRankKind(int card);
// The main panel's line: "剩余%d张".
std::string CardCounterTitle(int remaining);

class CCardCounterPanel : public ControlObject {
public:
    // The application names the chairs (not owned; may be null).
    explicit CCardCounterPanel(CGameApp* app) : app_(app) {}

    int OnCreate() override;
    int OnEvent(const EngineMessage& message) override;
    // Builds the panel and its buttons once the room is known to have the
    // counter (with the view, or later once the lobby has named the room);
    // true when the panel exists.
    bool Build();

    // Slot order.
    virtual void DrawPlayerPanel(int chair);
    virtual void Draw();
    virtual void RefreshMenuNames();
    virtual void Reset();
    virtual void AddRemainingCard(int card);
    virtual void RemoveCard(int card);
    virtual void AddPlayedCard(int chair, int card);
    virtual void ShowPopupMenu(int x, int y);
    virtual void ShowPlayerPanel(int chair);
    // `table` is the main game's rectangle the player panels stay inside.
    virtual void Place(const Rect& table);
    virtual void PlacePlayerPanel(int seat);
    virtual ImageRef GetSmallCardImage(int card);

    // The remaining list becomes every code but the given hand's.
    void SetRemainingExcept(const int* hand, int count);

    int RemainingCount() const { return count_; }
    const std::array<int, kCounterCards>& Remaining() const { return remaining_; }
    const std::array<int, kCounterSeatCards>& Played(int chair) const { return played_[chair]; }
    CanvasObject* Body() const { return body_; }
    PopupMenu* Menu() const { return menu_; }
    CanvasObject* PlayerPanel(int chair) const { return chair >= 0 && chair < kCounterChairs ? players_[chair] : nullptr; }

private:
    int OwnChair() const;
    int SeatOf(int chair) const;
    void HideMenu();
    // Cleared to its picture, with the white text of the given size next.
    void RepaintBackdrop(CanvasObject& panel, const char* image, int fontSize);
    ButtonControl* AddCloseButton(CanvasObject& panel, uint32_t target, int insetX, int insetY);

    CGameApp* app_;
    std::array<int, kCounterCards> remaining_{};
    int count_ = 0;
    std::array<std::array<int, kCounterSeatCards>, kCounterChairs> played_{};
    int displayMode_ = 2;  // the grid by rank: the only mode drawn
    CanvasObject* body_ = nullptr;  // the engine's, as are the rest
    PopupMenu* menu_ = nullptr;
    std::array<CanvasObject*, kCounterChairs> players_{};  // by chair
    Rect table_{};
};
