/*
 * Keeps the current mouse, key, hover and focus state in state_ and turns each change into pooled
 * messages for the object module. The window handlers first update state_, then call Deliver,
 * which looks up the target's bindings and posts a record, usually with a snapshot of state_. That
 * order matters, because receivers see the state as it stood when Deliver ran. Records come back
 * through OnMessage or OnDroppedMessage to be freed. Update covers what no window call reports:
 * the mouse coming to rest, objects changing under a still pointer, focused objects that vanish,
 * and the pointer crossing the window's edge.
 */
#include "engine/InputModule.h"

#include "engine/ObjectModule.h"
#include "engine/SceneObject.h"
#include "platform/EventLoop.h"
#include "platform/Window.h"

InputModule::InputModule(platform::Window* window)
    : window_(window),
      snapshotPool_(std::make_unique<MemoryPool>(static_cast<uint32_t>(sizeof(InputState)), 64)),
      recordPool_(std::make_unique<MemoryPool>(static_cast<uint32_t>(sizeof(EngineMessage)), 64)) {
    state_.pool = snapshotPool_.get();
    if (platform::Cursor* cursor = SystemCursor()) cursor_ = cursor->SystemShape(platform::SystemCursor::Arrow);
}

InputModule::~InputModule() = default;

int InputModule::Init() {
    SetInterval(100);
    return 1;
}

void InputModule::Release() {
    if (snapshotPool_ != nullptr) snapshotPool_->Reset();
    if (recordPool_ != nullptr) recordPool_->Reset();
    snapshotPool_.reset();
    recordPool_.reset();
    // Later copies of the state must not carry a pointer to the destroyed pool. From here on the
    // null recordPool_ makes Deliver and FreeEventRecord do nothing.
    state_.pool = nullptr;
}

ObjectModule* InputModule::Objects() const { return dynamic_cast<ObjectModule*>(FindModule(ZENTRIX_MODULE_OBJECT)); }

SceneObject* InputModule::Find(uint32_t id) const {
    ObjectModule* objects = Objects();
    return id != 0 && objects != nullptr ? objects->FindObjectById(id) : nullptr;
}

platform::Cursor* InputModule::SystemCursor() const {
    // The window must be alive before its loop is touched, so callers treat null as having no
    // cursor to work with.
    return window_ != nullptr && window_->IsAlive() ? &window_->Loop().MouseCursor() : nullptr;
}

int32_t InputModule::OnMessage(uint32_t code, uintptr_t param1, uintptr_t) {
    switch (code) {
        case ZMSG_FREE_INPUT_EVENT: FreeEventRecord(reinterpret_cast<EngineMessage*>(param1)); break;
        case ZMSG_ENABLE_INPUT: inputEnabled_ = true; break;
        case ZMSG_DISABLE_INPUT: inputEnabled_ = false; break;
        default: break;
    }
    return 1;
}

void InputModule::OnDroppedMessage(const EngineMessage& message) {
    // The record is owned by whoever handles this message, so a dropped one must still be freed or
    // its pool cells would stay taken.
    if (message.code == ZMSG_FREE_INPUT_EVENT) FreeEventRecord(reinterpret_cast<EngineMessage*>(message.param1));
}

void InputModule::FreeEventRecord(EngineMessage* record) {
    if (record == nullptr || recordPool_ == nullptr) return;
    // The pool ignores a param2 that is not one of its cells (a binding's own).
    snapshotPool_->Free(reinterpret_cast<void*>(record->param2));
    // Freed last, since the snapshot's address was read from it.
    recordPool_->Free(record);
}

