#pragma once
// Turns one window's raw input events into its window messages: the key-flag
// word of mouse messages, double clicks by our own rule, the key data of key
// messages and GBK bytes for typed text. Both backends feed it, so the null
// backend's scripted input gives exactly the messages real input gives.
//
// Not thread-safe: one translator per window, used on the loop's thread.
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/WindowBackend.h"

namespace platform {

struct WindowMessageOut {
    uint32_t id = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
    friend bool operator==(const WindowMessageOut&, const WindowMessageOut&) = default;
};

struct InputContext {
    uintptr_t windowHandle = 0;      // wparam of WM_SETCURSOR
    bool wantsDoubleClicks = false;  // the window's class asks for double-click messages
    bool isCaptured = false;         // no WM_SETCURSOR while the mouse is captured
    IntPoint clientOrigin;           // turns the wheel's point into screen pixels
    uint32_t nowMs = 0;              // tick of the event, for double clicks
};

class InputTranslator {
public:
    // A second press of the same button is a double click when it comes less
    // than this long after the first and less than half the box's side away
    // from it on each axis (a 4 x 4 box centred on the first press).
    static constexpr uint32_t kDoubleClickMs = 500;
    static constexpr int kDoubleClickBoxPx = 4;

    // Appends the messages for the event; events that are not input add none.
    void Translate(const BackendEvent& event, const InputContext& context, std::vector<WindowMessageOut>& out);

    // Forgets held buttons and keys and the last press (the window lost focus).
    void Reset();

private:
    struct Press {
        uint32_t timeMs;
        IntPoint point;
        MouseButton button;
    };

    uint32_t KeyFlagWord(uint32_t modifiers) const;
    bool IsDoubleClick(const BackendEvent& event, uint32_t nowMs) const;

    uint32_t heldButtons_ = 0;  // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON
    std::bitset<256> keysDown_;
    std::optional<Press> lastPress_;  // the press a next one may pair with
};

}  // namespace platform
