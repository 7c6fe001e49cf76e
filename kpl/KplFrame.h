#pragma once
// Frames on the wire, one per piece:
//
//   [n 4][KplFragmentHeader 52][piece length 4][piece]     n = len + 56
//
// The CRC-32 covers the whole n + 4 bytes, taken with the CRC flag and CRC
// fields (header offsets 8..15, frame offsets 12..19) set to 0. The frame
// writer here is socket-free: the socket sends each frame it produces.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

class CKplByteBuffer;

constexpr int32_t KPL_FRAME_OVERHEAD = 56;
constexpr int32_t KPL_FRAG_MESSAGE = 1;
constexpr int32_t KPL_FRAG_RESPONSE = 2;

struct KplFragmentHeader {
    int32_t type = 0;      // KPL_FRAG_MESSAGE or KPL_FRAG_RESPONSE
    int32_t sequence = 0;  // per-peer count of fragments sent
    int32_t crcFlag = 0;   // 1 when crc is valid
    uint32_t crc = 0;
    int32_t reserved0[2] = {};
    int32_t messageId = 0;       // per-peer count of messages; a response: its request's
    int32_t fragmentNumber = 0;  // 1, 2, ...
    int32_t lastFlag = 0;
    int32_t reserved1 = 0;
    int32_t responseWanted = 0;
    int32_t reserved2[2] = {};

    static constexpr size_t kWireSize = 52;
    // Offsets in a frame (which starts with the 4-byte length).
    static constexpr size_t kFrameOffset = 4;
    static constexpr size_t kCrcFlagAt = kFrameOffset + 8;
    static constexpr size_t kCrcAt = kFrameOffset + 12;
    static constexpr size_t kPieceLengthAt = kFrameOffset + kWireSize;

    void Store(uint8_t* p) const;
    static KplFragmentHeader Load(const uint8_t* p);
};
static_assert(sizeof(KplFragmentHeader) == KplFragmentHeader::kWireSize);
static_assert(KplFragmentHeader::kPieceLengthAt + 4 == KPL_FRAME_OVERHEAD + 4);

// The CRC of a whole frame of frameBytes (n + 4) bytes, reading the CRC flag
// and CRC fields as zeros.
uint32_t KplFrameCrc(const uint8_t* frame, size_t frameBytes);

// Appends one frame: the length, the header (crcFlag and crc as given unless
// withCrc, which computes them), the piece length and the piece.
void KplWriteFrame(const KplFragmentHeader& header, const uint8_t* piece, size_t length, bool withCrc,
                   CKplByteBuffer& out);

// One peer's send counters and the fragmenting of composed pieces into frames.
// Any thread may call it: the counters are atomic.
class KplFrameWriter {
public:
    using FrameSink = std::function<bool(const uint8_t* frame, size_t length)>;

    // Increment, then use: 1 for the first message.
    int32_t NextMessageId() { return ++messageCounter_; }
    int32_t NextSequence() { return ++fragmentCounter_; }

    // Frames each piece of a composed buffer (KplComposePackets) with the
    // given message id, fragment numbers from 1 and the last flag on the last
    // piece, each with the next fragment sequence, and hands each frame to
    // the sink. The number of frames, or 0 when a piece length is bad or the
    // sink refused a frame.
    int WriteFragments(const uint8_t* composed, size_t count, int32_t messageId, int32_t type, int32_t responseWanted,
                       bool withCrc, const FrameSink& sink);
    // The same, appending every frame to out.
    int WriteFragments(const uint8_t* composed, size_t count, int32_t messageId, int32_t type, int32_t responseWanted,
                       bool withCrc, CKplByteBuffer& out);

private:
    std::atomic<int32_t> messageCounter_{0};
    std::atomic<int32_t> fragmentCounter_{0};
};
