/*
 * Turns a chat record into a quick-chat sound. ReadChatLine copies the fields out of the bytes,
 * ChatDisplayText strips the text's wrapping, FindQuickChatPhrase looks up what is left, and
 * QuickChatVoice names the file for that index.
 */
#include "game/TrvkVoices.h"

#include <cstring>

// The order is tied to the sound numbers: entry 0 is spoken by file 1. Moving an entry changes its
// voice.
const char QuickChatPhraseTable[kQuickChatPhraseCount][kQuickChatPhraseBytes] = {
    "快点啊，慢死了。",
    "你也太厉害了。",
    "可以快点吗，娃娃都生了几个了。",
    "把分出了，我有大。",
    "打的很漂亮，这牌打的好。",
    "坏了坏了牌出错了。",
    "这手牌没什么用，什么都没用！",
    "唉，抓了这么一手烂牌怎么赢啊！",
    "倒霉，这局又没有抓够分。",
};

namespace {

constexpr size_t kKindOffset = 8;
constexpr size_t kLineEndBytes = 2;

}  // namespace

std::optional<ChatLine> ReadChatLine(const uint8_t* body, size_t length) {
    if (body == nullptr || length < kKindOffset + sizeof(int32_t)) return std::nullopt;
    ChatLine line;
    std::memcpy(&line.userId, body, sizeof line.userId);
    std::memcpy(&line.kind, body + kKindOffset, sizeof line.kind);
    if (length > kChatRecordTextOffset) {
        const char* text = reinterpret_cast<const char*>(body + kChatRecordTextOffset);
        // The bound stops the scan at the body's end: 40 bytes leave at most 4 of text, with or
        // without a NUL.
        line.text.assign(text, strnlen(text, length - kChatRecordTextOffset));
    }
    return line;
}

std::string ChatDisplayText(const std::string& raw) {
    const size_t close = raw.find('>');
    std::string text = close == std::string::npos ? raw : raw.substr(close + 1);
    text.resize(text.size() >= kLineEndBytes ? text.size() - kLineEndBytes : 0);
    return text;
}

int FindQuickChatPhrase(const std::string& text) {
    for (int i = 0; i < kQuickChatPhraseCount; ++i) {
        if (text == QuickChatPhraseTable[i]) return i;
    }
    return -1;
}

std::string QuickChatVoice(int phrase, bool isFemale) {
    return std::string(isFemale ? "Female_Chat_" : "Male_Chat_") + std::to_string(phrase + 1) + ".mp3";
}
