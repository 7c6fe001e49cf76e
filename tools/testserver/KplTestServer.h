#pragma once
// A game-server stand-in for the socket tests, on the loopback addresses with
// its own blocking POSIX sockets (never CKplSocket): it accepts one connection,
// records every byte, decodes the requests with the wire format's receiver,
// answers them from a script or on the test's word, pushes notifications and
// injects faults. Every wait is bounded and wakes on the event, never by
// sleeping.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kpl/KplCodec.h"
#include "kpl/KplFrame.h"
#include "kpl/KplMessage.h"
#include "tools/testserver/LoopbackListener.h"

namespace kpl_test {

using Frame = std::vector<uint8_t>;

struct ServerRequest {
    int32_t frameMessageId = 0;  // the fragment header's message id
    int32_t requestId = 0;       // the message header's id
    int32_t responseWanted = 0;
    std::string body;
    int frames = 0;
    std::vector<KplFragmentHeader> headers;  // of each frame, in order
    std::vector<int32_t> pieceLengths;
    uint32_t cipherFlags = 0;  // of the cipher step header
};

struct ScriptedAnswer {
    int32_t resultCode = 0;
    std::string body;
    int pieceSize = 4000;
    bool crc = true;
};

struct FrameOptions {
    int32_t type = KPL_FRAG_RESPONSE;
    int pieceSize = 4000;
    bool crc = true;
    uint32_t cipherFlags = 0x100;
    uint32_t compressFlags = 0;
    int32_t responseWanted = 0;
};

// One message the server wrote whole to its client, decoded back from its
// frames.
struct SentMessage {
    std::chrono::steady_clock::time_point writtenAt;  // the start of the write that ended it
    int32_t type = 0;                                 // of its frames: KPL_FRAG_RESPONSE or KPL_FRAG_MESSAGE
    int32_t frameMessageId = 0;                       // a response's request's, or the notification's own
    int32_t messageId = 0;                            // the message header's id: a result or a notification id
    std::string body;
};

// What a program built on the server does with its connection: OnGreeting
// and OnRequest are called on the server's thread, outside the server's
// lock, in arrival order, so they may push, close or stop reading.
class ServerObserver {
public:
    virtual ~ServerObserver() = default;
    // The raw greeting frame's bytes.
    virtual void OnGreeting(const std::string& /*bytes*/) {}
    virtual void OnRequest(const ServerRequest& /*request*/) {}
    // Once ReportSends was called: on the writing thread, in write order,
    // with the send lock held, so it must not write to the connection.
    virtual void OnSent(const SentMessage& /*message*/) {}
    // Once AcceptReconnects was called: the connection ended (after every
    // request it sent was handed over) and the server waits for the next.
    virtual void OnClientEnd() {}
};

class KplTestServer {
public:
    // The key the requests are decoded and the answers encoded with (not owned).
    explicit KplTestServer(const uint8_t* key);
    ~KplTestServer();
    KplTestServer(const KplTestServer&) = delete;
    KplTestServer& operator=(const KplTestServer&) = delete;

    int Port() const { return listener_.Port(); }
    // Whether the server also takes its connection on ::1.
    bool HasIpv6Loopback() const { return listener_.HasIpv6Loopback(); }
    // A small receive buffer for the connection still to come, so that a
    // server that stops reading stalls the client soon.
    void SetSmallReceiveBuffer();
    // Before the client connects (not owned).
    void SetObserver(ServerObserver* observer) { observer_.store(observer); }
    // Before the client connects: once a connection ends the server takes
    // the next one on the same port, which starts again with its greeting.
    // Requests() keeps every connection's; WaitForClientEnd answers for the
    // connection of the moment.
    void AcceptReconnects() { isAcceptingReconnects_.store(true); }
    // From now on every message written whole to the client (whatever thread
    // pushes it) is decoded back and handed to the observer's OnSent; frames
    // that do not decode are left out.
    void ReportSends() { isReportingSends_.store(true); }
    // Answers every request with this request id without being asked.
    void Script(int32_t requestId, const ScriptedAnswer& answer);
    // The frames of one message (a response to frameMessageId, or a
    // notification with that message id). Any thread.
    std::vector<Frame> Frames(int32_t frameMessageId, int32_t messageId, const std::string& body,
                              const FrameOptions& options = {});
    // Writes bytes to the client (blocking); false once it is gone.
    bool Push(const Frame& bytes);
    bool PushAll(const std::vector<Frame>& frames);
    // Waits up to timeoutMs until n requests were decoded.
    bool WaitForRequests(size_t n, int timeoutMs = 2000);
    // Waits until at least n bytes arrived.
    bool WaitForBytes(size_t n, int timeoutMs = 2000);
    // Waits until the client closed its side.
    bool WaitForClientEnd(int timeoutMs = 2000);
    std::vector<ServerRequest> Requests();
    std::vector<uint8_t> Received();
    // Ends the connection from the server side.
    void CloseClient();
    // The server stops reading until Resume (the client's sends then stall).
    void StopReading();
    void Resume();

private:
    void Run();
    // Reads one connection until it ends or the server closes.
    void Serve(int fd);
    void Parse();   // mutex_ held
    void Notify();  // mutex_ not held: hands what Parse found to the observer
    // sendMutex_ held: the frames of a finished write, to the observer.
    void ReportSent(const Frame& bytes, std::chrono::steady_clock::time_point writtenAt);

    const uint8_t* key_;
    LoopbackListener listener_;
    int clientFd_ = -1;
    std::atomic<bool> isClosing_{false};
    std::thread thread_;
    std::mutex sendMutex_;
    std::condition_variable accepted_;  // with sendMutex_: clientFd_ is set
    std::mutex mutex_;
    std::condition_variable changed_;
    bool isReading_ = true;                          // guarded by mutex_
    bool hasClientEnded_ = false;                    // guarded by mutex_
    std::vector<uint8_t> received_;                  // guarded by mutex_
    size_t parsed_ = 0;                              // guarded by mutex_: bytes of received_ taken apart
    bool greetingSeen_ = false;                      // guarded by mutex_
    std::map<int32_t, std::vector<Frame>> pending_;  // guarded by mutex_: frames by message id
    std::vector<ServerRequest> requests_;            // guarded by mutex_
    std::map<int32_t, ScriptedAnswer> script_;       // guarded by mutex_
    // One codec each way for the connection, so the key schedule is expanded
    // once, not for every message.
    CKplCodec decodeCodec_;                           // guarded by mutex_
    std::mutex encodeMutex_;                          // Frames may come from any thread
    CKplCodec encodeCodec_;                           // guarded by encodeMutex_
    int32_t nextSequence_ = 0;                        // guarded by encodeMutex_
    std::atomic<ServerObserver*> observer_{nullptr};  // not owned
    std::vector<std::string> newGreetings_;           // guarded by mutex_: for the observer
    std::vector<ServerRequest> newRequests_;          // guarded by mutex_: for the observer
    std::atomic<bool> isReportingSends_{false};
    std::atomic<bool> isAcceptingReconnects_{false};
    Frame sent_;                                       // guarded by sendMutex_: written bytes not yet a whole frame
    std::map<int32_t, std::vector<Frame>> sentParts_;  // guarded by sendMutex_: written frames by message id
    CKplCodec sentCodec_;                              // guarded by sendMutex_: decodes what was written
};

}  // namespace kpl_test