int InputModule::Deliver(uint32_t code, uint32_t id) {
    SceneObject* object = Find(id);
    if (object == nullptr || recordPool_ == nullptr) return 0;
    // The message is copied into a pool cell because the posted pointer must outlive this call.
    // With no cell to be had, nothing is posted.
    auto post = [this](const EngineMessage& message) {
        auto* record = static_cast<EngineMessage*>(recordPool_->Alloc(sizeof(EngineMessage)));
        if (record == nullptr) return;
        *record = message;
        PostMessage(ZENTRIX_MODULE_OBJECT, ZMSG_DELIVER_INPUT_EVENT, reinterpret_cast<uintptr_t>(record));
    };
    // Codes outside the input range need no binding: they go straight to the object as one record
    // without a snapshot.
    if (!IsInputEventCode(code)) {
        post(EngineMessage(id, code));
        return 1;
    }
    size_t position = 0;
    int posted = 0;
    // Each binding of this code yields one record, addressed to the binding's own target, which
    // may be another object. A nonzero param2 belongs to the binding and is passed on; zero is
    // replaced by a snapshot. The result stays 0 when the object has no such binding, and
    // OnLButtonDown relies on that.
    while (const EngineMessage* binding = object->NextEventBinding(code, position)) {
        EngineMessage message(binding->target, binding->code, binding->param1, binding->param2);
        if (message.param2 == 0) {
            auto* snapshot = static_cast<InputState*>(snapshotPool_->Alloc(sizeof(InputState)));
            if (snapshot != nullptr) *snapshot = state_;
            message.param2 = reinterpret_cast<uintptr_t>(snapshot);
        }
        post(message);
        posted = 1;
    }
    return posted;
}

void InputModule::UpdatePosition(int32_t x, int32_t y) {
    // The client point is kept as it is: the object module's hit test adds
    // the view's left and top back, which lands on what is drawn there also
    // when an odd client size puts the view's edge at -1.
    restAccumulator_ = 0;
    // The deltas need the old position, so they come before it is overwritten: from (10, 10) to
    // (13, 8) gives 3 and -2.
    state_.dx = x - state_.x;
    state_.dy = y - state_.y;
    state_.x = x;
    state_.y = y;
    if ((state_.dx != 0 || state_.dy != 0) && (state_.stateBits & INPUT_MOUSE_AT_REST)) {
        Deliver(EVT_MOUSE_WAKE, listener_);
        Deliver(EVT_MOUSE_WAKE, state_.hovered);
        // Cleared after the wake events, whose snapshots therefore still show the mouse at rest.
        state_.stateBits &= ~INPUT_MOUSE_AT_REST;
    }
}

bool InputModule::IsHoverAllowed(uint32_t id) {
    if (modal_ == 0) return true;
    SceneObject* modal = Find(modal_);
    if (modal != nullptr && modal->IsShown() && modal->IsDrawingEnabled()) {
        return id == modal_ || modal->HasDescendant(id);
    }
    // A modal object that is gone, hidden or not drawn lifts the restriction for good, so it
    // cannot block hovering for ever.
    modal_ = 0;
    return true;
}

void InputModule::UpdateHover(int32_t x, int32_t y) {
    ObjectModule* objects = Objects();
    if (objects == nullptr) return;
    SceneObject* q = objects->HitTest(x, y);
    if (q == nullptr) {
        if (state_.hovered != 0) {
            Deliver(EVT_MOUSE_LEAVE, state_.hovered);
            state_.hovered = 0;
        }
        return;
    }
    if (q->GetId() == state_.hovered) {
        Deliver(EVT_MOUSE_MOVE, state_.hovered);
        return;
    }
    // With the left or right button held, the hover does not pass to another object, so the one
    // that was pressed also gets the release.
    if (state_.stateBits & (INPUT_LBUTTON_HELD | INPUT_RBUTTON_HELD)) return;
    lastPressTime_ = 0;  // a double click cannot span two objects
    Deliver(EVT_MOUSE_LEAVE, state_.hovered);
    if (!IsHoverAllowed(q->GetId())) return;
    // Set between the events, so the leave snapshot names the old object and the enter snapshot
    // the new one.
    state_.hovered = q->GetId();
    Deliver(EVT_MOUSE_ENTER, state_.hovered);
    Deliver(EVT_MOUSE_MOVE, state_.hovered);
}

bool InputModule::IsPointOnObject(int32_t x, int32_t y, uint32_t id) {
    SceneObject* object = Find(id);
    ObjectModule* objects = Objects();
    if (object == nullptr || objects == nullptr) return false;
    // Object hit tests take view pixels, as the module's own hit test does.
    const Rect view = objects->GetViewRect();
    return object->HitTest(x + view.left, y + view.top);
}

