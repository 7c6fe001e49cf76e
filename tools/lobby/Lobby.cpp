// lobby: the lobby stand-in. It binds its window on the lobby link (and the
// lobby frame's class), starts the client as the lobby does, with the lobby's
// command line as its last argument, plays a script against it (see
// LobbyScript.h) and prints one stamped line for every message it receives
// and every action it takes (stamped in microseconds since its start; a
// "clock" line first gives that start on the steady clock, in microseconds,
// so the lines merge with other programs' records). It ends with the client's
// exit status, or 3 when an "on" of the script timed out.
//
//   lobby [--secrets FILE] [--handle H] [--dump DIR]
//         [--cmdline TEXT | --gid N --server ADDR --port N --room N --uid N
//          --table N --chair N --look N --title TEXT]
//         [--client-seconds S] --script FILE -- CLIENT [ARG...]
//
// After the script the client has S seconds (30 unless given) to end before
// it is stopped; 0 lets it run until its window closes, as a user's does.
// FILE holds [LOBBY] Key (the configuration folder's kpl.ini unless given)
// and is refused when others can read it. H is a random free handle unless
// given; "%H" in --cmdline stands for it. --dump writes each copy-data
// received to DIR/<n>-<command>.bin as it came.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frame/LobbyExchange.h"
#include "frame/LobbyKey.h"
#include "platform/Gbk.h"
#include "platform/LobbyLink.h"
#include "platform/LobbyPacket.h"
#include "platform/MessageQueue.h"
#include "platform/Paths.h"
#include "platform/PrivateFile.h"
#include "tools/lobby/LobbyScript.h"

// Passed to posix_spawn in main, so the client runs with this program's own environment.
extern char** environ;

namespace {

constexpr const char* kFrameClass = "ZereZezaFrame";
constexpr int kClientEndSeconds = 30;  // after the script, before the client is stopped
constexpr int kMaxClientSeconds = 24 * 3600;
// Also returned when another action stops the script, such as a "sign" before a request has come.
constexpr int kScriptFailedStatus = 3;

// Set before main runs. Print stamps each line relative to it, and main prints it as the "clock"
// line, so adding a line's stamp to that number gives its time on the steady clock.
const auto startTime = std::chrono::steady_clock::now();
// The receiving, reaping and script threads all print. Holding this over the stamp, the text and
// the newline keeps one line from landing inside another.
std::mutex printMutex;

// The attribute has the compiler check the arguments against the format, counting parameters from
// 1.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* format, ...) {
    // The stamp is taken before the lock, so it gives the moment the caller asked to print, not
    // when its turn came. Two threads' lines can therefore appear with stamps slightly out of
    // order.
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - startTime).count();
    std::lock_guard<std::mutex> lock(printMutex);
    std::printf("%10lld ", static_cast<long long>(us));
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    // Flushed per line, so that a program reading the output through a pipe sees the line at once
    // and little is lost if this one is killed.
    std::fflush(stdout);
}

std::string Utf8(const std::string& gbk) { return platform::GbkToUtf8(gbk); }

// Copies the bytes instead of casting the pointer, since a vector's data need not be aligned for
// T. Data shorter than T leaves the rest zero and longer data is cut, so a caller that must tell a
// short record from a zero one has to check the size first.
template <typename T>
T RecordAt(const std::vector<uint8_t>& data) {
    T record{};
    std::memcpy(&record, data.data(), std::min(sizeof record, data.size()));
    return record;
}

// For a post, id, wparam and lparam are the message's own. For copy-data, Receive replaces id with
// the command, and isCopyData tells which of the two number ranges id belongs to.
struct Received {
    bool isCopyData = false;
    uint32_t id = 0;  // the message, or the copy-data's command
    uint32_t wparam = 0;
    uint32_t lparam = 0;
};

