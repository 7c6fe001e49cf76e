#pragma once
// A small popup of its own display connection, for a thread that is not the
// SDL thread (SDL's video serves the main thread only): an override-redirect
// window centred on the screen, raised above the others, that takes no input
// and shows one 32-bit frame. It stands in for a disabled, system-modal
// dialog whose owner paints it while the main thread blocks.
//
// Thread rule: one thread opens, uses and destroys a popup; different threads
// may each have their own.
#include <memory>

#include "platform/WindowBackend.h"
#include "platform/WindowGeometry.h"

namespace platform {

class PopupWindow {
public:
    // Null when there is no display to open (no DISPLAY, or the server refuses).
    static std::unique_ptr<PopupWindow> Open(IntSize size);
    virtual ~PopupWindow() = default;
    PopupWindow(const PopupWindow&) = delete;
    PopupWindow& operator=(const PopupWindow&) = delete;

    // The display connection's descriptor, for the owner's poll.
    virtual int ConnectionFd() const = 0;
    // Where the popup sits on the screen.
    virtual IntRect ScreenRect() const = 0;
    // Shows the popup above every other window with the frame (copied whole
    // at its top-left), or paints the frame again while it is shown.
    virtual void Show(const FrameView& frame) = 0;
    virtual void Hide() = 0;
    virtual bool IsShown() const = 0;
    // Takes every pending display event; a lost picture is painted again from
    // the last frame.
    virtual void ProcessEvents() = 0;

protected:
    PopupWindow() = default;
};

}  // namespace platform