int InputModule::OnMouseMove(int32_t x, int32_t y, uint32_t) {
    if (!inputEnabled_) return 0;
    UpdatePosition(x, y);
    const bool moved = state_.dx != 0 || state_.dy != 0;
    // A left drag takes precedence over a right one. Drags return before UpdateHover, so the
    // hovered object keeps receiving them even when the pointer has moved off it.
    if (state_.stateBits & INPUT_LBUTTON_HELD) {
        if (!moved) return 0;
        Deliver(EVT_DRAG, listener_);
        Deliver(EVT_DRAG, state_.hovered);
        return 0;
    }
    if ((state_.stateBits & INPUT_RBUTTON_HELD) && moved) {
        Deliver(EVT_RDRAG, listener_);
        Deliver(EVT_RDRAG, state_.hovered);
        return 0;
    }
    Deliver(EVT_MOUSE_MOVE, listener_);
    UpdateHover(state_.x, state_.y);
    return 0;
}

int InputModule::OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t) {
    if (!inputEnabled_) return 0;
    UpdatePosition(x, y);
    if (delta == 0) return 0;
    const uint32_t code = delta < 0 ? EVT_WHEEL_DOWN : EVT_WHEEL_UP;
    Deliver(code, listener_);
    // The wheel goes to the focused object, not to the one under the pointer.
    Deliver(code, state_.focused);
    return 0;
}

int InputModule::OnLButtonDown(int32_t x, int32_t y, uint32_t) {
    if (!firstPressSeen_) {
        // Reported even while input is off.
        Deliver(EVT_FIRST_CLICK, listener_);
        Deliver(EVT_FIRST_CLICK, state_.hovered);
        firstPressSeen_ = true;
    }
    if (!inputEnabled_) return 0;
    UpdatePosition(x, y);
    state_.stateBits |= INPUT_LBUTTON_HELD;
    state_.stateBits &= ~INPUT_MOUSE_AT_REST;
    const uint32_t now = GetLastRunTime();
    // A last press time of 0 means no press was recorded.
    const bool isDouble = lastPressTime_ != 0 && now - lastPressTime_ < doubleClickTime_ && state_.x == lastPressX_ &&
                          state_.y == lastPressY_;
    // With the default 500 ms, presses at 1000 and 1300 on the same pixel pair up, while one at
    // 1500 does not, as the gap must be under the limit. The unsigned difference stays right when
    // the clock wraps. Clearing the time makes a third press start a new pair.
    if (isDouble) {
        lastPressTime_ = 0;
        // A target without a double-click binding gets an ordinary press instead, so quick
        // repeated clicks are not lost on it. Listener and hovered object are judged separately.
        if (Deliver(EVT_DBLCLICK, listener_) == 0) Deliver(EVT_LBUTTON_DOWN, listener_);
        if (Deliver(EVT_DBLCLICK, state_.hovered) == 0) Deliver(EVT_LBUTTON_DOWN, state_.hovered);
    } else {
        lastPressTime_ = now;
        lastPressX_ = state_.x;
        lastPressY_ = state_.y;
        Deliver(EVT_LBUTTON_DOWN, listener_);
        Deliver(EVT_LBUTTON_DOWN, state_.hovered);
    }
    // The press is posted first, so the object receives it ahead of any focus events it causes.
    SetFocus(state_.hovered);
    return 0;
}

int InputModule::OnLButtonUp(int32_t x, int32_t y, uint32_t) {
    if (!inputEnabled_) return 0;
    ReleaseButton(x, y, INPUT_LBUTTON_HELD, EVT_LBUTTON_UP, EVT_CLICK);
    // The hover stood still during a drag and now catches up. It runs after the release, so the up
    // and click events still go to the object that was pressed.
    UpdateHover(state_.x, state_.y);
    return 0;
}

int InputModule::OnLButtonDblClk(int32_t x, int32_t y, uint32_t) {
    if (!inputEnabled_) return 0;
    UpdatePosition(x, y);
    // The system's double-click message stands for a press: the button is
    // held until its release, and the press cannot pair with a later one.
    state_.stateBits |= INPUT_LBUTTON_HELD;
    state_.stateBits &= ~INPUT_MOUSE_AT_REST;
    lastPressTime_ = 0;
    Deliver(EVT_DBLCLICK, listener_);
    Deliver(EVT_LBUTTON_DOWN, listener_);
    Deliver(EVT_DBLCLICK, state_.hovered);
    Deliver(EVT_LBUTTON_DOWN, state_.hovered);
    return 0;
}

