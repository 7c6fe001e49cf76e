#pragma once
// A two-state image toggle: a sprite with an unchecked frame 0 and a checked
// frame 1 that flips on every left-button press and posts the checked or
// unchecked message, delivered at the next tick.
//
// Construct, add to a scene, then Create.
#include <cstdint>

#include "engine/ControlObject.h"

class SpriteObject;

class CheckBoxControl : public ControlObject {
public:
    CheckBoxControl() = default;
    ~CheckBoxControl() override = default;

    int GetTypeId() const override { return 6; }
    // A press toggles and answers 1; everything else goes to the scene object.
    int OnEvent(const EngineMessage& message) override;

    // Returns the state.
    virtual int Create(const ImageRef* image, int state);
    virtual int IsChecked() const { return state_; }
    // Shows and posts for the state even when it does not change.
    virtual void SetChecked(int state);
    virtual void SetCheckedMessage(const EngineMessage& message) { checked_ = message; }
    virtual void SetUncheckedMessage(const EngineMessage& message) { unchecked_ = message; }
    virtual void Toggle();

    SpriteObject* GetSprite() const { return sprite_; }

private:
    // Posted only with both a target and a code.
    void PostIfSet(const EngineMessage& message);

    int state_ = 0;
    EngineMessage checked_;
    EngineMessage unchecked_;
    SpriteObject* sprite_ = nullptr;  // the body, a registered child
};
