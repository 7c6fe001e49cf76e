#pragma once
// The Kpl connection object: one TCP socket, one worker thread that reads it,
// reassembles frames (KplFrameReceiver) and posts every incoming message to
// the owner, and the sending half with its synchronous requests.
//
// Thread rule: the owner's thread calls Connect, Attach, Start, Stop,
// SetCodec and Request (one sending thread at a time); Stop may also come
// from another thread while a request waits, and ends that wait at once.
// The worker thread reads, parses, decodes, stores responses and posts;
// while a request waits for its answer, that request's thread does the
// reading in the worker's stead (one reader at a time, under the read lock),
// so the answer reaches it with no second thread to wake.
// GetId, GetHandle and IsConnected may be called from any thread.
//
// Delivery: each message (and each closed or error notice) reaches the owner
// as one KPL_WM_SOCKET_MESSAGE whose payload is a KplDelivery owning the
// envelope and the message; wparam and lparam carry their addresses (they
// stay owned by the payload). What one read produced reaches an owner thread
// as one batch post, in order, with one wake. A post never blocks; once the
// owner's queue is closed it fails and the records are freed.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kpl/KplCodec.h"
#include "kpl/KplFrame.h"
#include "kpl/KplFrameReceiver.h"
#include "kpl/KplMessage.h"
#include "kpl/KplRecordPool.h"
#include "platform/MessageQueue.h"
#include "platform/Sync.h"

namespace platform {
class TcpWake;
class Window;
}  // namespace platform

constexpr uint32_t KPL_WM_SOCKET_MESSAGE = 2025;
constexpr int KPL_MODE_CLIENT = 0;
constexpr int KPL_MODE_AWAIT_PEER = 1;
// How long a send may wait for the socket to take more bytes by default.
constexpr int KPL_SEND_STALL_MS = 1000;

// The payload of KPL_WM_SOCKET_MESSAGE; the receiver owns both records.
struct KplDelivery {
    std::unique_ptr<KplEnvelope> envelope;
    std::unique_ptr<KplMessage> message;
};

// The payload box of a delivery is what platform::MakePayload makes of any
// value, but for where it lives: the record pool, like the two records it
// carries, as the worker makes one for every message and the owner's thread
// frees it.
template <>
class platform::ValuePayload<KplDelivery> final : public platform::Payload {
public:
    template <class... Args>
    explicit ValuePayload(Args&&... args) : value(std::forward<Args>(args)...) {}
    KplDelivery value;

    static void* operator new(size_t bytes) { return kpl_pool::Allocate(bytes); }
    static void operator delete(void* block) noexcept { kpl_pool::Free(block); }
};

struct KplStartParams {
    int socketHandle = -1;
    platform::Window* ownerWindow = nullptr;        // not owned
    platform::MessageQueue* ownerThread = nullptr;  // not owned
    int mode = KPL_MODE_CLIENT;
    const void* greeting = nullptr;  // sent as a raw frame in mode 0
    int greetingLength = 0;
    int waitMs = 0;  // mode 1: how long to wait for the peer's first bytes
    const char* host = nullptr;
    int port = 0;
    int connectTimeoutS = 0;
    int skipConnect = 0;  // 1: the socket is already connected
};

// The next connection id of the process: 1, 2, ...
int32_t KplNextSocketId();

// One remote endpoint: its receive side, its send counters and the response
// handed from the worker to a waiting request. Shared by the socket's map and
// every request running on it, so a request never outlives its peer.
struct KplPeer {
    explicit KplPeer(const KplReceiverConfig& config) : receiver(config) {}

    std::atomic<int> closingCount{0};  // above 0: sends and requests refuse the peer
    KplFrameReceiver receiver;         // worker only, but ExpectResponse
    KplFrameWriter writer;

    std::mutex messageLock;
    std::condition_variable changed;  // a response stored, data for mode 1, or stop
    int32_t awaitedId = 0;            // guarded by messageLock: the request waiting, 0 none
    int32_t responseId = 0;           // guarded by messageLock: the stored response's id, 0 none
    KplMessage response;              // guarded by messageLock
    bool hasSeenData = false;         // guarded by messageLock: the first read of mode 1 went by
    bool hasFirstData = false;        // guarded by messageLock: mode 1's signal, not yet taken
};

