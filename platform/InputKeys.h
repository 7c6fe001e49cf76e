#pragma once
// The keyboard table of the SDL backend: SDL key codes (the values of
// SDL_Keycode, given here as plain integers) to Windows virtual keys.
#include <cstdint>

namespace platform {

// 0 for a key that has no virtual key (such a key sends no key message).
uint16_t VirtualKeyFromSdlKeycode(int32_t sdlKeycode);

}  // namespace platform
