/*
 * Runs a message loop on a second thread and controls its life from the owner's side. Start hands
 * the thread a shared State and waits for its ready event; messages posted to the State's queue
 * are then taken one by one by CommLoop, which updates the relay target, drives the wait dialog or
 * forwards socket records. Stop asks the loop to end and either joins the thread or cuts its relay
 * and detaches it. The relay fields are the part both sides change, under relayMutex.
 */
#include "frame/CommThread.h"

#include <mutex>
#include <system_error>
#include <thread>

#include "frame/LobbyExchange.h"
#include "kpl/KplLog.h"
#include "kpl/KplSocket.h"
#include "platform/Font.h"
#include "platform/LobbyLink.h"
#include "platform/Sync.h"
#include "platform/Tcp.h"

// Held by shared_ptr from both the owner and the thread, so the queue, events and mutex live until
// the later of the two lets go. The options are a copy for the same reason.
struct CGameCommThread::State {
    explicit State(Options o) : options(std::move(o)) {}

    const Options options;
    platform::MessageQueue queue;
    platform::TcpWake wake;
    // Manual reset keeps both events set once signalled, so a wait that begins late still returns.
    platform::Event ready{platform::Event::Reset::Manual};
    platform::Event ended{platform::Event::Reset::Manual};

    // Written by the thread (WM_COMM_SET_GAME_WND) and cut by the owner when
    // it leaves a stuck thread behind, so that thread never posts again.
    std::mutex relayMutex;
    CommRelayTarget relay;  // guarded by relayMutex
    uint32_t gameWnd = 0;   // guarded by relayMutex
    bool isCut = false;     // guarded by relayMutex
};

namespace {

// What the thread does with one message; false ends it.
class CommLoop {
public:
    CommLoop(CCommWaitDlg& dialog, const std::function<void(platform::Message&)>& takeLobbyMessage)
        : dialog_(dialog), takeLobbyMessage_(takeLobbyMessage) {}

    bool Handle(platform::Message& message, std::mutex& relayMutex, CommRelayTarget& relay, uint32_t& gameWnd,
                const bool& isCut) {
        switch (message.id) {
            case WM_COMM_QUIT: return false;
            case WM_COMM_SET_GAME_WND: {
                std::lock_guard<std::mutex> lock(relayMutex);
                // Checked under the lock, so a message still queued when Stop cuts the relay
                // cannot set a target again.
                if (isCut) return true;
                gameWnd = static_cast<uint32_t>(message.wparam);
                const CommRelayTarget* target = platform::PayloadAs<CommRelayTarget>(message);
                // Handle 0 or a missing payload clears the target, which turns forwarding off.
                relay = gameWnd != 0 && target != nullptr ? *target : CommRelayTarget{};
                return true;
            }
            case WM_COMM_WAIT_TEXT:
                if (const CommWaitText* text = platform::PayloadAs<CommWaitText>(message); text != nullptr) {
                    dialog_.ShowText(text->text, static_cast<uint32_t>(message.lparam));
                } else {
                    dialog_.Hide();
                }
                return true;  // the text goes with the message
            case KPL_WM_SOCKET_MESSAGE: {
                // The lock is held across the post: Stop's cut waits for a post in progress, and
                // after the cut no further one reaches the main queue.
                std::lock_guard<std::mutex> lock(relayMutex);
                if (gameWnd != 0 && relay.queue != nullptr && !isCut) {
                    // The same records to the game window; if its queue is
                    // closed the post frees them.
                    (void)relay.queue->Post(relay.window, KPL_WM_SOCKET_MESSAGE, message.wparam, message.lparam,
                                            std::move(message.payload));
                }
                return true;  // otherwise freed unread with the message
            }
            case platform::kTimerMessage: dialog_.OnTimer(message); return true;
            case platform::kLobbyCopyDataMessage:
                // Unanswered, the link answers 0 when the message goes.
                if (takeLobbyMessage_) takeLobbyMessage_(message);
                return true;
            default: return true;
        }
    }

private:
    CCommWaitDlg& dialog_;
    const std::function<void(platform::Message&)>& takeLobbyMessage_;
};

}  // namespace

