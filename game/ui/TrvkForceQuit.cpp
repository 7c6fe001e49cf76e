/*
 * Builds the input box in which a player gives a reason for leaving a running game. The box is
 * configured, shown, centred on the table area and then kept as the frame's pending exit box,
 * which the next request checks before building another. Both buttons answer with messages
 * addressed to this frame's id.
 */
#include <memory>
#include <string>

#include "engine/Rect.h"
#include "frame/GameApp.h"
#include "frame/ui/SystemInputBox.h"
#include "game/ui/TrvkGameFrame.h"

namespace {

constexpr int kReasonLines = 3;
constexpr int kReasonLimitBytes = 60;  // 30 double-byte characters
constexpr double kBoxZ = 90000;

}  // namespace

void CTrvkGameFrame::RequestForceQuit() {
    // A pending box that exists but is hidden does not block a request; the new box then takes its
    // place.
    if (SceneObject* open = GetPendingExitBox(); open != nullptr && open->IsShown()) return;
    auto* box = AddObject(std::make_unique<CSystemInputBox>());
    if (box == nullptr) return;
    const CGameApp* app = GetGameApp();
    const bool isSilverRoom = app != nullptr && app->IsSilverRoom();
    const std::string prompt = std::string("游戏还没结束，强退将扣除大量") + (isSilverRoom ? "银两" : "积分") +
                               "。输入理由请求其他玩家同意。（最多30个汉字，最多请求2次）";
    const EngineMessage ok(GetId(), FRAME_CMD_EXIT_REASON_OK), cancel(GetId(), FRAME_CMD_EXIT_REASON_CANCEL);
    box->SetupInput(prompt.c_str(), &ok, &cancel, kReasonLines);
    box->SetInputLimit(kReasonLimitBytes);
    box->SetTitle("请求退出");
    box->SetDraggable(1);
    box->SetZ(kBoxZ);
    box->Redraw();
    PlaySound("SndHi", 1, nullptr);
    box->Show();
    const Rect table = GetMainGameRect();
    box->MoveTo((table.left + table.right) / 2, (table.top + table.bottom) / 2);
    box->Redraw();
    SetPendingExitBox(box);
}
