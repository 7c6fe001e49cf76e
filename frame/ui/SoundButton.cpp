/*
 * Builds an image button on a scene and wires its click message and its two sounds.
 */
#include "frame/ui/SoundButton.h"

#include <memory>

#include "engine/EngineObject.h"
#include "engine/controls/ButtonControl.h"

ButtonControl* AddSoundButton(EngineObject& scene, const char* image, uint32_t click) {
    // The unique_ptr is moved into the call, so the returned pointer is only borrowed and must not
    // be deleted by the caller.
    ButtonControl* button = scene.AddObject(std::make_unique<ButtonControl>());
    if (button == nullptr) return nullptr;
    ImageRef ref;
    scene.GetImage(&ref, image, 0);
    const EngineMessage message(scene.GetId(), click);
    button->Create(&ref, &message, 0, OBJ_PIXEL_HIT);
    button->SetStateSound(BTN_SOUND_ENTER, "SndTouchButton");
    button->SetStateSound(BTN_SOUND_PRESS, "SndHitButton");
    return button;
}
