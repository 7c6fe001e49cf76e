/*
 * Brings the application up, takes it down, and answers the frame's questions about its scenes and
 * window. The settings are loaded from the ini before the frame starts, and the main window opens
 * last; on exit they are written back before the base class shuts down. In between, settings_ is
 * the working copy. The scene getters walk from the frame window to its root scene, so they give
 * null until that scene exists.
 */
#include "game/TrvkApp.h"

#include <climits>
#include <memory>
#include <string>

#include "frame/ClientProgram.h"
#include "frame/MainWnd.h"
#include "frame/PlatformUtils.h"
#include "frame/ui/GameFrame.h"
#include "game/ui/TrvkGameFrame.h"
#include "game/ui/TrvkTestHooks.h"
#include "game/TrvkRules.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/Window.h"

namespace {

constexpr char kSection[] = "GAMESET";
// A COLORREF keeps red in its low byte: red 0xDD, green 0xE5, blue 0xCE.
constexpr COLORREF kAdvertGridColor = 0xCEE5DD;

}  // namespace

CTrvkApp::CTrvkApp() : CCardGameApp("trvk", 31203, 21, 0), gameData_(this), handler_(*this, gameData_) {
    (void)GetTrvkRules();
    const std::string text =
        skinIniPath_.empty() ? "" : platform::GetPrivateProfileString("CommColors", "AdvGrid", "", skinIniPath_);
    advertGridColor_ = ParseRgbText(text.c_str(), kAdvertGridColor);
}

CTrvkApp::~CTrvkApp() = default;

void CTrvkApp::LoadGameSettings() {
    const std::string ini = GetAppIniPath();
    const GameSettings defaults;
    settings_.soundEffect = platform::GetPrivateProfileInt(kSection, "SoundEffect", defaults.soundEffect, ini);
    // The music setting is read and not used: the game plays none.
    (void)platform::GetPrivateProfileInt(kSection, "Music", defaults.music, ini);
    settings_.music = 0;
    settings_.rejectKanPaiAsk =
        platform::GetPrivateProfileInt(kSection, "RejectKanPaiAsk", defaults.rejectKanPaiAsk, ini);
    settings_.scoreType = platform::GetPrivateProfileInt(kSection, "ScoreType", defaults.scoreType, ini);
    settings_.haveRemindBtn = platform::GetPrivateProfileInt(kSection, "HaveRemindBtn", defaults.haveRemindBtn, ini);
    settings_.flashClickTip = platform::GetPrivateProfileInt(kSection, "FlashClickTip", defaults.flashClickTip, ini);
}

bool CTrvkApp::SaveGameSettings() {
    const std::string ini = GetAppIniPath();
    // Set before the list below, which copies the values as it is built.
    settings_.music = 0;
    const std::pair<const char*, int> entries[] = {
        {"SoundEffect", settings_.soundEffect},         {"Music", settings_.music},
        {"RejectKanPaiAsk", settings_.rejectKanPaiAsk}, {"ScoreType", settings_.scoreType},
        {"HaveRemindBtn", settings_.haveRemindBtn},     {"FlashClickTip", settings_.flashClickTip},
    };
    bool isWritten = true;
    for (const auto& [key, value] : entries) {
        // The write stands left of &&, so a failed key does not skip the rest: if the first fails,
        // the other five are still tried and the result is false.
        isWritten = platform::WritePrivateProfileString(kSection, key, std::to_string(value).c_str(), ini) && isWritten;
    }
    return isWritten;
}

bool CTrvkApp::InitInstance() {
    RegisterReplayFileType();
    LoadGameSettings();
    (void)CheckReplayCommandLine(GetProcessCommandLine(), platform::ProgramDir() + platform::ProgramFileName());
    // This client always works with the lobby and the server.
    SetOffline(0);
    if (!StartFrame()) return false;
    return CreateMainWindow();
}

// A failed save is ignored and leaves the exit code alone.
int CTrvkApp::ExitInstance() {
    (void)SaveGameSettings();
    return CCardGameApp::ExitInstance();
}

bool CTrvkApp::CreateMainWindow() {
    // SetEventLoop must have run before this, or the base class's version is used.
    if (loop_ == nullptr) return CCardGameApp::CreateMainWindow();
    if (!OpenMainWindow(*this, *loop_, std::make_unique<CGameFrameWnd>(*loop_), CreateGameFrame())) return false;
    // The window is already open here, yet a false from Attach still makes InitInstance fail.
    return TrvkTestHooks::Process().Attach(*this);
}

std::unique_ptr<CGameFrame> CTrvkApp::CreateGameFrame() { return std::make_unique<CTrvkGameFrame>(); }

CGameFrame* CTrvkApp::GetGameFrame() {
    // The cast gives null for a missing root scene as well as for one of another type.
    return GetFrameWnd() != nullptr ? dynamic_cast<CGameFrame*>(GetFrameWnd()->GetRootScene()) : nullptr;
}

SceneObject* CTrvkApp::GetMainGame() {
    CGameFrame* frame = GetGameFrame();
    return frame != nullptr ? frame->GetMainGame() : nullptr;
}

SceneObject* CTrvkApp::GetSubSystem() {
    CGameFrame* frame = GetGameFrame();
    return frame != nullptr ? frame->GetSubSystem() : nullptr;
}

int CTrvkApp::GetWorkAreaWidth() {
    const platform::Window* window = GetMainWindow();
    // INT_MAX keeps the <= test in IsSmallWorkArea false while there is no window.
    return window != nullptr ? window->ScreenRect().Width() : INT_MAX;
}

bool CTrvkApp::IsSmallWorkArea() {
    return GetWorkAreaWidth() <= kSmallWorkAreaWidth && (gameData_.GetStatus() & TABLE_STATUS_BOTTOM) != 0;
}

bool CTrvkApp::IsSmallWindow() {
    const platform::Window* window = GetMainWindow();
    return window != nullptr && window->ScreenRect().Width() <= kSmallWindowWidth;
}
