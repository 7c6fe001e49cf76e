#pragma once
// The receive side of one peer, without a socket: fed the bytes of the
// connection in any chunking, it frames, checks and reassembles them and
// yields one outcome per frame. The live socket owns one per peer and adds
// reading, threads and delivery.
//
// Thread rule: Feed, Next, PeekHeader and SetConnectionId belong to the
// worker thread that reads the connection. ExpectResponse and
// GetResponseState may be called from any thread (a requester registering
// the id it waits for); they take the response lock, which also guards the
// response buffer the worker appends to.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kpl/KplByteBuffer.h"
#include "kpl/KplCipher.h"
#include "kpl/KplCodec.h"
#include "kpl/KplFrame.h"
#include "kpl/KplMessage.h"
#include "kpl/KplPackets.h"

struct KplReceiverConfig {
    const uint8_t* key = nullptr;  // not owned; outlives the receiver
    int keyBits = 128;
    uint32_t cipherFlags = KPL_CIPHER_AES;
    uint32_t compressFlags = 0;
    int maxPieceSize = KPL_MAX_PIECE_SIZE;
    int32_t socketHandle = 0;  // written into every envelope
    int32_t connectionId = 0;
};

enum class KplReceiveKind {
    kAccepted,       // a fragment joined a message or response still open
    kDelivered,      // a whole message: envelope and message are set
    kResponse,       // the awaited response: envelope and message are set
    kDropped,        // consumed without a notice (see reason)
    kBadFrame,       // consumed; the socket reports KPL_MSG_SOCKET_ERROR
    kProtocolError,  // the stream cannot be framed; all further input is ignored
};

enum class KplReceiveReason {
    kNone,
    kNoMessage,     // a fragment other than 1 with no message open
    kOutOfOrder,    // breaks the open message: both dropped
    kDuplicate,     // a response fragment already had
    kLateResponse,  // a response to an earlier request than the awaited one
    kDecodeFailed,  // the whole message or response did not decode
    kFrameLength,   // n outside the valid range
    kCrc,
    kType,
    kMessageId,
    kFragmentNumber,
    kPieceLength,  // piece length other than n - 56
    kNoResponseAwaited,
    kResponseGap,      // a response fragment beyond the next: the wait is cancelled
    kResponseIdAbove,  // a response id above the awaited one: the wait is cancelled
    kTooLarge,         // reassembly beyond KPL_MAX_MESSAGE_BYTES: the message is dropped
};

const char* KplReceiveKindName(KplReceiveKind kind);
const char* KplReceiveReasonName(KplReceiveReason reason);

struct KplReceiveOutcome;
// One line naming an outcome: "outcome <kind>[ <reason>]", and for a message
// " msg=<id> body=<length> wanted=<w>", for a response " msg=<id> body=<length>".
std::string KplOutcomeLine(const KplReceiveOutcome& outcome);

enum class KplCrcVerdict { kUnchecked, kGood, kBad };

struct KplReceiveOutcome {
    KplReceiveKind kind = KplReceiveKind::kAccepted;
    KplReceiveReason reason = KplReceiveReason::kNone;
    uint64_t streamOffset = 0;  // of the frame in the peer's byte stream
    int32_t frameLength = 0;    // n
    bool hasHeader = false;     // the frame was whole and long enough for one
    KplFragmentHeader header;
    int32_t pieceLength = 0;
    KplCrcVerdict crc = KplCrcVerdict::kUnchecked;
    // Set for kDelivered and kResponse.
    std::unique_ptr<KplEnvelope> envelope;
    std::unique_ptr<KplMessage> message;
    KplDecodeTrace trace;
};

// A message or response being joined: its envelope and its pieces end to
// end, as the decoder reads them.
struct KplReassembly {
    KplEnvelope envelope;
    CKplByteBuffer joined;
    size_t wireBytes = 0;  // what the reassembled buffer would hold

    void Reset() {
        joined.Truncate(0);
        wireBytes = 0;
    }
};

