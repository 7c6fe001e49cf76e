/*
 * Turns what the client sends into a record, an answer and the script's actions. OnRequest carries
 * a request through in that order: Record notes it, AnswerFrames asks the script, then the flow,
 * then DefaultAnswer, and the frames go out now, wait in delayed_ for DelayLoop, or stay in held_
 * until a release. RunActions then starts what the arrival triggers. The wire's callbacks, the
 * delay thread and outside callers share state under mutex_, which is not recursive, so it is let
 * go before calls to the flow and before frames are pushed.
 */
#include "tools/tableserver/TableServer.h"

#include <cinttypes>
#include <cstring>

#include "kpl/KplEndian.h"
#include "kpl/KplFrame.h"
#include "rules/TrvkRecords.h"

namespace tableserver {

namespace {

constexpr int32_t kResultOk = 10;
constexpr int32_t kClientVersionMajor = 21;
constexpr int32_t kDefaultAllowance = 1000;
// Notifications carry frame message ids of their own, far from the client's.
constexpr int32_t kFirstNotifySequence = 1 << 30;

// Words go in from the front, four bytes each, and the rest stays zero: two words with size 28
// fill bytes 0 to 7 and leave 20 zero bytes. The size must be at least four times the number of
// words, as the loop does not check it.
std::string Words(std::initializer_list<int32_t> words, size_t size) {
    std::string bytes(size, '\0');
    size_t at = 0;
    for (int32_t w : words) {
        KplStoreI32(reinterpret_cast<uint8_t*>(bytes.data() + at), w);
        at += 4;
    }
    return bytes;
}

}  // namespace

// A greeting has no request id, so the word stands in that column. The length counts the body's
// bytes, not the hex digits after it.
std::string RecordLine(const RecordedMessage& m) {
    return std::to_string(m.monotonicUs) + " " + (m.isGreeting ? "greeting" : std::to_string(m.requestId)) + " " +
           std::to_string(m.responseWanted) + " " + std::to_string(m.body.size()) + " " + HexBytes(m.body);
}

// An empty body is still an answer and gets sent; nullopt makes AnswerFrames log the id and send
// nothing.
std::optional<Answer> DefaultAnswer(int32_t requestId) {
    switch (requestId) {
        case 201001: return Answer{0, Words({kClientVersionMajor, 0}, 28)};
        case 200110: return Answer{210200, std::string(sizeof(TrvkStartInfo), '\0')};
        case 201130: return Answer{kResultOk, Words({0}, 4)};  // no room option bits
        case 201125:
        case 201165:
        case 201302:
        case 201300:
        case 201303:
        case 200041:
        case 200042: return Answer{kResultOk, {}};
        case 200040: return Answer{kResultOk, std::string(32, '\0')};
        case 200043: return Answer{kResultOk, std::string(24, '\0')};
        case 214010: return Answer{kResultOk, std::string(124, '\0')};
        case 214000:
        case 214001: return Answer{kResultOk, Words({kDefaultAllowance}, 4)};
        default: return std::nullopt;
    }
}

TableServer::TableServer(const uint8_t* key, std::string greeting, TableScript script)
    : greeting_(std::move(greeting)), script_(std::move(script)), wire_(key) {
    // One flag per action, set up before the observer is, because RunActions indexes the flags by
    // action.
    actionDone_.assign(script_.actions.size(), false);
    wire_.SetObserver(this);
    // Started here and not in the initializer list: DelayLoop uses wire_, which is constructed
    // after delayThread_.
    delayThread_ = std::thread([this] { DelayLoop(); });
}

TableServer::~TableServer() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        isStopping_ = true;
        delayChanged_.notify_all();
    }
    // Joined without the lock, since DelayLoop needs it to wake and see isStopping_. Answers not
    // yet due are dropped.
    delayThread_.join();
    wire_.CloseClient();
    std::lock_guard<std::mutex> guard(mutex_);
    if (record_ != nullptr) std::fclose(record_);
}

// An existing file is emptied. When the open fails, an earlier record stays in use.
bool TableServer::RecordTo(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    std::lock_guard<std::mutex> guard(mutex_);
    if (record_ != nullptr) std::fclose(record_);
    record_ = file;
    return true;
}

