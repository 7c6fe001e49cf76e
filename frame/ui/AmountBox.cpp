#include "frame/ui/AmountBox.h"

void CNumberInputEdit::AppendText(std::string_view text) {
    if ((flags_ & kBold) == 0) {
        InputBox::AppendText(text);
        return;
    }
    std::string bold = "<e=b>";
    bold.append(text);
    bold += "<>";
    InputBox::AppendText(bold);
}

void CNumberInputEdit::InsertInputText(const InputState& input) {
    if ((flags_ & kTypes) == 0) return;
    const uint32_t key = input.keyDown;
    const bool isDigitKey = (key >= 0x30 && key <= 0x39) || (key >= 0x60 && key <= 0x69);
    if (isDigitKey) InputBox::InsertInputText(input);
}

void CNumberInputEdit::OnKeyDown(const InputState& input) {
    if ((flags_ & kTypes) != 0) InputBox::OnKeyDown(input);
}

std::string RecentValues::Add(const std::string& text) {
    std::string dropped;
    if (values_.size() >= kMax) {
        dropped = values_.front();
        values_.erase(values_.begin());
    }
    values_.push_back(text);
    return dropped;
}
