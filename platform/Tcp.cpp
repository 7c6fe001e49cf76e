/*
 * Wraps non-blocking IPv4 sockets so that each call finishes at once or reports that it would
 * block, with waiting left to TcpPoll. TcpConnect joins the pieces: it starts the connect, polls
 * for writability in slices from TcpMsUntil, then lets TcpFinishConnect read the outcome. The
 * connected state is noted only once a connection is confirmed. Sending and receiving leave that
 * state alone, so a caller that sees kClosed or kError clears it through TcpNoteDisconnected,
 * TcpShutdown or TcpClose. A TcpWake descriptor passed to a poll lets another thread end the wait.
 */
#include "platform/Tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Clock.h"
#include "platform/Sync.h"

namespace platform {
namespace {

bool MakeNonBlockingNoDelay(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    const int one = 1;
    return setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
}

sockaddr_in ToSockaddr(const Ipv4Endpoint& e) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    // Address and port are already in network order and are copied without conversion.
    sin.sin_addr.s_addr = e.address;
    sin.sin_port = e.port;
    return sin;
}

}  // namespace

int TcpCreate() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool TcpAdopt(int fd) {
    if (fd < 0 || !MakeNonBlockingNoDelay(fd)) return false;
    Ipv4Endpoint peer;
    if (!TcpPeerEndpoint(fd, peer)) return false;
    NoteSocketConnected(fd);
    return true;
}

TcpIo TcpStartConnect(int fd, const Ipv4Endpoint& to) {
    const sockaddr_in sin = ToSockaddr(to);
    int rc;
    do { rc = connect(fd, reinterpret_cast<const sockaddr*>(&sin), sizeof sin); } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        NoteSocketConnected(fd);
        return TcpIo::kDone;
    }
    return errno == EINPROGRESS ? TcpIo::kWouldBlock : TcpIo::kError;
}

bool TcpFinishConnect(int fd) {
    int error = 0;
    socklen_t len = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) return false;
    Ipv4Endpoint peer;
    // SO_ERROR is also 0 while a connect is still under way, so only a peer address proves that
    // the connection stands.
    if (!TcpPeerEndpoint(fd, peer)) return false;
    NoteSocketConnected(fd);
    return true;
}

bool TcpConnect(int fd, const Ipv4Endpoint& to, uint64_t deadlineNs, int wakeFd) {
    switch (TcpStartConnect(fd, to)) {
        case TcpIo::kDone: return true;
        case TcpIo::kWouldBlock: break;
        default: return false;
    }
    for (;;) {
        // Taken before the poll, so even a deadline already past gets one look at the socket. A
        // non-zero wait that ends with nothing may have been a capped slice, and the loop then
        // asks the clock again.
        const int wait = TcpMsUntil(deadlineNs);
        const TcpPollResult r = TcpPoll(fd, false, true, wakeFd, wait);
        // The wake wins even when the connect completed in the same poll; the descriptor stays
        // open and remains the caller's to close.
        if (r.woken) return false;
        if (r.writable || r.hangup) return TcpFinishConnect(fd);
        if (wait == 0) return false;
    }
}

