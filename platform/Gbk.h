#pragma once
// The program's one converter between its own text (GBK bytes) and the UTF-8
// of the outside world (display, clipboard, file names, terminal).
//
// Decoding reads GB18030, the superset of GBK, so that no valid GBK text is
// lost; the single byte 0x80 is read as the euro sign, as Windows code page
// 936 writes it. Encoding writes GBK only. Any thread may call both.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// What encoding does with a character that GBK lacks (and with bytes that are
// not UTF-8 at all).
enum class Unmappable {
    Drop,      // leave it out
    Question,  // write '?' in its place
};

// GBK (GB18030) bytes as UTF-8; every byte that starts no valid character
// becomes U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

// UTF-8 as GBK bytes; characters GBK lacks and invalid UTF-8 sequences are
// handled by `policy`, one replacement per character or invalid byte.
std::string Utf8ToGbk(std::string_view utf8, Unmappable policy);

// GBK structure, for code that walks GBK bytes: a lead byte and the byte after
// it form one character, and that trail byte may look like ASCII ('\\', 'A').
constexpr bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
constexpr bool IsGbkTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }
// Whether s[i] and s[i + 1] are the two bytes of one character.
constexpr bool IsGbkPairAt(std::string_view s, size_t i) {
    return i + 1 < s.size() && IsGbkLeadByte(static_cast<unsigned char>(s[i])) &&
           IsGbkTrailByte(static_cast<unsigned char>(s[i + 1]));
}

}  // namespace platform
