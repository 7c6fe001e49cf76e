/*
 * Builds a TCP stream to a target, directly or through a proxy. A connect call starts the TCP
 * connect; OnConnect then sends the first handshake message, and OnReceive has Pump feed the
 * replies to handshake_ until the tunnel stands and OnSend(0) reports it. While pending_ is set
 * the stream belongs to the handshake, so the public Send and Receive refuse. A failed proxy
 * connect or handshake goes through Fail, which closes the socket before it tells the subclass.
 * ConnectWait supplies the waiting loop that turns these notifications into one blocking call.
 */
#include "kpl/ProxySocket.h"

#include "kpl/KplUtils.h"
#include "platform/Sync.h"
#include "platform/Tcp.h"

CProxySocket::CProxySocket() = default;

CProxySocket::~CProxySocket() { platform::TcpClose(fd_); }

void CProxySocket::SetProxyType(int type) {
    type_ = type;
    // The host and user of an earlier SetProxy stay stored; clearing the flag keeps the old
    // credentials out of a later handshake.
    useCredentials_ = false;
}

void CProxySocket::SetProxy(int type, const std::string& host, int port) {
    type_ = type;
    proxyHost_ = host;
    proxyPort_ = port;
    user_.clear();
    password_.clear();
    useCredentials_ = false;
}

void CProxySocket::SetProxy(int type, const std::string& host, int port, const std::string& user,
                            const std::string& password) {
    SetProxy(type, host, port);
    user_ = user;
    password_ = password;
    useCredentials_ = true;
}

int CProxySocket::Create() {
    // Drops an earlier socket together with its half-done handshake. After Fail or Close a new
    // connect needs Create again, since StartConnect refuses a negative fd_.
    Close();
    fd_ = platform::TcpCreate();
    return fd_ >= 0 ? 1 : 0;
}

int CProxySocket::Detach() {
    const int fd = fd_;
    fd_ = -1;
    pending_ = 0;
    isConnecting_ = false;
    handshake_.reset();
    return fd;
}

void CProxySocket::Close() {
    platform::TcpClose(fd_);
    fd_ = -1;
    pending_ = 0;
    isConnecting_ = false;
    handshake_.reset();
}

void CProxySocket::Fail(int error) {
    // Close zeroes pending_, so the value for OnProxyFailed is saved first. After a fresh Create
    // it is 0 when the first message was refused or the proxy connect could not start, because
    // ConnectThroughProxy sets pending_ last.
    const int operation = pending_;
    Close();
    lastProxyError_ = error;
    OnProxyFailed(operation);
}

bool CProxySocket::StartConnect(uint32_t addressNetworkOrder, int port) {
    platform::Ipv4Endpoint to;
    to.address = addressNetworkOrder;
    to.port = platform::HostToNetwork16(static_cast<uint16_t>(port));
    if (fd_ < 0 || platform::TcpStartConnect(fd_, to) == platform::TcpIo::kError) return false;
    // Also a connect that completed at once is reported by the next wait.
    isConnecting_ = true;
    lastError_ = WSAEWOULDBLOCK;
    return true;
}

bool CProxySocket::ConnectThroughProxy() {
    // The first message is checked before any connect, so a name or
    // credential that cannot be carried fails with nothing sent.
    CProxyHandshake probe(type_, target_, useCredentials_, user_, password_);
    std::string first;
    if (probe.Begin(first) != CProxyHandshake::Status::kSend) {
        Fail(probe.Error());
        return false;
    }
    // OnConnect sends the first message only while Step() is 0, so the probe is thrown away and an
    // unused handshake is stored for it.
    handshake_ = std::make_unique<CProxyHandshake>(type_, target_, useCredentials_, user_, password_);
    platform::Ipv4Endpoint proxy;
    if (!KplResolveAddress(proxyHost_.c_str(), proxyPort_, &proxy) || !StartConnect(proxy.address, proxyPort_)) {
        // lastError_ is still 0 here, which is how ConnectWait tells a dead attempt from one in
        // progress.
        Fail(PROXY_ERR_PROXY_CONNECT);
        return false;
    }
    pending_ = 1;
    return true;
}

int CProxySocket::ConnectByAddress(uint32_t addressNetworkOrder, int port) {
    lastProxyError_ = 0;
    lastError_ = 0;
    if (type_ == PROXY_NONE) {
        if (!StartConnect(addressNetworkOrder, port)) lastError_ = WSAEINVAL;
        return 0;
    }
    target_ = ProxyTarget{"", addressNetworkOrder, static_cast<uint16_t>(port)};
    ConnectThroughProxy();
    return 0;
}

