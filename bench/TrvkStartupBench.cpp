// The game client's start and its table layout, beside the project's
// targets (no library does this work, so there is no peer to run beside it):
// - the real client started by the lobby stand-in against the table server
//   (fixture secrets, SDL's dummy driver), from the lobby's start to the
//   first presented frame of the waiting table (the test hooks' waiting
//   snapshot; the hold keeps the client there while its RSS is read);
// - the whole view's OnLayout at 1920 x 1080 with the table seated and the
//   start prompt shown, as a share of the object module's 15 ms interval.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "bench/KplBench.h"
#include "bench/TrvkViewRig.h"
#include "game/TrvkApp.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkTableView.h"
#include "tests/engine/tools/ZentrixLabRig.h"
#include "tests/fixtures/TempDir.h"
#include "tests/game/CardImages.h"

// Two measurements share one main. Google Benchmark repeats OnLayout on a seated view, and once
// that figure is printed MeasureStarts runs whole processes. Each start gets a fresh work
// directory; OneStart spawns the table server, reads its port from its output, passes that port to
// the lobby, and follows the lobby's output to the client's pid and then to its waiting phase.
// That order is fixed, since each step needs a value printed by the one before. The printed
// medians cover the starts that gave a figure.
extern char** environ;

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr double kObjectIntervalNs = 15e6;
constexpr int kStarts = 5;

// Seats four users with no connection involved: the own chair is 2, so the own user is 3002, named
// bot2.
class SeatedApp final : public CTrvkApp {
public:
    SeatedApp() {
        chairNo_ = 2;
        for (int chair = 0; chair < 4; ++chair) {
            ChairUser(chair).userId = 3000 + chair;
            std::snprintf(ChairUser(chair).userName, sizeof ChairUser(chair).userName, "bot%d", chair);
        }
    }
};

// Keeps a reference, so the application must outlive the view. TrvkViewRig declares app before the
// rig whose scene takes the view, and members are destroyed in reverse order.
class SeatedView final : public CTrvkTableView {
public:
    explicit SeatedView(CGameApp& app) : app_(app) {}

protected:
    CGameApp* App() override { return &app_; }

private:
    CGameApp& app_;
};

struct LaidTable : TrvkViewRig<SeatedApp> {
    LaidTable() : TrvkViewRig(kW, kH, [](SeatedApp& a) { return std::make_unique<SeatedView>(a); }) {
        view->RefreshPlayerBoards();
        view->ShowStartButton();
        rig.Wait(20);
    }
};

void BM_ViewLayout(benchmark::State& state) {
    // Static, so the table is built on the first call and shared by the repetitions, outside the
    // timed loop.
    static LaidTable t;
    for (auto _ : state) {
        t.view->OnLayout();
        benchmark::DoNotOptimize(t.view->Board(0));
    }
}

BENCHMARK(BM_ViewLayout)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Returns the child's pid, or -1 when it could not be started. args[0] must be a path, because
// posix_spawn does not search PATH. A negative outFd leaves the child's output where the parent's
// goes.
pid_t Spawn(const std::vector<std::string>& args, int outFd, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // These arrays only point into args and env, so env must be complete before the first pointer
    // is taken: growing it later could move its strings.
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        posix_spawn_file_actions_adddup2(&actions, outFd, 2);
    }
    pid_t pid = -1;
    // posix_spawn returns an error number, and pid is unspecified after a failure, hence the reset
    // to -1.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Lines from a pipe until `match` is found (or the pipe ends).
bool ReadUntil(FILE* in, const std::regex& match, std::smatch& found, std::string& line) {
    // A line longer than 4095 characters arrives in pieces, and each piece is searched by itself.
    // Lines passed over are gone, so successive calls must look for things in the order they are
    // printed.
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
        // The match holds iterators into this string, so the caller owns it and must copy a
        // capture out before the next call overwrites it.
        line = buffer;
        if (std::regex_search(line, found, match)) return true;
    }
    return false;
}

// Resident memory in kB from /proc, or -1 when the process is gone or has no such entry: "VmRSS:
// 51200 kB" gives 51200.
long RssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = -1;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            break;
        }
        // Drops the rest of the line, so the next word read is again a key.
        status.ignore(4096, '\n');
    }
    return value;
}

// The -1 means not measured; MeasureStarts keeps only figures above 0.
struct StartFigures {
    double ms = -1;
    long rssKb = -1;
};

