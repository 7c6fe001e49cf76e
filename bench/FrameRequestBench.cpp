// The round trip of CGameConnection::Request (a 108-byte enter-game body,
// a 1,096-byte answer) against the in-process loopback table server, beside
// a plain TCP ping-pong of the same byte counts each way, and beside Kpl's
// own request on the same connection to the same server. Each pair runs in
// alternating bursts of single round trips, so that a change of load on the
// shared machine weighs on both alike; the figures are the median of the
// per-burst time ratios with their range, and the p99 of single round trips
// over the whole run with its ratio. The core adds a table look-up and the
// statistics to Kpl's request; the table server decodes, records and encodes
// on its side, which the plain peer does not.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/Interleaved.h"
#include "bench/KplBench.h"
#include "bench/TcpPingPong.h"
#include "frame/GameConnection.h"
#include "platform/MessageQueue.h"
#include "tools/tableserver/TableServer.h"

namespace {

const uint8_t kKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr const char kGreeting[] = "ABCDEFGHIJKLMNOPQRST";
constexpr int kBodyBytes = 108;
constexpr int kAnswerBytes = 1096;
// Round trips per burst, the cases' argument: short enough (about a
// millisecond) that a burst of each side sees the same load, long enough
// that one round trip kept waiting for a core does not decide its burst.
constexpr int kTripsPerBurst = 32;
constexpr double kTailQuantile = 0.99;

size_t g_requestWireBytes = 0, g_answerWireBytes = 0;

// A private kpl.ini with the benchmark key as row 2: its path.
std::string WriteSettings() {
    char folder[] = "/tmp/frame-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return {};
    const std::string path = std::string(folder) + "/kpl.ini";
    std::ofstream(path) << "[KPL]\nKeyRow2 = 000102030405060708090a0b0c0d0e0f\nGreeting = " << kGreeting << "\n";
    chmod(path.c_str(), 0600);
    return path;
}

// A connection to its own table server, which answers the enter-game
// request with the 1,096-byte body.
class ServedConnection {
public:
    ServedConnection() : server_(kKey, kGreeting, {}), settings_(WriteSettings()) {
        server_.SetReply(REQ_ENTER_GAME, {210200, std::string(kAnswerBytes, '\x5a'), 0});
        connection_.SetSettingsPath(settings_);
        connection_.UseBuiltInKey();
        connection_.SetOwnerThread(&queue_);
        int proxyFailed = 0;
        isConnected_ = connection_.Connect("", "127.0.0.1", server_.Port(), proxyFailed);
    }
    ~ServedConnection() {
        connection_.Disconnect();
        std::remove(settings_.c_str());
    }
    ServedConnection(const ServedConnection&) = delete;
    ServedConnection& operator=(const ServedConnection&) = delete;

    bool IsConnected() const { return isConnected_; }

    // One CGameConnection::Request: false unless the whole answer came.
    bool Request() {
        std::string text;
        int length = kBodyBytes, result = 0;
        CGameConnection::Reply reply;
        return connection_.Request(text, REQ_ENTER_GAME, length, body_, result, reply, kWaitReply) &&
               length == kAnswerBytes;
    }

    // The same request through Kpl's own CKplSocket::Request.
    bool KplRequest() {
        KplMessage response;
        int timedOut = 0;
        CKplSocket& socket = connection_;
        return socket.Request(wanted_, request_, response, timedOut, 30000, 0, 0, 1, nullptr, 0) == 1 &&
               response.bodyLength == kAnswerBytes;
    }

