#pragma once
// The 78 face codes the client knows by name: "#" and a two-character name,
// five GBK bytes each. A face's animated image is "zxf" + name, its small
// picture "zxfs" + name.
//
// Thread rule: any thread (the table is constant).
#include <array>
#include <cstddef>
#include <string_view>

class FaceCodeTable {
public:
    static constexpr size_t kCount = 78;
    // "#" and two double-byte characters.
    static constexpr size_t kCodeBytes = 5;

    // The codes in the table's fixed order.
    static const std::array<const char*, kCount>& Codes();
    // The index of the code the text starts with (its first five bytes), or
    // -1 when the text starts with none.
    static int Find(std::string_view text);
    static bool StartsWithCode(std::string_view text) { return Find(text) >= 0; }
};
