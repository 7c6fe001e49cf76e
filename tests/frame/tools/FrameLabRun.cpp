// frame-lab run ARG...: the frame's client program until the game's own
// exists. ARG... is the lobby's command line. The application has the game's
// identity, starts as the game's does (log, command line, sockets,
// communication thread, connection and version check), then makes the main
// window on the engine with a plain root scene and tells the lobby and the
// communication thread. The lobby's enter-game data enters the table; the
// root scene shows the boxes as engine message boxes, and a tip's button or
// its countdown's end closes the window. Exit status 0 after a normal end,
// 1 when the start fails.
//
// While a tip shows, each number of its countdown is logged once it is on
// screen, with the box's rectangle ("tip countdown N at L T R B"); with
// FRAME_LAB_TIP_DUMP=PREFIX the window's picture then goes to PREFIX<N>.png,
// the frames a screenshot of a real window is held against.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/EngineMessage.h"
#include "engine/RecordingMusicModule.h"
#include "engine/controls/MessageBoxObject.h"
#include "engine/controls/TextButton.h"
#include "frame/ClientProgram.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/GameNotifyHandler.h"
#include "frame/MainWnd.h"
#include "frame/ui/GameFrame.h"
#include "kpl/KplLog.h"
#include "platform/EventLoop.h"
#include "platform/WindowSurface.h"

namespace {

// The plain root scene: it enters the game and shows the boxes. A tip's OK
// button is the root scene's exit (the server asked, the lobby told, the
// communication thread stopped, then the window closes); its cancel button
// or countdown end closes the window through the main window's close flow.
class LabFrame final : public CGameFrame {
public:
    // The OnEnterGame slot: the child scenes get ready, then the server's game
    // is entered.
    void OnReady() override {
        for (const char* name : {"MainGame", "SubSystem"}) {
            if (auto* scene = dynamic_cast<PanelObject*>(FindObjectByName(name))) scene->OnReady();
        }
        if (CGameApp* app = GetGameApp()) app->EnterServerGame();
    }
    void ShowMessageBox(const char* text, const EngineMessage* okEvent, const EngineMessage* cancelEvent, int seconds,
                        int /*flags*/, const char* /*picture*/) override {
        KplLog("box: %s", text != nullptr ? text : "");
        ShowMessageText(text, okEvent, cancelEvent, seconds);
    }
    void ShowTip(const char* text, int seconds, int /*flags*/, const char* /*picture*/) override {
        const EngineMessage ok(GetId(), FRAME_CMD_EXIT_GAME, 0, 0);
        const EngineMessage cancel(GetId(), FRAME_CMD_CLOSE_CLIENT, 0, 0);
        KplLog("tip: %s", text != nullptr ? text : "");
        shownBox_ = nullptr;
        ShowMessageText(text, &ok, &cancel, seconds);
        // Where a driver of the real window presses the OK button.
        if (shownBox_ != nullptr && shownBox_->GetOkButton() != nullptr) {
            const TextButton* button = shownBox_->GetOkButton();
            KplLog("tip button at %d %d", static_cast<int>(button->GetX()), static_cast<int>(button->GetY()));
        }
        if (shownBox_ != nullptr) WatchTip();
    }
    using CGameFrame::AddObject;
    SceneObject* AddObject(std::unique_ptr<SceneObject> object) override {
        SceneObject* added = CGameFrame::AddObject(std::move(object));
        if (auto* box = dynamic_cast<MessageBoxObject*>(added)) shownBox_ = box;
        return added;
    }
    void ShowChoiceBox(const char* text, const char* /*link*/, int /*signFlag*/, int seconds, int flags,
                       const char* picture, const char* /*okImage*/, const char* /*cancelImage*/) override {
        ShowTip(text, seconds, flags, picture);
    }

private:
    static constexpr uintptr_t kTipWatchTimer = 77;  // beside the main window's own timers
    static constexpr uint32_t kTipWatchMs = 20;
    static constexpr const char* kTipName = "LabTip";

    // Looks at the tip every 20 ms (by name: the box destroys itself). A new
    // number is logged (and dumped) one look after it was seen, so the turn
    // that drew it has painted.
    void WatchTip() {
        shownBox_->SetName(kTipName);
        CGameApp* app = GetGameApp();
        platform::Window* window = app != nullptr ? app->GetMainWindow() : nullptr;
        if (window == nullptr) return;
        seenSeconds_ = loggedSeconds_ = -1;
        window->SetTimer(kTipWatchTimer, kTipWatchMs, [this](platform::Window& w, uintptr_t id) {
            auto* box = dynamic_cast<MessageBoxObject*>(FindObjectByName(kTipName));
            if (box == nullptr || box->IsClosing()) {
                (void)w.KillTimer(id);
                return;
            }
            if (seenSeconds_ != loggedSeconds_) LogTip(w, *box, seenSeconds_);
            seenSeconds_ = box->GetSecondsLeft();
        });
    }
    void LogTip(platform::Window& window, const MessageBoxObject& box, int seconds) {
        loggedSeconds_ = seconds;
        const int left = static_cast<int>(box.GetX() - box.GetWidth() / 2);
        const int top = static_cast<int>(box.GetY() - box.GetHeight() / 2);
        KplLog("tip countdown %d at %d %d %d %d", seconds, left, top, left + static_cast<int>(box.GetWidth()),
               top + static_cast<int>(box.GetHeight()));
        const char* prefix = std::getenv("FRAME_LAB_TIP_DUMP");
        platform::WindowSurface surface;
        if (prefix == nullptr || !window.ReadPresented(surface)) return;
        if (!platform::SaveFramePng(surface.View(), std::string(prefix) + std::to_string(seconds) + ".png",
                                    platform::PngAlpha::Opaque))
            KplLog("tip countdown %d: cannot dump", seconds);
    }

    MessageBoxObject* shownBox_ = nullptr;  // the box just made, only while it is made
    int seenSeconds_ = -1;
    int loggedSeconds_ = -1;
};

class LabWnd final : public CGameFrameWnd {
public:
    using CGameFrameWnd::CGameFrameWnd;

protected:
    // The lab plays no sound.
    std::unique_ptr<EngineModule> CreateMusicModule() override { return std::make_unique<RecordingMusicModule>(); }
};

class LabApp final : public CGameApp {
public:
    explicit LabApp(platform::EventLoop& loop) : CGameApp("trvk", 31203, 21, 0), loop_(loop) {}
    int GetChairCount() override { return 4; }
    CGameConnection* GetConnection() override { return &connection_; }
    CGameNotifyHandler* GetNotifyHandler() override { return &handler_; }
    CGameFrame* GetGameFrame() override {
        return GetFrameWnd() != nullptr ? dynamic_cast<CGameFrame*>(GetFrameWnd()->GetRootScene()) : nullptr;
    }
    bool InitInstance() override {
        SetOffline(0);
        return CGameApp::InitInstance() && CreateMainWindow();
    }
    bool CreateMainWindow() override {
        return OpenMainWindow(*this, loop_, std::make_unique<LabWnd>(loop_), std::make_unique<LabFrame>());
    }

private:
    platform::EventLoop& loop_;
    CGameConnection connection_;
    CGameNotifyHandler handler_{*this};
};

}  // namespace

int RunFrameLabClient(int argc, const char* const* argv) {
    return RunClientProgram("frame-lab", argc, argv,
                            [](platform::EventLoop& loop) { return std::make_unique<LabApp>(loop); });
}
