// The SDL backend of the window layer: a real window on X11, or SDL's dummy
// driver (SDL_VIDEODRIVER=dummy) without a display.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "platform/Clock.h"
#include "platform/CursorFile.h"
#include "platform/InputKeys.h"
#include "platform/Sync.h"
#include "platform/WindowBackend.h"

namespace platform {
namespace {

// The event type that wakes the loop, registered once for the process.
uint32_t WakeEventType() {
    // The function-local static makes the registration happen on the first call only, even with
    // several threads calling. Each further SDL_RegisterEvents would hand out another number, and
    // Translate would no longer recognise what Wake pushed.
    static const uint32_t type = SDL_RegisterEvents(1);
    return type;
}

// The KMOD masks cover the left and right key of each pair, so right Ctrl with left Shift gives
// kModShift | kModControl. Other SDL bits, such as Caps Lock, are dropped.
uint32_t Modifiers(uint16_t sdlMod) {
    uint32_t mods = 0;
    if (sdlMod & KMOD_SHIFT) mods |= kModShift;
    if (sdlMod & KMOD_CTRL) mods |= kModControl;
    if (sdlMod & KMOD_ALT) mods |= kModAlt;
    return mods;
}

// Buttons beyond these three give nullopt, on which Translate drops the whole event.
std::optional<MouseButton> ButtonOf(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return MouseButton::Left;
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        default: return std::nullopt;
    }
}

// The frame's rows as the surface's pixels: a straight copy for the 32-bit
// formats whose bytes are B, G, R, (A or unused) in memory, a conversion
// otherwise.
void CopyIntoSurface(SDL_Surface* surface, const FrameView& frame) {
    // Copies only the area both share: an 800 x 600 frame on a 640 x 700 surface fills 640 x 600,
    // and the remaining rows keep their old pixels.
    const int width = std::min(frame.width, surface->w);
    const int height = std::min(frame.height, surface->h);
    if (width <= 0 || height <= 0) return;
    // The pixels of a surface that needs locking may be touched only between lock and unlock. If
    // the lock fails, the copy is skipped and the old content stays.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    auto* dst = static_cast<uint8_t*>(surface->pixels);
    const uint32_t format = surface->format->format;
    // SDL's RGB888 is a 32-bit format with an unused top byte, in spite of its name, so four bytes
    // a pixel hold for both formats.
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
        for (int y = 0; y < height; ++y) {
            // Goes row by row because the two pitches may differ and may include padding. The cast
            // to size_t comes before the multiplication so that the offset is not computed in int.
            std::memcpy(dst + static_cast<size_t>(y) * surface->pitch,
                        frame.pixels + static_cast<size_t>(y) * frame.pitchBytes, static_cast<size_t>(width) * 4);
        }
    } else {
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, frame.pixels, frame.pitchBytes, format, dst,
                          surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

// Maps each window call to SDL by window id: the id is looked up anew every time, and an unknown
// one makes the call do nothing or return an empty answer. Start must succeed before other use.
// Input flows from SDL's queue, or from the one event a wait has stashed, through TakeEvent and
// Translate to PollEvent's caller. Wake breaks a wait by pushing an event of its own, which
// Translate swallows.
class SdlWindowBackend final : public WindowBackend {
public:
    SdlWindowBackend() = default;
    // Cursors are freed while the video subsystem is still up. SDL counts subsystem starts, so the
    // quit runs only if Start succeeded and left its count standing.
    ~SdlWindowBackend() override {
        for (auto& [kind, cursor] : cursors_) SDL_FreeCursor(cursor);
        for (SDL_Cursor* cursor : colorCursors_) SDL_FreeCursor(cursor);
        if (isStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Start() {
        // Ctrl-C and SIGTERM keep their usual meaning; closing happens through windows.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The signal hint above has to be set before this call, since SDL installs its handlers
        // while starting up.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "window: SDL video cannot start: %s\n", SDL_GetError());
            return false;
        }
        // SDL_RegisterEvents answers (Uint32)-1 when its range is used up. The subsystem is
        // released here because isStarted_ is still false and the destructor will not do it.
        if (WakeEventType() == static_cast<uint32_t>(-1)) {
            std::fprintf(stderr, "window: no SDL event type left for waking the loop\n");
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        // SDL_TEXTINPUT events, the source of Kind::Text, are sent only while text input is on.
        SDL_StartTextInput();
        isStarted_ = true;
        return true;
    }

    // Returns SDL's own window id, the same number events carry in windowID, so Translate can pass
    // it on unchanged. SDL ids start at 1, which leaves 0 to mean failure.
    NativeWindowId CreateNativeWindow(const NativeWindowParams& params) override {
        uint32_t flags = params.isVisible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        if (params.isBorderless) flags |= SDL_WINDOW_BORDERLESS;
        SDL_Window* window =
            SDL_CreateWindow(params.titleUtf8.c_str(), params.screenRect.left, params.screenRect.top,
                             std::max(params.screenRect.Width(), 1), std::max(params.screenRect.Height(), 1), flags);
        if (window == nullptr) {
            std::fprintf(stderr, "window: SDL refused a window: %s\n", SDL_GetError());
            return 0;
        }
        return SDL_GetWindowID(window);
    }

    void DestroyNativeWindow(NativeWindowId id) override {
        if (SDL_Window* w = SDL_GetWindowFromID(id)) SDL_DestroyWindow(w);
    }

    void ShowNativeWindow(NativeWindowId id, bool isVisible) override {
        if (SDL_Window* w = SDL_GetWindowFromID(id)) isVisible ? SDL_ShowWindow(w) : SDL_HideWindow(w);
    }

    IntSize ClientSize(NativeWindowId id) override {
        IntSize size;
        if (SDL_Window* w = SDL_GetWindowFromID(id)) SDL_GetWindowSize(w, &size.width, &size.height);
        return size;
    }

    IntPoint ClientOrigin(NativeWindowId id) override {
        IntPoint origin;
        if (SDL_Window* w = SDL_GetWindowFromID(id)) SDL_GetWindowPosition(w, &origin.x, &origin.y);
        return origin;
    }

    // The client rectangle grown by the borders. A 640 x 480 client at (100, 130) with borders of
    // 30 on top and 1 elsewhere gives {99, 100, 741, 611}.
    IntRect FrameRect(NativeWindowId id) override {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w == nullptr) return {};
        const IntPoint origin = ClientOrigin(id);
        const IntSize size = ClientSize(id);
        int top = 0, left = 0, bottom = 0, right = 0;
        // Not every video driver can tell the border sizes; the frame then equals the client
        // rectangle.
        if (SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
        return {origin.x - left, origin.y - top, origin.x + size.width + right, origin.y + size.height + bottom};
    }

    bool IsMinimised(NativeWindowId id) override {
        SDL_Window* w = SDL_GetWindowFromID(id);
        return w != nullptr && (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED) != 0;
    }

    bool HasFocus(NativeWindowId id) override {
        SDL_Window* w = SDL_GetWindowFromID(id);
        return w != nullptr && (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS) != 0;
    }

    void Focus(NativeWindowId id) override {
        if (SDL_Window* w = SDL_GetWindowFromID(id)) SDL_RaiseWindow(w);
    }

    // SDL_RaiseWindow both lifts the window and asks for the input focus, so Focus uses the same
    // call.
    void RaiseNativeWindow(NativeWindowId id) override {
        if (SDL_Window* w = SDL_GetWindowFromID(id)) SDL_RaiseWindow(w);
    }

    void FlashNativeWindow(NativeWindowId id) override {
        if (SDL_Window* w = SDL_GetWindowFromID(id)) SDL_FlashWindow(w, SDL_FLASH_BRIEFLY);
    }

    void SetMaximumSize(NativeWindowId id, IntSize size) override {
        if (SDL_Window* w = SDL_GetWindowFromID(id)) SDL_SetWindowMaximumSize(w, size.width, size.height);
    }

    IntRect WorkArea() override {
        SDL_Rect r{};
        // The usable bounds leave out panels and docks. Only if they cannot be had is the full
        // display asked for, and if that fails too the result is a default rectangle. Display 0 is
        // the only one considered.
        if (SDL_GetDisplayUsableBounds(0, &r) != 0 && SDL_GetDisplayBounds(0, &r) != 0) return {};
        return {r.x, r.y, r.x + r.w, r.y + r.h};
    }

    // The inverse of FrameRect: screenRect is the outer frame, while SDL positions and sizes the
    // client. With borders of 30 on top and 1 elsewhere, {99, 100, 741, 611} places a 640 x 480
    // client at (100, 130).
    void PlaceNativeWindow(NativeWindowId id, const IntRect& screenRect) override {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w == nullptr) return;
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
        SDL_SetWindowPosition(w, screenRect.left + left, screenRect.top + top);
        SDL_SetWindowSize(w, screenRect.Width() - left - right, screenRect.Height() - top - bottom);
    }

    void MinimiseNativeWindow(NativeWindowId id) override {
        if (SDL_Window* w = SDL_GetWindowFromID(id)) SDL_MinimizeWindow(w);
    }

    void Present(NativeWindowId id, const FrameView& frame, const std::vector<IntRect>& updateRects) override {
        SDL_Window* w = SDL_GetWindowFromID(id);
        // Fetched on each call and not kept, because SDL replaces the window surface when the
        // window changes size.
        SDL_Surface* surface = w ? SDL_GetWindowSurface(w) : nullptr;
        if (surface == nullptr) return;
        CopyIntoSurface(surface, frame);
        std::vector<SDL_Rect> rects;
        for (const IntRect& r : updateRects) {
            // SDL expects rectangles inside the surface. On a 640 x 480 surface {600, 400, 700,
            // 500} becomes x 600, y 400, 40 wide and 80 high; one wholly outside is left out.
            const IntRect c = r.Intersect({0, 0, surface->w, surface->h});
            if (!c.IsEmpty()) rects.push_back({c.left, c.top, c.Width(), c.Height()});
        }
        // The whole frame is already in the surface, but only these rectangles are pushed to the
        // screen. With none left, nothing is shown.
        if (!rects.empty()) SDL_UpdateWindowSurfaceRects(w, rects.data(), static_cast<int>(rects.size()));
    }

    // Reads back the window surface that Present fills, as tightly packed rows of four bytes a
    // pixel. Both outputs are overwritten before the lock and the conversion, so they count only
    // when the result is true.
    bool ReadPresented(NativeWindowId id, std::vector<uint8_t>& pixels, IntSize& size) override {
        SDL_Window* w = SDL_GetWindowFromID(id);
        SDL_Surface* surface = w ? SDL_GetWindowSurface(w) : nullptr;
        if (surface == nullptr) return false;
        size = {surface->w, surface->h};
        pixels.assign(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h) * 4, 0);
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
        const int result = SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                                             surface->pitch, SDL_PIXELFORMAT_ARGB8888, pixels.data(), surface->w * 4);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        return result == 0;
    }

    // Skips events that Translate rejects, wakes included, so false means the queue ran dry and
    // not that one event was ignored.
    bool PollEvent(BackendEvent& out) override {
        SDL_Event event;
        while (TakeEvent(event)) {
            if (Translate(event, out)) return true;
        }
        return false;
    }

    void WaitForEvent(uint64_t deadlineNs) override {
        // An event is already waiting to be polled; another wait could overwrite it.
        if (stashed_) return;
        // SDL takes -1 as no time limit.
        int timeoutMs = -1;
        if (deadlineNs != kNoDeadline) {
            const uint64_t now = MonotonicNs();
            if (deadlineNs <= now) return;
            // Rounds up to whole milliseconds: 1,500,000 ns left gives 2 ms and 300 ns gives 1 ms.
            // Rounding down would end the wait before the deadline and make a loop spin through
            // the last fraction.
            const uint64_t ms = (deadlineNs - now + 999'999) / 1'000'000;
            timeoutMs = static_cast<int>(std::min<uint64_t>(ms, INT_MAX));
        }
        SDL_Event event;
        // The wait removes the event from SDL's queue, so it is kept for TakeEvent, which hands it
        // out ahead of later ones.
        if (SDL_WaitEventTimeout(&event, timeoutMs) == 1) stashed_ = event;
    }

    void Wake() override {
        // Only the caller that turns the flag from false to true pushes, so ten calls before the
        // next poll queue one event.
        if (wakePending_.exchange(true)) return;  // one wake in flight is enough
        SDL_Event event{};
        event.type = WakeEventType();
        // With a failed push no event will arrive to clear the flag, and every later Wake would
        // return early if it stayed set.
        if (SDL_PushEvent(&event) != 1) wakePending_ = false;
    }

    void CaptureMouse(bool isCaptured) override { SDL_CaptureMouse(isCaptured ? SDL_TRUE : SDL_FALSE); }

    IntPoint GlobalMousePosition() override {
        IntPoint p;
        SDL_GetGlobalMouseState(&p.x, &p.y);
        return p;
    }

    void SetMouseRect(NativeWindowId id, const IntRect* clientRect) override {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w == nullptr) return;
        // Null and an empty rectangle both lift the confinement.
        if (clientRect == nullptr || clientRect->IsEmpty()) {
            SDL_SetWindowMouseRect(w, nullptr);
        } else {
            const SDL_Rect r{clientRect->left, clientRect->top, clientRect->Width(), clientRect->Height()};
            SDL_SetWindowMouseRect(w, &r);
        }
    }

    std::optional<IntRect> MouseRect(NativeWindowId id) override {
        SDL_Window* w = SDL_GetWindowFromID(id);
        const SDL_Rect* r = w ? SDL_GetWindowMouseRect(w) : nullptr;
        if (r == nullptr) return std::nullopt;
        return IntRect{r->x, r->y, r->x + r->w, r->y + r->h};
    }

    // One cursor per kind, made on first request and shared afterwards. Kinds other than Hand and
    // Wait get the arrow. A failure is not stored, so the next request tries again.
    void* CreateSystemCursor(SystemCursor kind) override {
        auto it = cursors_.find(kind);
        if (it != cursors_.end()) return it->second;
        SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
        if (kind == SystemCursor::Hand) id = SDL_SYSTEM_CURSOR_HAND;
        if (kind == SystemCursor::Wait) id = SDL_SYSTEM_CURSOR_WAIT;
        SDL_Cursor* cursor = SDL_CreateSystemCursor(id);
        if (cursor != nullptr) cursors_[kind] = cursor;
        return cursor;
    }

    void* CreateColorCursor(const CursorImage& image) override {
        // SDL reads the pixels through a bare pointer with no length, so the count must match
        // exactly: 32 x 32 needs 1024 words.
        if (image.width <= 0 || image.height <= 0 ||
            image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
            return nullptr;
        }
        // 0xAARRGGBB words in memory are SDL's ARGB8888; SDL copies them into the cursor.
        std::vector<uint32_t> pixels = image.pixels;
        // The surface borrows this memory, so the vector has to outlive it. SDL also wants a
        // non-const pointer, which the const image cannot give.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), image.width, image.height, 32,
                                                                  image.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (surface == nullptr) return nullptr;
        SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image.hotX, image.hotY);
        SDL_FreeSurface(surface);
        if (cursor != nullptr) colorCursors_.push_back(cursor);
        return cursor;
    }

