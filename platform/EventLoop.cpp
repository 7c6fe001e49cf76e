#include "platform/EventLoop.h"

#include <algorithm>
#include <cassert>

#include "platform/Gbk.h"
#include "platform/WindowMessages.h"

namespace platform {
namespace {

// Display events taken in one turn at most, so that a flood of motion events
// still lets posted work and timers through.
constexpr int kMaxEventsPerTurn = 256;

}  // namespace

EventLoop::EventLoop(std::unique_ptr<WindowBackend> backend, MessageQueue& queue)
    : backend_(std::move(backend)), queue_(queue), cursor_(*backend_) {
    WindowBackend* display = backend_.get();
    queue_.SetWakeHook([display] { display->Wake(); });
}

EventLoop::~EventLoop() {
    queue_.SetWakeHook(nullptr);
    // Destroy from a copy: each window removes itself from the list.
    std::vector<Window*> live = windows_;
    for (Window* window : live) window->Destroy();
}

std::unique_ptr<Window> EventLoop::CreateWindow(const WindowCreateInfo& info, WindowProc proc) {
    assert(std::this_thread::get_id() == owner_ && "windows belong to the loop's thread");
    NativeWindowParams params;
    params.titleUtf8 = GbkToUtf8(info.titleGbk);
    params.screenRect = info.rect;
    params.isBorderless = (info.style & WS_POPUP) != 0;
    params.isVisible = (info.style & WS_VISIBLE) != 0;
    const NativeWindowId id = backend_->CreateNativeWindow(params);
    if (id == 0) return nullptr;
    std::unique_ptr<Window> window(new Window(*this, id, std::move(proc), info.wantsDoubleClicks));
    windows_.push_back(window.get());
    if (window->Send(WM_CREATE, 0, reinterpret_cast<intptr_t>(&info)) == -1) {
        window->Destroy();
        return nullptr;
    }
    if (!window->IsAlive()) return nullptr;
    // The first layout happens at 0 x 0 inside WM_CREATE; this size event
    // gives the window its real size straight after.
    const IntSize size = window->ClientSize();
    window->SendSize(SIZE_RESTORED, size.width, size.height);
    window->InvalidateAll();
    return window;
}

EventLoop::TurnResult EventLoop::RunOnce(Wait wait) {
    assert(std::this_thread::get_id() == owner_ && "only the loop's thread turns it");
    hasQuit_ = false;
    bool didWork = DispatchReady();
    if (!hasQuit_ && !didWork && !deferredTimer_ && wait == Wait::WhenIdle) {
        // A minimised window keeps its invalid area for later; it is no
        // reason not to wait.
        const bool hasPaint = std::any_of(windows_.begin(), windows_.end(), [](const Window* w) {
            return !w->InvalidRects().empty() && !w->IsMinimised();
        });
        if (!hasPaint) {
            backend_->WaitForEvent(queue_.NextTimerDueNs());
            DispatchReady();
        }
    }
    if (hasQuit_) return TurnResult::Quit;
    PaintInvalid();
    return TurnResult::Continue;
}

int EventLoop::Run() {
    while (RunOnce(Wait::WhenIdle) == TurnResult::Continue) {}
    return quitCode_;
}

void EventLoop::SetThreadMessageHandler(std::function<void(Message&)> handler) { threadHandler_ = std::move(handler); }

bool EventLoop::DispatchReady() {
    bool didWork = false;
    BackendEvent event;
    for (int n = 0; n < kMaxEventsPerTurn && backend_->PollEvent(event); ++n) {
        didWork = true;
        if (Window* window = FindNative(event.window)) window->HandleBackendEvent(event);
    }
    std::vector<std::pair<const void*, uintptr_t>> firedTimers;
    if (deferredTimer_) {
        didWork = true;
        Message due = std::move(*deferredTimer_);
        deferredTimer_.reset();
        firedTimers.emplace_back(due.target, due.wparam);
        DispatchMessage(due);
    }
    Message message;
    while (!hasQuit_ && queue_.Peek(message)) {
        didWork = true;
        if (message.target == nullptr && message.id == kQuitMessage) {
            hasQuit_ = true;
            quitCode_ = static_cast<int>(static_cast<intptr_t>(message.wparam));
            break;
        }
        if (message.id == kTimerMessage && message.target != nullptr) {
            // A timer whose handler outlasts its interval is due again at once;
            // that second firing waits for the next turn, behind its input.
            const std::pair<const void*, uintptr_t> timerKey{message.target, message.wparam};
            if (std::find(firedTimers.begin(), firedTimers.end(), timerKey) != firedTimers.end()) {
                deferredTimer_ = std::move(message);
                break;
            }
            firedTimers.push_back(timerKey);
        }
        DispatchMessage(message);
        message = Message{};
    }
    return didWork;
}

void EventLoop::DispatchMessage(Message& message) {
    if (message.target == nullptr) {
        if (threadHandler_) threadHandler_(message);
        return;
    }
    Window* window = FindWindow(message.target);
    if (window == nullptr) return;  // the window is gone; the payload goes with the message
    if (message.id == kTimerMessage) {
        window->DeliverTimer(message);
    } else {
        window->Deliver(message);
    }
}

void EventLoop::PaintInvalid() {
    std::vector<Window*> live = windows_;
    for (Window* window : live) {
        if (FindWindow(window) != nullptr) window->Paint();
    }
}

Window* EventLoop::FindWindow(const void* target) const {
    auto it = std::find(windows_.begin(), windows_.end(), target);
    return it == windows_.end() ? nullptr : *it;
}

Window* EventLoop::FindNative(NativeWindowId id) const {
    if (id == 0) return nullptr;
    auto it = std::find_if(windows_.begin(), windows_.end(), [id](const Window* w) { return w->NativeId() == id; });
    return it == windows_.end() ? nullptr : *it;
}

void EventLoop::Forget(Window& window) { std::erase(windows_, &window); }

}  // namespace platform
