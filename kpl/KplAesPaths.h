#pragma once
// The two block paths behind CKplAes; private to the cipher.
#include <cstddef>
#include <cstdint>

namespace kpl_aes {

// Round keys: (rounds + 1) blocks of 16 bytes.
void PortableEncrypt(const uint8_t (*keys)[16], int rounds, const uint8_t* in, uint8_t* out, size_t blocks);
// Keys of the equivalent inverse cipher.
void PortableDecrypt(const uint8_t (*keys)[16], int rounds, const uint8_t* in, uint8_t* out, size_t blocks);
// The S-box of each of the 4 bytes of a key word.
uint32_t PortableSubWord(uint32_t word);
// InvMixColumns of one 16-byte block, in place.
void PortableInvMixColumns(uint8_t* block);

bool HasAesNi();
void AesNiEncrypt(const uint8_t (*keys)[16], int rounds, const uint8_t* in, uint8_t* out, size_t blocks);
void AesNiDecrypt(const uint8_t (*keys)[16], int rounds, const uint8_t* in, uint8_t* out, size_t blocks);
uint32_t AesNiSubWord(uint32_t word);
void AesNiInvMixColumns(uint8_t* block);

}  // namespace kpl_aes
