/*
 * Carries window messages between processes of one user over local packet sockets. In the link
 * folder a socket file stands for a window handle and a symbolic link for a window class.
 * LobbyEndpoint::Open claims these names and starts a thread, whose Run takes one connection at a
 * time while Serve checks the peer and posts its packet to the MessageQueue. Senders connect anew
 * for each message: LobbyPost closes at once, LobbySendCopyData waits on the same connection for
 * an ack. That ack comes from the LobbyReply travelling with the queued payload, which keeps the
 * connection open until then.
 */
#include "platform/LobbyLink.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/LobbyPacket.h"

namespace platform {
namespace {

// How long an accepted connection may take to deliver its packet. The
// receive thread serves one connection at a time (that keeps each sender's
// order), so a peer that connects and stays silent must not hold it longer.
constexpr int kPacketWaitMs = 1000;
// Limits the bind loop in Open. A named handle needs at most two rounds, the second after a stale
// socket was removed.
constexpr int kRandomHandleTries = 32;
// With "class-" in front a link's file name stays within 70 bytes.
constexpr size_t kMaxClassNameBytes = 64;

std::mutex settingsMutex;
std::string dirOverride;                      // guarded by settingsMutex
// Shared so that a Log call in progress keeps its sink alive while SetLobbyLogSink puts another in
// place.
std::shared_ptr<const LobbyLogSink> logSink;  // guarded by settingsMutex

// One counter for all senders in the process. The ack repeats the number, which ties it to its
// request.
std::atomic<uint32_t> nextSequence{1};

// Copies the sink pointer under the lock and calls it after release, so a sink may itself use the
// settings functions without a deadlock. Without a sink the line goes to stderr.
void Log(const std::string& line) {
    std::shared_ptr<const LobbyLogSink> sink;
    {
        std::lock_guard<std::mutex> lock(settingsMutex);
        sink = logSink;
    }
    if (sink && *sink) {
        (*sink)(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

// The one spelling of a handle, used both as the socket's file name and as the text of a class
// link; LinkedHandle parses it back.
std::string HandleName(uint32_t handle) { return "w" + std::to_string(handle); }

// Checks (and with `create`, first makes) the link folder: it must be a real
// folder, not a link, of this user, with mode 0700. One log line on refusal.
bool CheckFolder(const std::string& dir, bool create) {
    // Also turns away "/" alone. `dir` must end in "/", since the next step drops its last byte
    // without looking; LobbyLinkDir sees to that.
    if (dir.size() < 2 || dir.front() != '/') {
        Log("lobby link: no usable link folder");
        return false;
    }
    const std::string bare = dir.substr(0, dir.size() - 1);  // lstat on "x/" would follow a link
    // An existing entry is no error here: the tests below decide whether it can be used.
    if (create && mkdir(bare.c_str(), 0700) != 0 && errno != EEXIST) {
        Log("lobby link: cannot make folder " + bare + ": " + std::strerror(errno));
        return false;
    }
    struct stat info {};
    // Senders pass `create` as false, and a missing folder is then not logged: it may just mean
    // that no endpoint has been opened yet.
    if (lstat(bare.c_str(), &info) != 0) {
        if (create) Log("lobby link: folder " + bare + " refused: " + std::strerror(errno));
        return false;
    }
    std::string why;
    if (S_ISLNK(info.st_mode)) {
        why = "a symbolic link";
    } else if (!S_ISDIR(info.st_mode)) {
        why = "not a folder";
    } else if (info.st_uid != geteuid()) {
        why = "owned by uid " + std::to_string(info.st_uid);
    } else if ((info.st_mode & 07777) != 0700) {
        // The mask takes in the sticky and set-id bits, so a folder with mode 1700 is refused too.
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        why = std::string("mode ") + mode + ", not 0700";
    }
    if (why.empty()) return true;
    Log("lobby link: folder " + bare + " refused: " + why);
    return false;
}

// The path must leave room for a closing zero byte, which the memset supplies: with Linux's
// 108-byte sun_path, 107 bytes is the longest that fits. False means too long; nothing is cut, as
// a shortened path would name another socket.
bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// The kernel records these credentials when the peer connects or listens, so they do not depend on
// what a packet claims. On failure `uid` keeps the caller's value.
bool PeerUid(int fd, uint32_t& uid) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    uid = credentials.uid;
    return true;
}

// A connected socket to the endpoint at `path`, or -1 with the reason. The
// connect never waits: a full backlog is Busy. The listener must belong to
// this user, so a socket somebody else managed to plant is never written to.
int ConnectTo(const std::string& path, LobbySendStatus& status) {
    sockaddr_un address{};
    if (!FillAddress(path, address)) {
        status = LobbySendStatus::NoEndpoint;
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        status = LobbySendStatus::SendFailed;
        return -1;
    }
    int rc;
    do {
        rc = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // EAGAIN means that a listener exists but its backlog is full. Other errors, such as a
        // missing file or a socket file whose process has died, count as NoEndpoint. IsLive builds
        // on this difference. errno is read before close can change it.
        status = errno == EAGAIN ? LobbySendStatus::Busy : LobbySendStatus::NoEndpoint;
        close(fd);
        return -1;
    }
    uint32_t uid = 0;
    if (!PeerUid(fd, uid) || uid != geteuid()) {
        status = LobbySendStatus::PeerNotUser;
        close(fd);
        return -1;
    }
    // Means no more than connected at this point; the senders overwrite it with the result of
    // SendPacket.
    status = LobbySendStatus::Delivered;
    return fd;
}

// Checks the folder again for each connection, so a folder replaced or opened up since the last
// message is noticed. A folder that does not exist also comes back as FolderRefused.
int ConnectToHandle(uint32_t target, LobbySendStatus& status) {
    if (!IsLobbyHandle(target)) {
        status = LobbySendStatus::BadTarget;
        return -1;
    }
    const std::string dir = LobbyLinkDir();
    if (!CheckFolder(dir, false)) {
        status = LobbySendStatus::FolderRefused;
        return -1;
    }
    return ConnectTo(dir + HandleName(target), status);
}

// The socket type keeps packet boundaries, so one send is one packet and there is no rest to send
// later. MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE could end the
// process.
LobbySendStatus SendPacket(int fd, const std::vector<uint8_t>& packet) {
    ssize_t sent;
    do {
        sent = send(fd, packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) return errno == EAGAIN ? LobbySendStatus::Busy : LobbySendStatus::SendFailed;
    return static_cast<size_t>(sent) == packet.size() ? LobbySendStatus::Delivered : LobbySendStatus::SendFailed;
}

// A head for a new message, numbered with this process's next sequence.
LobbyHead OutgoingHead(LobbyKind kind, uint32_t sender, uint32_t target, uint32_t message, uintptr_t wparam) {
    LobbyHead head;
    head.kind = kind;
    head.sender = sender;
    head.target = target;
    head.message = message;
    // The wire carries 32 bits, so the upper half of a 64-bit wparam is dropped.
    head.wparam = static_cast<uint32_t>(wparam);
    head.sequence = nextSequence.fetch_add(1);
    return head;
}

// The name becomes part of a path in the link folder, so "/" must not get through; the allowed set
// leaves it out.
bool IsClassName(std::string_view name) {
    if (name.empty() || name.size() > kMaxClassNameBytes || name.front() == '.') return false;
    for (char c : name) {
        const bool isPlain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                             c == '-' || c == '.';
        if (!isPlain) return false;
    }
    return true;
}

// The handle a class link names ("w<decimal>"), 0 when it names none.
uint32_t LinkedHandle(const std::string& linkPath) {
    char text[32];
    const ssize_t n = readlink(linkPath.c_str(), text, sizeof text);
    // "w" plus one to ten digits, since the largest 32-bit value has ten. A failed readlink
    // returns -1 and ends here too. readlink writes no closing zero, so `n` is the only length to
    // go by.
    if (n < 2 || n > 11 || text[0] != 'w') return 0;
    // 64 bits hold even "w9999999999" without overflow, so the range test at the end sees the true
    // number.
    uint64_t value = 0;
    for (ssize_t i = 1; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    return value <= UINT32_MAX && IsLobbyHandle(static_cast<uint32_t>(value)) ? static_cast<uint32_t>(value) : 0;
}

// Everything but NoEndpoint counts as live, a busy or foreign listener included, because Open
// deletes a name when this returns false. The probe connects and closes without sending; Serve
// drops such a connection quietly.
bool IsLive(const std::string& path) {
    LobbySendStatus status;
    const int fd = ConnectTo(path, status);
    if (fd >= 0) close(fd);
    return status != LobbySendStatus::NoEndpoint;
}

// Starts from 0 and relies on IsLobbyHandle refusing it, or the loop would not run. A failed or
// short getrandom sets the value back to 0 for another round. The mask keeps the top bit clear, so
// the handle stays positive as a signed 32-bit number.
uint32_t RandomHandle() {
    uint32_t value = 0;
    while (!IsLobbyHandle(value)) {
        if (getrandom(&value, sizeof value, 0) != sizeof value) value = 0;
        value &= 0x7FFFFFFFu;
    }
    return value;
}

// Uses lstat, so a link put in the socket's place gives the link's own inode and not that of its
// target.
std::optional<uint64_t> InodeOf(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<uint64_t>(info.st_ino);
}

}  // namespace

// The receiving side of one copy-data exchange. It owns the socket and closes it when the last
// reference goes; the ack is prepared from the request, so answering later needs nothing but the
// result.
struct LobbyReply::Connection {
    Connection(int fd_, const LobbyHead& request) : fd(fd_) {
        ack.kind = LobbyKind::Ack;
        ack.sender = request.target;
        // Falls back to the endpoint's own handle when the request names no valid sender, so the
        // field still holds a handle.
        ack.target = IsLobbyHandle(request.sender) ? request.sender : request.target;
        ack.message = request.message;
        ack.sequence = request.sequence;
    }
    ~Connection() { close(fd); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The first answer wins and later ones are ignored, which lets LobbyReply's destructor call
    // this whether or not Complete ran. The result travels as 32 bits: -1 goes out as 0xFFFFFFFF
    // and is widened back to -1 by LobbySendCopyData.
    void Answer(intptr_t result) {
        std::lock_guard<std::mutex> lock(mutex);
        if (isAnswered) return;
        isAnswered = true;
        ack.lparam = static_cast<uint32_t>(static_cast<int32_t>(result));
        // The sender may have given up at its deadline; nothing to do then.
        (void)SendPacket(fd, EncodeLobbyPacket(ack));
    }

    const int fd;
    std::mutex mutex;
    LobbyHead ack;            // guarded by mutex
    bool isAnswered = false;  // guarded by mutex
};

LobbyReply::LobbyReply(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

// A reply destroyed without Complete answers 0, so the sender need not wait until its deadline.
LobbyReply::~LobbyReply() {
    if (connection_) connection_->Answer(0);
}

void LobbyReply::Complete(intptr_t result) {
    if (connection_) connection_->Answer(result);
}

// Tries the override, then XDG_RUNTIME_DIR if it is an absolute path, then a folder in /tmp. The
// result ends in "/" each time, because callers append file names directly: "/run/user/1000"
// becomes "/run/user/1000/velmora/".
std::string LobbyLinkDir() {
    {
        std::lock_guard<std::mutex> lock(settingsMutex);
        if (!dirOverride.empty()) return dirOverride;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        std::string dir = runtime;
        if (dir.back() != '/') dir.push_back('/');
        return dir + "velmora/";
    }
    // The uid keeps users apart in the shared /tmp. Others can create names there, so the owner
    // and mode tests in CheckFolder matter most for this choice.
    return "/tmp/velmora-" + std::to_string(geteuid()) + "/";
}

// An empty string removes the override. Endpoints already open keep the paths they were bound to.
void SetLobbyLinkDirOverride(const std::string& dir) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    dirOverride = dir;
    if (!dirOverride.empty() && dirOverride.back() != '/') dirOverride.push_back('/');
}

// An empty function is stored as a null pointer, which sends Log back to stderr.
void SetLobbyLogSink(LobbyLogSink sink) {
    auto shared = sink ? std::make_shared<const LobbyLogSink>(std::move(sink)) : nullptr;
    std::lock_guard<std::mutex> lock(settingsMutex);
    logSink = std::move(shared);
}

const char* LobbySendStatusName(LobbySendStatus status) {
    switch (status) {
        case LobbySendStatus::Delivered: return "delivered";
        case LobbySendStatus::BadTarget: return "not a window handle";
        case LobbySendStatus::FolderRefused: return "link folder refused";
        case LobbySendStatus::NoEndpoint: return "no such window";
        case LobbySendStatus::PeerNotUser: return "window of another user";
        case LobbySendStatus::Busy: return "busy";
        case LobbySendStatus::SendFailed: return "send failed";
        case LobbySendStatus::TimedOut: return "timed out";
        case LobbySendStatus::Dropped: return "dropped unanswered";
        case LobbySendStatus::BadAck: return "bad ack";
    }
    return "unknown";
}

// Claims the names in a fixed order: folder, socket, class link, and the thread last. Handle 0
// asks for a random one. Each failure logs a line, gives back what was claimed so far and returns
// null. The endpoint keeps a reference to `queue`, which must outlive it.
std::unique_ptr<LobbyEndpoint> LobbyEndpoint::Open(MessageQueue& queue, void* target, uint32_t handle,
                                                   std::string_view className) {
    const std::string dir = LobbyLinkDir();
    if (handle != 0 && !IsLobbyHandle(handle)) {
        Log("lobby link: " + std::to_string(handle) + " is no window handle");
        return nullptr;
    }
    if (!className.empty() && !IsClassName(className)) {
        Log("lobby link: refused class name");
        return nullptr;
    }
    if (!CheckFolder(dir, true)) return nullptr;

    const int listenFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (listenFd < 0) {
        Log(std::string("lobby link: no socket: ") + std::strerror(errno));
        return nullptr;
    }
    uint32_t bound = 0;
    bool isStaleCleared = false;
    // A random handle that is already taken leads to another draw and leaves the existing socket
    // alone; only a named handle may remove a stale one.
    for (int tries = 0; bound == 0 && tries < kRandomHandleTries; ++tries) {
        const uint32_t candidate = handle != 0 ? handle : RandomHandle();
        const std::string path = dir + HandleName(candidate);
        sockaddr_un address{};
        if (!FillAddress(path, address)) break;
        if (bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            bound = candidate;
        } else if (errno != EADDRINUSE) {
            break;
        } else if (handle != 0) {
            // A named handle left behind by a process that died is reclaimed
            // once; a live one is refused.
            if (isStaleCleared || IsLive(path)) break;
            unlink(path.c_str());
            isStaleCleared = true;
        }
    }
    if (bound == 0) {
        Log("lobby link: cannot bind " + (handle != 0 ? HandleName(handle) : std::string("a random handle")) + " in " +
            dir);
        close(listenFd);
        return nullptr;
    }
    const std::string socketPath = dir + HandleName(bound);
    const int wakeFd = eventfd(0, EFD_CLOEXEC);
    // No endpoint object exists yet, so descriptors and socket file are released by hand here.
    // From the constructor call on, the destructor does it.
    if (listen(listenFd, SOMAXCONN) != 0 || wakeFd < 0) {
        Log("lobby link: cannot listen on " + socketPath);
        if (wakeFd >= 0) close(wakeFd);
        close(listenFd);
        unlink(socketPath.c_str());
        return nullptr;
    }
    std::unique_ptr<LobbyEndpoint> endpoint(new LobbyEndpoint(queue, target, bound, listenFd, wakeFd));
    endpoint->socketPath_ = socketPath;
    // Lets the destructor tell this socket file from a later one with the same name.
    endpoint->socketInode_ = InodeOf(socketPath).value_or(0);
    if (!className.empty()) {
        const std::string classPath = dir + "class-" + std::string(className);
        bool isLinked = symlink(HandleName(bound).c_str(), classPath.c_str()) == 0;
        if (!isLinked && errno == EEXIST) {
            // An existing class link is replaced only when it names no handle or nobody listens on
            // that handle's socket, as after a crash. A live holder keeps the class.
            const uint32_t holder = LinkedHandle(classPath);
            if (holder == 0 || !IsLive(dir + HandleName(holder))) {
                unlink(classPath.c_str());
                isLinked = symlink(HandleName(bound).c_str(), classPath.c_str()) == 0;
            }
        }
        if (!isLinked) {
            Log("lobby link: class " + std::string(className) + " is held by another window");
            return nullptr;  // the endpoint's destructor removes its socket
        }
        endpoint->classPath_ = classPath;
    }
    // Started last, once the paths are set and nothing can fail any more. The raw pointer stays
    // valid because the destructor joins the thread before the members go.
    endpoint->thread_ = std::thread([e = endpoint.get()] { e->Run(); });
    return endpoint;
}

// The buffer is one byte longer than the largest packet, so a packet just over the limit does not
// arrive cut down to a permitted size.
LobbyEndpoint::LobbyEndpoint(MessageQueue& queue, void* target, uint32_t handle, int listenFd, int wakeFd)
    : queue_(queue),
      target_(target),
      handle_(handle),
      listenFd_(listenFd),
      wakeFd_(wakeFd),
      expectedUid_(static_cast<uint32_t>(geteuid())),
      buffer_(kLobbyMaxPacketBytes + 1) {}

// Wakes and joins the thread before closing the descriptors it polls; in the other order it could
// poll a number already reused for another file. When Open gives up on the class link no thread
// exists yet, hence the joinable test.
LobbyEndpoint::~LobbyEndpoint() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        while (write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {}
        thread_.join();
    }
    close(listenFd_);
    close(wakeFd_);
    // Only names that are still ours: a later endpoint may have reclaimed them.
    if (InodeOf(socketPath_) == socketInode_) unlink(socketPath_.c_str());
    // Removes the link only while it still names this handle, since another endpoint may have
    // taken over the class.
    if (!classPath_.empty() && LinkedHandle(classPath_) == handle_) unlink(classPath_.c_str());
}

void LobbyEndpoint::Refuse(const std::string& why) { Log("lobby link " + HandleName(handle_) + ": " + why); }

// Polls the listener and the wake descriptor together without a timeout, so an idle endpoint costs
// nothing and the destructor can still end it.
void LobbyEndpoint::Run() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            Refuse(std::string("poll failed: ") + std::strerror(errno));
            return;
        }
        // Tested before the listener, so shutdown goes ahead of connections still waiting.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;  // the peer gave up before we took it, or EINTR
        Serve(fd);
    }
}

// Takes over `fd`: each path closes it, except an accepted copy-data packet, which hands it to the
// reply. Peer, size, form, kind and target are checked in that order before anything is posted.
void LobbyEndpoint::Serve(int fd) {
    uint32_t uid = 0;
    if (!PeerUid(fd, uid) || uid != expectedUid_.load()) {
        Refuse("connection from uid " + std::to_string(uid) + " refused unread");
        close(fd);
        return;
    }
    // Watching the wake descriptor here as well means a silent peer cannot hold up the destructor.
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    int ready;
    do { ready = poll(fds, 2, kPacketWaitMs); } while (ready < 0 && errno == EINTR);
    if (fds[1].revents != 0) {
        close(fd);
        return;
    }
    if (ready <= 0) {
        Refuse("no packet within " + std::to_string(kPacketWaitMs) + " ms");
        close(fd);
        return;
    }
    // recvmsg is used because its msg_flags report a packet that was longer than the buffer.
    iovec part{buffer_.data(), buffer_.size()};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    ssize_t n;
    do { n = recvmsg(fd, &header, MSG_DONTWAIT); } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        // Nothing sent: an IsWindow probe, or a peer that closed early.
        close(fd);
        return;
    }
    LobbyPacket packet;
    // Stands unless the packet came in whole: a cut one is refused as Oversize without being
    // parsed.
    LobbyPacketVerdict verdict = LobbyPacketVerdict::Oversize;
    if ((header.msg_flags & MSG_TRUNC) == 0) {
        verdict = ParseLobbyPacket(std::span<const uint8_t>(buffer_.data(), static_cast<size_t>(n)), packet);
    }
    if (verdict == LobbyPacketVerdict::Accepted && packet.head.kind == LobbyKind::Ack) {
        verdict = LobbyPacketVerdict::UnknownKind;  // acks only travel back on a sender's own connection
    }
    if (verdict != LobbyPacketVerdict::Accepted) {
        Refuse(std::string("packet refused (") + LobbyPacketVerdictName(verdict) + ")");
        close(fd);
        return;
    }
    if (packet.head.target != handle_) {
        Refuse("packet for " + HandleName(packet.head.target) + " refused");
        close(fd);
        return;
    }
    const LobbyHead& head = packet.head;
    // Widens with the sign, so 0xFFFFFFFF on the wire becomes -1 as the sender had it.
    const auto lparam = static_cast<intptr_t>(static_cast<int32_t>(head.lparam));
    if (head.kind == LobbyKind::Post) {
        close(fd);
        (void)queue_.Post(target_, head.message, head.wparam, lparam);
        return;
    }
    if (queue_.IsClosed()) {
        close(fd);  // the window is going: the sender sees its copy-data dropped
        return;
    }
    // The connection now belongs to the reply, which answers on it once the
    // handler is done with the payload.
    auto payload =
        MakePayload<LobbyCopyData>(LobbyCopyData{head.sender, head.message, std::move(packet.data),
                                                 LobbyReply(std::make_shared<LobbyReply::Connection>(fd, head))});
    (void)queue_.Post(target_, kLobbyCopyDataMessage, head.wparam, 0, std::move(payload));
}

// Delivered means the packet was handed to the receiver's socket, not that the window has handled
// it. lparam is cut to 32 bits here and widened with its sign in Serve.
LobbySendStatus LobbyPost(uint32_t sender, uint32_t target, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    LobbySendStatus status;
    const int fd = ConnectToHandle(target, status);
    if (fd < 0) return status;
    LobbyHead head = OutgoingHead(LobbyKind::Post, sender, target, message, wparam);
    head.lparam = static_cast<uint32_t>(lparam);
    status = SendPacket(fd, EncodeLobbyPacket(head));
    close(fd);
    return status;
}

// Sends the data and waits on the same connection for the handler's result. `dwData` travels in
// the head's message field. `result` is 0 unless the status is Delivered, and a handler may also
// answer 0, so callers must look at the status.
LobbySendStatus LobbySendCopyData(uint32_t sender, uint32_t target, uintptr_t wparam, uint32_t dwData,
                                  std::span<const uint8_t> data, intptr_t& result, int timeoutMs) {
    result = 0;
    if (data.size() > kLobbyMaxDataBytes) return LobbySendStatus::SendFailed;
    // Fixed before connecting, so the connect and the send also count against the caller's
    // timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    LobbySendStatus status;
    const int fd = ConnectToHandle(target, status);
    if (fd < 0) return status;
    const LobbyHead head = OutgoingHead(LobbyKind::CopyData, sender, target, dwData, wparam);
    status = SendPacket(fd, EncodeLobbyPacket(head, data));
    if (status != LobbySendStatus::Delivered) {
        close(fd);
        return status;
    }
    // The extra byte makes an overlong answer show up as longer than a bare head; without it the
    // excess would be cut off unseen.
    uint8_t answer[kLobbyHeadBytes + 1];
    ssize_t n = -1;
    for (;;) {
        // Worked out anew each round, so interruptions do not extend the wait. Rounding up
        // matters: 0.4 ms left gives a wait of 1 ms, where rounding down would give 0 and report a
        // timeout early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            close(fd);
            return LobbySendStatus::TimedOut;
        }
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        n = recv(fd, answer, sizeof answer, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        break;
    }
    close(fd);
    // 0 means the receiver closed without an ack; -1 is a failed poll or receive.
    if (n <= 0) return LobbySendStatus::Dropped;
    LobbyPacket ack;
    // A well-formed ack is not enough: it must repeat this request's sequence and come from the
    // handle that was addressed.
    if (ParseLobbyPacket(std::span<const uint8_t>(answer, static_cast<size_t>(n)), ack) !=
            LobbyPacketVerdict::Accepted ||
        ack.head.kind != LobbyKind::Ack || ack.head.sequence != head.sequence || ack.head.sender != target) {
        return LobbySendStatus::BadAck;
    }
    result = static_cast<intptr_t>(static_cast<int32_t>(ack.head.lparam));
    return LobbySendStatus::Delivered;
}

// Connecting is the whole test; no packet is sent. False also covers a full backlog or a refused
// folder, since ConnectToHandle returns no socket for those.
bool LobbyIsWindow(uint32_t handle) {
    LobbySendStatus status;
    const int fd = ConnectToHandle(handle, status);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Returns 0 when there is no such window. A link can outlast its process, so the handle it names
// is tried before it is returned.
uint32_t LobbyFindWindow(std::string_view className) {
    if (!IsClassName(className)) return 0;
    const std::string dir = LobbyLinkDir();
    if (!CheckFolder(dir, false)) return 0;
    const uint32_t handle = LinkedHandle(dir + "class-" + std::string(className));
    return handle != 0 && LobbyIsWindow(handle) ? handle : 0;
}

}  // namespace platform