int CProxySocket::ConnectByName(const char* host, int port) {
    lastProxyError_ = 0;
    lastError_ = 0;
    const std::string name = host ? host : "";
    platform::Ipv4Endpoint resolved;
    if (!name.empty() && KplResolveAddress(name.c_str(), port, &resolved)) {
        if (type_ == PROXY_NONE) return ConnectByAddress(resolved.address, port);
        target_ = ProxyTarget{name, resolved.address, static_cast<uint16_t>(port)};
        ConnectThroughProxy();
        return 0;
    }
    // These two types need an address, so an unresolved name ends here. SOCKS4A, SOCKS5 and HTTP
    // go on with address 0 and leave the name to the proxy.
    if (type_ == PROXY_NONE || type_ == PROXY_SOCKS4) {
        lastProxyError_ = PROXY_ERR_HOST_UNRESOLVED;
        lastError_ = WSAEINVAL;
        return 0;
    }
    target_ = ProxyTarget{name, 0, static_cast<uint16_t>(port)};
    ConnectThroughProxy();
    return 0;
}

// Handshake messages take this path because the public Send refuses while pending_ is set. No
// remainder is kept, so a partial send, say 5 of 9 bytes, counts as a failure.
bool CProxySocket::Send(const std::string& message) {
    size_t sent = 0;
    return platform::TcpSend(fd_, message.data(), message.size(), sent) == platform::TcpIo::kDone &&
           sent == message.size();
}

int CProxySocket::Send(const void* bytes, int count) {
    lastError_ = 0;
    if (pending_ || fd_ < 0 || count < 0) {
        lastError_ = pending_ ? WSAEWOULDBLOCK : WSAEINVAL;
        return -1;
    }
    size_t sent = 0;
    switch (platform::TcpSend(fd_, bytes, static_cast<size_t>(count), sent)) {
        case platform::TcpIo::kDone: return static_cast<int>(sent);
        case platform::TcpIo::kWouldBlock: lastError_ = WSAEWOULDBLOCK; return -1;
        default: lastError_ = WSAEINVAL; return -1;
    }
}

int CProxySocket::Receive(void* bytes, int count) {
    lastError_ = 0;
    if (pending_ || fd_ < 0 || count < 0) {
        lastError_ = pending_ ? WSAEWOULDBLOCK : WSAEINVAL;
        return -1;
    }
    size_t got = 0;
    switch (platform::TcpRecv(fd_, bytes, static_cast<size_t>(count), got)) {
        case platform::TcpIo::kDone: return static_cast<int>(got);
        case platform::TcpIo::kClosed: return 0;
        case platform::TcpIo::kWouldBlock: lastError_ = WSAEWOULDBLOCK; return -1;
        default: lastError_ = WSAEINVAL; return -1;
    }
}

void CProxySocket::OnConnect(int error) {
    lastProxyError_ = 0;
    isConnecting_ = false;
    // A direct connect has no handshake, so clearing isConnecting_ is all it needs.
    if (!pending_) return;
    if (error != 0) {
        Fail(PROXY_ERR_PROXY_CONNECT);
        return;
    }
    // A repeated notification after the first message went out must not send it again.
    if (!handshake_ || handshake_->Step() != 0) return;
    std::string first;
    if (handshake_->Begin(first) != CProxyHandshake::Status::kSend) {
        Fail(handshake_->Error());
        return;
    }
    if (!Send(first)) Fail(PROXY_ERR_HANDSHAKE);
}

void CProxySocket::OnReceive(int /*error*/) {
    if (!pending_) return;
    if (!handshake_ || handshake_->Step() == 0) {
        Fail(PROXY_ERR_HANDSHAKE);  // data before the handshake began
        return;
    }
    Pump();
}

void CProxySocket::OnSend(int /*error*/) {}

