// The sending half of CKplSocket: raw frames, fragment frames and requests.
#include <chrono>

#include "kpl/KplByteBuffer.h"
#include "kpl/KplEndian.h"
#include "kpl/KplPackets.h"
#include "kpl/KplSocket.h"
#include "platform/Clock.h"
#include "platform/Tcp.h"

namespace {

// How long a request spins for its answer before it sleeps. An answer that is
// already on its way in (the worker deciphering it) comes within this and
// saves the wake-up of a sleeping thread; a longer spin would hold a core
// through most of a round trip, which on a busy machine is the core the
// worker and the server wait for.
constexpr auto kResponseSpin = std::chrono::microseconds(4);
// Pauses between two looks at the clock.
constexpr int kPausesPerClockRead = 16;

// Spins until `isDone` or the spin's time is up. The bound is real time on
// purpose, not the injectable clock: it limits the machine's time spent
// burning a core, and a test's manual clock must not stretch it.
template <class Done>
void SpinBriefly(const Done& isDone) {
    const auto end = std::chrono::steady_clock::now() + kResponseSpin;
    for (;;) {
        for (int i = 0; i < kPausesPerClockRead; ++i) {
            if (isDone()) return;
            __builtin_ia32_pause();
        }
        if (std::chrono::steady_clock::now() >= end) return;
    }
}

}  // namespace

bool CKplSocket::CanSend() const {
    const int fd = fd_.load();
    return !isStopping_.load() && !hasEnded_.load() && fd > 0 && IsConnected();
}

void CKplSocket::BreakConnection() {
    // The end is claimed before the shutdown, so the worker, which sees the
    // shutdown as an end of stream, adds no closed notice of its own.
    EndConnection(KPL_MSG_SOCKET_ERROR);
    platform::TcpShutdown(fd_.load());
}

size_t CKplSocket::SendAll(const uint8_t* bytes, size_t count) {
    const int fd = fd_.load();
    size_t sent = 0;
    while (sent < count) {
        size_t n = 0;
        const platform::TcpIo io = platform::TcpSend(fd, bytes + sent, count - sent, n);
        if (io == platform::TcpIo::kDone) {
            sent += n;
            continue;
        }
        if (io != platform::TcpIo::kWouldBlock) break;
        const platform::TcpPollResult r = platform::TcpPoll(fd, false, true, wake_ ? wake_->Fd() : -1, sendStallMs_);
        if (r.woken || !r.writable) break;  // stopped, stalled or broken
    }
    return sent;
}

bool CKplSocket::SendRaw(const void* bytes, int count) {
    std::lock_guard<std::mutex> guard(sendLock_);
    if (!CanSend() || count < 0 || (count > 0 && bytes == nullptr)) return false;
    CKplByteBuffer frame;
    KplStoreI32(frame.Grow(4), count);
    if (count > 0) frame.Append(bytes, static_cast<size_t>(count));
    const size_t sent = SendAll(frame.GetData(), frame.GetSize());
    if (sent == frame.GetSize()) return true;
    if (sent > 0) BreakConnection();
    return false;
}

bool CKplSocket::SendMessage(const PeerPtr& peer, const CKplByteBuffer& composed, int responseWanted, int crcFlag,
                             int32_t& messageId) {
    std::lock_guard<std::mutex> guard(sendLock_);
    if (peer->closingCount.load() > 0 || !CanSend()) return false;
    messageId = peer->writer.NextMessageId();
    if (responseWanted) {
        // Registered before any fragment leaves, and under the lock the worker
        // stores responses under, so only an answer to this id can count.
        {
            std::lock_guard<std::mutex> peerGuard(peer->messageLock);
            peer->awaitedId = messageId;
            peer->responseId = 0;
            peer->readyId.store(0, std::memory_order_relaxed);
            KplFreeMessageBody(peer->response);
        }
        peer->receiver.ExpectResponse(messageId);
    }
    if (composed.GetSize() <= 4) return true;
    size_t messageBytes = 0;
    const bool withCrc = crcFlag == 1 || crcAlways_ != 0;
    const int frames =
        peer->writer.WriteFragments(composed.GetData(), composed.GetSize(), messageId, KPL_FRAG_MESSAGE,
                                    responseWanted ? 1 : 0, withCrc, [&](const uint8_t* frame, size_t length) {
                                        const size_t sent = SendAll(frame, length);
                                        messageBytes += sent;
                                        return sent == length;
                                    });
    if (frames > 0) return true;
    // Part of a message went out: the stream is out of step for good.
    if (messageBytes > 0) BreakConnection();
    return false;
}

int CKplSocket::Request(const KplEnvelope& envelope, const KplMessage& request, KplMessage& response, int& timedOut,
                        int timeoutMs, uint32_t cipherFlags, uint32_t compressFlags, int crcFlag, const char* host,
                        int port) {
    timedOut = 0;
    const uint64_t generation = generation_.load();
    PeerPtr peer = host ? FindPeer(host, port) : nullptr;
    if (!peer) peer = GetFirstPeer();
    if (!peer || peer->closingCount.load() > 0) return 0;

    CKplByteBuffer encoded, composed;
    {
        std::lock_guard<std::mutex> guard(encodeLock_);
        (void)encodeCodec_.Init(key_, keyBits_, cipherFlags ? cipherFlags : cipherFlags_,
                                compressFlags ? compressFlags : compressFlags_);
        if (!KplEncodeMessage(request, encodeCodec_, encoded)) return 0;
    }
    KplComposePackets(encoded, composed, maxPieceSize_);

    const bool isWanted = envelope.responseWanted != 0;
    int32_t messageId = 0;
    if (!SendMessage(peer, composed, isWanted ? 1 : 0, crcFlag, messageId)) return 0;
    if (!isWanted) return 1;

    const uint64_t deadline = platform::DeadlineAfterMs(timeoutMs > 0 ? static_cast<uint32_t>(timeoutMs) : 0u);
    SpinBriefly([&] {
        return peer->readyId.load(std::memory_order_acquire) == messageId ||
               isStopping_.load(std::memory_order_relaxed);
    });
    std::unique_lock<std::mutex> lock(peer->messageLock);
    for (;;) {
        if (peer->responseId == messageId) {
            response = std::move(peer->response);
            peer->response = KplMessage();
            peer->responseId = 0;
            peer->readyId.store(0, std::memory_order_relaxed);
            peer->awaitedId = 0;
            return 1;
        }
        if (generation_.load() != generation || isStopping_.load() || peer->awaitedId != messageId ||
            platform::MonotonicNs() >= deadline)
            break;
        platform::WaitOnceUntil(peer->changed, lock, deadline);
    }
    timedOut = 1;
    return 0;
}
