#pragma once
// The real client's test hooks, read once from the environment; with none
// of the variables set they do nothing.
//   TRVK_SNAPSHOT=DIR       at each phase the client writes DIR/NN-name.png
//                           (what the window shows) and DIR/NN-name.txt (the
//                           scene dump, game/ui/TrvkSceneDump.h) and prints
//                           "phase NN name" on stdout;
//   TRVK_SNAPSHOT_HOLD=FIFO then it waits for a line on that FIFO, the dumped
//                           frame on the screen meanwhile;
//   TRVK_SCRIPT=FILE        the lab's input steps, one a line, go to the
//                           window's input as the display's events would:
//                             move X Y | down | up | rdown | rup | key VK |
//                             click OBJECT (at its centre) | wait MS |
//                             phase NAME (until that snapshot was taken) |
//                             shot NAME (a snapshot of that name) | close |
//                             quit (the window ends as after an accepted close:
//                             the lobby's leave notice, no question to the
//                             server, which then plays on for the chair)
// Phases: the table view asks for a snapshot by name (TakeSnapshot); a change
// of the table status word asks for deal, auction, bottom or play by itself,
// and so do the moments a player acts on that the view does not picture:
// "call" when a deal's first call button enables, "turn" at each own turn
// whose play button shows, other than the game's first ("own-turn"), and
// "start" when the start button shows other than with "waiting" (after the
// result box is closed).
// A snapshot is taken once the engine has run a tick and drawn a frame since
// the request (so the actions the phase posted, its sounds among them, have
// run; at most 200 ms later when nothing changes on the screen), after a full
// redraw that goes to the screen, so picture and dump show the same frame.
//
// Thread rule: main thread only.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/WindowBackend.h"

class CTrvkApp;
class RecordingMusicModule;
namespace platform {
class Window;
}

struct TrvkHookSettings {
    std::string snapshotDir;
    std::string holdFifo;
    std::string scriptPath;
    // TRVK_SNAPSHOT, TRVK_SNAPSHOT_HOLD and TRVK_SCRIPT.
    static TrvkHookSettings FromEnvironment();
};

// One parsed script line.
struct TrvkScriptStep {
    enum class Op { Move, Down, Up, RightDown, RightUp, Key, Click, Wait, Phase, Shot, Close, Quit };
    Op op = Op::Wait;
    int x = 0;
    int y = 0;
    std::string name;  // the object of a click (GBK) or the phase
};
// False with the line's error in `error` for a step it does not know.
bool ParseTrvkScript(const std::string& text, std::vector<TrvkScriptStep>& out, std::string& error);

// The snapshot's name for a table status word: empty when none is due.
std::string TrvkStatusPhase(uint32_t status);

class ScriptedBackend;

class TrvkTestHooks {
public:
    explicit TrvkTestHooks(TrvkHookSettings settings);
    ~TrvkTestHooks();
    TrvkTestHooks(const TrvkTestHooks&) = delete;
    TrvkTestHooks& operator=(const TrvkTestHooks&) = delete;

    // The process's hooks, from the environment.
    static TrvkTestHooks& Process();

    bool IsSnapshotOn() const { return !settings_.snapshotDir.empty(); }
    bool IsScripted() const { return !settings_.scriptPath.empty(); }

    // With a script, the display's events pass through a backend that adds
    // the script's; without one, `real` as it is.
    std::unique_ptr<platform::WindowBackend> WrapBackend(std::unique_ptr<platform::WindowBackend> real);
    // Once the main window is open: the sounds are recorded in place of
    // played, and a timer of the window takes the snapshots and runs the
    // script. Nothing when no hook is set. False when the script cannot be read.
    bool Attach(CTrvkApp& app);
    // A snapshot of the table at the loop's next turn; a second request of
    // the same name before then is the same snapshot.
    void TakeSnapshot(const char* name);
    // A chat line the view added, kept for the next dump.
    void AddChat(const char* text);

    // The timer's work, reachable for the tests.
    void OnTimer();
    int SnapshotCount() const { return taken_; }

private:
    bool WriteSnapshot(const std::string& name);
    void Hold();
    void RunScript();
    bool IsPhaseTaken(const std::string& name);
    void NoteActionMoments(uint32_t status);
    bool IsPending(const char* name) const;

    TrvkHookSettings settings_;
    CTrvkApp* app_ = nullptr;
    platform::Window* window_ = nullptr;
    ScriptedBackend* backend_ = nullptr;  // owned by the loop
    RecordingMusicModule* sounds_ = nullptr;
    std::string chat_;
    struct Pending {
        std::string name;
        uint64_t composedAtRequest = 0;  // the paint module's frame count
        uint64_t requestNs = 0;
    };
    uint64_t ComposedFrames() const;
    std::deque<Pending> pending_;
    std::vector<std::string> takenNames_;  // not yet awaited by a phase step
    int taken_ = 0;
    uint32_t lastStatus_ = 0;
    bool throwShown_ = false;  // the play button at the last timer turn
    bool startShown_ = false;  // the start button likewise
    bool callSeen_ = false;    // this deal's call buttons were pictured
    std::vector<TrvkScriptStep> script_;
    size_t nextStep_ = 0;
    std::deque<platform::BackendEvent> stepEvents_;  // the rest of a click or key, one a gap
    uint64_t nextStepNs_ = 0;
    int pointerX_ = 0;
    int pointerY_ = 0;
};
