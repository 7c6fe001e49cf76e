// Raw input to window messages: the translator's rules as tables, the SDL key
// table, and one scripted session that gives the same messages on the null
// backend and through SDL's event queue (dummy driver).
#include "platform/InputTranslator.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/InputKeys.h"
#include "platform/WindowMessages.h"
#include "platform/WindowNull.h"
#include "tests/fixtures/SdlEvents.h"
#include "tests/fixtures/TempDir.h"

namespace platform {
// googletest finds this by argument-dependent lookup, so it has to live in the namespace of the
// type it prints. The stream goes back to decimal at the end because std::hex sticks.
void PrintTo(const WindowMessageOut& m, std::ostream* os) {
    *os << "{0x" << std::hex << m.id << ", 0x" << m.wparam << ", 0x" << m.lparam << std::dec << "}";
}
}  // namespace platform

namespace {

using namespace platform;
using Kind = BackendEvent::Kind;

// Leaves the window unset: the translator tests do not need one, and the session fills it in when
// it pushes the event.
BackendEvent Mouse(Kind kind, int x, int y, MouseButton button = MouseButton::Left, uint32_t mods = 0) {
    BackendEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    e.modifiers = mods;
    return e;
}

// isRepeat stands for the system's own key repeat, as distinct from a second press without a
// release.
BackendEvent Key(Kind kind, uint16_t vk, bool isRepeat = false) {
    BackendEvent e;
    e.kind = kind;
    e.virtualKey = vk;
    e.isRepeat = isRepeat;
    return e;
}

BackendEvent Text(std::string utf8) {
    BackendEvent e;
    e.kind = Kind::Text;
    e.text = std::move(utf8);
    return e;
}

constexpr uintptr_t kHandle = 0x1234;

// Translates one event and returns the messages it caused. The client area's origin is fixed at
// screen point (100, 200). The translator remembers held buttons, held keys and the last press
// between calls, so the order of the calls within a test matters.
std::vector<WindowMessageOut> Feed(InputTranslator& t, const BackendEvent& e, uint32_t nowMs,
                                   bool wantsDoubleClicks = true, bool isCaptured = false) {
    InputContext context{kHandle, wantsDoubleClicks, isCaptured, {100, 200}, nowMs};
    std::vector<WindowMessageOut> out;
    t.Translate(e, context, out);
    return out;
}

TEST(InputTranslator, MouseMessagesCarryThePointAndTheKeyFlagWord) {
    // One translator for the whole test: the flags expected further down depend on the buttons
    // pressed above them.
    InputTranslator t;
    EXPECT_EQ(Feed(t, Mouse(Kind::MouseMove, 5, -3), 0),
              (std::vector<WindowMessageOut>{{WM_SETCURSOR, kHandle, MakeLparam(HTCLIENT, WM_MOUSEMOVE)},
                                             {WM_MOUSEMOVE, 0, MakeLparam(5, -3)}}));
    // -3 is stored as the 16-bit word 0xFFFD and has to be read back with its sign, not as 65533.
    EXPECT_EQ(YFromLparam(MakeLparam(5, -3)), -3);
    // back() skips the WM_SETCURSOR that comes before a press.
    EXPECT_EQ(Feed(t, Mouse(Kind::ButtonDown, 5, 6, MouseButton::Right, kModShift | kModControl), 0).back(),
              (WindowMessageOut{WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT | MK_CONTROL, MakeLparam(5, 6)}));
    // The right button is still down from the line above, so both flags are set.
    EXPECT_EQ(Feed(t, Mouse(Kind::ButtonDown, 5, 6, MouseButton::Left), 0).back().wparam, MK_LBUTTON | MK_RBUTTON);
    // A release no longer holds its own button; no WM_SETCURSOR before it.
    EXPECT_EQ(Feed(t, Mouse(Kind::ButtonUp, 5, 6, MouseButton::Right), 0),
              (std::vector<WindowMessageOut>{{WM_RBUTTONUP, MK_LBUTTON, MakeLparam(5, 6)}}));
    EXPECT_EQ(Feed(t, Mouse(Kind::ButtonDown, 5, 6, MouseButton::Middle), 0).back().id, WM_MBUTTONDOWN);
    EXPECT_EQ(Feed(t, Mouse(Kind::ButtonUp, 5, 6, MouseButton::Middle), 0).back().id, WM_MBUTTONUP);
    // While captured the cursor is the capturer's business: no WM_SETCURSOR.
    EXPECT_EQ(Feed(t, Mouse(Kind::MouseMove, 1, 1), 0, true, true).size(), 1u);
}

TEST(InputTranslator, TheWheelGives120PerStepAtTheScreenPoint) {
    InputTranslator t;
    BackendEvent wheel = Mouse(Kind::Wheel, 7, 8);
    wheel.wheelSteps = -2;
    const auto out = Feed(t, wheel, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].id, WM_MOUSEWHEEL);
    // Two steps of 120 each, negative because the wheel turned the other way.
    EXPECT_EQ(WheelDeltaFromWparam(out[0].wparam), -240);
    EXPECT_EQ(LowWord(out[0].wparam), 0);
    // Unlike the other mouse messages, the wheel carries screen coordinates: 100 + 7 and 200 + 8.
    EXPECT_EQ(XFromLparam(out[0].lparam), 107);
    EXPECT_EQ(YFromLparam(out[0].lparam), 208);
    // An event without a whole step gives no message at all.
    wheel.wheelSteps = 0;
    EXPECT_TRUE(Feed(t, wheel, 0).empty());
}

