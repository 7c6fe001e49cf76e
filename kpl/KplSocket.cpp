// Construction, starting and stopping, and the peers of CKplSocket.
#include "kpl/KplSocket.h"

#include <cstdio>
#include <cstring>

#include "kpl/KplUtils.h"
#include "platform/Clock.h"
#include "platform/Tcp.h"

namespace {

// Pre-incremented by KplNextSocketId, so the first id is 1 and 0 stays free for Stop to set as the
// id of a stopped socket.
std::atomic<int32_t> g_nextSocketId{0};

// How long Start waits for the worker to report that it runs.
constexpr uint32_t kWorkerReadyMs = 2000;

std::string MakePeerKey(const char* host, int port) {
    char key[64];
    std::snprintf(key, sizeof key, "%.31s:%d", host ? host : "", port);
    return key;
}

// Leaves connectTimeoutS and skipConnect at 0; Connect then sets the first and Attach the second.
KplStartParams MakeParams(int socket, platform::Window* ownerWindow, platform::MessageQueue* ownerThread, int mode,
                          const void* greeting, int greetingLength, int waitMs, const char* host, int port) {
    KplStartParams p;
    p.socketHandle = socket;
    p.ownerWindow = ownerWindow;
    p.ownerThread = ownerThread;
    p.mode = mode;
    p.greeting = greeting;
    p.greetingLength = greetingLength;
    p.waitMs = waitMs;
    p.host = host;
    p.port = port;
    return p;
}

}  // namespace

int32_t KplNextSocketId() { return ++g_nextSocketId; }

// A piece size outside 1..KPL_MAX_PIECE_SIZE becomes the maximum: 1400 stays 1400, while 0 and
// 5000 both become 4000.
CKplSocket::CKplSocket(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags, int crcAlways,
                       int maxPieceSize)
    : key_(key),
      keyBits_(keyBits),
      cipherFlags_(cipherFlags),
      compressFlags_(compressFlags),
      crcAlways_(crcAlways),
      maxPieceSize_(maxPieceSize > 0 && maxPieceSize <= KPL_MAX_PIECE_SIZE ? maxPieceSize : KPL_MAX_PIECE_SIZE) {}

CKplSocket::~CKplSocket() { CKplSocket::Stop(); }

int CKplSocket::IsConnected() const { return KplIsSocketConnected(fd_.load()); }

// Keeps the key pointer, not the key bytes. AddPeer reads these fields when Start builds a peer,
// so a receiver that already exists is not changed here.
int CKplSocket::SetCodec(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags) {
    key_ = key;
    keyBits_ = keyBits;
    cipherFlags_ = cipherFlags;
    compressFlags_ = compressFlags;
    return 1;
}

int CKplSocket::Connect(const char* host, int port, int connectTimeoutS, platform::Window* ownerWindow,
                        platform::MessageQueue* ownerThread, int mode, const void* greeting, int greetingLength,
                        int waitMs, int /*socketKind*/) {
    Stop();
    const int fd = platform::TcpCreate();
    if (fd < 0) return 0;
    KplStartParams p = MakeParams(fd, ownerWindow, ownerThread, mode, greeting, greetingLength, waitMs, host, port);
    p.connectTimeoutS = connectTimeoutS;
    return Start(p);
}

int CKplSocket::Attach(int socket, platform::Window* ownerWindow, platform::MessageQueue* ownerThread, int mode,
                       const void* greeting, int greetingLength, int waitMs, const char* host, int port,
                       int /*connectTimeoutS*/) {
    Stop();
    KplStartParams p = MakeParams(socket, ownerWindow, ownerThread, mode, greeting, greetingLength, waitMs, host, port);
    p.skipConnect = 1;
    return Start(p);
}

// Each step runs only if those before it succeeded, and any failure ends in one Stop that undoes
// whatever was done.
int CKplSocket::Start(const KplStartParams& p) {
    if (worker_.joinable() || fd_.load() >= 0) Stop();
    // Both owners would each free the same records.
    if ((p.ownerWindow != nullptr && p.ownerThread != nullptr) ||
        (p.mode != KPL_MODE_CLIENT && p.mode != KPL_MODE_AWAIT_PEER)) {
        // fd_ does not hold this socket yet, so Stop would not close it.
        platform::TcpClose(p.socketHandle);
        return 0;
    }
    ownerWindow_ = p.ownerWindow;
    ownerThread_ = p.ownerThread;
    mode_ = p.mode;
    isStopping_ = false;
    hasEnded_ = false;
    isInputOpen_ = true;
    workerReady_.Clear();
    // From here on Stop closes the socket. The descriptor and the id must both be set before
    // AddPeer, which copies them into the receiver's configuration.
    fd_ = p.socketHandle;
    SetId(KplNextSocketId());
    // Made before ConnectSocket, which passes its descriptor to the connect.
    wake_ = std::make_unique<platform::TcpWake>();

    bool ok = fd_.load() >= 0 && wake_->IsValid() && ConnectSocket(p.host, p.port, p.connectTimeoutS, p.skipConnect) &&
              AddPeer(p.host, p.port);
    // The greeting goes out before the worker exists, so it precedes anything the worker reads.
    if (ok && mode_ == KPL_MODE_CLIENT) ok = SendRaw(p.greeting, p.greetingLength);
    ok = ok && OpenWorkerPoll();
    if (ok) {
        try {
            worker_ = std::thread([this] { WorkerLoop(); });
        } catch (const std::system_error&) { ok = false; }
        ok = ok && workerReady_.Wait(kWorkerReadyMs);
    }
    // Needs the running worker, which does the reading while this thread waits.
    if (ok && mode_ == KPL_MODE_AWAIT_PEER) ok = WaitPeerEvent(p.waitMs, p.host, p.port);
    if (!ok) {
        Stop();
        return 0;
    }
    return 1;
}

