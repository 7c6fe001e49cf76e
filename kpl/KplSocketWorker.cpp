// The worker of CKplSocket: reading, parsing, responses and delivery.
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "kpl/KplSocket.h"
#include "platform/Tcp.h"
#include "platform/Window.h"

namespace {

// The room each receive is offered at the least: a few whole frames.
constexpr size_t kReadRoom = 16384;
// The tags of the worker's wait set.
constexpr uint32_t kWakeTag = 0;
constexpr uint32_t kSocketTag = 1;

}  // namespace

bool CKplSocket::OpenWorkerPoll() {
    workerPollFd_ = epoll_create1(EPOLL_CLOEXEC);
    if (workerPollFd_ < 0) return false;
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u32 = kWakeTag;
    if (epoll_ctl(workerPollFd_, EPOLL_CTL_ADD, wake_->Fd(), &wake) != 0) return false;
    std::lock_guard<std::mutex> guard(readLock_);
    WatchSocket(true);
    return isSocketWatched_;
}

void CKplSocket::CloseWorkerPoll() {
    if (workerPollFd_ >= 0) close(workerPollFd_);
    workerPollFd_ = -1;
    isSocketWatched_ = false;
    isSocketArmed_ = false;
}

void CKplSocket::WatchSocket(bool watch) {
    if (watch == isSocketWatched_ || workerPollFd_ < 0) return;
    // Added and removed rather than switched off: a socket left in the set
    // with no events would still report a hang-up, again and again.
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u32 = kSocketTag;
    if (epoll_ctl(workerPollFd_, watch ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, fd_.load(), &e) == 0) {
        isSocketWatched_ = watch;
        isSocketArmed_ = watch;
    }
}

void CKplSocket::ArmSocket(bool arm) {
    if (!isSocketWatched_ || arm == isSocketArmed_) return;
    epoll_event e{};
    e.events = arm ? static_cast<uint32_t>(EPOLLIN) : 0u;
    e.data.u32 = kSocketTag;
    if (epoll_ctl(workerPollFd_, EPOLL_CTL_MOD, fd_.load(), &e) == 0) isSocketArmed_ = arm;
}

void CKplSocket::ReadSocket() {
    if (OnReadable()) return;
    isInputOpen_ = false;
    WatchSocket(false);
}

void CKplSocket::WorkerLoop() {
    workerReady_.Set();
    epoll_event events[2];
    while (!isStopping_.load()) {
        const int n = epoll_wait(workerPollFd_, events, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        bool isReadable = false;
        for (int i = 0; i < n; ++i) {
            if (events[i].data.u32 == kWakeTag) return;
            isReadable = true;
        }
        if (isStopping_.load()) break;
        if (isReadable) ReadForWorker();
    }
}

void CKplSocket::ReadForWorker() {
    std::unique_lock<std::mutex> guard(readLock_, std::try_to_lock);
    bool wasContended = false;
    if (!guard.owns_lock()) {
        guard.lock();
        wasContended = true;
    }
    if (isStopping_.load() || !isInputOpen_.load()) return;
    // A request waiting for its answer held the lock, and has most likely
    // read the bytes the wait saw: only what is still there is read.
    if (wasContended) {
        const platform::TcpPollResult r = platform::TcpPoll(fd_.load(), true, false, -1, 0);
        if (!r.readable && !r.hangup) return;
    }
    ReadSocket();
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
