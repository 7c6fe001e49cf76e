// The round trip of CGameConnection::Request (a 108-byte enter-game body,
// a 1,096-byte answer) against the in-process loopback table server, beside
// a plain TCP ping-pong of the same byte counts each way; medians and p99 of
// single round trips, and their ratio. The core adds a table look-up and the
// statistics to Kpl's request; the table server decodes, records and encodes
// on its side, which the plain peer does not.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/KplBench.h"
#include "bench/TcpPingPong.h"
#include "frame/GameConnection.h"
#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "tools/tableserver/TableServer.h"

namespace {

const uint8_t kKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr const char kGreeting[] = "ABCDEFGHIJKLMNOPQRST";
constexpr int kBodyBytes = 108;
constexpr int kAnswerBytes = 1096;

tcp_bench::Samples g_coreTrip, g_kplTrip, g_plainTrip;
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

// Kpl's own request on the same connection and server: what the core adds
// is the difference to the connection's round trip.
bool g_isKplOnly = false;

void BM_ConnectionRequestRoundTrip(benchmark::State& state) {
    tableserver::TableServer server(kKey, kGreeting, {});
    server.SetReply(REQ_ENTER_GAME, {210200, std::string(kAnswerBytes, '\x5a'), 0});
    const std::string settings = WriteSettings();
    platform::MessageQueue queue;
    CGameConnection connection;
    connection.SetSettingsPath(settings);
    connection.UseBuiltInKey();
    connection.SetOwnerThread(&queue);
    int proxyFailed = 0;
    if (!connection.Connect("", "127.0.0.1", server.Port(), proxyFailed)) {
        state.SkipWithError("connect failed");
        return;
    }
    const uint8_t body[kBodyBytes] = {};
    const KplMessage request(REQ_ENTER_GAME, body, kBodyBytes);
    KplEnvelope wanted;
    wanted.responseWanted = 1;
    const auto once = [&] {
        if (g_isKplOnly) {
            KplMessage response;
            int timedOut = 0;
            CKplSocket& socket = connection;
            return socket.Request(wanted, request, response, timedOut, 30000, 0, 0, 1, nullptr, 0) == 1 &&
                   response.bodyLength == kAnswerBytes;
        }
        std::string text;
        int length = kBodyBytes, result = 0;
        CGameConnection::Reply reply;
        return connection.Request(text, REQ_ENTER_GAME, length, body, result, reply, kWaitReply) &&
               length == kAnswerBytes;
    };
    // One request first gives the byte counts the plain ping-pong moves.
    const size_t before = server.Wire().Received().size();
    if (!once()) {
        state.SkipWithError("request failed");
        return;
    }
    g_requestWireBytes = server.Wire().Received().size() - before;
    g_answerWireBytes = 0;
    for (const kpl_test::Frame& f : server.Wire().Frames(1, 210200, std::string(kAnswerBytes, '\x5a')))
        g_answerWireBytes += f.size();
    for (auto _ : state) {
        const uint64_t start = platform::MonotonicNs();
        if (!once()) {
            state.SkipWithError("request failed");
            break;
        }
        (g_isKplOnly ? g_kplTrip : g_coreTrip).ns.push_back(static_cast<double>(platform::MonotonicNs() - start));
    }
    connection.Disconnect();
    std::remove(settings.c_str());
}

void BM_PlainPingPong(benchmark::State& state) {
    const size_t in = g_requestWireBytes, out = g_answerWireBytes;
    if (in == 0 || out == 0) {
        state.SkipWithError("the connection's round trip did not run");
        return;
    }
    tcp_bench::Peer peer([in, out](int fd) {
        std::vector<uint8_t> request(in), answer(out);
        while (tcp_bench::ReadExactly(fd, request.data(), in))
            if (!tcp_bench::WriteAll(fd, answer.data(), out)) return;
    });
    const int fd = tcp_bench::PlainConnect(peer.Port());
    std::vector<uint8_t> request(in), answer(out);
    for (auto _ : state) {
        const uint64_t start = platform::MonotonicNs();
        tcp_bench::WriteAll(fd, request.data(), in);
        tcp_bench::ReadExactly(fd, answer.data(), out);
        g_plainTrip.ns.push_back(static_cast<double>(platform::MonotonicNs() - start));
    }
    close(fd);
}

void BM_KplRequestRoundTrip(benchmark::State& state) {
    g_isKplOnly = true;
    g_requestWireBytes = g_answerWireBytes = 0;
    BM_ConnectionRequestRoundTrip(state);
    g_isKplOnly = false;
}

BENCHMARK(BM_KplRequestRoundTrip)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_ConnectionRequestRoundTrip)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_PlainPingPong)->Iterations(20000)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter&) {
        const double cMedian = g_coreTrip.Quantile(0.5), cP99 = g_coreTrip.Quantile(0.99);
        const double pMedian = g_plainTrip.Quantile(0.5), pP99 = g_plainTrip.Quantile(0.99);
        const double kMedian = g_kplTrip.Quantile(0.5);
        std::printf("bytes each way: %zu out, %zu back\n", g_requestWireBytes, g_answerWireBytes);
        std::printf("round trip: Request median %.1f us p99 %.1f us; plain median %.1f us p99 %.1f us\n", cMedian / 1e3,
                    cP99 / 1e3, pMedian / 1e3, pP99 / 1e3);
        if (pMedian > 0 && pP99 > 0)
            std::printf("round trip ratio (Request / plain): median %.2fx, p99 %.2fx (target: median <= 1.5x)\n",
                        cMedian / pMedian, cP99 / pP99);
        if (kMedian > 0)
            std::printf("Kpl's own request to the same server: median %.1f us; Request / Kpl median %.2fx\n",
                        kMedian / 1e3, cMedian / kMedian);
    });
}
