#pragma once
// The lobby link, in place of window messages between processes (PostMessage,
// SendMessageTimeout with WM_COPYDATA, IsWindow, FindWindow) between the game
// client and the lobby program of the same user.
//
// A window handle h is the Unix seqpacket socket "w<h>" in the link folder,
// $XDG_RUNTIME_DIR/velmora/, else /tmp/velmora-<uid>/. The folder is made
// with mode 0700 and used only while it is a real folder of this user with
// mode 0700, so no other user can reach an endpoint or plant one. A window
// class is the symbolic link "class-<name>" to its window's "w<h>".
//
// One connection per message (LobbyPacket.h): connect, send one packet, for
// copy-data wait for the ack, close. An endpoint's receive thread takes
// connections one at a time in accept order, so one sender's messages arrive
// in the order sent. A connection from another user is closed unread; so is
// a packet the parser refuses. Every refusal writes one log line.
//
// Window handles cross the link as 32-bit values; wparam and lparam are
// pointer-sized in the process and carried as 32 bits (lparam sign-extended).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/MessageQueue.h"

namespace platform {

inline constexpr uint32_t kLobbyCopyDataMessage = 0x004A;  // WM_COPYDATA
inline constexpr int kLobbySendTimeoutMs = 5000;

// The link folder, ending with '/'; empty restores the default (tests).
std::string LobbyLinkDir();
void SetLobbyLinkDirOverride(const std::string& dir);

// Where refusal lines go (any thread; the sink may be called from receive
// threads). Null restores the default, standard error.
using LobbyLogSink = std::function<void(const std::string& line)>;
void SetLobbyLogSink(LobbyLogSink sink);

// The answer to one copy-data. The handler calls Complete with its result;
// a reply dropped unanswered answers 0, as default processing would. The ack
// leaves when the reply is completed or dropped, so after the handler.
class LobbyReply {
public:
    struct Connection;  // the open connection the ack goes back on
    explicit LobbyReply(std::shared_ptr<Connection> connection);
    ~LobbyReply();
    LobbyReply(LobbyReply&&) noexcept = default;
    LobbyReply& operator=(LobbyReply&&) = delete;
    LobbyReply(const LobbyReply&) = delete;
    LobbyReply& operator=(const LobbyReply&) = delete;

    // Any thread, once; later calls are ignored.
    void Complete(intptr_t result);

private:
    std::shared_ptr<Connection> connection_;
};

// The payload of a received copy-data (message kLobbyCopyDataMessage, wparam
// the sender's wparam, usually its window handle).
struct LobbyCopyData {
    uint32_t sender = 0;
    uint32_t dwData = 0;
    std::vector<uint8_t> data;
    LobbyReply reply;
};

// A bound window handle with its receive thread. Messages for it are posted
// to `queue` with `target` as the message target: posts as (message, wparam,
// lparam) without payload, copy-data as kLobbyCopyDataMessage with a
// LobbyCopyData payload. The queue and target are not owned; the queue must
// outlive the endpoint. Destroying the endpoint stops its thread and removes
// its socket (and class link) when they are still its own.
class LobbyEndpoint {
public:
    // Binds w<handle>, or a random free handle when `handle` is 0 (picking
    // again while one is taken), and when `className` is not empty the class
    // link to it. Null, with one log line, when the folder is refused, the
    // handle or class is held by a live window, or the socket cannot be made.
    static std::unique_ptr<LobbyEndpoint> Open(MessageQueue& queue, void* target, uint32_t handle = 0,
                                               std::string_view className = {});
    ~LobbyEndpoint();
    LobbyEndpoint(const LobbyEndpoint&) = delete;
    LobbyEndpoint& operator=(const LobbyEndpoint&) = delete;

    uint32_t Handle() const { return handle_; }

    // Test hook: the user id whose connections are accepted (this process's
    // own by default). Any thread.
    void SetExpectedPeerUidForTest(uint32_t uid) { expectedUid_.store(uid); }

private:
    LobbyEndpoint(MessageQueue& queue, void* target, uint32_t handle, int listenFd, int wakeFd);
    void Run();
    void Serve(int connectionFd);
    void Refuse(const std::string& why);

    MessageQueue& queue_;
    void* target_;  // not owned
    const uint32_t handle_;
    const int listenFd_;
    const int wakeFd_;
    std::string socketPath_;
    uint64_t socketInode_ = 0;  // to tell our socket from a later one of the same name
    std::string classPath_;     // empty without a class
    std::atomic<uint32_t> expectedUid_;
    std::vector<uint8_t> buffer_;  // receive thread only
    std::thread thread_;
};

enum class LobbySendStatus {
    Delivered,
    BadTarget,      // not a window handle
    FolderRefused,  // the link folder is missing, foreign or open to others
    NoEndpoint,     // no live window with that handle
    PeerNotUser,    // the endpoint belongs to another user
    Busy,           // the endpoint's backlog is full (posts never wait)
    SendFailed,
    TimedOut,  // copy-data: no ack before the deadline
    Dropped,   // copy-data: the receiver closed the connection unanswered
    BadAck,    // copy-data: the answer was no ack of this message
};

const char* LobbySendStatusName(LobbySendStatus status);

// Any thread. Never blocks; Delivered once the packet is queued at the
// endpoint.
[[nodiscard]] LobbySendStatus LobbyPost(uint32_t sender, uint32_t target, uint32_t message, uintptr_t wparam,
                                        intptr_t lparam);

// Any thread. Blocks until the receiver's handler answered (its result in
// `result`) or `timeoutMs` of real time has passed: the wait is on the
// socket, so it cannot follow a manual clock.
[[nodiscard]] LobbySendStatus LobbySendCopyData(uint32_t sender, uint32_t target, uintptr_t wparam, uint32_t dwData,
                                                std::span<const uint8_t> data, intptr_t& result,
                                                int timeoutMs = kLobbySendTimeoutMs);

// Any thread. True when a live window of this user holds the handle.
bool LobbyIsWindow(uint32_t handle);

// Any thread. The handle of the live window of the class, 0 when none.
uint32_t LobbyFindWindow(std::string_view className);

}  // namespace platform
