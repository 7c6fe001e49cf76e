/*
 * Wraps a message buffer in two nested steps, compression inside and encryption outside, and
 * unwraps it in the opposite order. Each step replaces the buffer's contents with a 20-byte head
 * followed by its data, and a step that is switched off still writes a head with flags 0, so the
 * reader finds the same two layers. When decoding, the head says whether a step was applied, while
 * the configured flags matter for encoding alone. The file transform uses the cipher step by
 * itself, one record per chunk. The codec object carries the borrowed key, the flags and a scratch
 * buffer from call to call, so two threads cannot share one without a lock.
 */
#include "kpl/KplCodec.h"

#include <climits>
#include <cstdio>
#include <utility>
#include <vector>

#include "kpl/KplAes.h"
#include "kpl/KplByteBuffer.h"
#include "kpl/KplEndian.h"

// The fields go out one at a time at offsets 0, 4, 8 and 12. Load reads the same offsets, so a
// change to one must be made in both.
void KplCodecStepHeader::Store(uint8_t* p) const {
    KplStoreI32(p, stepFlags);
    KplStoreI32(p + 4, inputLength);
    KplStoreI32(p + 8, reserved[0]);
    KplStoreI32(p + 12, reserved[1]);
}

KplCodecStepHeader KplCodecStepHeader::Load(const uint8_t* p) {
    KplCodecStepHeader h;
    h.stepFlags = KplLoadI32(p);
    h.inputLength = KplLoadI32(p + 4);
    h.reserved[0] = KplLoadI32(p + 8);
    h.reserved[1] = KplLoadI32(p + 12);
    return h;
}

namespace {

// Writes a step header and data length into the first 20 bytes at p.
void PutStepHead(uint8_t* p, uint32_t flags, size_t inputLength, size_t dataLength) {
    // The reserved words keep their zero initializers. The narrowing casts below rely on the steps
    // having bounded the buffer size against INT_MAX first.
    KplCodecStepHeader h;
    h.stepFlags = static_cast<int32_t>(flags);
    h.inputLength = static_cast<int32_t>(inputLength);
    h.Store(p);
    KplStoreI32(p + KplCodecStepHeader::kWireSize, static_cast<int32_t>(dataLength));
}

// The step was not applied: its input follows the head unchanged.
void PassThrough(CKplByteBuffer& buffer) {
    // Both lengths are the same here because nothing was transformed: a 5-byte message becomes 25
    // bytes, with inputLength 5 and data length 5.
    uint8_t head[KplCodecStepHeader::kWithLength];
    const size_t length = buffer.GetSize();
    PutStepHead(head, 0, length, length);
    buffer.Prepend(head, sizeof head);
}

enum class StepHead {
    kRefused,  // inconsistent, or flags other than 0 and the step's own
    kPassed,   // flags 0: the head is consumed and the data is the step's input
    kApplied,  // the step's own flag: its data follows the head
};

// Reads and checks the head of a step to decode: the data length must be the
// bytes that follow exactly, and the flags exactly 0 or the step's own flag.
StepHead OpenStep(CKplByteBuffer& buffer, uint32_t ownFlag, KplCodecStepHeader& header, size_t& dataLength) {
    // This check must come first, since the loads below read 20 bytes from the buffer.
    if (buffer.GetSize() < KplCodecStepHeader::kWithLength) return StepHead::kRefused;
    header = KplCodecStepHeader::Load(buffer.GetData());
    const int32_t length = KplLoadI32(buffer.GetData(KplCodecStepHeader::kWireSize));
    if (length < 0) return StepHead::kRefused;
    dataLength = static_cast<size_t>(length);
    // An exact match refuses truncated messages and trailing bytes alike. A 45-byte buffer must
    // state 25; the subtraction cannot wrap because of the size check above.
    if (dataLength != buffer.GetSize() - KplCodecStepHeader::kWithLength) return StepHead::kRefused;
    if (header.stepFlags == 0) {
        buffer.Consume(KplCodecStepHeader::kWithLength);
        return StepHead::kPassed;
    }
    // When the step was applied, the head stays in the buffer and the caller reads its data from
    // offset 20. In the passed case it is already gone.
    return static_cast<uint32_t>(header.stepFlags) == ownFlag ? StepHead::kApplied : StepHead::kRefused;
}

// Runs the cipher over in into `out` grown by its output length: false when
// the cipher refuses (no schedule, no flag).
bool RunCipher(CKplCipher& cipher, const uint8_t* key, int keyBits, const uint8_t* in, size_t length, uint32_t flags,
               CKplByteBuffer& out) {
    size_t outLength = 0;
    // The first call has no output pointer and asks for the output length, which then sizes the
    // space the second call writes into. The input must not lie inside out, because Grow may move
    // its storage.
    if (!cipher.Run(key, keyBits, in, length, nullptr, &outLength, flags)) return false;
    return cipher.Run(key, keyBits, in, length, out.Grow(outLength), &outLength, flags) != 0;
}

}  // namespace

