// The way of one server notification into the client, beside a plain relay
// of the same bytes: a loopback server pushes one notification at a time
// (64 or 1,424 body bytes) and the time from its send to the handler on the
// main loop is taken.
//  - ours: the Kpl socket's worker, the communication thread's queue, the
//    main window's loop (null window backend), the window's dispatch under
//    the engine lock, the notification handler;
//  - the peer: a reader thread splitting the same stream at the length
//    fields, a second thread, each handing on through a queue signalled by an
//    eventfd, and the main thread polling the last eventfd.
// The two ways alternate, one notification each; medians, p99 and their
// ratio print. Last, the time from spawning `frame-lab run` (against the
// loopback table server, on SDL's dummy driver) to its first presented frame,
// the line the main window logs, over a few starts.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/KplBench.h"
#include "engine/RecordingMusicModule.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/GameNotifyHandler.h"
#include "frame/MainWnd.h"
#include "kpl/KplByteBuffer.h"
#include "kpl/KplEndian.h"
#include "kpl/KplFrame.h"
#include "kpl/KplPackets.h"
#include "kpl/KplSocket.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Font.h"
#include "platform/LobbyLink.h"
#include "platform/Sync.h"
#include "platform/WindowNull.h"
#include "tools/testserver/LoopbackListener.h"

namespace {

extern "C" char** environ;

const uint8_t kKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr int kNotifications = 2000;  // per size and side
constexpr uint32_t kBenchWindowHandle = 77;

void NoDelay(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t put = send(fd, p, n, MSG_NOSIGNAL);
        if (put <= 0) return false;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

// The notifications as frames on the wire, one per entry.
std::vector<std::vector<uint8_t>> Frames(int bodyBytes, int count) {
    std::vector<uint8_t> body(static_cast<size_t>(bodyBytes), 0x5a);
    KplFrameWriter writer;
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < count; ++i) {
        CKplByteBuffer encoded, composed, out;
        KplEncodeMessage(KplMessage(211000 + i % 100, body.data(), bodyBytes), kKey, 128, KPL_CIPHER_AES, 0, encoded);
        KplComposePackets(encoded, composed, KPL_MAX_PIECE_SIZE);
        writer.WriteFragments(composed.GetData(), composed.GetSize(), writer.NextMessageId(), KPL_FRAG_MESSAGE, 0, true,
                              out);
        frames.emplace_back(out.GetData(), out.GetData() + out.GetSize());
    }
    return frames;
}

// A loopback server with one client: after the greeting (when it expects
// one) it sends the next notification each time the receiver asks, noting
// when it sent it.
class PushServer {
public:
    PushServer(const std::vector<std::vector<uint8_t>>& frames, bool readsGreeting) : frames_(frames) {
        thread_ = std::thread([this, readsGreeting] { Serve(readsGreeting); });
    }
    ~PushServer() {
        isDone_.store(true);
        ask_.Set();
        listener_.Close();
        thread_.join();
    }
    int Port() const { return listener_.Port(); }
    // Asks for the next notification.
    void Ask() { ask_.Set(); }
    uint64_t SentNs() const { return sentNs_.load(); }

private:
    void Serve(bool readsGreeting) {
        const int fd = listener_.Accept();
        if (fd < 0) return;
        NoDelay(fd);
        if (readsGreeting) {
            uint8_t head[25];
            size_t got = 0;
            while (got < sizeof head) {
                const ssize_t n = recv(fd, head + got, sizeof head - got, 0);
                if (n <= 0) break;
                got += static_cast<size_t>(n);
            }
        }
        for (size_t next = 0; !isDone_.load(); ++next) {
            ask_.Wait(platform::kWaitForever);
            if (isDone_.load()) break;
            const std::vector<uint8_t>& frame = frames_[next % frames_.size()];
            sentNs_.store(platform::MonotonicNs());
            if (!WriteAll(fd, frame.data(), frame.size())) break;
        }
        close(fd);
    }

