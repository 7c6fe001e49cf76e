/*
 * Turns bytes into Base64 text and back. Both encoders share one template, which differs for them
 * only in the output type and in the line breaks; both decoders hand their text to Decode, which
 * reads it in groups of four characters through a 256-entry table. That table is built on the
 * first decode of a non-empty text and stays with the object, so decoding changes the object's
 * state while encoding does not.
 */
#include "kpl/Base64.h"

#include <climits>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

template <typename Out>
void Encode(const std::vector<uint8_t>& in, Out& out, bool lineBreaks) {
    size_t column = 0;
    auto put = [&](char c) {
        // The break is written only when another character follows a full line, so a text of
        // exactly 72 characters ends without CR LF.
        if (lineBreaks && column == CBase64::kLineLength) {
            out.push_back('\r');
            out.push_back('\n');
            column = 0;
        }
        out.push_back(static_cast<typename Out::value_type>(c));
        ++column;
    };
    size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        // Three bytes form one 24-bit number that is cut into four 6-bit indexes: "Man" is
        // 0x4D616E, which gives 19, 22, 5, 46 and so "TWFu".
        const uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put(kAlphabet[v & 63]);
    }
    const size_t rest = in.size() - i;
    // One byte left over fills two characters, the second padded with zero bits: "M" becomes
    // "TQ==". Two bytes fill three, so "Ma" becomes "TWE=".
    if (rest == 1) {
        const uint32_t v = uint32_t{in[i]} << 16;
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put('=');
        put('=');
    } else if (rest == 2) {
        const uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8);
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put('=');
    }
}

}  // namespace

int KplNextBase64Char(const uint8_t* text, const uint8_t* table, int& pos, int length) {
    while (pos < length) {
        const uint8_t c = text[pos++];
        // Characters that are not in the alphabet, "=" included, are returned as they are; judging
        // them is left to Decode.
        if (table[c] != CBase64::kSkip) return c;
    }
    return CBase64::kEndOfText;
}

void CBase64::BuildDecodeTable() {
    // Everything starts as invalid and the later loops overwrite their own entries. Byte 0 belongs
    // to neither, so its entry stays 0xFF and marks the table as built.
    for (int i = 0; i < 256; ++i) table_[i] = kInvalid;
    for (int i = 0; i < 64; ++i) table_[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
    for (uint8_t c : {'\t', '\n', '\r', ' '}) table_[c] = kSkip;
}

int CBase64::Decode(const uint8_t* text, int length, std::vector<uint8_t>& out) {
    out.clear();
    if (length <= 0) return 0;
    if (table_[0] != kInvalid) BuildDecodeTable();
    out.reserve(static_cast<size_t>(length) / 4 * 3 + 3);
    // The end mark is tested first because -1 must not be used as an index into the table.
    auto inAlphabet = [this](int c) { return c != kEndOfText && table_[c] < 64; };
    auto fail = [&out] {
        out.clear();
        return 0;
    };
    int pos = 0;
    for (;;) {
        const int c1 = KplNextBase64Char(text, table_, pos, length);
        // A "=" where a group would start ends the text, which counts as valid only if bytes were
        // decoded before it.
        if (c1 == '=') return out.empty() ? 0 : 1;
        if (!inAlphabet(c1)) return fail();
        const int c2 = KplNextBase64Char(text, table_, pos, length);
        if (c2 == '=') return out.empty() ? 0 : 1;
        if (!inAlphabet(c2)) return fail();
        const int c3 = KplNextBase64Char(text, table_, pos, length);
        if (c3 != '=' && !inAlphabet(c3)) return fail();
        // After a "=" in third place no fourth character is read, so "TQ=" decodes just like
        // "TQ==".
        const int c4 = c3 == '=' ? '=' : KplNextBase64Char(text, table_, pos, length);
        if (c4 != '=' && !inAlphabet(c4)) return fail();

        out.push_back(static_cast<uint8_t>((table_[c1] << 2) | (table_[c2] >> 4)));
        if (c3 == '=') return 1;
        out.push_back(static_cast<uint8_t>((table_[c2] << 4) | (table_[c3] >> 2)));
        if (c4 == '=') return 1;
        out.push_back(static_cast<uint8_t>((table_[c3] << 6) | table_[c4]));

        // A valid text may end after a whole group.
        int probe = pos;
        if (KplNextBase64Char(text, table_, probe, length) == kEndOfText) return 1;
    }
}

int CBase64::DecodeText(const std::string& text, std::vector<uint8_t>& out) {
    if (text.size() > static_cast<size_t>(INT_MAX)) return out.clear(), 0;
    return Decode(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), out);
}

int CBase64::DecodeBytes(const std::vector<uint8_t>& text, std::vector<uint8_t>& out) {
    if (text.size() > static_cast<size_t>(INT_MAX)) return out.clear(), 0;
    return Decode(text.data(), static_cast<int>(text.size()), out);
}

int CBase64::EncodeText(const std::vector<uint8_t>& bytes, std::string& out) {
    out.clear();
    // Four characters for each three bytes, two for the CR LF after each 54 bytes (72 characters),
    // and four for an incomplete last group.
    out.reserve(bytes.size() / 3 * 4 + bytes.size() / 54 * 2 + 4);
    Encode(bytes, out, true);
    return 1;
}

int CBase64::EncodeBytes(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(bytes.size() / 3 * 4 + 4);
    Encode(bytes, out, false);
    return 1;
}
