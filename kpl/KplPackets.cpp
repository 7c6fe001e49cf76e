#include "kpl/KplPackets.h"

#include <cstring>

#include "kpl/KplAes.h"
#include "kpl/KplByteBuffer.h"
#include "kpl/KplEndian.h"
#include "kpl/KplLog.h"

int KplComposePackets(CKplByteBuffer& source, CKplByteBuffer& destination, int maxPiece) {
    destination.Truncate(0);
    if (maxPiece <= 0 || maxPiece > KPL_MAX_PIECE_SIZE) return 0;
    const size_t total = source.GetSize();
    if (total == 0) return 0;
    const size_t piece = static_cast<size_t>(maxPiece);
    const size_t count = (total + piece - 1) / piece;
    destination.Reserve(total + 4 * count);
    const uint8_t* p = source.GetData();
    for (size_t done = 0; done < total;) {
        const size_t len = total - done < piece ? total - done : piece;
        KplStoreI32(destination.Grow(4), static_cast<int32_t>(len));
        destination.Append(p + done, len);
        done += len;
    }
    source.Truncate(0);
    return static_cast<int>(count);
}

int KplDecomposePackets(const uint8_t* source, size_t count, CKplByteBuffer& destination, int maxPiece) {
    destination.Truncate(0);
    if (source == nullptr) return 0;
    destination.Reserve(count);
    int pieces = 0;
    size_t pos = 0;
    while (count - pos > 4) {
        const int32_t len = KplLoadI32(source + pos);
        pos += 4;
        if (len > maxPiece) {
            KplLog("packet length error! len = %ld", static_cast<long>(len));
            destination.Truncate(0);
            return 0;
        }
        if (len <= 0 || static_cast<size_t>(len) > count - pos) {
            KplLog("packet decompose error! len = %ld", static_cast<long>(len));
            destination.Truncate(0);
            return 0;
        }
        destination.Append(source + pos, static_cast<size_t>(len));
        pos += static_cast<size_t>(len);
        ++pieces;
    }
    return pieces;
}

int KplEncodeMessage(const KplMessage& message, const uint8_t* key, int keyBits, uint32_t cipherFlags,
                     uint32_t compressFlags, CKplByteBuffer& encoded) {
    CKplCodec codec(key, keyBits, cipherFlags, compressFlags);
    return KplEncodeMessage(message, codec, encoded);
}

int KplEncodeMessage(const KplMessage& message, CKplCodec& codec, CKplByteBuffer& encoded) {
    encoded.Truncate(0);
    KplSerializeMessage(message, encoded);
    return codec.Run(encoded, KPL_CODEC_ENCODE);
}

