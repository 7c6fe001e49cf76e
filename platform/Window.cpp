/*
 * Turns backend events and calls from the program into numbered messages for one handler, and
 * gathers invalid rectangles until they are painted together. Size, close and input messages pass
 * through Send and Deliver, which call the handler directly; Post and the timers go through the
 * loop's queue instead. Invalidate fills invalid_, Paint moves it to painting_ for the length of
 * one WM_PAINT, and Present reads painting_ to limit what is shown. A handler may destroy its
 * window in the middle of a call, hence the IsAlive tests before backend calls.
 */
#include "platform/Window.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/WindowMessages.h"

namespace platform {
namespace {

// Past this many separate rectangles a window's invalid area becomes their
// bounding box: painting a little more is cheaper than tracking many pieces.
constexpr size_t kMaxInvalidRects = 16;

}  // namespace

intptr_t DefaultWindowProc(Window& window, Message& message) {
    switch (message.id) {
        // Destroy runs inside WM_CLOSE, so the handler is entered again with WM_DESTROY before
        // this returns.
        case WM_CLOSE: window.Destroy(); return 0;
        case WM_ERASEBKGND: return 1;  // nothing to erase: the frame covers the client area
        default: return 0;
    }
}

Window::Window(EventLoop& loop, NativeWindowId nativeId, WindowProc proc, bool wantsDoubleClicks)
    : loop_(loop), nativeId_(nativeId), proc_(std::move(proc)), wantsDoubleClicks_(wantsDoubleClicks) {}

Window::~Window() { Destroy(); }

void Window::Destroy() {
    if (!IsAlive() || isDestroying_) return;
    // Set before WM_DESTROY goes out: a handler that calls Destroy again returns at once, and
    // SetTimer refuses, so no new timer escapes the loop below.
    isDestroying_ = true;
    Send(WM_DESTROY);
    for (const auto& [id, proc] : timers_) loop_.Queue().KillTimer(id, this);
    timers_.clear();
    invalid_.clear();
    loop_.cursor_.ForgetWindow(*this);
    loop_.Forget(*this);
    loop_.Backend().DestroyNativeWindow(nativeId_);
    // Cleared last, because Deliver drops messages to a dead window and WM_DESTROY would never
    // arrive; the handler can also still ask for sizes.
    isAlive_ = false;
}

IntSize Window::ClientSize() const { return IsAlive() ? loop_.Backend().ClientSize(nativeId_) : IntSize{}; }
IntRect Window::ScreenRect() const { return IsAlive() ? loop_.Backend().FrameRect(nativeId_) : IntRect{}; }
bool Window::IsMinimised() const { return IsAlive() && loop_.Backend().IsMinimised(nativeId_); }
bool Window::HasFocus() const { return IsAlive() && loop_.Backend().HasFocus(nativeId_); }

// A dead window has origin 0,0, so the point comes back unchanged. With origin 100,50 client 10,20
// becomes 110,70.
IntPoint Window::ClientToScreen(IntPoint client) const {
    const IntPoint origin = IsAlive() ? loop_.Backend().ClientOrigin(nativeId_) : IntPoint{};
    return {client.x + origin.x, client.y + origin.y};
}

IntPoint Window::ScreenToClient(IntPoint screen) const {
    const IntPoint origin = IsAlive() ? loop_.Backend().ClientOrigin(nativeId_) : IntPoint{};
    return {screen.x - origin.x, screen.y - origin.y};
}

void Window::SetFocus() {
    if (IsAlive() && !HasFocus()) loop_.Backend().Focus(nativeId_);
}

void Window::Place(const IntRect& screenRect) {
    if (IsAlive()) loop_.Backend().PlaceNativeWindow(nativeId_, screenRect);
}

void Window::Minimise() {
    if (IsAlive()) loop_.Backend().MinimiseNativeWindow(nativeId_);
}

void Window::Raise() {
    if (IsAlive()) loop_.Backend().RaiseNativeWindow(nativeId_);
}

void Window::FlashUnlessFocused() {
    if (IsAlive() && !HasFocus()) loop_.Backend().FlashNativeWindow(nativeId_);
}

void Window::Show(bool isVisible) {
    if (IsAlive()) loop_.Backend().ShowNativeWindow(nativeId_, isVisible);
}

void Window::SetMaximumSize(IntSize size) {
    if (IsAlive()) loop_.Backend().SetMaximumSize(nativeId_, size);
}

intptr_t Window::Send(uint32_t id, uintptr_t wparam, intptr_t lparam) {
    Message message;
    message.target = this;
    message.id = id;
    message.wparam = wparam;
    message.lparam = lparam;
    return Deliver(message);
}

intptr_t Window::Deliver(Message& message) {
    if (!IsAlive() || !proc_) return 0;
    return proc_(*this, message);
}

// Runs on any thread, so it looks only at the atomic alive flag; isDestroying_ belongs to the
// loop's thread.
bool Window::Post(uint32_t id, uintptr_t wparam, intptr_t lparam, std::unique_ptr<Payload> payload) {
    if (!IsAlive()) return false;
    return loop_.Queue().Post(this, id, wparam, lparam, std::move(payload));
}

// SetTimer(1, 50, f) followed by SetTimer(1, 100) leaves one entry with an empty proc, so timer 1
// then arrives as WM_TIMER.
uintptr_t Window::SetTimer(uintptr_t id, uint32_t intervalMs, TimerProc proc) {
    if (id == 0 || !IsAlive() || isDestroying_) return 0;
    timers_[id] = std::move(proc);
    loop_.Queue().SetTimer(id, intervalMs, this);
    return id;
}

bool Window::KillTimer(uintptr_t id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return false;
    // A proc that kills its own timer runs on from DeliverTimer's copy.
    loop_.Queue().KillTimer(id, this);
    timers_.erase(it);
    return true;
}

void Window::DeliverTimer(Message& message) {
    auto it = timers_.find(message.wparam);
    if (it == timers_.end()) return;  // killed after the message was taken
    if (it->second) {
        TimerProc proc = it->second;  // a copy: the proc may kill or reset its timer
        proc(*this, message.wparam);
    } else {
        Deliver(message);
    }
}

void Window::Invalidate(const IntRect& clientRect) {
    if (!IsAlive()) return;
    const IntSize size = ClientSize();
    // Clipping comes first, so a rectangle outside the client area, or a client size of zero,
    // stops here.
    const IntRect rect = clientRect.Intersect({0, 0, size.width, size.height});
    if (rect.IsEmpty()) return;
    auto contains = [](const IntRect& outer, const IntRect& inner) {
        return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
               inner.bottom <= outer.bottom;
    };
    for (const IntRect& r : invalid_) {
        if (contains(r, rect)) return;
    }
    // Keeps the list free of rectangles lying inside another. With 0,0,10,10 stored, 2,2,5,5 is
    // dropped above, 0,0,20,20 replaces it here, and 5,5,15,15 only overlaps and is stored beside
    // it.
    std::erase_if(invalid_, [&](const IntRect& r) { return contains(rect, r); });
    invalid_.push_back(rect);
    if (invalid_.size() > kMaxInvalidRects) {
        // The seventeenth stored rectangle leads here; bounds starts empty, which Union ignores.
        IntRect bounds;
        for (const IntRect& r : invalid_) bounds = bounds.Union(r);
        invalid_.assign(1, bounds);
    }
}

void Window::InvalidateAll() {
    const IntSize size = ClientSize();
    Invalidate({0, 0, size.width, size.height});
}

void Window::Present(const FrameView& frame) {
    if (!IsAlive() || frame.pixels == nullptr) return;
    if (isPainting_) {
        loop_.Backend().Present(nativeId_, frame, painting_);
    } else {
        const IntSize size = ClientSize();
        loop_.Backend().Present(nativeId_, frame, {IntRect{0, 0, size.width, size.height}});
    }
}

bool Window::ReadPresented(WindowSurface& out) const {
    if (!IsAlive()) return false;
    std::vector<uint8_t> pixels;
    IntSize size;
    if (!loop_.Backend().ReadPresented(nativeId_, pixels, size)) return false;
    // out is replaced only after a successful read; on false it keeps its contents.
    out = WindowSurface(size.width, size.height);
    out.Upload(pixels.data(), pixels.size());
    return true;
}

// 800 by 600 packs as 0x02580320, the height in the high word.
void Window::SendSize(uintptr_t kind, int width, int height) { Send(WM_SIZE, kind, MakeLparam(width, height)); }

void Window::Paint() {
    if (invalid_.empty() || !IsAlive()) return;
    if (IsMinimised()) return;  // painted again when restored
    // Moved out before the handler runs, so what it invalidates lands in invalid_ for a later
    // paint instead of being lost when painting_ is cleared. The clear below is needed because a
    // moved-from vector has unspecified contents.
    painting_ = std::move(invalid_);
    invalid_.clear();
    isPainting_ = true;
    Send(WM_PAINT);
    isPainting_ = false;
    painting_.clear();
}

void Window::HandleBackendEvent(const BackendEvent& event) {
    using Kind = BackendEvent::Kind;
    switch (event.kind) {
        case Kind::Resized:
            // WM_SIZE goes first so the handler can adapt before painting; if it destroys the
            // window, InvalidateAll does nothing.
            SendSize(SIZE_RESTORED, event.x, event.y);
            InvalidateAll();
            return;
        case Kind::Minimised: SendSize(SIZE_MINIMIZED, 0, 0); return;
        case Kind::Maximised:
            SendSize(SIZE_MAXIMIZED, event.x, event.y);
            InvalidateAll();
            return;
        case Kind::Restored:
            SendSize(SIZE_RESTORED, event.x, event.y);
            InvalidateAll();
            return;
        case Kind::Exposed: InvalidateAll(); return;
        case Kind::CloseRequested: Send(WM_CLOSE); return;
        default: break;
    }
    InputContext context;
    context.windowHandle = reinterpret_cast<uintptr_t>(this);
    context.wantsDoubleClicks = wantsDoubleClicks_;
    context.isCaptured = loop_.MouseCursor().CaptureWindow() != nullptr;
    // Wheel messages carry screen coordinates while the event has client ones, so only they need
    // the origin.
    context.clientOrigin = event.kind == Kind::Wheel ? loop_.Backend().ClientOrigin(nativeId_) : IntPoint{};
    context.nowMs = TickCountMs();
    translated_.clear();
    input_.Translate(event, context, translated_);
    // A handler may destroy the window or create another; work on a copy.
    std::vector<WindowMessageOut> messages = translated_;
    for (const WindowMessageOut& m : messages) {
        if (!IsAlive()) break;
        Send(m.id, m.wparam, m.lparam);
    }
}

}  // namespace platform
