// Live sockets on loopback, each beside plain TCP doing the same bytes:
//  - the round trip of CKplSocket::Request (the 144-byte fixture request and
//    a 144-byte answer) beside a blocking TCP_NODELAY ping-pong of 144 bytes,
//    in alternating bursts of single round trips; the median of the
//    per-burst time ratios with their range, and the p99 of single round
//    trips over the whole run with its ratio;
//  - notifications of 1,424 and 11,492 bytes pushed back to back by the
//    peer and delivered to the owner queue, beside a plain client that reads
//    the same stream and splits it at the length fields, in alternating
//    bursts; the median of the per-burst rate ratios and their spread.
// The peers are our own threads with blocking POSIX sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/KplBench.h"
#include "bench/TcpPingPong.h"
#include "kpl/KplByteBuffer.h"
#include "kpl/KplEndian.h"
#include "kpl/KplFrame.h"
#include "kpl/KplPackets.h"
#include "kpl/KplSocket.h"
#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "platform/Sync.h"

namespace {

const uint8_t kKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr int kFrameBytes = 144;
constexpr int kNotificationsPerBurst = 64;

using tcp_bench::NoDelay;
using tcp_bench::Peer;
using tcp_bench::PlainConnect;
using tcp_bench::ReadExactly;
using tcp_bench::Samples;
using tcp_bench::WriteAll;

// The encoded "OK" answer with result 0: one 88-byte piece.
CKplByteBuffer& AnswerPiece() {
    static CKplByteBuffer* piece = [] {
        auto* p = new CKplByteBuffer;
        KplEncodeMessage(KplMessage(0, "OK", 2), kKey, 128, KPL_CIPHER_AES, 0, *p);
        return p;
    }();
    return *piece;
}

// Round trips per burst, the cases' argument: short enough (about a
// millisecond) that a burst of each side sees the same load, long enough
// that one round trip kept waiting for a core does not decide its burst.
constexpr int kTripsPerBurst = 32;

// The peer of the Kpl socket: after the greeting, each 144-byte request
// frame gets the encoded "OK" answer to its message id.
void ServeKplAnswers(int fd) {
    uint8_t greeting[25];
    if (!ReadExactly(fd, greeting, sizeof greeting)) return;
    uint8_t frame[kFrameBytes];
    int32_t sequence = 0;
    CKplByteBuffer out;
    while (ReadExactly(fd, frame, sizeof frame)) {
        KplFragmentHeader h;
        h.type = KPL_FRAG_RESPONSE;
        h.sequence = ++sequence;
        h.messageId = KplLoadI32(frame + 4 + 24);
        h.fragmentNumber = 1;
        h.lastFlag = 1;
        out.Truncate(0);
        KplWriteFrame(h, AnswerPiece().GetData(), AnswerPiece().GetSize(), true, out);
        if (!WriteAll(fd, out.GetData(), out.GetSize())) return;
    }
}

// CKplSocket::Request beside a plain ping-pong of 144 bytes, each on its own
// loopback peer, in alternating bursts; a failed round trip ends the run.
void BM_RequestRoundTripInterleaved(benchmark::State& state) {
    Peer kplPeer(ServeKplAnswers);
    Peer plainPeer([](int fd) {
        uint8_t frame[kFrameBytes];
        while (ReadExactly(fd, frame, sizeof frame))
            if (!WriteAll(fd, frame, sizeof frame)) return;
    });
    platform::MessageQueue queue;
    CKplSocket socket(kKey, 128, KPL_CIPHER_AES, 0, 1, KPL_MAX_PIECE_SIZE);
    const char greeting[21] = "ABCDEFGHIJKLMNOPQRST";
    if (!socket.Connect("127.0.0.1", kplPeer.Port(), 10, nullptr, &queue, KPL_MODE_CLIENT, greeting, 21, 0, 0)) {
        state.SkipWithError("connect failed");
        return;
    }
    const int fd = PlainConnect(plainPeer.Port());
    const KplMessage request(201001, nullptr, 0);
    KplEnvelope wanted;
    wanted.responseWanted = 1;
    uint8_t frame[kFrameBytes] = {};
    bool failed = false;
    const bench::Side ours{[&] {
        if (failed) return;
        KplMessage response;
        int timedOut = 0;
        if (socket.Request(wanted, request, response, timedOut, 2000, 0, 0, 1, nullptr, 0)) return;
        failed = true;
        state.SkipWithError("request failed");
    }};
    const bench::Side peer{[&] {
        if (failed) return;
        if (WriteAll(fd, frame, sizeof frame) && ReadExactly(fd, frame, sizeof frame)) return;
        failed = true;
        state.SkipWithError("plain round trip failed");
    }};
    bench::RunInterleaved(state, ours, peer, static_cast<int>(state.range(0)), bench::RatioOf::OursOverPeer, 0.99);
    close(fd);
    socket.Stop();
}

// One burst of notifications of the body size, as frames on the wire.
std::vector<uint8_t> Burst(int bodyBytes) {
    std::vector<uint8_t> body(static_cast<size_t>(bodyBytes), 0x5a);
    KplFrameWriter writer;
    CKplByteBuffer all;
    for (int i = 0; i < kNotificationsPerBurst; ++i) {
        CKplByteBuffer encoded, composed;
        KplEncodeMessage(KplMessage(30000 + i, body.data(), bodyBytes), kKey, 128, KPL_CIPHER_AES, 0, encoded);
        KplComposePackets(encoded, composed, KPL_MAX_PIECE_SIZE);
        writer.WriteFragments(composed.GetData(), composed.GetSize(), writer.NextMessageId(), KPL_FRAG_MESSAGE, 0, true,
                              all);
    }
    return std::vector<uint8_t>(all.GetData(), all.GetData() + all.GetSize());
}

// The Kpl side: each request frame (no response wanted) after the greeting
// asks the peer for one burst, which the socket delivers to the owner queue.
class KplNotificationClient {
public:
    explicit KplNotificationClient(const std::vector<uint8_t>& burst)
        : peer_([&burst](int fd) {
              uint8_t head[25];
              if (!ReadExactly(fd, head, sizeof head)) return;
              uint8_t frame[kFrameBytes];
              while (ReadExactly(fd, frame, sizeof frame))
                  if (!WriteAll(fd, burst.data(), burst.size())) return;
          }) {
        const char greeting[21] = "ABCDEFGHIJKLMNOPQRST";
        isConnected_ =
            socket_.Connect("127.0.0.1", peer_.Port(), 10, nullptr, &queue_, KPL_MODE_CLIENT, greeting, 21, 0, 0) != 0;
    }
    ~KplNotificationClient() { socket_.Stop(); }
    bool IsConnected() const { return isConnected_; }

