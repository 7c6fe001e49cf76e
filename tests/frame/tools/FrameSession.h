#pragma once
// The client that `frame-lab frame` and the frame's tests run: an application
// with a test root scene (a plain side panel and a CMainGame) in an engine
// window, on the null backend or in a real SDL window, with a trace of what
// the frame objects receive, the requests and boxes they make, the sounds
// they ask for, the platform window calls and every missing resource name.
//
// Given the lobby's command line, the session starts as the running client
// does (command line, communication thread, connection and version check,
// the lobby link), its main window is the frame's, the lobby's enter-game
// data enters the table, and the boxes, requests and wait texts go to the
// real server and wait dialog while the trace records them.
//
// Script steps (one a line, '#' starts a comment): the zentrix-lab steps
// `move X Y`, `down`, `up`, `key VK`, `wait MS`, `shot FILE.png`, plus
// `dblclick`, `send OBJECT CODE [P1 [P2]]`, `seat CHAIR USERID NAME`,
// `blur` (the window loses the focus), `await WORDS...` (real time, the
// manual clock standing, until a trace line beginning with the whole words
// WORDS has come since the last await's, at most 10 s), `find NAME` (traces
// the object's centre and size, or none), `click BOX ok|cancel` (where the
// box's button is drawn), `press signup|giveup|award|exchange|close` (a
// click on a match panel's button), `tablebutton X Y` (a lab button on the
// table whose click the main game's trace shows as event 81000003) and
// `call OBJECT OPERATION ARGS` (`call GameFrame StartNotifyDownload`: the
// running client's window fetches the notice); `call GameFrame`
// opens the boxes with ShowMessageBox TEXT [FLAGS [SECONDS [PICTURE]]], ShowTip TEXT [SECONDS
// [FLAGS [PICTURE]]], ShowExitRequestBox USERID [REASON],
// ShowViewCardsRequestBox NAME [PICTURE] and OpenExitReasonBox (their OK and
// cancel send 81000001 and 81000002 to the root scene, the exit-reason box
// 80000008 and 80000009). A parameter written heap:TEXT is a heap copy of
// TEXT (GBK) that the receiver frees. Pointer steps need the null backend.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/ui/GameFrame.h"
#include "frame/ui/MainGame.h"
#include "frame/ui/SplitterBar.h"
#include "platform/WindowGeometry.h"

namespace platform {
class EventLoop;
class ManualClock;
class MessageQueue;
class NullWindowBackend;
}  // namespace platform
class ButtonControl;
class CGameApp;
class CGameConnection;
class CZentrixWnd;
class IGameState;
class RecordingMusicModule;
class ResourceModule;