CKplCodec::CKplCodec(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags) {
    Init(key, keyBits, cipherFlags, compressFlags);
}

int CKplCodec::Init(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags) {
    // Just the pointer is kept, so the key bytes are read again at each cipher step.
    key_ = key;
    keyBits_ = keyBits;
    // Mode bits are stripped so that the direction comes from the call alone; a leftover decode
    // bit would otherwise be combined with the encode bit passed to the cipher or compressor.
    cipherFlags_ = cipherFlags & ~KPL_CODEC_MODE_MASK;
    compressFlags_ = compressFlags & ~KPL_CODEC_MODE_MASK;
    return 1;
}

int CKplCodec::Run(CKplByteBuffer& buffer, uint32_t mode) {
    // The short-circuit && keeps the second step from running on a buffer the first one failed on.
    // With both steps switched off, a 5-byte message grows to 25 and then 45 bytes.
    if (mode == KPL_CODEC_ENCODE) return CompressStep(buffer, mode) && CipherStep(buffer, mode);
    if (mode == KPL_CODEC_DECODE) return CipherStep(buffer, mode) && CompressStep(buffer, mode);
    return 0;
}

int CKplCodec::CompressStep(CKplByteBuffer& buffer, uint32_t mode) {
    // Leaves room for the head, so that the lengths still fit the signed 32-bit wire fields.
    if (buffer.GetSize() > static_cast<size_t>(INT_MAX) - KplCodecStepHeader::kWithLength) return 0;
    if (mode == KPL_CODEC_ENCODE) {
        std::vector<uint8_t> packed;
        // An empty message also takes the pass-through path, because the compressor reports an
        // empty result as failure.
        if (compressFlags_ == 0 ||
            !compressor_.Run(buffer.GetData(), buffer.GetSize(), packed, compressFlags_ | KPL_CODEC_ENCODE)) {
            PassThrough(buffer);  // an uncompressed message still goes out
            return 1;
        }
        // The original size has to be taken before the buffer is emptied. If 1000 bytes pack to
        // 300, the head holds inputLength 1000 and data length 300, and the buffer ends at 320
        // bytes.
        const size_t input = buffer.GetSize();
        buffer.Truncate(0);
        PutStepHead(buffer.Grow(KplCodecStepHeader::kWithLength), compressFlags_, input, packed.size());
        buffer.Append(packed.data(), packed.size());
        return 1;
    }
    if (mode != KPL_CODEC_DECODE) return 0;
    KplCodecStepHeader header;
    size_t dataLength = 0;
    // The expected flag is the constant, not compressFlags_, so a codec set up without compression
    // can still read compressed messages.
    const StepHead head = OpenStep(buffer, KPL_COMPRESS_ZLIB, header, dataLength);
    if (head != StepHead::kApplied) return head == StepHead::kPassed ? 1 : 0;
    // Inflating into a separate vector is needed because the input still lies in the buffer; on
    // failure the buffer is left as it was.
    std::vector<uint8_t> plain;
    if (!compressor_.Run(buffer.GetData(KplCodecStepHeader::kWithLength), dataLength, plain,
                         KPL_COMPRESS_ZLIB | KPL_CODEC_DECODE)) {
        return 0;
    }
    buffer.Truncate(0);
    buffer.Append(plain.data(), plain.size());
    return 1;
}

