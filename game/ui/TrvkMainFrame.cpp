/*
 * Sets up the main window with its dialog bar, supplies the match state, forced exit and penalty
 * text that the frame's exit flow asks for, and creates the window by class name.
 */
#include "game/ui/TrvkMainFrame.h"

#include <cstring>

#include "frame/GameApp.h"
#include "game/ui/TrvkGameFrame.h"

namespace {

// The game's own question: its rooms take points, never silver, for leaving.
constexpr const char* kTrvkPenaltyText = "游戏还没有结束，现在退出要扣你分。确定退出吗？";

}  // namespace

bool CDialogBar::Create(CGameFrameWnd* parent, int templateId, uint32_t style, int id) {
    // A refused call changes no field, so IsCreated, which tests parent_, stays false.
    if (parent == nullptr || templateId != kTemplateId) return false;
    parent_ = parent;
    style_ = style;
    id_ = id;
    return true;
}

int CMainFrame::OnCreate() {
    // The frame's own start comes first; if it fails, the bar is never created.
    if (CGameFrameWnd::OnCreate() == -1) return -1;
    return dialogBar_.Create(this, CDialogBar::kTemplateId, CDialogBar::kStyle, CDialogBar::kTemplateId) ? 0 : -1;
}

bool CMainFrame::IsMatchUnderWay() {
    const CGameApp* app = GetGameApp();
    return app != nullptr && app->IsMatchStarted() && !app->IsMatchOver();
}

void CMainFrame::RequestForceQuit() {
    // With another kind of root scene, or none, the request is dropped.
    if (auto* root = dynamic_cast<CTrvkGameFrame*>(GetRootScene())) root->RequestForceQuit();
}

const char* CMainFrame::GetPenaltyText() { return kTrvkPenaltyText; }

std::unique_ptr<CGameFrameWnd> CreateFrameWindow(const char* runtimeClass, platform::EventLoop& loop) {
    if (runtimeClass != nullptr && std::strcmp(runtimeClass, CMainFrame::kRuntimeClass) == 0) {
        return std::make_unique<CMainFrame>(loop);
    }
    return nullptr;
}
