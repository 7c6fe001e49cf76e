/*
 * Turns backend input events into Windows-style window messages, appended to the caller's list in
 * the order a window should receive them. Held buttons, held keys and the last press are kept
 * between calls, since the messages carry flags and double clicks that one event cannot tell.
 * Events must therefore arrive in the order they happened. Losing focus clears this state.
 */
#include "platform/InputTranslator.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Gbk.h"
#include "platform/WindowMessages.h"

namespace platform {
namespace {

uint32_t ButtonBit(MouseButton button) {
    switch (button) {
        case MouseButton::Left: return MK_LBUTTON;
        case MouseButton::Right: return MK_RBUTTON;
        case MouseButton::Middle: return MK_MBUTTON;
    }
    return 0;
}

// WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN; up is +1, double click +2.
uint32_t DownMessage(MouseButton button) {
    switch (button) {
        case MouseButton::Left: return WM_LBUTTONDOWN;
        case MouseButton::Right: return WM_RBUTTONDOWN;
        case MouseButton::Middle: return WM_MBUTTONDOWN;
    }
    return WM_LBUTTONDOWN;
}

}  // namespace

// Translate updates heldButtons_ before calling this, so a button's down message includes its own
// bit and its up message does not.
uint32_t InputTranslator::KeyFlagWord(uint32_t modifiers) const {
    uint32_t flags = heldButtons_;
    if (modifiers & kModShift) flags |= MK_SHIFT;
    if (modifiers & kModControl) flags |= MK_CONTROL;
    return flags;
}

bool InputTranslator::IsDoubleClick(const BackendEvent& event, uint32_t nowMs) const {
    if (!lastPress_ || lastPress_->button != event.button) return false;
    // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10
    // is 32 ms.
    if (nowMs - lastPress_->timeMs >= kDoubleClickMs) return false;
    constexpr int half = kDoubleClickBoxPx / 2;
    // The limit is strict: with a half of 2, a move of 1 pixel passes and one of 2 does not.
    return std::abs(event.x - lastPress_->point.x) < half && std::abs(event.y - lastPress_->point.y) < half;
}

void InputTranslator::Translate(const BackendEvent& event, const InputContext& context,
                                std::vector<WindowMessageOut>& out) {
    using Kind = BackendEvent::Kind;
    const intptr_t point = MakeLparam(event.x, event.y);
    auto setCursor = [&](uint32_t message) {
        // While the mouse is captured, no WM_SETCURSOR goes out.
        if (!context.isCaptured) {
            out.push_back({WM_SETCURSOR, context.windowHandle, MakeLparam(HTCLIENT, static_cast<int>(message))});
        }
    };
    switch (event.kind) {
        case Kind::MouseMove:
            setCursor(WM_MOUSEMOVE);
            out.push_back({WM_MOUSEMOVE, KeyFlagWord(event.modifiers), point});
            break;
        case Kind::ButtonDown: {
            heldButtons_ |= ButtonBit(event.button);
            uint32_t message = DownMessage(event.button);
            if (context.wantsDoubleClicks && IsDoubleClick(event, context.nowMs)) {
                // For a window that wants double clicks, three quick presses give down, double
                // click, down.
                message += 2;
                lastPress_.reset();  // a third quick press starts a new pair
            } else {
                // A press that comes too late or too far away becomes the first of a new pair.
                lastPress_ = Press{context.nowMs, {event.x, event.y}, event.button};
            }
            setCursor(message);
            out.push_back({message, KeyFlagWord(event.modifiers), point});
            break;
        }
        case Kind::ButtonUp:
            heldButtons_ &= ~ButtonBit(event.button);
            out.push_back({DownMessage(event.button) + 1, KeyFlagWord(event.modifiers), point});
            break;
        case Kind::Wheel: {
            if (event.wheelSteps == 0) break;
            // The delta travels in a signed 16-bit half of wParam; 300 steps would be 36000 and
            // are held at 32767.
            const int delta = std::clamp(event.wheelSteps * WHEEL_DELTA, -32768, 32767);
            // The wheel message carries screen coordinates, unlike the other mouse messages, so
            // the client origin is added.
            out.push_back({WM_MOUSEWHEEL, MakeWparam(static_cast<int>(KeyFlagWord(event.modifiers)), delta),
                           MakeLparam(event.x + context.clientOrigin.x, event.y + context.clientOrigin.y)});
            break;
        }
        case Kind::KeyDown: {
            // 0 means no virtual key, and the upper bound keeps the index within keysDown_.
            if (event.virtualKey == 0 || event.virtualKey > 0xFF) break;
            // Read before the bit is set, or a first press would look like a repeat.
            const bool wasDown = event.isRepeat || keysDown_.test(event.virtualKey);
            keysDown_.set(event.virtualKey);
            const uint32_t data = 1u | (wasDown ? kKeyWasDownBit : 0u);
            out.push_back({WM_KEYDOWN, event.virtualKey, static_cast<intptr_t>(data)});
            break;
        }
        case Kind::KeyUp: {
            if (event.virtualKey == 0 || event.virtualKey > 0xFF) break;
            keysDown_.reset(event.virtualKey);
            // The low 1 is the repeat count; a release is sent with the was-down bit set.
            const uint32_t data = 1u | kKeyWasDownBit | kKeyReleasedBit;
            out.push_back({WM_KEYUP, event.virtualKey, static_cast<intptr_t>(data)});
            break;
        }
        case Kind::Text:
            // A double-byte character goes as two messages, lead byte first;
            // characters GBK lacks are left out.
            for (unsigned char byte : Utf8ToGbk(event.text, Unmappable::Drop)) { out.push_back({WM_CHAR, byte, 1}); }
            break;
        case Kind::FocusLost:
            // Releases that happen while another window has the focus may not arrive here, and
            // stale state would leave keys and buttons held.
            Reset();
            out.push_back({WM_KILLFOCUS, 0, 0});
            break;
        default: break;
    }
}

// Forgets held keys and buttons without sending up messages for them, and drops a half-finished
// double click.
void InputTranslator::Reset() {
    heldButtons_ = 0;
    keysDown_.reset();
    lastPress_.reset();
}

}  // namespace platform
