/*
 * Checks the arguments, gets a schedule from Keyed and passes the data to CKplAes. Keyed keeps one
 * schedule beside a copy of its key, so repeated calls with one key expand it once; this cached
 * state changes during Run, so threads sharing an object need their own locking.
 */
#include "kpl/KplCipher.h"

#include <cstring>

const CKplAes* CKplCipher::Keyed(const uint8_t* key, int keyBits) {
    if (key == nullptr || keyBits <= 0 || keyBits > 256) {
        cachedBits_ = 0;
        return nullptr;
    }
    // SetKey reads the key as whole 32-bit words.
    const size_t keyBytes = 4 * static_cast<size_t>((keyBits + 31) / 32);
    if (cachedBits_ == keyBits && std::memcmp(cachedKey_, key, keyBytes) == 0) return &aes_;
    // Cleared before SetKey, so after a failed expansion the old key cannot match a schedule that
    // is gone.
    cachedBits_ = 0;
    if (!aes_.SetKey(key, keyBits)) return nullptr;
    std::memcpy(cachedKey_, key, keyBytes);
    cachedBits_ = keyBits;
    return &aes_;
}

int CKplCipher::Run(const uint8_t* key, int keyBits, const uint8_t* in, size_t length, uint8_t* out, size_t* outLength,
                    uint32_t flags) {
    if (!(flags & KPL_CIPHER_AES) || outLength == nullptr) return 0;
    if (!(flags & KPL_CODEC_MODE_MASK)) return 0;
    if (in == nullptr && length != 0) return 0;
    const CKplAes* aes = Keyed(key, keyBits);
    if (aes == nullptr) return 0;
    const size_t needed = CKplAes::EcbLength(length);
    if (out == nullptr) {
        *outLength = needed;
        return 1;
    }
    if (*outLength < needed) return 0;
    if (flags & KPL_CODEC_ENCODE) return aes->EncryptEcb(in, length, out, outLength);
    return aes->DecryptEcb(in, length, out, outLength);
}
