/*
 * Covers the image record that owns its pixel, palette and duration buffers, and the functions
 * that free it, copy it and cut single frames out of it. MakeTrueColour supplies records with
 * recognisable bytes and nonzero fields, so a wrong offset or a field that was not reset shows up.
 * Several tests reuse a filled target on purpose, to check that old buffers are replaced on
 * success and kept on failure. The sizes of the buffers follow from the flags, which is why the
 * layout helpers are tested as well.
 */
#include "engine/ImageDescriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <vector>

namespace {

// A true-colour image whose every byte differs: byte n holds n mod 251.
ImageDescriptor MakeTrueColour(uint16_t width, uint16_t height, uint16_t frames) {
    ImageDescriptor image;
    image.id = 7;
    image.width = width;
    image.height = height;
    image.frameCount = frames;
    // The cast comes first so that the product is computed in unsigned 32 bits rather than in int,
    // to which uint16_t operands would be promoted.
    image.byteSize = uint32_t(width) * height * 4 * frames;
    image.pixels.reset(new uint8_t[image.byteSize]);
    // The images here have at most 64 bytes, well below 251, so no value repeats within one.
    for (uint32_t i = 0; i < image.byteSize; ++i) image.pixels[i] = uint8_t(i % 251);
    image.colorKey = 0xff00ff;
    image.flags = IMG_ALPHA | IMG_DURATIONS | IMG_ANCHOR;
    image.durations.reset(new uint32_t[frames]);
    for (uint16_t f = 0; f < frames; ++f) image.durations[f] = 100u + f;
    image.anchorX = -3;
    image.anchorY = 9;
    image.framesPerRow = 1;
    image.addedTime = 1234;
    return image;
}

TEST(ImageDescriptor, OwnsItsBuffersAndMovesButDoesNotCopy) {
    // Compile-time checks: a copy would leave two records owning the same buffers, and a move that
    // can't throw lets containers relocate records by moving them.
    static_assert(!std::is_copy_constructible_v<ImageDescriptor>);
    static_assert(!std::is_copy_assignable_v<ImageDescriptor>);
    static_assert(std::is_nothrow_move_constructible_v<ImageDescriptor>);
    ImageDescriptor fresh;
    EXPECT_EQ(fresh.id, 0u);
    EXPECT_EQ(fresh.pixels, nullptr);
}

TEST(ImageDescriptor, LayoutSizesFollowTheFlags) {
    // Six pixels take 4 bytes each in true colour, 1 with a palette, and 2 with a palette plus
    // alpha.
    EXPECT_EQ(ImageFrameBytes(3, 2, 0), 24u);
    EXPECT_EQ(ImageFrameBytes(3, 2, IMG_ALPHA), 24u);
    EXPECT_EQ(ImageFrameBytes(3, 2, IMG_PALETTE), 6u);
    EXPECT_EQ(ImageFrameBytes(3, 2, IMG_PALETTE | IMG_ALPHA), 12u);
    EXPECT_EQ(ImageFrameBytes(3, 2, IMG_EXTBLOCK), 6u);
    // The result, 17179344900, exceeds 32 bits, so the size must be computed in a 64-bit type.
    EXPECT_EQ(ImageFrameBytes(65535, 65535, 0), 65535ull * 65535 * 4);
}

TEST(FreeImageDescriptor, ZeroesTheRecordAndIgnoresNull) {
    ImageDescriptor image = MakeTrueColour(2, 2, 2);
    FreeImageDescriptor(&image);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.durations, nullptr);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.byteSize, 0u);
    EXPECT_EQ(image.flags, 0u);
    EXPECT_EQ(image.id, 0u);
    EXPECT_EQ(image.addedTime, 0u);
    // Null is accepted and does nothing.
    FreeImageDescriptor(nullptr);
}

TEST(CopyImageDescriptor, DeepCopiesAndResetsTheCacheFields) {
    ImageDescriptor source = MakeTrueColour(3, 2, 2);
    // framesPerRow and reserved are set to values other than their defaults, so the checks at the
    // end can tell a reset from a copy.
    source.framesPerRow = 2;
    source.reserved = 5;
    ImageDescriptor target = MakeTrueColour(1, 1, 1);  // its buffers are replaced
    CopyImageDescriptor(&source, &target, true);

    EXPECT_EQ(target.id, 7u);
    EXPECT_EQ(target.width, 3);
    EXPECT_EQ(target.height, 2);
    EXPECT_EQ(target.byteSize, source.byteSize);
    ASSERT_NE(target.pixels, nullptr);
    // Equal content at different addresses proves a deep copy; shared buffers would be freed
    // twice.
    EXPECT_NE(target.pixels.get(), source.pixels.get());
    EXPECT_EQ(0, std::memcmp(target.pixels.get(), source.pixels.get(), source.byteSize));
    ASSERT_NE(target.durations, nullptr);
    EXPECT_NE(target.durations.get(), source.durations.get());
    // Durations are 100 + frame number, so the second one is 101.
    EXPECT_EQ(target.durations[1], 101u);
    EXPECT_EQ(target.anchorX, -3);
    EXPECT_EQ(target.anchorY, 9);
    EXPECT_EQ(target.colorKey, 0xff00ffu);
    EXPECT_EQ(target.framesPerRow, 1u);
    EXPECT_EQ(target.addedTime, 0u);
    EXPECT_EQ(target.reserved, 0u);
}

