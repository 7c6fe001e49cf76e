// The input method on SDL: SDL_TEXTINPUT brings the finished characters to
// the window layer; SDL_TEXTEDITING is not used, since the input method shows
// its own composition.
#include <SDL.h>

#include "platform/TextInput.h"

namespace platform {
namespace {

class SdlTextInput final : public TextInput {
public:
    SdlTextInput() { SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1"); }

private:
    void DoStart() override { SDL_StartTextInput(); }
    void DoStop() override { SDL_StopTextInput(); }
    void DoSetRect(const IntRect& windowRect) override {
        SDL_Rect rect{windowRect.left, windowRect.top, windowRect.Width(), windowRect.Height()};
        SDL_SetTextInputRect(&rect);
    }
    bool DoIsControlDown() override { return (SDL_GetModState() & KMOD_CTRL) != 0; }
};

}  // namespace

std::unique_ptr<TextInput> CreateSdlTextInput() { return std::make_unique<SdlTextInput>(); }

}  // namespace platform
