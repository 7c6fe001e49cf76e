/*
 * Cuts a received byte stream into frames, checks them and joins their fragments into decoded
 * messages and responses. Bytes enter through Feed, or through Reserve and then Commit, and the
 * caller then calls Next until it returns false, getting one outcome per frame. Next routes a good
 * frame by type to the message or the response handler, and both end in Finish. The receive buffer
 * and the message state have no lock, so one thread at a time must drive them; the response state
 * is shared with the threads that call ExpectResponse and is guarded by responseLock_. A frame
 * length out of range ends the stream for good.
 */
#include "kpl/KplFrameReceiver.h"

#include <cstring>

#include "kpl/KplCrc32.h"
#include "kpl/KplEndian.h"

const char* KplReceiveKindName(KplReceiveKind kind) {
    switch (kind) {
        case KplReceiveKind::kAccepted: return "accepted";
        case KplReceiveKind::kDelivered: return "delivered";
        case KplReceiveKind::kResponse: return "response";
        case KplReceiveKind::kDropped: return "dropped";
        case KplReceiveKind::kBadFrame: return "bad-frame";
        case KplReceiveKind::kProtocolError: return "protocol-error";
    }
    // Reached for a value that has no case above, such as one cast from an integer.
    return "?";
}

const char* KplReceiveReasonName(KplReceiveReason reason) {
    switch (reason) {
        case KplReceiveReason::kNone: return "";
        case KplReceiveReason::kNoMessage: return "no-message";
        case KplReceiveReason::kOutOfOrder: return "out-of-order";
        case KplReceiveReason::kDuplicate: return "duplicate";
        case KplReceiveReason::kLateResponse: return "late-response";
        case KplReceiveReason::kDecodeFailed: return "decode-failed";
        case KplReceiveReason::kFrameLength: return "frame-length";
        case KplReceiveReason::kCrc: return "crc";
        case KplReceiveReason::kType: return "type";
        case KplReceiveReason::kMessageId: return "message-id";
        case KplReceiveReason::kFragmentNumber: return "fragment-number";
        case KplReceiveReason::kPieceLength: return "piece-length";
        case KplReceiveReason::kNoResponseAwaited: return "no-response-awaited";
        case KplReceiveReason::kResponseGap: return "response-gap";
        case KplReceiveReason::kResponseIdAbove: return "response-id-above";
        case KplReceiveReason::kTooLarge: return "too-large";
    }
    return "?";
}

// Gives lines such as "outcome dropped duplicate" or "outcome delivered msg=7 body=120 wanted=1".
// The envelope is read without a check of its own because Finish sets it together with the
// message.
std::string KplOutcomeLine(const KplReceiveOutcome& o) {
    std::string line = std::string("outcome ") + KplReceiveKindName(o.kind);
    if (o.reason != KplReceiveReason::kNone) line += std::string(" ") + KplReceiveReasonName(o.reason);
    if (o.message && o.kind == KplReceiveKind::kDelivered) {
        line += " msg=" + std::to_string(o.message->header.messageId) +
                " body=" + std::to_string(o.message->bodyLength) +
                " wanted=" + std::to_string(o.envelope->responseWanted);
    } else if (o.message && o.kind == KplReceiveKind::kResponse) {
        line +=
            " msg=" + std::to_string(o.message->header.messageId) + " body=" + std::to_string(o.message->bodyLength);
    }
    return line;
}

namespace {

void Set(KplReceiveOutcome& out, KplReceiveKind kind, KplReceiveReason reason = KplReceiveReason::kNone) {
    out.kind = kind;
    out.reason = reason;
}

}  // namespace

KplFrameReceiver::KplFrameReceiver(const KplReceiverConfig& config)
    : config_(config), codec_(config.key, config.keyBits, config.cipherFlags, config.compressFlags) {}

