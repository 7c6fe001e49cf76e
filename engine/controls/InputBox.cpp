/*
 * Turns key and character messages into edits of the run list kept by the rich text box. OnEvent
 * sends key presses through OnKeyDown to HandleKey, with the base box as fallback, and characters
 * to InsertInputText. Typed, pasted and recalled text passes through AppendLiteral to AppendText,
 * which applies the length limit. Submit records the plain text in the history and sends it; Enter
 * calls it when a submit message is set on a single-line box, and edits call it under
 * RTB_CHANGE_HOOK.
 */
#include "engine/controls/InputBox.h"

#include <cstring>

#include "engine/InputModule.h"
#include "platform/Clipboard.h"
#include "platform/TextInput.h"

namespace {

// Virtual keys of the key table.
constexpr int kKeyBackspace = 8;
constexpr int kKeyTab = 9;
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;
constexpr int kKeyDelete = 46;
constexpr int kKeyV = 86;

// The flags Create always adds: editing, selectable, follow the caret,
// render at once.
constexpr uint32_t kInputBoxFlags = RTB_RENDER_AT_ONCE | RTB_EDITING | RTB_SELECTABLE | RTB_FOLLOW_CARET;
constexpr int kInputOwnerWord = 0x200;

constexpr char kObjectText[] = "[控件]";
#ifndef TRVK_UTF8_LITERALS  // the clang (fuzzing) builds keep UTF-8 literals, where it is longer
// Two brackets and two double-byte characters make 2 + 4 = 6 bytes, so the length counted for an
// object matches what GetPlainText writes for it. As UTF-8 the same text takes 8.
static_assert(sizeof(kObjectText) - 1 == kInputObjectLength);
#endif

const InputState* InputOf(const EngineMessage& m) { return reinterpret_cast<const InputState*>(m.param2); }

int RunLength(const RichTextRun& run) {
    if ((run.flags & RUN_OBJECT) != 0) return kInputObjectLength;
    return (run.flags & RUN_DOUBLE_BYTE) != 0 ? 2 : 1;
}

}  // namespace

void InputBox::Create(int width, int height, uint32_t flags) {
    singleLine_ = (flags & RTB_HORIZONTAL) != 0;
    // The fixed flags are or-ed in, so a caller can add flags but cannot leave these out.
    RichTextBox::Create(width, height, flags | kInputBoxFlags, kInputOwnerWord);
    SetFontSize(height - 2);
    SetEventReceiver(1);
    BindEventToSelf(EVT_CHAR);
    RequestRender();
}

int InputBox::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case EVT_KEY_DOWN:
            if (message.param2 != 0) OnKeyDown(*InputOf(message));
            return 0;
        case EVT_CHAR:
            // This path does not clear a placeholder; a key press, a click or Focus has to have
            // done so before the character arrives.
            if (message.param2 != 0) InsertInputText(*InputOf(message));
            return 0;
        default: return RichTextBox::OnEvent(message);
    }
}

void InputBox::SetSubmitMessage(uint32_t target, uint32_t code, bool hideAfterSubmit) {
    submitTarget_ = target;
    submitCode_ = code;
    hideAfterSubmit_ = hideAfterSubmit;
}

void InputBox::AppendText(std::string_view text) {
    // A view that starts with a zero byte counts as empty, whatever its length.
    if (text.empty() || text.front() == '\0') return;
    if (maxLength_ <= 0) {
        RichTextBox::AppendText(text);
        return;
    }
    if (GetTextLength() >= maxLength_) {
        OnLengthLimit();
        return;
    }
    // Replace the selection first, so that what is inserted can be counted:
    // it is the runs that now come before the caret.
    if (HasSelection()) {
        DeleteRuns(GetSelectionStart(), GetSelectionEnd());
        ClearSelection();
    }
    const int before = GetRunCount();
    RichTextBox::AppendText(text);
    // Counting runs tells how many may be taken back. With a limit of 10 and 8 used, three
    // double-byte characters give 14; removing two of the three new runs brings it to 10 and the
    // loop stops.
    int inserted = GetRunCount() - before;
    if (GetTextLength() <= maxLength_) return;
    // Only what was just inserted goes: the text after the caret stays.
    while (inserted > 0 && GetTextLength() > maxLength_) {
        RichTextRun* last = RunBeforeCaret();
        if (last == nullptr) break;
        DeleteRun(last);
        --inserted;
    }
    RequestRender();
}

