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
// The quick silver menu (the safe-box button's) sets the own silver at the
// table to one of six preset amounts: down by saving the difference into the
// safe box, up by taking it out, through the key pad when the server asks for
// the protection password.
//
// Thread rule: main thread, inside the engine lock.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <deque>

#include "engine/PanelObject.h"

class ButtonControl;
class CanvasObject;
class CUserPopupMenu;
class InputBox;
class PopupMenu;

// The events of the quick silver menu and its dialogs.
inline constexpr uint32_t INPUTBAR_EVENT_KEYPAD_ANSWER = 80000021;  // param1 the key pad's answer
inline constexpr uint32_t INPUTBAR_EVENT_OPEN_SAFEBOX = 80000079;
inline constexpr uint32_t INPUTBAR_EVENT_QUICK_SETTING = 80000080;
inline constexpr uint32_t INPUTBAR_EVENT_AMOUNT = 80000081;         // param1 the amount's index
inline constexpr uint32_t INPUTBAR_EVENT_SET_SILVER = 80000082;     // param1 the amount
inline constexpr uint32_t INPUTBAR_EVENT_MENU_FOCUS_LOST = 80001000;
// The safe-box button the silver menu belongs to.
inline constexpr const char* kSilverButtonName = "系统栏划银按钮";

class CInputBar : public PanelObject {
public:
    static constexpr size_t kButtonSlots = 20;
    static constexpr int kInputWidth = 168;

    CInputBar() = default;
    ~CInputBar() override = default;

    int OnCreate() override;
    int OnEvent(const EngineMessage& message) override;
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
    // --- the quick silver menu (InputBarSilver.cpp) ---
    virtual void CreateSilverMenu(int width, int itemHeight);
    // 1: opens the menu above the bar, or closes it when the safe-box button
    // is already down; 0: hides it.
    virtual void ShowSilverMenu(int show);
    virtual void OpenSafeBox();
    virtual void ShowSetDeposit();
    virtual void ShowKeyPad(int show, int32_t challenge, int option);
    // Takes target - own silver out of the safe box; target 0 means the
    // amount last chosen in the menu. Nothing unless target is above it.
    virtual void TakeSilver(int target, int answer);
    virtual int GetKeyPadAnswer();
    // [FIXDEPOSIT] Fix0 ... Fix5; all six defaults when Fix5 is empty.
    virtual void LoadFixedAmounts();
    virtual void LayoutSilverMenu();
    virtual void SetSilverTo(int target);
    // --- end of the quick silver menu ---
    bool HasInputText() const;

    InputBox* GetInput() const { return input_; }
    ButtonControl* GetSendButton() const { return sendButton_; }
    ButtonControl* GetQuickChatButton() const { return quickChatButton_; }
    PopupMenu* GetQuickChatMenu() const { return quickChatMenu_; }
    CanvasObject* GetInputBack() const { return inputBack_; }
    const std::array<ButtonControl*, kButtonSlots>& GetButtons() const { return buttons_; }
    const std::deque<std::string>& GetPhrases() const { return phrases_; }
    CUserPopupMenu* GetSilverMenu() const { return silverMenu_; }
    const std::array<int, 6>& GetFixedAmounts() const { return fixedAmounts_; }
    int GetPendingTarget() const { return pendingTarget_; }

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

    // --- the quick silver menu ---
    int OwnSilver();
    // The dialogs open in the bar's scene, centred on the screen.
    EngineObject& DialogScene();
    void SetSilverButtonLatched(bool latched);
    void ShowSilverMessage(const std::string& text);
    CUserPopupMenu* silverMenu_ = nullptr;
    int chosenAmount_ = 0;
    std::array<int, 6> fixedAmounts_{100, 200, 500, 1000, 10000, 30000};
    int pendingTarget_ = 0;  // 0: no key pad answer awaited
    int keyPadAnswer_ = 0;
    bool hasKeyPad_ = false;
};
