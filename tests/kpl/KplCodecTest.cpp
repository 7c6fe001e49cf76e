/*
 * Checks the message codec step by step and as a whole, together with the zlib helpers, the raw
 * cipher call and the file form. Encoding puts data through a compress step and a cipher step, and
 * each step puts a 20-byte head before its output, with flags at offset 0, input length at 4 and
 * data length at 16. Decoding trusts the heads for what to undo, not the codec's own settings, so
 * many cases build heads by hand to see that contradictory ones are refused. Buffers are changed
 * in place, so the usual pattern is to encode, inspect, decode and compare.
 */
#include "kpl/KplCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "kpl/KplAes.h"
#include "kpl/KplByteBuffer.h"
#include "kpl/KplEndian.h"
#include "tests/fixtures/TempDir.h"
#include "tests/kpl/KplTestSupport.h"

namespace {

using namespace kpl_test;

CKplByteBuffer Buffer(const std::vector<uint8_t>& bytes) {
    CKplByteBuffer b;
    // An empty vector may have a null data pointer, so Append is skipped and the buffer stays
    // unallocated.
    if (!bytes.empty()) b.Append(bytes.data(), bytes.size());
    return b;
}

std::vector<uint8_t> Pattern(size_t n, uint32_t seed = 1) {
    std::vector<uint8_t> v(n);
    std::mt19937 rng(seed);
    // Seven distinct values let zlib shrink the data well, and the fixed seed gives the same bytes
    // for the same arguments in each run.
    for (auto& b : v) b = static_cast<uint8_t>(rng() % 7);  // compressible
    return v;
}

// A step head and data, as a peer would put them on the wire.
std::vector<uint8_t> Step(int32_t flags, int32_t input, int32_t dataLength, const std::vector<uint8_t>& data) {
    // Starts as zeros, so the head bytes 8 to 15, which are not set here, stay 0. The lengths are
    // separate arguments so that a case can make them disagree with the data.
    std::vector<uint8_t> out(20);
    KplStoreI32(out.data(), flags);
    KplStoreI32(out.data() + 4, input);
    KplStoreI32(out.data() + 16, dataLength);
    out.resize(20 + data.size());
    if (!data.empty()) std::copy(data.begin(), data.end(), out.begin() + 20);
    return out;
}

TEST(KplCodec, CipherStepSizesAndZeroFill) {
    CKplCodec codec(FixtureKey(), 128, KPL_CIPHER_AES, 0);
    struct Case {
        size_t input, cipher;
    };
    // The ciphertext is the input's whole blocks plus one: 48 gives 64, 17 gives 32, and empty
    // input still gives 16.
    for (const Case c : {Case{48, 64}, Case{17, 32}, Case{0, 16}, Case{16, 32}}) {
        SCOPED_TRACE(c.input);
        const auto plain = Pattern(c.input);
        CKplByteBuffer b = Buffer(plain);
        ASSERT_EQ(codec.CipherStep(b, KPL_CODEC_ENCODE), 1);
        ASSERT_EQ(b.GetSize(), 20 + c.cipher);
        // The cipher flag goes out alone, without the encode mode bit; a head with 0x101 is
        // refused on decoding.
        EXPECT_EQ(KplLoadI32(b.GetData()), 0x100);
        EXPECT_EQ(KplLoadI32(b.GetData(4)), static_cast<int32_t>(c.input));
        EXPECT_EQ(KplLoadI32(b.GetData(16)), static_cast<int32_t>(c.cipher));
        // The last block holds the zero fill.
        CKplAes aes;
        ASSERT_TRUE(aes.SetKey(FixtureKey(), 128));
        uint8_t last[16];
        // ECB blocks do not depend on each other, so the last one can be decrypted alone.
        ASSERT_TRUE(aes.DecryptBlock(b.GetData(20 + c.cipher - 16), last));
        // For 17 bytes, 17 % 16 is 1: byte 0 of the last block is data and bytes 1 to 15 are fill.
        // For 48 the whole block is fill.
        for (size_t i = c.input % 16; i < 16; ++i) EXPECT_EQ(last[i], 0);
        // The input length in the head tells the decoder where the data ends; the zero fill alone
        // could not, as data may end in zeros.
        ASSERT_EQ(codec.CipherStep(b, KPL_CODEC_DECODE), 1);
        EXPECT_EQ(Bytes(b), plain);
    }
}

// A codec kept from message to message reuses its step buffer: each
// message, larger or smaller than the one before, encodes to the bytes a
// fresh codec gives and decodes back to itself.
TEST(KplCodec, KeptCodecGivesWhatAFreshOneGives) {
    for (uint32_t compress : {0u, KPL_COMPRESS_ZLIB}) {
        SCOPED_TRACE(compress);
        CKplCodec kept(FixtureKey(), 128, KPL_CIPHER_AES, compress);
        uint32_t seed = 1;
        // Sizes go down as well as up, so bytes left from a longer message would show in the
        // shorter one after it, as with 3000 followed by 40.
        for (size_t n : {3000u, 40u, 0u, 9000u, 17u, 4096u}) {
            SCOPED_TRACE(n);
            const std::vector<uint8_t> data = Pattern(n, ++seed);
            CKplByteBuffer ours = Buffer(data), fresh = Buffer(data);
            ASSERT_EQ(kept.Run(ours, KPL_CODEC_ENCODE), 1);
            ASSERT_EQ(CKplCodec(FixtureKey(), 128, KPL_CIPHER_AES, compress).Run(fresh, KPL_CODEC_ENCODE), 1);
            ASSERT_EQ(Bytes(ours), Bytes(fresh));
            ASSERT_EQ(kept.Run(ours, KPL_CODEC_DECODE), 1);
            EXPECT_EQ(Bytes(ours), data);
        }
    }
}

TEST(KplCodec, FlagsZeroPassDataThroughBothWays) {
    CKplCodec codec(FixtureKey(), 128, 0, 0);
    const auto plain = Pattern(100);
    CKplByteBuffer b = Buffer(plain);
    ASSERT_EQ(codec.Run(b, KPL_CODEC_ENCODE), 1);
    // Each of the two steps writes its head even when it leaves the data alone: 100 + 20 + 20.
    EXPECT_EQ(b.GetSize(), 140u);
    EXPECT_EQ(std::vector<uint8_t>(b.GetData(40), b.GetData(140)), plain);
    ASSERT_EQ(codec.Run(b, KPL_CODEC_DECODE), 1);
    EXPECT_EQ(Bytes(b), plain);
    // Asking for both directions at once is an error, not a round trip.
    EXPECT_EQ(codec.Run(b, KPL_CODEC_ENCODE | KPL_CODEC_DECODE), 0);
}

TEST(KplCodec, ReaderFollowsTheStepHeadersNotItsOwnFlags) {
    const auto plain = Pattern(5000);
    CKplCodec sender(FixtureKey(), 128, KPL_CIPHER_AES, KPL_COMPRESS_ZLIB);
    CKplByteBuffer b = Buffer(plain);
    ASSERT_EQ(sender.Run(b, KPL_CODEC_ENCODE), 1);
    // Ciphertext hardly compresses, so a result below half the size also shows that compression
    // ran before the cipher.
    EXPECT_LT(b.GetSize(), plain.size() / 2);
    CKplCodec client(FixtureKey(), 128, KPL_CIPHER_AES, 0);  // never compresses itself
    ASSERT_EQ(client.Run(b, KPL_CODEC_DECODE), 1);
    EXPECT_EQ(Bytes(b), plain);
}

TEST(KplCodec, DeflateEndsAtASyncPointAndNeverFinishes) {
    // 70000 is 2 * 32768 + 4464, so the last chunk is a partial one.
    const auto plain = Pattern(70000);  // three 32768-byte input chunks
    std::vector<uint8_t> packed;
    ASSERT_EQ(KplZlibCompress(plain.data(), plain.size(), packed), 1);
    ASSERT_GE(packed.size(), 4u);
    // A sync flush ends with an empty stored block, whose length fields are these four bytes.
    EXPECT_EQ(std::vector<uint8_t>(packed.end() - 4, packed.end()), (std::vector<uint8_t>{0, 0, 0xFF, 0xFF}));
    // zlib reads it all but finds no end.
    z_stream zs{};
    ASSERT_EQ(inflateInit(&zs), Z_OK);
    // Spare room, so that inflate stops because its input has run out and not because the output
    // is full.
    std::vector<uint8_t> out(plain.size() + 10);
    zs.next_in = packed.data();
    zs.avail_in = static_cast<uInt>(packed.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    // Z_OK and not Z_STREAM_END: the stream has no final block. KplZlibDecompress therefore has to
    // accept running out of input as success.
    EXPECT_EQ(inflate(&zs, Z_SYNC_FLUSH), Z_OK);
    EXPECT_EQ(zs.total_out, plain.size());
    inflateEnd(&zs);

    std::vector<uint8_t> back;
    ASSERT_EQ(KplZlibDecompress(packed.data(), packed.size(), back), 1);
    EXPECT_EQ(back, plain);
}

TEST(KplCodec, FinishedStreamIsReadToItsEnd) {
    const auto plain = Pattern(20000, 5);
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(plain.size())));
    // Holds the room available on the way in and the packed size on the way out.
    uLongf n = packed.size();
    ASSERT_EQ(compress(packed.data(), &n, plain.data(), static_cast<uLong>(plain.size())), Z_OK);
    packed.resize(n);
    // A finished stream marks its own end, so bytes after it must be ignored and not make the
    // decode fail.
    packed.insert(packed.end(), {'j', 'u', 'n', 'k'});
    std::vector<uint8_t> back;
    ASSERT_EQ(KplZlibDecompress(packed.data(), packed.size(), back), 1);
    EXPECT_EQ(back, plain);
}