class CKplSocket {
public:
    // The key is not owned and must outlive the socket's use of it.
    CKplSocket(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags, int crcAlways,
               int maxPieceSize);
    // Stops the socket first: a worker must never outlive its object.
    virtual ~CKplSocket();
    CKplSocket(const CKplSocket&) = delete;
    CKplSocket& operator=(const CKplSocket&) = delete;

    // Creates a socket and starts on it, connecting to host and port within
    // connectTimeoutS. The socket kind is not used.
    virtual int Connect(const char* host, int port, int connectTimeoutS, platform::Window* ownerWindow,
                        platform::MessageQueue* ownerThread, int mode, const void* greeting, int greetingLength,
                        int waitMs, int socketKind);
    // Ends every wait at once, wakes and joins the worker, then closes the
    // socket and frees the peers; the id reads 0. Returns at once when the
    // socket never started; it can be started again.
    virtual void Stop();
    // Starts on a socket that is already connected (after a proxy handshake)
    // and takes it over: the socket is closed by Stop, also when Attach fails.
    // The connect time-out has no effect.
    virtual int Attach(int socket, platform::Window* ownerWindow, platform::MessageQueue* ownerThread, int mode,
                       const void* greeting, int greetingLength, int waitMs, const char* host, int port,
                       int connectTimeoutS);
    // Sends the request and, when the envelope's response-wanted word is
    // nonzero, waits up to timeoutMs for the response to this request's own
    // message id: 1 with a copy of it in `response`, else 0. timedOut is set
    // to 0 on entry and to 1 when the wait ended without the response
    // (time-out or Stop). Flags 0 take the socket's defaults.
    virtual int Request(const KplEnvelope& envelope, const KplMessage& request, KplMessage& response, int& timedOut,
                        int timeoutMs, uint32_t cipherFlags, uint32_t compressFlags, int crcFlag, const char* host,
                        int port);

    int GetHandle() const { return fd_.load(); }
    int32_t GetId() const { return id_.load(); }
    void SetId(int32_t id) { id_.store(id); }
    int IsConnected() const;
    virtual int SetCodec(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags);
    virtual int Start(const KplStartParams& params);

    // How long one send may stall on a full socket before it gives up.
    void SetSendStallMs(int ms) { sendStallMs_ = ms; }
    int32_t GetBytesReceived() const { return bytesReceived_.load(); }
    // Read events the worker handled since the start.
    int32_t GetReadEvents() const { return readEvents_.load(); }

protected:
    // 1: received messages whose cipher step was not applied are dropped.
    std::atomic<int> requireCipher_{0};

private:
    using PeerPtr = std::shared_ptr<KplPeer>;

    bool ConnectSocket(const char* host, int port, int connectTimeoutS, int skip);
    bool AddPeer(const char* host, int port);
    PeerPtr FindPeer(const char* host, int port) const;
    PeerPtr GetFirstPeer() const;
    void MarkPeersClosing();
    void RemoveAllPeers();
    void WakePeers();

