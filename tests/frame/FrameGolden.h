/*
 * Turns one session's output into a pass or fail: the session dumps its frame to a PNG in the
 * scratch folder, the dump is decoded and the wanted rectangle copied out row by row, and text and
 * pixels are then compared with the stored pair. The name ties together the dump, both goldens and
 * the files written when a golden is absent, so it must be unique among the callers.
 */
#pragma once
// A frame lab session's picture and text against goldens in
// tests/e2e/goldens/: the frame dump cut to a rectangle against <name>.png
// (pixel for pixel), the text against <name>.txt. Missing goldens are
// written to the working folder for a look, and the test fails.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ImageDecode.h"
#include "platform/WindowSurface.h"
#include "tests/frame/tools/FrameSession.h"

namespace frame_test {

// `scratch` is a folder for the session's frame dump.
inline void ExpectFrameGolden(framelab::Session& session, const std::string& scratch, const std::string& name,
                              const std::string& text, int left, int top, int width, int height) {
    const std::string shot = scratch + name + "-frame.png";
    ASSERT_TRUE(session.Dump(shot));
    std::ifstream in(shot, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::DecodedImage picture;
    ASSERT_EQ(platform::DecodePngImage(bytes.data(), bytes.size(), picture), platform::ImageDecodeError::None);
    // Keeps the row copies below inside the decoded pixels.
    ASSERT_TRUE(left >= 0 && top >= 0 && width > 0 && height > 0 && left + width <= picture.width &&
                top + height <= picture.height)
        << name << ": " << left << "," << top << " " << width << "x" << height;
    std::vector<uint8_t> cut;
    for (int y = top; y < top + height; ++y) {
        // Pixels take four bytes each, row after row. In a picture 800 wide, left 10 and top 2
        // start at byte (2 * 800 + 10) * 4 = 6440.
        const auto row = picture.frames[0].pixels.begin() + (static_cast<ptrdiff_t>(y) * picture.width + left) * 4;
        cut.insert(cut.end(), row, row + static_cast<ptrdiff_t>(width) * 4);
    }
    // Built from this header's path at compile time, so the working folder does not matter.
    const std::string goldens = std::filesystem::path(__FILE__).parent_path().string() + "/../e2e/goldens/";
    std::ifstream goldenText(goldens + name + ".txt");
    const std::string expected((std::istreambuf_iterator<char>(goldenText)), std::istreambuf_iterator<char>());
    std::ifstream goldenPicture(goldens + name + ".png", std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(goldenPicture)), std::istreambuf_iterator<char>());
    // An empty file counts as missing too. The new pair goes to the working folder and not beside
    // the goldens, so a run cannot approve its own output.
    if (expected.empty() || png.empty()) {
        std::ofstream(name + ".txt") << text;
        (void)platform::SaveFramePng({cut.data(), width, height, width * 4}, name + ".png", platform::PngAlpha::Opaque);
        FAIL() << "no goldens in " << goldens << "; this run's are " << name << ".txt and .png here";
    }
    EXPECT_EQ(text, expected);
    platform::DecodedImage golden;
    ASSERT_EQ(platform::DecodePngImage(png.data(), png.size(), golden), platform::ImageDecodeError::None);
    // The sizes must agree before the loop, which uses one index for both pixel arrays.
    ASSERT_EQ(golden.width, width);
    ASSERT_EQ(golden.height, height);
    size_t differing = 0;
    // Counts bytes, not pixels: one pixel can add up to four.
    for (size_t i = 0; i < cut.size(); ++i) differing += cut[i] != golden.frames[0].pixels[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << name << ": bytes differ from the golden picture";
}

}  // namespace frame_test
