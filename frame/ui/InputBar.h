#pragma once
// The side panel's bottom bar, "InputBar": the row of system buttons (up to
// 20), the chat input box over its background, the quick-chat button and
// phrase menu, and the send button. Enter in the input box or the send button
// hands the typed text to the "SubSystem" scene (80000076), which sends it;
// the text is the user's own and is never read as markup.
//
// Layout, with the bar's edges L, T, R: system buttons centred from x = L + 20,
// each step the button's width + 10, at y = T + h / 2 + 6; the input
// background at x = L + w / 2 + 10, y = T + h / 2 + 32; the send button at
// x = R - w / 2 - 10.
//
// Thread rule: main thread, inside the engine lock.
#include <array>
#include <string>
#include <string_view>
#include <deque>

#include "engine/PanelObject.h"

class ButtonControl;
class CanvasObject;
class InputBox;
class PopupMenu;

class CInputBar : public PanelObject {
public:
    static constexpr size_t kButtonSlots = 20;
    static constexpr int kInputWidth = 168;

    CInputBar() = default;
    ~CInputBar() override = default;

    int OnCreate() override;
    void OnLayout() override;

    // The first free slot; false when all 20 are taken.
    virtual bool AddSystemButton(ButtonControl* button);
    // Into the input box (markup as given), then the box takes the focus.
    virtual void InsertText(std::string_view text);
    virtual void ClearInput();
    // The input box's Enter: its text goes to the scene.
    virtual void SubmitInput();
    virtual void AddQuickChatPhrase(std::string_view text);
    virtual void ToggleQuickChat();
    bool HasInputText() const;

    InputBox* GetInput() const { return input_; }
    ButtonControl* GetSendButton() const { return sendButton_; }
    ButtonControl* GetQuickChatButton() const { return quickChatButton_; }
    PopupMenu* GetQuickChatMenu() const { return quickChatMenu_; }
    CanvasObject* GetInputBack() const { return inputBack_; }
    const std::array<ButtonControl*, kButtonSlots>& GetButtons() const { return buttons_; }
    const std::deque<std::string>& GetPhrases() const { return phrases_; }

private:
    ButtonControl* MakeButton(const char* image, uint32_t click);
    // Draws the image over the canvas in three parts when the canvas is wider.
    void DrawStretched(CanvasObject* canvas, const char* image, int width, int height);

    std::deque<std::string> phrases_;  // a menu item points at its phrase
    std::array<ButtonControl*, kButtonSlots> buttons_{};
    InputBox* input_ = nullptr;
    ButtonControl* quickChatButton_ = nullptr;
    ButtonControl* sendButton_ = nullptr;
    PopupMenu* quickChatMenu_ = nullptr;
    CanvasObject* body_ = nullptr;
    CanvasObject* inputBack_ = nullptr;
};