TEST(KplCodec, InflateFailsOnCorruptDataAndBeyondTheCap) {
    std::vector<uint8_t> back;
    // The first two bytes are a valid zlib header, so the failure comes from the compressed data:
    // 0xFF starts with a reserved block type.
    const std::vector<uint8_t> garbage = {0x78, 0x9c, 0xFF, 0xFF, 0xFF, 0x12, 0x34};
    EXPECT_EQ(KplZlibDecompress(garbage.data(), garbage.size(), back), 0);
    EXPECT_TRUE(back.empty());

    // One byte above the cap. Zeros pack very small, so the size of the packed data says little
    // about how much memory the result needs.
    const std::vector<uint8_t> zeros(KPL_MAX_INFLATED_BYTES + 1, 0);
    std::vector<uint8_t> packed;
    ASSERT_EQ(KplZlibCompress(zeros.data(), zeros.size(), packed), 1);
    EXPECT_EQ(KplZlibDecompress(packed.data(), packed.size(), back), 0);
    const std::vector<uint8_t> limit(KPL_MAX_INFLATED_BYTES, 0);
    ASSERT_EQ(KplZlibCompress(limit.data(), limit.size(), packed), 1);
    // Exactly the cap is still allowed, and the call above fails as a whole instead of giving a
    // shortened result.
    EXPECT_EQ(KplZlibDecompress(packed.data(), packed.size(), back), 1);
    EXPECT_EQ(back.size(), KPL_MAX_INFLATED_BYTES);
}

