#pragma once
// The game's main window: the frame's host window with a dialog bar that
// takes no height, and the game's parts of the exit flow: the match's quit
// board, the forced-exit reason box of the game's root scene and the game's
// penalty question. The rest of the flow (201130, the 30-second rule after
// an exit request, the no-escape room, 201125 and the one leave notice) is
// the frame's close handler, which asks this window for those parts.
//
// Thread rule: the loop's (main) thread only.
#include <cstdint>
#include <memory>

#include "frame/MainWnd.h"

// The bar of dialog template 141: 100 x 0 dialog units, so it reserves no
// space in the window, with one 6 x 6 push button "IDC_TOP" (1046) at 0,0.
// Nothing is drawn for it; the window keeps it for the frame's slot.
class CDialogBar {
public:
    static constexpr int kTemplateId = 141;
    static constexpr uint32_t kStyle = 0x2830;  // top, tooltips, fly-by
    static constexpr int kButtonId = 1046;
    static constexpr int kWidthUnits = 100;
    static constexpr int kHeightUnits = 0;

    // False for another template: only 141 exists.
    [[nodiscard]] bool Create(CGameFrameWnd* parent, int templateId, uint32_t style, int id);
    bool IsCreated() const { return parent_ != nullptr; }
    int GetId() const { return id_; }
    uint32_t GetStyle() const { return style_; }
    // In pixels: dialog units scale by the template font's cell (8 units a
    // cell), so a zero-unit template is zero pixels whatever the font.
    int GetHeight() const { return kHeightUnits * kFontCellHeight / 8; }

private:
    static constexpr int kFontCellHeight = 14;  // a 10-point 宋体 cell
    CGameFrameWnd* parent_ = nullptr;           // not owned
    int id_ = 0;
    uint32_t style_ = 0;
};

class CMainFrame : public CGameFrameWnd {
public:
    // The name CTrvkApp::CreateMainWindow creates it by.
    static constexpr const char* kRuntimeClass = "CMainFrame";

    using CGameFrameWnd::CGameFrameWnd;

    void* GetDialogBar() override { return &dialogBar_; }
    const CDialogBar& DialogBar() const { return dialogBar_; }

protected:
    // The frame's start (its lobby-watch timer), then the dialog bar; -1
    // when either fails.
    int OnCreate() override;
    bool IsMatchUnderWay() override;
    void RequestForceQuit() override;
    const char* GetPenaltyText() override;

private:
    CDialogBar dialogBar_;
};

// The main window of a runtime class by name; null for an unknown name.
std::unique_ptr<CGameFrameWnd> CreateFrameWindow(const char* runtimeClass, platform::EventLoop& loop);
