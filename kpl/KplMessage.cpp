/*
 * Converts messages and envelopes between their in-memory structs and fixed byte layouts, and
 * manages the body block a message owns. Serializing appends a head of header image and body
 * length, then the body; parsing checks that head against the bytes at hand before it changes the
 * output. The functions that fill a message keep length and pointer in step, so an empty body is
 * length 0 with a null pointer.
 */
#include "kpl/KplMessage.h"

#include <cstring>

#include "kpl/KplByteBuffer.h"
#include "kpl/KplEndian.h"

void KplMessageHeader::Store(uint8_t* p) const {
    KplStoreI32(p, reserved0);
    KplStoreI32(p + 4, messageId);
    // The four words land at offsets 8, 12, 16 and 20, so the image ends at 24, exactly kWireSize.
    for (int i = 0; i < 4; ++i) KplStoreI32(p + 8 + 4 * i, reserved[i]);
}

KplMessageHeader KplMessageHeader::Load(const uint8_t* p) {
    KplMessageHeader h;
    h.reserved0 = KplLoadI32(p);
    h.messageId = KplLoadI32(p + 4);
    for (int i = 0; i < 4; ++i) h.reserved[i] = KplLoadI32(p + 8 + 4 * i);
    return h;
}

void KplEnvelope::Store(uint8_t* p) const {
    KplStoreI32(p, socketHandle);
    KplStoreI32(p + 4, messageId);
    KplStoreI32(p + 8, responseWanted);
    KplStoreI32(p + 12, connectionId);
    KplStoreI32(p + 16, reserved[0]);
    KplStoreI32(p + 20, reserved[1]);
}

KplEnvelope KplEnvelope::Load(const uint8_t* p) {
    KplEnvelope e;
    e.socketHandle = KplLoadI32(p);
    e.messageId = KplLoadI32(p + 4);
    e.responseWanted = KplLoadI32(p + 8);
    e.connectionId = KplLoadI32(p + 12);
    e.reserved[0] = KplLoadI32(p + 16);
    e.reserved[1] = KplLoadI32(p + 20);
    return e;
}

KplMessage::KplMessage(int32_t messageId, const void* bytes, int32_t length) {
    header.messageId = messageId;
    // A null pointer or a length of zero or less leaves the message empty, so a negative length
    // never reaches the size_t casts.
    if (length > 0 && bytes != nullptr) {
        bodyLength = length;
        body = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(length));
        std::memcpy(body.get(), bytes, static_cast<size_t>(length));
    }
}

void KplFreeMessageBody(KplMessage& message) {
    message.body.reset();
    message.bodyLength = 0;
}

void KplCopyMessage(KplMessage& destination, const KplMessage& source) {
    // Copying onto itself would free the body below before its bytes were read.
    if (&destination == &source) return;
    destination.header = source.header;
    destination.bodyLength = source.body ? source.bodyLength : 0;
    destination.body.reset();
    if (destination.bodyLength > 0) {
        const size_t n = static_cast<size_t>(destination.bodyLength);
        destination.body = std::make_unique_for_overwrite<uint8_t[]>(n);
        std::memcpy(destination.body.get(), source.body.get(), n);
    }
}

void KplSerializeMessage(const KplMessage& message, CKplByteBuffer& out) {
    uint8_t head[KplMessage::kHeadSize];
    message.header.Store(head);
    // A length without a body is written as 0, so the head never promises bytes that do not
    // follow.
    const int32_t length = message.body ? message.bodyLength : 0;
    KplStoreI32(head + KplMessageHeader::kWireSize, length);
    out.Reserve(out.GetSize() + sizeof head + static_cast<size_t>(length));
    out.Append(head, sizeof head);
    if (length > 0) out.Append(message.body.get(), static_cast<size_t>(length));
}

bool KplParseMessage(const uint8_t* bytes, size_t count, KplMessage& out) {
    if (bytes == nullptr || count < KplMessage::kHeadSize) return false;
    const int32_t length = KplLoadI32(bytes + KplMessageHeader::kWireSize);
    // The count is at least 28 here, so the subtraction cannot wrap. With 40 bytes a length of 12
    // passes and 13 fails; bytes beyond the body are ignored.
    if (length < 0 || static_cast<size_t>(length) > count - KplMessage::kHeadSize) return false;
    out.header = KplMessageHeader::Load(bytes);
    out.bodyLength = length;
    out.body.reset();
    if (length > 0) {
        out.body = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(length));
        std::memcpy(out.body.get(), bytes + KplMessage::kHeadSize, static_cast<size_t>(length));
    }
    return true;
}

std::unique_ptr<KplMessage> KplMakeNotice(int32_t noticeId) {
    auto m = std::make_unique<KplMessage>();
    m->header.messageId = noticeId;
    return m;
}