// Step heads a peer could send that the decoder must refuse.
TEST(KplCodec, DecodeRefusesInconsistentStepHeads) {
    CKplCodec codec(FixtureKey(), 128, KPL_CIPHER_AES, 0);
    CKplByteBuffer valid = Buffer(Pattern(40));
    ASSERT_EQ(codec.CipherStep(valid, KPL_CODEC_ENCODE), 1);  // 40 -> 48 bytes of ciphertext
    const auto good = Bytes(valid);
    const std::vector<uint8_t> cipher(good.begin() + 20, good.end());
    std::vector<uint8_t> trailing = good;
    // The head still says 48 bytes while 49 follow.
    trailing.push_back(0);
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    // With 48 bytes of ciphertext the input length must lie from 32 to 47, since floor(n/16) * 16
    // + 16 has to give 48. So 48 is one too many, as it would need 64, and 31 is one too few, as
    // it would need just 32. The other cases change the flags, cut the head short or make the data
    // length disagree with the bytes present.
    const Case cases[] = {
        {"short head", std::vector<uint8_t>(good.begin(), good.begin() + 19)},
        {"mode bit on the wire", Step(0x101, 40, 48, cipher)},
        {"encode bit alone", Step(0x1, 40, 48, cipher)},
        {"foreign flag", Step(0x400, 40, 48, cipher)},
        {"data length above the bytes", Step(0x100, 40, 64, cipher)},
        {"data length below the bytes", trailing},
        {"not whole blocks", Step(0x100, 40, 47, std::vector<uint8_t>(cipher.begin(), cipher.end() - 1))},
        {"input beyond the ciphertext", Step(0x100, 48, 48, cipher)},
        {"input shorter than the blocks", Step(0x100, 31, 48, cipher)},
        {"negative input", Step(0x100, -1, 48, cipher)},
        {"no ciphertext", Step(0x100, 0, 0, {})},
        {"flags 0, data length wrong", Step(0, 40, 41, Pattern(40))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CKplByteBuffer b = Buffer(c.bytes);
        EXPECT_EQ(codec.CipherStep(b, KPL_CODEC_DECODE), 0);
    }
    // Compress step: exactly 0 or 0x400.
    std::vector<uint8_t> packed;
    ASSERT_EQ(KplZlibCompress(good.data(), good.size(), packed), 1);
    // The packed data and both lengths are right for each of these, so the flags are the sole
    // ground for refusal.
    for (int32_t flags : {0x401, 0x402, 0x100, 0x800}) {
        SCOPED_TRACE(flags);
        CKplByteBuffer b =
            Buffer(Step(flags, static_cast<int32_t>(good.size()), static_cast<int32_t>(packed.size()), packed));
        EXPECT_EQ(codec.CompressStep(b, KPL_CODEC_DECODE), 0);
    }
    CKplByteBuffer ok =
        Buffer(Step(0x400, static_cast<int32_t>(good.size()), static_cast<int32_t>(packed.size()), packed));
    // The same bytes under the right flag decode, which shows that the refusals above did not come
    // from the data.
    EXPECT_EQ(codec.CompressStep(ok, KPL_CODEC_DECODE), 1);
    EXPECT_EQ(Bytes(ok), good);
}

TEST(KplCodec, UnusableKeyFailsTheCipherStep) {
    CKplCodec codec(FixtureKey(), 64, KPL_CIPHER_AES, 0);
    CKplByteBuffer b = Buffer(Pattern(10));
    // 64 bits give no key schedule, and the step must report that instead of letting the data
    // through unencrypted.
    EXPECT_EQ(codec.CipherStep(b, KPL_CODEC_ENCODE), 0);
}

TEST(KplCipher, RunModesCapacityAndFlags) {
    CKplCipher cipher;
    const auto plain = Pattern(32);
    size_t n = 0;
    // The flags join the cipher, 0x100, with a direction: 1 encrypts and 2 decrypts. A null output
    // asks for the length alone.
    ASSERT_EQ(cipher.Run(FixtureKey(), 128, plain.data(), plain.size(), nullptr, &n, 0x101), 1);
    EXPECT_EQ(n, 48u);  // floor(32/16)*16 + 16

    std::vector<uint8_t> small(32, 0xAB);
    // With a real buffer the length argument carries its capacity in. 32 is short of the 48
    // needed, so the call must fail before writing a byte.
    size_t capacity = small.size();
    EXPECT_EQ(cipher.Run(FixtureKey(), 128, plain.data(), plain.size(), small.data(), &capacity, 0x101), 0);
    EXPECT_EQ(small, std::vector<uint8_t>(32, 0xAB));  // nothing written past or into it

    std::vector<uint8_t> enc(48);
    capacity = enc.size();
    ASSERT_EQ(cipher.Run(FixtureKey(), 128, plain.data(), plain.size(), enc.data(), &capacity, 0x101), 1);
    // Decrypting 48 bytes needs 64: 32 of data, 16 of zero fill and one extra block, which is
    // written as zeros too.
    std::vector<uint8_t> dec(64, 0xEE);
    capacity = dec.size();
    ASSERT_EQ(cipher.Run(FixtureKey(), 128, enc.data(), enc.size(), dec.data(), &capacity, 0x102), 1);
    EXPECT_EQ(capacity, 64u);
    EXPECT_EQ(std::vector<uint8_t>(dec.begin(), dec.begin() + 32), plain);
    EXPECT_EQ(std::vector<uint8_t>(dec.begin() + 32, dec.end()), std::vector<uint8_t>(32, 0));

    std::vector<uint8_t> untouched(48, 0x5A);
    capacity = untouched.size();
    // A direction without a cipher, and then a cipher without a direction: both fail and leave the
    // buffer and the capacity as they were.
    EXPECT_EQ(cipher.Run(FixtureKey(), 128, plain.data(), plain.size(), untouched.data(), &capacity, 0x001), 0);
    EXPECT_EQ(cipher.Run(FixtureKey(), 128, plain.data(), plain.size(), untouched.data(), &capacity, 0x100), 0);
    EXPECT_EQ(untouched, std::vector<uint8_t>(48, 0x5A));
    EXPECT_EQ(capacity, 48u);
}

TEST(KplCodec, TransformFileRoundTrip) {
    testing_support::TempDir dir;
    std::string data(10000, '\0');
    // The cast keeps the low byte, so the data runs through all byte values, NUL included, and
    // would expose text handling.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13);
    dir.Write("plain.bin", data);
    CKplCodec codec(FixtureKey(), 128, KPL_CIPHER_AES, 0);
    ASSERT_EQ(codec.TransformFile(dir.Path() + "plain.bin", dir.Path() + "enc.bin", 4096, KPL_CODEC_ENCODE), 1);
    // The file is cut into pieces of 4096, 4096 and 1808 bytes, each a cipher step of its own with
    // a 20-byte head and one extra block: 4132 + 4132 + 1844 = 10108.
    EXPECT_EQ(dir.Read("enc.bin").size(), 2 * (20 + 4096 + 16) + (20 + 1808 + 16));
    // The size given for decoding is again that of the plain pieces, although each full piece
    // takes 4132 bytes in the encoded file.
    ASSERT_EQ(codec.TransformFile(dir.Path() + "enc.bin", dir.Path() + "back.bin", 4096, KPL_CODEC_DECODE), 1);
    EXPECT_EQ(dir.Read("back.bin"), data);
    EXPECT_EQ(codec.TransformFile(dir.Path() + "missing", dir.Path() + "x", 4096, KPL_CODEC_ENCODE), 0);
}

}  // namespace
