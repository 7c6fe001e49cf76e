/*
 * Checks CKplAes against published vectors, against OpenSSL and against fixed answers. The tests
 * of KplAesPaths run twice, once with the portable code forced and once without, and must give the
 * same bytes on both paths. The ECB form always adds zero fill up to one block more than the whole
 * blocks of the input, so its lengths differ from those of standard padding. The key size test
 * stands apart and runs on the default path.
 */
#include "kpl/KplAes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Hex(const std::string& hex) {
    std::vector<uint8_t> out;
    // Takes two digits at a time, so "00ff" gives 0x00 and 0xFF; an odd last digit is dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

// OpenSSL's AES-128-ECB without padding over the input zero-filled to
// floor(len/16)+1 blocks: what our ECB form must equal.
std::vector<uint8_t> OpenSslEcb(const std::vector<uint8_t>& key, const std::vector<uint8_t>& in, bool encrypt) {
    std::vector<uint8_t> padded = in;
    // Zero fill goes in before encryption: 17 bytes become 32, and 16 also become 32. Ciphertext
    // is already whole blocks and is passed as it is.
    if (encrypt) padded.resize(CKplAes::EcbLength(in.size()), 0);
    std::vector<uint8_t> out(padded.size() + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0, m = 0;
    EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0);
    // With padding left on, OpenSSL would add a block of its own when encrypting and check for one
    // when decrypting, and neither result could match.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, out.data(), &n, padded.data(), static_cast<int>(padded.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n + m));
    return out;
}

class KplAesPaths : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { CKplAes::ForcePortable(GetParam()); }
    // The switch is static and outlives the test, so it is put back for the tests that run
    // afterwards.
    void TearDown() override { CKplAes::ForcePortable(false); }
};

TEST_P(KplAesPaths, Fips197AppendixC) {
    struct Case {
        int bits;
        const char* key;
        const char* cipher;
    };
    const Case cases[] = {
        {128, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {192, "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
    };
    const auto plain = Hex("00112233445566778899aabbccddeeff");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        CKplAes aes;
        ASSERT_TRUE(aes.SetKey(Hex(c.key).data(), c.bits));
        uint8_t out[16], back[16];
        ASSERT_TRUE(aes.EncryptBlock(plain.data(), out));
        EXPECT_EQ(ToHex(out, 16), c.cipher);
        ASSERT_TRUE(aes.DecryptBlock(out, back));
        EXPECT_EQ(ToHex(back, 16), "00112233445566778899aabbccddeeff");
    }
}

TEST_P(KplAesPaths, EcbEqualsOpenSslAndInverts) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> byte(0, 255), len(0, 5000);
    for (int i = 0; i < 200; ++i) {
        // The first 40 rounds use the lengths 0 to 39, which covers empty input, the block edges
        // at 16 and 32 and their neighbours; the rest are random up to 5000.
        std::vector<uint8_t> key(16), in(i < 40 ? static_cast<size_t>(i) : static_cast<size_t>(len(rng)));
        for (auto& b : key) b = static_cast<uint8_t>(byte(rng));
        for (auto& b : in) b = static_cast<uint8_t>(byte(rng));
        SCOPED_TRACE(in.size());
        CKplAes aes;
        ASSERT_TRUE(aes.SetKey(key.data(), 128));
        size_t n = 0;
        // A null output asks for the length alone, which then sizes the real buffer.
        ASSERT_EQ(aes.EncryptEcb(in.data(), in.size(), nullptr, &n), 1);
        // Whole blocks gain one too: 0 bytes give 16, 15 give 16, 16 give 32.
        ASSERT_EQ(n, in.size() / 16 * 16 + 16);
        std::vector<uint8_t> cipher(n);
        ASSERT_EQ(aes.EncryptEcb(in.data(), in.size(), cipher.data(), &n), 1);
        ASSERT_EQ(cipher, OpenSslEcb(key, in, true));

        // Filled with 0xCC so that the zeros expected after the data must have been written by the
        // call.
        std::vector<uint8_t> plain(n + 16, 0xCC);
        size_t m = 0;
        ASSERT_EQ(aes.DecryptEcb(cipher.data(), cipher.size(), plain.data(), &m), 1);
        // Decryption reports one block more than the ciphertext: 17 bytes encrypt to 32, and
        // decrypting those reports 48. The caller has to provide that much room and must know the
        // real length from elsewhere.
        ASSERT_EQ(m, cipher.size() + 16);
        ASSERT_EQ(std::vector<uint8_t>(plain.begin(), plain.begin() + in.size()), in);
        // The zero fill, then the extra block of the out length, all written.
        for (size_t k = in.size(); k < m; ++k) ASSERT_EQ(plain[k], 0) << k;
        ASSERT_EQ(std::vector<uint8_t>(plain.begin(), plain.begin() + cipher.size()), OpenSslEcb(key, cipher, false));
    }
}

TEST_P(KplAesPaths, ZeroBlockUnderTheFixtureKey) {
    CKplAes aes;
    ASSERT_TRUE(aes.SetKey(Hex("000102030405060708090a0b0c0d0e0f").data(), 128));
    uint8_t zero[16] = {}, out[16];
    ASSERT_TRUE(aes.EncryptBlock(zero, out));
    EXPECT_EQ(ToHex(out, 16), "c6a13b37878f5b826f4f8162a1c8d879");
}

// The parameter goes to ForcePortable, so false is the run named "Native" and true the one named
// "Portable".
INSTANTIATE_TEST_SUITE_P(AesNiAndPortable, KplAesPaths, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Portable" : "Native"; });

TEST(KplAes, KeyLengthsOutsideTheThreeSizesHaveNoSchedule) {
    // Full 32 bytes, so that the largest accepted size has a whole key to read; the bytes after
    // the third are zero.
    const uint8_t key[32] = {1, 2, 3};
    struct Case {
        int bits;
        bool ok;
    };
    // Sizes behave as if rounded up to whole 32-bit words, of which 4, 6 or 8 are accepted: 97
    // gives 4 and passes, 96 gives 3 and 129 gives 5, and both fail.
    const Case cases[] = {{0, false},  {64, false}, {96, false},  {97, true},  {128, true}, {129, false}, {160, false},
                          {161, true}, {192, true}, {224, false}, {225, true}, {256, true}, {257, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        CKplAes aes;
        EXPECT_EQ(aes.SetKey(key, c.bits), c.ok);
        // Two blocks of room, because 16 bytes of ECB input make 32 bytes of output.
        uint8_t in[16] = {}, out[32] = {0x77};
        EXPECT_EQ(aes.EncryptBlock(in, out), c.ok);
        size_t n = 0;
        EXPECT_EQ(aes.EncryptEcb(in, 16, out, &n), c.ok ? 1 : 0);
    }
    // A failed SetKey also drops an earlier schedule.
    CKplAes aes;
    ASSERT_TRUE(aes.SetKey(key, 128));
    // Failure must not leave the old key in use, or a caller who missed the result would go on
    // encrypting under it.
    EXPECT_FALSE(aes.SetKey(key, 10));
    EXPECT_FALSE(aes.HasKey());
}

}  // namespace