// What has come from the client, for the script's "on" and "sign" to look
// at: the receiving thread adds, the script's thread reads.
class Inbox {
public:
    void Add(const Received& received) {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(received);
        // These two posts carry the client's window in wparam, and the latest one wins. Copy-data
        // is left out because its id is a command, which could equal a message number by chance.
        if (!received.isCopyData && (received.id == WM_LOBBY_GAME_WND || received.id == WM_LOBBY_MATCH_WND)) {
            clientWindow_ = received.wparam;
        }
        // Wakes the script's thread in WaitFor, which then looks at the new entry. WaitClientEnd
        // shares the condition but rechecks its own predicate.
        changed_.notify_all();
    }
    void SetClientEnded(int status) {
        std::lock_guard<std::mutex> lock(mutex_);
        clientStatus_ = status;
        changed_.notify_all();
    }
    // The first message `id` after `cursor` (which moves past it), waiting
    // until `deadline`.
    bool WaitFor(uint32_t id, size_t& cursor, std::chrono::steady_clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            for (; cursor < received_.size(); ++cursor) {
                if (received_[cursor].id == id) {
                    ++cursor;
                    return true;
                }
            }
            // A message may be added just as the wait times out. Giving up only when the cursor
            // has also reached the end lets the loop scan such an entry first.
            if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && cursor >= received_.size()) {
                return false;
            }
        }
    }
    // Searches backwards for the newest post with this id, whatever WaitFor's cursor has passed,
    // and removes nothing. Two calls with no newer post between them return the same one.
    std::optional<Received> Last(uint32_t id) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = received_.rbegin(); it != received_.rend(); ++it) {
            if (!it->isCopyData && it->id == id) return *it;
        }
        return std::nullopt;
    }
    // Zero until the client has posted its window.
    uint32_t ClientWindow() {
        std::lock_guard<std::mutex> lock(mutex_);
        return clientWindow_;
    }
    // Waits until the client ends, or until `deadline` when one is given.
    std::optional<int> WaitClientEnd(std::optional<std::chrono::steady_clock::time_point> deadline) {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto ended = [&] { return clientStatus_.has_value(); };
        if (deadline) {
            changed_.wait_until(lock, *deadline, ended);
        } else {
            changed_.wait(lock, ended);
        }
        return clientStatus_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Received> received_;   // guarded by mutex_
    uint32_t clientWindow_ = 0;        // guarded by mutex_
    std::optional<int> clientStatus_;  // guarded by mutex_
};

// An empty string, or a zero handle, means the option was not given.
struct Options {
    std::string secrets;
    // Zero is passed on to LobbyEndpoint::Open as it stands; main then asks the endpoint which
    // handle it got.
    uint32_t handle = 0;
    std::string dumpDir;
    std::string cmdline;  // UTF-8, "%H" for the handle
    std::map<std::string, std::string> fields;
    std::string script;
    int clientSeconds = kClientEndSeconds;  // 0: no limit
    std::vector<std::string> client;
};

// Each flag before "--" takes the next argument as its value, and what follows "--" is the client
// and its arguments. Returns false on an unknown flag, a flag without a value or a bad number, and
// main then prints the usage.
bool ReadOptions(int argc, char** argv, Options& options) {
    static const char* const kFieldFlags[] = {"gid",   "server", "port", "room", "uid",
                                              "table", "chair",  "look", "title"};
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc || flag.size() < 3 || flag.compare(0, 2, "--") != 0) return false;
        const std::string name = flag.substr(2), value = argv[++i];
        int64_t number = 0;
        if (name == "secrets") {
            options.secrets = value;
        } else if (name == "handle") {
            if (!lobby::ParseNumber(value, number) || !platform::IsLobbyHandle(static_cast<uint32_t>(number))) {
                return false;
            }
            options.handle = static_cast<uint32_t>(number);
        } else if (name == "dump") {
            // The slash is added here because Dump joins the folder and the file name directly.
            options.dumpDir = value + "/";
        } else if (name == "cmdline") {
            options.cmdline = value;
        } else if (name == "script") {
            options.script = value;
        } else if (name == "client-seconds") {
            if (!lobby::ParseNumber(value, number) || number < 0 || number > kMaxClientSeconds) return false;
            options.clientSeconds = static_cast<int>(number);
        } else if (std::find(std::begin(kFieldFlags), std::end(kFieldFlags), name) != std::end(kFieldFlags)) {
            options.fields[name] = value;
        } else {
            return false;
        }
    }
    // Steps over the "--" itself. Had the loop run to argc without finding one, the client list
    // stays empty and the check below refuses the command line.
    for (++i; i < argc; ++i) options.client.push_back(argv[i]);
    // A full command line and single fields exclude each other, because CommandLine would ignore
    // the fields once --cmdline is given.
    return !options.script.empty() && !options.client.empty() && (options.cmdline.empty() || options.fields.empty());
}

