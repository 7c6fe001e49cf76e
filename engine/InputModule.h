#pragma once
// Engine module 1005: turns the host window's mouse and keyboard messages
// into input events for scene objects. It tracks the position, the hovered
// object, the focused object and an optional listener that sees every event
// first; it detects double clicks, rest and wake of the mouse and entering
// and leaving the window; it pairs the bytes of double-byte characters; it
// owns the cursor shape and visibility; and it can restrict hovering to one
// modal object's subtree.
//
// Events leave as pooled records posted to the ObjectModule, which delivers
// them on its next update and posts each back to be freed here, so objects
// see events in the order they were produced.
//
// The window (not owned, may be null: no cursor calls and no window
// enter/leave) gives the cursor and the window's screen rectangle.
// Host window's thread only.
#include <cstdint>
#include <memory>

#include "engine/EngineMessage.h"
#include "engine/EngineModule.h"
#include "engine/MemoryPool.h"

class ObjectModule;
class SceneObject;

namespace platform {
class Window;
class Cursor;
struct CursorShape;
class TextInput;
}  // namespace platform

// The cursor handle the module stores and sets.
using CursorHandle = const platform::CursorShape*;

class InputModule : public EngineModule {
public:
    explicit InputModule(platform::Window* window = nullptr);
    ~InputModule() override;

    int Init() override;
    void Release() override;
    void Update() override;
    uint32_t GetId() const override { return ZENTRIX_MODULE_INPUT; }
    const char* GetName() const override { return "InputModule"; }
    // 1044 frees an event record, 1045 enables input, 1046 disables it. Answers 1.
    int32_t OnMessage(uint32_t code, uintptr_t param1, uintptr_t param2) override;
    uint32_t GetQueueLimit() const override { return 1024; }
    void OnDroppedMessage(const EngineMessage& message) override;

    // Window input (client pixels); each returns 0.
    virtual int OnMouseMove(int32_t x, int32_t y, uint32_t keyFlags);
    virtual int OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t keyFlags);
    virtual int OnLButtonDown(int32_t x, int32_t y, uint32_t keyFlags);
    virtual int OnLButtonUp(int32_t x, int32_t y, uint32_t keyFlags);
    virtual int OnLButtonDblClk(int32_t x, int32_t y, uint32_t keyFlags);
    virtual int OnRButtonDown(int32_t x, int32_t y, uint32_t keyFlags);
    virtual int OnRButtonUp(int32_t x, int32_t y, uint32_t keyFlags);
    virtual int OnMButtonDown(int32_t x, int32_t y, uint32_t keyFlags);
    virtual int OnMButtonUp(int32_t x, int32_t y, uint32_t keyFlags);
    virtual int OnKeyDown(uint32_t virtualKey, uint32_t repeat, uint32_t keyFlags);
    virtual int OnKeyUp(uint32_t virtualKey, uint32_t repeat, uint32_t keyFlags);
    virtual int OnChar(uint32_t character, uint32_t repeat, uint32_t keyFlags);
    virtual int OnInputLost();

    virtual bool IsPointOnObject(int32_t x, int32_t y, uint32_t id);
    virtual bool IsHoverAllowed(uint32_t id);
    virtual void UpdateHover(int32_t x, int32_t y);
    virtual void UpdatePosition(int32_t x, int32_t y);
    virtual void FreeEventRecord(EngineMessage* record);
    virtual void RefreshHover();
    virtual void ReservedHook(int32_t) {}
    virtual void ClearHover();
    virtual void RefreshCursor();
    virtual void SetRestTime(uint32_t ms) { restTime_ = ms; }
    virtual void SetModalObject(uint32_t id) { modal_ = id; }
    virtual uint32_t SetInputListener(uint32_t id);
    virtual uint32_t SetFocus(uint32_t id);
    virtual void SetCursor(CursorHandle cursor);
    virtual void ShowCursor(int shown);
    virtual void BindGlobalEvent(uint32_t eventCode, const EngineMessage& message);
    virtual void UnbindGlobalEvent(uint32_t eventCode);
    // 1 when something was posted.
    virtual int Deliver(uint32_t code, uint32_t id);

    void GetInputState(InputState& out) const { out = state_; }
    uint32_t GetListener() const { return listener_; }
    bool IsInputEnabled() const { return inputEnabled_; }
    CursorHandle GetCursor() const { return cursor_; }
    // The window loop's pointer, whose system shapes widgets set; null without a live window.
    platform::Cursor* GetSystemCursor() const { return SystemCursor(); }
    // The desktop input method and the Ctrl key for the editing boxes (not
    // owned; null: boxes leave the input method alone and see no Ctrl).
    void SetTextInput(platform::TextInput* textInput) { textInput_ = textInput; }
    platform::TextInput* GetTextInput() const { return textInput_; }
    bool IsCursorShown() const { return cursorShown_; }
    uint64_t GetRecordsInUse() const { return recordPool_ != nullptr ? recordPool_->GetInUseBytes() : 0; }

private:
    ObjectModule* Objects() const;
    SceneObject* Find(uint32_t id) const;
    platform::Cursor* SystemCursor() const;
    // Steps the system's display count until it shows (or hides) the cursor.
    void SetSystemCursorShown(bool shown);
    void ResetState();
    // The shared steps of the button and key messages.
    void PressOrRelease(int32_t x, int32_t y, uint32_t heldBit, bool isHeld, uint32_t code);
    void ReleaseButton(int32_t x, int32_t y, uint32_t heldBit, uint32_t upCode, uint32_t clickCode);
    void StoreKey(uint32_t virtualKey, uint32_t repeat, uint32_t keyFlags, bool isDown);

    platform::Window* window_;  // not owned
    uint8_t pendingLead_ = 0;
    std::unique_ptr<MemoryPool> snapshotPool_;
    std::unique_ptr<MemoryPool> recordPool_;
    InputState state_;
    uint32_t listener_ = 0;
    uint32_t restTime_ = 500;
    uint32_t restAccumulator_ = 0;
    uint32_t lastPressTime_ = 0;
    int32_t lastPressX_ = 0;
    int32_t lastPressY_ = 0;
    uint32_t doubleClickTime_ = 500;
    uint32_t lastUpdateTime_ = 0;
    CursorHandle cursor_ = nullptr;
    platform::TextInput* textInput_ = nullptr;  // not owned
    bool cursorShown_ = true;
    bool inWindow_ = false;
    bool firstPressSeen_ = false;
    bool inputEnabled_ = true;
    uint32_t modal_ = 0;
};
