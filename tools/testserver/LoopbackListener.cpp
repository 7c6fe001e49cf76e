#include "tools/testserver/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace kpl_test {
namespace {

// A non-blocking listening socket on the family's loopback address and the
// port (0: one the kernel picks), or -1 with errno saying why. Non-blocking,
// so that a connection reset between poll and accept cannot block Accept.
int ListenOnLoopback(int family, int port, int backlog) {
    const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int rc;
    if (family == AF_INET) {
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sin.sin_port = htons(static_cast<uint16_t>(port));
        rc = bind(fd, reinterpret_cast<const sockaddr*>(&sin), sizeof sin);
    } else {
        sockaddr_in6 sin6{};
        sin6.sin6_family = AF_INET6;
        sin6.sin6_addr = in6addr_loopback;
        sin6.sin6_port = htons(static_cast<uint16_t>(port));
        rc = bind(fd, reinterpret_cast<const sockaddr*>(&sin6), sizeof sin6);
    }
    if (rc != 0 || listen(fd, backlog) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int BoundPort(int ipv4Fd) {
    sockaddr_in sin{};
    socklen_t length = sizeof sin;
    if (getsockname(ipv4Fd, reinterpret_cast<sockaddr*>(&sin), &length) != 0) return 0;
    return ntohs(sin.sin_port);
}

}  // namespace

LoopbackListener::LoopbackListener(int backlog) {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) return;
    // The kernel picks a port free on 127.0.0.1; it may be taken on ::1, and
    // then another one is tried.
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int ipv4 = ListenOnLoopback(AF_INET, 0, backlog);
        const int port = ipv4 >= 0 ? BoundPort(ipv4) : 0;
        if (port == 0) {
            if (ipv4 >= 0) close(ipv4);
            return;
        }
        const int ipv6 = ListenOnLoopback(AF_INET6, port, backlog);
        if (ipv6 < 0 && errno == EADDRINUSE) {
            close(ipv4);
            continue;
        }
        // Any other failure means the host has no IPv6 loopback.
        ipv4Fd_ = ipv4;
        ipv6Fd_ = ipv6;
        port_ = port;
        return;
    }
}

LoopbackListener::~LoopbackListener() {
    for (int fd : {ipv4Fd_, ipv6Fd_, wakeFd_}) {
        if (fd >= 0) close(fd);
    }
}

void LoopbackListener::SetReceiveBufferBytes(int bytes) {
    // A connection takes its buffer sizes from the listening socket.
    for (int fd : {ipv4Fd_, ipv6Fd_}) {
        if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    }
}

int LoopbackListener::Accept() {
    pollfd fds[] = {{wakeFd_, POLLIN, 0}, {ipv4Fd_, POLLIN, 0}, {ipv6Fd_, POLLIN, 0}};  // poll skips a -1
    while (port_ != 0 && !isClosed_) {
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (fds[0].revents != 0) return -1;
        for (int i = 1; i < 3; ++i) {
            if (fds[i].revents == 0) continue;
            const int fd = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) return fd;
            // Only a connection that went away before it was taken is waited past.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED && errno != EINTR) return -1;
        }
    }
    return -1;
}

void LoopbackListener::Close() {
    isClosed_ = true;
    if (wakeFd_ < 0) return;
    const uint64_t one = 1;
    // Fails only when the counter is full, which signals it just as well.
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
}

int FreeLoopbackPort() {
    const LoopbackListener probe;
    return probe.Port();
}

}  // namespace kpl_test
