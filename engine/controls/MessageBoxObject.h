#pragma once
// The engine's in-scene message box: a draggable canvas (the body, drawn by
// the creator) with an optional OK and an optional Cancel text button and an
// optional countdown of whole seconds. Choosing a button, or the countdown
// running out, posts the creator's message for that button once; the box
// then fades out and destroys itself.
//
// Construct, add to a scene, then Create.
#include <cstdint>

#include "engine/ControlObject.h"

class CanvasObject;
class TextButton;

inline constexpr uint32_t EVT_MSGBOX_OK = 19840392;
inline constexpr uint32_t EVT_MSGBOX_CANCEL = 19840393;
inline constexpr uint32_t EVT_MSGBOX_TICK = 19840394;

class MessageBoxObject : public ControlObject {
public:
    MessageBoxObject() = default;
    ~MessageBoxObject() override = default;

    int OnEvent(const EngineMessage& message) override;

    // A null message leaves out its button; seconds of 0 or less, the countdown.
    virtual CanvasObject* Create(int width, int height, const EngineMessage* ok, const EngineMessage* cancel,
                                 int seconds);
    virtual CanvasObject* GetCanvas() const { return canvas_; }
    virtual TextButton* GetOkButton() const { return ok_; }
    virtual TextButton* GetCancelButton() const { return cancel_; }
    virtual SceneObject* GetThirdButton() const { return nullptr; }
    virtual CanvasObject* GetCountdownCanvas() const { return countdown_; }
    virtual void DrawCountdown();
    // Once only: stops the countdown, fades the box out and destroys it.
    virtual void Close();

    int GetSecondsLeft() const { return secondsLeft_; }
    bool IsClosing() const { return closing_; }

private:
    TextButton* MakeButton(const char* caption, uint32_t code, uint32_t background);
    void StartTick();
    // Posts the message and closes, unless the box is already closing.
    void Finish(const EngineMessage& message);

    CanvasObject* canvas_ = nullptr;  // registered children, not owned here
    TextButton* ok_ = nullptr;
    TextButton* cancel_ = nullptr;
    CanvasObject* countdown_ = nullptr;
    int secondsLeft_ = 0;
    int secondsAtStart_ = 0;
    uint32_t startTime_ = 0;  // engine time the countdown began
    EngineMessage okMessage_;
    EngineMessage cancelMessage_;
    uint64_t pendingTick_ = 0;  // the countdown's timer action, 0 for none
    bool closing_ = false;
};
