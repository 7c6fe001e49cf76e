#pragma once
// The box that asks for a line of text (the game's exit reason): a prompt
// over a bordered input box, OK and cancel. OK hands a heap copy of the
// typed text to the receiver in param1 of its message; the receiver frees it
// (std::free). An empty text is still sent.
//
// Thread rule: main thread, inside the engine lock.
#include "frame/ui/SystemInfoBox.h"

class CanvasObject;
class InputBox;

class CSystemInputBox : public CSystemInfoBox {
public:
    static constexpr int kDefaultLines = 3;
    static constexpr uint32_t kInputBackground = 0xEAF2F2;
    static constexpr uint32_t kInputBorder = 0x5A5151;
    // The border and padding around the input area, on both sides together.
    static constexpr int kInputFrame = 6;

    bool MeasureText(CanvasObject& canvas) override;
    void DrawBoxText() override;
    void OnOk() override;

    // Slot order: the box's own setup, then the input's length limit (in the
    // input box's count: 1 a single byte, 2 a double-byte character).
    virtual void SetupInput(const char* prompt, const EngineMessage* okMessage, const EngineMessage* cancelMessage,
                            int lines);
    virtual void Unused() {}
    virtual void SetInputLimit(int bytes);

    InputBox* GetInputBox() const { return input_; }
    CanvasObject* GetInputFrame() const { return inputFrame_; }

private:
    void CreateInput();

    int lines_ = kDefaultLines;
    InputBox* input_ = nullptr;           // registered, attached to the input frame
    CanvasObject* inputFrame_ = nullptr;  // registered, attached to the box
};
