/*
 * Passes the client connection's requests to the table flow and sends out what the flow makes.
 * OnRequest runs a request under mutex_ and marks its answer as pending; Collect moves the flow's
 * messages into queue_, and SendAnswer later writes answer and queue together. Poll, called from
 * the program's loop, runs due steps and sends too, but leaves queue_ alone while an answer is
 * pending. Send takes sendMutex_ and then mutex_, so it must be called with mutex_ released.
 */
#include "tools/tableserver/TrvkServerFlow.h"

#include <chrono>
#include <cstring>

namespace tableserver {

namespace {

// The enter request's head: user id +0, room +12, table +16, chair +20, the
// look-on word +56; the own user record (136 bytes) may follow.
constexpr size_t kEnterHeadBytes = 108;
// 108 + 136 = 244 bytes, the one other length Enter accepts.
constexpr size_t kEnterWithUserBytes = kEnterHeadBytes + sizeof(ServerUserRecord);

// Does no bounds check: Enter tests the body's size before the first call. The memcpy avoids an
// unaligned read.
int32_t WordAt(const std::string& body, size_t offset) {
    int32_t value = 0;
    std::memcpy(&value, body.data() + offset, sizeof(value));
    return value;
}

void AppendFrames(const std::vector<kpl_test::Frame>& frames, kpl_test::Frame& all) {
    for (const kpl_test::Frame& f : frames) all.insert(all.end(), f.begin(), f.end());
}

}  // namespace

// The enter request is not listed, because OnRequest tests for it separately and handles it in
// Enter.
bool IsTrvkGameRequest(int32_t requestId) {
    switch (requestId) {
        case REQ_START:
        case TRVK_MSG_DEAL_CALL:
        case CG_REQ_BID:
        case CG_REQ_THROW:
        case CG_REQ_GAME_DATA:
        case CG_REQ_VIEW_CARDS:
        case CG_REQ_VIEW_CARDS_ANSWER: return true;
        default: return false;
    }
}

// The options are read for three members before they are moved into flow_. That holds because
// members are initialised in declaration order and flow_ is declared after log_.
TrvkServerFlow::TrvkServerFlow(TableServer& server, TrvkFlowOptions options, std::ostream* trace, int captureChair,
                               std::ostream* capture)
    : server_(server),
      roomId_(options.roomId),
      tableNumber_(options.tableNumber),
      log_(options.log),
      flow_(std::move(options)) {
    flow_.SetTrace(trace);
    if (capture != nullptr) flow_.SetCapture(captureChair, capture);
    std::lock_guard<std::mutex> guard(mutex_);
    // clientChair_ is still -1 here, so Collect drops whatever has been made so far.
    Collect();  // a table of bots starts at once
}

// Runs with mutex_ held by OnRequest. A refusal returns before the flow is asked, so it changes no
// seat.
std::optional<Answer> TrvkServerFlow::Enter(const kpl_test::ServerRequest& request) {
    const std::string& body = request.body;
    const auto refuse = [&](const std::string& why) {
        if (log_) log_("refused 200110: " + why);
        return Answer{RC_REFUSED, {}};
    };
    if (body.size() != kEnterHeadBytes && body.size() != kEnterWithUserBytes)
        return refuse("a body of " + std::to_string(body.size()) + " bytes");
    if (WordAt(body, 56) != 0) return refuse("this table takes no user looking on");
    if (WordAt(body, 12) != roomId_ || WordAt(body, 16) != tableNumber_)
        return refuse("room " + std::to_string(WordAt(body, 12)) + " table " + std::to_string(WordAt(body, 16)) +
                      " is not this table");
    const Reply reply = flow_.Enter(kTableConnection, WordAt(body, 0), WordAt(body, 20));
    if (reply.result == RC_ENTER_WAITING || reply.result == RC_ENTER_RUNNING) {
        // Set before OnRequest calls Collect; otherwise the messages this entry made would be
        // dropped as having no reader.
        clientChair_ = WordAt(body, 20);
        // Each m is a copy, so afterEnter_ stays whole for a later entry. The stored chair 0 is
        // replaced by the real one, and these go ahead of what Collect adds.
        for (Outgoing m : afterEnter_) queue_.push_back({clientChair_, m.id, std::move(m.body)});
    }
    return Answer{reply.result, std::string(reply.body.begin(), reply.body.end())};
}

std::optional<Answer> TrvkServerFlow::OnRequest(const kpl_test::ServerRequest& request) {
    // AnswerLeave locks mutex_ itself, so it must run before the lock is taken here: std::mutex is
    // not recursive.
    if (std::optional<Answer> answer = AnswerLeave(request)) return answer;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // With no answer from here, a card-view answer goes on to the flow below like other game
        // requests.
        if (std::optional<Answer> answer = AnswerCardView(request)) return answer;
    }
    if (request.requestId != REQ_ENTER_GAME && !IsTrvkGameRequest(request.requestId)) return std::nullopt;
    std::lock_guard<std::mutex> guard(mutex_);
    // Whatever this request makes goes out after its answer.
    isAnswerPending_ = true;
    std::optional<Answer> answer;
    if (request.requestId == REQ_ENTER_GAME) {
        answer = Enter(request);
    } else {
        const auto* bytes = reinterpret_cast<const uint8_t*>(request.body.data());
        Reply reply = flow_.Request(kTableConnection, request.requestId, bytes, request.body.size());
        if (reply.awaited) answer = Answer{reply.result, std::string(reply.body.begin(), reply.body.end())};
    }
    // This only queues; the sending waits for SendAnswer.
    Collect();
    return answer;
}

