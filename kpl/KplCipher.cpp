#include "kpl/KplCipher.h"

#include "kpl/KplAes.h"

int CKplCipher::Run(const uint8_t* key, int keyBits, const uint8_t* in, size_t length, uint8_t* out,
                    size_t* outLength, uint32_t flags) {
    if (!(flags & KPL_CIPHER_AES) || outLength == nullptr) return 0;
    if (!(flags & KPL_CODEC_MODE_MASK)) return 0;
    if (in == nullptr && length != 0) return 0;
    CKplAes aes;
    if (!aes.SetKey(key, keyBits)) return 0;
    const size_t needed = CKplAes::EcbLength(length);
    if (out == nullptr) {
        *outLength = needed;
        return 1;
    }
    if (*outLength < needed) return 0;
    if (flags & KPL_CODEC_ENCODE) return aes.EncryptEcb(in, length, out, outLength);
    return aes.DecryptEcb(in, length, out, outLength);
}