TEST(CopyImageDescriptor, WithoutPixelsKeepsTheSize) {
    ImageDescriptor source = MakeTrueColour(3, 2, 1);
    ImageDescriptor target;
    CopyImageDescriptor(&source, &target, false);
    EXPECT_EQ(target.pixels, nullptr);
    // Without pixels the byte size drops to 0 to match the empty buffer, though width and height
    // still describe the picture.
    EXPECT_EQ(target.byteSize, 0u);
    EXPECT_EQ(target.width, 3);
    EXPECT_EQ(target.height, 2);
    CopyImageDescriptor(nullptr, &target, true);  // nothing happens
    CopyImageDescriptor(&source, nullptr, true);
    EXPECT_EQ(target.width, 3);
}

TEST(CopyImageDescriptor, CopiesPaletteAndExtensionBlockBySize) {
    ImageDescriptor paletted;
    paletted.flags = IMG_PALETTE;
    paletted.paletteCount = 2;
    paletted.palette.reset(new uint8_t[6]{1, 2, 3, 4, 5, 6});
    ImageDescriptor copy;
    CopyImageDescriptor(&paletted, &copy, true);
    ASSERT_NE(copy.palette, nullptr);
    // Two entries of 3 bytes each.
    EXPECT_EQ(PaletteBytes(copy), 6u);
    EXPECT_EQ(copy.palette[5], 6);

    ImageDescriptor extended;
    extended.flags = IMG_EXTBLOCK | IMG_PALETTE;
    extended.paletteCount = 200;  // the block is 32 bytes whatever the count says
    extended.palette.reset(new uint8_t[kImageExtBlockBytes]());
    extended.palette[31] = 0xAB;
    // The target still holds the 6-byte palette of the previous copy, which must be replaced by
    // the 32-byte block. Sized by the count it would be 200 * 3 = 600 bytes, reading far past the
    // source buffer.
    CopyImageDescriptor(&extended, &copy, true);
    ASSERT_NE(copy.palette, nullptr);
    EXPECT_EQ(PaletteBytes(copy), 32u);
    EXPECT_EQ(copy.palette[31], 0xAB);

    ImageDescriptor noPalette;
    noPalette.flags = IMG_PALETTE;
    noPalette.paletteCount = 16;
    // The flag and count promise a palette but the source has no buffer. The copy must drop the
    // block it held before, and PaletteBytes gives 0 rather than 16 * 3 = 48.
    CopyImageDescriptor(&noPalette, &copy, true);
    EXPECT_EQ(copy.palette, nullptr);
    EXPECT_EQ(PaletteBytes(copy), 0u);
}

TEST(ExtractFrame, CutsOneFrameOutOfAGrid) {
    // Four 2x2 frames laid out two per row: a 4x4 buffer.
    ImageDescriptor sheet = MakeTrueColour(2, 2, 4);
    // Frame 3 is in column 1 of row 1, so its first pixel is 1 * 2 * 4 + 1 * 2 = 10, and its
    // second row starts one buffer row later, at 14.
    sheet.framesPerRow = 2;
    struct Case {
        uint32_t index;
        std::vector<uint32_t> sourcePixels;  // pixel numbers in the 4-pixel-wide buffer
    };
    const Case cases[] = {
        {0, {0, 1, 4, 5}},
        {1, {2, 3, 6, 7}},
        {2, {8, 9, 12, 13}},
        {3, {10, 11, 14, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ImageDescriptor frame;
        ASSERT_TRUE(ExtractFrame(&frame, sheet, c.index));
        EXPECT_EQ(frame.width, 2);
        EXPECT_EQ(frame.height, 2);
        EXPECT_EQ(frame.byteSize, 16u);
        EXPECT_EQ(frame.frameCount, 1);
        // The duration flag goes together with the duration array, while alpha and anchor still
        // apply to a single frame.
        EXPECT_EQ(frame.flags, uint32_t(IMG_ALPHA | IMG_ANCHOR));
        EXPECT_EQ(frame.durations, nullptr);
        EXPECT_EQ(frame.palette, nullptr);
        EXPECT_EQ(frame.framesPerRow, 1u);
        // The cut frame is a new picture and does not inherit the sheet's id of 7.
        EXPECT_EQ(frame.id, 0u);
        EXPECT_EQ(frame.anchorX, -3);
        EXPECT_EQ(frame.colorKey, 0xff00ffu);
        for (size_t p = 0; p < 4; ++p) {
            EXPECT_EQ(0, std::memcmp(frame.pixels.get() + p * 4, sheet.pixels.get() + c.sourcePixels[p] * 4, 4))
                << "pixel " << p;
        }
    }
}

TEST(ExtractFrame, RefusesFramesOutsideTheBufferAndPalettedSources) {
    ImageDescriptor strip = MakeTrueColour(2, 2, 3);
    ImageDescriptor frame = MakeTrueColour(1, 1, 1);
    ASSERT_TRUE(ExtractFrame(&frame, strip, 2));
    // With one frame per row, frame 2 starts at 2 * 16 = 32 bytes.
    EXPECT_EQ(0, std::memcmp(frame.pixels.get(), strip.pixels.get() + 32, 16));
    // Three frames have indices 0 to 2, so 3 is the first one refused.
    EXPECT_FALSE(ExtractFrame(&frame, strip, 3));
    EXPECT_EQ(frame.byteSize, 16u);  // untouched by the failure

    strip.framesPerRow = 0;  // treated as one per row
    EXPECT_TRUE(ExtractFrame(&frame, strip, 1));

    ImageDescriptor paletted;
    paletted.width = 2;
    paletted.height = 2;
    paletted.flags = IMG_PALETTE;
    paletted.byteSize = 4;
    paletted.pixels.reset(new uint8_t[4]());
    // The buffer is large enough for frame 0, so the refusal comes from the palette flag and not
    // from the size.
    EXPECT_FALSE(ExtractFrame(&frame, paletted, 0));
}

}  // namespace
