#pragma once
// IPv4 stream sockets for the Kpl sockets and the proxy socket: every socket
// is non-blocking with TCP_NODELAY (Nagle and delayed ACKs would stall a
// request of several frames), connects are bounded by one deadline, and a
// send or receive that cannot go on now says so instead of blocking.
//
// Whether a socket is connected is our own state (platform/Net.h): noted when
// a connect completes or a connected socket is adopted, cleared on end of
// stream, error and close.
//
// Any thread may call these; one descriptor is closed by one thread only, once
// no other thread still polls it.
#include <cstddef>
#include <cstdint>

#include "platform/Net.h"

namespace platform {

enum class TcpIo {
    kDone,        // some bytes moved (the count says how many)
    kWouldBlock,  // nothing can move now
    kClosed,      // the peer ended the stream (receive only)
    kError,       // the connection is broken
};

// A new non-blocking IPv4 stream socket with TCP_NODELAY, or -1.
int TcpCreate();
// Makes an existing descriptor non-blocking with TCP_NODELAY and notes it
// connected: false when it has no peer.
[[nodiscard]] bool TcpAdopt(int fd);

// Connects and waits until the connection stands or the current clock's
// MonotonicNs passes deadlineNs: true once connected (and noted so). An
// optional wake descriptor (TcpWake) ends the wait early with false.
[[nodiscard]] bool TcpConnect(int fd, const Ipv4Endpoint& to, uint64_t deadlineNs, int wakeFd = -1);
// The non-blocking halves of TcpConnect: Start gives kDone (connected at
// once), kWouldBlock (in progress: wait for writable, then Finish) or kError.
TcpIo TcpStartConnect(int fd, const Ipv4Endpoint& to);
// After the socket became writable: true when the connect succeeded (noted).
[[nodiscard]] bool TcpFinishConnect(int fd);

TcpIo TcpSend(int fd, const void* bytes, size_t count, size_t& sent);
TcpIo TcpRecv(int fd, void* bytes, size_t capacity, size_t& received);
// Shuts both directions down and clears the connected state; the descriptor
// stays open (another thread may still poll it) until TcpClose.
void TcpShutdown(int fd);
// Clears the connected state and closes the descriptor; nothing for -1.
void TcpClose(int fd);
// Clears the connected state only (end of stream or error seen).
void TcpNoteDisconnected(int fd);

// The remote endpoint of a connected socket (network order): false without one.
[[nodiscard]] bool TcpPeerEndpoint(int fd, Ipv4Endpoint& out);

// Waits for one descriptor and a wake descriptor. wantRead/wantWrite choose
// the events; the result says what happened.
struct TcpPollResult {
    bool readable = false;  // also end of stream and errors: a read will tell
    bool writable = false;
    bool hangup = false;  // the peer is gone or the socket failed
    bool woken = false;   // the wake descriptor was signalled
    bool timedOut = false;
};
// timeoutMs < 0 waits without limit. Retries on EINTR. fd -1 waits on the
// wake descriptor alone.
TcpPollResult TcpPoll(int fd, bool wantRead, bool wantWrite, int wakeFd, int timeoutMs);
// Milliseconds from now until deadlineNs on the current clock, as a poll
// time-out: 0 when it passed, at most 50 with a test clock installed so that
// a wait looks at that clock again, -1 for kNoDeadline.
int TcpMsUntil(uint64_t deadlineNs);

// An eventfd that wakes every TcpPoll given it once signalled, until cleared.
class TcpWake {
public:
    TcpWake();
    ~TcpWake();
    TcpWake(const TcpWake&) = delete;
    TcpWake& operator=(const TcpWake&) = delete;

    bool IsValid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    void Signal();
    void Clear();

private:
    int fd_;
};

}  // namespace platform
