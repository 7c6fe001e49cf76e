/*
 * Checks the buffer compressor against zlib's one-shot compress(), which supplies the reference
 * bytes, and checks that uncompressing fails cleanly on bad input. The first test sends a table of
 * inputs through CompressBuffer, compares the result with the reference and turns it back. The
 * second starts from one valid stream and damages it or misstates its size, expecting no value
 * back.
 */
#include "engine/Compression.h"

#include <gtest/gtest.h>

#include <zlib.h>
#include <random>
#include <string>

namespace {

// compressBound gives the worst-case size; compress then overwrites length with the real one, and
// the resize drops the unused tail that would break the comparison.
std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& data) {
    uLongf length = compressBound(data.size());
    std::vector<uint8_t> out(length);
    EXPECT_EQ(compress(out.data(), &length, data.data(), data.size()), Z_OK);
    out.resize(length);
    return out;
}

// The fixed seed gives the same bytes on every run; the cast keeps the low 8 bits of each 32-bit
// draw.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(gen());
    return v;
}

TEST(Compression, SameBytesAsZlibAndRoundTrips) {
    std::vector<uint8_t> text;
    // The literal has 12 characters, so i % 12 stays clear of its terminating zero.
    for (int i = 0; i < 5000; ++i) text.push_back(static_cast<uint8_t>("replay body "[i % 12]));
    struct Case {
        const char* label;
        std::vector<uint8_t> data;
    };
    const Case cases[] = {
        {"compressible", text},
        // 1000 bytes that do not compress: the output is longer than the input.
        {"incompressible", RandomBytes(1000, 7)},
        {"one byte", {0x42}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto packed = CompressBuffer(c.data.data(), c.data.size());
        ASSERT_TRUE(packed.has_value());
        EXPECT_EQ(*packed, ZlibCompress(c.data));
        const auto unpacked = UncompressBuffer(packed->data(), packed->size(), c.data.size());
        ASSERT_TRUE(unpacked.has_value());
        EXPECT_EQ(*unpacked, c.data);
    }
}

TEST(Compression, UncompressFailsOnCorruptTruncatedOrWrongSize) {
    const std::vector<uint8_t> data(3000, 'x');
    const auto packed = CompressBuffer(data.data(), data.size());
    ASSERT_TRUE(packed.has_value());

    std::vector<uint8_t> corrupt = *packed;
    corrupt[corrupt.size() / 2] ^= 0xFF;
    EXPECT_FALSE(UncompressBuffer(corrupt.data(), corrupt.size(), data.size()).has_value());

    // A zlib stream ends in a 4-byte checksum; cutting 3 bytes leaves it incomplete.
    EXPECT_FALSE(UncompressBuffer(packed->data(), packed->size() - 3, data.size()).has_value());
    // The stated size must be exact: 2999 and 3001 both fail for 3000 bytes.
    EXPECT_FALSE(UncompressBuffer(packed->data(), packed->size(), data.size() - 1).has_value()) << "too small";
    EXPECT_FALSE(UncompressBuffer(packed->data(), packed->size(), data.size() + 1).has_value()) << "too large";
    const uint8_t junk[] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(UncompressBuffer(junk, sizeof junk, 10).has_value());
}

}  // namespace