void InputModule::PressOrRelease(int32_t x, int32_t y, uint32_t heldBit, bool isHeld, uint32_t code) {
    UpdatePosition(x, y);
    if (isHeld) {
        state_.stateBits |= heldBit;
    } else {
        state_.stateBits &= ~heldBit;
    }
    // The bits are settled before delivery so that the snapshots show the new button state.
    state_.stateBits &= ~INPUT_MOUSE_AT_REST;
    Deliver(code, listener_);
    Deliver(code, state_.hovered);
}

void InputModule::ReleaseButton(int32_t x, int32_t y, uint32_t heldBit, uint32_t upCode, uint32_t clickCode) {
    UpdatePosition(x, y);
    state_.stateBits &= ~(heldBit | INPUT_MOUSE_AT_REST);
    Deliver(upCode, listener_);
    Deliver(EVT_BUTTON_RELEASED, listener_);
    Deliver(upCode, state_.hovered);
    // A click needs the release to fall on the hovered object. Dragging off and letting go gives
    // that object only the up event, while the listener hears EVT_BUTTON_RELEASED either way.
    if (IsPointOnObject(state_.x, state_.y, state_.hovered)) {
        Deliver(clickCode, state_.hovered);
        Deliver(EVT_BUTTON_RELEASED, state_.hovered);
    }
}

int InputModule::OnRButtonDown(int32_t x, int32_t y, uint32_t) {
    if (inputEnabled_) PressOrRelease(x, y, INPUT_RBUTTON_HELD, true, EVT_RBUTTON_DOWN);
    return 0;
}

int InputModule::OnRButtonUp(int32_t x, int32_t y, uint32_t) {
    if (inputEnabled_) ReleaseButton(x, y, INPUT_RBUTTON_HELD, EVT_RBUTTON_UP, EVT_RCLICK);
    return 0;
}

int InputModule::OnMButtonDown(int32_t x, int32_t y, uint32_t) {
    if (inputEnabled_) PressOrRelease(x, y, INPUT_MBUTTON_HELD, true, EVT_MBUTTON);
    return 0;
}

int InputModule::OnMButtonUp(int32_t x, int32_t y, uint32_t) {
    // Press and release share one event code, and the held bit in the snapshot tells them apart.
    if (inputEnabled_) PressOrRelease(x, y, INPUT_MBUTTON_HELD, false, EVT_MBUTTON);
    return 0;
}

void InputModule::StoreKey(uint32_t virtualKey, uint32_t repeat, uint32_t keyFlags, bool isDown) {
    state_.keyFlags = keyFlags;
    state_.repeat = repeat;
    if (isDown) {
        state_.stateBits |= INPUT_KEY_HELD;
        state_.keyDown = virtualKey;
        // A key is never in both fields. Key 65 down, 66 down, then 65 up leaves keyDown at 66 and
        // keyUp at 65.
        if (state_.keyUp == virtualKey) state_.keyUp = 0;
    } else {
        state_.stateBits &= ~INPUT_KEY_HELD;
        state_.keyUp = virtualKey;
        if (state_.keyDown == virtualKey) state_.keyDown = 0;
    }
    const uint32_t code = isDown ? EVT_KEY_DOWN : EVT_KEY_UP;
    Deliver(code, listener_);
    Deliver(code, state_.focused);
}

int InputModule::OnKeyDown(uint32_t virtualKey, uint32_t repeat, uint32_t keyFlags) {
    if (inputEnabled_) StoreKey(virtualKey, repeat, keyFlags, true);
    return 0;
}

int InputModule::OnKeyUp(uint32_t virtualKey, uint32_t repeat, uint32_t keyFlags) {
    if (inputEnabled_) StoreKey(virtualKey, repeat, keyFlags, false);
    return 0;
}