bool CKplSocket::ConnectSocket(const char* host, int port, int connectTimeoutS, int skip) {
    const int fd = fd_.load();
    if (skip) return platform::TcpAdopt(fd);
    platform::Ipv4Endpoint to;
    if (!KplResolveAddress(host, port, &to)) return false;
    // Seconds to milliseconds: 5 becomes 5000, and zero or a negative value becomes 0.
    const uint32_t ms = connectTimeoutS > 0 ? static_cast<uint32_t>(connectTimeoutS) * 1000u : 0u;
    return platform::TcpConnect(fd, to, platform::DeadlineAfterMs(ms), wake_->Fd());
}

// Must not run on the worker thread, since a thread cannot join itself.
void CKplSocket::Stop() {
    isStopping_ = true;
    // Raised before WakePeers: a waiter woken with the old generation still in place would go back
    // to waiting.
    ++generation_;
    if (wake_) wake_->Signal();
    MarkPeersClosing();
    WakePeers();
    // Joined before readLock_ is taken, because the worker needs that lock to read and could
    // otherwise never finish.
    if (worker_.joinable()) worker_.join();
    {
        // A sender still inside a send, or a request reading for its answer,
        // sees the stop (its poll watches the wake descriptor) and leaves
        // before the descriptors go.
        std::lock_guard<std::mutex> readGuard(readLock_);
        std::lock_guard<std::mutex> guard(sendLock_);
        CloseWorkerPoll();
        // The exchange leaves -1 behind, so a repeated Stop cannot close a descriptor number that
        // has since been given to another socket.
        platform::TcpClose(fd_.exchange(-1));
    }
    SetId(0);
    bytesReceived_ = 0;
    readEvents_ = 0;
    RemoveAllPeers();
    // Goes last, after the worker is joined and both locks have been held, as their polls watch
    // its descriptor.
    wake_.reset();
}

bool CKplSocket::AddPeer(const char* host, int port) {
    KplReceiverConfig config;
    config.key = key_;
    config.keyBits = keyBits_;
    config.cipherFlags = cipherFlags_;
    config.compressFlags = compressFlags_;
    config.maxPieceSize = maxPieceSize_;
    config.socketHandle = fd_.load();
    config.connectionId = GetId();
    auto peer = std::make_shared<KplPeer>(config);
    std::lock_guard<std::mutex> guard(socketLock_);
    // A peer already stored under the same key is replaced.
    peers_[MakePeerKey(host, port)] = std::move(peer);
    return true;
}

// The returned pointer shares ownership, so the peer stays valid after RemoveAllPeers empties the
// map.
CKplSocket::PeerPtr CKplSocket::FindPeer(const char* host, int port) const {
    std::lock_guard<std::mutex> guard(socketLock_);
    auto it = peers_.find(MakePeerKey(host, port));
    return it == peers_.end() ? nullptr : it->second;
}

CKplSocket::PeerPtr CKplSocket::GetFirstPeer() const {
    std::lock_guard<std::mutex> guard(socketLock_);
    return peers_.empty() ? nullptr : peers_.begin()->second;
}

void CKplSocket::MarkPeersClosing() {
    std::lock_guard<std::mutex> guard(socketLock_);
    for (auto& [key, peer] : peers_) ++peer->closingCount;
}

// Takes socketLock_ and then messageLock, so code that holds a peer's messageLock must not ask for
// socketLock_.
void CKplSocket::WakePeers() {
    std::lock_guard<std::mutex> guard(socketLock_);
    for (auto& [key, peer] : peers_) {
        // Under the peer's lock, so a waiter between its check and its wait
        // cannot miss this.
        std::lock_guard<std::mutex> peerGuard(peer->messageLock);
        peer->changed.notify_all();
    }
}

void CKplSocket::RemoveAllPeers() {
    std::lock_guard<std::mutex> guard(socketLock_);
    peers_.clear();  // a request still running keeps its own reference
}

// FindPeer has released socketLock_ before messageLock is taken here, which keeps to the lock
// order of WakePeers.
bool CKplSocket::WaitPeerEvent(int waitMs, const char* host, int port) {
    PeerPtr peer = FindPeer(host, port);
    if (!peer) return false;
    const uint64_t generation = generation_.load();
    const uint64_t deadline = platform::DeadlineAfterMs(waitMs > 0 ? static_cast<uint32_t>(waitMs) : 0u);
    std::unique_lock<std::mutex> lock(peer->messageLock);
    for (;;) {
        // Checked ahead of the stop and the deadline, so data that came at the last moment still
        // counts. Taking the signal clears it.
        if (peer->hasFirstData) {
            peer->hasFirstData = false;
            return true;
        }
        if (generation_.load() != generation || platform::MonotonicNs() >= deadline) return false;
        // A wake proves nothing by itself, so the loop checks all the conditions again.
        platform::WaitOnceUntil(peer->changed, lock, deadline);
    }
}
