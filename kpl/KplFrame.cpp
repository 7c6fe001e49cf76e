/*
 * Turns composed pieces into wire frames, each with a length, a 52-byte header and one piece.
 * ForEachFragment walks the pieces and numbers them, and both WriteFragments forms pass each one
 * to KplWriteFrame, one handing the finished frame to a sink and the other appending it to a
 * buffer. KplFrameCrc is the reading side's counterpart: it computes over a received frame the
 * value that KplWriteFrame stored.
 */
#include "kpl/KplFrame.h"

#include <cstring>

#include "kpl/KplByteBuffer.h"
#include "kpl/KplCrc32.h"
#include "kpl/KplEndian.h"

// Writes 13 words of 4 bytes, low byte first, so p needs 52 writable bytes at any alignment. The
// order of the words is the wire layout and must match the offsets in Load.
void KplFragmentHeader::Store(uint8_t* p) const {
    const int32_t words[13] = {type,         sequence,     crcFlag,        static_cast<int32_t>(crc),
                               reserved0[0], reserved0[1], messageId,      fragmentNumber,
                               lastFlag,     reserved1,    responseWanted, reserved2[0],
                               reserved2[1]};
    for (int i = 0; i < 13; ++i) KplStoreI32(p + 4 * i, words[i]);
}

KplFragmentHeader KplFragmentHeader::Load(const uint8_t* p) {
    KplFragmentHeader h;
    h.type = KplLoadI32(p);
    h.sequence = KplLoadI32(p + 4);
    h.crcFlag = KplLoadI32(p + 8);
    h.crc = KplLoadU32(p + 12);
    h.reserved0[0] = KplLoadI32(p + 16);
    h.reserved0[1] = KplLoadI32(p + 20);
    h.messageId = KplLoadI32(p + 24);
    h.fragmentNumber = KplLoadI32(p + 28);
    h.lastFlag = KplLoadI32(p + 32);
    h.reserved1 = KplLoadI32(p + 36);
    h.responseWanted = KplLoadI32(p + 40);
    h.reserved2[0] = KplLoadI32(p + 44);
    h.reserved2[1] = KplLoadI32(p + 48);
    return h;
}

// The zeroed range is frame bytes 12 to 19, the flag and the CRC. A frame under 20 bytes does not
// hold both fields and gives 0.
uint32_t KplFrameCrc(const uint8_t* frame, size_t frameBytes) {
    constexpr size_t kFieldsEnd = KplFragmentHeader::kCrcAt + 4;
    if (frameBytes < kFieldsEnd) return 0;
    return KplCrc32DirectZeroed(frame, frameBytes, KplFragmentHeader::kCrcFlagAt,
                                kFieldsEnd - KplFragmentHeader::kCrcFlagAt);
}

void KplWriteFrame(const KplFragmentHeader& header, const uint8_t* piece, size_t length, bool withCrc,
                   CKplByteBuffer& out) {
    // A piece of 10 bytes makes a frame of 70 bytes whose length field says 66, since that field
    // does not count its own 4 bytes.
    const size_t frameBytes = 4 + static_cast<size_t>(KPL_FRAME_OVERHEAD) + length;
    uint8_t* p = out.Grow(frameBytes);
    KplStoreI32(p, static_cast<int32_t>(length) + KPL_FRAME_OVERHEAD);
    KplFragmentHeader h = header;
    // Both fields must be 0 in the buffer while the CRC is taken, because KplCrc32Direct reads
    // them as they stand. The real values go in afterwards.
    if (withCrc) {
        h.crcFlag = 0;
        h.crc = 0;
    }
    h.Store(p + KplFragmentHeader::kFrameOffset);
    KplStoreI32(p + KplFragmentHeader::kPieceLengthAt, static_cast<int32_t>(length));
    if (length) std::memcpy(p + KplFragmentHeader::kPieceLengthAt + 4, piece, length);
    if (withCrc) {
        KplStoreU32(p + KplFragmentHeader::kCrcAt, KplCrc32Direct(p, frameBytes));
        KplStoreI32(p + KplFragmentHeader::kCrcFlagAt, 1);
    }
}

namespace {

// Walks the pieces of a composed buffer, calling emit(header, piece, length)
// per piece with the fragment fields filled: the number of pieces, or 0 when
// a piece length is bad or emit refused.
template <typename Emit>
int ForEachFragment(KplFrameWriter& writer, const uint8_t* composed, size_t count, KplFragmentHeader h, Emit&& emit) {
    int frames = 0;
    size_t pos = 0;
    // pos never passes count, so the unsigned subtraction cannot wrap. Up to 4 bytes left at the
    // end hold no piece and are ignored; an empty buffer gives 0 frames.
    while (count - pos > 4) {
        const int32_t len = KplLoadI32(composed + pos);
        pos += 4;
        if (len <= 0 || static_cast<size_t>(len) > count - pos) return 0;
        // The sequence number is used up even if emit then refuses the frame.
        h.sequence = writer.NextSequence();
        h.fragmentNumber = ++frames;
        // Pieces of 10 and 6 bytes make count 24: the first leaves 24 - 4 - 10 = 10 bytes, so flag
        // 0, and the second leaves 24 - 18 - 6 = 0, so flag 1.
        h.lastFlag = count - pos - static_cast<size_t>(len) <= 4 ? 1 : 0;
        if (!emit(h, composed + pos, static_cast<size_t>(len))) return 0;
        pos += static_cast<size_t>(len);
    }
    return frames;
}

KplFragmentHeader FirstHeader(int32_t messageId, int32_t type, int32_t responseWanted) {
    KplFragmentHeader h;
    h.type = type;
    h.messageId = messageId;
    h.responseWanted = responseWanted;
    return h;
}

}  // namespace

int KplFrameWriter::WriteFragments(const uint8_t* composed, size_t count, int32_t messageId, int32_t type,
                                   int32_t responseWanted, bool withCrc, const FrameSink& sink) {
    CKplByteBuffer frame;
    return ForEachFragment(*this, composed, count, FirstHeader(messageId, type, responseWanted),
                           [&](const KplFragmentHeader& h, const uint8_t* piece, size_t len) {
                               // One buffer serves each frame in turn, so the sink must be done
                               // with the bytes when it returns. Frames it took before a failure
                               // are not recalled.
                               frame.Truncate(0);
                               KplWriteFrame(h, piece, len, withCrc, frame);
                               return sink(frame.GetData(), frame.GetSize());
                           });
}

int KplFrameWriter::WriteFragments(const uint8_t* composed, size_t count, int32_t messageId, int32_t type,
                                   int32_t responseWanted, bool withCrc, CKplByteBuffer& out) {
    const size_t start = out.GetSize();
    const int frames = ForEachFragment(*this, composed, count, FirstHeader(messageId, type, responseWanted),
                                       [&](const KplFragmentHeader& h, const uint8_t* piece, size_t len) {
                                           KplWriteFrame(h, piece, len, withCrc, out);
                                           return true;
                                       });
    // A bad piece length may show up after some frames were appended; cutting back to start leaves
    // out with whole messages only. Sequence numbers already taken are not returned.
    if (frames == 0) out.Truncate(start);
    return frames;
}