namespace {

// The cipher step head of an encoded buffer, and after the cipher step the
// compress step head, as the decoder is about to read them.
void TraceStep(const uint8_t* bytes, size_t size, KplCodecStepHeader& header, int32_t& dataLength) {
    if (size < KplCodecStepHeader::kWithLength) return;
    header = KplCodecStepHeader::Load(bytes);
    dataLength = KplLoadI32(bytes + KplCodecStepHeader::kWireSize);
}

void TraceStep(const CKplByteBuffer& buffer, KplCodecStepHeader& header, int32_t& dataLength) {
    TraceStep(buffer.GetData(), buffer.GetSize(), header, dataLength);
}

// The common form of a ciphered message, uncompressed, deciphered straight
// into its body block: the first three blocks hold the compress step head
// and the message head, and the body starts on the block after them. False
// (message untouched) for any other form, which takes the general path.
bool DecipherPlainMessage(const uint8_t* bytes, size_t size, CKplCodec& codec, KplMessage& message,
                          KplDecodeTrace* trace) {
    constexpr size_t kHeads = KplCodecStepHeader::kWithLength + KplMessage::kHeadSize;
    static_assert(kHeads % CKplAes::kBlock == 0);
    if (bytes == nullptr || size < KplCodecStepHeader::kWithLength + kHeads) return false;
    const KplCodecStepHeader cipher = KplCodecStepHeader::Load(bytes);
    const int32_t dataLength = KplLoadI32(bytes + KplCodecStepHeader::kWireSize);
    const size_t data = size - KplCodecStepHeader::kWithLength;
    // The same checks as the cipher step's decoding.
    if (static_cast<uint32_t>(cipher.stepFlags) != KPL_CIPHER_AES || dataLength < 0 ||
        static_cast<size_t>(dataLength) != data || data % CKplAes::kBlock != 0 || cipher.inputLength < 0 ||
        static_cast<size_t>(cipher.inputLength) >= data ||
        static_cast<size_t>(cipher.inputLength) + CKplAes::kBlock < data) {
        return false;
    }
    const size_t plain = static_cast<size_t>(cipher.inputLength);
    if (plain < kHeads) return false;
    const CKplAes* aes = codec.KeyedCipher();
    if (aes == nullptr) return false;
    const uint8_t* blocks = bytes + KplCodecStepHeader::kWithLength;
    // The heads and the data's last block go through the cipher together:
    // that block holds the end of the body whenever the body fills the data,
    // as every sender writes it, and one run of four blocks costs about what
    // one block alone does.
    constexpr size_t kHeadBlocks = kHeads / CKplAes::kBlock;
    uint8_t head[kHeads + CKplAes::kBlock];
    std::memcpy(head, blocks, kHeads);
    std::memcpy(head + kHeads, blocks + data - CKplAes::kBlock, CKplAes::kBlock);
    (void)aes->DecryptBlockRun(head, head, kHeadBlocks + 1);
    const KplCodecStepHeader compress = KplCodecStepHeader::Load(head);
    const int32_t compressLength = KplLoadI32(head + KplCodecStepHeader::kWireSize);
    const uint8_t* messageHead = head + KplCodecStepHeader::kWithLength;
    const int32_t bodyLength = KplLoadI32(messageHead + KplMessageHeader::kWireSize);
    if (compress.stepFlags != 0 || compressLength < 0 ||
        static_cast<size_t>(compressLength) != plain - KplCodecStepHeader::kWithLength || bodyLength < 0 ||
        static_cast<size_t>(bodyLength) > plain - kHeads) {
        return false;
    }
    if (trace) {
        trace->compress = compress;
        trace->compressDataLength = compressLength;
    }
    message.header = KplMessageHeader::Load(messageHead);
    message.bodyLength = bodyLength;
    message.body.reset();
    if (bodyLength == 0) return true;
    const size_t body = static_cast<size_t>(bodyLength);
    message.body = std::make_unique_for_overwrite<uint8_t[]>(body);
    const size_t whole = body - body % CKplAes::kBlock;
    // The whole blocks land in the body; the body ends inside the part
    // block after them, deciphered with the heads when it is the data's last.
    (void)aes->DecryptBlockRun(blocks + kHeads, message.body.get(), whole / CKplAes::kBlock);
    if (body > whole) {
        const uint8_t* last = head + kHeads;
        uint8_t own[CKplAes::kBlock];
        if (kHeads + whole != data - CKplAes::kBlock) {
            (void)aes->DecryptBlock(blocks + kHeads + whole, own);
            last = own;
        }
        std::memcpy(message.body.get() + whole, last, body - whole);
    }
    return true;
}

// The steps one by one, for compressed messages and any other form: the
// buffer is used up.
int DecodeGeneral(CKplByteBuffer& joined, CKplCodec& codec, KplMessage& message, KplDecodeTrace* trace) {
    if (!codec.CipherStep(joined, KPL_CODEC_DECODE)) return 0;
    if (trace) TraceStep(joined, trace->compress, trace->compressDataLength);
    if (!codec.CompressStep(joined, KPL_CODEC_DECODE)) return 0;
    return KplParseMessage(joined.GetData(), joined.GetSize(), message) ? 1 : 0;
}

}  // namespace

int KplDecodeJoined(CKplByteBuffer& joined, CKplCodec& codec, KplMessage& message, KplDecodeTrace* trace) {
    if (trace) TraceStep(joined, trace->cipher, trace->cipherDataLength);
    if (DecipherPlainMessage(joined.GetData(), joined.GetSize(), codec, message, trace)) return 1;
    return DecodeGeneral(joined, codec, message, trace);
}

int KplDecodePieces(const uint8_t* bytes, size_t count, CKplByteBuffer& scratch, CKplCodec& codec, KplMessage& message,
                    KplDecodeTrace* trace) {
    if (trace) TraceStep(bytes, count, trace->cipher, trace->cipherDataLength);
    if (DecipherPlainMessage(bytes, count, codec, message, trace)) return 1;
    scratch.Truncate(0);
    if (count > 0 && bytes != nullptr) scratch.Append(bytes, count);
    return DecodeGeneral(scratch, codec, message, trace);
}

int KplDecodeMessage(const uint8_t* bytes, size_t count, std::unique_ptr<KplEnvelope>& envelope,
                     std::unique_ptr<KplMessage>& message, const uint8_t* key, int keyBits, uint32_t cipherFlags,
                     uint32_t compressFlags, int maxPiece, KplDecodeTrace* trace) {
    envelope.reset();
    message.reset();
    if (bytes == nullptr || count < KplEnvelope::kWireSize) return 0;
    auto env = std::make_unique<KplEnvelope>(KplEnvelope::Load(bytes));
    CKplByteBuffer joined;
    if (KplDecomposePackets(bytes + KplEnvelope::kWireSize, count - KplEnvelope::kWireSize, joined, maxPiece) == 0) {
        return 0;
    }
    CKplCodec codec(key, keyBits, cipherFlags, compressFlags);
    auto msg = std::make_unique<KplMessage>();
    if (!KplDecodeJoined(joined, codec, *msg, trace)) return 0;
    envelope = std::move(env);
    message = std::move(msg);
    return 1;
}
