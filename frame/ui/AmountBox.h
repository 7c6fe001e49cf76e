#pragma once
// The amount inputs of the safe-box dialogs: the engine's input box taking
// digit keys only and writing its text in bold; the skinned one-line box
// around it ("InputBoxBkg" drawn as a nine-slice); the same box with a
// drop-down button ("btnQuickChat") that lists the values entered recently
// (at most six, oldest first).
//
// Thread rule: UI thread only.
#include <cstdint>
#include <deque>
#include <string>

#include "engine/ControlObject.h"
#include "engine/controls/InputBox.h"
#include "engine/controls/PopupMenu.h"

class ButtonControl;
class CanvasObject;

inline constexpr uint32_t kComboToggle = 80000031;
// param1 the chosen value's text (const std::string*), param2 the list.
inline constexpr uint32_t kComboChosen = 80000032;
// The list lost the focus (a press somewhere else).
inline constexpr uint32_t kComboListFocusLost = 80000033;

class CNumberInputEdit : public InputBox {
public:
    static constexpr uint32_t kTypes = 0x1;  // the keyboard may type (digit keys only)
    static constexpr uint32_t kBold = 0x2;   // text is appended in bold
    static constexpr uint32_t kDefaultFlags = 7;

    // The engine's box, the text wrapped as "<e=b>...<>" with kBold.
    void AppendText(std::string_view text) override;
    // Only with kTypes, and only what a digit key (0x30-0x39, 0x60-0x69) produced.
    void InsertInputText(const InputState& input) override;
    // Only with kTypes: the engine's key handling; without it keys are ignored.
    void OnKeyDown(const InputState& input) override;
    using InputBox::OnKeyDown;

    void SetFlags(uint32_t flags) { flags_ = flags; }
    uint32_t GetFlags() const { return flags_; }

private:
    uint32_t flags_ = kDefaultFlags;
};

// The recent values of a combo: an entry already listed is appended again
// (the list is a history of entries); with six stored the oldest goes. The
// texts stay where they are while others come and go, so a list item may
// point at its own.
class RecentValues {
public:
    static constexpr size_t kMax = 6;
    // The value that was dropped to make room, or empty.
    std::string Add(const std::string& text);
    const std::deque<std::string>& Values() const { return values_; }

private:
    std::deque<std::string> values_;
};

// The inside of a skin canvas, from (x0, y0) to (x1, y1) exclusive, in the
// edit's background colour, unless that colour is the colour key.
void FillInputInner(CanvasObject& skin, int x0, int y0, int x1, int y1, uint32_t colour);

// What the two skinned boxes share: a transparent body, the skin canvas
// above it and the edit above that.
class CAmountBoxBase : public ControlObject {
public:
    // The skin and the edit too (a dialog's layer).
    void SetAlwaysOnTop() override;
    // The skin just above the box, the edit above the skin, wherever the
    // links have moved them.
    void SetZ(double z) override;
    virtual void Focus();
    virtual void Clear();
    // Appended to the edit, which then takes the focus.
    virtual void SetText(const std::string& text);
    virtual std::string GetText() const;
    void SetMaxLength(int length);

    CNumberInputEdit* GetEdit() const { return edit_; }
    CanvasObject* GetSkin() const { return skin_; }

protected:
    // Makes the parts from "InputBoxBkg", the edit `editWidth` wide.
    void CreateParts(int editWidth);

    CanvasObject* body_ = nullptr;
    CanvasObject* skin_ = nullptr;
    CNumberInputEdit* edit_ = nullptr;
};

// A skinned one-line box: a transparent body, the skin "InputBoxBkg" drawn
// as a nine-slice at the body's size (0: the image's), and the edit over it,
// 4 pixels narrower and lower.
class CInputBoxBlock : public CAmountBoxBase {
public:
    static constexpr uint32_t kEditBack = 0xDCF0E6;
    static constexpr uint32_t kEditFlags = 0x42000;

    int OnCreate() override;
    using ControlObject::SetSize;
    // Sizes below 0 are refused; each lays the box out again.
    virtual void SetSize(int width, int height);
    virtual void SetWidth(int width);
    virtual void SetHeight(int height);
    virtual void Layout();
    virtual void FillInner(int x0, int y0, int x1, int y1, uint32_t colour);
    void SetEditFlags(uint32_t flags);
    uint32_t GetEditFlags() const;

private:
    int width_ = 0, height_ = 0;
};

// The recent values' drop-down: a popup menu that can drop an item by its text.
class CRecentValueList : public PopupMenu {
public:
    // The first item of that text goes (destroyed); the rest are laid out again.
    void RemoveItemByText(const char* text);
};

// The skinned box with a drop-down button; the list is made on first use
// and hides when it loses the focus, unless the press that took the focus
// is on the drop-down button, whose click then closes it.
class CRecentValueCombo : public CAmountBoxBase {
public:
    static constexpr int kItemHeight = 20;
    static constexpr int kListFontSize = 12;
    static constexpr uint32_t kListColorKey = 3044370;
    static constexpr uint32_t kItemColour = 10749781;
    static constexpr double kListZ = 95000;

    int OnCreate() override;
    int OnEvent(const EngineMessage& message) override;
    void SetAlwaysOnTop() override;
    void SetZ(double z) override;
    virtual void Layout();
    virtual void SetWidth(int width);
    virtual void AddRecentValue(const std::string& text);
    virtual void ToggleList();

    ButtonControl* GetDropButton() const { return button_; }
    CRecentValueList* GetList() const { return list_; }
    const RecentValues& GetRecent() const { return recent_; }

private:
    int width_ = 0;
    ButtonControl* button_ = nullptr;
    CRecentValueList* list_ = nullptr;
    RecentValues recent_;
};
