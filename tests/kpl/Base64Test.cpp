/*
 * Checks CBase64 against fixed pairs of plain and encoded data, through both its text form and its
 * byte form, and checks the character reader KplNextBase64Char with a table built by hand.
 * Encoding differs between the forms, since long text output is broken into lines with CR LF and
 * byte output is not, while decoding must give the same result and bytes either way. One codec
 * object serves all the cases of a test, so no case may depend on what an earlier one left behind.
 */
#include "kpl/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> V(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(Base64, Rfc4648Vectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    CBase64 b64;
    for (const auto& [plain, encoded] : cases) {
        SCOPED_TRACE(plain);
        std::string text;
        EXPECT_EQ(b64.EncodeText(V(plain), text), 1);
        EXPECT_EQ(text, encoded);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(b64.EncodeBytes(V(plain), bytes), 1);
        EXPECT_EQ(bytes, V(encoded));
        // The junk byte must be gone afterwards, even for the empty text, whose decode returns 0.
        std::vector<uint8_t> back{'x'};
        // A valid text decodes with 1; only the empty one gives 0.
        EXPECT_EQ(b64.DecodeText(encoded, back), *plain ? 1 : 0);
        EXPECT_EQ(back, V(plain));
        // The vector still holds the result of the text decode, so a decoder that appended would
        // give the bytes twice.
        EXPECT_EQ(b64.DecodeBytes(V(encoded), back), *plain ? 1 : 0);
        EXPECT_EQ(back, V(plain));
    }
}

TEST(Base64, TextLinesOf72Characters) {
    CBase64 b64;
    struct Case {
        size_t bytes;
        std::vector<size_t> breaksAfter;
        size_t chars;
    };
    // Three bytes make four characters: 54 bytes fill one line of 72 exactly and get no break, 60
    // bytes make 80 characters with a break after 72. 108 bytes make two full lines with a break
    // between them and none at the end.
    const Case cases[] = {{54, {}, 72}, {60, {72}, 80}, {108, {72}, 144}, {120, {72, 144}, 160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string text;
        b64.EncodeText(std::vector<uint8_t>(c.bytes, 0x41), text);
        std::vector<size_t> breaks;
        size_t chars = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') {
                // If '\r' were the last character, text[i + 1] would be the string's terminating
                // NUL, so the check fails without reading out of range.
                ASSERT_EQ(text[i + 1], '\n');
                // Positions count encoded characters without the breaks, so the second break of
                // the 120-byte case is at 144 and not 146.
                breaks.push_back(chars);
                ++i;
            } else {
                ++chars;
            }
        }
        EXPECT_EQ(breaks, c.breaksAfter);
        EXPECT_EQ(chars, c.chars);
        std::vector<uint8_t> back;
        EXPECT_EQ(b64.DecodeText(text, back), 1);
        EXPECT_EQ(back, std::vector<uint8_t>(c.bytes, 0x41));
        std::vector<uint8_t> flat;
        b64.EncodeBytes(std::vector<uint8_t>(c.bytes, 0x41), flat);
        // The size equals the bare character count, so byte output has no line breaks: 160 for 120
        // bytes.
        EXPECT_EQ(flat.size(), c.chars);
    }
}

TEST(Base64, DecodeCases) {
    CBase64 b64;
    struct Case {
        // A std::string and not a C string, because the NUL case needs its full length of 9: four
        // characters, the NUL, four more.
        std::string text;
        int result;
        const char* bytes;
        const char* label;
    };
    const Case cases[] = {
        {"QUJD", 1, "ABC", "a whole last group is valid"},
        {"Zm9vYmFy", 1, "foobar", "two groups"},
        {"Zm8=", 1, "fo", "one fill sign"},
        {"Zg==", 1, "f", "two fill signs"},
        {"Zm9vYg==trailing", 1, "foob", "a fill sign ends decoding"},
        {"Zm 9v", 1, "foo", "a space inside a group"},
        {"\tZm9v\r\n", 1, "foo", "tab and line end around a group"},
        {"   ", 0, "", "white space only"},
        {"", 0, "", "empty"},
        {"Zm", 0, "", "ends inside a group without a fill sign"},
        {"Zm9vZ", 0, "", "ends inside the second group"},
        {"Zm*v", 0, "", "ASCII outside the alphabet"},
        {"Zm9v-", 0, "", "URL-safe alphabet after a whole group"},
        {"Zm9v\v", 0, "", "vertical tab is not skipped"},
        {std::string("Zm9v\0Zm9v", 9), 0, "", "NUL byte"},
        // 0xFD is the byte that once read as the end of the text.
        {"QUJD\xFD"
         "QUJD",
         0, "", "0xFD between groups"},
        {"QUJD\xFD", 0, "", "0xFD after the last group"},
        {"\xFD", 0, "", "0xFD alone"},
        {"QU\xFD"
         "JD",
         0, "", "0xFD inside a group"},
        {"QUJD\x80", 0, "", "0x80"},
        {"QUJD\xFE", 0, "", "0xFE, the skip mark's value"},
        {"QUJD\xFF", 0, "", "0xFF, the invalid mark's value"},
        {"QUJD\xC4\xE3", 0, "", "a GBK character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A refused text must leave the output empty, not untouched or half filled: "Zm9vZ" starts
        // with a whole valid group and still gives no bytes.
        std::vector<uint8_t> out{'?'};
        EXPECT_EQ(b64.DecodeText(c.text, out), c.result);
        EXPECT_EQ(out, V(c.bytes));
        out = {'?'};
        EXPECT_EQ(b64.DecodeBytes(V(c.text), out), c.result);
        EXPECT_EQ(out, V(c.bytes));
    }
}

TEST(Base64, NextCharSkipsWhiteSpace) {
    uint8_t table[256];
    for (auto& t : table) t = CBase64::kInvalid;
    table[' '] = CBase64::kSkip;
    table['A'] = 0;
    const uint8_t text[] = {' ', ' ', 'A', ' '};
    int pos = 0;
    EXPECT_EQ(KplNextBase64Char(text, table, pos, 4), 'A');
    // The position ends one past the returned character: two spaces are skipped, 'A' is at index
    // 2, so pos is 3.
    EXPECT_EQ(pos, 3);
    // The trailing space is skipped too, and running out of input then gives the end value.
    EXPECT_EQ(KplNextBase64Char(text, table, pos, 4), CBase64::kEndOfText);
    // Every other byte comes back as itself, and none reads as the end.
    for (int byte = 0; byte < 256; ++byte) {
        if (byte == ' ') continue;
        const uint8_t one[] = {static_cast<uint8_t>(byte)};
        int at = 0;
        // The result is an int so that the end value can lie outside 0 to 255. Bytes the table
        // marks invalid are still returned as they are.
        const int c = KplNextBase64Char(one, table, at, 1);
        EXPECT_TRUE(c == byte && c != CBase64::kEndOfText) << byte;
    }
}

}  // namespace