    // Worker.
    void WorkerLoop();
    // The worker's read of a readable socket, unless a waiting request took
    // the bytes meanwhile or the input ended.
    void ReadForWorker();
    // The worker's wait set: the wake descriptor and the socket.
    bool OpenWorkerPoll();
    void CloseWorkerPoll();
    // Puts the socket into the worker's wait set or takes it out (readLock_
    // held).
    void WatchSocket(bool watch);
    // Leaves the socket in the wait set but has it wake the worker for its
    // input or not (readLock_ held). A request waiting for its answer turns
    // the input off, so the answer wakes that request alone, and on after:
    // two changes of the entry, cheaper than taking it out and putting it
    // back. A hang-up still wakes the worker meanwhile, which then waits for
    // the request's lock; the request reads the end itself, and the end
    // takes the socket out.
    void ArmSocket(bool arm);
    // Reads and parses what arrived (readLock_ held); once the input ended
    // the socket leaves the wait set for good, so a closed stream cannot
    // wake the worker again and again.
    void ReadSocket();
    // Reads what the socket has and parses it; false when the input ended.
    // The reader (worker or waiting request) holds readLock_.
    bool OnReadable();
    void HandleOutcome(const PeerPtr& peer, KplReceiveOutcome& outcome, bool& stopParsing);
    bool IsAcceptable(const KplReceiveOutcome& outcome) const;
    void DeliverResponse(const PeerPtr& peer, KplReceiveOutcome& outcome);
    std::unique_ptr<KplEnvelope> MakeNoticeEnvelope() const;
    void NotifyNotice(int32_t noticeId);
    bool HasOwner() const;
    static platform::Message MakeDelivery(std::unique_ptr<KplEnvelope> envelope, std::unique_ptr<KplMessage> message);
    // Posts one message now (any thread).
    void Deliver(std::unique_ptr<KplEnvelope> envelope, std::unique_ptr<KplMessage> message);
    // Worker: adds to what the current read produced, posted by PostBatch
    // after the read.
    void QueueDelivery(std::unique_ptr<KplEnvelope> envelope, std::unique_ptr<KplMessage> message);
    void PostBatch();
    // The connection ended: only the first caller posts its notice.
    void EndConnection(int32_t noticeId);
    // A request's wait for the response to messageId until the deadline: it
    // reads the socket itself, taking what arrives as the worker would.
    bool AwaitResponse(KplPeer& peer, int32_t messageId, uint64_t generation, uint64_t deadline,
                       KplMessage& response);
    // Moves the stored response to messageId into `response`, if there is one.
    static bool TakeResponse(KplPeer& peer, int32_t messageId, KplMessage& response);
    bool WaitPeerEvent(int waitMs, const char* host, int port);

    // Sending (sendLock_ held).
    bool SendMessage(const PeerPtr& peer, const CKplByteBuffer& composed, int responseWanted, int crcFlag,
                     int32_t& messageId);
    bool SendRaw(const void* bytes, int count);
    size_t SendAll(const uint8_t* bytes, size_t count);
    bool CanSend() const;
    // Ends a connection whose stream went out of step: one error notice.
    void BreakConnection();

    const uint8_t* key_;
    int keyBits_;
    uint32_t cipherFlags_;
    uint32_t compressFlags_;
    int crcAlways_;
    int maxPieceSize_;
    int sendStallMs_ = KPL_SEND_STALL_MS;

    std::atomic<int> fd_{-1};
    std::atomic<int32_t> id_{0};
    platform::Window* ownerWindow_ = nullptr;        // written by Start only, before the worker runs
    platform::MessageQueue* ownerThread_ = nullptr;  // likewise
    int mode_ = KPL_MODE_CLIENT;

    std::thread worker_;
    std::unique_ptr<platform::TcpWake> wake_;  // ends the worker's and the senders' polls
    platform::Event workerReady_{platform::Event::Reset::Manual};
    std::atomic<bool> isStopping_{false};
    std::atomic<bool> hasEnded_{false};    // the connection ended; its notice went out
    std::atomic<uint64_t> generation_{0};  // one more per Stop: ends the waits of the run before
    std::atomic<int32_t> bytesReceived_{0};
    std::atomic<int32_t> readEvents_{0};
    // Held by whoever reads and parses the socket: the worker, or a request
    // waiting for its answer. Guards the peers' receivers and batch_.
    std::mutex readLock_;
    std::atomic<bool> isInputOpen_{false};  // written under readLock_: the socket has not ended yet
    int workerPollFd_ = -1;                 // the worker's wait set; set before the worker runs
    bool isSocketWatched_ = false;          // guarded by readLock_: the socket is in that set
    bool isSocketArmed_ = false;            // guarded by readLock_: and wakes the worker for input
    std::vector<platform::Message> batch_;  // what one read produced, posted after it

    mutable std::mutex socketLock_;
    std::map<std::string, PeerPtr> peers_;  // guarded by socketLock_
    std::mutex sendLock_;                   // one message's frames at a time; Stop closes the socket under it
    std::mutex encodeLock_;
    CKplCodec encodeCodec_{nullptr, 0, 0, 0};  // guarded by encodeLock_; keeps the key schedule
};
