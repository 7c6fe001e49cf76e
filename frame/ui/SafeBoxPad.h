#pragma once
// The number pad's rules for the safe box's protection password, apart from
// its dialog: ten keys holding the digits 0-9 in an unpredictable order, at
// most 16 typed digits, and the answer to the server's challenge.
//
// The answer: the typed digits split from the left into groups of four (the
// last group holds what remains), each read as a number, summed, plus the
// challenge's two halves (challenge / 10000 and challenge % 10000). The
// digits and the answer are never written, logged or shown; the typed digits
// are wiped as they are deleted, on every answer and when the pad goes.
//
// Thread rule: main thread only.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

class SafeBoxPad {
public:
    static constexpr int kKeys = 10;
    static constexpr int kMinDigits = 8;
    static constexpr int kMaxDigits = 16;

    // The keys shuffled by std::shuffle with an engine seeded from the
    // platform's random bytes.
    SafeBoxPad();
    ~SafeBoxPad();
    SafeBoxPad(const SafeBoxPad&) = delete;
    SafeBoxPad& operator=(const SafeBoxPad&) = delete;

    int KeyDigit(int position) const { return keys_[static_cast<size_t>(position)]; }
    // The digit on the key appended; false for a bad position or a full pad.
    bool PressKey(int position);
    void DeleteLast();
    int TypedCount() const { return typedCount_; }
    // One '*' per typed digit.
    std::string Display() const { return std::string(static_cast<size_t>(typedCount_), '*'); }

    // The answer, or none with `error` set to the box's text when the count
    // is outside 8 to 16. The typed digits are cleared either way on success.
    std::optional<int32_t> Answer(int32_t challenge, std::string& error);
    void Clear();

    // The answer of a digit text (tests and the pad itself).
    static int32_t AnswerOf(const char* digits, int count, int32_t challenge);

private:
    std::array<int, kKeys> keys_{};
    char typed_[kMaxDigits] = {};
    int typedCount_ = 0;
};