CGameCommThread::CGameCommThread(Options options) : options_(std::move(options)) {}

CGameCommThread::~CGameCommThread() { Stop(); }

bool CGameCommThread::Start() {
    // A second call changes nothing: it answers true while the thread runs and false once it was
    // stopped, as a stopped object does not start again.
    if (state_ != nullptr) return !isStopped_;
    auto state = std::make_shared<State>(options_);
    try {
        thread_ = std::thread(&CGameCommThread::Run, state);
    } catch (const std::system_error&) { return false; }
    // Stored only after the thread exists, so a failed Start leaves state_ null and can be tried
    // again.
    state_ = std::move(state);
    // The thread's own wait on its dialog is short and bounded by the thread.
    state_->ready.Wait(platform::kWaitForever);
    return true;
}

CGameCommThread::StopResult CGameCommThread::Stop(uint32_t timeoutMs) {
    if (state_ == nullptr || isStopped_) return StopResult::kNotRunning;
    isStopped_ = true;
    (void)state_->queue.Post(nullptr, WM_COMM_QUIT, 0, 0);
    if (state_->ended.Wait(timeoutMs)) {
        // Run sets `ended` shortly before it returns, so the join also waits for the onEnded hook.
        thread_.join();
        return StopResult::kEnded;
    }
    {
        // Cut before the thread is let go, so it finds no target when it wakes up later.
        std::lock_guard<std::mutex> lock(state_->relayMutex);
        state_->isCut = true;
        state_->relay = {};
    }
    thread_.detach();
    isDetached_ = true;
    KplLog("communication thread did not end within %u ms; left running", timeoutMs);
    return StopResult::kDetached;
}

// The queue lives inside the State; the pointer is good only while the owner or the thread still
// holds that.
platform::MessageQueue* CGameCommThread::Queue() const { return state_ != nullptr ? &state_->queue : nullptr; }

bool CGameCommThread::Post(uint32_t id, uintptr_t wparam, intptr_t lparam, std::unique_ptr<platform::Payload> payload) {
    if (state_ == nullptr) return false;
    return state_->queue.Post(nullptr, id, wparam, lparam, std::move(payload));
}

void CGameCommThread::Run(std::shared_ptr<State> state) {
    platform::MessageQueue& queue = state->queue;
    {
        auto glyphs = state->options.makeGlyphs ? state->options.makeGlyphs() : nullptr;
        CCommWaitDlg dialog(queue, state->options.output, std::move(glyphs));
        dialog.OnLoadSkin(state->options.skinIniPath);
        platform::TcpWake& wake = state->wake;
        // Installed before `ready` is set, so a post made after Start returns can already wake the
        // poll.
        queue.SetWakeHook([&wake] { wake.Signal(); });
        state->ready.Set();

        CommLoop loop(dialog, state->options.takeLobbyMessage);
        bool isRunning = true;
        while (isRunning) {
            // Cleared before the queue is drained. A post that arrives after the last Peek signals
            // again and makes the poll return at once; clearing after the drain would lose that
            // signal and leave the message waiting.
            wake.Clear();
            platform::Message message;
            while (isRunning && queue.Peek(message)) {
                isRunning = loop.Handle(message, state->relayMutex, state->relay, state->gameWnd, state->isCut);
                if (state->options.onHandled) state->options.onHandled(message, dialog);
                // Frees the payload now, before the next Peek or the poll, so a lobby message left
                // unanswered gets its answer without delay.
                message = platform::Message{};
            }
            if (!isRunning) break;
            dialog.ProcessDisplayEvents();
            (void)platform::TcpPoll(dialog.DisplayFd(), true, false, wake.Fd(),
                                    platform::TcpMsUntil(queue.NextTimerDueNs()));
        }
        queue.SetWakeHook(nullptr);
    }
    // Late posts (the Kpl worker, the main thread) now fail and free their records.
    queue.Close();
    state->ended.Set();
    if (state->options.onEnded) state->options.onEnded();
}