// The lobby's command line for the client, as GBK.
std::string CommandLine(const Options& options, uint32_t handle) {
    std::string text = options.cmdline;
    if (text.empty()) {
        // The fallbacks are literals, so GBK already.
        auto field = [&](const char* name, const char* fallback) {
            const auto found = options.fields.find(name);
            return found == options.fields.end() ? platform::GbkToUtf8(fallback) : found->second;
        };
        text = field("gid", "7") + "|" + field("server", "127.0.0.1") + "|" + field("room", "3") + "|%H|0|" +
               field("uid", "1001") + "|" + field("table", "5") + "|" + field("chair", "2") + "|" + field("look", "0") +
               "|0|" + field("title", "测试") + "|" + field("port", "31203");
    }
    // Replaces each "%H", wherever it stands in the text. The loop ends because the decimal digits
    // put in cannot form another "%H".
    for (size_t at; (at = text.find("%H")) != std::string::npos;) text.replace(at, 2, std::to_string(handle));
    return platform::Utf8ToGbk(text, platform::Unmappable::Question);
}

// Takes the script's fields from the finished command line, so that records built for "self",
// "enter" and the like agree with what the client was told, whether it came from --cmdline or from
// single fields.
lobby::ClientFields FieldsOf(const std::string& commandLine, uint32_t handle) {
    // Starts with one empty part, so parts.back() is valid from the first character on and two
    // bars in a row give an empty part.
    std::vector<std::string> parts(1);
    for (char c : commandLine) {
        if (c == '|') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    // A position beyond the end keeps the default of ClientFields. A part that is there but holds
    // no number gives 0, as atoi does.
    auto number = [&](size_t i, int fallback) { return i < parts.size() ? std::atoi(parts[i].c_str()) : fallback; };
    lobby::ClientFields fields;
    fields.gameId = number(0, fields.gameId);
    fields.roomId = number(2, fields.roomId);
    fields.userId = number(5, fields.userId);
    fields.tableNo = number(6, fields.tableNo);
    fields.chairNo = number(7, fields.chairNo);
    // Uses the handle actually bound, not the text at position 3, which a --cmdline may have
    // filled with something else.
    fields.lobbyWnd = handle;
    return fields;
}

// Prints a line for the copy-data itself, then a second one for the kinds decoded here: the two
// leave notices, which are read as they came, and the text, which has to be deciphered first.
void PrintCopyData(const CLobbyKey& key, const platform::LobbyCopyData& copy, uint32_t wparam) {
    Print("copy-data %u bytes %zu wparam %u sender %u", copy.dwData, copy.data.size(), wparam, copy.sender);
    if ((copy.dwData == LOBBY_CD_GAME_CLOSED || copy.dwData == LOBBY_CD_GAME_CLOSED_LOST) &&
        copy.data.size() >= sizeof(LobbyLeaveNotice)) {
        const auto notice = RecordAt<LobbyLeaveNotice>(copy.data);
        Print("  leave game-wnd %u user %d table %d chair %d version %d.%d look-on %d lost %d game %d room %d",
              notice.gameWnd, notice.userId, notice.tableNo, notice.chairNo, notice.requiredVersionMajor,
              notice.requiredVersionMinor, notice.isLookOn, notice.isLostDuringGame, notice.gameId, notice.roomId);
    } else if (copy.dwData == LOBBY_CD_TEXT) {
        std::vector<uint8_t> plain;
        if (!DecryptLobbyData(key, copy.data.data(), copy.data.size(), plain)) {
            Print("  text not deciphered");
            return;
        }
        auto record = RecordAt<LobbyTextRecord>(plain);
        // The bytes come from the client and may fill the field without a terminator, so one is
        // forced before the text is read as a C string.
        record.text[sizeof record.text - 1] = '\0';
        Print("  text game-wnd %u user %d game %d room %d kind %d text %s", record.gameWnd, record.userId,
              record.gameId, record.roomId, record.kind, Utf8(record.text).c_str());
    }
}

// The running count comes first in the name, so repeated commands do not overwrite each other
// within a run: a third copy-data with command 12 goes to 3-12.bin. A failed write is printed and
// the run goes on.
void Dump(const std::string& dir, int count, const platform::LobbyCopyData& copy) {
    if (dir.empty()) return;
    const std::string path = dir + std::to_string(count) + "-" + std::to_string(copy.dwData) + ".bin";
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(copy.data.data()), static_cast<std::streamsize>(copy.data.size()));
    if (!file) Print("dump to %s failed", path.c_str());
}