StartFigures OneStart(const std::string& work) {
    StartFigures figures;
    const std::string secrets = work + "/config/trvk/kpl.ini";
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + work + "/config", "XDG_RUNTIME_DIR=" + work,
                                          "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                          "TRVK_SNAPSHOT=" + work + "/snap", "TRVK_SNAPSHOT_HOLD=" + work + "/hold"};
    int serverPipe[2], lobbyPipe[2];
    if (pipe(serverPipe) != 0 || pipe(lobbyPipe) != 0) return figures;
    const pid_t server = Spawn({TRVK_TABLESERVER_PATH, "--secrets", secrets, "--game", "trvk", "--bots", "3", "--seed",
                                "1", "--port", "0", "--room", "3", "--table", "5", "--chair", "2"},
                               serverPipe[1], env);
    // The parent must drop its copy of the write end, or the pipe would not end when the server
    // exits early and ReadUntil would wait for ever.
    close(serverPipe[1]);
    FILE* serverOut = fdopen(serverPipe[0], "r");
    std::smatch m;
    std::string line;
    if (server < 0 || !ReadUntil(serverOut, std::regex(R"(listening 127\.0\.0\.1:(\d+))"), m, line)) return figures;
    const std::string port = m[1].str();
    // Started once the server listens, so the server's own start is not counted, while spawning
    // the lobby is.
    const auto start = std::chrono::steady_clock::now();
    const pid_t lobby = Spawn({TRVK_LOBBY_PATH, "--secrets", secrets, "--client-seconds", "0", "--gid", "7",
                               "--server", "127.0.0.1", "--port", port, "--room", "3", "--uid", "2001", "--table", "5",
                               "--chair", "2", "--title", "bench", "--script", work + "/lobby.script", "--",
                               TRVK_CLIENT_PATH},
                              lobbyPipe[1], env);
    close(lobbyPipe[1]);
    FILE* lobbyOut = fdopen(lobbyPipe[0], "r");
    pid_t client = -1;
    if (ReadUntil(lobbyOut, std::regex(R"(start \S+ pid (\d+))"), m, line)) client = std::stoi(m[1].str());
    // Reading goes on after the pid line. The time is taken before RssKb, which keeps the reading
    // of /proc out of it.
    if (client > 0 && ReadUntil(lobbyOut, std::regex(R"(^phase \d\d waiting)"), m, line)) {
        figures.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        figures.rssKb = RssKb(client);
    }
    // Release the holds to come, then end the client by its id (by force
    // when a later hold keeps it from closing); the lobby and server follow.
    std::ofstream(work + "/hold") << std::string(64, '\n');
    if (client > 0) {
        kill(client, SIGTERM);
        // Signal 0 only asks whether the process exists. The client was started by the lobby and
        // is no child of this process, so waitpid cannot be used; 50 checks 20 ms apart allow it
        // about a second.
        for (int i = 0; i < 50 && kill(client, 0) == 0; ++i) usleep(20000);
        if (kill(client, 0) == 0) kill(client, SIGKILL);
    }
    // Both are direct children, so each is waited for; that reaps it and keeps it from running on
    // into the next start.
    for (pid_t pid : {lobby, server}) {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::fclose(lobbyOut);
    std::fclose(serverOut);
    return figures;
}

void MeasureStarts() {
    std::vector<double> ms;
    std::vector<long> rss;
    for (int i = 0; i < kStarts; ++i) {
        testing_support::TempDir dir;
        const std::string work = dir.Path();
        std::filesystem::create_directories(work + "config/trvk");
        std::filesystem::create_directories(work + "snap");
        std::ofstream(work + "config/trvk/kpl.ini")
            << "[KPL]\nKeyRow2=000102030405060708090a0b0c0d0e0f\nGreeting=ABCDEFGHIJKLMNOPQRST\n"
               "[LOBBY]\nKey=2b7e151628aed2a6abf7158809cf4f3c\n";
        std::filesystem::permissions(work + "config/trvk/kpl.ini",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        std::ofstream(work + "lobby.script")
            << "on 37125 30000\nsend 1 enter player 2001 2 player 1000 0 player 1001 1 player 1003 3\n";
        // The hold is a named pipe, made before any process is told its path. Without it the start
        // is skipped.
        if (mkfifo((work + "hold").c_str(), 0600) != 0) continue;
        // The directory's path ends in a slash, as the joins above rely on; it is cut here because
        // OneStart adds its own.
        const StartFigures f = OneStart(work.substr(0, work.size() - 1));
        if (f.ms > 0) ms.push_back(f.ms);
        if (f.rssKb > 0) rss.push_back(f.rssKb);
    }
    if (ms.empty()) {
        std::printf("client start: not measured (no waiting table reached)\n");
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::sort(rss.begin(), rss.end());
    // The upper middle of the sorted values: index 2 of five, and also index 2 of four. The empty
    // case has already returned, so the index exists.
    std::printf("client start to the first presented frame of the waiting table: median %.1f ms of %zu (target 300 ms)\n",
                ms[ms.size() / 2], ms.size());
    // Checked separately, as a start can give a time but no memory figure. The kB are divided by
    // 1024 for MB.
    if (!rss.empty())
        std::printf("RSS at the table: median %.1f MB (target 100 MB)\n", rss[rss.size() / 2] / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& r) {
        // The slash belongs to the name, since Google Benchmark appends "/repeats:5" to a
        // benchmark with repetitions.
        const double layout = r.Ns("BM_ViewLayout/");
        if (layout > 0) {
            // A layout of 3 ms is 3,000,000 ns, and 100 * 3e6 / 15e6 prints 20 %.
            std::printf("OnLayout of the whole view at 1920 x 1080: %.2f %% of the 15 ms object interval (target 20 %%)\n",
                        100 * layout / kObjectIntervalNs);
        }
        MeasureStarts();
    });
}
