#pragma once
// The AES block cipher (FIPS-197) for 128-, 192- and 256-bit keys, and the
// ECB form the codec uses: every whole block of the input, then one more
// block of the remaining 0 to 15 bytes followed by zero bytes.
//
// Two paths give the same bytes: AES-NI with eight blocks in flight where the
// CPU has it, else a portable constant-time one (a bitsliced S-box circuit;
// no table index depends on key or data). The path is picked per call.
#include <cstddef>
#include <cstdint>

class CKplAes {
public:
    static constexpr int kBlock = 16;
    static constexpr int kMaxRounds = 14;

    CKplAes() = default;
    virtual ~CKplAes();
    CKplAes(const CKplAes&) = default;
    CKplAes& operator=(const CKplAes&) = default;

    // Expands the key (read as ceil(bits / 32) 32-bit words): true for 97-128,
    // 161-192 and 225-256 bits. On false the object has no schedule and every
    // operation below refuses to run.
    [[nodiscard]] virtual bool SetKey(const uint8_t* key, int bits);
    // False without a schedule (out is then left alone).
    virtual bool EncryptBlock(const uint8_t* in, uint8_t* out) const;
    virtual bool DecryptBlock(const uint8_t* in, uint8_t* out) const;
    // Deciphers `blocks` whole blocks, eight in flight where the path can.
    bool DecryptBlockRun(const uint8_t* in, uint8_t* out, size_t blocks) const;

    bool HasKey() const { return rounds_ != 0; }

    // The ECB output length of an input of len bytes: one block more than the
    // input's whole blocks.
    static size_t EcbLength(size_t len) { return len - len % kBlock + kBlock; }

    // Writes EcbLength(len) bytes into out and reports the length in outLen;
    // with a null out only the length is reported. 1, or 0 without a schedule.
    int EncryptEcb(const uint8_t* in, size_t len, uint8_t* out, size_t* outLen) const;
    // Deciphers the whole blocks of the input into out and zero-fills the
    // rest of the EcbLength(len) bytes, so no byte of out is left unwritten.
    int DecryptEcb(const uint8_t* in, size_t len, uint8_t* out, size_t* outLen) const;

    // Forces the portable path even where AES-NI is there (tests, benchmarks).
    // Not for use while other threads encrypt.
    static void ForcePortable(bool portable);
    static bool UsesAesNi();

private:
    void EncryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const;
    void DecryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const;

    int rounds_ = 0;  // 10, 12 or 14; 0 without a schedule
    alignas(16) uint8_t encKeys_[kMaxRounds + 1][kBlock] = {};
    // The equivalent inverse cipher's schedule: the encryption keys in reverse
    // order, the inner ones passed through InvMixColumns.
    alignas(16) uint8_t decKeys_[kMaxRounds + 1][kBlock] = {};
};

// Nothing to build: both paths compute the S-box instead of reading lookup
// tables. Kept for callers that prepare the cipher before first use; it does
// nothing.
void KplAesBuildTables();