    // False when the request failed or a notification did not come.
    bool TakeBurst() {
        const KplMessage request(201001, nullptr, 0);
        const KplEnvelope notWanted;
        KplMessage response;
        int timedOut = 0;
        if (!socket_.Request(notWanted, request, response, timedOut, 0, 0, 0, 1, nullptr, 0)) return false;
        for (int delivered = 0; delivered < kNotificationsPerBurst; ++delivered) {
            platform::Message m;
            if (queue_.Get(m, platform::DeadlineAfterMs(2000)) != platform::MessageQueue::GetResult::Message)
                return false;
            auto* d = platform::PayloadAs<KplDelivery>(m);
            benchmark::DoNotOptimize(d);
        }
        return true;
    }

private:
    Peer peer_;
    platform::MessageQueue queue_;
    CKplSocket socket_{kKey, 128, KPL_CIPHER_AES, 0, 1, KPL_MAX_PIECE_SIZE};
    bool isConnected_ = false;
};

// The plain side: each byte sent asks the peer for one burst, which is read
// and split at the length fields.
class PlainSplitClient {
public:
    explicit PlainSplitClient(const std::vector<uint8_t>& burst)
        : peer_([&burst](int fd) {
              uint8_t go;
              while (ReadExactly(fd, &go, 1))
                  if (!WriteAll(fd, burst.data(), burst.size())) return;
          }),
          fd_(PlainConnect(peer_.Port())),
          chunk_(65536) {}
    ~PlainSplitClient() { close(fd_); }

