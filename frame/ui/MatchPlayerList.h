#pragma once
// The match standings as a scrolling list: a rich-text box holding one row
// element per standing. A row shows the rank, the name and the score (or
// "出局" for a player out); a left click asks for the player's details, a
// right click opens a small menu (details, call the player, copy the name).
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>
#include <string>

#include "engine/controls/RichElement.h"
#include "engine/controls/RichTextBox.h"
#include "frame/LobbyRecords.h"

class CanvasObject;
class MenuItem;

// The messages the rows and the menu send to the list.
inline constexpr uint32_t MATCH_LIST_ROW_LEFT = 1052;
inline constexpr uint32_t MATCH_LIST_ROW_RIGHT = 1053;
inline constexpr uint32_t MATCH_LIST_COPY_NAME = 1054;
inline constexpr uint32_t MATCH_LIST_HIDE_MENU = 1055;
inline constexpr uint32_t MATCH_LIST_DETAILS = 1056;
inline constexpr uint32_t MATCH_LIST_CALL = 1057;
inline constexpr uint32_t MATCH_LIST_ROW_ENTER = 1058;
inline constexpr uint32_t MATCH_LIST_ROW_LEAVE = 1059;

class CMatchListBlock : public RichElement {
public:
    static constexpr int kOwnStyle = 5;  // frame 1, bold

    int OnEvent(const EngineMessage& message) override;
    // The body (width x height) with the row's record and style; the body's
    // pointer events go to the list with this row as param1.
    virtual void Create(uint32_t listId, int width, int height, const PlayerViewRow& row, int style);
    virtual void Draw();
    virtual void SetHighlight(int on);
    virtual std::string GetRowName() const;
    virtual int GetUserId() const;

    int GetStyle() const { return style_; }
    bool IsHighlighted() const { return isHighlighted_; }
    CanvasObject* GetCanvas() const { return canvas_; }
    // What the last Draw showed: the background frame, bold or not, the texts.
    int GetDrawnFrame() const { return drawnFrame_; }
    bool IsDrawnBold() const { return isDrawnBold_; }
    const std::string& GetDrawnRight() const { return drawnRight_; }

private:
    PlayerViewRow row_{};
    int style_ = 0;
    bool isHighlighted_ = false;
    uint32_t listId_ = 0;
    CanvasObject* canvas_ = nullptr;
    int drawnFrame_ = -1;
    bool isDrawnBold_ = false;
    std::string drawnRight_;
};

class CMatchPlayerList : public RichTextBox {
public:
    int OnEvent(const EngineMessage& message) override;
    // The box's clear; then no row is selected.
    void Clear() override;
    virtual void CreateMenu();
    // The style defaults the bar gives the list: 12 px, black.
    virtual void ResetFont();
    virtual void SelectRow(CMatchListBlock* row);
    virtual void ShowMenu(bool isShown);

    CMatchListBlock* GetSelected() const { return selected_; }
    CanvasObject* GetMenu() const { return menu_; }
    MenuItem* GetCallItem() const { return callItem_; }

private:
    void SendDetails();
    void CallSelected();

    CMatchListBlock* selected_ = nullptr;  // a row of the list, or none
    CanvasObject* menu_ = nullptr;
    MenuItem* callItem_ = nullptr;
};