    // One request, and the bytes it put on the wire each way: what the
    // plain ping-pong moves. False when the request failed.
    bool MeasureWire() {
        const size_t before = server_.Wire().Received().size();
        if (!Request()) return false;
        g_requestWireBytes = server_.Wire().Received().size() - before;
        g_answerWireBytes = 0;
        for (const kpl_test::Frame& f : server_.Wire().Frames(1, 210200, std::string(kAnswerBytes, '\x5a')))
            g_answerWireBytes += f.size();
        return g_requestWireBytes > 0 && g_answerWireBytes > 0;
    }

private:
    tableserver::TableServer server_;
    std::string settings_;
    platform::MessageQueue queue_;
    CGameConnection connection_;
    bool isConnected_ = false;
    uint8_t body_[kBodyBytes] = {};
    const KplMessage request_{REQ_ENTER_GAME, body_, kBodyBytes};
    KplEnvelope wanted_ = [] {
        KplEnvelope e;
        e.responseWanted = 1;
        return e;
    }();
};

// Plain TCP on loopback: `in` bytes out, `out` bytes back per round trip.
class PlainPingPong {
public:
    PlainPingPong(size_t in, size_t out)
        : peer_([in, out](int fd) {
              std::vector<uint8_t> request(in), answer(out);
              while (tcp_bench::ReadExactly(fd, request.data(), in))
                  if (!tcp_bench::WriteAll(fd, answer.data(), out)) return;
          }),
          fd_(tcp_bench::PlainConnect(peer_.Port())),
          request_(in),
          answer_(out) {}
    ~PlainPingPong() { close(fd_); }
    PlainPingPong(const PlainPingPong&) = delete;
    PlainPingPong& operator=(const PlainPingPong&) = delete;

    bool RoundTrip() {
        return tcp_bench::WriteAll(fd_, request_.data(), request_.size()) &&
               tcp_bench::ReadExactly(fd_, answer_.data(), answer_.size());
    }

private:
    tcp_bench::Peer peer_;
    int fd_;
    std::vector<uint8_t> request_, answer_;
};

// A side whose round trip reports failure: the first failure ends the
// benchmark with `what`, and later runs do nothing.
bench::Side Trips(benchmark::State& state, const char* what, std::function<bool()> trip) {
    auto failed = std::make_shared<bool>(false);
    return bench::Side{[&state, what, trip = std::move(trip), failed] {
        if (*failed || trip()) return;
        *failed = true;
        state.SkipWithError(what);
    }};
}

// Request beside `peer`, in alternating bursts of the case's argument.
void RunRequestBeside(benchmark::State& state, ServedConnection& connection, const bench::Side& peer) {
    bench::RunInterleaved(state, Trips(state, "request failed", [&] { return connection.Request(); }), peer,
                          static_cast<int>(state.range(0)), bench::RatioOf::OursOverPeer, kTailQuantile);
}

void BM_RequestVsPlainInterleaved(benchmark::State& state) {
    ServedConnection connection;
    if (!connection.IsConnected() || !connection.MeasureWire()) {
        state.SkipWithError("the connection's first request failed");
        return;
    }
    PlainPingPong plain(g_requestWireBytes, g_answerWireBytes);
    RunRequestBeside(state, connection, Trips(state, "plain round trip failed", [&] { return plain.RoundTrip(); }));
}

void BM_RequestVsKplInterleaved(benchmark::State& state) {
    ServedConnection connection;
    if (!connection.IsConnected()) {
        state.SkipWithError("connect failed");
        return;
    }
    RunRequestBeside(state, connection, Trips(state, "Kpl's request failed", [&] { return connection.KplRequest(); }));
}

BENCHMARK(BM_RequestVsPlainInterleaved)->Arg(kTripsPerBurst)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_RequestVsKplInterleaved)->Arg(kTripsPerBurst)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& reporter) {
        if (g_requestWireBytes > 0)
            std::printf("bytes each way: %zu out, %zu back\n", g_requestWireBytes, g_answerWireBytes);
        const std::string meaning = "Request time / the peer's per burst of " + std::to_string(kTripsPerBurst) +
                                    " round trips (VsPlain: plain TCP of the same bytes, target median <= 1.5x; "
                                    "VsKpl: Kpl's own request to the same server)";
        reporter.Interleaved().Print(meaning.c_str());
    });
}