    bool TakeBurst() {
        const uint8_t go = 1;
        if (!WriteAll(fd_, &go, 1)) return false;
        int messages = 0;
        size_t pos = 0;
        buffer_.clear();
        while (messages < kNotificationsPerBurst) {
            const ssize_t got = recv(fd_, chunk_.data(), chunk_.size(), 0);
            if (got <= 0) return false;
            buffer_.insert(buffer_.end(), chunk_.data(), chunk_.data() + got);
            // A frame with the last flag ends a message.
            while (buffer_.size() - pos >= 4) {
                const size_t n = static_cast<size_t>(KplLoadI32(buffer_.data() + pos)) + 4;
                if (buffer_.size() - pos < n) break;
                messages += KplLoadI32(buffer_.data() + pos + 4 + 32) != 0;
                pos += n;
            }
        }
        return true;
    }

private:
    Peer peer_;
    int fd_;
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> chunk_;
};

// Rate ratios of ours to the peer (the peer's time over ours), one per pair
// of bursts run back to back, so that a load which comes and goes on the
// shared machine weighs on both alike; summarised by their median and spread.
class BurstRatios {
public:
    void Add(double oursNs, double peerNs) {
        ratios_.ns.push_back(oursNs > 0 ? peerNs / oursNs : 0);
        oursNs_ += oursNs;
        peerNs_ += peerNs;
    }
    size_t Count() const { return ratios_.ns.size(); }
    double Quantile(double q) { return ratios_.Quantile(q); }
    double MeanOursNs() const { return Count() == 0 ? 0 : oursNs_ / static_cast<double>(Count()); }
    double MeanPeerNs() const { return Count() == 0 ? 0 : peerNs_ / static_cast<double>(Count()); }

private:
    Samples ratios_;  // not times here but ratios, peer time over ours
    double oursNs_ = 0;
    double peerNs_ = 0;
};
std::map<int, BurstRatios> g_notificationRatios;  // by body size

// Notifications as a rate ratio to the plain splitter: each iteration takes
// one burst from each, the first of the two taking turns.
void BM_Notifications(benchmark::State& state) {
    const int bodyBytes = static_cast<int>(state.range(0));
    const std::vector<uint8_t> burst = Burst(bodyBytes);
    KplNotificationClient kpl(burst);
    PlainSplitClient plain(burst);
    if (!kpl.IsConnected()) {
        state.SkipWithError("connect failed");
        return;
    }
    BurstRatios& ratios = g_notificationRatios[bodyBytes];
    ratios = BurstRatios{};
    bool isKplFirst = true;
    for (auto _ : state) {
        uint64_t kplNs = 0, plainNs = 0;
        for (int side = 0; side < 2; ++side) {
            const bool isKpl = (side == 0) == isKplFirst;
            const uint64_t start = platform::MonotonicNs();
            if (!(isKpl ? kpl.TakeBurst() : plain.TakeBurst())) {
                state.SkipWithError("delivery stalled");
                return;
            }
            (isKpl ? kplNs : plainNs) = platform::MonotonicNs() - start;
        }
        isKplFirst = !isKplFirst;
        ratios.Add(static_cast<double>(kplNs), static_cast<double>(plainNs));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2 * kNotificationsPerBurst);
}

BENCHMARK(BM_RequestRoundTripInterleaved)->Arg(kTripsPerBurst)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Notifications)->Arg(1424)->Arg(11492)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& reporter) {
        const std::string meaning = "Kpl request time / plain ping-pong's per burst of " +
                                    std::to_string(kTripsPerBurst) + " round trips (target: median <= 1.5x)";
        reporter.Interleaved().Print(meaning.c_str());
        for (auto& [size, ratios] : g_notificationRatios) {
            if (ratios.Count() == 0) continue;
            std::printf(
                "notifications of %d bytes, %zu interleaved bursts: Kpl %.0f/s, plain %.0f/s; rate ratio "
                "(Kpl / plain) median %.2f, range %.2f-%.2f, middle half %.2f-%.2f (target >= 0.67)\n",
                size, ratios.Count(), kNotificationsPerBurst * 1e9 / ratios.MeanOursNs(),
                kNotificationsPerBurst * 1e9 / ratios.MeanPeerNs(), ratios.Quantile(0.5), ratios.Quantile(0),
                ratios.Quantile(1), ratios.Quantile(0.25), ratios.Quantile(0.75));
        }
    });
}