// Returns where to write the next bytes, with at least minBytes free there, and sets room to all
// that is free. It may move or replace the buffer, so pointers into it from before the call, a
// frame's included, are no longer valid.
uint8_t* KplFrameReceiver::Reserve(size_t minBytes, size_t& room) {
    // The frames taken go first; what is left of a partial frame moves to
    // the front, usually a few bytes, often none.
    const size_t kept = writePos_ - readPos_;
    if (readPos_ > 0) {
        // Source and target can overlap, hence memmove.
        if (kept > 0) std::memmove(buffer_.get(), buffer_.get() + readPos_, kept);
        readPos_ = 0;
        writePos_ = kept;
    }
    if (capacity_ - writePos_ < minBytes) {
        // Doubles until the kept bytes and minBytes both fit: with capacity 1000, 100 bytes kept
        // and 2000 wanted, 2000 leaves only 1900 free, so it becomes 4000. The first block is
        // exactly minBytes.
        size_t capacity = capacity_ > 0 ? capacity_ : minBytes;
        while (capacity - kept < minBytes) capacity *= 2;
        auto block = std::make_unique_for_overwrite<uint8_t[]>(capacity);
        if (kept > 0) std::memcpy(block.get(), buffer_.get(), kept);
        buffer_ = std::move(block);
        capacity_ = capacity;
    }
    room = capacity_ - writePos_;
    return buffer_.get() + writePos_;
}

// Counts bytes already written at the pointer Reserve gave. The count is cut to the free space,
// which keeps writePos_ within capacity_; the subtractions in Reserve depend on that.
void KplFrameReceiver::Commit(size_t count) {
    if (protocolError_) return;
    writePos_ += count < capacity_ - writePos_ ? count : capacity_ - writePos_;
}

// The bytes must not lie in the receiver's own buffer, since Reserve may move or free it before
// the copy.
void KplFrameReceiver::Feed(const uint8_t* bytes, size_t count) {
    if (protocolError_ || bytes == nullptr || count == 0) return;
    size_t room = 0;
    std::memcpy(Reserve(count, room), bytes, count);
    Commit(count);
}

// All four go back to the empty state together, so a later Reserve allocates afresh. streamOffset_
// keeps its value.
void KplFrameReceiver::DropBuffered() {
    buffer_.reset();
    capacity_ = 0;
    readPos_ = 0;
    writePos_ = 0;
}

// Looks at the next frame without taking it; false until the frame is there in full. The CRC and
// the header fields are not checked, and a length of exactly 56 passes here, so Next may still
// report the frame as bad.
bool KplFrameReceiver::PeekHeader(KplFragmentHeader& header) const {
    const size_t avail = Buffered();
    if (protocolError_ || avail < 4) return false;
    const uint8_t* p = buffer_.get() + readPos_;
    const int32_t n = KplLoadI32(p);
    if (n < KPL_FRAME_OVERHEAD || n > config_.maxPieceSize + KPL_FRAME_OVERHEAD) return false;
    if (avail < static_cast<size_t>(n) + 4) return false;
    header = KplFragmentHeader::Load(p + KplFragmentHeader::kFrameOffset);
    return true;
}

