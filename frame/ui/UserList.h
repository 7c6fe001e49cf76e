#pragma once
// The side panel's user list, the object named "UserListBar": a header of
// column titles, the rows of the seated players and look-on users
// (CUserListBlock, with the hover highlight, the left-click mention, the
// right-click menu and its commands, and the card-view permission set), and
// two scroll bars that tell their orientation. The bars layout creates it,
// adds its columns and places it; the application refreshes it with 80000055
// (refill) and 80000056 (the permission set emptied).
//
// Construct, add to a scene, AddColumn, then Create; SetRect places it.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/ControlObject.h"
#include "engine/PanelObject.h"
#include "engine/Rect.h"
#include "engine/controls/ScrollBarControl.h"
#include "frame/ui/UserListRows.h"

class CanvasObject;
class CUserListBar;
class CUserPopupMenu;

inline constexpr uint32_t USERLIST_EVENT_REFILL = 80000055;
inline constexpr uint32_t USERLIST_EVENT_CLEAR_CARD_VIEW = 80000056;

// The block's own messages (its bindings and its menu's items).
inline constexpr uint32_t USERLIST_MSG_LEFT_DOWN = 1052;
inline constexpr uint32_t USERLIST_MSG_RIGHT_DOWN = 1053;
inline constexpr uint32_t USERLIST_MSG_COPY_NAME = 1054;
inline constexpr uint32_t USERLIST_MSG_HIDE_MENU = 1055;
inline constexpr uint32_t USERLIST_MSG_SHOW_DETAIL = 1056;
inline constexpr uint32_t USERLIST_MSG_CALL = 1057;
inline constexpr uint32_t USERLIST_MSG_NOTHING = 1058;
inline constexpr uint32_t USERLIST_MSG_MOUSE_LEAVE = 1059;
inline constexpr uint32_t USERLIST_MSG_INFO_ITEM = 1060;
inline constexpr uint32_t USERLIST_MSG_MOUSE_MOVE = 1061;
inline constexpr uint32_t USERLIST_MSG_CARD_VIEW = 1062;

// The engine's scroll bar whose position event also carries its orientation
// (param2: 1 vertical, 0 horizontal).
class CUserListScrollBar : public ScrollBarControl {
public:
    void Create(uint32_t target, int width, int height, int orientation, int reserved) override;
    void NotifyPosition() override;
    double GetRange() const { return GetTotal() - GetVisible(); }

private:
    uint32_t owner_ = 0;
};

// What the block does outside itself; tests and the running client fill it.
struct UserListLinks {
    // Text appended to the chat input (already markup).
    std::function<void(const std::string& markup)> appendToInput;
    // The clipboard (GBK); false when it cannot be reached.
    std::function<bool(const std::string& gbk)> setClipboard;
};

class CUserListBlock : public ControlObject {
public:
    int OnEvent(const EngineMessage& message) override;

    virtual void Create(int width, int height);
    virtual void CreateMenu();
    virtual void SelectRow(int index);
    // show = false hides the menu; a negative x or y puts it at the block's
    // top-right corner.
    virtual void ShowMenu(bool show, int x, int y);
    virtual void ClearRows();
    virtual void SetBar(CUserListBar* bar) { bar_ = bar; }
    virtual int AddRow(const UserListRecord& record);
    virtual void DrawAllRows();
    virtual void DrawRow(int index);
    virtual void SetBlockSize(int width, int height);
    // The row under a point of the window, or -1.
    virtual int HitRow(int x, int y);
    virtual std::string GetRowName(int index) const;
    virtual int GetRowUserId(int index) const;
    virtual int GetRowCharacter(int index) const;
    virtual int GetRowSilver(int index) const;
    virtual int GetRowScore(int index) const;
    virtual std::string GetRowLevel(int index) const;

    bool IsCardViewAllowed(int userId) const { return cardViewUsers_.count(userId) != 0; }
    void RemoveCardViewUser(int userId) { cardViewUsers_.erase(userId); }
    void ClearCardViewUsers() { cardViewUsers_.clear(); }

    int GetRowCount() const { return static_cast<int>(rows_.size()); }
    const UserListRecord& GetRow(int index) const { return rows_[static_cast<size_t>(index)]; }
    int GetSelectedRow() const { return selected_; }
    int GetHoveredRow() const { return hovered_; }
    int GetRowHeight() const { return rowHeight_; }
    CanvasObject* GetCanvas() const { return canvas_; }
    CUserPopupMenu* GetMenu() const { return menu_; }
    UserListLinks& Links() { return links_; }

private:
    bool IsRow(int index) const { return index >= 0 && index < GetRowCount(); }
    bool IsUserRow(int index) const { return IsRow(index) && GetRow(index).user.userId != 0; }
    int RowUnderMouse(const EngineMessage& message);
    void SetHovered(int index);
    // Rows first to end - 1, on a strip already cleared.
    void DrawRows(int first, int end);
    void CallSelected();
    void AnswerCardViewOfSelected();

    std::vector<UserListRecord> rows_;
    int selected_ = -1;
    int hovered_ = -1;
    int rowHeight_ = 32;
    CUserListBar* bar_ = nullptr;      // the owner
    CanvasObject* canvas_ = nullptr;   // the body; the object module owns it
    CUserPopupMenu* menu_ = nullptr;   // the scene's object
    std::unordered_set<int> cardViewUsers_;
    UserListLinks links_;
};

class CUserListBar : public PanelObject {
public:
    int OnCreate() override;
    int OnEvent(const EngineMessage& message) override;
    void OnLayout() override { Layout(); }

    virtual void Create();
    virtual void Layout();
    virtual int AddColumnEntry(const UserListColumn& column);
    virtual int AddColumn(int id, int width, const char* title, int reserved1, int reserved2, int reserved3);
    virtual void FillRows();
    virtual void DrawHeader();
    virtual CUserListBlock* GetBlock() const { return block_; }
    virtual int CountRows();
    virtual void ScrollLeftStep();
    virtual void ScrollRightStep();
    virtual void ScrollUpRow();
    virtual void ScrollDownRow();
    virtual void OnScroll(const double* state, bool isVertical);

    const std::vector<UserListColumn>& GetColumns() const { return columns_; }
    int GetTotalWidth() const { return totalWidth_; }
    int GetHeaderHeight() const { return headerHeight_; }
    CanvasObject* GetHeader() const { return header_; }
    CUserListScrollBar* GetHorizontalBar() const { return horizontal_; }
    CUserListScrollBar* GetVerticalBar() const { return vertical_; }

private:
    int VerticalBarWidth() const;
    int HorizontalBarHeight() const;
    void PlaceBlock();
    void SetScrollSettings();
    void Scroll(CUserListScrollBar* bar, double position);

    std::vector<UserListColumn> columns_;
    int totalWidth_ = 0;
    int headerHeight_ = 0;
    CUserListBlock* block_ = nullptr;  // scene objects: the object module owns them
    CanvasObject* header_ = nullptr;
    CanvasObject* filler_ = nullptr;
    CanvasObject* corner_ = nullptr;
    CUserListScrollBar* horizontal_ = nullptr;
    CUserListScrollBar* vertical_ = nullptr;
};
