#pragma once
// The window backend of the tests: no display. Windows are records whose
// rectangle, minimised state and focus a test sets; input is scripted as raw
// events; capture, confinement, cursor and message-box calls are recorded in
// one call log; a presented frame is kept in memory with the rectangles each
// present showed.
//
// Thread rule: loop thread only, except Wake (and so posting to the loop).
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/WindowBackend.h"

namespace platform {

class NullWindowBackend final : public WindowBackend {
public:
    struct NullWindow {
        NativeWindowParams params;
        IntRect clientRect;  // on the screen
        IntRect frameRect;   // on the screen, frame included (the client's own for a borderless window)
        bool isMinimised = false;
        bool isVisible = false;
        IntSize presentedSize;                           // the client size at the last present
        std::vector<uint8_t> presented;                  // B, G, R, A rows of that size
        std::vector<std::vector<IntRect>> presentCalls;  // the rectangles shown by each present
        std::optional<IntRect> mouseRect;                // client pixels
        IntSize maximumSize;                             // empty: no limit
    };

    // A colour cursor as the backend was given it.
    struct ColorCursor {
        int width = 0;
        int height = 0;
        int hotX = 0;
        int hotY = 0;
        std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows from the top
    };

    NullWindowBackend() = default;

    // The test's view and settings.
    NullWindow* Find(NativeWindowId id);
    const std::vector<std::string>& Calls() const { return calls_; }
    const std::deque<ColorCursor>& ColorCursors() const { return colorCursors_; }
    void ClearCalls() { calls_.clear(); }
    void SetMousePosition(IntPoint screen) { mouse_ = screen; }
    // Moves the window; the client keeps its offset inside the frame. No event.
    void SetWindowRect(NativeWindowId id, const IntRect& clientRect);
    void SetMinimised(NativeWindowId id, bool isMinimised);
    void SetFocusWindow(NativeWindowId id) { focus_ = id; }
    // What WorkArea answers (1280 x 800 at the origin unless set).
    void SetWorkArea(const IntRect& area) { workArea_ = area; }
    // A handler recording each message box in the call log, answering `answer`.
    MessageBoxHandler RecordingMessageBoxHandler(int answer);

    // Scripted input, taken by the loop in order.
    void Push(BackendEvent event);
    void MoveMouse(NativeWindowId id, int x, int y, uint32_t modifiers = 0);
    void Press(NativeWindowId id, MouseButton button, int x, int y, uint32_t modifiers = 0);
    void Release(NativeWindowId id, MouseButton button, int x, int y, uint32_t modifiers = 0);
    void Wheel(NativeWindowId id, int x, int y, int steps);
    void KeyDown(NativeWindowId id, uint16_t virtualKey, bool isRepeat = false);
    void KeyUp(NativeWindowId id, uint16_t virtualKey);
    void Type(NativeWindowId id, std::string utf8);
    void LoseFocus(NativeWindowId id);
    // Changes the client size as the system would, then queues the event.
    void Resize(NativeWindowId id, int width, int height);
    void Minimise(NativeWindowId id);
    void Restore(NativeWindowId id);
    void RequestClose(NativeWindowId id);

    NativeWindowId CreateNativeWindow(const NativeWindowParams& params) override;
    void DestroyNativeWindow(NativeWindowId id) override;
    void ShowNativeWindow(NativeWindowId id, bool isVisible) override;
    IntSize ClientSize(NativeWindowId id) override;
    IntPoint ClientOrigin(NativeWindowId id) override;
    IntRect FrameRect(NativeWindowId id) override;
    bool IsMinimised(NativeWindowId id) override;
    bool HasFocus(NativeWindowId id) override { return focus_ == id && id != 0; }
    void Focus(NativeWindowId id) override;
    void FlashNativeWindow(NativeWindowId id) override;
    // Logged as "raise ID"; the window takes the focus.
    void RaiseNativeWindow(NativeWindowId id) override;
    void SetMaximumSize(NativeWindowId id, IntSize size) override;
    IntRect WorkArea() override { return workArea_; }
    // Logged as "place ID L T R B" and "minimise ID"; a new size queues the
    // resize event, a minimise the minimised event, as the system would.
    void PlaceNativeWindow(NativeWindowId id, const IntRect& screenRect) override;
    void MinimiseNativeWindow(NativeWindowId id) override;
    void Present(NativeWindowId id, const FrameView& frame, const std::vector<IntRect>& updateRects) override;
    bool ReadPresented(NativeWindowId id, std::vector<uint8_t>& pixels, IntSize& size) override;
    bool PollEvent(BackendEvent& out) override;
    void WaitForEvent(uint64_t deadlineNs) override;
    void Wake() override;
    void CaptureMouse(bool isCaptured) override;
    IntPoint GlobalMousePosition() override { return mouse_; }
    void SetMouseRect(NativeWindowId id, const IntRect* clientRect) override;
    std::optional<IntRect> MouseRect(NativeWindowId id) override;
    void* CreateSystemCursor(SystemCursor kind) override;
    void* CreateColorCursor(const CursorImage& image) override;
    void FreeCursor(void* native) override;
    void SetCursorShape(void* native) override;
    void ShowCursor(bool isShown) override;

private:
    void Log(std::string line) { calls_.push_back(std::move(line)); }

    std::map<NativeWindowId, NullWindow> windows_;
    NativeWindowId nextId_ = 1;
    NativeWindowId focus_ = 0;
    IntPoint mouse_;
    IntRect workArea_{0, 0, 1280, 800};
    std::vector<std::string> calls_;
    std::deque<BackendEvent> events_;
    std::map<SystemCursor, int> cursors_;   // shapes handed out; their address is the handle
    std::deque<ColorCursor> colorCursors_;  // in order; their address is the handle

    std::mutex wakeMutex_;
    std::condition_variable wakeChanged_;
    bool isWoken_ = false;  // guarded by wakeMutex_
};

}  // namespace platform
