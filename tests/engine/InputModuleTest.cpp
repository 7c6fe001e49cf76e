/*
 * Checks which events InputModule sends, to whom and in what order. Tests call its handlers
 * directly, as the window would, then let the engine tick so that the object module delivers the
 * queued messages to InputTracer objects. These write to a shared trace that Take returns as lines
 * such as "A ENTER" and then empties. L is the input listener, kept out of reach of the mouse;
 * where an event goes to both, its line comes before that of the object. Many tests call Take once
 * merely to discard the events of their setup.
 */
#include "engine/InputModule.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/ObjectModule.h"
#include "tests/engine/EngineRecorders.h"
#include "tests/fixtures/display/DisplayFixtures.h"

namespace {

using engine_test::EngineRig;
using engine_test::FakeImage;
using engine_test::Trace;

// A code without a name becomes "?", so an unexpected event still shows up in a comparison instead
// of disappearing.
const char* EventName(uint32_t code) {
    static const std::map<uint32_t, const char*> names = {
        {EVT_MOUSE_ENTER, "ENTER"},
        {EVT_MOUSE_LEAVE, "LEAVE"},
        {EVT_MOUSE_MOVE, "MOVE"},
        {EVT_LBUTTON_DOWN, "LDOWN"},
        {EVT_LBUTTON_UP, "LUP"},
        {EVT_CLICK, "CLICK"},
        {EVT_DRAG, "DRAG"},
        {EVT_RBUTTON_DOWN, "RDOWN"},
        {EVT_RBUTTON_UP, "RUP"},
        {EVT_RCLICK, "RCLICK"},
        {EVT_RDRAG, "RDRAG"},
        {EVT_BUTTON_RELEASED, "RELEASED"},
        {EVT_DBLCLICK, "DBLCLICK"},
        {EVT_MOUSE_REST, "REST"},
        {EVT_MOUSE_WAKE, "WAKE"},
        {EVT_MBUTTON, "MBUTTON"},
        {EVT_WHEEL_UP, "WHEEL_UP"},
        {EVT_WHEEL_DOWN, "WHEEL_DOWN"},
        {EVT_KEY_DOWN, "KEY_DOWN"},
        {EVT_KEY_UP, "KEY_UP"},
        {EVT_CHAR, "CHAR"},
        {EVT_FIRST_CLICK, "FIRST_CLICK"},
        {EVT_INPUT_LOST, "INPUT_LOST"},
        {EVT_WINDOW_ENTER, "WINDOW_ENTER"},
        {EVT_WINDOW_LEAVE, "WINDOW_LEAVE"},
        {EVT_FOCUS_GAINED, "FOCUS_GAINED"},
        {EVT_FOCUS_LOST, "FOCUS_LOST"},
        {EVT_CURSOR_REFRESH, "CURSOR_REFRESH"},
    };
    const auto it = names.find(code);
    return it != names.end() ? it->second : "?";
}

// An object that binds every input event to itself and traces what reaches
// it, with the character bytes and virtual key of key events.
class InputTracer : public SceneObject {
public:
    InputTracer(Trace& trace, std::string label) : trace_(trace), label_(std::move(label)) {}
    // Reads the InputState behind param2 during the call and keeps no pointer to it, as the
    // records go back to a pool. Both character bytes are printed, so a double-byte character
    // reads "A CHAR D6 D0" and a half-delivered one would be noticed.
    int OnEvent(const EngineMessage& m) override {
        std::string line = label_ + " " + EventName(m.code);
        const auto* state = reinterpret_cast<const InputState*>(m.param2);
        if (m.code == EVT_CHAR && state != nullptr) {
            char hex[16];
            std::snprintf(hex, sizeof hex, " %02X %02X", uint8_t(state->character[0]), uint8_t(state->character[1]));
            line += hex;
        }
        if (m.code == EVT_KEY_DOWN && state != nullptr) line += " vk=" + std::to_string(state->keyDown);
        trace_.Add(line);
        return 1;
    }

private:
    Trace& trace_;
    std::string label_;
};

class InputModuleTest : public ::testing::Test {
protected:
    InputModuleTest() {
        auto input = std::make_unique<InputModule>(win_.window.get());
        // The plain pointer is taken first, because input is empty once it has been moved into the
        // core.
        input_ = input.get();
        rig_.core->LoadModule(std::move(input), true, true);
        listener_ = Add("L", -100, -100, 1, 1, false);
        input_->SetInputListener(listener_->GetId());
        win_.null->SetMousePosition({-50, -50});  // outside the window until a test moves it
    }