TEST(InputTranslator, DoubleClicksFollowOurOwnRule) {
    struct Case {
        const char* label;
        MouseButton first;
        MouseButton second;
        // Counted from the first press at 1000, not from its release at 1050. The limit is
        // exclusive: 499 still pairs, 500 does not.
        uint32_t secondAtMs;
        // Offset of the second press from (50, 50). One pixel either way pairs, two do not.
        int dx, dy;
        bool wantsDoubleClicks;
        uint32_t expected;
    };
    constexpr MouseButton L = MouseButton::Left, R = MouseButton::Right;
    const Case cases[] = {
        {"same point 300 ms later", L, L, 300, 0, 0, true, WM_LBUTTONDBLCLK},
        {"499 ms later", L, L, 499, 0, 0, true, WM_LBUTTONDBLCLK},
        {"500 ms later", L, L, 500, 0, 0, true, WM_LBUTTONDOWN},
        {"1 px off both ways", L, L, 100, 1, -1, true, WM_LBUTTONDBLCLK},
        {"2 px off: outside the 4 x 4 box", L, L, 100, 2, 0, true, WM_LBUTTONDOWN},
        {"-2 px off vertically", L, L, 100, 0, -2, true, WM_LBUTTONDOWN},
        {"the other button", L, R, 100, 0, 0, true, WM_RBUTTONDOWN},
        {"right after right", R, R, 100, 0, 0, true, WM_RBUTTONDBLCLK},
        {"a class without double clicks", L, L, 100, 0, 0, false, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new translator for each case, so that no press carries over from the row before.
        InputTranslator t;
        Feed(t, Mouse(Kind::ButtonDown, 50, 50, c.first), 1000, c.wantsDoubleClicks);
        Feed(t, Mouse(Kind::ButtonUp, 50, 50, c.first), 1050, c.wantsDoubleClicks);
        const auto out =
            Feed(t, Mouse(Kind::ButtonDown, 50 + c.dx, 50 + c.dy, c.second), 1000 + c.secondAtMs, c.wantsDoubleClicks);
        EXPECT_EQ(out.back().id, c.expected);
    }
}

TEST(InputTranslator, AThirdQuickPressIsASinglePressAgainAndFocusLossForgetsThePress) {
    InputTranslator t;
    Feed(t, Mouse(Kind::ButtonDown, 9, 9), 100);
    Feed(t, Mouse(Kind::ButtonUp, 9, 9), 110);
    // This press completes the pair and also ends it: the one at 300 comes just as quickly but
    // starts a new pair.
    EXPECT_EQ(Feed(t, Mouse(Kind::ButtonDown, 9, 9), 200).back().id, WM_LBUTTONDBLCLK);
    Feed(t, Mouse(Kind::ButtonUp, 9, 9), 210);
    EXPECT_EQ(Feed(t, Mouse(Kind::ButtonDown, 9, 9), 300).back().id, WM_LBUTTONDOWN);
    BackendEvent lost;
    lost.kind = Kind::FocusLost;
    // The left button is still down here, yet losing the focus sends no button-up message.
    EXPECT_EQ(Feed(t, lost, 310), (std::vector<WindowMessageOut>{{WM_KILLFOCUS, 0, 0}}));
    // Only 20 ms after the previous press at the same point: without the focus loss it would be a
    // double click.
    EXPECT_EQ(Feed(t, Mouse(Kind::ButtonDown, 9, 9), 320).back(),
              (WindowMessageOut{WM_LBUTTONDOWN, MK_LBUTTON, MakeLparam(9, 9)}));
}

// In the lparam the low word is the repeat count, bit 30 says the key was down before, and bit 31
// marks a release.
TEST(InputTranslator, KeyDataHoldsRepeatCountPreviousStateAndTransition) {
    InputTranslator t;
    const auto first = Feed(t, Key(Kind::KeyDown, 'A'), 0);
    // Not flagged as a repeat, but the translator remembers that the key is down and sets bit 30
    // itself.
    const auto held = Feed(t, Key(Kind::KeyDown, 'A'), 0);              // down again without an up
    // The reverse case: this key was never seen going down, and the repeat flag alone sets bit 30.
    const auto repeat = Feed(t, Key(Kind::KeyDown, VK_LEFT, true), 0);  // the system's repeat
    const auto up = Feed(t, Key(Kind::KeyUp, 'A'), 0);
    const auto again = Feed(t, Key(Kind::KeyDown, 'A'), 0);
    EXPECT_EQ(first, (std::vector<WindowMessageOut>{{WM_KEYDOWN, 'A', 1}}));
    EXPECT_EQ(held, (std::vector<WindowMessageOut>{{WM_KEYDOWN, 'A', 1 | (1 << 30)}}));
    EXPECT_EQ(repeat[0].lparam, 1 | (1 << 30));
    // Bits 31 and 30 plus a count of 1. The cast starts from an unsigned value, so a 64-bit lparam
    // is not sign-extended.
    EXPECT_EQ(up, (std::vector<WindowMessageOut>{{WM_KEYUP, 'A', static_cast<intptr_t>(0xC0000001u)}}));
    EXPECT_EQ(KeyFlags(up[0].lparam), 0xC000u);
    EXPECT_EQ(KeyRepeatCount(up[0].lparam), 1u);
    EXPECT_EQ(again[0].lparam, 1);
    // Virtual key 0 is what the SDL table returns for keys it does not map, so such keys stay
    // silent.
    EXPECT_TRUE(Feed(t, Key(Kind::KeyDown, 0), 0).empty());
}

TEST(InputTranslator, TextBecomesOneCharMessagePerGbkByte) {
    struct Case {
        const char* label;
        std::string utf8;
        // Byte values from 0 to 255: 0xD6 has to arrive as 0xD6, not as the sign-extended value a
        // signed char would give.
        std::vector<uintptr_t> bytes;
    };
    const Case cases[] = {
        {"a letter", "a", {'a'}},
        {"one Chinese character, lead then trail", "\xE4\xB8\xAD", {0xD6, 0xD0}},
        {"mixed", "a\xE4\xB8\xAD!", {'a', 0xD6, 0xD0, '!'}},
        {"a character GBK lacks is dropped",
         "\xF0\x9F\x98\x80"
         "b",
         {'b'}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        InputTranslator t;
        std::vector<uintptr_t> bytes;
        for (const WindowMessageOut& m : Feed(t, Text(c.utf8), 0)) {
            EXPECT_EQ(m.id, WM_CHAR);
            EXPECT_EQ(m.lparam, 1);
            bytes.push_back(m.wparam);
        }
        EXPECT_EQ(bytes, c.bytes);
    }
}

// The table is many-to-one: main and keypad Enter share a code, and the left Shift and right Ctrl
// keys map to the codes without a side.
TEST(InputKeys, SdlKeycodesMapToVirtualKeys) {
    struct Case {
        SDL_Keycode sdl;
        uint16_t vk;
    };
    const Case cases[] = {
        {SDLK_a, 'A'},
        {SDLK_z, 'Z'},
        {SDLK_0, '0'},
        {SDLK_9, '9'},
        {SDLK_F1, VK_F1},
        {SDLK_F12, VK_F1 + 11},
        {SDLK_F13, VK_F1 + 12},
        {SDLK_RETURN, VK_RETURN},
        {SDLK_KP_ENTER, VK_RETURN},
        {SDLK_ESCAPE, VK_ESCAPE},
        {SDLK_LSHIFT, VK_SHIFT},
        {SDLK_RCTRL, VK_CONTROL},
        {SDLK_LEFT, VK_LEFT},
        {SDLK_DELETE, VK_DELETE},
        {SDLK_KP_5, VK_NUMPAD0 + 5},
        {SDLK_SPACE, VK_SPACE},
        {SDLK_SEMICOLON, VK_OEM_1},
        {SDLK_BACKSLASH, VK_OEM_5},
        {SDLK_UNKNOWN, 0},
        {SDLK_AUDIONEXT, 0},
    };
    for (const Case& c : cases) { EXPECT_EQ(VirtualKeyFromSdlKeycode(c.sdl), c.vk) << SDL_GetKeyName(c.sdl); }
}

// One session of input, pushed either as null-backend events or as SDL
// events, and the window messages it produced (with WM_SETCURSOR's window
// handle written as 1 so that two runs compare).
struct Step {
    BackendEvent event;
    // Applied after the event has been delivered, so it is the gap before the next step.
    uint32_t advanceMsAfter;
};

// Text events stand apart from the key events, and only they lead to WM_CHAR: pressing 'A' alone
// gives none. The focus loss comes last because it makes the translator forget its press.
std::vector<Step> Session() {
    BackendEvent up = Mouse(Kind::Wheel, 30, 40);
    up.wheelSteps = 1;
    BackendEvent down = up;
    down.wheelSteps = -1;
    BackendEvent lost;
    lost.kind = Kind::FocusLost;
    return {
        {Mouse(Kind::MouseMove, 30, 40), 10},
        {Mouse(Kind::ButtonDown, 30, 40), 50},
        {Mouse(Kind::ButtonUp, 30, 40), 250},
        {Mouse(Kind::ButtonDown, 31, 41), 20},  // 300 ms after the first press: a double click
        {Mouse(Kind::ButtonUp, 31, 41), 20},
        {Mouse(Kind::ButtonDown, 31, 41), 20},  // the third press is single again
        {Mouse(Kind::ButtonUp, 31, 41), 20},
        {Mouse(Kind::ButtonDown, 60, 60, MouseButton::Right), 10},
        {Mouse(Kind::ButtonUp, 60, 60, MouseButton::Right), 10},
        {up, 0},
        {down, 0},
        {Key(Kind::KeyDown, 'A'), 0},
        {Key(Kind::KeyDown, 'A', true), 0},
        {Text("a"), 0},
        {Key(Kind::KeyUp, 'A'), 0},
        {Text("\xE4\xB8\xAD"), 0},
        {lost, 0},
    };
}

using Trace = std::vector<WindowMessageOut>;

// Runs the session on a loop; push(event, window) queues one event.
Trace RunSession(EventLoop& loop, testing_support::ScopedManualClock& clock,
                 const std::function<void(const BackendEvent&, Window&)>& push) {
    Trace trace;
    WindowCreateInfo info;
    // A popup has no frame, so the client origin is the window's own corner. That is why the wheel
    // at (30, 40) is expected at (130, 240).
    info.style = WS_POPUP | WS_VISIBLE;
    info.rect = {100, 200, 420, 440};
    info.wantsDoubleClicks = true;
    auto window = loop.CreateWindow(info, [&](Window& w, Message& m) -> intptr_t {
        // Handles differ from run to run, so only whether the message names this window is kept.
        // Of the rest, the trace takes WM_KILLFOCUS and the ids from WM_KEYDOWN up, where the
        // keyboard and mouse messages lie; other window messages may differ between backends and
        // would spoil the comparison.
        if (m.id == WM_SETCURSOR)
            trace.push_back({m.id, m.wparam == reinterpret_cast<uintptr_t>(&w) ? 1u : 0u, m.lparam});
        else if (m.id >= WM_KEYDOWN || m.id == WM_KILLFOCUS)
            trace.push_back({m.id, m.wparam, m.lparam});
        return DefaultWindowProc(w, m);
    });
    EXPECT_TRUE(window);
    loop.RunOnce(EventLoop::Wait::Never);  // whatever the system says about a new window
    trace.clear();
    for (const Step& step : Session()) {
        push(step.event, *window);
        // Each event is handled before the clock moves, so it is translated at its own time.
        // Queuing the whole session first would give all presses the same time and change the
        // double clicks.
        loop.RunOnce(EventLoop::Wait::Never);
        clock->AdvanceMs(step.advanceMsAfter);
    }
    return trace;
}

// PushSdlEvent returns an error text, empty when the event was queued.
void PushSdl(const BackendEvent& e, Window& window) {
    EXPECT_EQ(testing_support::PushSdlEvent(e, window.NativeId()), "");
}

TEST(InputSession, NullBackendAndSdlGiveTheSameMessages) {
    Trace nullTrace;
    {
        testing_support::ScopedManualClock clock;
        MessageQueue queue;
        auto backend = std::make_unique<NullWindowBackend>();
        // Taken before the move below: the loop then owns the backend, and the pointer stays good
        // while the loop lives.
        NullWindowBackend* null = backend.get();
        EventLoop loop(std::move(backend), queue);
        nullTrace = RunSession(loop, clock, [null](const BackendEvent& e, Window& w) {
            // The session's events name no window, and the id exists only once RunSession has
            // created one.
            BackendEvent copy = e;
            copy.window = w.NativeId();
            null->Push(copy);
        });
    }
    Trace sdlTrace;
    {
        // Has to be set before the backend is created, because SDL picks its video driver when
        // video starts. The dummy driver needs no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        testing_support::ScopedManualClock clock;
        MessageQueue queue;
        auto backend = CreateSdlWindowBackend();
        ASSERT_TRUE(backend);
        EventLoop loop(std::move(backend), queue);
        sdlTrace = RunSession(loop, clock, PushSdl);
    }
    const intptr_t at30 = MakeLparam(30, 40);
    const intptr_t at31 = MakeLparam(31, 41);
    const intptr_t at60 = MakeLparam(60, 60);
    // Both traces are compared with this list and not just with each other, so an error common to
    // both backends still fails. WM_SETCURSOR comes before moves and presses, but not before
    // releases or the wheel.
    const Trace expected = {
        {WM_SETCURSOR, 1, MakeLparam(HTCLIENT, WM_MOUSEMOVE)},
        {WM_MOUSEMOVE, 0, at30},
        {WM_SETCURSOR, 1, MakeLparam(HTCLIENT, WM_LBUTTONDOWN)},
        {WM_LBUTTONDOWN, MK_LBUTTON, at30},
        {WM_LBUTTONUP, 0, at30},
        {WM_SETCURSOR, 1, MakeLparam(HTCLIENT, WM_LBUTTONDBLCLK)},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, at31},
        {WM_LBUTTONUP, 0, at31},
        {WM_SETCURSOR, 1, MakeLparam(HTCLIENT, WM_LBUTTONDOWN)},
        {WM_LBUTTONDOWN, MK_LBUTTON, at31},
        {WM_LBUTTONUP, 0, at31},
        {WM_SETCURSOR, 1, MakeLparam(HTCLIENT, WM_RBUTTONDOWN)},
        {WM_RBUTTONDOWN, MK_RBUTTON, at60},
        {WM_RBUTTONUP, 0, at60},
        {WM_MOUSEWHEEL, MakeWparam(0, 120), MakeLparam(130, 240)},
        {WM_MOUSEWHEEL, MakeWparam(0, -120), MakeLparam(130, 240)},
        {WM_KEYDOWN, 'A', 1},
        {WM_KEYDOWN, 'A', 1 | (1 << 30)},
        {WM_CHAR, 'a', 1},
        {WM_KEYUP, 'A', static_cast<intptr_t>(0xC0000001u)},
        {WM_CHAR, 0xD6, 1},
        {WM_CHAR, 0xD0, 1},
        {WM_KILLFOCUS, 0, 0},
    };
    EXPECT_EQ(nullTrace, expected);
    EXPECT_EQ(sdlTrace, expected);
}

}  // namespace