// The receiving thread: prints and answers everything the link brings.
void Receive(platform::MessageQueue& queue, const CLobbyKey& key, const std::string& dumpDir, Inbox& inbox) {
    int copies = 0;
    platform::Message message;
    // Ends when the queue yields something other than a message. main closes the queue before it
    // joins this thread.
    while (queue.Get(message) == platform::MessageQueue::GetResult::Message) {
        Received received;
        received.id = message.id;
        received.wparam = static_cast<uint32_t>(message.wparam);
        received.lparam = static_cast<uint32_t>(message.lparam);
        if (auto* copy = platform::PayloadAs<platform::LobbyCopyData>(message)) {
            PrintCopyData(key, *copy, received.wparam);
            Dump(dumpDir, ++copies, *copy);
            // Completed before inbox.Add, so the client's send has its answer by the time a
            // matching "on" lets the script take its next step. That step may itself send to the
            // client.
            copy->reply.Complete(1);
            received.isCopyData = true;
            received.id = copy->dwData;
        } else {
            // lparam is printed signed, so a posted -1 shows as -1 and not as 4294967295.
            Print("post %u wparam %u lparam %d", message.id, received.wparam, static_cast<int32_t>(received.lparam));
        }
        inbox.Add(received);
    }
}

// Follows the shell's convention for signals: a client ended by SIGTERM, which is 15, gives 143.
int ExitStatus(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return 1;
}

