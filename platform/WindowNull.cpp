/*
 * Simulates the display system in memory: windows are records in windows_, and user actions are
 * events queued by hand. Methods such as MoveMouse, Press, Type and Resize build a BackendEvent
 * and Push it onto events_, from which PollEvent takes them in order. Many of the calls from the
 * window layer also write a short log line, so the requests can be compared as text. State changes
 * at once while the matching event waits in the queue, so a size query can run ahead of its
 * message. The wake flag is guarded by a mutex; the event queue and window records are not.
 */
#include "platform/WindowNull.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/Clock.h"
#include "platform/CursorFile.h"
#include "platform/Sync.h"

namespace platform {
namespace {

// The frame a framed null window pretends to have around its client area.
constexpr IntRect kFrameInsets{4, 24, 4, 4};

// Four ints of up to 11 characters, five marks and the terminator need 50 bytes, so 64 holds them.
std::string RectText(const IntRect& r) {
    char text[64];
    std::snprintf(text, sizeof text, "(%d,%d,%d,%d)", r.left, r.top, r.right, r.bottom);
    return text;
}

const char* CursorName(SystemCursor kind) {
    switch (kind) {
        case SystemCursor::Hand: return "hand";
        case SystemCursor::Wait: return "wait";
        case SystemCursor::Arrow: break;
    }
    return "arrow";
}

std::string ColorCursorName(const NullWindowBackend::ColorCursor& c) {
    return std::to_string(c.width) + "x" + std::to_string(c.height) + " hot " + std::to_string(c.hotX) + "," +
           std::to_string(c.hotY);
}

}  // namespace

NullWindowBackend::NullWindow* NullWindowBackend::Find(NativeWindowId id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second;
}

// Carries the frame along with unchanged margins; queueing events and logging are left to the
// callers. A client of 0,0,640,480 with margins 4,24,4,4 gets the frame -4,-24,644,484.
void NullWindowBackend::SetWindowRect(NativeWindowId id, const IntRect& clientRect) {
    NullWindow* w = Find(id);
    if (w == nullptr) return;
    // Taken before clientRect is overwritten, as the margins exist only as the difference of the
    // two rectangles.
    const IntRect insets{w->clientRect.left - w->frameRect.left, w->clientRect.top - w->frameRect.top,
                         w->frameRect.right - w->clientRect.right, w->frameRect.bottom - w->clientRect.bottom};
    w->clientRect = clientRect;
    w->frameRect = {clientRect.left - insets.left, clientRect.top - insets.top, clientRect.right + insets.right,
                    clientRect.bottom + insets.bottom};
}

void NullWindowBackend::SetMinimised(NativeWindowId id, bool isMinimised) {
    if (NullWindow* w = Find(id)) w->isMinimised = isMinimised;
}

MessageBoxHandler NullWindowBackend::RecordingMessageBoxHandler(int answer) {
    // The handler captures this, so it must not be called after the backend is gone. Flags 0x24
    // with caption Quit and text Sure? log as "message-box 0x24 [Quit] Sure?".
    return [this, answer](const MessageBoxRequest& request) {
        char flags[16];
        std::snprintf(flags, sizeof flags, "0x%X", request.flags);
        Log("message-box " + std::string(flags) + " [" + request.caption + "] " + request.text);
        return answer;
    };
}

// Takes no lock and wakes nobody, so it belongs on the loop's thread.
void NullWindowBackend::Push(BackendEvent event) { events_.push_back(std::move(event)); }

namespace {

// Fields not set here keep their defaults, so wheel, key and text events carry no modifiers.
BackendEvent EventFor(BackendEvent::Kind kind, NativeWindowId id, int x = 0, int y = 0) {
    BackendEvent e;
    e.kind = kind;
    e.window = id;
    e.x = x;
    e.y = y;
    return e;
}

BackendEvent MouseEvent(BackendEvent::Kind kind, NativeWindowId id, MouseButton button, int x, int y,
                        uint32_t modifiers) {
    BackendEvent e = EventFor(kind, id, x, y);
    e.button = button;
    e.modifiers = modifiers;
    return e;
}

}  // namespace

void NullWindowBackend::MoveMouse(NativeWindowId id, int x, int y, uint32_t modifiers) {
    Push(MouseEvent(BackendEvent::Kind::MouseMove, id, MouseButton::Left, x, y, modifiers));
}

void NullWindowBackend::Press(NativeWindowId id, MouseButton button, int x, int y, uint32_t modifiers) {
    Push(MouseEvent(BackendEvent::Kind::ButtonDown, id, button, x, y, modifiers));
}

void NullWindowBackend::Release(NativeWindowId id, MouseButton button, int x, int y, uint32_t modifiers) {
    Push(MouseEvent(BackendEvent::Kind::ButtonUp, id, button, x, y, modifiers));
}

void NullWindowBackend::Wheel(NativeWindowId id, int x, int y, int steps) {
    BackendEvent e = EventFor(BackendEvent::Kind::Wheel, id, x, y);
    e.wheelSteps = steps;
    Push(std::move(e));
}

void NullWindowBackend::KeyDown(NativeWindowId id, uint16_t virtualKey, bool isRepeat) {
    BackendEvent e = EventFor(BackendEvent::Kind::KeyDown, id);
    e.virtualKey = virtualKey;
    e.isRepeat = isRepeat;
    Push(std::move(e));
}

void NullWindowBackend::KeyUp(NativeWindowId id, uint16_t virtualKey) {
    BackendEvent e = EventFor(BackendEvent::Kind::KeyUp, id);
    e.virtualKey = virtualKey;
    Push(std::move(e));
}

void NullWindowBackend::Type(NativeWindowId id, std::string utf8) {
    BackendEvent e = EventFor(BackendEvent::Kind::Text, id);
    e.text = std::move(utf8);
    Push(std::move(e));
}

void NullWindowBackend::LoseFocus(NativeWindowId id) {
    if (focus_ == id) focus_ = 0;
    Push(EventFor(BackendEvent::Kind::FocusLost, id));
}

void NullWindowBackend::Resize(NativeWindowId id, int width, int height) {
    NullWindow* w = Find(id);
    if (w == nullptr) return;
    // The top-left corner stays put. Unlike PlaceNativeWindow, a Resized event follows even when
    // the size is the same.
    SetWindowRect(id, {w->clientRect.left, w->clientRect.top, w->clientRect.left + width, w->clientRect.top + height});
    Push(EventFor(BackendEvent::Kind::Resized, id, width, height));
}

void NullWindowBackend::Minimise(NativeWindowId id) {
    // Minimising leaves clientRect as it is, which is how Restore can report the earlier size.
    SetMinimised(id, true);
    Push(EventFor(BackendEvent::Kind::Minimised, id));
}

void NullWindowBackend::Restore(NativeWindowId id) {
    SetMinimised(id, false);
    const IntSize size = ClientSize(id);
    Push(EventFor(BackendEvent::Kind::Restored, id, size.width, size.height));
}

void NullWindowBackend::RequestClose(NativeWindowId id) { Push(EventFor(BackendEvent::Kind::CloseRequested, id)); }

NativeWindowId NullWindowBackend::CreateNativeWindow(const NativeWindowParams& params) {
    const NativeWindowId id = nextId_++;
    NullWindow w;
    w.params = params;
    w.clientRect = params.screenRect;
    // A framed window with client area 100,100,900,700 gets the frame 96,76,904,704; a borderless
    // one uses the same rectangle for both.
    w.frameRect =
        params.isBorderless
            ? params.screenRect
            : IntRect{params.screenRect.left - kFrameInsets.left, params.screenRect.top - kFrameInsets.top,
                      params.screenRect.right + kFrameInsets.right, params.screenRect.bottom + kFrameInsets.bottom};
    w.isVisible = params.isVisible;
    windows_.emplace(id, std::move(w));
    // A visible new window takes the focus without a FocusLost event for the one that had it.
    if (params.isVisible) focus_ = id;
    Log("create " + std::to_string(id) + " " + RectText(params.screenRect) +
        (params.isBorderless ? " borderless" : "") + " [" + params.titleUtf8 + "]");
    return id;
}

void NullWindowBackend::DestroyNativeWindow(NativeWindowId id) {
    if (windows_.erase(id) == 0) return;
    if (focus_ == id) focus_ = 0;
    // Events still queued for this window go too, so PollEvent does not return them for a window
    // that is gone.
    std::erase_if(events_, [id](const BackendEvent& e) { return e.window == id; });
    Log("destroy " + std::to_string(id));
}

void NullWindowBackend::ShowNativeWindow(NativeWindowId id, bool isVisible) {
    if (NullWindow* w = Find(id)) {
        w->isVisible = isVisible;
        Log("show " + std::to_string(id) + " " + (isVisible ? "1" : "0"));
    }
}

IntSize NullWindowBackend::ClientSize(NativeWindowId id) {
    NullWindow* w = Find(id);
    return w ? IntSize{w->clientRect.Width(), w->clientRect.Height()} : IntSize{};
}

IntPoint NullWindowBackend::ClientOrigin(NativeWindowId id) {
    NullWindow* w = Find(id);
    return w ? IntPoint{w->clientRect.left, w->clientRect.top} : IntPoint{};
}

IntRect NullWindowBackend::FrameRect(NativeWindowId id) {
    NullWindow* w = Find(id);
    return w ? w->frameRect : IntRect{};
}

bool NullWindowBackend::IsMinimised(NativeWindowId id) {
    NullWindow* w = Find(id);
    return w && w->isMinimised;
}

void NullWindowBackend::Focus(NativeWindowId id) {
    if (Find(id) == nullptr) return;
    focus_ = id;
    Log("focus " + std::to_string(id));
}

void NullWindowBackend::RaiseNativeWindow(NativeWindowId id) {
    if (Find(id) == nullptr) return;
    focus_ = id;
    Log("raise " + std::to_string(id));
}

void NullWindowBackend::FlashNativeWindow(NativeWindowId id) {
    if (Find(id) != nullptr) Log("flash " + std::to_string(id));
}

void NullWindowBackend::SetMaximumSize(NativeWindowId id, IntSize size) {
    if (NullWindow* w = Find(id)) {
        w->maximumSize = size;
        Log("maximum " + std::to_string(id) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
    }
}

void NullWindowBackend::PlaceNativeWindow(NativeWindowId id, const IntRect& screenRect) {
    NullWindow* w = Find(id);
    if (w == nullptr) return;
    Log("place " + std::to_string(id) + " " + RectText(screenRect));
    // Works back from frame to client area with the current margins: a frame of 0,0,648,508 with
    // margins 4,24,4,4 gives 4,24,644,504, so 640 by 480.
    const IntRect client{screenRect.left + (w->clientRect.left - w->frameRect.left),
                         screenRect.top + (w->clientRect.top - w->frameRect.top),
                         screenRect.right - (w->frameRect.right - w->clientRect.right),
                         screenRect.bottom - (w->frameRect.bottom - w->clientRect.bottom)};
    // Compared before SetWindowRect overwrites the old size. A pure move queues no event.
    const bool isResized = client.Width() != w->clientRect.Width() || client.Height() != w->clientRect.Height();
    SetWindowRect(id, client);
    if (isResized) Push(EventFor(BackendEvent::Kind::Resized, id, client.Width(), client.Height()));
}

void NullWindowBackend::MinimiseNativeWindow(NativeWindowId id) {
    if (Find(id) == nullptr) return;
    Log("minimise " + std::to_string(id));
    Minimise(id);
}

void NullWindowBackend::Present(NativeWindowId id, const FrameView& frame, const std::vector<IntRect>& updateRects) {
    NullWindow* w = Find(id);
    if (w == nullptr) return;
    const IntSize size{w->clientRect.Width(), w->clientRect.Height()};
    // A new client size starts from zeroed pixels, 800 * 600 * 4 = 1,920,000 bytes for 800 by 600;
    // at the same size, pixels the frame does not cover keep their earlier values.
    if (w->presentedSize != size) {
        w->presentedSize = size;
        w->presented.assign(static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 4, 0);
    }
    const int rows = std::min(frame.height, size.height);
    const int columns = std::min(frame.width, size.width);
    // Source rows step by pitchBytes, target rows by width * 4, so a padded frame ends up tightly
    // packed. Without the columns test a negative frame width would turn into a huge copy length.
    for (int y = 0; y < rows && columns > 0; ++y) {
        std::memcpy(w->presented.data() + static_cast<size_t>(y) * size.width * 4,
                    frame.pixels + static_cast<size_t>(y) * frame.pitchBytes, static_cast<size_t>(columns) * 4);
    }
    // The copy above does not look at updateRects; they are only recorded, clipped to the client
    // area, one list for each call even if it is empty.
    std::vector<IntRect> shown;
    for (const IntRect& r : updateRects) {
        const IntRect clipped = r.Intersect({0, 0, size.width, size.height});
        if (!clipped.IsEmpty()) shown.push_back(clipped);
    }
    w->presentCalls.push_back(std::move(shown));
}

bool NullWindowBackend::ReadPresented(NativeWindowId id, std::vector<uint8_t>& pixels, IntSize& size) {
    NullWindow* w = Find(id);
    if (w == nullptr) return false;
    pixels = w->presented;
    // The size is that of the last Present, which may differ from the client size after a resize.
    size = w->presentedSize;
    return true;
}

bool NullWindowBackend::PollEvent(BackendEvent& out) {
    if (events_.empty()) return false;
    out = std::move(events_.front());
    events_.pop_front();
    return true;
}

void NullWindowBackend::WaitForEvent(uint64_t deadlineNs) {
    std::unique_lock lock(wakeMutex_);
    // Tested again after each wait, because a condition variable can return without a
    // notification. A Wake that came before this call is seen here and ends it at once; several
    // such calls count as one.
    while (!isWoken_ && events_.empty() && MonotonicNs() < deadlineNs) {
        WaitOnceUntil(wakeChanged_, lock, deadlineNs);
    }
    isWoken_ = false;
}

void NullWindowBackend::Wake() {
    {
        // Set under the mutex so it cannot slip between the waiter's test and its sleep; the
        // notification comes after unlocking, so the woken thread need not wait for this one.
        std::lock_guard lock(wakeMutex_);
        isWoken_ = true;
    }
    wakeChanged_.notify_all();
}

void NullWindowBackend::CaptureMouse(bool isCaptured) { Log(std::string("capture ") + (isCaptured ? "1" : "0")); }

void NullWindowBackend::SetMouseRect(NativeWindowId id, const IntRect* clientRect) {
    NullWindow* w = Find(id);
    if (w == nullptr) return;
    if (clientRect != nullptr && !clientRect->IsEmpty()) {
        w->mouseRect = *clientRect;
        Log("confine " + std::to_string(id) + " " + RectText(*clientRect));
    } else {
        w->mouseRect.reset();
        Log("confine " + std::to_string(id) + " none");
    }
}

std::optional<IntRect> NullWindowBackend::MouseRect(NativeWindowId id) {
    NullWindow* w = Find(id);
    return w ? w->mouseRect : std::nullopt;
}

void* NullWindowBackend::CreateSystemCursor(SystemCursor kind) {
    Log(std::string("cursor-load ") + CursorName(kind));
    // The slot's address serves as the native handle, so loading one kind twice gives the same
    // pointer.
    return &cursors_[kind];
}

void* NullWindowBackend::CreateColorCursor(const CursorImage& image) {
    // Each call adds an entry, even for an equal image, and its address is the handle; the
    // container must therefore never move its elements.
    ColorCursor& made =
        colorCursors_.emplace_back(ColorCursor{image.width, image.height, image.hotX, image.hotY, image.pixels});
    Log("cursor-color " + ColorCursorName(made));
    return &made;
}

// Entries stay in place, so a freed handle is still found by SetCursorShape.
void NullWindowBackend::FreeCursor(void*) {}

void NullWindowBackend::SetCursorShape(void* native) {
    // Matches by address against both tables; null or a foreign pointer ends at the unknown line.
    for (auto& [kind, slot] : cursors_) {
        if (&slot == native) {
            Log(std::string("cursor-set ") + CursorName(kind));
            return;
        }
    }
    for (const ColorCursor& made : colorCursors_) {
        if (&made == native) {
            Log("cursor-set color " + ColorCursorName(made));
            return;
        }
    }
    Log("cursor-set unknown");
}

void NullWindowBackend::ShowCursor(bool isShown) { Log(std::string("cursor-show ") + (isShown ? "1" : "0")); }

}  // namespace platform