    const std::vector<std::vector<uint8_t>>& frames_;
    kpl_test::LoopbackListener listener_;
    platform::Event ask_{platform::Event::Reset::Auto};
    std::atomic<bool> isDone_{false};
    std::atomic<uint64_t> sentNs_{0};
    std::thread thread_;
};

struct Samples {
    std::vector<double> ns;
    double Quantile(double q) {
        if (ns.empty()) return 0;
        std::sort(ns.begin(), ns.end());
        return ns[std::min(ns.size() - 1, static_cast<size_t>(q * static_cast<double>(ns.size())))];
    }
};
std::map<int, Samples> g_ours, g_peer;  // by body size

// ---- ours ----

class Recorder final : public CGameNotifyHandler {
public:
    using CGameNotifyHandler::CGameNotifyHandler;
    void OnNotify(uint32_t, const uint8_t*, size_t) override { ++count; }
    void RecordLastNotify(uint32_t, const uint8_t*, size_t) override {}
    int count = 0;
};

class BenchWnd final : public CGameFrameWnd {
public:
    using CGameFrameWnd::CGameFrameWnd;

protected:
    std::unique_ptr<EngineModule> CreateMusicModule() override { return std::make_unique<RecordingMusicModule>(); }
};

class BenchApp final : public CGameApp {
public:
    BenchApp() : CGameApp("trvk", 31203, 21, 0) {}
    int GetChairCount() override { return 4; }
    // The dispatch checks deliveries against its id; the traffic itself runs
    // on a plain Kpl socket, which needs no settings file.
    CGameConnection* GetConnection() override { return &connection; }
    CGameNotifyHandler* GetNotifyHandler() override { return &recorder; }
    CGameConnection connection;
    Recorder recorder{*this};

protected:
    CGameCommThread::Options CommThreadOptions() override {
        CGameCommThread::Options options;
        options.output = WaitDialogOutput::kMemoryOnly;
        options.makeGlyphs = [] { return platform::CreateStubGlyphSource(); };
        return options;
    }
};

// Our way, set up once: server, socket, communication thread, main window.
class OursPipeline {
public:
    explicit OursPipeline(const std::vector<std::vector<uint8_t>>& frames)
        : server_(frames, true), loop_(std::make_unique<platform::NullWindowBackend>(), queue_) {
        if (!app_.StartCommThread()) return;
        const char greeting[21] = "ABCDEFGHIJKLMNOPQRST";
        if (!socket_.Connect("127.0.0.1", server_.Port(), 10, nullptr, GetCommThread()->Queue(), KPL_MODE_CLIENT,
                             greeting, 21, 0, 0)) {
            return;
        }
        app_.connection.SetId(socket_.GetId());
        auto wnd = std::make_unique<BenchWnd>(loop_);
        wnd->Create("bench", 0, 0, {});
        wnd->InitEngine(std::make_unique<PanelObject>());
        app_.SetFrameWnd(std::move(wnd));
        // No lobby link here: any handle tells the thread the window is there.
        app_.NotifyLobbyGameWnd(kBenchWindowHandle);
        isReady_ = true;
    }
    ~OursPipeline() {
        socket_.Stop();
        app_.StopCommThread();
        app_.SetFrameWnd(nullptr);  // the window goes before its loop
    }
    bool IsReady() const { return isReady_; }

    // One notification from the server's send to the handler, in ns.
    double Take() {
        const int before = app_.recorder.count;
        server_.Ask();
        while (app_.recorder.count == before) loop_.RunOnce(platform::EventLoop::Wait::WhenIdle);
        return static_cast<double>(platform::MonotonicNs() - server_.SentNs());
    }

private:
    PushServer server_;
    platform::MessageQueue queue_;
    platform::EventLoop loop_;
    CKplSocket socket_{kKey, 128, KPL_CIPHER_AES, 0, 1, KPL_MAX_PIECE_SIZE};
    BenchApp app_;
    bool isReady_ = false;
};

// ---- the peer ----

// A deque handed between two threads, its reader woken by an eventfd.
class SignalledQueue {
public:
    SignalledQueue() : fd_(eventfd(0, EFD_CLOEXEC)) {}
    ~SignalledQueue() { close(fd_); }
    void Push(std::vector<uint8_t> item) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            items_.push_back(std::move(item));
        }
        const uint64_t one = 1;
        (void)write(fd_, &one, sizeof one);
    }
    // Waits until an item is there (or `stop` is set and the fd signalled).
    bool Pop(std::vector<uint8_t>& out, const std::atomic<bool>& stop) {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!items_.empty()) {
                    out = std::move(items_.front());
                    items_.pop_front();
                    return true;
                }
            }
            if (stop.load()) return false;
            pollfd p{fd_, POLLIN, 0};
            poll(&p, 1, -1);
            uint64_t value = 0;
            (void)read(fd_, &value, sizeof value);
        }
    }
    void Wake() {
        const uint64_t one = 1;
        (void)write(fd_, &one, sizeof one);
    }

