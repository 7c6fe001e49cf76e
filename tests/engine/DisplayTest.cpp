// Input scenarios through the whole window: raw events become window
// messages, CZentrixWnd forwards them to the input module and the object
// module delivers the events. Each scenario runs on the null backend and on
// SDL (dummy driver, events pushed with SDL_PushEvent); both traces must
// equal the reviewed golden in tests/fixtures/display/input_<name>.golden.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/InputModule.h"
#include "engine/ObjectModule.h"
#include "engine/ZentrixWnd.h"
#include "platform/EventLoop.h"
#include "platform/MessageQueue.h"
#include "platform/WindowMessages.h"
#include "platform/WindowNull.h"
#include "tests/engine/RecordingMusicWnd.h"
#include "tests/fixtures/SdlEvents.h"
#include "tests/fixtures/TempDir.h"

namespace {

using platform::BackendEvent;
using Kind = platform::BackendEvent::Kind;
using platform::MouseButton;

// Cuts the source path at its last "/engine/": "tests/engine/DisplayTest.cpp" leads to
// "tests/fixtures/display/" plus the name. The path the compiler puts in __FILE__ must therefore
// contain that folder.
std::string FixturePath(const std::string& name) {
    const std::string here = __FILE__;
    return here.substr(0, here.rfind("/engine/")) + "/fixtures/display/" + name;
}

// These names end up in the golden files, so renaming one changes the expected traces. A code
// without a case shows as "?".
const char* EventName(uint32_t code) {
    switch (code) {
        case EVT_MOUSE_ENTER: return "ENTER";
        case EVT_MOUSE_LEAVE: return "LEAVE";
        case EVT_MOUSE_MOVE: return "MOVE";
        case EVT_LBUTTON_DOWN: return "LDOWN";
        case EVT_LBUTTON_UP: return "LUP";
        case EVT_CLICK: return "CLICK";
        case EVT_DRAG: return "DRAG";
        case EVT_RBUTTON_DOWN: return "RDOWN";
        case EVT_RBUTTON_UP: return "RUP";
        case EVT_RCLICK: return "RCLICK";
        case EVT_BUTTON_RELEASED: return "RELEASED";
        case EVT_DBLCLICK: return "DBLCLICK";
        case EVT_MOUSE_REST: return "REST";
        case EVT_MOUSE_WAKE: return "WAKE";
        case EVT_KEY_DOWN: return "KEY_DOWN";
        case EVT_KEY_UP: return "KEY_UP";
        case EVT_CHAR: return "CHAR";
        case EVT_FIRST_CLICK: return "FIRST_CLICK";
        case EVT_INPUT_LOST: return "INPUT_LOST";
        case EVT_WINDOW_ENTER: return "WINDOW_ENTER";
        case EVT_WINDOW_LEAVE: return "WINDOW_LEAVE";
        case EVT_FOCUS_GAINED: return "FOCUS_GAINED";
        case EVT_FOCUS_LOST: return "FOCUS_LOST";
        case EVT_CURSOR_REFRESH: return "CURSOR_REFRESH";
        default: return "?";
    }
}

// Adds one line to the shared trace for each event it receives: engine time, label, event name
// and, for input events, the pointer position with the character bytes or key code. The trace is
// held by reference and must outlive the object.
class Traced : public SceneObject {
public:
    Traced(std::vector<std::string>& trace, std::string label) : trace_(trace), label_(std::move(label)) {}
    int OnEvent(const EngineMessage& m) override {
        std::string line = "t=" + std::to_string(GetCore()->GetTime()) + " " + label_ + " " + EventName(m.code);
        // param2 carries the address of an InputState for input events. For other codes it may
        // hold something else, so the pointer is not followed until IsInputEventCode has agreed.
        const auto* s = reinterpret_cast<const InputState*>(m.param2);
        if (s != nullptr && m.param2 != 0 && IsInputEventCode(m.code)) {
            char text[64];
            std::snprintf(text, sizeof text, " (%d,%d)", s->x, s->y);
            line += text;
            if (m.code == EVT_CHAR) {
                // The casts stop sign extension: a signed char holding 0xD6 would otherwise print
                // as FFFFFFD6. Both bytes are printed, so one-byte and two-byte characters have
                // the same layout.
                std::snprintf(text, sizeof text, " %02X %02X", uint8_t(s->character[0]), uint8_t(s->character[1]));
                line += text;
            }
            if (m.code == EVT_KEY_DOWN || m.code == EVT_KEY_UP) {
                // The state keeps the pressed and the released key in separate fields, so the
                // event code decides which one is read.
                line += " vk=" + std::to_string(m.code == EVT_KEY_DOWN ? s->keyDown : s->keyUp);
            }
        }
        trace_.push_back(line);
        return 1;
    }

private:
    std::vector<std::string>& trace_;
    std::string label_;
};

// A listener, A and B side by side inside the event receiver P, C outside
// every receiver, and (when asked) "object_cursor".
class Scene : public PanelObject {
public:
    Scene(std::vector<std::string>& trace, bool withCursorObject) : trace_(trace), withCursor_(withCursorObject) {}
    // Positions are centres: A spans x from 75 to 125 and B from 175 to 225, which leaves (150,
    // 100) in the gap between them for the drag scenario.
    int OnCreate() override {
        // The listener lies far outside the window with its input off, so the pointer does not hit
        // it. It gets its events through SetInputListener, called in TraceWnd::OnCreate.
        listener = Add("L", -500, -500, 1, 1);
        listener->EnableInput(0);
        Traced* p = Add("P", 300, 400, 10, 10);
        p->SetEventReceiver(1);
        a = Add("A", 100, 100, 50, 50);
        b = Add("B", 200, 100, 50, 50);
        // A and B are attached without link flags, after they have been placed.
        p->AttachChild(a, 0);
        p->AttachChild(b, 0);
        Add("C", 100, 300, 50, 50);
        if (withCursor_) {
            Traced* c = Add("cursor", -600, -600, 1, 1);
            c->EnableInput(0);
            // The label serves the trace; the name is a separate property and has to be set as
            // well.
            c->SetName("object_cursor");
        }
        return 0;
    }
    Traced* Add(const std::string& label, double x, double y, double w, double h) {
        Traced* o = AddObject(std::make_unique<Traced>(trace_, label));
        // Binds every code in the numeric range, both ends included. An event numbered outside it
        // is not bound here, so a new code has to fall inside the range or be bound separately.
        for (uint32_t code = EVT_MOUSE_ENTER; code <= EVT_FOCUS_LOST; ++code) o->BindEventToSelf(code);
        o->SetSize(w, h);
        o->MoveTo(x, y);
        o->Show();
        return o;
    }
    // Null until OnCreate has run. AddObject takes the ownership, so these are borrowed pointers.
    Traced* listener = nullptr;
    Traced* a = nullptr;
    Traced* b = nullptr;

private:
    std::vector<std::string>& trace_;
    bool withCursor_;
};

class TraceWnd : public engine_test::RecordingMusicWnd {
public:
    TraceWnd(platform::EventLoop& loop, std::vector<std::string>& trace, bool withCursor)
        : RecordingMusicWnd(loop), trace_(trace), withCursor_(withCursor) {}
    // Gives null when the module found is not an InputModule, because of the dynamic_cast.
    InputModule* Input() { return dynamic_cast<InputModule*>(GetCore()->FindModule(ZENTRIX_MODULE_INPUT)); }

protected:
    // The raw pointer is taken before the scene is moved into InitEngine. The listener's id can be
    // read only afterwards, since Scene::OnCreate is what creates the listener.
    int OnCreate() override {
        auto scene = std::make_unique<Scene>(trace_, withCursor_);
        Scene* s = scene.get();
        InitEngine(std::move(scene));
        Input()->SetInputListener(s->listener->GetId());
        return 0;
    }

private:
    std::vector<std::string>& trace_;
    bool withCursor_;
};

// One step of a scenario: an event, a wait of some milliseconds (5 ms ticks)
// or an action on the engine.
struct Step {
    // RunScenario handles a step in the order event, action, wait. The builders below fill one of
    // the three and leave the others empty.
    std::optional<BackendEvent> event;
    uint32_t waitMs = 0;
    std::function<void(TraceWnd&)> action;
};

// Leaves the window id unset; RunScenario fills it in once the window exists.
BackendEvent Mouse(Kind kind, int x, int y, MouseButton button = MouseButton::Left) {
    BackendEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    return e;
}
Step Move(int x, int y) { return {Mouse(Kind::MouseMove, x, y), 0, nullptr}; }
Step Press(int x, int y) { return {Mouse(Kind::ButtonDown, x, y), 0, nullptr}; }
Step Release(int x, int y) { return {Mouse(Kind::ButtonUp, x, y), 0, nullptr}; }
Step RightPress(int x, int y) { return {Mouse(Kind::ButtonDown, x, y, MouseButton::Right), 0, nullptr}; }
Step Wait(uint32_t ms) { return {std::nullopt, ms, nullptr}; }
Step Text(std::string utf8) {
    BackendEvent e;
    e.kind = Kind::Text;
    e.text = std::move(utf8);
    return {e, 0, nullptr};
}
// The kind must be KeyDown or KeyUp, as the builder passes it on unchanged.
Step Key(Kind kind, uint16_t vk) {
    BackendEvent e;
    e.kind = kind;
    e.virtualKey = vk;
    return {e, 0, nullptr};
}
Step FocusLost() {
    BackendEvent e;
    e.kind = Kind::FocusLost;
    return {e, 0, nullptr};
}
Step Do(std::function<void(TraceWnd&)> action) { return {std::nullopt, 0, std::move(action)}; }

enum class Backend { Null, Sdl };

// Plays the steps on one backend and returns the trace. Clock, queue, loop and window are new for
// each call, so the two runs of a scenario start alike, and time advances only by the ticks below.
std::vector<std::string> RunScenario(Backend which, const std::vector<Step>& steps, bool withCursor) {
    testing_support::ScopedManualClock clock;
    platform::MessageQueue queue;
    std::unique_ptr<platform::WindowBackend> backend;
    platform::NullWindowBackend* null = nullptr;
    if (which == Backend::Null) {
        auto n = std::make_unique<platform::NullWindowBackend>();
        // Kept because the loop takes the backend over. Being non-null also tells the event code
        // below which backend is in use.
        null = n.get();
        null->SetMousePosition({-50, -50});
        backend = std::move(n);
    } else {
        // Has to come before the backend is created, since SDL picks its video driver when video
        // starts. The last argument replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        backend = platform::CreateSdlWindowBackend();
        if (backend == nullptr) {
            // The ASSERT macros need a function returning void, so the failure is added by hand
            // and an empty trace returned.
            ADD_FAILURE() << "SDL's dummy driver did not start";
            return {};
        }
    }
    platform::EventLoop loop(std::move(backend), queue);
    // Declared outside the block so that the window and its objects, which refer to it, are gone
    // before it is returned.
    std::vector<std::string> trace;
    {
        // Placed away from the origin so the cursor (at 0, 0 under SDL's
        // dummy driver) stays outside it for both backends.
        TraceWnd wnd(loop, trace, withCursor);
        EXPECT_TRUE(wnd.Create("trace", platform::WS_POPUP | platform::WS_VISIBLE, 0, {100, 100, 740, 580}));
        loop.RunOnce(platform::EventLoop::Wait::Never);
        // Drops what creating and showing the window produced; the goldens begin with the first
        // step.
        trace.clear();
        const uint32_t id = wnd.GetWindow()->NativeId();
        // One tick moves the clock 5 ms and then runs the loop once without blocking.
        auto tick = [&]() {
            clock->AdvanceMs(5);
            loop.RunOnce(platform::EventLoop::Wait::Never);
        };
        for (const Step& step : steps) {
            if (step.event) {
                BackendEvent e = *step.event;
                e.window = id;
                if (null != nullptr) {
                    null->Push(e);
                } else {
                    // The answer is an error text, empty on success.
                    const std::string error = testing_support::PushSdlEvent(e, id);
                    EXPECT_EQ(error, "");
                }
                // Runs at an unchanged clock, so events with no Wait between them happen at the
                // same engine time.
                loop.RunOnce(platform::EventLoop::Wait::Never);
            }
            if (step.action) step.action(wnd);
            // Waits are rounded up to whole ticks: 20 ms takes 4 ticks, 12 ms would take 3 and
            // last 15.
            for (uint32_t t = 0; t < step.waitMs; t += 5) tick();
        }
        for (int i = 0; i < 4; ++i) tick();  // deliver what is still posted
        wnd.GetWindow()->Destroy();
    }
    return trace;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// The null backend's trace is compared with the golden, and the SDL trace with the null one, so a
// difference points at either the engine or the backend.
void CheckScenario(const std::string& name, const std::vector<Step>& steps, bool withCursor = false) {
    const std::string nullTrace = Joined(RunScenario(Backend::Null, steps, withCursor));
    const std::string sdlTrace = Joined(RunScenario(Backend::Sdl, steps, withCursor));
    const std::string path = FixturePath("input_" + name + ".golden");
    // With the variable set, the golden is rewritten before it is read, so the first comparison
    // then matches by construction and just the SDL one still tests something. The temporary
    // stream closes at the end of the statement, which puts the text on disk in time.
    if (std::getenv("DISPLAY_WRITE_GOLDENS") != nullptr) std::ofstream(path) << nullTrace;
    std::ifstream in(path);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(nullTrace, golden.str()) << "null backend against " << path;
    EXPECT_EQ(sdlTrace, nullTrace) << "SDL against the null backend";
}

// The module has run by then, so presses carry a time.
const Step kSettle = Wait(150);

// The second click comes 300 ms after the first and the third with no time in between, so a third
// click right after a possible pair is covered. After 600 ms, two more clicks lie one pixel apart.
TEST(DisplayInput, DoubleClicksPairOnceAndOnlyAtTheSamePoint) {
    CheckScenario("double_click", {kSettle, Move(100, 100), Wait(20), Press(100, 100), Release(100, 100), Wait(300),
                                   Press(100, 100), Release(100, 100), Press(100, 100), Release(100, 100), Wait(600),
                                   Press(100, 100), Release(100, 100), Press(101, 100), Release(101, 100), Wait(20)});
}

// Hovers from A to B and back, then presses on A, drags through the gap and releases over B.
TEST(DisplayInput, MovingAndDraggingBetweenObjects) {
    CheckScenario("move_drag", {kSettle, Move(100, 100), Wait(20), Move(200, 100), Wait(20), Move(100, 100),
                                Press(100, 100), Move(150, 100), Move(200, 100), Release(200, 100), Wait(20)});
}

// One plain letter and one character of three UTF-8 bytes are typed, then a click on C follows the
// one on A, to show what happens to the focus.
TEST(DisplayInput, CharactersKeysAndTheFocus) {
    // A is inside the receiver P, so P takes the focus; C is outside every receiver.
    CheckScenario("keys_focus",
                  {kSettle, Move(100, 100), Press(100, 100), Release(100, 100), Wait(20), Key(Kind::KeyDown, 'A'),
                   Text("a"), Key(Kind::KeyUp, 'A'), Text("\xE4\xB8\xAD" /* 中 in UTF-8 */), Wait(20), Move(100, 300),
                   Press(100, 300), Release(100, 300), Wait(20)});
}

// The pointer stays still for 1000 ms, or 200 ticks, long enough for a repeated rest event to show
// up in the trace; a move of one pixel then ends the rest.
TEST(DisplayInput, RestOnceThenWake) {
    CheckScenario("rest_wake", {kSettle, Move(100, 100), Wait(1000), Move(101, 100), Wait(20)});
}

// Two clicks arrive while input is off and one after it is on again, so the golden shows both the
// reduced and the normal delivery.
TEST(DisplayInput, FirstClickWhileInputIsDisabled) {
    CheckScenario("first_click",
                  {kSettle, Move(100, 100), Wait(20),
                   Do([](TraceWnd& w) { w.GetCore()->SendMessage(ZENTRIX_MODULE_INPUT, ZMSG_DISABLE_INPUT); }),
                   Press(100, 100), Release(100, 100), Press(100, 100), Release(100, 100), Wait(20),
                   Do([](TraceWnd& w) { w.GetCore()->SendMessage(ZENTRIX_MODULE_INPUT, ZMSG_ENABLE_INPUT); }),
                   Press(100, 100), Release(100, 100), Wait(20)});
}

// Both buttons are still down when the focus goes. The press afterwards shows whether the module
// has forgotten the old button state.
TEST(DisplayInput, InputLossOrder) {
    CheckScenario("input_lost", {kSettle, Move(100, 100), Press(100, 100), RightPress(100, 100), Wait(20), FocusLost(),
                                 Wait(20), Press(100, 100), Wait(20)});
}

// The refresh is requested with the pointer at rest, so its effect appears apart from that of a
// mouse move.
TEST(DisplayInput, ObjectCursorTakesTheCursorOver) {
    CheckScenario("object_cursor",
                  {kSettle, Move(100, 100), Wait(20), Do([](TraceWnd& w) { w.Input()->RefreshCursor(); }), Wait(20)},
                  true);
}

}  // namespace