// True means out holds the outcome of one frame, good or bad. False means that more bytes are
// needed or that the stream has ended in a protocol error.
bool KplFrameReceiver::Next(KplReceiveOutcome& out) {
    out = KplReceiveOutcome{};
    if (protocolError_) return false;
    const size_t avail = Buffered();
    if (avail < 4) return false;
    uint8_t* frame = buffer_.get() + readPos_;
    const int32_t n = KplLoadI32(frame);
    out.streamOffset = streamOffset_;
    out.frameLength = n;
    // Judged on the length alone, before any more is buffered: such a stream
    // cannot be framed again, so it is reported once and then ignored.
    if (n <= 0 || n > config_.maxPieceSize + KPL_FRAME_OVERHEAD) {
        protocolError_ = true;
        DropBuffered();
        Set(out, KplReceiveKind::kProtocolError, KplReceiveReason::kFrameLength);
        return true;
    }
    const size_t frameBytes = static_cast<size_t>(n) + 4;
    if (avail < frameBytes) return false;
    // The frame is taken before it is judged, so a bad one is skipped and the next call starts
    // right behind it. Its bytes stay in place until the next Reserve, which keeps the frame
    // pointer usable for the handlers below.
    readPos_ += frameBytes;
    streamOffset_ += frameBytes;

    // Must come before the header is loaded: a length of 10 means only 14 bytes are there. A
    // length of 56 has a full header but an empty piece, which is refused too. The length was in
    // range, so the stream can still be followed.
    if (n <= KPL_FRAME_OVERHEAD) {
        Set(out, KplReceiveKind::kBadFrame, KplReceiveReason::kFrameLength);
        return true;
    }
    out.hasHeader = true;
    out.header = KplFragmentHeader::Load(frame + KplFragmentHeader::kFrameOffset);
    out.pieceLength = KplLoadI32(frame + KplFragmentHeader::kPieceLengthAt);
    if (out.header.crcFlag != 0) {
        const bool good = KplFrameCrc(frame, frameBytes) == out.header.crc;
        out.crc = good ? KplCrcVerdict::kGood : KplCrcVerdict::kBad;
        // Nothing is reset here. If this was fragment 2 of a message, fragment 3 then finds
        // messageCount_ at 1 and the message is dropped as out of order.
        if (!good) {
            Set(out, KplReceiveKind::kBadFrame, KplReceiveReason::kCrc);
            return true;
        }
    }
    // Every sender writes n - 56 here; anything else would read past the frame.
    if (out.pieceLength != n - KPL_FRAME_OVERHEAD) {
        Set(out, KplReceiveKind::kBadFrame, KplReceiveReason::kPieceLength);
        return true;
    }
    if (out.header.type != KPL_FRAG_MESSAGE && out.header.type != KPL_FRAG_RESPONSE) {
        Set(out, KplReceiveKind::kBadFrame, KplReceiveReason::kType);
    } else if (out.header.messageId <= 0) {
        // An id of 0 must not get through, because 0 in messageId_ and expectedId_ means that
        // nothing is under way.
        Set(out, KplReceiveKind::kBadFrame, KplReceiveReason::kMessageId);
    } else if (out.header.fragmentNumber <= 0) {
        Set(out, KplReceiveKind::kBadFrame, KplReceiveReason::kFragmentNumber);
    } else if (out.header.type == KPL_FRAG_MESSAGE) {
        HandleMessageFragment(frame, out);
    } else {
        HandleResponseFragment(frame, out);
    }
    return true;
}

namespace {

// The piece starts 60 bytes into the frame: 4 for the length, 52 for the header and 4 for the
// piece length.
const uint8_t* PieceOf(const uint8_t* frame) { return frame + KplFragmentHeader::kPieceLengthAt + 4; }

// A message or response in one fragment: nothing to join, so it decodes
// straight from its frame.
bool IsWhole(const KplFragmentHeader& h) { return h.fragmentNumber == 1 && h.lastFlag != 0; }

}  // namespace

KplEnvelope KplFrameReceiver::EnvelopeFor(const KplFragmentHeader& h) const {
    KplEnvelope envelope;
    envelope.socketHandle = config_.socketHandle;
    envelope.messageId = h.messageId;
    envelope.responseWanted = h.responseWanted;
    envelope.connectionId = config_.connectionId;
    return envelope;
}

// Adds one piece to a message being put together, or returns false, with target unchanged, when it
// would pass KPL_MAX_MESSAGE_BYTES. The caller must have checked the fragment order.
bool KplFrameReceiver::AppendFragment(KplReassembly& target, const uint8_t* frame, const KplReceiveOutcome& info,
                                      KplPlainMessageStream* stream) {
    const size_t piece = static_cast<size_t>(info.pieceLength);
    const bool first = info.header.fragmentNumber == 1;
    // The size counted includes the envelope and 4 bytes per piece, though joined gets the piece
    // bytes alone. Pieces of 10 and 6 bytes add 14 and 10 to the envelope's size.
    const size_t base = first ? KplEnvelope::kWireSize : target.wireBytes;
    if (base + 4 + piece > KPL_MAX_MESSAGE_BYTES) return false;
    if (first) {
        target.Reset();
        target.envelope = EnvelopeFor(info.header);
        target.wireBytes = KplEnvelope::kWireSize;
    }
    target.wireBytes += 4 + piece;
    if (stream != nullptr) {
        // Fragment 1 offers the message to the stream, and later fragments follow IsActive().
        // Pieces the stream takes are not put in joined; HandleMessageFragment picks its decoder
        // by the same IsActive() test.
        if (first ? stream->Start(PieceOf(frame), piece, codec_) : stream->IsActive()) {
            if (!first) stream->Add(PieceOf(frame), piece);
            return true;
        }
    }
    // The piece's own length needs no second check: the frame's checks (n
    // above 56 and within the largest piece, piece length n - 56) are the
    // ones splitting the pieces apart again would make.
    target.joined.Append(PieceOf(frame), piece);
    return true;
}

