#pragma once
// The message loop of one UI thread: it serves that thread's windows
// (platform/Window.h) from the display system's events, the thread's message
// queue (platform/MessageQueue.h: posts from any thread, and the windows'
// timers) and the windows' invalidated areas.
//
// One turn (RunOnce):
//   1. every ready display event, turned into window messages;
//   2. posted messages, first in first out, and then due timers, each at most
//      once per turn, so a timer slower than its interval cannot starve input;
//   3. when nothing was ready and the caller asked to wait: wait on the display
//      until an event, a post (the queue's wake hook wakes the display) or the
//      next timer deadline, then steps 1 and 2 again;
//   4. one WM_PAINT for each window with invalidated rectangles.
// A quit message ends the turn and makes Run return its code.
//
// Time comes from the current clock (platform/Clock.h): tests install a
// ManualClock, advance it and turn the loop with Wait::Never.
//
// Thread rule: the thread that constructs the loop owns it and is the only one
// that may call it; other threads reach it only by posting to its queue.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Cursor.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "platform/WindowBackend.h"

namespace platform {

class EventLoop {
public:
    enum class Wait {
        Never,     // only what is ready now
        WhenIdle,  // wait for an event, a post or a timer when nothing is ready
    };
    enum class TurnResult { Continue, Quit };

    // The queue is not owned and must outlive the loop; the loop becomes its
    // reader and installs its wake hook.
    EventLoop(std::unique_ptr<WindowBackend> backend, MessageQueue& queue);
    // Destroys the windows that are still alive and removes the wake hook.
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Creates the native window, sends WM_CREATE (an answer of -1 destroys the
    // window again) and one WM_SIZE, and marks it all for painting. Null when
    // the system refuses the window or the handler refuses creation.
    std::unique_ptr<Window> CreateWindow(const WindowCreateInfo& info, WindowProc proc);

    TurnResult RunOnce(Wait wait);
    // Turns until a quit message; returns its code.
    int Run();
    int QuitCode() const { return quitCode_; }

    // Posted messages without a target window go here (dropped without one).
    void SetThreadMessageHandler(std::function<void(Message&)> handler);

    MessageQueue& Queue() const { return queue_; }
    Cursor& MouseCursor() { return cursor_; }
    WindowBackend& Backend() const { return *backend_; }

private:
    friend class Window;

    bool DispatchReady();
    void DispatchMessage(Message& message);
    void PaintInvalid();
    Window* FindWindow(const void* target) const;
    Window* FindNative(NativeWindowId id) const;
    void Forget(Window& window);

    std::unique_ptr<WindowBackend> backend_;
    MessageQueue& queue_;
    Cursor cursor_;
    std::vector<Window*> windows_;  // the live windows, not owned
    std::function<void(Message&)> threadHandler_;
    std::optional<Message> deferredTimer_;  // a timer's second firing in one turn, held for the next
    int quitCode_ = 0;
    bool hasQuit_ = false;
    const std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace platform
