// The worker of CKplSocket: reading, parsing, responses and delivery.
#include <vector>

#include "kpl/KplSocket.h"
#include "platform/Tcp.h"
#include "platform/Window.h"

namespace {

// The room each receive is offered at the least: a few whole frames.
constexpr size_t kReadRoom = 16384;

}  // namespace

void CKplSocket::WorkerLoop() {
    const int wakeFd = wake_->Fd();
    workerReady_.Set();
    bool isInputOpen = true;
    while (!isStopping_.load()) {
        // Once the input ended the socket is left out, so a closed stream
        // cannot wake the loop again and again.
        const platform::TcpPollResult r = platform::TcpPoll(isInputOpen ? fd_.load() : -1, true, false, wakeFd, -1);
        if (r.woken || isStopping_.load()) break;
        if (isInputOpen && (r.readable || r.hangup)) isInputOpen = OnReadable();
    }
}

bool CKplSocket::OnReadable() {
    ++readEvents_;
    const int fd = fd_.load();
    PeerPtr peer = GetFirstPeer();  // a TCP connection has its one peer
    bool isFirstRead = false;
    if (peer && mode_ == KPL_MODE_AWAIT_PEER) {
        std::lock_guard<std::mutex> guard(peer->messageLock);
        isFirstRead = !peer->hasSeenData;
    }
    // The bytes go straight into the receiver's buffer, but for the first
    // read of mode 1, which is not framed.
    std::vector<uint8_t> unframed;
    platform::TcpIo last = platform::TcpIo::kWouldBlock;
    size_t total = 0;
    for (;;) {
        size_t got = 0;
        size_t room = kReadRoom;
        if (peer && !isFirstRead) {
            uint8_t* to = peer->receiver.Reserve(kReadRoom, room);
            last = platform::TcpRecv(fd, to, room, got);
            if (last == platform::TcpIo::kDone) peer->receiver.Commit(got);
        } else {
            unframed.resize(total + kReadRoom);
            last = platform::TcpRecv(fd, unframed.data() + total, kReadRoom, got);
        }
        if (last != platform::TcpIo::kDone) break;
        total += got;
        // A short read took all there was: what comes next wakes the poll,
        // which saves asking again only to hear that nothing is left.
        if (got < room) break;
    }
    bytesReceived_ += static_cast<int32_t>(total);

    if (peer && total > 0) {
        if (isFirstRead) {
            // The peer's first bytes only release the waiting Start.
            std::lock_guard<std::mutex> guard(peer->messageLock);
            peer->hasSeenData = true;
            peer->hasFirstData = true;
            peer->changed.notify_all();
        } else {
            KplReceiveOutcome outcome;
            bool stopParsing = false;
            while (!stopParsing && peer->receiver.Next(outcome)) HandleOutcome(peer, outcome, stopParsing);
        }
    }
    PostBatch();

    if (last == platform::TcpIo::kClosed) {
        platform::TcpNoteDisconnected(fd);
        EndConnection(KPL_MSG_SOCKET_CLOSED);
        return false;
    }
    if (last == platform::TcpIo::kError) {
        platform::TcpNoteDisconnected(fd);
        EndConnection(KPL_MSG_SOCKET_ERROR);
        return false;
    }
    return true;
}

bool CKplSocket::IsAcceptable(const KplReceiveOutcome& outcome) const {
    return requireCipher_.load() == 0 || outcome.trace.cipher.stepFlags != 0;
}

void CKplSocket::HandleOutcome(const PeerPtr& peer, KplReceiveOutcome& outcome, bool& stopParsing) {
    switch (outcome.kind) {
        case KplReceiveKind::kDelivered:
            if (IsAcceptable(outcome)) QueueDelivery(std::move(outcome.envelope), std::move(outcome.message));
            break;
        case KplReceiveKind::kResponse:
            if (IsAcceptable(outcome)) DeliverResponse(peer, outcome);
            break;
        case KplReceiveKind::kBadFrame:
        case KplReceiveKind::kProtocolError:
            // The rest of this read waits for the next one, as the owner is
            // told now and may close the connection.
            QueueDelivery(MakeNoticeEnvelope(), KplMakeNotice(KPL_MSG_SOCKET_ERROR));
            stopParsing = true;
            break;
        case KplReceiveKind::kAccepted:
        case KplReceiveKind::kDropped: break;
    }
}

void CKplSocket::DeliverResponse(const PeerPtr& peer, KplReceiveOutcome& outcome) {
    const int32_t id = outcome.envelope->messageId;
    {
        std::lock_guard<std::mutex> guard(peer->messageLock);
        // Only the request waiting for this very id may take it; a late
        // answer to one that gave up is dropped here.
        if (id == 0 || id != peer->awaitedId) return;
        peer->response = std::move(*outcome.message);
        peer->responseId = id;
        peer->readyId.store(id, std::memory_order_release);
    }
    // After the unlock, so the woken request does not find the lock still
    // held and sleep a second time. The waiter reads the stored id under the
    // lock before it sleeps, so it cannot miss this wake.
    peer->changed.notify_all();
}

void CKplSocket::EndConnection(int32_t noticeId) {
    if (hasEnded_.exchange(true)) return;
    NotifyNotice(noticeId);
}

std::unique_ptr<KplEnvelope> CKplSocket::MakeNoticeEnvelope() const {
    auto envelope = std::make_unique<KplEnvelope>();
    envelope->socketHandle = fd_.load();
    envelope->connectionId = GetId();
    return envelope;
}

void CKplSocket::NotifyNotice(int32_t noticeId) {
    if (ownerWindow_ == nullptr && ownerThread_ == nullptr) return;
    Deliver(MakeNoticeEnvelope(), KplMakeNotice(noticeId));
}

bool CKplSocket::HasOwner() const { return ownerWindow_ != nullptr || ownerThread_ != nullptr; }

platform::Message CKplSocket::MakeDelivery(std::unique_ptr<KplEnvelope> envelope, std::unique_ptr<KplMessage> message) {
    platform::Message m;
    m.id = KPL_WM_SOCKET_MESSAGE;
    m.wparam = reinterpret_cast<uintptr_t>(envelope.get());
    m.lparam = reinterpret_cast<intptr_t>(message.get());
    m.payload = platform::MakePayload<KplDelivery>(KplDelivery{std::move(envelope), std::move(message)});
    return m;
}

void CKplSocket::Deliver(std::unique_ptr<KplEnvelope> envelope, std::unique_ptr<KplMessage> message) {
    if (!HasOwner()) return;  // decoded and freed
    platform::Message m = MakeDelivery(std::move(envelope), std::move(message));
    // A failed post frees the payload with both records.
    if (ownerWindow_ != nullptr) {
        (void)ownerWindow_->Post(m.id, m.wparam, m.lparam, std::move(m.payload));
    } else {
        (void)ownerThread_->Post(std::move(m));
    }
}

void CKplSocket::QueueDelivery(std::unique_ptr<KplEnvelope> envelope, std::unique_ptr<KplMessage> message) {
    if (HasOwner()) batch_.push_back(MakeDelivery(std::move(envelope), std::move(message)));
}

void CKplSocket::PostBatch() {
    if (batch_.empty()) return;
    // An owner thread takes what one read produced as one post, so it is
    // woken once and its queue's lock taken once for them all. A failed post
    // frees the payloads with their records.
    if (ownerThread_ != nullptr) {
        (void)ownerThread_->PostBatch(batch_);
        return;
    }
    for (platform::Message& m : batch_) (void)ownerWindow_->Post(m.id, m.wparam, m.lparam, std::move(m.payload));
    batch_.clear();
}
