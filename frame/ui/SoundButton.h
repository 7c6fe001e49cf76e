#pragma once
// The table's image buttons: one of the named image on a scene, sending its
// click message to that scene, with the frame's hover and press sounds.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>

class ButtonControl;
class EngineObject;

// Null when the scene refused the button.
ButtonControl* AddSoundButton(EngineObject& scene, const char* image, uint32_t click);
