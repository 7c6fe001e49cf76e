#pragma once
// The engine's editable text field: a rich text box in editing mode that
// takes typed characters (through the desktop input method) and editing
// keys, limits the length of its text, keeps a history of entered lines
// walked with Up and Down, shows a placeholder, and reports its content to
// an owner by message when Enter is pressed (or after every change).
//
// Text length counts a single-byte character 1, a double-byte character 2
// and an embedded object 6 (the length of "[控件]", which stands for it in
// the plain text). Typed, pasted and recalled text is the user's own: it is
// appended literally ("#", "<" and ">" escaped), never read as markup; only
// SetPlaceholder and direct AppendText calls speak markup.
//
// Construct, add to a scene (SceneObject::AddObject), then Create. UI thread
// only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/controls/PostedText.h"
#include "engine/controls/RichTextBox.h"

// The length an embedded object counts.
inline constexpr int kInputObjectLength = 6;

class InputBox : public RichTextBox {
public:
    InputBox() = default;
    ~InputBox() override = default;

    // RichTextBox operations replaced.
    int OnEvent(const EngineMessage& message) override;
    // With a maximum length: nothing when the text is already that long
    // (OnLengthLimit runs); else the runs just inserted, before the caret,
    // are removed again from the last until the text fits.
    void AppendText(std::string_view text) override;
    // The box's behaviour, then a shown placeholder is cleared.
    void OnMouseDown(int x, int y) override;
    // An input box embeds nothing: such tags stay visible as text.
    bool ParseObjectTag(std::string_view) override { return false; }

    using RichTextBox::Create;
    using RichTextBox::EnableInput;
    using RichTextBox::OnKeyDown;

    // Slot order.
    // Editing, selectable, following the caret and rendering at once always;
    // the font is height - 2 pixels.
    virtual void Create(int width, int height, uint32_t flags);
    virtual void SetSubmitMessage(uint32_t target, uint32_t code, bool hideAfterSubmit);
    // True when the key was one of the box's.
    virtual bool HandleKey(int key, int extra);
    virtual void OnEnter();
    // Sends {target, code, heap copy of the plain text, this box} now; the
    // receiver frees the text (TakePostedText). A text nobody received is
    // freed here.
    virtual void Submit();
    virtual void AddHistory(std::string_view text);
    virtual void InsertInputText(const InputState& input);
    virtual void OnKeyDown(const InputState& input);
    // The clipboard's text, literally, without CR and within the length
    // limit; an empty clipboard pastes nothing.
    virtual void Paste();
    virtual void OnTab();
    virtual void OnEscape();
    virtual void OnLengthLimit() {}
    virtual PostedText GetPlainText() const;
    virtual int GetTextLength() const;
    virtual void SetPasswordMode(bool on);
    // The box must be in the same core; it may be destroyed before Tab.
    virtual void SetTabTarget(InputBox* box);
    virtual void Focus();
    virtual void DisableInput();
    virtual void EnableInput();
    // Markup shown in colour until the first key press, click or Focus.
    virtual void SetPlaceholder(std::string_view text, uint32_t colour);

    // <= 0: no limit.
    void SetMaxLength(int length) { maxLength_ = length; }
    int GetMaxLength() const { return maxLength_; }
    bool IsPlaceholderShown() const { return placeholderShown_; }
    bool IsSingleLine() const { return singleLine_; }
    const std::vector<std::string>& GetHistory() const { return history_; }
    int GetHistoryIndex() const { return historyIndex_; }

private:
    // Appends the user's own text: CR dropped, markup characters escaped.
    void AppendLiteral(std::string_view text);
    // Clears and shows history entry `index`, all of it selected.
    void ShowHistoryEntry(int index);
    void ClearPlaceholder();
    // The run before the caret (the last run with the caret at the end).
    RichTextRun* RunBeforeCaret() const;

    bool placeholderShown_ = false;
    bool hideAfterSubmit_ = false;
    uint32_t tabTarget_ = 0;  // the id of an InputBox
    bool singleLine_ = true;  // Create sets it from flag 0x2000
    uint32_t submitTarget_ = 0;
    uint32_t submitCode_ = 0;
    // Oldest first. The index is where Up and Down start: count (past the
    // end) after every entry added, so Up shows the newest first.
    std::vector<std::string> history_;
    int historyIndex_ = 0;
    int maxLength_ = -1;
};
