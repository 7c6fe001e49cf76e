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

#include "tools/tableserver/LeaveAnswers.h"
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
    // The connection ended: its chair keeps its seat, is played for, and the
    // same user may enter it again on the next connection.
    void OnClientEnd() override { Leave(); }

    // Waits until a request was answered, the connection left or maxMs went
    // by; maxMs below 0 waits for the first two only.
    void Wait(int64_t maxMs);
    // A notification to the client's chair right behind its entry's answer.
    void SendAfterEnter(int32_t id, std::vector<uint8_t> body) { afterEnter_.push_back({0, id, std::move(body)}); }
    // Runs the steps due now and sends what they made.
    void Poll();
    // A notification for every chair, sent with the next Poll.
    void Broadcast(int32_t id, const std::vector<uint8_t>& body);
    // The client's connection is gone: its chair is played for.
    void Leave();
    int64_t NextDueInMs();
    // The flow played its games and everything it made was sent.
    bool Finished();
    int Refusals();
    std::string TableRecordSha256();
    std::vector<GameSummary> Summaries();
    int TurnChair();
    // How 201125 is answered (LeaveAnswers.h); the client may go by default.
    void SetLeaveRule(const LeaveRule& rule);
    // --- the look-on connection (TrvkServerLookOn.cpp) ---
    // A second server (not owned; null to drop it) whose one client looks
    // on at the client's chair: once entered it gets what that chair gets,
    // the hand's codes hidden, and its card-view request reaches the player.
    void SetLookOnServer(TableServer* lookOn);
    // A request of the look-on connection; none leaves it to that server.
    std::optional<Answer> OnLookOnRequest(const kpl_test::ServerRequest& request);
    // Sends what waits for the look-on connection, behind `answer` (the
    // look-on server's answer frames) when given, in one write.
    void SendLookOn(const std::vector<kpl_test::Frame>* answer = nullptr);
    // --- end of the look-on connection ---
    // Runs `read` on the rules' table under the flow's lock (tests).
    template <class Read>
    auto Table(Read read) {
        std::lock_guard<std::mutex> guard(mutex_);
        return read(flow_.Table());
    }

private:
    std::optional<Answer> Enter(const kpl_test::ServerRequest& request);
    // 201130, 201125 and 201212 (LeaveAnswers.h); none for other requests.
    std::optional<Answer> AnswerLeave(const kpl_test::ServerRequest& request);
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
    LeaveRule leaveRule_;           // guarded by mutex_
    std::vector<Outgoing> afterEnter_;  // set before the server runs
    // --- the look-on connection ---
    // The player's 229560 for the pending question of the look-on user;
    // none for any other request (mutex_ held).
    std::optional<Answer> AnswerCardView(const kpl_test::ServerRequest& request);
    std::optional<Answer> EnterLookOn(const std::string& body);  // mutex_ held
    // What the look-on connection gets of a message to the chair (mutex_ held).
    std::vector<uint8_t> LookOnCopy(const Outgoing& message);
    TableServer* lookOn_ = nullptr;  // guarded by mutex_
    std::mutex lookOnSendMutex_;     // taken before mutex_: one sender to the look-on connection
    int32_t lookOnUserId_ = 0;       // guarded by mutex_: 0 until the look-on user entered
    int32_t pendingAskUserId_ = 0;   // guarded by mutex_: the look-on user waiting for an answer
    std::vector<Outgoing> lookOnQueue_;  // guarded by mutex_: for the look-on connection, in order
    // --- end of the look-on connection ---
};

// The look-on server's flow: its requests go to the table's flow.
class LookOnTableFlow final : public TableFlow {
public:
    explicit LookOnTableFlow(TrvkServerFlow& table) : table_(table) {}
    std::optional<Answer> OnRequest(const kpl_test::ServerRequest& request) override {
        return table_.OnLookOnRequest(request);
    }
    bool SendAnswer(const kpl_test::ServerRequest& /*request*/, const std::vector<kpl_test::Frame>& answer) override {
        table_.SendLookOn(&answer);
        return true;
    }

private:
    TrvkServerFlow& table_;  // not owned
};

}  // namespace tableserver
