#pragma once
// A TCP socket that reaches its target directly or through a SOCKS4,
// SOCKS4A, SOCKS5 (none or user name and password) or HTTP CONNECT proxy
// (optionally with Basic credentials), and the blocking connect the game
// connection uses before it hands the socket to CKplSocket::Attach.
//
// CProxyHandshake is the protocol alone, bytes in and bytes out, with no
// socket: it says how many reply bytes it wants next, so the socket reads
// exactly the reply and leaves tunnel bytes behind it for the next reader.
//
// Thread rule: one thread drives a proxy socket; Cancel may come from any.
// The SOCKS listen (BIND) path is not built: nothing asks for it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class TcpWake;
}

constexpr int PROXY_NONE = 0;
constexpr int PROXY_SOCKS4 = 1;
constexpr int PROXY_SOCKS4A = 2;
constexpr int PROXY_SOCKS5 = 3;
constexpr int PROXY_HTTP = 4;

constexpr int PROXY_ERR_PROXY_CONNECT = 1;    // the connection to the proxy cannot be made
constexpr int PROXY_ERR_HANDSHAKE = 2;        // a message cannot go out, a reply is bad or refused
constexpr int PROXY_ERR_SOCKS5_REFUSED = 3;   // SOCKS5 method reply: version not 5, or no method
constexpr int PROXY_ERR_AUTH_METHOD = 4;      // SOCKS5 method reply: a method we did not offer
constexpr int PROXY_ERR_AUTH_REJECTED = 5;    // SOCKS5 user name and password refused
constexpr int PROXY_ERR_NO_CREDENTIALS = 6;   // SOCKS5 asks for a user name we do not have
constexpr int PROXY_ERR_HOST_UNRESOLVED = 7;  // SOCKS4 cannot carry a name that does not resolve

// The socket errors a caller can see from GetLastError (WinSock's values).
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINVAL = 10022;

// The longest HTTP reply header we read before giving up.
constexpr size_t PROXY_HTTP_REPLY_LIMIT = 8192;

struct ProxyTarget {
    std::string name;      // "" when the target is given by address
    uint32_t address = 0;  // network order; 0: by name
    uint16_t port = 0;     // host order
};

class CProxyHandshake {
public:
    enum class Status {
        kMore,    // wants more reply bytes (Want says how many at most)
        kSend,    // the next message is in `out`; then more bytes are wanted
        kDone,    // the tunnel stands
        kFailed,  // Error() says why
    };

    // user and password count only when useCredentials (and user is not empty).
    CProxyHandshake(int type, const ProxyTarget& target, bool useCredentials, const std::string& user,
                    const std::string& password);

    // The first message into `out`: kSend, or kFailed (error 2) when a name,
    // user or password does not fit its one-byte length or the host holds a
    // control character. Nothing is to be sent then.
    Status Begin(std::string& out);
    // How many reply bytes to read now at most (0 once done or failed).
    size_t Want() const;
    // Takes count <= Want() bytes.
    Status Feed(const uint8_t* bytes, size_t count, std::string& out);
    int Error() const { return error_; }
    int Step() const { return step_; }

private:
    Status Fail(int error);
    Status SocksFive(std::string& out);
    Status HttpByte();
    void SocksFiveRequest(std::string& out) const;

    int type_;
    ProxyTarget target_;
    bool useCredentials_;
    std::string user_;
    std::string password_;
    int step_ = 0;
    int error_ = 0;
    bool isDone_ = false;
    std::string reply_;       // the reply being read
    size_t replyLength_ = 0;  // its full length once known
};

class CProxySocket {
public:
    CProxySocket();
    virtual ~CProxySocket();
    CProxySocket(const CProxySocket&) = delete;
    CProxySocket& operator=(const CProxySocket&) = delete;

    void SetProxyType(int type);
    void SetProxy(int type, const std::string& host, int port);
    void SetProxy(int type, const std::string& host, int port, const std::string& user, const std::string& password);

    // A new stream socket (closing any earlier one): 1/0.
    int Create();
    // 1 when connected at once, 0 otherwise: GetLastError is WSAEWOULDBLOCK
    // while the connect goes on; GetLastProxyError says what failed.
    virtual int ConnectByName(const char* host, int port);
    virtual int ConnectByAddress(uint32_t addressNetworkOrder, int port);
    // -1 with WSAEWOULDBLOCK while a handshake is pending.
    virtual int Send(const void* bytes, int count);
    virtual int Receive(void* bytes, int count);
    virtual void Close();

    // The socket's notifications, called by the loop that waits on it.
    virtual void OnConnect(int error);
    virtual void OnReceive(int error);
    virtual void OnSend(int error);
    virtual void OnProxyFailed(int pendingOperation) = 0;

    int GetHandle() const { return fd_; }
    // Gives the descriptor away (to CKplSocket::Attach): this object no
    // longer closes or touches it.
    int Detach();
    int GetLastProxyError() const { return lastProxyError_; }
    int GetLastError() const { return lastError_; }
    bool IsPending() const { return pending_ != 0; }
    bool IsConnecting() const { return isConnecting_; }

protected:
    void Fail(int error);
    // Reads the reply bytes the handshake wants now and acts on them.
    void Pump();

    int fd_ = -1;
    int pending_ = 0;            // 1: a tunnel to the target is being built
    bool isConnecting_ = false;  // the TCP connect to the proxy (or target) is in progress
    int lastProxyError_ = 0;
    int lastError_ = 0;
    int type_ = PROXY_NONE;
    std::string proxyHost_;
    int proxyPort_ = 0;
    std::string user_;
    std::string password_;
    bool useCredentials_ = false;
    ProxyTarget target_;
    std::unique_ptr<CProxyHandshake> handshake_;

private:
    bool StartConnect(uint32_t addressNetworkOrder, int port);
    bool ConnectThroughProxy();
    bool Send(const std::string& message);
};

class CBlockingProxySocket : public CProxySocket {
public:
    CBlockingProxySocket();
    ~CBlockingProxySocket() override;

    // Connects through the proxy (or directly for type 0) and waits until
    // the tunnel stands (1) or one deadline for connect and handshake passes,
    // a failure ends it, or Cancel is called (0). An empty user means no
    // credentials. The last value is not used.
    int ConnectWait(const char* host, int port, int type, const char* proxyHost, int proxyPort, const char* user,
                    const char* password, int timeoutS, int unused = 0);
    // Any thread: ends a running ConnectWait with 0.
    void Cancel();
    // Replaces the deadline of ConnectWait (ms; 0: timeoutS).
    void SetDeadlineMs(int ms) { deadlineMs_ = ms; }

    void OnSend(int error) override;
    void OnProxyFailed(int pendingOperation) override;

private:
    std::unique_ptr<platform::TcpWake> cancel_;
    bool isTunnelUp_ = false;
    int deadlineMs_ = 0;
};
