#include "kpl/KplPackets.h"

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
    encoded.Truncate(0);
    KplSerializeMessage(message, encoded);
    CKplCodec codec(key, keyBits, cipherFlags, compressFlags);
    return codec.Run(encoded, KPL_CODEC_ENCODE);
}

namespace {

// The cipher step head of an encoded buffer, and after the cipher step the
// compress step head, as the decoder is about to read them.
void TraceStep(const CKplByteBuffer& buffer, KplCodecStepHeader& header, int32_t& dataLength) {
    if (buffer.GetSize() < KplCodecStepHeader::kWithLength) return;
    header = KplCodecStepHeader::Load(buffer.GetData());
    dataLength = KplLoadI32(buffer.GetData(KplCodecStepHeader::kWireSize));
}

}  // namespace

int KplDecodeMessage(const uint8_t* bytes, size_t count, std::unique_ptr<KplEnvelope>& envelope,
                     std::unique_ptr<KplMessage>& message, const uint8_t* key, int keyBits,
                     uint32_t cipherFlags, uint32_t compressFlags, int maxPiece, KplDecodeTrace* trace) {
    envelope.reset();
    message.reset();
    if (bytes == nullptr || count < KplEnvelope::kWireSize) return 0;
    auto env = std::make_unique<KplEnvelope>(KplEnvelope::Load(bytes));
    CKplByteBuffer joined;
    if (KplDecomposePackets(bytes + KplEnvelope::kWireSize, count - KplEnvelope::kWireSize, joined,
                            maxPiece) == 0) {
        return 0;
    }
    CKplCodec codec(key, keyBits, cipherFlags, compressFlags);
    if (trace) TraceStep(joined, trace->cipher, trace->cipherDataLength);
    if (!codec.CipherStep(joined, KPL_CODEC_DECODE)) return 0;
    if (trace) TraceStep(joined, trace->compress, trace->compressDataLength);
    if (!codec.CompressStep(joined, KPL_CODEC_DECODE)) return 0;
    auto msg = std::make_unique<KplMessage>();
    if (!KplParseMessage(joined.GetData(), joined.GetSize(), *msg)) return 0;
    envelope = std::move(env);
    message = std::move(msg);
    return 1;
}
