// The sending half of CKplSocket: raw frames, fragment frames and requests.
#include "kpl/KplByteBuffer.h"
#include "kpl/KplEndian.h"
#include "kpl/KplPackets.h"
#include "kpl/KplSocket.h"
#include "platform/Clock.h"
#include "platform/Tcp.h"

namespace {

// A poll's time-out while a request waits: until the deadline, but with a
// test's clock installed a look at that clock every millisecond, as the
// program's other timed waits do.
int PollMsUntil(uint64_t deadline) {
    const int ms = platform::TcpMsUntil(deadline);
    if (&platform::CurrentClock() != &platform::SystemClock() && (ms < 0 || ms > 1)) return 1;
    return ms;
}

}  // namespace

bool CKplSocket::CanSend() const {
    // Not IsConnected: a connection the peer broke, or one never made, fails
    // the send itself with nothing sent, and asking the kernel first cost a
    // system call per message.
    const int fd = fd_.load();
    return !isStopping_.load() && !hasEnded_.load() && fd > 0;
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
    if (AwaitResponse(*peer, messageId, generation, deadline, response)) return 1;
    timedOut = 1;
    return 0;
}

bool CKplSocket::TakeResponse(KplPeer& peer, int32_t messageId, KplMessage& response) {
    std::lock_guard<std::mutex> guard(peer.messageLock);
    if (peer.responseId != messageId) return false;
    response = std::move(peer.response);
    peer.response = KplMessage();
    peer.responseId = 0;
    peer.awaitedId = 0;
    return true;
}

bool CKplSocket::AwaitResponse(KplPeer& peer, int32_t messageId, uint64_t generation, uint64_t deadline,
                               KplMessage& response) {
    const auto isOver = [&] {
        if (generation_.load() != generation || isStopping_.load() || platform::MonotonicNs() >= deadline) return true;
        std::lock_guard<std::mutex> guard(peer.messageLock);
        return peer.awaitedId != messageId;
    };
    {
        // The answer comes on the socket: this thread reads it itself, with
        // the socket's input out of the worker's wait set meanwhile, so the bytes
        // wake the one thread that waits for them instead of the worker and
        // then this thread. What else the read brings is delivered as the
        // worker would. An answer that came before the socket left the set
        // is the worker's to store. Stop signals the wake descriptor this
        // poll watches and takes the lock before the descriptors go, after
        // it moved the generation on.
        std::unique_lock<std::mutex> reading(readLock_);
        if (generation_.load() != generation) return false;
        ArmSocket(false);
        bool isAnswered = false, isEnded = false;
        for (;;) {
            isAnswered = TakeResponse(peer, messageId, response);
            if (isAnswered || isOver()) break;
            if (!isInputOpen_.load()) {
                isEnded = true;
                break;
            }
            const platform::TcpPollResult r =
                platform::TcpPoll(fd_.load(), true, false, wake_->Fd(), PollMsUntil(deadline));
            if (r.woken) break;
            if (r.readable || r.hangup) ReadSocket();
        }
        if (generation_.load() == generation && isInputOpen_.load()) ArmSocket(true);
        if (!isEnded) return isAnswered;
    }
    // The input ended: only a stop or the deadline ends the wait, as before
    // the end.
    std::unique_lock<std::mutex> lock(peer.messageLock);
    for (;;) {
        if (peer.responseId == messageId) break;
        if (generation_.load() != generation || isStopping_.load() || peer.awaitedId != messageId ||
            platform::MonotonicNs() >= deadline)
            return false;
        platform::WaitOnceUntil(peer.changed, lock, deadline);
    }
    lock.unlock();
    return TakeResponse(peer, messageId, response);
}