// Allows one message at a time, its fragments strictly in order. messageId_ is 0 between messages,
// and messageCount_ is the number of the last fragment taken.
void KplFrameReceiver::HandleMessageFragment(uint8_t* frame, KplReceiveOutcome& out) {
    const KplFragmentHeader& h = out.header;
    auto reset = [this] {
        messageId_ = 0;
        messageCount_ = 0;
        messageBuffer_.Reset();
        messageStream_.Reset();
    };
    if (messageId_ == 0) {
        // The remaining fragments of a message that was given up end here, one outcome each, until
        // a fragment 1 arrives.
        if (h.fragmentNumber != 1) {
            Set(out, KplReceiveKind::kDropped, KplReceiveReason::kNoMessage);
            return;
        }
        // A single fragment over the size limit is not decoded here; it falls through to
        // AppendFragment, which applies the same limit and refuses it as too large.
        if (IsWhole(h) && FitsOneMessage(out)) {
            Decode(EnvelopeFor(h), PieceOf(frame), static_cast<size_t>(out.pieceLength), KplReceiveKind::kDelivered,
                   out);
            return;
        }
    } else if (h.messageId != messageId_ || h.fragmentNumber != messageCount_ + 1) {
        // With id 7 and two fragments taken, only fragment 3 of id 7 goes on. Anything else drops
        // the partial message and the new fragment with it, even when that is fragment 1 of
        // another message.
        reset();
        Set(out, KplReceiveKind::kDropped, KplReceiveReason::kOutOfOrder);
        return;
    }
    if (!AppendFragment(messageBuffer_, frame, out, &messageStream_)) {
        reset();
        Set(out, KplReceiveKind::kBadFrame, KplReceiveReason::kTooLarge);
        return;
    }
    messageId_ = h.messageId;
    messageCount_ = h.fragmentNumber;
    if (h.lastFlag == 0) {
        Set(out, KplReceiveKind::kAccepted);
        return;
    }
    if (messageStream_.IsActive()) {
        auto message = std::make_unique<KplMessage>();
        const bool decoded = messageStream_.Finish(*message, &out.trace) != 0;
        Finish(decoded, messageBuffer_.envelope, std::move(message), KplReceiveKind::kDelivered, out);
    } else {
        Decode(messageBuffer_.envelope, messageBuffer_.joined, KplReceiveKind::kDelivered, out);
    }
    // Comes last because the decoding above still reads the envelope and the joined pieces from
    // messageBuffer_.
    reset();
}

