/*
 * Creates the exit-reason input box as a child of the root scene, sets its prompt, limits and
 * answers, shows it centred and registers it as pending. It returns null, with nothing registered,
 * if the box can't be added.
 */
#include "frame/ui/ExitReasonBox.h"

#include <memory>
#include <string>

#include "engine/EngineMessage.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/SystemInputBox.h"

namespace {

constexpr double kBoxZ = 90000;

}  // namespace

CSystemInputBox* OpenExitReasonBox(CGameFrame& frame, bool isSilverRoom) {
    auto* box = frame.AddObject(std::make_unique<CSystemInputBox>());
    if (box == nullptr) return nullptr;
    box->SetName("ExitReasonBox");
    // The 30 characters named in this text are the 60 bytes of kExitReasonBytes at two bytes each,
    // so the two must change together.
    const std::string prompt = std::string("游戏还没结束，强退将扣除大量") + (isSilverRoom ? "银两" : "积分") +
                               "。输入理由请求其他玩家同意。（最多30个汉字，最多请求2次）";
    const EngineMessage ok(frame.GetId(), FRAME_CMD_EXIT_REASON_OK);
    const EngineMessage cancel(frame.GetId(), FRAME_CMD_EXIT_REASON_CANCEL);
    box->SetupInput(prompt.c_str(), &ok, &cancel, kExitReasonLines);
    box->SetInputLimit(kExitReasonBytes);
    box->SetTitle("请求退出");
    box->SetDraggable(1);
    box->SetZ(kBoxZ);
    frame.PlaySound("SndHi", 1, nullptr);
    box->Show();
    const Rect r = GetMainGameRect();
    box->MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    box->Redraw();
    // The frame owns the box through AddObject; this pointer and the returned one merely refer to
    // it.
    frame.SetPendingExitBox(box);
    return box;
}