// Runs are followed by their next links, so the predecessor is found by walking from the first
// run. With the caret on the first run the result is null, which ends the trimming in AppendText.
RichTextRun* InputBox::RunBeforeCaret() const {
    RichTextRun* caret = GetCaretRun();
    if (caret == nullptr) return GetLastRun();
    RichTextRun* previous = nullptr;
    for (RichTextRun* run = GetFirstRun(); run != nullptr && run != caret; run = run->next) previous = run;
    return previous;
}

int InputBox::GetTextLength() const {
    int length = 0;
    for (const RichTextRun* run = GetFirstRun(); run != nullptr; run = run->next) length += RunLength(*run);
    return length;
}

PostedText InputBox::GetPlainText() const {
    std::string text;
    text.reserve(static_cast<size_t>(GetTextLength()));
    for (const RichTextRun* run = GetFirstRun(); run != nullptr; run = run->next) {
        if ((run->flags & RUN_OBJECT) != 0) {
            text += kObjectText;
        } else {
            text += run->Text();
        }
    }
    return CopyPostedText(text);
}

void InputBox::OnMouseDown(int x, int y) {
    RichTextBox::OnMouseDown(x, y);
    ClearPlaceholder();
}

void InputBox::ClearPlaceholder() {
    // Without this test every key press or click would wipe the user's own text.
    if (!placeholderShown_) return;
    Clear();
    placeholderShown_ = false;
}

void InputBox::OnKeyDown(const InputState& input) {
    // Cleared before the key is handled, so that Enter or Backspace does not submit or edit the
    // placeholder as if it were typed text.
    ClearPlaceholder();
    const int key = static_cast<int>(input.keyDown);
    const int extra = static_cast<int>(input.keyFlags);
    if (!HandleKey(key, extra)) RichTextBox::OnKeyDown(key, extra);
}

// Returning false passes the key on to the base box in OnKeyDown.
bool InputBox::HandleKey(int key, int) {
    const uint32_t flags = GetBoxFlags();
    const bool hook = (flags & RTB_CHANGE_HOOK) != 0;
    // Requiring a non-empty history keeps count - 1 a valid index below. When recall is off, Up
    // and Down move the caret instead.
    const bool recalls = (flags & RTB_HORIZONTAL) != 0 && (flags & RTB_HISTORY) != 0 && !history_.empty();
    const int count = static_cast<int>(history_.size());
    switch (key) {
        case kKeyBackspace:
            DeleteBackward();
            if (hook) Submit();
            return true;
        case kKeyTab: OnTab(); return true;
        case kKeyEnter: OnEnter(); return true;
        case kKeyEscape: OnEscape(); return true;
        case kKeyLeft: CaretLeft(); return true;
        case kKeyRight: CaretRight(); return true;
        case kKeyUp:
            // With three entries and the index at 3 after an add, repeated Up shows 2, 1, 0 and
            // then 2 again.
            if (!recalls) {
                CaretUp();
            } else {
                // From past the end (after an entry was added) to the newest.
                ShowHistoryEntry(historyIndex_ <= 0 || historyIndex_ > count ? count - 1 : historyIndex_ - 1);
            }
            return true;
        case kKeyDown:
            // From the same index 3, repeated Down shows 0, 1, 2 and then 0 again.
            if (!recalls) {
                CaretDown();
            } else {
                // From past the end to the oldest, then onwards, wrapping.
                ShowHistoryEntry(historyIndex_ >= count - 1 || historyIndex_ < 0 ? 0 : historyIndex_ + 1);
            }
            return true;
        case kKeyDelete:
            DeleteForward();
            if (hook) Submit();
            return true;
        case kKeyV: {
            InputModule* input = GetInputModule();
            platform::TextInput* textInput = input != nullptr ? input->GetTextInput() : nullptr;
            // Without Control this is not a paste, and the key goes to the base box; text is
            // inserted by EVT_CHAR, not here.
            if (textInput == nullptr || !textInput->IsControlDown()) return false;
            Paste();
            return true;
        }
        default: return false;
    }
}

// The index is not checked here: the caller must pass one from 0 to the entry count less 1.
void InputBox::ShowHistoryEntry(int index) {
    historyIndex_ = index;
    Clear();
    AppendLiteral(history_[static_cast<size_t>(index)]);
    // All of it selected: the next typed character replaces it.
    if (GetFirstRun() != nullptr) SelectRuns(GetFirstRun(), nullptr);
}

