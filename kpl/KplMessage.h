#pragma once
// The message layer of the wire format: the 24-byte message header, the
// in-memory message (header, body length, owned body), the envelope that
// travels beside every delivered message, and the serialized form
// (header, 32-bit body length, body: 28 + L bytes).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "kpl/KplRecordPool.h"

class CKplByteBuffer;

// The library's own notices, posted by a socket, never sent on the wire.
constexpr int32_t KPL_MSG_SOCKET_CLOSED = 1;
constexpr int32_t KPL_MSG_SOCKET_ERROR = 2;

struct KplMessageHeader {
    int32_t reserved0 = 0;
    // The request id, the notification id, or in a response the result code.
    int32_t messageId = 0;
    int32_t reserved[4] = {};

    static constexpr size_t kWireSize = 24;
    void Store(uint8_t* p) const;
    static KplMessageHeader Load(const uint8_t* p);
};
static_assert(sizeof(KplMessageHeader) == KplMessageHeader::kWireSize);

// Six 32-bit words; its image leads every reassembled buffer.
struct KplEnvelope {
    int32_t socketHandle = 0;
    int32_t messageId = 0;       // of the first frame's fragment header
    int32_t responseWanted = 0;  // of the first frame's fragment header
    int32_t connectionId = 0;
    int32_t reserved[2] = {};

    static constexpr size_t kWireSize = 24;
    void Store(uint8_t* p) const;
    static KplEnvelope Load(const uint8_t* p);

    // Made for every delivery on the socket worker, freed on the owner's
    // thread: kept in the record pool rather than crossing heap arenas.
    static void* operator new(size_t bytes) { return kpl_pool::Allocate(bytes); }
    static void operator delete(void* block) noexcept { kpl_pool::Free(block); }
};
static_assert(sizeof(KplEnvelope) == KplEnvelope::kWireSize);

struct KplMessage {
    KplMessageHeader header;
    int32_t bodyLength = 0;
    std::unique_ptr<uint8_t[]> body;  // exactly bodyLength bytes; null when 0

    static constexpr size_t kHeadSize = KplMessageHeader::kWireSize + 4;

    KplMessage() = default;
    // A message with the given id and a copy of the body bytes.
    KplMessage(int32_t messageId, const void* bytes, int32_t length);
    KplMessage(KplMessage&&) noexcept = default;
    KplMessage& operator=(KplMessage&&) noexcept = default;
    // A copy must be asked for (KplCopyMessage): bodies can be large.
    KplMessage(const KplMessage&) = delete;
    KplMessage& operator=(const KplMessage&) = delete;

    // As for KplEnvelope (the body stays on the heap).
    static void* operator new(size_t bytes) { return kpl_pool::Allocate(bytes); }
    static void operator delete(void* block) noexcept { kpl_pool::Free(block); }
};

// Frees the body and clears the pointer and length.
void KplFreeMessageBody(KplMessage& message);
// The header, the length and a new body block holding the same bytes.
void KplCopyMessage(KplMessage& destination, const KplMessage& source);

// Appends header, body length and body (28 + L bytes).
void KplSerializeMessage(const KplMessage& message, CKplByteBuffer& out);
// Reads a serialized message: false (message untouched) when the 28-byte
// head is not all there, the body length is negative, or it exceeds the
// bytes that follow.
[[nodiscard]] bool KplParseMessage(const uint8_t* bytes, size_t count, KplMessage& out);

// A closed or error notice: an all-zero header but for the id, no body.
std::unique_ptr<KplMessage> KplMakeNotice(int32_t noticeId);