class KplFrameReceiver {
public:
    explicit KplFrameReceiver(const KplReceiverConfig& config);
    KplFrameReceiver(const KplFrameReceiver&) = delete;
    KplFrameReceiver& operator=(const KplFrameReceiver&) = delete;

    // Buffers bytes of the stream; ignored after a protocol error.
    void Feed(const uint8_t* bytes, size_t count);
    // Room for at least minBytes more of the stream, to be read into in place
    // and then committed (Commit): its address and, in room, its size. The
    // frames already taken are dropped from the front here, once per read.
    uint8_t* Reserve(size_t minBytes, size_t& room);
    // Adds the count bytes written at Reserve's address to the stream (as
    // Feed would: dropped after a protocol error).
    void Commit(size_t count);
    // Takes the next whole frame: true with its outcome, false when more
    // bytes are needed (or after the protocol error, reported once).
    bool Next(KplReceiveOutcome& outcome);
    // The header of the next whole frame, without taking it.
    bool PeekHeader(KplFragmentHeader& header) const;
    size_t Buffered() const { return writePos_ - readPos_; }
    bool HasProtocolError() const { return protocolError_; }
    void SetConnectionId(int32_t id) { config_.connectionId = id; }

    // Awaits the response with this message id (0: none), emptying any
    // partial response.
    void ExpectResponse(int32_t messageId);
    void GetResponseState(int32_t& expectedId, int32_t& count) const;

private:
    void HandleMessageFragment(uint8_t* frame, KplReceiveOutcome& out);
    void HandleResponseFragment(uint8_t* frame, KplReceiveOutcome& out);
    // Appends a fragment's piece to a reassembly, taking the envelope from
    // fragment 1: false when the reassembled buffer (envelope image, then
    // each piece with its length) would pass the size limit.
    // With a stream, a plain message's pieces are deciphered into it
    // instead of joined, from the first piece on when the stream takes it.
    bool AppendFragment(KplReassembly& target, const uint8_t* frame, const KplReceiveOutcome& frameInfo,
                        KplPlainMessageStream* stream = nullptr);
    // The size limit for a message of this one fragment.
    bool FitsOneMessage(const KplReceiveOutcome& frameInfo) const;
    KplEnvelope EnvelopeFor(const KplFragmentHeader& header) const;
    // Decodes a whole message or response: a single fragment's piece read in
    // its frame, or the pieces joined in a reassembly buffer (used up).
    void Decode(const KplEnvelope& envelope, const uint8_t* piece, size_t pieceBytes, KplReceiveKind success,
                KplReceiveOutcome& out);
    void Decode(const KplEnvelope& envelope, CKplByteBuffer& joined, KplReceiveKind success, KplReceiveOutcome& out);
    void Finish(bool decoded, const KplEnvelope& envelope, std::unique_ptr<KplMessage> message, KplReceiveKind success,
                KplReceiveOutcome& out);
    void DropBuffered();

    KplReceiverConfig config_;
    CKplCodec codec_;  // keeps the key schedule from message to message
    //   0            readPos_            writePos_          capacity_
    //   | taken      | buffered frames    | room for reads    |
    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_ = 0;
    size_t readPos_ = 0;
    size_t writePos_ = 0;
    uint64_t streamOffset_ = 0;  // stream offset of buffer_[readPos_]
    bool protocolError_ = false;

    // Message reassembly (worker only).
    int32_t messageId_ = 0;  // 0: none open
    int32_t messageCount_ = 0;
    KplReassembly messageBuffer_;
    KplPlainMessageStream messageStream_;  // the open message, when of the plain form
    // Where a whole response of several fragments is decoded from, out of
    // the lock, and where a single fragment's piece that cannot be
    // deciphered in place is copied: both kept from message to message
    // (worker only).
    CKplByteBuffer responseJoined_;
    CKplByteBuffer decodeScratch_;

    // Response collection.
    mutable std::mutex responseLock_;
    int32_t expectedId_ = 0;        // guarded by responseLock_
    int32_t responseCount_ = 0;     // guarded by responseLock_
    KplReassembly responseBuffer_;  // guarded by responseLock_
};