bool TableServer::AnswersTo(const std::string& path) {
    if (!answers_.Open(path)) return false;
    wire_.ReportSends();
    return true;
}

// Null unplugs the flow; requests then go from the script straight to the default answers.
void TableServer::SetFlow(TableFlow* flow) {
    std::lock_guard<std::mutex> guard(mutex_);
    flow_ = flow;
}

// The rule's delay is replaced too. An id the script lists as silent stays silent, as AnswerFrames
// checks that first.
void TableServer::SetReply(int32_t requestId, const ReplyRule& rule) {
    std::lock_guard<std::mutex> guard(mutex_);
    script_.replies[requestId] = rule;
}

bool TableServer::Push(int32_t notifyId, const std::string& body) {
    return wire_.PushAll(NotificationFrames(notifyId, body));
}

std::vector<kpl_test::Frame> TableServer::NotificationFrames(int32_t notifyId, const std::string& body) {
    std::lock_guard<std::mutex> guard(mutex_);
    kpl_test::FrameOptions note;
    note.type = KPL_FRAG_MESSAGE;
    // Ids count up from 1073741824, and a number is used up even if the frames are never pushed.
    return wire_.Frames(kFirstNotifySequence + nextNotifySequence_++, notifyId, body, note);
}

std::vector<RecordedMessage> TableServer::Received() {
    std::lock_guard<std::mutex> guard(mutex_);
    return received_;
}

// n counts from the server's start, not from this call: with three requests already in, waiting
// for 3 returns at once.
bool TableServer::WaitForRequests(size_t n, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requestCount_ >= n; });
}

bool TableServer::IsGreetingRefused() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return isGreetingRefused_;
}

void TableServer::Record(RecordedMessage message) {
    // Taken before the lock, so that waiting for it does not shift the time.
    message.monotonicUs = MonotonicUs(Clock::now());
    std::lock_guard<std::mutex> guard(mutex_);
    if (record_ != nullptr) {
        std::fprintf(record_, "%s\n", RecordLine(message).c_str());
        // Flushed line by line, so a server that is killed leaves the lines written so far.
        std::fflush(record_);
    }
    if (!message.isGreeting) ++requestCount_;
    received_.push_back(std::move(message));
    changed_.notify_all();
}

void TableServer::OnGreeting(const std::string& bytes) {
    RecordedMessage message;
    message.isGreeting = true;
    message.body = bytes;
    Record(message);
    // The client sends the greeting with its NUL.
    if (bytes != greeting_ + std::string(1, '\0')) {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // Raised before the close, so that a request still coming in is neither recorded nor
            // answered.
            isGreetingRefused_ = true;
        }
        wire_.CloseClient();
        return;
    }
    // Reached at every accepted greeting, but actionDone_ keeps an action from running again after
    // a reconnect.
    RunActions(kAtOnce);
}

void TableServer::OnRequest(const kpl_test::ServerRequest& request) {
    if (IsGreetingRefused()) return;
    if (request.responseWanted != 0) answers_.Expect(request.frameMessageId, request.requestId);
    RecordedMessage message;
    message.requestId = request.requestId;
    message.responseWanted = request.responseWanted;
    message.body = request.body;
    Record(message);
    int delayMs = 0;
    std::vector<kpl_test::Frame> frames = AnswerFrames(request, delayMs);
    TableFlow* flow = nullptr;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        flow = flow_;
        if (!frames.empty() && delayMs > 0) {
            delayed_.push_back({Clock::now() + std::chrono::milliseconds(delayMs), std::move(frames)});
            frames.clear();
            // The new answer may be due before the one DelayLoop is sleeping towards.
            delayChanged_.notify_all();
        }
    }
    // The flow is called even with no frames, so it can still send what the request made.
    if ((flow == nullptr || !flow->SendAnswer(request, frames)) && !frames.empty()) (void)wire_.PushAll(frames);
    RunActions(request.requestId);
}

void TableServer::OnSent(const kpl_test::SentMessage& message) { answers_.Write(message); }

// Only the refusal is reset: finished actions, held answers and the request count carry over to
// the next connection.
void TableServer::OnClientEnd() {
    TableFlow* flow = nullptr;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The next connection is judged by its own greeting.
        isGreetingRefused_ = false;
        flow = flow_;
    }
    if (flow != nullptr) flow->OnClientEnd();
}

