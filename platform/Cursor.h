#pragma once
// The mouse pointer of the loop's windows, in place of the Windows cursor
// calls: capture, the global position, confinement (ClipCursor and its read
// back), the arrow and hand shapes, and showing and hiding with a display
// count as ShowCursor keeps it (shown while the count is not negative).
//
// Thread rule: loop thread only.
#include <map>
#include <optional>
#include <string>

#include "platform/WindowBackend.h"
#include "platform/WindowGeometry.h"

namespace platform {

class Window;

// A cursor shape owned by the Cursor; callers hold it as a handle.
struct CursorShape {
    SystemCursor kind;  // Arrow for a shape from a cursor file
    void* native;       // the backend's cursor, may be null
};

class Cursor {
public:
    explicit Cursor(WindowBackend& backend);  // the backend is not owned
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Mouse input keeps going to the window while the pointer is outside it.
    void SetCapture(Window& window);
    void ReleaseCapture();
    Window* CaptureWindow() const { return captureWindow_; }

    // Screen pixels.
    IntPoint Position();

    // Keeps the pointer inside a screen rectangle of the window; null frees it.
    void Confine(Window& window, const IntRect* screenRect);
    // The confining screen rectangle, none when the pointer is free.
    std::optional<IntRect> ConfinedRect();

    const CursorShape* SystemShape(SystemCursor kind);
    // The colour shape of a cursor file (".cur", or an ".ani"'s first frame)
    // at a native path, made once per path; null when the file cannot be read,
    // is no cursor, or the backend refuses it (nothing is kept then).
    const CursorShape* FileShape(const std::string& nativePath);
    // Sets the pointer's shape (null keeps what is shown) and returns the previous one.
    const CursorShape* SetShape(const CursorShape* shape);
    const CursorShape* Shape() const { return shape_; }

    // The busy shape while at least one wait is open (waits nest); the shape
    // shown before the first wait comes back when the last one ends.
    void BeginWait();
    void EndWait();
    int OpenWaits() const { return openWaits_; }

    // One step of the display count; returns the new count.
    int Show(bool isShown);
    int DisplayCount() const { return displayCount_; }

    // The window is going: drop its capture and confinement.
    void ForgetWindow(Window& window);

private:
    WindowBackend& backend_;
    Window* captureWindow_ = nullptr;   // not owned
    Window* confinedWindow_ = nullptr;  // not owned
    std::map<SystemCursor, CursorShape> shapes_;
    std::map<std::string, CursorShape> fileShapes_;  // by native path
    const CursorShape* shape_ = nullptr;
    int displayCount_ = 0;
    int openWaits_ = 0;
    const CursorShape* shapeBeforeWait_ = nullptr;
};

}  // namespace platform