void CProxySocket::Pump() {
    uint8_t buffer[512];
    while (pending_ && handshake_) {
        size_t want = handshake_->Want();
        if (want == 0) return;
        if (want > sizeof buffer) want = sizeof buffer;
        size_t got = 0;
        const platform::TcpIo io = platform::TcpRecv(fd_, buffer, want, got);
        if (io == platform::TcpIo::kWouldBlock) return;
        if (io != platform::TcpIo::kDone) {
            // Worked out before Fail, which destroys handshake_. A SOCKS5 proxy that drops the
            // connection at step 2 is reported as refused credentials, not as a broken handshake.
            const bool isAuthReply = type_ == PROXY_SOCKS5 && handshake_->Step() == 2;
            Fail(isAuthReply ? PROXY_ERR_AUTH_REJECTED : PROXY_ERR_HANDSHAKE);
            return;
        }
        std::string out;
        switch (handshake_->Feed(buffer, got, out)) {
            case CProxyHandshake::Status::kMore: break;
            case CProxyHandshake::Status::kSend:
                if (!Send(out)) {
                    Fail(PROXY_ERR_HANDSHAKE);
                    return;
                }
                break;
            case CProxyHandshake::Status::kDone:
                // Cleared before OnSend so that an override can already use Send and Receive on
                // the tunnel.
                pending_ = 0;
                handshake_.reset();
                OnSend(0);
                return;
            case CProxyHandshake::Status::kFailed: Fail(handshake_->Error()); return;
        }
    }
}

CBlockingProxySocket::CBlockingProxySocket() : cancel_(std::make_unique<platform::TcpWake>()) {}

CBlockingProxySocket::~CBlockingProxySocket() = default;

void CBlockingProxySocket::Cancel() { cancel_->Signal(); }

void CBlockingProxySocket::OnSend(int /*error*/) {
    // Only the handshake's completion calls this: the tunnel stands.
    isTunnelUp_ = true;
}

void CBlockingProxySocket::OnProxyFailed(int /*pendingOperation*/) {}

int CBlockingProxySocket::ConnectWait(const char* host, int port, int type, const char* proxyHost, int proxyPort,
                                      const char* user, const char* password, int timeoutS, int /*unused*/) {
    isTunnelUp_ = false;
    // Only a Cancel that comes after this line ends the wait.
    cancel_->Clear();
    const std::string ph = proxyHost ? proxyHost : "";
    switch (type) {
        case PROXY_NONE: SetProxyType(PROXY_NONE); break;
        case PROXY_SOCKS4:
        case PROXY_SOCKS4A: SetProxy(type, ph, proxyPort); break;
        case PROXY_SOCKS5:
        case PROXY_HTTP:
            // An empty user counts as none.
            if (user != nullptr && *user != 0)
                SetProxy(type, ph, proxyPort, user, password ? password : "");
            else
                SetProxy(type, ph, proxyPort);
            break;
        default: return 0;
    }
    if (!Create()) return 0;
    // deadlineMs_ wins: 250 with a timeoutS of 5 gives 250 ms, while 0 gives 5000. The deadline is
    // taken before ConnectByName, so time spent resolving names counts too.
    const int ms = deadlineMs_ > 0 ? deadlineMs_ : (timeoutS > 0 ? timeoutS * 1000 : 0);
    const uint64_t deadline = platform::DeadlineAfterMs(static_cast<uint32_t>(ms));
    if (ConnectByName(host, port) == 0 && lastError_ != WSAEWOULDBLOCK) {
        Close();
        return 0;
    }
    for (;;) {
        if (isTunnelUp_) return 1;
        if (fd_ < 0) return 0;  // the handshake failed: the error is set
        const int wait = platform::TcpMsUntil(deadline);
        const platform::TcpPollResult r = platform::TcpPoll(fd_, !isConnecting_, isConnecting_, cancel_->Fd(), wait);
        if (r.woken) {
            Close();
            return 0;
        }
        if (isConnecting_ && (r.writable || r.hangup)) {
            // A refused connect can also wake the poll as writable, so the result is asked for
            // separately.
            const bool isUp = platform::TcpFinishConnect(fd_);
            if (type_ == PROXY_NONE) {
                isConnecting_ = false;
                if (isUp) return 1;
                Close();
                return 0;
            }
            // This clears isConnecting_, so the next pass waits for replies instead. If it fails,
            // fd_ is -1 and the top of the loop returns 0.
            OnConnect(isUp ? 0 : 1);
            continue;
        }
        if (!isConnecting_ && (r.readable || r.hangup)) {
            OnReceive(0);
            continue;
        }
        // Tested last, so a reply that is there right at the deadline is still handled. A poll
        // that times out with wait above 0 goes round again and ends once TcpMsUntil gives 0.
        if (r.timedOut && wait == 0) {
            Close();
            return 0;
        }
    }
}
