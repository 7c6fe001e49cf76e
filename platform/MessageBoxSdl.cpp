/*
 * Shows a message box request through SDL, converting its texts to UTF-8 and its flags to SDL's
 * icon and buttons, and returns the answer in the callers' own button ids. Installing it makes it
 * the current message box handler.
 */
#include "platform/MessageBoxSdl.h"

#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/Gbk.h"

namespace platform {
namespace {

// Only bits 4 to 7 select the icon: flags 0x34 give 0x30, a warning. A question or no icon falls
// to the information icon.
uint32_t IconFlags(uint32_t flags) {
    switch (flags & 0xF0) {
        case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
        case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
        default: return SDL_MESSAGEBOX_INFORMATION;
    }
}

}  // namespace

int ShowSdlMessageBox(const MessageBoxRequest& request) {
    const std::string text = GbkToUtf8(request.text);
    const std::string caption = GbkToUtf8(request.caption);
    const uint32_t buttons = request.flags & 0x0F;
    // No button has the id 0, so an answer still 0 at the end means that SDL failed to show the
    // box.
    int answer = 0;
    if (buttons == MB_OKCANCEL || buttons == MB_YESNO) {
        const bool isYesNo = buttons == MB_YESNO;
        // The ids are the answers themselves, so what SDL reports as pressed needs no translation.
        const SDL_MessageBoxButtonData data[2] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, isYesNo ? IDYES : IDOK, isYesNo ? "Yes" : "OK"},
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, isYesNo ? IDNO : IDCANCEL, isYesNo ? "No" : "Cancel"},
        };
        SDL_MessageBoxData box{};
        box.flags = IconFlags(request.flags);
        box.title = caption.c_str();
        box.message = text.c_str();
        box.numbuttons = 2;
        box.buttons = data;
        int pressed = -1;
        // Closing the box without a button counts as the second button.
        if (SDL_ShowMessageBox(&box, &pressed) == 0) answer = pressed >= 0 ? pressed : data[1].buttonid;
    } else if (SDL_ShowSimpleMessageBox(IconFlags(request.flags), caption.c_str(), text.c_str(), nullptr) == 0) {
        answer = IDOK;
    }
    if (answer == 0) {
        std::fprintf(stderr, "message box (not shown: %s): %s: %s\n", SDL_GetError(), caption.c_str(), text.c_str());
    }
    return answer;
}

void InstallSdlMessageBoxHandler() { SetMessageBoxHandler(ShowSdlMessageBox); }

}  // namespace platform