void InputBox::OnEnter() {
    const bool submits = (GetBoxFlags() & RTB_HORIZONTAL) != 0 && submitTarget_ != 0 && submitCode_ != 0;
    if (!submits) {
        // Goes straight to AppendText because AppendLiteral would drop the CR.
        AppendText("\r\n");
        return;
    }
    Submit();
    if (hideAfterSubmit_) {
        Hide();
        Redraw();
    }
}

void InputBox::Submit() {
    PostedText text = GetPlainText();
    if (text == nullptr) return;
    // Must come before the text is released below. The entry is kept even when no receiver exists.
    AddHistory(text.get());
    const EngineMessage message(submitTarget_, submitCode_, 0, reinterpret_cast<uintptr_t>(this));
    // Only an object receives a sent message; without one the copy stays ours.
    if (message.IsEmpty() || FindObjectById(message.target) == nullptr) return;
    // The copy changes hands only once the receiver is known to exist. Released earlier, it would
    // have no owner on the early return above.
    EngineMessage owned = message;
    owned.param1 = ReleasePostedText(std::move(text));
    SendEvent(owned);
}

void InputBox::AddHistory(std::string_view text) {
    if ((GetBoxFlags() & RTB_HISTORY) == 0) return;
    history_.emplace_back(text);
    historyIndex_ = static_cast<int>(history_.size());
}

void InputBox::InsertInputText(const InputState& input) {
    // The input state's character has no terminator of its own.
    char typed[3] = {input.character[0], input.character[1], '\0'};
    // The array becomes a view that ends at its first zero byte, so a character whose second byte
    // is 0 is appended as one byte.
    AppendLiteral(typed);
    if ((GetBoxFlags() & RTB_CHANGE_HOOK) != 0) Submit();
}

void InputBox::AppendLiteral(std::string_view text) {
    const std::string markup = LiteralRichMarkup(text);
    if (!markup.empty()) AppendText(markup);
}

void InputBox::Paste() {
    const std::optional<std::string> text = platform::GetClipboardText();
    if (!text.has_value()) return;
    AppendLiteral(*text);
    if ((GetBoxFlags() & RTB_CHANGE_HOOK) != 0) Submit();
}

void InputBox::OnTab() {
    if (tabTarget_ == 0) return;
    // Looking the id up on each Tab avoids holding a pointer to a box that may be gone, and the
    // cast ignores an object of another type.
    if (auto* target = dynamic_cast<InputBox*>(FindObjectById(tabTarget_)); target != nullptr) target->Focus();
}

void InputBox::OnEscape() { SetFocus(0); }

void InputBox::SetPasswordMode(bool on) {
    SetBoxFlags(on ? GetBoxFlags() | RTB_PASSWORD : GetBoxFlags() & ~RTB_PASSWORD);
}

void InputBox::SetTabTarget(InputBox* box) { tabTarget_ = box != nullptr ? box->GetId() : 0; }

void InputBox::Focus() {
    BringToFront();
    SetFocus(GetId());
    PlaceCaret(GetCaretRun());
    ClearPlaceholder();
}

void InputBox::DisableInput() {
    // Both bindings go, since characters and keys edit the text by separate paths. EnableInput
    // restores the same flag and the same two bindings, so the pair must be changed together.
    SetBoxFlags(GetBoxFlags() & ~RTB_SELECTABLE);
    RemoveEventBinding(EVT_CHAR);
    RemoveEventBinding(EVT_KEY_DOWN);
}

void InputBox::EnableInput() {
    SetBoxFlags(GetBoxFlags() | RTB_SELECTABLE);
    BindEventToSelf(EVT_CHAR);
    BindEventToSelf(EVT_KEY_DOWN);
}

void InputBox::SetPlaceholder(std::string_view text, uint32_t colour) {
    Clear();
    const uint32_t previous = Style().colour;
    // The colour is switched only around the append, so text typed later takes the previous one.
    Style().colour = colour;
    AppendText(text);
    Style().colour = previous;
    // Set last, after the old content is gone. The placeholder consists of ordinary runs, so the
    // length limit applies to it and GetPlainText returns it while it is shown.
    placeholderShown_ = true;
}