private:
    int fd_;
    std::mutex mutex_;
    std::deque<std::vector<uint8_t>> items_;
};

// The plain way: a reader thread splitting the stream, a relay thread, the
// handler on the calling thread.
class PlainPipeline {
public:
    explicit PlainPipeline(const std::vector<std::vector<uint8_t>>& frames) : server_(frames, false) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        NoDelay(fd_);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sin.sin_port = htons(static_cast<uint16_t>(server_.Port()));
        connect(fd_, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
        reader_ = std::thread([this] { Read(); });
        relay_ = std::thread([this] {
            std::vector<uint8_t> item;
            while (first_.Pop(item, stop_)) second_.Push(std::move(item));
            second_.Wake();
        });
    }
    ~PlainPipeline() {
        shutdown(fd_, SHUT_RDWR);
        reader_.join();
        relay_.join();
        close(fd_);
    }

    // One notification from the server's send to the handler, in ns; below
    // 0 when the stream ended.
    double Take() {
        server_.Ask();
        std::vector<uint8_t> item;
        if (!second_.Pop(item, stop_)) return -1;
        benchmark::DoNotOptimize(item.data());
        return static_cast<double>(platform::MonotonicNs() - server_.SentNs());
    }

private:
    void Read() {
        std::vector<uint8_t> buffer, chunk(65536);
        size_t pos = 0;
        for (;;) {
            const ssize_t got = recv(fd_, chunk.data(), chunk.size(), 0);
            if (got <= 0) break;
            buffer.insert(buffer.end(), chunk.data(), chunk.data() + got);
            while (buffer.size() - pos >= 4) {
                const size_t n = static_cast<size_t>(KplLoadI32(buffer.data() + pos)) + 4;
                if (buffer.size() - pos < n) break;
                first_.Push(std::vector<uint8_t>(buffer.begin() + static_cast<long>(pos),
                                                 buffer.begin() + static_cast<long>(pos + n)));
                pos += n;
            }
            if (pos == buffer.size()) {
                buffer.clear();
                pos = 0;
            }
        }
        stop_.store(true);
        first_.Wake();
    }

    PushServer server_;
    int fd_ = -1;
    SignalledQueue first_, second_;
    std::atomic<bool> stop_{false};
    std::thread reader_, relay_;
};

// One notification on each way per iteration, the first of the two taking
// turns, so that a load which comes and goes weighs on both alike.
void BM_SendToHandler(benchmark::State& state) {
    const int bodyBytes = static_cast<int>(state.range(0));
    const auto frames = Frames(bodyBytes, 64);
    OursPipeline ours(frames);
    PlainPipeline plain(frames);
    if (!ours.IsReady()) {
        state.SkipWithError("our pipeline did not start");
        return;
    }
    Samples& oursNs = g_ours[bodyBytes];
    Samples& plainNs = g_peer[bodyBytes];
    bool isOursFirst = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == isOursFirst) {
                oursNs.ns.push_back(ours.Take());
                continue;
            }
            const double ns = plain.Take();
            if (ns < 0) {
                state.SkipWithError("the plain stream ended");
                return;
            }
            plainNs.ns.push_back(ns);
        }
        isOursFirst = !isOursFirst;
    }
}

BENCHMARK(BM_SendToHandler)->Arg(64)->Arg(1424)->Iterations(kNotifications)->UseRealTime();

// ---- start-up ----

bool WriteFile(const std::string& path, const std::string& text, mode_t mode) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return chmod(path.c_str(), mode) == 0;
}

pid_t Spawn(const std::vector<std::string>& args, int outFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool FileHas(const std::string& path, const char* text) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::string all;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) all.append(chunk, n);
    std::fclose(f);
    return all.find(text) != std::string::npos;
}