namespace framelab {

// The lab's own user, seated at chair 2 of table 5.
inline constexpr int kLabUserId = 1001;

class Session;

struct Options {
    std::string programDir;  // holds skins/ and fonts/; empty: build/game/
    int workWidth = 1280;
    int workHeight = 800;
    bool isNullBackend = false;  // else SDL (a real window, or its dummy driver)
    bool isManualClock = false;  // the null backend always runs on the manual clock
    bool isTraced = false;
    bool isCardCounterEnabled = false;
    bool isReplayMode = false;
    bool isOffline = false;  // no lobby: pages open directly
    bool isMatch = false;    // match mode, as [Test] IsMatch = 1 gives
    bool isChatPanel = false;  // the side panel is the frame's CSubSystem with its chat
    // The side panel with its bars: the user list and advert bar (the match
    // list bar in match mode) over the chat; frame-lab's window shows it.
    bool isBarsPanel = false;
    std::string shopRoot = "http://shop.example.invalid/";
    // The table data's idle-kick seconds and the room's game options.
    int idleSeconds = 0;
    int gameOptions = 0;
    int roomOptions = 0;
    // The lobby's command line (joined): when set, the running client's start
    // and a real connection in place of the scripted stand-in.
    std::string lobbyCommandLine;
    // A game's lab: its table view in place of the plain CMainGame (named
    // "MainGame" by the view), and the script steps it adds, asked first:
    // isKnown false leaves the step to the session (false with a message in
    // out when a known step fails).
    std::function<std::unique_ptr<CMainGame>(Session&)> makeMainGame;
    // A game's side panel in place of the frame's (named "SubSystem" by the scene).
    std::function<std::unique_ptr<PanelObject>(Session&)> makeSubSystem;
    std::function<bool(Session&, const std::vector<std::string>&, std::string& out, bool& isKnown)> extraStep;
};

// The lab's root scene: the built packages, a side panel and a CMainGame;
// events, boxes and missing images go to the session's trace.
class LabFrame final : public CGameFrame {
public:
    explicit LabFrame(Session& session) : session_(session) {}
    int OnEvent(const EngineMessage& message) override;
    void LoadSkinPackages() override;
    void CreateScenes() override;
    void CreateFrameButtons() override;
    ImageRef* GetImage(ImageRef* out, const char* name, int frame) override;
    void ShowMessageBox(const char* text, const EngineMessage* okEvent, const EngineMessage* cancelEvent, int seconds,
                        int flags, const char* picture) override;
    void ShowTip(const char* text, int seconds, int flags, const char* picture) override;
    void ShowChoiceBox(const char* text, const char* link, int signFlag, int seconds, int flags, const char* picture,
                       const char* okImage, const char* cancelImage) override;

private:
    Session& session_;
};

// Each session installs its manual clock over the current one; when it goes
// it puts back the newest clock of the sessions still alive (or the one
// before the first), whatever order they end in.
class Session {
public:
    explicit Session(Options options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens the window and starts the engine; false (with a message) when
    // there is no window system.
    bool Start(std::string& error);

    // Advances the clock (manual) or runs the loop (real) by ms, in 5 ms turns.
    void Wait(uint32_t ms);
    // Pointer input at a client point (null backend).
    void Move(int x, int y);
    void Down();
    void Up();
    void DoubleClick();
    // The right button, and wheel steps at the pointer (null backend).
    void RightDown();
    void RightUp();
    void Wheel(int steps);
    // One script step; false with a message in out when it cannot run.
    bool Step(const std::vector<std::string>& words, std::string& out);
    bool RunScript(const std::string& path, std::string& out);
    // The window's picture as PNG, and the scenes' rectangles beside it
    // in <path>.objects.
    bool Dump(const std::string& path);
    // Runs the real window's loop for the given seconds.
    void RunFor(double seconds);
    // The running client's end: turns until the window is gone or the loop
    // quits (the lobby went), at most the given seconds of real time; true
    // when it ended.
    bool RunToEnd(double seconds);
    // The loop was told to quit, or the window is gone.
    bool HasEnded() const { return hasQuit_ || !IsAlive(); }
    // The lobby's enter-game data reached the server's table entry.
    bool IsEntered() const { return isEntered_; }
    void SetEntered() { isEntered_ = true; }

    // Trace lines since the last call.
    std::vector<std::string> TakeTrace();
    // The trace taken, keeping the lines that start with `prefix`.
    std::vector<std::string> TakeTraceLines(const std::string& prefix);
    void Trace(const std::string& line);

    LabFrame* Frame() const { return frame_; }
    CMainGame* MainGame() const;
    platform::NullWindowBackend* Null() const { return null_; }
    platform::Window* Window() const;
    ResourceModule* Resources() const;
    const Options& GetOptions() const { return options_; }
    CGameApp& Application() const;
    bool IsAlive() const;
    // The lobby leave notices sent (the lobby stand-in's count).
    int LeaveNotices() const { return leaveNotices_; }
    void CountLeaveNotice() { ++leaveNotices_; }
    std::vector<uint8_t>& TableData() { return tableData_; }
    void SetFrame(LabFrame* frame) { frame_ = frame; }
    // Requests answered by the scripted server stand-in: refusal text for
    // AskLeave (empty: allowed), results of the main-game requests.
    std::string leaveRefusal;
    // A connection to a real server in place of the stand-in (not owned).
    CGameConnection* realConnection = nullptr;
    bool isRequestDone = true;
    std::string requestText;
    IGameState* GameState() const;

private:
    class App;
    class Wnd;
    class ClientWnd;
    bool StartClient(std::string& error);
    void Turn();
    void RealTimeTurn();
    // The `await` step: true once a trace line begins with the whole words.
    bool AwaitLine(const std::string& words);
    void FlushPlatformCalls();
    void SetLinks();
    std::string ObjectsText();
    // A match panel's button by its script name (signup, giveup, award,
    // exchange, close), or none.
    const ButtonControl* MatchButton(const std::string& which) const;
    // The `call GameFrame` steps that open a box; false with a message in out.
    bool OpenBox(const std::vector<std::string>& words, std::string& out);

    Options options_;
    std::unique_ptr<platform::ManualClock> clock_;
    std::unique_ptr<void, void (*)(void*)> clockGuard_{nullptr, nullptr};
    std::unique_ptr<App> app_;
    std::unique_ptr<platform::MessageQueue> queue_;  // outlives the loop
    std::unique_ptr<platform::EventLoop> loop_;
    platform::NullWindowBackend* null_ = nullptr;  // owned by the loop
    std::unique_ptr<Wnd> wnd_;
    CZentrixWnd* host_ = nullptr;  // wnd_, or the running client's window (the application's)
    std::unique_ptr<CGameConnection> serverConnection_;  // the running client's
    LabFrame* frame_ = nullptr;  // owned by the object module
    std::vector<std::string> trace_;
    std::vector<std::string> unawaited_;  // the trace since the last `await` found its line
    std::vector<uint8_t> tableData_;
    int x_ = -50, y_ = -50;  // the pointer in client pixels
    bool isHeld_ = false;
    platform::IntPoint pressOrigin_;
    int leaveNotices_ = 0;
    bool isEntered_ = false;
    bool hasQuit_ = false;
};

}  // namespace framelab