TcpIo TcpSend(int fd, const void* bytes, size_t count, size_t& sent) {
    sent = 0;
    for (;;) {
        // MSG_NOSIGNAL makes a broken connection come back as an error instead of raising SIGPIPE.
        // Fewer than count bytes may be taken, so the caller goes on from sent.
        const ssize_t n = send(fd, bytes, count, MSG_NOSIGNAL);
        if (n >= 0) {
            sent = static_cast<size_t>(n);
            return TcpIo::kDone;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return TcpIo::kWouldBlock;
        return TcpIo::kError;
    }
}

TcpIo TcpRecv(int fd, void* bytes, size_t capacity, size_t& received) {
    received = 0;
    for (;;) {
        const ssize_t n = recv(fd, bytes, capacity, 0);
        if (n > 0) {
            received = static_cast<size_t>(n);
            return TcpIo::kDone;
        }
        // recv also returns 0 for a zero capacity, so callers must offer room for at least one
        // byte or they will read it as end of stream.
        if (n == 0) return TcpIo::kClosed;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return TcpIo::kWouldBlock;
        return TcpIo::kError;
    }
}

void TcpShutdown(int fd) {
    if (fd < 0) return;
    NoteSocketDisconnected(fd);
    shutdown(fd, SHUT_RDWR);
}

void TcpNoteDisconnected(int fd) {
    if (fd >= 0) NoteSocketDisconnected(fd);
}

void TcpClose(int fd) {
    if (fd < 0) return;
    // Forgotten before the close: once closed, the number can be given at once to a socket opened
    // by another thread, whose state would then be wiped.
    ForgetSocket(fd);
    close(fd);
}

bool TcpPeerEndpoint(int fd, Ipv4Endpoint& out) {
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    if (fd < 0 || getpeername(fd, reinterpret_cast<sockaddr*>(&sin), &len) != 0 || sin.sin_family != AF_INET)
        return false;
    out.address = sin.sin_addr.s_addr;
    out.port = sin.sin_port;
    return true;
}

TcpPollResult TcpPoll(int fd, bool wantRead, bool wantWrite, int wakeFd, int timeoutMs) {
    pollfd fds[2];
    nfds_t n = 0;
    // Either descriptor may be left out, so the slot each one got is remembered; -1 means it is
    // not polled.
    int sockAt = -1, wakeAt = -1;
    if (fd >= 0) {
        fds[n] = {fd, static_cast<short>((wantRead ? POLLIN : 0) | (wantWrite ? POLLOUT : 0)), 0};
        sockAt = static_cast<int>(n++);
    }
    if (wakeFd >= 0) {
        fds[n] = {wakeFd, POLLIN, 0};
        wakeAt = static_cast<int>(n++);
    }
    TcpPollResult r;
    int rc;
    do { rc = poll(fds, n, timeoutMs); } while (rc < 0 && errno == EINTR);
    if (rc == 0) {
        r.timedOut = true;
        return r;
    }
    if (rc < 0) {
        // A failed poll is reported as a hangup, so a waiting caller stops instead of polling
        // again forever.
        r.hangup = true;
        return r;
    }
    if (sockAt >= 0) {
        const short ev = fds[sockAt].revents;
        // poll reports hangups and errors even when not asked for; they count as readable only if
        // the caller wanted to read, while hangup shows them regardless.
        r.readable = (ev & (POLLIN | POLLHUP | POLLERR)) != 0 && wantRead;
        r.writable = (ev & POLLOUT) != 0;
        r.hangup = (ev & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
    if (wakeAt >= 0) r.woken = (fds[wakeAt].revents & POLLIN) != 0;
    return r;
}

int TcpMsUntil(uint64_t deadlineNs) {
    if (deadlineNs == kNoDeadline) return -1;
    const uint64_t now = MonotonicNs();
    if (now >= deadlineNs) return 0;
    // Rounded up, so that 1500000 ns becomes 2 ms; rounding down would turn the last fraction of a
    // millisecond into 0 and end the wait early.
    uint64_t ms = (deadlineNs - now + 999999) / 1000000;
    if (&CurrentClock() != &SystemClock() && ms > 50) ms = 50;
    // Capped at one hour, which also fits an int; callers with a later deadline must loop.
    return ms > 3600000 ? 3600000 : static_cast<int>(ms);
}

TcpWake::TcpWake() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TcpWake::~TcpWake() {
    if (fd_ >= 0) close(fd_);
}

// Signals add up in the eventfd's counter, which stays readable until Clear, so one sent before
// the poll begins is not lost.
void TcpWake::Signal() {
    if (fd_ < 0) return;
    const uint64_t one = 1;
    ssize_t rc;
    do { rc = write(fd_, &one, sizeof one); } while (rc < 0 && errno == EINTR);
}

void TcpWake::Clear() {
    if (fd_ < 0) return;
    uint64_t value;
    ssize_t rc;
    // One read resets the counter however many signals came in; with none pending the non-blocking
    // read fails at once and nothing changes.
    do { rc = read(fd_, &value, sizeof value); } while (rc < 0 && errno == EINTR);
}

}  // namespace platform
