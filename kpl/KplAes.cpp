/*
 * Expands an AES key into round keys for both directions and runs blocks through either the
 * processor's AES instructions or portable code. SetKey must succeed first: the public block and
 * ECB calls return failure while there is no key. The path is chosen anew at each operation from
 * the processor's support and one process-wide switch, so objects that already hold a key follow a
 * change of the switch.
 */
#include "kpl/KplAes.h"

#include <atomic>
#include <cstring>

#include "kpl/KplAesPaths.h"

namespace {

std::atomic<bool> g_forcePortable{false};

bool AesNi() { return kpl_aes::HasAesNi() && !g_forcePortable.load(std::memory_order_relaxed); }

uint32_t SubWord(uint32_t w) { return AesNi() ? kpl_aes::AesNiSubWord(w) : kpl_aes::PortableSubWord(w); }

// Both paths give the same round keys, so a schedule expanded on one serves
// the other.
void InvMixColumns(uint8_t* block) {
    if (AesNi()) {
        kpl_aes::AesNiInvMixColumns(block);
    } else {
        kpl_aes::PortableInvMixColumns(block);
    }
}

// Key words are little-endian: byte 0 of the word is the key's first byte.
uint32_t RotWord(uint32_t w) { return (w >> 8) | (w << 24); }

}  // namespace

CKplAes::~CKplAes() = default;

void CKplAes::ForcePortable(bool portable) { g_forcePortable.store(portable); }

bool CKplAes::UsesAesNi() { return AesNi(); }

bool CKplAes::SetKey(const uint8_t* key, int bits) {
    // Cleared first and set again only at the very end, so a refused key does not leave the
    // earlier key's round count behind.
    rounds_ = 0;
    if (key == nullptr || bits <= 0) return false;
    // Bits are rounded up to whole 32-bit words, so 100 bits count as 4 words. The copy below then
    // reads all 16 bytes, which the caller's buffer must hold.
    const int nk = (bits + 31) / 32;
    if (nk != 4 && nk != 6 && nk != 8) return false;
    const int rounds = nk + 6;
    const int total = 4 * (rounds + 1);
    uint32_t w[4 * (kMaxRounds + 1)];
    std::memcpy(w, key, 4 * static_cast<size_t>(nk));
    uint32_t rcon = 1;
    for (int i = nk; i < total; ++i) {
        uint32_t t = w[i - 1];
        // The first word of each key-length group is rotated, substituted and mixed with the round
        // constant. Keys of 8 words get one more substitution in the middle of the group.
        if (i % nk == 0) {
            t = SubWord(RotWord(t)) ^ rcon;
            // Doubling in the AES field: when the top bit is set, 0x11B folds the result back into
            // a byte, so 0x80 becomes 0x100 ^ 0x11B = 0x1B.
            rcon = (rcon << 1) ^ ((rcon >> 7) * 0x11B);
        } else if (nk > 6 && i % nk == 4) {
            t = SubWord(t);
        }
        w[i] = w[i - nk] ^ t;
    }
    std::memcpy(encKeys_, w, 16 * static_cast<size_t>(rounds + 1));
    // Decryption uses the round keys in reverse order, with all but the first and last passed
    // through InvMixColumns. This is the equivalent inverse cipher, the form the AES decrypt
    // instructions expect.
    std::memcpy(decKeys_[0], encKeys_[rounds], 16);
    for (int r = 1; r < rounds; ++r) {
        std::memcpy(decKeys_[r], encKeys_[rounds - r], 16);
        InvMixColumns(decKeys_[r]);
    }
    std::memcpy(decKeys_[rounds], encKeys_[0], 16);
    rounds_ = rounds;
    return true;
}

// The key is not tested here; each caller checks HasKey first.
void CKplAes::EncryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const {
    if (AesNi()) {
        kpl_aes::AesNiEncrypt(encKeys_, rounds_, in, out, blocks);
    } else {
        kpl_aes::PortableEncrypt(encKeys_, rounds_, in, out, blocks);
    }
}

void CKplAes::DecryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const {
    if (AesNi()) {
        kpl_aes::AesNiDecrypt(decKeys_, rounds_, in, out, blocks);
    } else {
        kpl_aes::PortableDecrypt(decKeys_, rounds_, in, out, blocks);
    }
}

bool CKplAes::EncryptBlock(const uint8_t* in, uint8_t* out) const {
    if (!HasKey()) return false;
    EncryptBlocks(in, out, 1);
    return true;
}

bool CKplAes::DecryptBlock(const uint8_t* in, uint8_t* out) const {
    if (!HasKey()) return false;
    DecryptBlocks(in, out, 1);
    return true;
}

bool CKplAes::DecryptBlockRun(const uint8_t* in, uint8_t* out, size_t blocks) const {
    if (!HasKey()) return false;
    if (blocks) DecryptBlocks(in, out, blocks);
    return true;
}

// A null out makes this a size query. Otherwise a zero-padded block always follows the whole ones:
// 20 bytes give one whole block plus 4 bytes and 12 zeros, 32 bytes in all, and 16 bytes also give
// 32, the second block being all zeros before encryption.
int CKplAes::EncryptEcb(const uint8_t* in, size_t len, uint8_t* out, size_t* outLen) const {
    if (!HasKey()) return 0;
    const size_t total = EcbLength(len);
    if (outLen) *outLen = total;
    if (out == nullptr) return 1;
    const size_t whole = len / kBlock;
    if (whole) EncryptBlocks(in, out, whole);
    uint8_t last[kBlock] = {};
    if (len % kBlock) std::memcpy(last, in + whole * kBlock, len % kBlock);
    EncryptBlocks(last, out + whole * kBlock, 1);
    return 1;
}

// Only whole blocks are decrypted; input bytes after the last one are ignored and the rest of the
// output is filled with zeros. The reported length is the same formula as for encryption, so it
// does not tell the length of the original text.
int CKplAes::DecryptEcb(const uint8_t* in, size_t len, uint8_t* out, size_t* outLen) const {
    if (!HasKey()) return 0;
    const size_t total = EcbLength(len);
    if (outLen) *outLen = total;
    if (out == nullptr) return 1;
    const size_t whole = len / kBlock;
    if (whole) DecryptBlocks(in, out, whole);
    std::memset(out + whole * kBlock, 0, total - whole * kBlock);
    return 1;
}

void KplAesBuildTables() {}