    // Shown, input-enabled, bound to every input code; image of its size.
    InputTracer* Add(const std::string& label, double x, double y, double w, double h, bool hittable = true) {
        InputTracer* o = rig_.module->Register(std::make_unique<InputTracer>(rig_.trace, label), nullptr);
        // Relies on the event codes from EVT_MOUSE_ENTER to EVT_FOCUS_LOST being consecutive.
        for (uint32_t code = EVT_MOUSE_ENTER; code <= EVT_FOCUS_LOST; ++code) o->BindEventToSelf(code);
        // Objects closed to input are not found under the mouse but still receive what is sent to
        // them by id, which is what the listener needs.
        if (!hittable) o->EnableInput(0);
        o->SetSize(w, h);
        o->MoveTo(x, y);
        o->Show();
        o->Redraw();
        return o;
    }
    // Lets the object module deliver (and the input module run when due).
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) rig_.Tick(5);
    }
    // Ticks twice for delivery, leaves out drawing lines and cuts each line after its first space,
    // so that label and event remain. Clearing the trace means that each call reports what
    // happened since the last one.
    std::vector<std::string> Take() {
        Ticks(2);
        std::vector<std::string> lines;
        for (const std::string& l : rig_.trace.Lines()) {
            if (l.find(" draw ") == std::string::npos) lines.push_back(l.substr(l.find(' ') + 1));
        }
        rig_.trace.Clear();
        return lines;
    }

    testing_support::ScopedProgramDir dir_;
    testing_support::ScopedManualClock clock_;
    // The order of these members matters: the rig uses the clock, and its input module points at
    // the window. Being declared last, the rig is destroyed before both.
    display_test::NullWindowRig win_{{0, 0, 800, 600}};
    EngineRig rig_{*clock_};
    InputModule* input_ = nullptr;
    InputTracer* listener_ = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(InputModuleTest, MovingFromOneObjectToAnother) {
    Add("A", 100, 100, 50, 50);
    Add("B", 200, 100, 50, 50);
    input_->OnMouseMove(100, 100, 0);
    Take();
    input_->OnMouseMove(200, 100, 0);
    // The old object is left before the new one is entered, and enter and leave do not go to the
    // listener.
    EXPECT_EQ(Take(), (Lines{"L MOVE", "A LEAVE", "B ENTER", "B MOVE"}));
}

TEST_F(InputModuleTest, DoubleClicksNeedTheSamePointWithinTheTimeAndPairOnce) {
    Add("A", 100, 100, 50, 50);
    input_->OnMouseMove(100, 100, 0);
    Ticks(30);  // the module has run, so presses carry a time
    Take();
    auto click = [&](int x) {
        input_->OnLButtonDown(x, 100, 0);
        input_->OnLButtonUp(x, 100, 0);
    };
    click(100);
    Take();
    Ticks(60);  // 300 ms, the module updating in between
    Take();
    click(100);
    Lines second = Take();
    // The second press arrives as a double click in place of a plain press, not in addition to
    // one.
    EXPECT_EQ(second.front(), "L DBLCLICK");
    EXPECT_EQ(second[1], "A DBLCLICK");
    click(100);
    EXPECT_EQ(Take().front(), "L LDOWN") << "a third quick press is single again";

    // Waits 600 ms, so that the presses above cannot pair with the next one.
    Ticks(120);
    Take();
    click(100);
    // No tick separates the two clicks, so the one pixel is the sole reason they do not pair.
    click(101);
    const Lines apart = Take();
    EXPECT_EQ(std::count(apart.begin(), apart.end(), "A LDOWN"), 2);
    EXPECT_EQ(std::count(apart.begin(), apart.end(), "A DBLCLICK"), 0) << "one pixel apart";
}

TEST_F(InputModuleTest, DragOffAnObjectReleasesWithoutAClickAndHoversTheTarget) {
    InputTracer* a = Add("A", 100, 100, 50, 50);
    Add("B", 200, 100, 50, 50);
    // Makes A able to take the focus, hence the FOCUS_GAINED after its first press.
    a->SetEventReceiver(1);
    input_->OnMouseMove(100, 100, 0);
    Take();
    input_->OnLButtonDown(100, 100, 0);
    input_->OnMouseMove(150, 100, 0);
    // The pointer is now over B, but while the button is held A goes on receiving the movement as
    // a drag.
    input_->OnMouseMove(200, 100, 0);
    input_->OnLButtonUp(200, 100, 0);
    // The listener gets RELEASED where a click would otherwise be reported, and A gets its LUP.
    // Hovering catches up after the release, which is why LEAVE, ENTER and MOVE come last.
    EXPECT_EQ(Take(),
              (Lines{"L FIRST_CLICK", "A FIRST_CLICK", "L LDOWN", "A LDOWN", "A FOCUS_GAINED", "L DRAG", "A DRAG",
                     "L DRAG", "A DRAG", "L LUP", "L RELEASED", "A LUP", "A LEAVE", "B ENTER", "B MOVE"}));
}

