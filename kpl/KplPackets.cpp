#include "kpl/KplPackets.h"

#include <algorithm>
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

constexpr size_t kPlainHeads = KplCodecStepHeader::kWithLength + KplMessage::kHeadSize;
static_assert(kPlainHeads % CKplAes::kBlock == 0);

// Whether a cipher step head with the data length after it fits data bytes
// of cipher data in whole blocks: the checks of the cipher step's decoding,
// and room for the plain form's heads.
bool IsPlainCipherHead(const KplCodecStepHeader& cipher, int32_t dataLength, size_t data) {
    return static_cast<uint32_t>(cipher.stepFlags) == KPL_CIPHER_AES && dataLength >= 0 &&
           static_cast<size_t>(dataLength) == data && data % CKplAes::kBlock == 0 && cipher.inputLength >= 0 &&
           static_cast<size_t>(cipher.inputLength) < data &&
           static_cast<size_t>(cipher.inputLength) + CKplAes::kBlock >= data &&
           static_cast<size_t>(cipher.inputLength) >= kPlainHeads;
}

// The compress step head and the message head that the first three
// deciphered blocks of the plain form hold.
struct PlainHeads {
    KplCodecStepHeader compress;
    int32_t compressLength = 0;
    KplMessageHeader header;
    int32_t bodyLength = 0;
};

// Reads them, false unless they are of the plain form (no compression) and
// fit the plain text of `plain` bytes.
bool ReadPlainHeads(const uint8_t* head, size_t plain, PlainHeads& out) {
    out.compress = KplCodecStepHeader::Load(head);
    out.compressLength = KplLoadI32(head + KplCodecStepHeader::kWireSize);
    const uint8_t* messageHead = head + KplCodecStepHeader::kWithLength;
    out.header = KplMessageHeader::Load(messageHead);
    out.bodyLength = KplLoadI32(messageHead + KplMessageHeader::kWireSize);
    return out.compress.stepFlags == 0 && out.compressLength >= 0 &&
           static_cast<size_t>(out.compressLength) == plain - KplCodecStepHeader::kWithLength && out.bodyLength >= 0 &&
           static_cast<size_t>(out.bodyLength) <= plain - kPlainHeads;
}

// The common form of a ciphered message, uncompressed, deciphered straight
// into its body block: the first three blocks hold the compress step head
// and the message head, and the body starts on the block after them. False
// (message untouched) for any other form, which takes the general path.
bool DecipherPlainMessage(const uint8_t* bytes, size_t size, CKplCodec& codec, KplMessage& message,
                          KplDecodeTrace* trace) {
    constexpr size_t kHeads = kPlainHeads;
    if (bytes == nullptr || size < KplCodecStepHeader::kWithLength + kHeads) return false;
    const KplCodecStepHeader cipher = KplCodecStepHeader::Load(bytes);
    const int32_t dataLength = KplLoadI32(bytes + KplCodecStepHeader::kWireSize);
    const size_t data = size - KplCodecStepHeader::kWithLength;
    if (!IsPlainCipherHead(cipher, dataLength, data)) return false;
    const size_t plain = static_cast<size_t>(cipher.inputLength);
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
    PlainHeads heads;
    if (!ReadPlainHeads(head, plain, heads)) return false;
    if (trace) {
        trace->compress = heads.compress;
        trace->compressDataLength = heads.compressLength;
    }
    message.header = heads.header;
    message.bodyLength = heads.bodyLength;
    message.body.reset();
    if (heads.bodyLength == 0) return true;
    const size_t body = static_cast<size_t>(heads.bodyLength);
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

}  // namespace

bool KplPlainMessageStream::Start(const uint8_t* piece, size_t count, CKplCodec& codec) {
    Reset();
    if (piece == nullptr || count < KplCodecStepHeader::kWithLength + kPlainHeads) return false;
    const KplCodecStepHeader cipher = KplCodecStepHeader::Load(piece);
    const int32_t dataLength = KplLoadI32(piece + KplCodecStepHeader::kWireSize);
    // Checked against the data's length as the head gives it: Finish
    // compares that with what came.
    if (dataLength < 0 || !IsPlainCipherHead(cipher, dataLength, static_cast<size_t>(dataLength))) return false;
    const CKplAes* aes = codec.KeyedCipher();
    if (aes == nullptr) return false;
    uint8_t head[kPlainHeads];
    (void)aes->DecryptBlockRun(piece + KplCodecStepHeader::kWithLength, head, kPlainHeads / CKplAes::kBlock);
    PlainHeads heads;
    if (!ReadPlainHeads(head, static_cast<size_t>(cipher.inputLength), heads)) return false;
    aes_ = aes;
    cipher_ = cipher;
    cipherDataLength_ = dataLength;
    compress_ = heads.compress;
    compressDataLength_ = heads.compressLength;
    header_ = heads.header;
    bodyEnd_ = kPlainHeads + static_cast<size_t>(heads.bodyLength);
    if (heads.bodyLength > 0) body_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(heads.bodyLength));
    dataBytes_ = kPlainHeads;
    Add(piece + KplCodecStepHeader::kWithLength + kPlainHeads, count - KplCodecStepHeader::kWithLength - kPlainHeads);
    return true;
}

