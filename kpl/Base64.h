#pragma once
// Base64 with the standard alphabet of RFC 4648 and "=" for incomplete final
// groups. The proxy socket encodes its credentials with it.
#include <cstdint>
#include <string>
#include <vector>

// The next character at or after pos whose table entry is not the skip mark,
// with pos moved past it; CBase64::kEndOfText once the text is used up.
int KplNextBase64Char(const uint8_t* text, const uint8_t* table, int& pos, int length);

class CBase64 {
public:
    static constexpr uint8_t kSkip = 0xFE;     // tab, line feed, carriage return, space
    static constexpr uint8_t kInvalid = 0xFF;  // every other byte, "=" included
    // Outside the byte range, so that no byte of the text reads as its end.
    static constexpr int kEndOfText = -1;
    static constexpr size_t kLineLength = 72;

    CBase64() = default;
    virtual void BuildDecodeTable();
    virtual ~CBase64() = default;

    // Decode. 1 for a valid text: the bytes it holds (stopping at a "="); 0
    // for an empty or invalid text, with the output emptied.
    virtual int DecodeText(const std::string& text, std::vector<uint8_t>& out);
    virtual int DecodeBytes(const std::vector<uint8_t>& text, std::vector<uint8_t>& out);
    // Encode; the text form puts CR LF between lines of 72 characters.
    virtual int EncodeText(const std::vector<uint8_t>& bytes, std::string& out);
    virtual int EncodeBytes(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out);

private:
    int Decode(const uint8_t* text, int length, std::vector<uint8_t>& out);

    // Entry 0 is 0 until the table is built (it is then 0xFF).
    uint8_t table_[256] = {};
};