// Matches a response fragment against the id set by ExpectResponse. With id 5 awaited and two
// fragments taken, id 4 is late and fragment 2 a duplicate, and both are dropped while the wait
// goes on. Id 6 or fragment 4 cancels the wait; fragment 3 is the next one taken.
void KplFrameReceiver::HandleResponseFragment(uint8_t* frame, KplReceiveOutcome& out) {
    const KplFragmentHeader& h = out.header;
    KplEnvelope envelope;
    const uint8_t* piece = nullptr;  // a single fragment's, else the pieces are in responseJoined_
    size_t pieceBytes = 0;
    {
        // Held while the state is checked and changed but not while decoding, so ExpectResponse
        // does not wait for a decode.
        std::lock_guard<std::mutex> guard(responseLock_);
        auto cancel = [this] {
            expectedId_ = 0;
            responseCount_ = 0;
            responseBuffer_.Reset();
        };
        if (expectedId_ == 0) {
            Set(out, KplReceiveKind::kBadFrame, KplReceiveReason::kNoResponseAwaited);
            return;
        }
        if (h.messageId < expectedId_) {
            Set(out, KplReceiveKind::kDropped, KplReceiveReason::kLateResponse);
            return;
        }
        if (h.messageId > expectedId_) {
            cancel();
            Set(out, KplReceiveKind::kBadFrame, KplReceiveReason::kResponseIdAbove);
            return;
        }
        if (h.fragmentNumber <= responseCount_) {
            Set(out, KplReceiveKind::kDropped, KplReceiveReason::kDuplicate);
            return;
        }
        if (h.fragmentNumber > responseCount_ + 1) {
            cancel();
            Set(out, KplReceiveKind::kBadFrame, KplReceiveReason::kResponseGap);
            return;
        }
        if (IsWhole(h) && FitsOneMessage(out)) {
            envelope = EnvelopeFor(h);
            piece = PieceOf(frame);
            pieceBytes = static_cast<size_t>(out.pieceLength);
        } else {
            if (!AppendFragment(responseBuffer_, frame, out)) {
                cancel();
                Set(out, KplReceiveKind::kBadFrame, KplReceiveReason::kTooLarge);
                return;
            }
            if (h.lastFlag == 0) {
                ++responseCount_;
                Set(out, KplReceiveKind::kAccepted);
                return;
            }
            // Decoded outside the lock from the worker's own buffer; the
            // response buffer gets that one's block back for the next.
            envelope = responseBuffer_.envelope;
            // Must come before the Reset below, which would clear the pieces. After it, a thread
            // calling ExpectResponse can reset responseBuffer_ without touching what is being
            // decoded.
            std::swap(responseJoined_, responseBuffer_.joined);
        }
        // The response is complete: back to idle here, under the lock, so a
        // request that registers its id meanwhile is not cancelled afterwards.
        responseBuffer_.Reset();
        expectedId_ = 0;
        responseCount_ = 0;
    }
    // The single piece still lies in the receive buffer, which the response lock does not cover;
    // it stays valid because Reserve is not called before Next returns.
    if (piece != nullptr) {
        Decode(envelope, piece, pieceBytes, KplReceiveKind::kResponse, out);
    } else {
        Decode(envelope, responseJoined_, KplReceiveKind::kResponse, out);
    }
}

// The same sum AppendFragment makes for a fragment 1, so the two agree on what is too large.
bool KplFrameReceiver::FitsOneMessage(const KplReceiveOutcome& info) const {
    return KplEnvelope::kWireSize + 4 + static_cast<size_t>(info.pieceLength) <= KPL_MAX_MESSAGE_BYTES;
}

void KplFrameReceiver::Decode(const KplEnvelope& envelope, const uint8_t* piece, size_t pieceBytes,
                              KplReceiveKind success, KplReceiveOutcome& out) {
    auto message = std::make_unique<KplMessage>();
    const bool decoded = KplDecodePieces(piece, pieceBytes, decodeScratch_, codec_, *message, &out.trace) != 0;
    Finish(decoded, envelope, std::move(message), success, out);
}

// Both callers are finished with joined after this: the message path resets it, and the response
// path swaps it back at the next joined response and resets it then.
void KplFrameReceiver::Decode(const KplEnvelope& envelope, CKplByteBuffer& joined, KplReceiveKind success,
                              KplReceiveOutcome& out) {
    auto message = std::make_unique<KplMessage>();
    const bool decoded = KplDecodeJoined(joined, codec_, *message, &out.trace) != 0;
    Finish(decoded, envelope, std::move(message), success, out);
}

// Sets the envelope and the message together or neither. A response that fails to decode has
// already ended its wait, so its only trace is the dropped outcome.
void KplFrameReceiver::Finish(bool decoded, const KplEnvelope& envelope, std::unique_ptr<KplMessage> message,
                              KplReceiveKind success, KplReceiveOutcome& out) {
    if (decoded) {
        out.envelope = std::make_unique<KplEnvelope>(envelope);
        out.message = std::move(message);
        Set(out, success);
    } else {
        Set(out, KplReceiveKind::kDropped, KplReceiveReason::kDecodeFailed);
    }
}

// Call it before the request is sent: a reply that arrives while expectedId_ is 0 is refused as
// not awaited. It discards what had been gathered for an earlier id, and an id of 0 ends the wait.
void KplFrameReceiver::ExpectResponse(int32_t messageId) {
    std::lock_guard<std::mutex> guard(responseLock_);
    responseBuffer_.Reset();
    expectedId_ = messageId;
    responseCount_ = 0;
}

// Reads both values under one lock, so the count belongs to the id returned with it.
void KplFrameReceiver::GetResponseState(int32_t& expectedId, int32_t& count) const {
    std::lock_guard<std::mutex> guard(responseLock_);
    expectedId = expectedId_;
    count = responseCount_;
}
