#pragma once
// The game's table flow plugged into the loopback table server: the enter
// request (after the server's own checks) seats the connection, every game
// request goes to the flow judged as coming from that seat, the flow's
// notifications go out to the client's chair (the bots' chairs have nobody
// to read them), and the frame's requests are left to the server's answers.
//
// The server's thread calls OnRequest and SendAnswer; the program's loop
// calls Wait, Poll and the rest. One lock keeps the flow to one caller at a
// time, and a request's own notifications go out behind its answer, in the
// same write.
#include <condition_variable>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/tableserver/TableServer.h"
#include "tools/tableserver/trvk/TrvkTableFlow.h"

namespace tableserver {

// The one connection the loopback server takes.
constexpr int kTableConnection = 1;

// Whether the flow takes the request (the frame's requests it leaves alone).
bool IsTrvkGameRequest(int32_t requestId);

class TrvkServerFlow final : public TableFlow {
public:
    // The server is not owned and must outlive the flow's use of it; the
    // streams (either may be null) likewise.
    TrvkServerFlow(TableServer& server, TrvkFlowOptions options, std::ostream* trace = nullptr, int captureChair = -1,
                   std::ostream* capture = nullptr);

    std::optional<Answer> OnRequest(const kpl_test::ServerRequest& request) override;
    bool SendAnswer(const kpl_test::ServerRequest& request, const std::vector<kpl_test::Frame>& answer) override;

    // Waits until a request was answered, the connection left or maxMs went
    // by; maxMs below 0 waits for the first two only.
    void Wait(int64_t maxMs);
    // A notification to the client's chair right behind its entry's answer.
    void SendAfterEnter(int32_t id, std::vector<uint8_t> body) { afterEnter_.push_back({0, id, std::move(body)}); }
    // Runs the steps due now and sends what they made.
    void Poll();
    // The client's connection is gone: its chair is played for.
    void Leave();
    int64_t NextDueInMs();
    // The flow played its games and everything it made was sent.
    bool Finished();
    int Refusals();
    std::string TableRecordSha256();
    std::vector<GameSummary> Summaries();
    int TurnChair();
    // Runs `read` on the rules' table under the flow's lock (tests).
    template <class Read>
    auto Table(Read read) {
        std::lock_guard<std::mutex> guard(mutex_);
        return read(flow_.Table());
    }

private:
    std::optional<Answer> Enter(const kpl_test::ServerRequest& request);
    void Collect();  // mutex_ held
    // Sends the queue, behind the answer's frames when a request's answer is
    // given (it may have none), in one write; without one, nothing while an
    // answer is pending.
    void Send(const std::vector<kpl_test::Frame>* answer = nullptr);

    TableServer& server_;
    const int32_t roomId_;
    const int32_t tableNumber_;
    const std::function<void(const std::string&)> log_;
    std::mutex sendMutex_;  // taken before mutex_: one sender at a time, in order
    std::mutex mutex_;
    std::condition_variable changed_;
    TrvkTableFlow flow_;            // guarded by mutex_
    int clientChair_ = -1;          // guarded by mutex_: the chair the connection entered with
    std::vector<Outgoing> queue_;   // guarded by mutex_: to send, in order
    bool isAnswerPending_ = false;  // guarded by mutex_: a request's answer has not gone out yet
    bool hasNews_ = false;          // guarded by mutex_: for Wait
    std::vector<Outgoing> afterEnter_;  // set before the server runs
};

}  // namespace tableserver
