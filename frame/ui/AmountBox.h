#pragma once
// The amount input of the safe-box dialogs: the engine's input box taking
// digit keys only and writing its text in bold, and the recent values a
// combo offers (at most six, oldest first).
//
// Thread rule: UI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/controls/InputBox.h"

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
// (the list is a history of entries); with six stored the oldest goes.
class RecentValues {
public:
    static constexpr size_t kMax = 6;
    // The value that was dropped to make room, or empty.
    std::string Add(const std::string& text);
    const std::vector<std::string>& Values() const { return values_; }

private:
    std::vector<std::string> values_;
};