// Checked before anything is started. The regular-file test is needed because a directory can pass
// access with X_OK too.
bool IsRunnable(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Carries out the parsed actions one after another on main's thread. It learns what the client
// sent through the Inbox and acts on the client through the link.
class ScriptRunner {
public:
    ScriptRunner(const CLobbyKey& key, uint32_t handle, Inbox& inbox,
                 std::unique_ptr<platform::LobbyEndpoint>& endpoint)
        : key_(key), handle_(handle), inbox_(inbox), endpoint_(endpoint) {}

    // False when the script must stop.
    bool Run(const lobby::Action& action) {
        using lobby::ActionKind;
        switch (action.kind) {
            case ActionKind::On: {
                // The time runs from when this action starts, not from the action before it. A
                // message that came earlier but is still ahead of the cursor matches at once.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(action.timeoutMs);
                const bool isMatched = inbox_.WaitFor(action.number, cursor_, deadline);
                Print("act on %u: %s", action.number, isMatched ? "matched" : "timed out");
                return isMatched;
            }
            case ActionKind::Send:
            case ActionKind::SendPlain: return Send(action);
            case ActionKind::Sign: return Sign(action);
            case ActionKind::Post: {
                // Asked for at each post, since the client may have announced another window
                // meanwhile. The status is printed and the script goes on whatever it is.
                const uint32_t client = inbox_.ClientWindow();
                const auto status = platform::LobbyPost(handle_, client, action.number, action.wparam,
                                                        static_cast<int32_t>(action.lparam));
                Print("act post %u to %u: %s", action.number, client, platform::LobbySendStatusName(status));
                return true;
            }
            case ActionKind::Wait:
                Print("act wait %u", action.number);
                // Holds up the script alone. The receiving thread goes on answering and storing
                // messages, and a later "on" can still match them.
                std::this_thread::sleep_for(std::chrono::milliseconds(action.number));
                return true;
            case ActionKind::Exit:
                // Destroys the endpoint that main owns, which is why the runner holds a reference
                // to the pointer. main's own reset at the end then finds it empty and does
                // nothing.
                endpoint_.reset();
                Print("act exit: the lobby's windows are gone");
                return true;
        }
        return false;
    }

private:
    // What the client answered is printed, not judged: the script goes on.
    void SendCopyData(uint32_t target, uint32_t command, const std::vector<uint8_t>& bytes, const char* what) {
        // Starts at 0 so the printed line has a defined value even if the send brings no answer.
        intptr_t answer = 0;
        const auto status = platform::LobbySendCopyData(handle_, target, handle_, command, bytes, answer);
        Print("act %s %u to %u (%zu bytes): %s, answer %ld", what, command, target, bytes.size(),
              platform::LobbySendStatusName(status), static_cast<long>(answer));
    }

    // "send-plain" passes the bytes as they are, while "send" enciphers them with the key first.
    // What fails here is the enciphering, which stops the script; a failed delivery is just
    // printed.
    bool Send(const lobby::Action& action) {
        const uint32_t client = inbox_.ClientWindow();
        if (action.kind == lobby::ActionKind::SendPlain) {
            SendCopyData(client, action.number, action.data, "send-plain");
            return true;
        }
        std::vector<uint8_t> sealed;
        if (!EncryptLobbyData(key_, action.data.data(), action.data.size(), sealed)) {
            Print("act send %u: nothing to encipher", action.number);
            return false;
        }
        SendCopyData(client, action.number, sealed, "send");
        return true;
    }

    // Answers the newest signature request and does not wait for one, so a script puts an "on" for
    // the request before it. A second "sign" with no new request answers the same one again.
    bool Sign(const lobby::Action& action) {
        const std::optional<Received> request = inbox_.Last(WM_LOBBY_GET_SIGN);
        if (!request) {
            Print("act sign: no request has come");
            return false;
        }
        // Tested after the request is looked up, so "sign silent" also stops the script when no
        // request has come.
        if (action.isSilent) {
            Print("act sign silent: request %u left unanswered", request->lparam);
            return true;
        }
        LobbySignAnswer answer{};
        answer.userId = action.signUserId;
        // At most one byte less than the field is copied. The answer was zeroed above, so a
        // terminator remains after a signature that is too long.
        std::memcpy(answer.signature, action.signature.data(),
                    std::min(action.signature.size(), sizeof answer.signature - 1));
        // The request's lparam is returned as the id of the answer, and its wparam is the window
        // the answer goes to, rather than the inbox's client window.
        answer.requestId = request->lparam;
        std::vector<uint8_t> plain(sizeof answer), sealed;
        std::memcpy(plain.data(), &answer, sizeof answer);
        if (!EncryptLobbyData(key_, plain.data(), plain.size(), sealed)) return false;
        SendCopyData(request->wparam, LOBBY_CD_SIGN_REPLY, sealed, "sign");
        return true;
    }

    const CLobbyKey& key_;
    const uint32_t handle_;
    Inbox& inbox_;
    std::unique_ptr<platform::LobbyEndpoint>& endpoint_;
    // Kept across actions, so successive "on" lines match messages in the order they came and one
    // message cannot satisfy two of them.
    size_t cursor_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ReadOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: lobby [--secrets FILE] [--handle H] [--dump DIR] [--cmdline TEXT | --gid N --server ADDR "
                     "--port N --room N --uid N --table N --chair N --look N --title TEXT] [--client-seconds S] --script FILE -- "
                     "CLIENT "
                     "[ARG...]\n");
        return 2;
    }
    // The folder and the file name are joined directly, so ConfigDir has to end in a slash.
    const std::string secrets = options.secrets.empty() ? platform::ConfigDir() + "kpl.ini" : options.secrets;
    std::string contents;
    const platform::PrivateFileStatus status = platform::ReadPrivateFile(secrets, contents);
    // The text is read just for the status checked below. It is overwritten at once, and the key
    // is loaded through the path instead.
    contents.assign(contents.size(), '\0');
    if (status != platform::PrivateFileStatus::kOk) {
        std::fprintf(stderr, "lobby: %s refused: %s\n", secrets.c_str(), platform::PrivateFileStatusText(status));
        return 2;
    }
    CLobbyKey key;
    if (!key.Load(secrets)) {
        std::fprintf(stderr, "lobby: %s holds no [LOBBY] Key of 32 hex digits\n", secrets.c_str());
        return 2;
    }

    platform::MessageQueue queue;
    int window = 0;  // the target the link's messages name
    // Opened before the script is read and the client started, because both need the handle: the
    // client gets it in its command line, and the script's "self" stands for it.
    auto endpoint = platform::LobbyEndpoint::Open(queue, &window, options.handle, kFrameClass);
    if (endpoint == nullptr) {
        std::fprintf(stderr, "lobby: cannot bind the lobby window\n");
        return 2;
    }
    const uint32_t handle = endpoint->Handle();
    const std::string commandLine = CommandLine(options, handle);
    std::vector<lobby::Action> actions;
    std::string error;
    // The whole script is parsed, payloads included, before the client starts, so a bad line ends
    // the run with status 2 and no client to stop.
    if (!lobby::ReadScript(options.script, FieldsOf(commandLine, handle), actions, error)) {
        std::fprintf(stderr, "lobby: %s\n", error.c_str());
        return 2;
    }
    if (!IsRunnable(options.client.front())) {
        std::fprintf(stderr, "lobby: %s is no executable file\n", options.client.front().c_str());
        return 2;
    }

    Inbox inbox;
    // Runs before the client is started, so its first message finds a reader. From here on a
    // return must close the queue and join this thread, since destroying a joinable std::thread
    // ends the program.
    std::thread receiver([&] { Receive(queue, key, options.dumpDir, inbox); });
    std::vector<std::string> args = options.client;
    args.push_back(commandLine);
    std::vector<char*> argvOut;
    // The pointers lead into the strings of args, so args must not grow or change until
    // posix_spawn has returned. The closing null marks the end of the list, as for exec.
    for (std::string& arg : args) argvOut.push_back(arg.data());
    argvOut.push_back(nullptr);
    const auto startUs = std::chrono::duration_cast<std::chrono::microseconds>(startTime.time_since_epoch());
    Print("clock %lld", static_cast<long long>(startUs.count()));
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the name is the same path that IsRunnable tested. It
    // returns the error number itself and does not set errno.
    const int spawnError = posix_spawn(&pid, argvOut.front(), nullptr, nullptr, argvOut.data(), environ);
    if (spawnError != 0) {
        Print("start %s failed: %s", args.front().c_str(), std::strerror(spawnError));
        queue.Close();
        receiver.join();
        return 2;
    }
    Print("start %s pid %d handle %u cmdline %s", args.front().c_str(), static_cast<int>(pid), handle,
          Utf8(commandLine).c_str());
    // The one place that waits for the client's process. A thread of its own lets the client's end
    // be printed when it happens, even in the middle of the script, and passes the status to main
    // through the inbox.
    std::thread reaper([&] {
        int waitStatus = 0;
        while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {}
        Print("client ended, status %d", ExitStatus(waitStatus));
        inbox.SetClientEnded(ExitStatus(waitStatus));
    });

    bool isScriptDone = true;
    ScriptRunner runner(key, handle, inbox, endpoint);
    for (const lobby::Action& action : actions) {
        // The first action to return false ends the script, but not the client, which still gets
        // its time to end below.
        if (!runner.Run(action)) {
            Print("script stopped at line %d: %s", action.line, action.text.c_str());
            isScriptDone = false;
            break;
        }
    }
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // Counted from the end of the script, not from the start of the client. Zero leaves the
    // deadline empty, and WaitClientEnd then waits without limit.
    if (options.clientSeconds != 0) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.clientSeconds);
    auto end = inbox.WaitClientEnd(deadline);
    if (!end) {
        Print("client still running after %d s: stopped", options.clientSeconds);
        kill(pid, SIGTERM);
        // Waits for the reaper's report, so the status returned is that of the stopped client: 143
        // if SIGTERM ended it, or its own exit status if it handled the signal.
        end = inbox.WaitClientEnd(std::nullopt);
    }
    reaper.join();
    // The endpoint goes first, as it feeds the queue. Closing the queue then ends Receive's loop,
    // without which the join would not return.
    endpoint.reset();
    queue.Close();
    receiver.join();
    return isScriptDone ? *end : kScriptFailedStatus;
}
