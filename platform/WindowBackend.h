#pragma once
// What the window layer asks of the display system, as raw native windows,
// raw events and cursor calls. Two backends answer it: SDL (a real window on
// X11, or SDL's dummy driver without a display) and the null backend of the
// tests (platform/WindowNull.h). Everything above it (message packing, double
// clicks, key data, paint coalescing, timers) is shared, so both backends give
// the same messages for the same events.
//
// Thread rule: only the thread that owns the event loop calls the backend,
// except Wake, which any thread may call.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WindowGeometry.h"

namespace platform {

using NativeWindowId = uint32_t;  // 0: none

struct NativeWindowParams {
    std::string titleUtf8;
    IntRect screenRect;  // the client area on the screen
    bool isBorderless = false;
    bool isVisible = true;
};

enum class MouseButton : uint8_t { Left, Right, Middle };

// Modifier keys held at the time of an event.
inline constexpr uint32_t kModShift = 0x1;
inline constexpr uint32_t kModControl = 0x2;
inline constexpr uint32_t kModAlt = 0x4;

struct BackendEvent {
    enum class Kind : uint8_t {
        MouseMove,   // x, y: client point
        ButtonDown,  // x, y, button
        ButtonUp,    // x, y, button
        Wheel,       // x, y, wheelSteps (positive: away from the user)
        KeyDown,     // virtualKey, isRepeat
        KeyUp,       // virtualKey
        Text,        // text, UTF-8
        FocusLost,
        Resized,  // x, y: the new client width and height
        Minimised,
        Maximised,       // x, y: the client size
        Restored,        // x, y: the client size
        Exposed,         // the window's contents were lost and must be painted again
        CloseRequested,  // the user asked to close the window
    };
    Kind kind = Kind::MouseMove;
    NativeWindowId window = 0;
    int x = 0;
    int y = 0;
    MouseButton button = MouseButton::Left;
    int wheelSteps = 0;
    uint16_t virtualKey = 0;  // 0: a key without a virtual key, dropped
    bool isRepeat = false;    // the system's auto-repeat of a held key
    uint32_t modifiers = 0;   // kMod* bits
    std::string text;
};

enum class SystemCursor : uint8_t { Arrow, Hand, Wait };

struct CursorImage;  // platform/CursorFile.h

// A frame to show: 4-byte pixels B, G, R, A, rows top to bottom.
struct FrameView {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitchBytes = 0;
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;

    // Windows. Create returns 0 when the system refuses.
    virtual NativeWindowId CreateNativeWindow(const NativeWindowParams& params) = 0;
    virtual void DestroyNativeWindow(NativeWindowId id) = 0;
    virtual void ShowNativeWindow(NativeWindowId id, bool isVisible) = 0;
    virtual IntSize ClientSize(NativeWindowId id) = 0;
    // Where the client area's top-left pixel is on the screen.
    virtual IntPoint ClientOrigin(NativeWindowId id) = 0;
    // The whole window on the screen, frame included.
    virtual IntRect FrameRect(NativeWindowId id) = 0;
    virtual bool IsMinimised(NativeWindowId id) = 0;
    virtual bool HasFocus(NativeWindowId id) = 0;
    virtual void Focus(NativeWindowId id) = 0;
    // Draws the user's attention to the window once, briefly (the taskbar
    // entry or frame flashes); nothing else changes.
    virtual void FlashNativeWindow(NativeWindowId id) = 0;
    // Brings the window above the others and gives it the focus, as a
    // program may do for its own window when something needs the user.
    virtual void RaiseNativeWindow(NativeWindowId id) { Focus(id); }
    // The largest client size the user may give the window (maximising
    // included); an empty size lifts the limit.
    virtual void SetMaximumSize(NativeWindowId id, IntSize size) = 0;
    // The part of the main screen that panels and docks leave free.
    virtual IntRect WorkArea() = 0;
    // Moves the window's frame to the screen rectangle's corner and gives
    // the window its size (a borderless window's client is its frame).
    virtual void PlaceNativeWindow(NativeWindowId id, const IntRect& screenRect) = 0;
    virtual void MinimiseNativeWindow(NativeWindowId id) = 0;

    // Copies the frame's overlap with the client area into the window and
    // shows the given client rectangles of it (all of it when none are given).
    virtual void Present(NativeWindowId id, const FrameView& frame, const std::vector<IntRect>& updateRects) = 0;
    // What the window shows now, as B, G, R, A rows (alpha as the system keeps
    // it); false when it cannot be read.
    virtual bool ReadPresented(NativeWindowId id, std::vector<uint8_t>& pixels, IntSize& size) = 0;

    // Events. Poll never waits. Wait returns when an event may be ready, Wake
    // was called, or the current clock reaches deadlineNs (kNoDeadline: none).
    virtual bool PollEvent(BackendEvent& out) = 0;
    virtual void WaitForEvent(uint64_t deadlineNs) = 0;
    virtual void Wake() = 0;  // any thread

    // Mouse and cursor.
    virtual void CaptureMouse(bool isCaptured) = 0;
    virtual IntPoint GlobalMousePosition() = 0;
    // Confines the pointer to a client rectangle of the window; null frees it.
    virtual void SetMouseRect(NativeWindowId id, const IntRect* clientRect) = 0;
    virtual std::optional<IntRect> MouseRect(NativeWindowId id) = 0;
    virtual void* CreateSystemCursor(SystemCursor kind) = 0;  // null when unavailable
    // A colour cursor of the image's pixels with its hot spot; null when refused.
    virtual void* CreateColorCursor(const CursorImage& image) = 0;
    virtual void FreeCursor(void* native) = 0;
    virtual void SetCursorShape(void* native) = 0;
    virtual void ShowCursor(bool isShown) = 0;
};

// The SDL backend; null when SDL's video cannot start (the reason is on stderr).
std::unique_ptr<WindowBackend> CreateSdlWindowBackend();

}  // namespace platform