TEST_F(InputModuleTest, DoubleByteCharactersArriveWhole) {
    InputTracer* a = Add("A", 100, 100, 50, 50);
    a->SetEventReceiver(1);
    input_->OnMouseMove(100, 100, 0);
    // Characters go to the focused object, so A is clicked first to give it the focus.
    input_->OnLButtonDown(100, 100, 0);
    input_->OnLButtonUp(100, 100, 0);
    Take();
    // The first byte is held back until the second arrives, so the pair makes one event.
    input_->OnChar(0xD6, 1, 0);
    input_->OnChar(0xD0, 1, 0);
    input_->OnChar(7, 1, 0);    // control characters are dropped
    input_->OnChar(127, 1, 0);  // waits for a second byte
    EXPECT_EQ(Take(), (Lines{"L CHAR D6 D0", "A CHAR D6 D0"}));
    // The 127 from before is still waiting, so this letter completes it as a second byte instead
    // of arriving alone.
    input_->OnChar('a', 1, 0);
    EXPECT_EQ(Take(), (Lines{"L CHAR 7F 61", "A CHAR 7F 61"}));
}

TEST_F(InputModuleTest, RestIsSentOnceThenWake) {
    Add("A", 100, 100, 50, 50);
    input_->OnMouseMove(100, 100, 0);
    Take();
    // 200 ticks of 5 ms each; staying still that long yields one REST and not a series.
    Ticks(200);  // a second without moving
    EXPECT_EQ(Take(), (Lines{"L REST", "A REST"}));
    input_->OnMouseMove(101, 100, 0);
    EXPECT_EQ(Take(), (Lines{"L WAKE", "A WAKE", "L MOVE", "A MOVE"}));
}

TEST_F(InputModuleTest, FocusGoesToTheNearestEventReceiver) {
    InputTracer* panel = Add("P", 300, 300, 10, 10);
    InputTracer* child = Add("C", 100, 100, 50, 50);
    InputTracer* other = Add("O", 200, 200, 50, 50);
    panel->SetEventReceiver(1);
    // The child is no event receiver itself, so the search for a focus goes up to its parent,
    // although the panel lies elsewhere on the screen.
    panel->AttachChild(child, 0);
    input_->OnMouseMove(100, 100, 0);
    input_->OnLButtonDown(100, 100, 0);
    input_->OnLButtonUp(100, 100, 0);
    Lines lines = Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "P FOCUS_GAINED"), lines.end());
    EXPECT_TRUE(panel->GetFlags() & OBJ_FOCUSED);
    input_->OnMouseMove(200, 200, 0);
    input_->OnLButtonDown(200, 200, 0);
    lines = Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "P FOCUS_LOST"), lines.end())
        << "an object outside every receiver clears the focus";
    EXPECT_FALSE(panel->GetFlags() & OBJ_FOCUSED);
    (void)other;
}

TEST_F(InputModuleTest, FirstClickIsReportedWhileInputIsDisabled) {
    Add("A", 100, 100, 50, 50);
    input_->OnMouseMove(100, 100, 0);
    Take();
    rig_.core->SendMessage(ZENTRIX_MODULE_INPUT, ZMSG_DISABLE_INPUT);
    input_->OnLButtonDown(100, 100, 0);
    input_->OnLButtonUp(100, 100, 0);
    // The second press leaves no line at all: the first-click report is used up, and ordinary
    // presses are held off while input is disabled.
    input_->OnLButtonDown(100, 100, 0);
    EXPECT_EQ(Take(), (Lines{"L FIRST_CLICK", "A FIRST_CLICK"}));
    rig_.core->SendMessage(ZENTRIX_MODULE_INPUT, ZMSG_ENABLE_INPUT);
    input_->OnLButtonDown(100, 100, 0);
    // No FIRST_CLICK here, since the one sent while input was disabled counts.
    EXPECT_EQ(Take(), (Lines{"L LDOWN", "A LDOWN"}));
}

