// The root scene's message boxes: the general boxes centred on the screen
// and the other players' requests sliding in at the bottom right.
#include <memory>
#include <string>

#include "frame/GameApp.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/SystemInfoBox.h"
#include "frame/ui/SystemRequestBoxes.h"

namespace {

constexpr int kBoxZ = 90000;
constexpr int kExitRequestSeconds = 30;
// The dispatch hands the frame a zero-filled copy of the body at least this
// long, and only when the server sent the user id: the reason ends inside it
// at the server's last byte.
constexpr size_t kExitRequestCopyBytes = 1024;

CSystemInfoBox* OpenInfoBox(CGameFrame& frame, const char* text, const EngineMessage* ok, const EngineMessage* cancel,
                            int seconds, int flags, const char* picture, const char* okImage, const char* cancelImage) {
    const int n = frame.GetIntSetting(FRAME_PROP_BOX_COUNTER) + 1;
    frame.SetIntSetting(FRAME_PROP_BOX_COUNTER, n);
    CSystemInfoBox* box = frame.AddObject(std::make_unique<CSystemInfoBox>());
    if (box == nullptr) return nullptr;
    // Named by its number, so that scripts and dumps can find it.
    box->SetName(("SystemInfoBox" + std::to_string(n)).c_str());
    box->Setup(text, ok, cancel, seconds, flags, picture, okImage, cancelImage);
    box->Show();
    box->SetDraggable(1);
    box->MoveTo(frame.GetScreenWidth() / 2, frame.GetScreenHeight() / 2);
    box->SetZ(kBoxZ + 2 * n);
    box->Redraw();
    // "Snd_msg" and the chat's "snd_msg" are two sounds: names are looked up
    // case-sensitively.
    frame.PlaySound("Snd_msg", 1, nullptr);
    return box;
}

}  // namespace

void CGameFrame::ShowMessageBox(const char* text, const EngineMessage* okEvent, const EngineMessage* cancelEvent,
                                int seconds, int flags, const char* picture) {
    (void)OpenInfoBox(*this, text, okEvent, cancelEvent, seconds, flags, picture, nullptr, nullptr);
}

void CGameFrame::ShowTip(const char* text, int seconds, int flags, const char* picture) {
    const EngineMessage ok(GetId(), FRAME_CMD_EXIT_GAME), cancel(GetId(), FRAME_CMD_CLOSE_CLIENT);
    (void)OpenInfoBox(*this, text, &ok, &cancel, seconds, flags, picture, nullptr, nullptr);
}

void CGameFrame::ShowChoiceBox(const char* text, const char* link, int signFlag, int seconds, int flags,
                               const char* picture, const char* okImage, const char* cancelImage) {
    const EngineMessage ok(GetId(), FRAME_CMD_EXIT_GAME), cancel(GetId(), FRAME_CMD_CLOSE_CLIENT);
    CSystemInfoBox* box = OpenInfoBox(*this, text, &ok, &cancel, seconds, flags, picture, okImage, cancelImage);
    if (box != nullptr) box->SetLink(link, signFlag);
}

void CGameFrame::ShowExitRequestBox(const uint8_t* body) {
    const ExitRequestRecord request = ParseExitRequest(body, body != nullptr ? kExitRequestCopyBytes : 0);
    CGameApp* app = GetGameApp();
    if (!request.hasUserId || app == nullptr || app->FindUser(request.userId) == nullptr) return;
    const std::string name = app->GetUserName(request.userId);
    const SystemBoxLinks& links = GetSystemBoxLinks();
    const std::string picture = links.characterPicture ? links.characterPicture(request.userId) : std::string();
    const uintptr_t user = static_cast<uintptr_t>(static_cast<uint32_t>(request.userId));
    const EngineMessage agree(GetId(), FRAME_CMD_ANSWER_EXIT_REQUEST, user, 1);
    const EngineMessage refuse(GetId(), FRAME_CMD_ANSWER_EXIT_REQUEST, user, 0);
    CExitRequestBox* box = AddObject(std::make_unique<CExitRequestBox>());
    if (box == nullptr) return;
    box->SetName(("ExitRequestBox" + std::to_string(request.userId)).c_str());
    box->SetupRequest(name.c_str(), request.reason.c_str(), picture.empty() ? nullptr : picture.c_str(), &agree,
                      &refuse, kExitRequestSeconds);
    box->SetDraggable(1);
    // ShowPopupBox gives the box its place in the popup boxes' order.
    box->SetZ(kBoxZ);
    PlaySound("SndHi", 1, nullptr);
    ShowPopupBox(box);
}
