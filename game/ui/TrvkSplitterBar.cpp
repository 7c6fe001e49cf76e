/*
 * Turns a press on the arrow into a collapse or restore of the side panel and lays the frame out
 * again; other events go to the base bar.
 */
#include "game/ui/TrvkSplitterBar.h"

#include "engine/CanvasObject.h"
#include "frame/GameApp.h"
#include "frame/ui/GameFrame.h"

int CTrvkSplitterBar::OnEvent(const EngineMessage& message) {
    if (message.code != kArrowPress || GetArrow() == nullptr) return CSplitterBar::OnEvent(message);
    PlaySound("SndHitButton", 1, nullptr);
    // Read before SetCollapsed, so bar and panel width follow the same decision.
    const bool isCollapsing = IsExpanded() != 0;
    SetCollapsed(isCollapsing ? 1 : 0);
    CGameApp* app = GetGameApp();
    if (CGameFrame* frame = app != nullptr ? app->GetGameFrame() : nullptr) {
        frame->SetSidePanelWidth(isCollapsing ? 0 : frame->GetDefaultSidePanelWidth());
        frame->OnLayout();
    }
    Draw();
    return 1;
}