    // The backend keeps its cursors until it goes: SDL may still show one.
    void FreeCursor(void*) override {}

    void SetCursorShape(void* native) override {
        // A null handle, as a failed creation returns, leaves the current shape in place.
        if (native != nullptr) SDL_SetCursor(static_cast<SDL_Cursor*>(native));
    }

    void ShowCursor(bool isShown) override { SDL_ShowCursor(isShown ? SDL_ENABLE : SDL_DISABLE); }

private:
    bool TakeEvent(SDL_Event& event) {
        if (stashed_) {
            event = *stashed_;
            stashed_.reset();
            return true;
        }
        return SDL_PollEvent(&event) == 1;
    }

    // Returns true if `out` holds an event for the loop. On false the event is used up and `out`
    // may be partly filled.
    bool Translate(const SDL_Event& e, BackendEvent& out) {
        using Kind = BackendEvent::Kind;
        out = BackendEvent{};
        // The wake type is known only at run time, so it cannot be a case label.
        if (e.type == WakeEventType()) {
            // Cleared as the wake leaves the queue, so a Wake from here on pushes a new event.
            wakePending_ = false;
            return false;
        }
        switch (e.type) {
            case SDL_MOUSEMOTION:
                out.kind = Kind::MouseMove;
                out.window = e.motion.windowID;
                out.x = e.motion.x;
                out.y = e.motion.y;
                // SDL's mouse events carry no modifiers, so the keyboard state at the time of
                // translation is used. Key events bring their own.
                out.modifiers = Modifiers(static_cast<uint16_t>(SDL_GetModState()));
                return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const std::optional<MouseButton> button = ButtonOf(e.button.button);
                if (!button) return false;
                out.kind = e.type == SDL_MOUSEBUTTONDOWN ? Kind::ButtonDown : Kind::ButtonUp;
                out.window = e.button.windowID;
                out.button = *button;
                out.x = e.button.x;
                out.y = e.button.y;
                out.modifiers = Modifiers(static_cast<uint16_t>(SDL_GetModState()));
                return true;
            }
            case SDL_MOUSEWHEEL:
                out.kind = Kind::Wheel;
                out.window = e.wheel.windowID;
                // With a flipped wheel direction SDL reports the opposite sign; a y of -1 then
                // becomes 1 step.
                out.wheelSteps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                out.x = e.wheel.mouseX;
                out.y = e.wheel.mouseY;
                out.modifiers = Modifiers(static_cast<uint16_t>(SDL_GetModState()));
                return true;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                out.kind = e.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp;
                out.window = e.key.windowID;
                out.virtualKey = VirtualKeyFromSdlKeycode(e.key.keysym.sym);
                out.isRepeat = e.key.repeat != 0;
                out.modifiers = Modifiers(e.key.keysym.mod);
                // A key without a virtual key code is dropped, both on press and on release.
                return out.virtualKey != 0;
            case SDL_TEXTINPUT:
                out.kind = Kind::Text;
                out.window = e.text.windowID;
                out.text.assign(e.text.text, strnlen(e.text.text, sizeof e.text.text));
                return true;
            case SDL_WINDOWEVENT: return TranslateWindowEvent(e.window, out);
            default: return false;
        }
    }

    bool TranslateWindowEvent(const SDL_WindowEvent& e, BackendEvent& out) {
        using Kind = BackendEvent::Kind;
        out.window = e.windowID;
        switch (e.event) {
            // SDL sends this for every size change, including one made through SDL_SetWindowSize,
            // so PlaceNativeWindow's resizes reach the loop as well.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                out.kind = Kind::Resized;
                out.x = e.data1;
                out.y = e.data2;
                return true;
            case SDL_WINDOWEVENT_MINIMIZED: out.kind = Kind::Minimised; return true;
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESTORED: {
                out.kind = e.event == SDL_WINDOWEVENT_MAXIMIZED ? Kind::Maximised : Kind::Restored;
                // These two events carry no size, so the current one is asked for.
                const IntSize size = ClientSize(e.windowID);
                out.x = size.width;
                out.y = size.height;
                return true;
            }
            case SDL_WINDOWEVENT_EXPOSED: out.kind = Kind::Exposed; return true;
            case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = Kind::FocusLost; return true;
            case SDL_WINDOWEVENT_CLOSE: out.kind = Kind::CloseRequested; return true;
            default: return false;
        }
    }

    bool isStarted_ = false;
    std::optional<SDL_Event> stashed_;  // taken by a wait, handed out by the next poll
    // True from a successful Wake until Translate takes its event; atomic because other threads
    // may call Wake.
    std::atomic<bool> wakePending_{false};
    // Owned here and freed in the destructor; callers hold the bare pointers as handles.
    std::map<SystemCursor, SDL_Cursor*> cursors_;
    std::vector<SDL_Cursor*> colorCursors_;
};

}  // namespace

// Gives null when SDL cannot start. The failed backend is destroyed on return, with isStarted_
// still false, so it does not quit the subsystem a second time.
std::unique_ptr<WindowBackend> CreateSdlWindowBackend() {
    auto backend = std::make_unique<SdlWindowBackend>();
    if (!backend->Start()) return nullptr;
    return backend;
}

}  // namespace platform
