// One throw of the game on loopback: the client connection's request core
// (CGameConnection::Request on its real socket) sends a 222070 to the
// in-process table server, whose game path judges and plays it, answers 10
// and sends the play back to the table as 222170; timed until that 222170 is
// in the client's queue. Beside it, a plain TCP_NODELAY echo of the same
// byte counts (the throw out, the answer and the 222170 back), in
// alternating bursts; the median of the per-burst time ratios is printed.
// Between throws, untimed, the bots play and new games start.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/Interleaved.h"
#include "bench/KplBench.h"
#include "bench/TcpPingPong.h"
#include "frame/GameConnection.h"
#include "platform/MessageQueue.h"
#include "tools/bots/TrvkBots.h"
#include "tools/tableserver/TrvkServerFlow.h"

namespace {

using namespace tableserver;

const uint8_t kKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr const char kGreeting[] = "ABCDEFGHIJKLMNOPQRST";
constexpr int32_t kUser = 2001;  // the bots are users 1000 to 1003
constexpr int kThrowsPerBurst = 8;
constexpr int kPollRounds = 20000;

std::vector<uint8_t> SeatWords(size_t size, std::initializer_list<int32_t> words) {
    std::vector<uint8_t> body(size, 0);
    size_t at = 0;
    for (int32_t w : words) {
        std::memcpy(body.data() + at, &w, 4);
        at += 4;
    }
    return body;
}

// The client's side of the table: its connection, its queue, and the game
// moved on (untimed) to its next turn.
class ThrowRig {
public:
    bool Open() {
        char folder[] = "/tmp/trvk-roundtrip-XXXXXX";
        if (mkdtemp(folder) == nullptr) return false;
        folder_ = folder;
        const std::string settings = folder_ + "/kpl.ini";
        std::ofstream(settings) << "[KPL]\nKeyRow2 = 000102030405060708090a0b0c0d0e0f\nGreeting = " << kGreeting
                                << "\n";
        chmod(settings.c_str(), 0600);
        TrvkFlowOptions options;
        options.seed = 7;
        options.clientChair = 0;
        options.botDelayMs = 0;
        flow_ = std::make_unique<TrvkServerFlow>(server_, std::move(options));
        server_.SetFlow(flow_.get());
        connection_.SetSettingsPath(settings);
        connection_.UseBuiltInKey();
        connection_.SetOwnerThread(&queue_);
        int proxyFailed = 0;
        if (!connection_.Connect("", "127.0.0.1", server_.Port(), proxyFailed)) return false;
        std::vector<uint8_t> enter = SeatWords(108, {kUser, 0, 0, 0, 1, 0});
        int result = 0;
        if (!Ask(tableserver::REQ_ENTER_GAME, enter, result) || result != tableserver::RC_ENTER_WAITING) return false;
        Send(tableserver::REQ_START, SeatWords(32, {kUser, 0, 1, 0}));
        return true;
    }
    ~ThrowRig() {
        connection_.Disconnect();
        server_.SetFlow(nullptr);
        if (!folder_.empty()) {
            std::remove((folder_ + "/kpl.ini").c_str());
            rmdir(folder_.c_str());
        }
    }

    // Untimed: plays on (bots, starts, deal done) until the client's turn,
    // and builds the throw of the cards the table suggests.
    bool Prepare() {
        for (int n = 0; n < kPollRounds; ++n) {
            Drain();
            const bool turn = flow_->Table(
                [](CTrvkTable& t) { return (t.GetStatus() & TABLE_STATUS_THROW) != 0 && t.GetTurnChair() == 0; });
            if (turn) {
                const std::vector<int> cards = flow_->Table([](CTrvkTable& t) { return PlayForChair(t, 0); });
                throw_ = SeatWords(ThrowBodySize(static_cast<int>(cards.size())), {kUser, 0, 1, 0});
                const int32_t count = static_cast<int32_t>(cards.size());
                std::memcpy(throw_.data() + offsetof(ThrowMessage, play.count), &count, 4);
                std::memcpy(throw_.data() + kThrowBodyHeader, cards.data(), 4 * cards.size());
                return true;
            }
            flow_->Poll();
            // The client's own requests reach the table on the server's
            // thread: a short wait for what they make.
            platform::Message m;
            if (queue_.Get(m, platform::DeadlineAfterMs(1)) == platform::MessageQueue::GetResult::Message) Handle(m);
        }
        return false;
    }

