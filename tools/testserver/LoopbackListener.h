#pragma once
// A listening TCP port on the loopback addresses for test peers (the game
// server stand-in, proxy stubs), on plain POSIX sockets so that the peer does
// not share code with the client it checks.
//
// It listens on 127.0.0.1 and, where the host has an IPv6 loopback, on ::1
// with the same port: a name such as "localhost" that a proxy resolves on our
// behalf may give either address (a standard hosts file names ::1 first), and
// the peer has to be there whichever it is.
//
// Accept runs on one thread; Close may come from any thread.
#include <atomic>

namespace kpl_test {

class LoopbackListener {
public:
    // backlog: connections the kernel queues before Accept takes them.
    explicit LoopbackListener(int backlog = 4);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // False when not even 127.0.0.1 could be bound (Port() is then 0).
    bool IsListening() const { return port_ != 0; }
    int Port() const { return port_; }
    bool HasIpv6Loopback() const { return ipv6Fd_ >= 0; }

    // Connections accepted from now on get this receive buffer, so that a
    // peer which stops reading stalls its client soon.
    void SetReceiveBufferBytes(int bytes);

    // Waits without limit for the next connection on either address: its
    // descriptor (blocking, close-on-exec, the caller's to close), or -1 once
    // Close was called or the listener failed.
    int Accept();
    // Ends a waiting Accept and every later one; the port stays taken until
    // the listener goes.
    void Close();

private:
    int ipv4Fd_ = -1;
    int ipv6Fd_ = -1;
    int wakeFd_ = -1;
    int port_ = 0;
    std::atomic<bool> isClosed_{false};
};

// A loopback port that was free on both addresses a moment ago, for a program
// that binds its own (a real proxy started by a test).
int FreeLoopbackPort();

}  // namespace kpl_test