TEST_F(InputModuleTest, InputLossReleasesLeavesAndResetsInOrder) {
    InputTracer* a = Add("A", 100, 100, 50, 50);
    a->SetEventReceiver(1);
    input_->OnMouseMove(100, 100, 0);
    // Sets up everything the loss has to undo: two held buttons, a hovered and focused object and
    // a hidden cursor.
    input_->OnLButtonDown(100, 100, 0);
    input_->OnRButtonDown(100, 100, 0);
    input_->ShowCursor(0);
    Take();
    input_->OnInputLost();
    // The releases go to A alone, and the focus is given up last, after the object has been told
    // of the release and the leave.
    EXPECT_EQ(Take(), (Lines{"L INPUT_LOST", "A INPUT_LOST", "A LUP", "A RUP", "A LEAVE", "A LEAVE", "A FOCUS_LOST"}));
    InputState s;
    input_->GetInputState(s);
    EXPECT_EQ(s.stateBits, 0u);
    EXPECT_EQ(s.hovered, 0u);
    EXPECT_NE(s.pool, nullptr) << "the snapshot pool stays";
    EXPECT_TRUE(input_->IsCursorShown());
    // A display count of 0 or more means a visible cursor, so hiding it earlier must not leave the
    // count below zero.
    EXPECT_GE(win_.loop->MouseCursor().DisplayCount(), 0);
    input_->OnLButtonDown(100, 100, 0);
    EXPECT_EQ(Take().front(), "L FIRST_CLICK") << "a press is reported again as the first";
}

TEST_F(InputModuleTest, ModalObjectRestrictsHovering) {
    InputTracer* dialog = Add("D", 400, 400, 50, 50);
    Add("A", 100, 100, 50, 50);
    input_->SetModalObject(dialog->GetId());
    input_->OnMouseMove(100, 100, 0);
    // A lies under the mouse but outside the modal object, so it gets no ENTER; the listener still
    // hears the movement.
    EXPECT_EQ(Take(), (Lines{"L MOVE"}));
    input_->OnMouseMove(400, 400, 0);
    EXPECT_EQ(Take(), (Lines{"L MOVE", "D ENTER", "D MOVE"}));
}

TEST_F(InputModuleTest, AnObjectNamedObjectCursorTakesTheCursorOver) {
    win_.null->ClearCalls();
    // Runs before the named object exists, to show that the system cursor is otherwise set through
    // the window.
    input_->SetCursor(win_.loop->MouseCursor().SystemShape(platform::SystemCursor::Hand));
    const size_t systemCalls = win_.null->Calls().size();
    EXPECT_GT(systemCalls, 0u) << "without it the system cursor is set";
    EXPECT_EQ(win_.loop->MouseCursor().Shape()->kind, platform::SystemCursor::Hand);
    InputTracer* own = Add("cursor", 0, 0, 1, 1, false);
    own->SetName("object_cursor");
    rig_.trace.Clear();
    win_.null->ClearCalls();
    input_->RefreshCursor();
    input_->SetCursor(win_.loop->MouseCursor().SystemShape(platform::SystemCursor::Arrow));
    // One event for each of the two calls. No tick runs in between, so these reach the object
    // directly and not through the queue.
    EXPECT_EQ(rig_.trace.Lines().size(), 2u);
    EXPECT_NE(rig_.trace.Lines()[0].find("cursor CURSOR_REFRESH"), std::string::npos);
    EXPECT_EQ(win_.loop->MouseCursor().Shape()->kind, platform::SystemCursor::Hand) << "left alone";
}

TEST_F(InputModuleTest, WindowEnterAndLeaveFollowTheCursor) {
    Add("A", 100, 100, 50, 50);
    input_->OnMouseMove(100, 100, 0);
    Take();
    // Moves the pointer the window reports without calling OnMouseMove; the module notices it
    // during its own update, hence the ticks.
    win_.null->SetMousePosition({10, 10});
    Ticks(25);
    EXPECT_EQ(Take(), (Lines{"L WINDOW_ENTER"}));
    // The window is 800 wide, so 900 is outside. A is still the hovered object, as no move has
    // told the module otherwise, and so it hears of the leave too.
    win_.null->SetMousePosition({900, 10});
    Ticks(25);
    EXPECT_EQ(Take(), (Lines{"L WINDOW_LEAVE", "A WINDOW_LEAVE"}));
}

TEST_F(InputModuleTest, EventRecordsReturnToTheirPool) {
    Add("A", 100, 100, 50, 50);
    // The x position cycles through 100, 101 and 102, so each call is a real movement.
    for (int i = 0; i < 50; ++i) input_->OnMouseMove(100 + i % 3, 100, 0);
    Ticks(50);  // delivered, posted back and freed at the input module's next update
    // A count above zero would mean that a delivered record had not found its way back.
    EXPECT_EQ(input_->GetRecordsInUse(), 0u);
}

}  // namespace