    // Timed: the throw, its answer, and its 222170 in the queue.
    bool Throw() {
        int result = 0;
        if (!Ask(CG_REQ_THROW, throw_, result) || result != tableserver::RC_OK) return false;
        for (;;) {
            platform::Message m;
            if (queue_.Get(m, platform::DeadlineAfterMs(5000)) != platform::MessageQueue::GetResult::Message)
                return false;
            if (Handle(m)) return true;
        }
    }

    size_t ThrowBytes() const { return throw_.size(); }
    TableServer& Server() { return server_; }

private:
    bool Ask(int32_t id, const std::vector<uint8_t>& body, int& result) {
        std::string text;
        int length = static_cast<int>(body.size());
        CGameConnection::Reply reply;
        return connection_.Request(text, id, length, body.data(), result, reply, kWaitReply);
    }
    void Send(int32_t id, const std::vector<uint8_t>& body) {
        std::string text;
        int length = static_cast<int>(body.size()), result = 0;
        CGameConnection::Reply reply;
        (void)connection_.Request(text, id, length, body.data(), result, reply, kNoWait);
    }
    void Drain() {
        platform::Message m;
        while (queue_.Get(m, platform::DeadlineAfterMs(0)) == platform::MessageQueue::GetResult::Message) Handle(m);
    }
    // A message for the client: true for the play of its own chair. A result
    // starts the next game, a deal ends the client's deal at once.
    bool Handle(platform::Message& m) {
        if (m.id != KPL_WM_SOCKET_MESSAGE) return false;
        auto* d = platform::PayloadAs<KplDelivery>(m);
        if (d == nullptr || !d->message) return false;
        const int32_t id = d->message->header.messageId;
        if (id == CG_NTF_GAME_RESULT) Send(tableserver::REQ_START, SeatWords(32, {kUser, 0, 1, 0}));
        if (id == CG_NTF_GAME_START) Send(CG_REQ_GAME_DATA, SeatWords(20, {0, kUser, TRVK_SUB_DEAL_DONE, 0, 0}));
        if (id != CG_NTF_CARDS_PLAYED || d->message->bodyLength < 16) return false;
        int32_t chair = -1;
        std::memcpy(&chair, d->message->body.get() + 12, 4);
        return chair == 0;
    }

    std::string folder_;
    TableServer server_{kKey, kGreeting, TableScript{}};
    std::unique_ptr<TrvkServerFlow> flow_;
    platform::MessageQueue queue_;
    CGameConnection connection_;
    std::vector<uint8_t> throw_;
};

void BM_ThrowRoundTrip(benchmark::State& state) {
    ThrowRig rig;
    if (!rig.Open() || !rig.Prepare()) {
        state.SkipWithError("the table did not reach the client's turn");
        return;
    }
    // The plain echo moves the bytes of a one-card throw: the request out,
    // the answer and the play back, framed as the server frames them.
    const std::string oneCard(ThrowBodySize(1), '\0');
    size_t out = 0, back = 0;
    for (const kpl_test::Frame& f : rig.Server().Wire().Frames(1, CG_REQ_THROW, oneCard)) out += f.size();
    for (const kpl_test::Frame& f : rig.Server().Wire().Frames(1, tableserver::RC_OK, "")) back += f.size();
    for (const kpl_test::Frame& f : rig.Server().Wire().Frames(1, CG_NTF_CARDS_PLAYED, oneCard)) back += f.size();
    tcp_bench::Peer peer([out, back](int fd) {
        std::vector<uint8_t> request(out), answer(back);
        while (tcp_bench::ReadExactly(fd, request.data(), out))
            if (!tcp_bench::WriteAll(fd, answer.data(), back)) return;
    });
    const int fd = tcp_bench::PlainConnect(peer.Port());
    std::vector<uint8_t> request(out), answer(back);
    bool failed = false;
    const bench::Side ours(
        [&] {
            if (!rig.Throw()) failed = true;
        },
        [&] {
            if (!rig.Prepare()) failed = true;
        });
    const bench::Side plain([&] {
        tcp_bench::WriteAll(fd, request.data(), out);
        tcp_bench::ReadExactly(fd, answer.data(), back);
    });
    bench::RunInterleaved(state, ours, plain, kThrowsPerBurst, bench::RatioOf::OursOverPeer);
    close(fd);
    if (failed) state.SkipWithError("a throw was not answered and played");
    state.counters["bytes_out"] = static_cast<double>(out);
    state.counters["bytes_back"] = static_cast<double>(back);
}
BENCHMARK(BM_ThrowRoundTrip)->Iterations(400)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& reporter) {
        reporter.Interleaved().Print("time of the throw over the plain echo (target: median <= 1.5x)");
    });
}
