/*
 * Turns an SDL key code into a Windows virtual key. Letters, digits and function keys are worked
 * out by arithmetic on contiguous ranges; other codes are looked up in a constant table from front
 * to back, and 0 comes back when nothing matches. There is no state, so the result depends on the
 * code alone. Several codes share a virtual key, such as left and right Shift, so the mapping
 * cannot be reversed.
 */
#include <SDL_keycode.h>

#include <utility>

#include "platform/InputKeys.h"
#include "platform/WindowMessages.h"

namespace platform {
namespace {

// Keys whose SDL code is not their own virtual key. Letters and digits map by
// their ASCII code and are handled before the table.
constexpr std::pair<SDL_Keycode, uint16_t> kKeys[] = {
    {SDLK_BACKSPACE, VK_BACK},
    {SDLK_TAB, VK_TAB},
    {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_SPACE, VK_SPACE},
    {SDLK_LSHIFT, VK_SHIFT},
    {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},
    {SDLK_LGUI, VK_LWIN},
    {SDLK_RGUI, VK_RWIN},
    {SDLK_APPLICATION, VK_APPS},
    {SDLK_PAUSE, VK_PAUSE},
    {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDLK_SCROLLLOCK, VK_SCROLL},
    {SDLK_PRINTSCREEN, VK_SNAPSHOT},
    {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_END, VK_END},
    {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},
    {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},
    {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},
    {SDLK_KP_0, VK_NUMPAD0},
    {SDLK_KP_1, VK_NUMPAD0 + 1},
    {SDLK_KP_2, VK_NUMPAD0 + 2},
    {SDLK_KP_3, VK_NUMPAD0 + 3},
    {SDLK_KP_4, VK_NUMPAD0 + 4},
    {SDLK_KP_5, VK_NUMPAD0 + 5},
    {SDLK_KP_6, VK_NUMPAD0 + 6},
    {SDLK_KP_7, VK_NUMPAD0 + 7},
    {SDLK_KP_8, VK_NUMPAD0 + 8},
    {SDLK_KP_9, VK_NUMPAD0 + 9},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY},
    {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, VK_DECIMAL},
    {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_SEMICOLON, VK_OEM_1},
    {SDLK_EQUALS, VK_OEM_PLUS},
    {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS},
    {SDLK_PERIOD, VK_OEM_PERIOD},
    {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3},
    {SDLK_LEFTBRACKET, VK_OEM_4},
    {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6},
    {SDLK_QUOTE, VK_OEM_7},
};

}  // namespace

uint16_t VirtualKeyFromSdlKeycode(int32_t sdlKeycode) {
    // SDL codes letters in lower case, while virtual keys use the upper-case ASCII code: SDLK_c is
    // 99, two past SDLK_a, and gives 'A' + 2 = 67.
    if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z) return static_cast<uint16_t>('A' + (sdlKeycode - SDLK_a));
    if (sdlKeycode >= SDLK_0 && sdlKeycode <= SDLK_9) return static_cast<uint16_t>(sdlKeycode);
    if (sdlKeycode >= SDLK_F1 && sdlKeycode <= SDLK_F12) return static_cast<uint16_t>(VK_F1 + (sdlKeycode - SDLK_F1));
    // F13 to F24 need a range of their own because SDL's codes for them do not follow F12, though
    // the virtual keys do: F15 gives VK_F1 + 14.
    if (sdlKeycode >= SDLK_F13 && sdlKeycode <= SDLK_F24) {
        return static_cast<uint16_t>(VK_F1 + 12 + (sdlKeycode - SDLK_F13));
    }
    for (const auto& [code, key] : kKeys) {
        if (code == sdlKeycode) return key;
    }
    return 0;
}

}  // namespace platform
