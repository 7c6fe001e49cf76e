#pragma once
// Small free functions that tie the client to the platform installation: where
// the lobby and the platform root are, the machine identifier of request
// heads, colour and text helpers, wealth titles, screenshots and the window's
// flash. None keeps state of its own; call them from the main thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class Window;
}

using COLORREF = uint32_t;  // red in the low byte

// The platform settings file, wkrn.ini in the user's configuration folder.
std::string GetPlatformIniPath();

// [SYSTEM] ExePath of the platform settings file (at most 259 characters;
// empty when missing), as written there (a system path, GBK).
std::string GetLobbyExePath();
// The folder of GetLobbyExePath with its trailing separator; empty when the
// path is empty.
std::string GetPlatformRoot();
// A system path under the platform root as a native path, looked up without
// regard to case.
std::string PlatformFile(std::string_view gbkRelativePath);
// The allowed-host file under the platform root.
std::string GetAdvertDomainFile();

// Bytes of the adapter buffer and characters of the identifier.
inline constexpr int kMacBufferBytes = 128;
inline constexpr int kMachineIdSize = 32;
// The identifier request heads carry into out (kMachineIdSize bytes): the
// Ethernet adapters' addresses as hex digits, else [SYSTEM] UniqueID, else a
// new random identifier written there.
void GetMachineId(char* out);
// The same from an adapter buffer already read (count addresses, -1 when the
// list could not be had).
void MachineIdFromAdapters(const uint8_t* macs, int count, char* out);

// "r g b" numbers separated by blanks; a missing number repeats the last one.
COLORREF ParseRgbText(const char* text, COLORREF defaultColor);
// Removes leading and trailing blanks in place.
void TrimSpaces(std::string& text);
// Splits text in place at '|' into at most `maximum` parts (NUL written over
// each bar that ends a part); *rest is the character after the bar that ended
// the last part, null when the text ended. Returns the number of parts.
int SplitBar(char* text, char** parts, int maximum, char** rest);
std::string IntToText(int value);
// Decimal text as atoi reads it (blanks, a sign, digits up to the first other
// character; none gives 0), with values past the int range clamped to it.
int TextToInt(const char* text);
// The title shown for an amount of silver (GBK).
std::string GetWealthTitle(int silver);

// Bottom-up RGB rows (3 bytes a pixel, no padding) as a baseline JPEG file;
// false for a null buffer or a bad size, and, with a message box, for a file
// that cannot be opened.
bool WriteJpegFile(const char* fileName, const uint8_t* rgbRows, int width, int height, int quality);
// The game window's own frame (what it presents now) as a JPEG file; false
// when the window shows nothing or the file cannot be written.
bool CaptureScreen(const platform::Window* window, const char* fileName, int quality);

// Copies a GBK text into out, shortened with ".." at the end when it does not
// fit, never splitting a double-byte character; an empty text when size is
// below 2 or the text does not fit and is shorter than 5 bytes. Nothing is
// written outside [0, size).
void TruncateDbcsText(const char* text, char* out, int size);

// The text cut to at most maxBytes bytes, at a character boundary.
std::string CutAtCharBoundary(std::string_view gbk, size_t maxBytes);

// A text from outside (a title, a server text) made safe as one file-name or
// key component: separators, "..", control bytes and a leading '-' or '.' are
// replaced by '_', GBK pairs are kept whole; an empty result is "_".
std::string SafeFileNameComponent(std::string_view gbk);

// Flashes the window once unless it has the focus; nothing for null.
void FlashMainWindow(platform::Window* window);
