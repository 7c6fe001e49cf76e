/*
 * Checks how decoded pictures become image descriptors: palette or true colour, colour key, alpha
 * and stacked frames. Small pictures are built by hand, passed through ConvertDecodedImage and
 * compared by flags, sizes and single bytes. The conversion reports failure through its result,
 * and its second argument limits it to the first frame.
 */
#include "engine/ImageConvert.h"

#include <gtest/gtest.h>

#include "engine/ResourceKey.h"

namespace {

using platform::DecodedImage;

// Key 256 means no key, since a one-byte index can't reach it. The palette buffer has room for 256
// entries, but only the first paletteCount get a value, 100 + i in their first component, so entry
// 1 starts with 101.
DecodedImage Paletted(int w, int h, std::vector<uint8_t> indices, int paletteCount, uint32_t key = 256) {
    DecodedImage img;
    img.width = w;
    img.height = h;
    img.isPaletted = true;
    img.colorKey = key;
    img.isTransparent = key != 256;
    img.paletteCount = paletteCount;
    img.palette.assign(3 * 256, 0);
    for (int i = 0; i < paletteCount; ++i) img.palette[3 * i] = uint8_t(100 + i);
    img.frames.push_back({std::move(indices), 0});
    return img;
}

TEST(ImageConvert, ExtensionHashesMapToFormats) {
    using platform::ImageFormat;
    EXPECT_EQ(ImageFormatOfExtensionHash(HashExtension(".jpeg")), ImageFormat::Jpeg);
    EXPECT_EQ(ImageFormatOfExtensionHash(HashExtension(".jpg")), ImageFormat::Jpeg);
    EXPECT_EQ(ImageFormatOfExtensionHash(HashExtension(".wbmp")), ImageFormat::Wbmp);
    EXPECT_EQ(ImageFormatOfExtensionHash(HashExtension(".mng")), ImageFormat::Mng);
    EXPECT_EQ(ImageFormatOfExtensionHash(HashExtension(".pps")), ImageFormat::Unknown);
}

TEST(ImageConvert, PalettedImagesKeepAWidePaletteAndTheirKey) {
    ImageDescriptor d;
    // Index 1 is the key and two pixels use it, so the image counts as transparent. Its 4 bytes
    // are one index per pixel.
    ASSERT_TRUE(ConvertDecodedImage(Paletted(2, 2, {0, 1, 1, 0}, 2, 1), false, &d));
    EXPECT_EQ(d.flags, uint32_t(IMG_PALETTE | IMG_TRANSPARENT));
    EXPECT_EQ(d.colorKey, 1u);
    EXPECT_EQ(d.paletteCount, 256);
    EXPECT_EQ(d.byteSize, 4u);
    EXPECT_EQ(d.palette[3 * 1], 101);
    EXPECT_EQ(d.palette[3 * 255], 0) << "entries past the file's own are black";
    EXPECT_EQ(d.framesPerRow, 1u);
}

TEST(ImageConvert, AKeyNoPixelUsesIsNotTransparent) {
    DecodedImage img = Paletted(2, 1, {0, 0}, 2, 1);
    ImageDescriptor d;
    ASSERT_TRUE(ConvertDecodedImage(img, false, &d));
    EXPECT_FALSE(d.flags & IMG_TRANSPARENT);
    // An unused key is also reset to 256, the value for no key.
    EXPECT_EQ(d.colorKey, 256u);
}

TEST(ImageConvert, APaletteWithoutEntriesBecomesTrueColour) {
    ImageDescriptor d;
    ASSERT_TRUE(ConvertDecodedImage(Paletted(2, 1, {0, 3}, 0, 3), false, &d));
    EXPECT_FALSE(IsPalettedImage(d.flags));
    // Two pixels grow from one byte to four each; bytes 3 and 7 are their alpha values.
    EXPECT_EQ(d.byteSize, 8u);
    EXPECT_EQ(d.pixels[3], 255);
    EXPECT_EQ(d.pixels[7], 0) << "the keyed index stays transparent";
    EXPECT_TRUE(d.flags & IMG_ALPHA);
}

TEST(ImageConvert, FramesStackWithTheirDurations) {
    DecodedImage img;
    img.width = 1;
    img.height = 2;
    img.hasAlpha = true;
    img.frames.push_back({std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}, 0});
    img.frames.push_back({std::vector<uint8_t>{9, 10, 11, 12, 13, 14, 15, 16}, 50});
    ImageDescriptor d;
    ASSERT_TRUE(ConvertDecodedImage(img, false, &d));
    EXPECT_EQ(d.frameCount, 2);
    EXPECT_EQ(d.flags, uint32_t(IMG_ALPHA | IMG_DURATIONS));
    // A frame with duration 0 gets 40 instead, while the 50 of the second frame is kept.
    EXPECT_EQ(d.durations[0], 40u);
    EXPECT_EQ(d.durations[1], 50u);
    // One frame takes 1 * 2 * 4 = 8 bytes, so the second begins at byte 8.
    EXPECT_EQ(d.pixels[8], 9);
    EXPECT_EQ(d.pixels[15], 16);

    ImageDescriptor first;
    ASSERT_TRUE(ConvertDecodedImage(img, true, &first));
    EXPECT_EQ(first.frameCount, 1);
    // A single frame needs no timing, so no duration array is made.
    EXPECT_EQ(first.durations, nullptr);

    img.frames[1].pixels.pop_back();  // a frame shorter than the size says
    ImageDescriptor bad;
    EXPECT_FALSE(ConvertDecodedImage(img, false, &bad));
    EXPECT_EQ(bad.pixels, nullptr);
}

TEST(ImageConvert, OpaqueTrueColourGetsFullAlpha) {
    DecodedImage img;
    img.width = 1;
    img.height = 1;
    img.frames.push_back({std::vector<uint8_t>{1, 2, 3, 0}, 0});
    ImageDescriptor d;
    ASSERT_TRUE(ConvertDecodedImage(img, false, &d));
    EXPECT_EQ(d.flags, 0u);
    // The source alpha byte is 0, but hasAlpha is not set, so that byte is ignored and the pixel
    // becomes opaque.
    EXPECT_EQ(d.pixels[3], 255);
}

}  // namespace
