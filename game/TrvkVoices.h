#pragma once
// The nine quick-chat phrases of the input bar and the voices that speak
// them: phrase i (0 to 8) is the sound "Male_Chat_<i+1>.mp3" or
// "Female_Chat_<i+1>.mp3", by the speaker's user record.
//
// Free functions over the chat record's bytes; no engine, no clock.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

inline constexpr int kQuickChatPhraseCount = 9;
inline constexpr size_t kQuickChatPhraseBytes = 128;
extern const char QuickChatPhraseTable[kQuickChatPhraseCount][kQuickChatPhraseBytes];

// The chat record of a 211200: the speaker at +0, the kind at +8, the text
// from +36 to its NUL (or the body's end).
inline constexpr size_t kChatRecordTextOffset = 36;
inline constexpr int32_t kChatKindLine = 8;

struct ChatLine {
    int32_t userId = 0;
    int32_t kind = 0;
    std::string text;  // as shown: the style prefix and the line end removed
};

// The record read within `length` bytes; none when it is too short to hold
// the speaker and the kind.
std::optional<ChatLine> ReadChatLine(const uint8_t* body, size_t length);
// Everything up to and including the first '>' goes (the whole text stays
// without one), then the line end: the last two bytes, none of a text
// shorter than two.
std::string ChatDisplayText(const std::string& raw);
// The phrase's index, -1 for a text that equals none of them byte for byte.
int FindQuickChatPhrase(const std::string& text);
// "Female_Chat_3.mp3" and the like, for the phrase index.
std::string QuickChatVoice(int phrase, bool isFemale);
