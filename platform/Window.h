#pragma once
// A top-level window of the event loop (platform/EventLoop.h), in place of a
// Windows window: it gets Windows-numbered messages (platform/WindowMessages.h)
// through its handler, has per-window timers, collects invalidated rectangles
// into one WM_PAINT per loop turn and presents 32-bit frames.
//
// Lifecycle: EventLoop::CreateWindow sends WM_CREATE and then one WM_SIZE with
// the client size before it returns. Destroy sends WM_DESTROY, kills the
// window's timers, drops its capture and confinement and closes the native
// window; the object stays behind, dead, until its owner drops it, so Destroy
// is safe from inside the window's own handler. Dropping a live window
// destroys it. A window must not outlive its loop.
//
// Thread rule: every method runs on the loop's thread, except Post.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/InputTranslator.h"
#include "platform/MessageQueue.h"
#include "platform/WindowBackend.h"
#include "platform/WindowGeometry.h"
#include "platform/WindowSurface.h"

namespace platform {

class EventLoop;
class Window;

// The window's message handler; its result is the message's answer.
using WindowProc = std::function<intptr_t(Window& window, Message& message)>;
// A timer callback that takes the place of WM_TIMER for its timer.
using TimerProc = std::function<void(Window& window, uintptr_t timerId)>;

struct WindowCreateInfo {
    std::string titleGbk;
    uint32_t style = 0;              // WS_POPUP: borderless; WS_VISIBLE: shown at once
    uint32_t exStyle = 0;            // kept for the caller; the layer reads none of it
    IntRect rect;                    // where the client area goes on the screen
    bool wantsDoubleClicks = false;  // the window class asks for double-click messages
};

// What a window does with a message its handler passes on: WM_CLOSE destroys
// the window, WM_ERASEBKGND answers 1, every other message answers 0.
intptr_t DefaultWindowProc(Window& window, Message& message);

class Window {
public:
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool IsAlive() const { return isAlive_.load(); }
    void Destroy();

    IntSize ClientSize() const;
    // The window on the screen, frame included.
    IntRect ScreenRect() const;
    bool IsMinimised() const;
    IntPoint ClientToScreen(IntPoint client) const;
    IntPoint ScreenToClient(IntPoint screen) const;
    void SetFocus();
    bool HasFocus() const;
    // Flashes the window once, unless it has the focus.
    void FlashUnlessFocused();
    // Brings the window to the front with the focus, even when it has it.
    void Raise();
    void Show(bool isVisible);
    // The largest client size the user may give the window; empty: no limit.
    void SetMaximumSize(IntSize size);
    // Moves and sizes the window (frame included) on the screen; a new size
    // reaches the handler as WM_SIZE.
    void Place(const IntRect& screenRect);
    void Minimise();
    // The display depth the paint side converts its frames to.
    static constexpr int DepthBits() { return WindowSurface::kDepthBits; }

    // Calls the handler now and returns its answer; 0 for a dead window.
    intptr_t Send(uint32_t id, uintptr_t wparam = 0, intptr_t lparam = 0);
    // Any thread. Queues the message for the loop; false for a dead window or
    // a closed queue (the payload is then freed).
    [[nodiscard]] bool Post(uint32_t id, uintptr_t wparam, intptr_t lparam, std::unique_ptr<Payload> payload = nullptr);

    // Arms timer id (not 0) every intervalMs, as the loop's queue times it:
    // at most one pending per timer, no catch-up burst, after other pending
    // work. With a proc, the proc runs in place of WM_TIMER. Returns the id, or
    // 0 for id 0 or a dead window. Setting it again replaces it.
    uintptr_t SetTimer(uintptr_t id, uint32_t intervalMs, TimerProc proc = nullptr);
    // False when the timer was not armed. Safe from the timer's own callback.
    bool KillTimer(uintptr_t id);

    // Marks a client rectangle for painting (clipped to the client area); the
    // loop sends one WM_PAINT for everything marked, at the end of its turn.
    void Invalidate(const IntRect& clientRect);
    void InvalidateAll();
    const std::vector<IntRect>& InvalidRects() const { return invalid_; }

    // Shows the frame (copied whole at the client's top-left): inside WM_PAINT
    // only the rectangles being painted reach the screen, outside it all of
    // the client area does.
    void Present(const FrameView& frame);
    void Present(const WindowSurface& surface) { Present(surface.View()); }
    // What the window shows now, as a surface of the client size; false when
    // the system cannot tell.
    bool ReadPresented(WindowSurface& out) const;

    EventLoop& Loop() const { return loop_; }
    NativeWindowId NativeId() const { return nativeId_; }
    bool WantsDoubleClicks() const { return wantsDoubleClicks_; }

private:
    friend class EventLoop;
    Window(EventLoop& loop, NativeWindowId nativeId, WindowProc proc, bool wantsDoubleClicks);

    intptr_t Deliver(Message& message);
    void DeliverTimer(Message& message);
    void HandleBackendEvent(const BackendEvent& event);
    void SendSize(uintptr_t kind, int width, int height);
    void Paint();

    EventLoop& loop_;
    const NativeWindowId nativeId_;
    WindowProc proc_;
    const bool wantsDoubleClicks_;
    std::atomic<bool> isAlive_{true};
    bool isDestroying_ = false;
    std::map<uintptr_t, TimerProc> timers_;  // armed timers and their procs
    std::vector<IntRect> invalid_;           // client rectangles waiting for WM_PAINT
    std::vector<IntRect> painting_;          // what the current WM_PAINT covers
    bool isPainting_ = false;
    InputTranslator input_;
    std::vector<WindowMessageOut> translated_;  // reused between events
};

}  // namespace platform
