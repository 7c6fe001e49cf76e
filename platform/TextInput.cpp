/*
 * Gives each text input implementation the same call log: the public methods write a line to the
 * sink and pass the work to the Do methods a subclass supplies. The recording subclass also keeps
 * its own list, which works without a sink.
 */
#include "platform/TextInput.h"

#include <cstdio>

namespace platform {
namespace {

std::string RectCallLine(const IntRect& rect) {
    char line[96];
    std::snprintf(line, sizeof line, "SDL_SetTextInputRect %d,%d,%d,%d", rect.left, rect.top, rect.Width(),
                  rect.Height());
    return line;
}

}  // namespace

void TextInput::Log(const std::string& line) {
    if (sink_) sink_(line);
}

void TextInput::StartTextInput() {
    Log("SDL_StartTextInput");
    DoStart();
}

void TextInput::StopTextInput() {
    Log("SDL_StopTextInput");
    DoStop();
}

void TextInput::SetTextInputRect(const IntRect& windowRect) {
    Log(RectCallLine(windowRect));
    DoSetRect(windowRect);
}

bool TextInput::IsControlDown() {
    const bool isDown = DoIsControlDown();
    // Asked first and logged afterwards, unlike the other calls, because the line contains the
    // answer.
    Log(isDown ? "SDL_GetModState KMOD_CTRL=1" : "SDL_GetModState KMOD_CTRL=0");
    return isDown;
}

void RecordingTextInput::DoStart() {
    calls_.push_back("SDL_StartTextInput");
    isActive_ = true;
}

void RecordingTextInput::DoStop() {
    calls_.push_back("SDL_StopTextInput");
    isActive_ = false;
}

// Shares the formatter with the sink's line, so both texts match. Ctrl queries reach only the
// sink, not this list.
void RecordingTextInput::DoSetRect(const IntRect& windowRect) { calls_.push_back(RectCallLine(windowRect)); }

}  // namespace platform