int InputModule::OnChar(uint32_t character, uint32_t, uint32_t) {
    if (!inputEnabled_) return 0;
    const uint8_t byte = static_cast<uint8_t>(character);
    // Tested before the ranges below, because the second byte of a pair may itself look like a
    // plain character. Bytes 0xB0 and 0xA1 arrive as two calls: the first is only stored, the
    // second delivers both together. A plain 65 is delivered at once with a zero after it, and
    // control codes such as 13 yield no character event.
    if (pendingLead_ != 0) {
        state_.character[0] = static_cast<char>(pendingLead_);
        state_.character[1] = static_cast<char>(byte);
        pendingLead_ = 0;
    } else if (byte > 126) {
        pendingLead_ = byte;
        return 0;
    } else if (byte < 32) {
        return 0;
    } else {
        state_.character[0] = static_cast<char>(byte);
        state_.character[1] = 0;
    }
    Deliver(EVT_CHAR, listener_);
    Deliver(EVT_CHAR, state_.focused);
    return 0;
}

void InputModule::SetSystemCursorShown(bool shown) {
    platform::Cursor* cursor = SystemCursor();
    if (cursor == nullptr) return;
    if (shown) {
        // Show returns the display count, and the cursor is visible from 0 up. From -2 this takes
        // two calls, and from 1 hiding takes two. The loops end only because each call moves the
        // count.
        while (cursor->Show(true) < 0) {}
    } else {
        while (cursor->Show(false) >= 0) {}
    }
}

void InputModule::ResetState() {
    MemoryPool* pool = state_.pool;
    state_ = InputState{};
    state_.pool = pool;  // the snapshots' pool is not part of the state that is lost
}

int InputModule::OnInputLost() {
    if (!inputEnabled_) return 0;
    Deliver(EVT_INPUT_LOST, listener_);
    Deliver(EVT_INPUT_LOST, state_.hovered);
    // A held button gets its up event without a click, since the real release may never arrive
    // here.
    if (state_.stateBits & INPUT_LBUTTON_HELD) Deliver(EVT_LBUTTON_UP, state_.hovered);
    if (state_.stateBits & INPUT_RBUTTON_HELD) Deliver(EVT_RBUTTON_UP, state_.hovered);
    Deliver(EVT_MOUSE_LEAVE, state_.hovered);
    ClearHover();
    // Must precede ResetState, which wipes the focused id: the object would otherwise keep
    // OBJ_FOCUSED and hear nothing of the loss.
    SetFocus(0);
    // The system cursor is shown again, and the module's flag says so.
    SetSystemCursorShown(true);
    // Set directly, because ShowCursor returns without a system call when the flag already reads
    // true.
    cursorShown_ = true;
    ResetState();
    // Nothing from before the loss pairs with what comes after it: no double
    // click with an earlier press, no character with an earlier lead byte.
    lastPressTime_ = 0;
    pendingLead_ = 0;
    restAccumulator_ = 0;
    // The next left press counts as a first click again.
    firstPressSeen_ = false;
    return 0;
}

// Replays the last position as a move with zero deltas, so it causes neither a drag nor a wake. It
// does restart the rest timer, and has no effect while input is disabled.
void InputModule::RefreshHover() { OnMouseMove(state_.x, state_.y, 0); }

void InputModule::ClearHover() {
    Deliver(EVT_MOUSE_LEAVE, state_.hovered);
    state_.hovered = 0;
}

void InputModule::RefreshCursor() {
    if (!cursorShown_) return;
    ObjectModule* objects = Objects();
    if (SceneObject* own = objects != nullptr ? objects->FindObjectByName("object_cursor") : nullptr) {
        // An object of this name replaces the system shape. It is called directly instead of
        // through the queue, so it reacts at once.
        own->OnEvent(EngineMessage(own->GetId(), EVT_CURSOR_REFRESH));
        return;
    }
    if (platform::Cursor* cursor = SystemCursor()) cursor->SetShape(cursor_);
}

uint32_t InputModule::SetInputListener(uint32_t id) {
    const uint32_t previous = listener_;
    listener_ = id;
    return previous;
}

