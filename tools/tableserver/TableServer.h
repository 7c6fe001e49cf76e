#pragma once
// The loopback game server of our own: one client on 127.0.0.1 or ::1, the
// Kpl greeting checked (a wrong one ends the connection), every request
// recorded with its bytes and answered by the script, then by the table flow
// when one is plugged in, then by the frame's default answers. It pushes
// notifications, holds, delays or drops answers, stops reading and closes,
// as the script says or the program that embeds it asks. What it sends may
// be recorded too, on the same clock.
//
// Thread rule: the server's thread answers; any thread may call the public
// operations.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/tableserver/AnswersRecord.h"
#include "tools/tableserver/TableScript.h"
#include "tools/testserver/KplTestServer.h"

namespace tableserver {

// One message the server received.
struct RecordedMessage {
    uint64_t monotonicUs = 0;
    bool isGreeting = false;  // the raw greeting, before any frame
    int32_t requestId = 0;
    int32_t responseWanted = 0;
    std::string body;
};

// One record line: "<µs> <id or greeting> <wanted> <length> <hex>".
std::string RecordLine(const RecordedMessage& message);

struct Answer {
    int32_t result = 0;
    std::string body;
};

// The game's table flow, plugged in by a later capability: it sees every
// request the script does not answer and may answer it or push. A request
// sent without waiting reaches it too; its answer is dropped.
class TableFlow {
public:
    virtual ~TableFlow() = default;
    virtual std::optional<Answer> OnRequest(const kpl_test::ServerRequest& request) = 0;
    // Once the request is answered: the answer's frames (none when it is
    // held, delayed or has no answer), which the flow may send itself with
    // what the request made behind them, in one write. False leaves the
    // answer to the server.
    virtual bool SendAnswer(const kpl_test::ServerRequest& /*request*/,
                            const std::vector<kpl_test::Frame>& /*answer*/) {
        return false;
    }
    // With reconnects taken: the connection ended, after its last request.
    virtual void OnClientEnd() {}
};

// The frame's default answer to a request, none for ids it does not know.
std::optional<Answer> DefaultAnswer(int32_t requestId);

class TableServer : private kpl_test::ServerObserver {
public:
    // The key (16 bytes, not owned) and greeting the client is configured with.
    TableServer(const uint8_t* key, std::string greeting, TableScript script);
    ~TableServer() override;
    TableServer(const TableServer&) = delete;
    TableServer& operator=(const TableServer&) = delete;

    int Port() const { return wire_.Port(); }
    // Appends one line per received message to the file: false when it
    // cannot be opened.
    bool RecordTo(const std::string& path);
    // Writes one line per message sent to the client, by whatever path
    // (AnswersRecord.h), to the file: false when it cannot be opened.
    bool AnswersTo(const std::string& path);
    void SetFlow(TableFlow* flow);  // not owned
    // Before the client connects: a client that ends may connect again, as a
    // new connection (greeting, then its requests); the flow hears of each end.
    void AcceptReconnects() { wire_.AcceptReconnects(); }
    // Replaces or adds a reply rule.
    void SetReply(int32_t requestId, const ReplyRule& rule);
    // A notification now: false once the client is gone.
    bool Push(int32_t notifyId, const std::string& body);
    // The frames of a notification, to be pushed in order with others.
    std::vector<kpl_test::Frame> NotificationFrames(int32_t notifyId, const std::string& body);

    std::vector<RecordedMessage> Received();
    // The requests (the greeting not counted) received so far; waits up to
    // timeoutMs for n of them.
    bool WaitForRequests(size_t n, int timeoutMs = 2000);
    bool WaitForClientEnd(int timeoutMs) { return wire_.WaitForClientEnd(timeoutMs); }
    bool IsGreetingRefused() const;
    kpl_test::KplTestServer& Wire() { return wire_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Delayed {
        Clock::time_point due;
        std::vector<kpl_test::Frame> frames;
    };

    void OnGreeting(const std::string& bytes) override;
    void OnRequest(const kpl_test::ServerRequest& request) override;
    void OnSent(const kpl_test::SentMessage& message) override;
    void OnClientEnd() override;
    void Record(RecordedMessage message);
    // The frames answering the request, none when it gets no answer.
    std::vector<kpl_test::Frame> AnswerFrames(const kpl_test::ServerRequest& request, int& delayMs);
    void RunActions(int32_t arrivedId);
    void Run(const ScriptAction& action);
    void DelayLoop();

    const std::string greeting_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;                       // a message was recorded
    std::condition_variable delayChanged_;                  // a delayed answer was added, or stop
    TableScript script_;                                    // guarded by mutex_
    std::vector<bool> actionDone_;                          // guarded by mutex_
    std::map<int32_t, std::vector<kpl_test::Frame>> held_;  // guarded by mutex_: answers kept back, by request id
    std::vector<Delayed> delayed_;                          // guarded by mutex_
    std::vector<RecordedMessage> received_;                 // guarded by mutex_
    size_t requestCount_ = 0;                               // guarded by mutex_
    bool isGreetingRefused_ = false;                        // guarded by mutex_
    bool isStopping_ = false;                               // guarded by mutex_
    TableFlow* flow_ = nullptr;                             // guarded by mutex_; not owned
    std::FILE* record_ = nullptr;                           // guarded by mutex_
    int32_t nextNotifySequence_ = 0;                        // guarded by mutex_
    std::thread delayThread_;
    AnswersRecord answers_;
    // Last, so that it goes first: its thread, which calls into this object,
    // ends while everything above still stands.
    kpl_test::KplTestServer wire_;
};

}  // namespace tableserver