int CKplCodec::CipherStep(CKplByteBuffer& buffer, uint32_t mode) {
    // Twice the head size leaves room for this step's head and for the block fill that encryption
    // adds.
    if (buffer.GetSize() > static_cast<size_t>(INT_MAX) - 2 * KplCodecStepHeader::kWithLength) return 0;
    if (mode == KPL_CODEC_ENCODE) {
        if (cipherFlags_ == 0) {
            PassThrough(buffer);
            return 1;
        }
        const size_t input = buffer.GetSize();
        CKplByteBuffer& out = stepOutput_;
        // The scratch buffer still holds whatever the previous step swapped into it, so it is
        // emptied before use.
        out.Truncate(0);
        out.Reserve(KplCodecStepHeader::kWithLength + CKplAes::EcbLength(input));
        PutStepHead(out.Grow(KplCodecStepHeader::kWithLength), cipherFlags_, input, CKplAes::EcbLength(input));
        // Never send a message the key could not encipher.
        if (!RunCipher(cipher_, key_, keyBits_, buffer.GetData(), input, cipherFlags_ | KPL_CODEC_ENCODE, out)) {
            return 0;
        }
        // The swap comes last, so a cipher failure leaves the caller's buffer unchanged.
        std::swap(buffer, out);
        return 1;
    }
    if (mode != KPL_CODEC_DECODE) return 0;
    KplCodecStepHeader header;
    size_t dataLength = 0;
    const StepHead head = OpenStep(buffer, KPL_CIPHER_AES, header, dataLength);
    if (head != StepHead::kApplied) return head == StepHead::kPassed ? 1 : 0;
    // Whole blocks, with the zero fill of the last one shorter than a block:
    // every plaintext byte kept was written by the decryption.
    if (dataLength == 0 || dataLength % CKplAes::kBlock != 0) return 0;
    // The original length must be less than the data length, by at most one block. With 16-byte
    // AES blocks, 32 data bytes allow an inputLength of 16 to 31; 32 is refused because a full
    // last block is followed by a block of fill.
    if (header.inputLength < 0 || static_cast<size_t>(header.inputLength) >= dataLength ||
        static_cast<size_t>(header.inputLength) + CKplAes::kBlock < dataLength) {
        return 0;
    }
    CKplByteBuffer& out = stepOutput_;
    out.Truncate(0);
    if (!RunCipher(cipher_, key_, keyBits_, buffer.GetData(KplCodecStepHeader::kWithLength), dataLength,
                   KPL_CIPHER_AES | KPL_CODEC_DECODE, out)) {
        return 0;
    }
    // Cuts off the block fill: 48 decrypted bytes with inputLength 40 become 40.
    out.Truncate(static_cast<size_t>(header.inputLength));
    std::swap(buffer, out);
    return 1;
}

// Each record is one complete cipher step output, so the chunk size used for encoding need not be
// known when decoding; there chunkSize must merely be nonzero. With AES on, a 100-byte file in
// chunks of 40 gives records of 68, 68 and 52 bytes. The destination is emptied when opened, so it
// must not be the source, and after a failure it keeps the records already written.
int CKplCodec::TransformFile(const std::string& source, const std::string& destination, size_t chunkSize,
                             uint32_t mode) {
    if (chunkSize == 0 || (mode != KPL_CODEC_ENCODE && mode != KPL_CODEC_DECODE)) return 0;
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (in == nullptr) return 0;
    std::FILE* out = std::fopen(destination.c_str(), "wb");
    if (out == nullptr) {
        std::fclose(in);
        return 0;
    }
    int ok = 1;
    std::vector<uint8_t> chunk;
    for (;;) {
        CKplByteBuffer step;
        if (mode == KPL_CODEC_ENCODE) {
            chunk.resize(chunkSize);
            const size_t got = std::fread(chunk.data(), 1, chunkSize, in);
            if (got == 0) break;
            step.Append(chunk.data(), got);
        } else {
            uint8_t head[KplCodecStepHeader::kWithLength];
            const size_t got = std::fread(head, 1, sizeof head, in);
            // End of file exactly between two records is the normal end; a partial head fails in
            // the check below.
            if (got == 0) break;
            const int32_t length = KplLoadI32(head + KplCodecStepHeader::kWireSize);
            // The margin of 64 keeps head plus data under the size limit CipherStep applies.
            if (got != sizeof head || length < 0 || length > INT_MAX - 64) {
                ok = 0;
                break;
            }
            chunk.resize(static_cast<size_t>(length));
            if (std::fread(chunk.data(), 1, chunk.size(), in) != chunk.size()) {
                ok = 0;
                break;
            }
            // CipherStep expects the head and its data in one buffer, so the record is put
            // together again.
            step.Append(head, sizeof head);
            step.Append(chunk.data(), chunk.size());
        }
        if (!CipherStep(step, mode) ||
            (step.GetSize() && std::fwrite(step.GetData(), 1, step.GetSize(), out) != step.GetSize())) {
            ok = 0;
            break;
        }
    }
    std::fclose(in);
    // Buffered output may not reach the disk until the close, so a failed close counts as a failed
    // transform.
    if (std::fclose(out) != 0) ok = 0;
    return ok;
}