uint32_t InputModule::SetFocus(uint32_t id) {
    ObjectModule* objects = Objects();
    const uint32_t next = objects != nullptr ? objects->FindEventReceiver(id) : 0;
    if (next == state_.focused) return 0;
    const uint32_t old = state_.focused;
    // An old object that no longer exists is passed over, and so is id 0, which stands for no
    // focus.
    if (SceneObject* o = Find(old)) {
        o->RemoveFlags(OBJ_FOCUSED);
        Deliver(EVT_FOCUS_LOST, old);
    }
    if (SceneObject* n = Find(next)) {
        n->AddFlags(OBJ_FOCUSED);
        Deliver(EVT_FOCUS_GAINED, next);
    }
    // Stored last, so the snapshots of both focus events still name the old object.
    state_.focused = next;
    return old;
}

void InputModule::SetCursor(CursorHandle cursor) {
    if (cursor != cursor_) {
        cursor_ = cursor;
        // A new shape also reveals a hidden cursor. This comes before RefreshCursor, which does
        // nothing while the cursor is hidden.
        ShowCursor(1);
    }
    RefreshCursor();
}

void InputModule::ShowCursor(int shown) {
    const bool isShown = shown != 0;
    if (isShown == cursorShown_) return;
    cursorShown_ = isShown;
    SetSystemCursorShown(isShown);
}

void InputModule::BindGlobalEvent(uint32_t eventCode, const EngineMessage& message) {
    // The binding is kept by the object that is listener now. A later SetInputListener does not
    // carry it over, and without a listener the call has no effect.
    if (SceneObject* listener = Find(listener_)) listener->AddEventBinding(eventCode, message);
}

void InputModule::UnbindGlobalEvent(uint32_t eventCode) {
    if (SceneObject* listener = Find(listener_)) listener->RemoveEventBinding(eventCode);
}

void InputModule::Update() {
    DrainQueue();
    const uint32_t now = GetLastRunTime();
    // Zero means there was no earlier update to measure from. With updates 100 ms apart and the
    // default 500, the fifth addition reports rest. The bit then stops repeats until a move or a
    // press clears it, and both also restart the count.
    if (lastUpdateTime_ != 0) {
        restAccumulator_ += now - lastUpdateTime_;
        if (restAccumulator_ >= restTime_ && !(state_.stateBits & INPUT_MOUSE_AT_REST)) {
            Deliver(EVT_MOUSE_REST, listener_);
            Deliver(EVT_MOUSE_REST, state_.hovered);
            state_.stateBits |= INPUT_MOUSE_AT_REST;
        }
    }
    lastUpdateTime_ = now;

    if (ObjectModule* objects = Objects()) {
        if (!(state_.stateBits & INPUT_LBUTTON_HELD)) {
            SceneObject* q = objects->HitTest(state_.x, state_.y);
            const bool qUsable = q != nullptr && q->IsShown() && q->IsDrawingEnabled() && q->IsInputEnabled();
            if (state_.hovered != 0) {
                // Objects can appear, move or hide under a motionless pointer, so the hover is
                // checked without waiting for a mouse message.
                if (!qUsable || q->GetId() != state_.hovered) RefreshHover();
            } else if (qUsable) {
                RefreshHover();
            }
        }
        SceneObject* focused = Find(state_.focused);
        // Focus is given up when its object is gone, hidden or not drawn, so that keys do not keep
        // going to it.
        if (state_.focused != 0 && (focused == nullptr || !focused->IsShown() || !focused->IsDrawingEnabled())) {
            SetFocus(0);
        }
    }

    platform::Cursor* cursor = SystemCursor();
    if (cursor == nullptr) return;
    const platform::IntPoint at = cursor->Position();
    // The position is polled in screen coordinates, so leaving is noticed even without a mouse
    // call. window_ cannot be null here, as SystemCursor found a live window. Comparing with
    // inWindow_ sends one event per crossing.
    const bool inside = window_->ScreenRect().Contains(at);
    if (inside && !inWindow_) {
        if (cursorShown_) RefreshCursor();
        Deliver(EVT_WINDOW_ENTER, listener_);
        inWindow_ = true;
    } else if (!inside && inWindow_) {
        Deliver(EVT_WINDOW_LEAVE, listener_);
        Deliver(EVT_WINDOW_LEAVE, state_.hovered);
        inWindow_ = false;
    }
}