std::vector<kpl_test::Frame> TableServer::AnswerFrames(const kpl_test::ServerRequest& request, int& delayMs) {
    std::optional<Answer> answer;
    TableFlow* flow = nullptr;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The flow's OnRequest never sees a silent request, though its SendAnswer is still called,
        // with no frames.
        if (script_.silent.count(request.requestId) != 0) return {};
        if (auto rule = script_.replies.find(request.requestId); rule != script_.replies.end()) {
            answer = Answer{rule->second.result, rule->second.body};
            delayMs = rule->second.delayMs;
        }
        flow = flow_;
    }
    if (!answer && flow != nullptr) answer = flow->OnRequest(request);
    // Requests sent without waiting get nothing back.
    if (request.responseWanted == 0) return {};
    if (!answer) answer = DefaultAnswer(request.requestId);
    if (!answer) {
        std::fprintf(stderr, "tableserver: no answer for request %" PRId32 "\n", request.requestId);
        return {};
    }
    std::lock_guard<std::mutex> guard(mutex_);
    // The answer carries the request's own message id, and its result goes where a notification
    // has its id.
    std::vector<kpl_test::Frame> frames = wire_.Frames(request.frameMessageId, answer->result, answer->body);
    if (script_.held.count(request.requestId) != 0) {
        // Repeated requests add up in order of arrival. A rule's delay has no effect here, since
        // no frames are returned to be delayed.
        auto& kept = held_[request.requestId];
        kept.insert(kept.end(), frames.begin(), frames.end());
        return {};
    }
    return frames;
}

void TableServer::RunActions(int32_t arrivedId) {
    std::vector<ScriptAction> due;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (size_t i = 0; i < script_.actions.size(); ++i) {
            const ScriptAction& a = script_.actions[i];
            if (actionDone_[i]) continue;
            // A release without "after" waits for the next request of any id.
            const bool isNow = a.afterId == arrivedId ||
                               (a.kind == ScriptAction::Kind::kRelease && a.afterId == kAtOnce && arrivedId != kAtOnce);
            if (!isNow) continue;
            // Marked under the lock before it runs: a push after 201125 goes out at the first
            // 201125 and not at the second.
            actionDone_[i] = true;
            due.push_back(a);
        }
    }
    // Run on copies with the lock released, because Push and the release take it themselves.
    for (const ScriptAction& a : due) Run(a);
}

void TableServer::Run(const ScriptAction& action) {
    switch (action.kind) {
        case ScriptAction::Kind::kPush: (void)Push(action.id, action.body); break;
        case ScriptAction::Kind::kRelease: {
            std::vector<kpl_test::Frame> frames;
            {
                std::lock_guard<std::mutex> guard(mutex_);
                // Done under one lock with the swap, so no answer can be added to a list already
                // emptied. Later requests with this id are answered directly.
                script_.held.erase(action.id);
                frames.swap(held_[action.id]);
            }
            (void)wire_.PushAll(frames);
            break;
        }
        case ScriptAction::Kind::kClose: wire_.CloseClient(); break;
        case ScriptAction::Kind::kStall: wire_.StopReading(); break;
    }
}

void TableServer::DelayLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (isStopping_) return;
        if (delayed_.empty()) {
            delayChanged_.wait(lock);
            continue;
        }
        auto first = delayed_.begin();
        // A linear search, as the list is in order of arrival, not of due time. On equal times the
        // one added first wins.
        for (auto it = delayed_.begin(); it != delayed_.end(); ++it)
            if (it->due < first->due) first = it;
        if (Clock::now() < first->due) {
            // A notification ends the wait early and the search starts over: an answer due in 100
            // ms overtakes one due in 500.
            delayChanged_.wait_until(lock, first->due);
            continue;
        }
        // Moved out and erased before unlocking, because OnRequest may grow delayed_ during the
        // send and invalidate the iterator.
        std::vector<kpl_test::Frame> frames = std::move(first->frames);
        delayed_.erase(first);
        lock.unlock();
        (void)wire_.PushAll(frames);
        lock.lock();
    }
}

}  // namespace tableserver