bool TrvkServerFlow::SendAnswer(const kpl_test::ServerRequest& /*request*/,
                                const std::vector<kpl_test::Frame>& answer) {
    Send(&answer);
    changed_.notify_all();
    return true;
}

void TrvkServerFlow::Wait(int64_t maxMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The flag keeps news that came before the wait began, and a spurious wake-up does not end the
    // wait. Several answers between two waits count as one.
    const auto woken = [this] { return hasNews_; };
    if (maxMs < 0) {
        changed_.wait(lock, woken);
    } else {
        changed_.wait_for(lock, std::chrono::milliseconds(maxMs), woken);
    }
    hasNews_ = false;
}

void TrvkServerFlow::Poll() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        flow_.Poll();
        Collect();
    }
    // The block above has released mutex_, which Send locks again.
    Send();
}

void TrvkServerFlow::Broadcast(int32_t id, const std::vector<uint8_t>& body) {
    std::lock_guard<std::mutex> guard(mutex_);
    flow_.Broadcast(id, body);
    Collect();
}

void TrvkServerFlow::Leave() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        flow_.Leave(kTableConnection);
        // Reset before Collect, so that messages made by the leaving are dropped and not queued.
        clientChair_ = -1;
        queue_.clear();  // nobody reads them now
        Collect();
        hasNews_ = true;
    }
    changed_.notify_all();
}

int64_t TrvkServerFlow::NextDueInMs() {
    std::lock_guard<std::mutex> guard(mutex_);
    return flow_.NextDueInMs();
}

bool TrvkServerFlow::Finished() {
    std::lock_guard<std::mutex> guard(mutex_);
    // isAnswerPending_ covers the time between OnRequest and SendAnswer, when queue_ may be empty
    // though the answer has not gone.
    return flow_.Finished() && queue_.empty() && !isAnswerPending_;
}

int TrvkServerFlow::Refusals() {
    std::lock_guard<std::mutex> guard(mutex_);
    return flow_.Refusals();
}

std::string TrvkServerFlow::TableRecordSha256() {
    std::lock_guard<std::mutex> guard(mutex_);
    return flow_.TableRecordSha256();
}

std::vector<GameSummary> TrvkServerFlow::Summaries() {
    std::lock_guard<std::mutex> guard(mutex_);
    return flow_.Summaries();
}

int TrvkServerFlow::TurnChair() {
    std::lock_guard<std::mutex> guard(mutex_);
    return flow_.TurnChair();
}

// With the client at chair 2, a message for chair 1 is dropped, while one for chair 2 or for all
// chairs is queued.
void TrvkServerFlow::Collect() {
    for (Outgoing& m : flow_.TakeOutgoing()) {
        // The bots' chairs have no connection; before the enter nobody reads.
        if (clientChair_ < 0 || (m.chair != Outgoing::kAllChairs && m.chair != clientChair_)) continue;
        // The look-on copy is made first, since the next line moves the message away.
        if (lookOn_ != nullptr && lookOnUserId_ != 0) lookOnQueue_.push_back({m.chair, m.id, LookOnCopy(m)});
        queue_.push_back(std::move(m));
    }
}

void TrvkServerFlow::Send(const std::vector<kpl_test::Frame>* answer) {
    // Held until the push is done, so that Poll and SendAnswer on different threads cannot write
    // their batches in the wrong order.
    std::lock_guard<std::mutex> sending(sendMutex_);
    // Comes before the pending test, so the look-on connection is served even when the player's
    // queue has to wait.
    SendLookOn();
    std::vector<Outgoing> due;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (answer != nullptr) {
            isAnswerPending_ = false;
            hasNews_ = true;
        } else if (isAnswerPending_) {
            return;  // they follow the answer
        }
        // Swapping empties the queue quickly, and the frames are then built without holding
        // mutex_.
        due.swap(queue_);
    }
    // The answer and what it made leave as one write, built in one buffer:
    // no copy of each frame on the way.
    kpl_test::Frame all;
    if (answer != nullptr) AppendFrames(*answer, all);
    for (const Outgoing& m : due)
        AppendFrames(server_.NotificationFrames(m.id, std::string(m.body.begin(), m.body.end())), all);
    if (!all.empty()) (void)server_.Wire().Push(all);
}

}  // namespace tableserver
