#pragma once
// The desktop input method and the Ctrl key, in place of ImmGetContext,
// ImmSetCompositionWindow (CFS_POINT), ImmReleaseContext and
// GetKeyState(VK_CONTROL). An editing box starts text input when it places
// its caret after taking the focus, moves the input method's window to the
// caret after every caret move and stops text input when it loses the focus.
// The input method draws its own composition (its UI is shown), so the box
// never sees composing text, only the finished characters.
//
// Every call is written to the call sink (when set) as one line, the same for
// every implementation, so that checks can follow what the box asked for:
//   SDL_StartTextInput
//   SDL_SetTextInputRect x,y,w,h
//   SDL_StopTextInput
//   SDL_GetModState KMOD_CTRL=0|1
//
// Thread rule: the thread that owns the windows.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WindowGeometry.h"

namespace platform {

class TextInput {
public:
    using CallSink = std::function<void(const std::string& line)>;

    virtual ~TextInput() = default;

    void StartTextInput();
    void StopTextInput();
    // The caret's rectangle in window coordinates.
    void SetTextInputRect(const IntRect& windowRect);
    // Whether a Ctrl key is held now.
    bool IsControlDown();

    void SetCallSink(CallSink sink) { sink_ = std::move(sink); }

protected:
    virtual void DoStart() = 0;
    virtual void DoStop() = 0;
    virtual void DoSetRect(const IntRect& windowRect) = 0;
    virtual bool DoIsControlDown() = 0;

private:
    void Log(const std::string& line);

    CallSink sink_;
};

// SDL's text input; it turns the input method's UI on.
std::unique_ptr<TextInput> CreateSdlTextInput();

// The stand-in of the tests: records each call line and answers the Ctrl
// state it was given.
class RecordingTextInput final : public TextInput {
public:
    const std::vector<std::string>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    void SetControlDown(bool isDown) { isControlDown_ = isDown; }
    bool IsActive() const { return isActive_; }

private:
    void DoStart() override;
    void DoStop() override;
    void DoSetRect(const IntRect& windowRect) override;
    bool DoIsControlDown() override { return isControlDown_; }

    std::vector<std::string> calls_;
    bool isControlDown_ = false;
    bool isActive_ = false;
};

}  // namespace platform