void KplPlainMessageStream::Add(const uint8_t* piece, size_t count) {
    if (aes_ == nullptr || piece == nullptr) return;
    if (carryBytes_ > 0) {
        const size_t take = std::min(count, CKplAes::kBlock - carryBytes_);
        std::memcpy(carry_ + carryBytes_, piece, take);
        carryBytes_ += take;
        piece += take;
        count -= take;
        if (carryBytes_ < CKplAes::kBlock) return;
        AddBlocks(carry_, 1);
        carryBytes_ = 0;
    }
    const size_t whole = count / CKplAes::kBlock;
    AddBlocks(piece, whole);
    carryBytes_ = count - whole * CKplAes::kBlock;
    std::memcpy(carry_, piece + whole * CKplAes::kBlock, carryBytes_);
}

void KplPlainMessageStream::AddBlocks(const uint8_t* blocks, size_t count) {
    // Blocks wholly inside the body land in it; the one the body ends in
    // goes through a block of its own; those after the body are not needed.
    const size_t start = dataBytes_;
    dataBytes_ += count * CKplAes::kBlock;
    if (start >= bodyEnd_ || count == 0) return;
    const size_t inside = std::min(count, (bodyEnd_ - start) / CKplAes::kBlock);
    uint8_t* to = body_.get() + (start - kPlainHeads);
    if (inside > 0) (void)aes_->DecryptBlockRun(blocks, to, inside);
    const size_t end = start + inside * CKplAes::kBlock;
    if (inside < count && end < bodyEnd_) {
        uint8_t last[CKplAes::kBlock];
        (void)aes_->DecryptBlock(blocks + inside * CKplAes::kBlock, last);
        std::memcpy(to + inside * CKplAes::kBlock, last, bodyEnd_ - end);
    }
}

int KplPlainMessageStream::Finish(KplMessage& message, KplDecodeTrace* trace) {
    if (aes_ == nullptr) return 0;
    if (trace) {
        trace->cipher = cipher_;
        trace->cipherDataLength = cipherDataLength_;
    }
    const bool isWhole = carryBytes_ == 0 && dataBytes_ == static_cast<size_t>(cipherDataLength_);
    if (isWhole) {
        if (trace) {
            trace->compress = compress_;
            trace->compressDataLength = compressDataLength_;
        }
        message.header = header_;
        message.bodyLength = static_cast<int32_t>(bodyEnd_ - kPlainHeads);
        message.body = std::move(body_);
    }
    Reset();
    return isWhole ? 1 : 0;
}

void KplPlainMessageStream::Reset() {
    aes_ = nullptr;
    body_.reset();
    dataBytes_ = 0;
    carryBytes_ = 0;
}

namespace {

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
    CKplCodec codec(key, keyBits, cipherFlags, compressFlags);
    return KplDecodeMessage(bytes, count, envelope, message, codec, maxPiece, trace);
}

int KplDecodeMessage(const uint8_t* bytes, size_t count, std::unique_ptr<KplEnvelope>& envelope,
                     std::unique_ptr<KplMessage>& message, CKplCodec& codec, int maxPiece, KplDecodeTrace* trace) {
    envelope.reset();
    message.reset();
    if (bytes == nullptr || count < KplEnvelope::kWireSize) return 0;
    auto env = std::make_unique<KplEnvelope>(KplEnvelope::Load(bytes));
    CKplByteBuffer joined;
    if (KplDecomposePackets(bytes + KplEnvelope::kWireSize, count - KplEnvelope::kWireSize, joined, maxPiece) == 0) {
        return 0;
    }
    auto msg = std::make_unique<KplMessage>();
    if (!KplDecodeJoined(joined, codec, *msg, trace)) return 0;
    envelope = std::move(env);
    message = std::move(msg);
    return 1;
}
