/*
 * Passes text between the GBK program and SDL's UTF-8 clipboard, and refuses both directions until
 * SDL video is started.
 */
#include "platform/Clipboard.h"

#include <SDL.h>

#include "platform/Gbk.h"

namespace platform {

bool SetClipboardText(std::string_view gbk) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    // With no zero byte, find gives npos and substr keeps the whole text.
    const std::string utf8 = GbkToUtf8(gbk.substr(0, gbk.find('\0')));
    return SDL_SetClipboardText(utf8.c_str()) == 0;
}

std::optional<std::string> GetClipboardText() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_HasClipboardText() != SDL_TRUE) return std::nullopt;
    char* utf8 = SDL_GetClipboardText();  // "" on failure, never null in SDL 2
    if (utf8 == nullptr) return std::nullopt;
    std::string gbk = Utf8ToGbk(utf8, Unmappable::Question);
    SDL_free(utf8);
    // An empty clipboard text counts as none.
    if (gbk.empty()) return std::nullopt;
    return gbk;
}

}  // namespace platform
