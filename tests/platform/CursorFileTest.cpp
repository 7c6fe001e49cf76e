#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/CursorFile.h"

namespace {

void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// A 1-bit ".cur" of w x 2 rows (w <= 32): top row colour 1, bottom row colour 0
// with its left pixel masked out; hot spot (hx, hy).
std::vector<uint8_t> MonoCursor(int w, int hx, int hy) {
    std::vector<uint8_t> img;
    Put32(img, 40);
    Put32(img, uint32_t(w));
    Put32(img, 4);  // doubled height
    Put16(img, 1);
    Put16(img, 1);
    for (int i = 0; i < 6; ++i) Put32(img, 0);
    Put32(img, 0x00000000);  // colour 0: black
    Put32(img, 0x00ffffff);  // colour 1: white
    // Colour rows bottom up: the bottom row all 0, the top row all 1.
    Put32(img, 0);
    Put32(img, 0xffffffff);
    // Mask rows bottom up: the bottom row's left pixel transparent.
    Put32(img, 0x80);
    Put32(img, 0);
    std::vector<uint8_t> file;
    Put16(file, 0);
    Put16(file, 2);
    Put16(file, 1);
    file.push_back(uint8_t(w));
    file.push_back(2);
    file.push_back(0);
    file.push_back(0);
    Put16(file, uint16_t(hx));
    Put16(file, uint16_t(hy));
    Put32(file, uint32_t(img.size()));
    Put32(file, 22);
    file.insert(file.end(), img.begin(), img.end());
    return file;
}

TEST(CursorFile, ReadsTheFirstImageWithItsHotSpotFromTheDirectory) {
    const std::vector<uint8_t> file = MonoCursor(5, 2, 1);
    const auto image = platform::ParseCursorFile(file.data(), file.size());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 5);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->hotX, 2);
    EXPECT_EQ(image->hotY, 1);
    EXPECT_EQ(image->pixels[0], 0xffffffffu);  // top row white
    EXPECT_EQ(image->pixels[5], 0u);           // bottom left masked
    EXPECT_EQ(image->pixels[6], 0xff000000u);  // bottom row black
}

TEST(CursorFile, AnAnimatedCursorGivesItsFirstFrame) {
    const std::vector<uint8_t> cur = MonoCursor(3, 0, 0);
    std::vector<uint8_t> icon = {'i', 'c', 'o', 'n'};
    Put32(icon, uint32_t(cur.size()));
    icon.insert(icon.end(), cur.begin(), cur.end());
    std::vector<uint8_t> list = {'L', 'I', 'S', 'T'};
    Put32(list, uint32_t(4 + icon.size()));
    list.insert(list.end(), {'f', 'r', 'a', 'm'});
    list.insert(list.end(), icon.begin(), icon.end());
    std::vector<uint8_t> riff = {'R', 'I', 'F', 'F'};
    Put32(riff, uint32_t(4 + list.size()));
    riff.insert(riff.end(), {'A', 'C', 'O', 'N'});
    riff.insert(riff.end(), list.begin(), list.end());
    const auto image = platform::ParseAnimatedCursorFile(riff.data(), riff.size());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 3);
}

TEST(CursorFile, RefusesDataThatDoesNotHoldWhatItClaims) {
    const std::vector<uint8_t> good = MonoCursor(5, 1, 1);
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {
        {"an icon, not a cursor", 2, 1},   {"offset past the end", 18, 0xff}, {"size past the end", 14, 0xff},
        {"unknown bit depth", 22 + 14, 3}, {"compressed", 22 + 16, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        bad[c.at] = c.value;
        EXPECT_FALSE(platform::ParseCursorFile(bad.data(), bad.size()).has_value()) << c.name;
    }
    for (size_t cut = 0; cut < good.size(); ++cut) {
        EXPECT_FALSE(platform::ParseCursorFile(good.data(), cut).has_value()) << cut;
    }
    // A hot spot outside the image is kept inside it.
    std::vector<uint8_t> far = MonoCursor(5, 40, 9);
    const auto image = platform::ParseCursorFile(far.data(), far.size());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->hotX, 4);
    EXPECT_EQ(image->hotY, 1);
}

}  // namespace
