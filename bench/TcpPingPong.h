/*
 * Gives a benchmark both ends of a bare TCP exchange. Peer listens on a loopback port the system
 * picks and runs the caller's function on the accepted socket in its own thread; PlainConnect
 * opens the other end from Peer::Port(). Both ends turn off Nagle's delay, so small messages go
 * out at once. The two sides trade fixed-size messages through ReadExactly and WriteAll, and the
 * caller gathers times in Samples.
 */
#pragma once
// The plain TCP peer the live-socket benchmarks measure beside: blocking
// POSIX sockets with TCP_NODELAY on loopback, a one-connection server thread,
// exact reads and writes, and the round-trip samples with their quantiles.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace tcp_bench {

inline void NoDelay(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// TCP is a byte stream, so one recv may bring only part of a message: of 8 bytes wanted, 3 may
// come, and the loop asks for the other 5. False means the connection closed or failed, perhaps
// with the buffer partly filled.
inline bool ReadExactly(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t got = recv(fd, p, n, 0);
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

inline bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return rather than a
        // SIGPIPE that would end the process.
        const ssize_t put = send(fd, p, n, MSG_NOSIGNAL);
        if (put <= 0) return false;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

// A loopback listener whose one connection is served by `serve` on a thread.
class Peer {
public:
    template <typename Serve>
    explicit Peer(Serve serve) {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sin;
        bind(listen_, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
        listen(listen_, 1);
        // The port was left 0 in bind, so the number the system chose is read back here.
        getsockname(listen_, reinterpret_cast<sockaddr*>(&sin), &len);
        port_ = ntohs(sin.sin_port);
        thread_ = std::thread([this, serve] {
            const int fd = accept(listen_, nullptr, nullptr);
            if (fd < 0) return;
            NoDelay(fd);
            client_ = fd;
            serve(fd);
            close(fd);
        });
    }
    ~Peer() {
        shutdown(listen_, SHUT_RDWR);
        if (client_ >= 0) shutdown(client_, SHUT_RDWR);
        thread_.join();
        // Closed only after the join, because the thread uses this descriptor in accept.
        close(listen_);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    int Port() const { return port_; }

private:
    int listen_ = -1;
    int port_ = 0;
    std::atomic<int> client_{-1};
    std::thread thread_;
};

inline int PlainConnect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    NoDelay(fd);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sin.sin_port = htons(static_cast<uint16_t>(port));
    connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    return fd;
}

struct Samples {
    std::vector<double> ns;
    // Sorts ns in place, so the order of arrival is lost. With 100 samples, q = 0.5 reads index
    // 50, and q = 1 would give 100 and is held to 99.
    double Quantile(double q) {
        if (ns.empty()) return 0;
        std::sort(ns.begin(), ns.end());
        return ns[std::min(ns.size() - 1, static_cast<size_t>(q * static_cast<double>(ns.size())))];
    }
};

}  // namespace tcp_bench
