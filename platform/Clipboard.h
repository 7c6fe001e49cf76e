#pragma once
// The desktop clipboard's text, in place of the Windows clipboard calls
// (OpenClipboard, EmptyClipboard, SetClipboardData and GetClipboardData with
// CF_TEXT, CloseClipboard). The program's text is GBK; the desktop's is UTF-8,
// converted here. Characters GBK lacks (emoji) come back as "?".
//
// Needs the window layer's video started (SDL's dummy driver keeps the text
// inside the process, so tests round-trip without a display). Thread rule:
// the thread that owns the windows.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Puts GBK text on the clipboard; like CF_TEXT it ends at a zero byte. False
// when the clipboard cannot be reached (no video, or the system refused).
[[nodiscard]] bool SetClipboardText(std::string_view gbk);

// The clipboard's text as GBK; nullopt when it holds no text or cannot be read.
std::optional<std::string> GetClipboardText();

}  // namespace platform
