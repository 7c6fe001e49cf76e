#pragma once
// The communication thread: a thread with its own message queue that always
// takes the server connection's deliveries (it is the Kpl socket's owner
// thread) and hands them on to the main window, and that paints the wait
// dialog while the main thread blocks.
//
// Its loop polls a wake descriptor (signalled by every post to its queue),
// the wait popup's display connection, until the queue's next timer is due.
//
// Stopping is cooperative: WM_COMM_QUIT ends the loop. A thread that does not
// end in time is left running, detached and flagged; the owner then drops
// its references and nothing touches the thread's state again, since killing
// a thread mid-work could leave the log lock or the allocator held.
//
// Thread rule: Start, Stop and the destructor on the owner's (main) thread;
// Post and Queue from any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "frame/CommWaitDlg.h"
#include "platform/MessageQueue.h"

// Thread messages of the communication thread.
inline constexpr uint32_t WM_COMM_QUIT = 0x0400 + 33102;
// wparam: 0 hides the dialog; else a CommWaitText payload carries the text.
// lparam: the seconds after which the dialog hides itself (0: never).
inline constexpr uint32_t WM_COMM_WAIT_TEXT = 0x0400 + 33104;

// The text of WM_COMM_WAIT_TEXT, owned by the message: the receiver frees it.
struct CommWaitText {
    std::string text;
};

// Where socket deliveries go once the game window is known: the main loop's
// queue and the window's message target there. The payload of
// WM_COMM_SET_GAME_WND, whose wparam is the window's handle.
struct CommRelayTarget {
    platform::MessageQueue* queue = nullptr;  // not owned
    void* window = nullptr;                   // the target; a dead one drops the message there
};

class CGameCommThread;
// The running communication thread of the process (the application starts
// and stops it); null when none runs. Main thread.
CGameCommThread* GetCommThread();

class CGameCommThread {
public:
    struct Options {
        std::string skinIniPath;
        WaitDialogOutput output = WaitDialogOutput::kDisplayWhenPresent;
        // Runs on the thread for each copy-data the lobby sends the wait
        // dialog (its sign answers); it answers the sender.
        std::function<void(platform::Message&)> takeLobbyMessage;
        // Test hook: called on the thread after each message it handled,
        // WM_COMM_QUIT included (a hook that blocks there keeps the thread
        // from ending).
        std::function<void(const platform::Message&, const CCommWaitDlg&)> onHandled;
        // Test hook: the thread's last call, after its queue closed.
        std::function<void()> onEnded;
        // Test hook: a glyph source for the dialog (null: FreeType).
        std::function<std::unique_ptr<platform::GlyphSource>()> makeGlyphs;
    };

    enum class StopResult {
        kNotRunning,  // never started, or stopped before
        kEnded,       // ended in time and joined
        kDetached,    // did not end in time: left running, detached
    };

    explicit CGameCommThread(Options options);
    // Stops a running thread (the same as Stop with the default wait).
    ~CGameCommThread();
    CGameCommThread(const CGameCommThread&) = delete;
    CGameCommThread& operator=(const CGameCommThread&) = delete;

    // Starts the thread and waits until its dialog exists; false when no
    // thread could be made.
    [[nodiscard]] bool Start();
    // Posts WM_COMM_QUIT and waits up to `timeoutMs` on the current clock for
    // the thread to end.
    StopResult Stop(uint32_t timeoutMs = 1000);
    bool IsRunning() const { return state_ != nullptr && !isStopped_; }
    bool IsDetached() const { return isDetached_; }

    // Any thread. The queue the Kpl socket delivers to (its owner thread).
    platform::MessageQueue* Queue() const;
    // Any thread. False once the thread's queue is closed (the payload is freed).
    [[nodiscard]] bool Post(uint32_t id, uintptr_t wparam, intptr_t lparam,
                            std::unique_ptr<platform::Payload> payload = nullptr);

private:
    struct State;
    static void Run(std::shared_ptr<State> state);

    Options options_;
    // Shared with the thread, so that a detached thread keeps its queue.
    std::shared_ptr<State> state_;
    std::thread thread_;
    bool isStopped_ = false;
    bool isDetached_ = false;
};