// Milliseconds from the spawn to the logged first frame; below 0 on failure.
double StartToFirstFrameMs(const std::string& work, int run) {
    const std::string program = work + "/program" + std::to_string(run) + "/";
    mkdir(program.c_str(), 0700);
    const std::string out = work + "/server" + std::to_string(run) + ".out";
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t server = Spawn({TRVK_TABLESERVER_PATH, "--script", work + "/server.tss"}, outFd);
    close(outFd);
    int port = 0;
    for (int i = 0; i < 2000 && port == 0; ++i) {
        if (FILE* f = std::fopen(out.c_str(), "r")) {
            if (std::fscanf(f, "listening 127.0.0.1:%d", &port) != 1) port = 0;
            std::fclose(f);
        }
        if (port == 0) usleep(1000);
    }
    if (server < 0 || port == 0) return -1;
    setenv("FRAME_LAB_HOME", program.c_str(), 1);
    const std::string cmdline = "1|127.0.0.1|3|900|0|42|5|2|0|0|bench|" + std::to_string(port);
    const uint64_t start = platform::MonotonicNs();
    const pid_t client = Spawn({TRVK_FRAME_LAB_PATH, "run", cmdline}, -1);
    double ms = -1;
    for (int i = 0; i < 20000 && client >= 0; ++i) {
        // The daily log beside the engine's run log: any of them may hold it.
        bool isPresented = false;
        DIR* dir = opendir(program.c_str());
        for (dirent* e = dir != nullptr ? readdir(dir) : nullptr; e != nullptr && !isPresented; e = readdir(dir)) {
            const std::string name = e->d_name;
            isPresented = name.ends_with(".log") && FileHas(program + name, "first frame presented");
        }
        if (dir != nullptr) closedir(dir);
        if (isPresented) {
            ms = static_cast<double>(platform::MonotonicNs() - start) / 1e6;
            break;
        }
        usleep(200);
    }
    // With no lobby the client ends at its next lobby watch; the server with it.
    int status = 0;
    if (client >= 0) waitpid(client, &status, 0);
    waitpid(server, &status, 0);
    return ms;
}

void ReportStartUp() {
    char folder[] = "/tmp/notify-relay-start-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    const std::string work = folder;
    const std::string config = work + "/config";
    mkdir(config.c_str(), 0700);
    mkdir((config + "/trvk").c_str(), 0700);
    mkdir((work + "/platform").c_str(), 0700);
    const bool isWritten =
        WriteFile(config + "/trvk/kpl.ini",
                  "[KPL]\nKeyRow2=000102030405060708090a0b0c0d0e0f\nGreeting=ABCDEFGHIJKLMNOPQRST\n", 0600) &&
        WriteFile(config + "/trvk/wkrn.ini", "[SYSTEM]\nExePath=" + work + "/platform/ZereZeza.exe\n", 0600) &&
        WriteFile(work + "/platform/ZereZeza.ini", "[PROXY]\nNeed=0\n", 0600) &&
        WriteFile(work + "/server.tss", "# the default answers\n", 0600);
    if (!isWritten) return;
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", work.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    unsetenv("DISPLAY");
    Samples starts;
    for (int run = 0; run < 7; ++run) {
        const double ms = StartToFirstFrameMs(work, run);
        if (ms >= 0) starts.ns.push_back(ms);
    }
    if (starts.ns.empty()) {
        std::printf("start-up: no run reached its first frame\n");
        return;
    }
    std::printf("start-up, spawn to first presented frame (%zu runs): median %.0f ms, max %.0f ms (goal <= 300 ms)\n",
                starts.ns.size(), starts.Quantile(0.5), starts.Quantile(1.0));
}

}  // namespace

int main(int argc, char** argv) {
    // The windows' lobby endpoints go to a folder of this run.
    char folder[] = "/tmp/notify-relay-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    platform::SetLobbyLinkDirOverride(std::string(folder) + "/link/");
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter&) {
        for (int size : {64, 1424}) {
            Samples& ours = g_ours[size];
            Samples& peer = g_peer[size];
            const double oMedian = ours.Quantile(0.5), oP99 = ours.Quantile(0.99);
            const double pMedian = peer.Quantile(0.5), pP99 = peer.Quantile(0.99);
            std::printf(
                "%d-byte notification, send to handler: ours median %.1f us p99 %.1f us; plain relay median %.1f us "
                "p99 %.1f us\n",
                size, oMedian / 1e3, oP99 / 1e3, pMedian / 1e3, pP99 / 1e3);
            if (pMedian > 0)
                std::printf("  ratio (ours / plain): median %.2fx, p99 %.2fx (target: median <= 1.25x)\n",
                            oMedian / pMedian, pP99 > 0 ? oP99 / pP99 : 0.0);
        }
        ReportStartUp();
    });
}
