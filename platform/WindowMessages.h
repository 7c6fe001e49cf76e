#pragma once
// Window message ids, parameter packing and key codes with their Windows
// values: the host window and the input module were written against them, and
// a message posted by number from elsewhere must mean the same thing here.
#include <cstdint>

namespace platform {

inline constexpr uint32_t WM_CREATE = 0x0001;  // lparam: the WindowCreateInfo; return -1 to refuse
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_SIZE = 0x0005;  // wparam SIZE_*, lparam client width | height << 16
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;  // default processing destroys the window
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;  // wparam the window, lparam HTCLIENT | message << 16
inline constexpr uint32_t WM_KEYDOWN = 0x0100;    // wparam virtual key, lparam key data
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;       // wparam one byte of GBK text
inline constexpr uint32_t WM_TIMER = 0x0113;      // wparam the timer id
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;  // wparam MK_* flags, lparam client x | y << 16
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;  // wparam MK_* | delta << 16, lparam screen x | y << 16
inline constexpr uint32_t WM_USER = 0x0400;

inline constexpr uintptr_t SIZE_RESTORED = 0;
inline constexpr uintptr_t SIZE_MINIMIZED = 1;
inline constexpr uintptr_t SIZE_MAXIMIZED = 2;

inline constexpr uint16_t HTCLIENT = 1;
inline constexpr int WHEEL_DELTA = 120;

// The key-flag word of mouse messages.
inline constexpr uint32_t MK_LBUTTON = 0x0001;
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
inline constexpr uint32_t MK_CONTROL = 0x0008;
inline constexpr uint32_t MK_MBUTTON = 0x0010;

// Window styles that the window layer reads.
inline constexpr uint32_t WS_POPUP = 0x80000000u;    // no frame or title bar
inline constexpr uint32_t WS_VISIBLE = 0x10000000u;  // shown at creation

// Virtual keys. Letters and digits are their upper-case ASCII codes.
inline constexpr uint16_t VK_BACK = 0x08;
inline constexpr uint16_t VK_TAB = 0x09;
inline constexpr uint16_t VK_RETURN = 0x0D;
inline constexpr uint16_t VK_SHIFT = 0x10;
inline constexpr uint16_t VK_CONTROL = 0x11;
inline constexpr uint16_t VK_MENU = 0x12;
inline constexpr uint16_t VK_PAUSE = 0x13;
inline constexpr uint16_t VK_CAPITAL = 0x14;
inline constexpr uint16_t VK_ESCAPE = 0x1B;
inline constexpr uint16_t VK_SPACE = 0x20;
inline constexpr uint16_t VK_PRIOR = 0x21;
inline constexpr uint16_t VK_NEXT = 0x22;
inline constexpr uint16_t VK_END = 0x23;
inline constexpr uint16_t VK_HOME = 0x24;
inline constexpr uint16_t VK_LEFT = 0x25;
inline constexpr uint16_t VK_UP = 0x26;
inline constexpr uint16_t VK_RIGHT = 0x27;
inline constexpr uint16_t VK_DOWN = 0x28;
inline constexpr uint16_t VK_SNAPSHOT = 0x2C;
inline constexpr uint16_t VK_INSERT = 0x2D;
inline constexpr uint16_t VK_DELETE = 0x2E;
inline constexpr uint16_t VK_LWIN = 0x5B;
inline constexpr uint16_t VK_RWIN = 0x5C;
inline constexpr uint16_t VK_APPS = 0x5D;
inline constexpr uint16_t VK_NUMPAD0 = 0x60;  // to VK_NUMPAD9 = 0x69
inline constexpr uint16_t VK_MULTIPLY = 0x6A;
inline constexpr uint16_t VK_ADD = 0x6B;
inline constexpr uint16_t VK_SUBTRACT = 0x6D;
inline constexpr uint16_t VK_DECIMAL = 0x6E;
inline constexpr uint16_t VK_DIVIDE = 0x6F;
inline constexpr uint16_t VK_F1 = 0x70;  // to VK_F24 = 0x87
inline constexpr uint16_t VK_NUMLOCK = 0x90;
inline constexpr uint16_t VK_SCROLL = 0x91;
inline constexpr uint16_t VK_OEM_1 = 0xBA;     // ;:
inline constexpr uint16_t VK_OEM_PLUS = 0xBB;  // =+
inline constexpr uint16_t VK_OEM_COMMA = 0xBC;
inline constexpr uint16_t VK_OEM_MINUS = 0xBD;
inline constexpr uint16_t VK_OEM_PERIOD = 0xBE;
inline constexpr uint16_t VK_OEM_2 = 0xBF;  // /?
inline constexpr uint16_t VK_OEM_3 = 0xC0;  // `~
inline constexpr uint16_t VK_OEM_4 = 0xDB;  // [{
inline constexpr uint16_t VK_OEM_5 = 0xDC;  // backslash |
inline constexpr uint16_t VK_OEM_6 = 0xDD;  // ]}
inline constexpr uint16_t VK_OEM_7 = 0xDE;  // '"

// Two signed 16-bit values in one parameter, low word first, as the mouse and
// size messages carry them (zero-extended, so a negative x stays in the low word).
constexpr intptr_t MakeLparam(int low, int high) {
    return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16) |
                                 static_cast<uint16_t>(low));
}
constexpr uintptr_t MakeWparam(int low, int high) {
    return static_cast<uintptr_t>(static_cast<uint32_t>(MakeLparam(low, high)));
}
constexpr uint16_t LowWord(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t HighWord(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
// The signed coordinates of a mouse message's point.
constexpr int XFromLparam(intptr_t lparam) { return static_cast<int16_t>(LowWord(static_cast<uintptr_t>(lparam))); }
constexpr int YFromLparam(intptr_t lparam) { return static_cast<int16_t>(HighWord(static_cast<uintptr_t>(lparam))); }
constexpr int WheelDeltaFromWparam(uintptr_t wparam) { return static_cast<int16_t>(HighWord(wparam)); }

// The key data of WM_KEYDOWN, WM_KEYUP and WM_CHAR: repeat count in bits 0-15,
// bit 30 set when the key was already down, bit 31 set on release. Handlers
// that take (key, repeat count, flags) get the flags as the high word.
inline constexpr uint32_t kKeyWasDownBit = 1u << 30;
inline constexpr uint32_t kKeyReleasedBit = 1u << 31;
constexpr uint32_t KeyRepeatCount(intptr_t lparam) { return LowWord(static_cast<uintptr_t>(lparam)); }
constexpr uint32_t KeyFlags(intptr_t lparam) { return HighWord(static_cast<uintptr_t>(lparam)); }

}  // namespace platform
