/*
 * Runs the blocking proxy socket through SOCKS4, SOCKS4a, SOCKS5 and HTTP CONNECT handshakes
 * against a scripted proxy on loopback. The stub serves one connection on its own thread: it waits
 * for a step's bytes, sends that step's reply and records what it read, so requests can be
 * compared byte for byte. The fixture makes "localhost" unresolvable for the client, so a name has
 * to travel to the proxy. One socket serves all the cases of a test and must be closed between
 * them. Return value, proxy error and handle together tell refusals, deadlines and cancels apart.
 */
#include "kpl/ProxySocket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "kpl/KplClientSocket.h"
#include "platform/Clock.h"
#include "platform/Net.h"
#include "tests/fixtures/TempDir.h"
#include "tests/kpl/KplSocketFixture.h"
#include "tests/kpl/KplTestSupport.h"
#include "tools/testserver/KplTestServer.h"
#include "tools/testserver/LoopbackListener.h"

namespace {

// The range constructor keeps zero bytes, where building from a C string would stop at the first
// one.
std::string Hex(const std::string& text) {
    const std::vector<uint8_t> b = kpl_test::FromHex(text);
    return std::string(b.begin(), b.end());
}

// What the stub reads before it plays the step's reply: a count of bytes,
// or everything up to a terminator.
struct StubStep {
    // Counts only while readUntil is empty. {3, "", r} sends r after 3 further bytes, and {0,
    // "\r\n\r\n", r} sends it after the blank line that ends an HTTP request.
    size_t readBytes = 0;
    std::string readUntil;
    std::string reply;
    bool isTrickled = false;  // one byte per write, a few ms apart
};

// A proxy stand-in on the loopback addresses: records what arrives and plays
// canned replies, then holds the connection open (or trickles without end)
// until the client goes.
class StubProxy {
public:
    explicit StubProxy(std::vector<StubStep> steps, std::string endless = "")
        : listener_(2), steps_(std::move(steps)), endless_(std::move(endless)) {
        // Started in the constructor body, not in the initializer list: mutex_ and received_ are
        // declared after thread_ and must exist before Run uses them.
        thread_ = std::thread([this] { Run(); });
    }
    ~StubProxy() {
        // The flag goes first, so that ReadSome and the endless loop stop soon. The listener is
        // closed before the join because Run may still be in Accept when no client ever came, and
        // the join would then wait on it.
        isDone_ = true;
        listener_.Close();
        thread_.join();
    }
    int Port() const { return listener_.Port(); }
    // What arrived; complete once the client went (call after ConnectWait).
    std::string Received() {
        std::lock_guard<std::mutex> guard(mutex_);
        return received_;
    }

private:
    // Returns true once some bytes are recorded, false when the client has gone or the stub is
    // being destroyed. The 20 ms poll lets it notice isDone_ while nothing arrives, and the lock
    // is taken after recv, so Received() does not block during the wait.
    bool ReadSome(int fd) {
        pollfd p{fd, POLLIN, 0};
        while (!isDone_) {
            if (poll(&p, 1, 20) == 0) continue;
            char buf[4096];
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            std::lock_guard<std::mutex> guard(mutex_);
            received_.append(buf, static_cast<size_t>(n));
            return true;
        }
        return false;
    }
    void Run() {
        const int fd = listener_.Accept();
        if (fd < 0) return;
        const int one = 1;
        // Without this the kernel could merge the trickled one-byte writes into larger segments.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Bytes used up by earlier steps. received_ keeps everything for the final comparison, so
        // each step looks past this offset: after a 3-byte greeting, a 10-byte step waits until 13
        // bytes have arrived.
        size_t consumed = 0;
        for (const StubStep& step : steps_) {
            for (;;) {
                std::string got = Received().substr(consumed);
                if (step.readUntil.empty() ? got.size() >= step.readBytes
                                           : got.find(step.readUntil) != std::string::npos) {
                    consumed +=
                        step.readUntil.empty() ? step.readBytes : got.find(step.readUntil) + step.readUntil.size();
                    break;
                }
                if (!ReadSome(fd)) return Finish(fd);
            }
            if (step.isTrickled) {
                for (char c : step.reply) {
                    // MSG_NOSIGNAL turns a write to a departed client into an error; otherwise
                    // SIGPIPE could end the whole test process.
                    send(fd, &c, 1, MSG_NOSIGNAL);
                    usleep(3000);  // shapes the input: separate segments
                }
            } else {
                send(fd, step.reply.data(), step.reply.size(), MSG_NOSIGNAL);
            }
        }
        // Repeats the first byte of endless_ about every 3 ms, until send fails or the stub is
        // destroyed.
        while (!endless_.empty() && !isDone_) {
            if (send(fd, endless_.data(), 1, MSG_NOSIGNAL) <= 0) break;
            usleep(3000);
        }
        // Keeps the connection open after the last step and records late bytes. Closing here would
        // look to the client like a proxy that hung up, not one that stays silent.
        while (ReadSome(fd)) {}
        Finish(fd);
    }
    void Finish(int fd) { close(fd); }

    kpl_test::LoopbackListener listener_;
    std::vector<StubStep> steps_;
    std::string endless_;
    std::atomic<bool> isDone_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::string received_;
};

// The target the handshakes name: 127.0.0.1 and a port with distinct bytes.
constexpr int kTargetPort = 0x1f90;  // 8080: PH PL = 1f 90
const std::string kPort = Hex("1f90");

class ProxySocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetUnresolvableHostHook([](const std::string& host) { return host == "localhost"; });
        proxy_.SetDeadlineMs(1000);
    }
    // The hook applies beyond this fixture, so it is taken out again before other tests run.
    void TearDown() override { platform::SetUnresolvableHostHook(nullptr); }

    int Wait(const StubProxy& stub, int type, const char* host, const char* user = nullptr,
             const char* password = nullptr) {
        return proxy_.ConnectWait(host, kTargetPort, type, "127.0.0.1", stub.Port(), user, password, 10);
    }

    CBlockingProxySocket proxy_;
};

TEST_F(ProxySocketTest, HandshakesByteForByte) {
    // A successful SOCKS5 connect reply: version, status 0, reserved, address type 1, then 4
    // address and 2 port bytes, 10 in all.
    const std::string socks5Done = Hex("05000001 00000000 0000");
    // The read counts below are request sizes. SOCKS4 takes 1 + 1 + 2 + 4 + 1 = 9 bytes; SOCKS4a
    // adds the 9 letters of the name and a zero for 19. A SOCKS5 connect takes 10 bytes by
    // address, and by name 4 + 1 + 9 + 2 = 16.
    struct Case {
        const char* label;
        int type;
        const char* host;
        const char* user;
        std::vector<StubStep> steps;
        std::string expected;
    } const cases[] = {
        {"socks4",
         PROXY_SOCKS4,
         "127.0.0.1",
         nullptr,
         {{9, "", Hex("005a0000 00000000")}},
         Hex("0401") + kPort + Hex("7f000001 00")},
        {"socks4a by name",
         PROXY_SOCKS4A,
         "localhost",
         nullptr,
         {{19, "", Hex("005a0000 00000000")}},
         Hex("0401") + kPort + Hex("00000001 00") + "localhost" + std::string(1, '\0')},
        {"socks5",
         PROXY_SOCKS5,
         "127.0.0.1",
         nullptr,
         {{3, "", Hex("0500")}, {10, "", socks5Done}},
         Hex("050100") + Hex("05010001 7f000001") + kPort},
        {"socks5 by name with credentials",
         PROXY_SOCKS5,
         "localhost",
         "u",
         {{4, "", Hex("0502")}, {5, "", Hex("0100")}, {16, "", socks5Done}},
         Hex("05020200") + Hex("01017501 70") + Hex("05010003 09") + "localhost" + kPort},
        {"http",
         PROXY_HTTP,
         "127.0.0.1",
         nullptr,
         {{0, "\r\n\r\n", "HTTP/1.1 200 Connection established\r\n\r\n"}},
         "CONNECT 127.0.0.1:8080 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n"},
        {"http with credentials",
         PROXY_HTTP,
         "127.0.0.1",
         "u",
         {{0, "\r\n\r\n", "HTTP/1.0 200 OK\r\nVia: x\r\n\r\n"}},
         "CONNECT 127.0.0.1:8080 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nProxy-Authorization: Basic dTpw\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StubProxy stub(c.steps);
        EXPECT_EQ(Wait(stub, c.type, c.host, c.user, c.user ? "p" : nullptr), 1);
        EXPECT_EQ(proxy_.GetLastProxyError(), 0);
        // Ends the connection before the comparison, and frees the socket for the next case.
        proxy_.Close();
        EXPECT_EQ(stub.Received(), c.expected);
    }
}

TEST_F(ProxySocketTest, EveryErrorHasItsCause) {
    struct Case {
        const char* label;
        int type;
        const char* host;
        const char* user;
        std::vector<StubStep> steps;
        // 2 is a refused or malformed answer, 3 a SOCKS5 greeting with no acceptable method or a
        // wrong version, 4 a method the client did not offer, 5 a rejected password, 6 a demand
        // for credentials when none were given, and 7 a name SOCKS4 cannot carry as an address.
        int error;
    } const cases[] = {
        {"socks4 refused", PROXY_SOCKS4, "127.0.0.1", nullptr, {{9, "", Hex("005b0000 00000000")}}, 2},
        {"socks4 bad version", PROXY_SOCKS4, "127.0.0.1", nullptr, {{9, "", Hex("045a0000 00000000")}}, 2},
        {"socks5 connect refused",
         PROXY_SOCKS5,
         "127.0.0.1",
         nullptr,
         {{3, "", Hex("0500")}, {10, "", Hex("05050001 00000000 0000")}},
         2},
        {"socks5 address type 5",
         PROXY_SOCKS5,
         "127.0.0.1",
         nullptr,
         {{3, "", Hex("0500")}, {10, "", Hex("05000005 00000000 0000")}},
         2},
        {"http 407",
         PROXY_HTTP,
         "127.0.0.1",
         "u",
         {{0, "\r\n\r\n", "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n"}},
         2},
        {"http not T", PROXY_HTTP, "127.0.0.1", nullptr, {{0, "\r\n\r\n", "HTTX"}}, 2},
        {"http endless header",
         PROXY_HTTP,
         "127.0.0.1",
         nullptr,
         {{0, "\r\n\r\n", "HTTP/1.1 200 OK\r\n" + std::string(8192, 'h')}},
         2},
        {"socks5 no method", PROXY_SOCKS5, "127.0.0.1", nullptr, {{3, "", Hex("05ff")}}, 3},
        {"socks5 wrong version", PROXY_SOCKS5, "127.0.0.1", nullptr, {{3, "", Hex("0400")}}, 3},
        {"socks5 other method", PROXY_SOCKS5, "127.0.0.1", nullptr, {{3, "", Hex("0501")}}, 4},
        {"socks5 password refused", PROXY_SOCKS5, "127.0.0.1", "u", {{4, "", Hex("0502")}, {5, "", Hex("0101")}}, 5},
        {"socks5 wants credentials", PROXY_SOCKS5, "127.0.0.1", nullptr, {{3, "", Hex("0502")}}, 6},
        {"socks4 name", PROXY_SOCKS4, "localhost", nullptr, {}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StubProxy stub(c.steps);
        EXPECT_EQ(Wait(stub, c.type, c.host, c.user, c.user ? "p" : nullptr), 0);
        // The "HTTX" and endless header replies never complete a header, yet give 2: the bytes
        // themselves are refused. The silent SOCKS5 proxy further down, ended by its deadline,
        // leaves 0.
        EXPECT_EQ(proxy_.GetLastProxyError(), c.error);
        EXPECT_EQ(proxy_.GetHandle(), -1);
    }
    // Checks the last case of the table, so new cases have to go before it.
    EXPECT_EQ(proxy_.GetLastError(), WSAEINVAL);  // the SOCKS4 name
}

TEST_F(ProxySocketTest, AClosedProxyPortIsErrorOneAtOnce) {
    int port = 0;
    {
        // Borrows a port number from a stub and destroys the stub, so that the connect below finds
        // no listener there.
        StubProxy gone({});
        port = gone.Port();
    }
    proxy_.SetDeadlineMs(30000);
    EXPECT_EQ(proxy_.ConnectWait("127.0.0.1", kTargetPort, PROXY_SOCKS5, "127.0.0.1", port, nullptr, nullptr, 30), 0);
    EXPECT_EQ(proxy_.GetLastProxyError(), PROXY_ERR_PROXY_CONNECT);
}

TEST_F(ProxySocketTest, WhatCannotBeCarriedFailsBeforeAnythingIsSent) {
    // SOCKS5 stores the length of a user or host name in one byte, at most 255, so 256 is the
    // shortest text that does not fit. In the HTTP case, a line break in the host would add a
    // header line of its own.
    const std::string longText(256, 'n');
    struct Case {
        const char* label;
        int type;
        std::string host;
        std::string user;
    } const cases[] = {
        {"socks5 user", PROXY_SOCKS5, "127.0.0.1", longText},
        {"socks5 name", PROXY_SOCKS5, "x" + longText, ""},
        {"http header injection", PROXY_HTTP, "127.0.0.1\r\nX-Evil: 1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Waits for a single byte, so that anything the client did send would be recorded.
        StubProxy stub({{1, "", ""}});
        EXPECT_EQ(proxy_.ConnectWait(c.host.c_str(), kTargetPort, c.type, "127.0.0.1", stub.Port(),
                                     c.user.empty() ? nullptr : c.user.c_str(), "p", 10),
                  0);
        EXPECT_EQ(proxy_.GetLastProxyError(), PROXY_ERR_HANDSHAKE);
        EXPECT_EQ(stub.Received(), "");
    }
}

TEST_F(ProxySocketTest, RepliesAreReadExactlySoTunnelBytesStay) {
    const std::string tunnel = "TUNNEL";
    // The reply length depends on the address type: 4 + 4 + 2 = 10 bytes, 4 + 1 + 9 + 2 = 16, or 4
    // + 16 + 2 = 22. A client reading one byte too many would swallow the "T" of the tunnel data.
    struct Case {
        const char* label;
        std::string reply;
    } const cases[] = {
        {"address type 1", Hex("05000001 7f000001 1f90")},
        {"address type 3", Hex("05000003 09") + "localhost" + kPort},
        {"address type 4", Hex("05000004") + std::string(16, '\x01') + kPort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The 2-byte method reply arrives in separate writes, so the client must piece it
        // together; the connect reply and the tunnel bytes then go out in one send.
        StubProxy stub({{3, "", Hex("0500"), true}, {10, "", c.reply + tunnel}});
        ASSERT_EQ(Wait(stub, PROXY_SOCKS5, "127.0.0.1"), 1);
        char got[64];
        std::string text;
        // WSAEWOULDBLOCK means nothing has arrived yet, so the loop tries again. A closed
        // connection or another error ends it, and the comparison below then fails instead of
        // hanging.
        while (text.size() < tunnel.size()) {
            const int n = proxy_.Receive(got, sizeof got);
            if (n > 0) text.append(got, static_cast<size_t>(n));
            if (n == 0 || (n < 0 && proxy_.GetLastError() != WSAEWOULDBLOCK)) break;
        }
        EXPECT_EQ(text, tunnel);
        proxy_.Close();
    }
}

TEST_F(ProxySocketTest, TunnelBytesReachTheKplReceiverAfterAttach) {
    testing_support::TempDir dir;
    kpl_test::KplTestServer frames(kpl_test::FixtureKey());
    kpl_test::FrameOptions note;
    note.type = KPL_FRAG_MESSAGE;
    std::string frame;
    for (const kpl_test::Frame& f : frames.Frames(1, 90001, "through the tunnel", note))
        frame.append(f.begin(), f.end());
    // The frame follows the connect reply in the same send, so it may already be waiting when the
    // socket is attached.
    StubProxy stub({{3, "", Hex("0500")}, {10, "", Hex("05000003 09") + "localhost" + kPort + frame}});
    ASSERT_EQ(Wait(stub, PROXY_SOCKS5, "127.0.0.1"), 1);

    CKplClientSocket socket(nullptr, 0, 0, 0);
    socket.SetSettingsPath(kpl_test::WriteSettings(dir));
    ASSERT_EQ(socket.SelectBuiltinKey(2, KPL_CIPHER_AES, 0), 1);
    platform::MessageQueue queue;
    // Detach hands the connected handle over to the KPL socket; afterwards proxy_ holds -1 and no
    // longer owns the connection.
    ASSERT_EQ(socket.Attach(proxy_.Detach(), nullptr, &queue, KPL_MODE_CLIENT, socket.GetConnectGreeting(), 21, 0,
                            nullptr, 0, 5),
              1);
    EXPECT_EQ(proxy_.GetHandle(), -1);
    auto d = kpl_test::Take(queue);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->message->header.messageId, 90001);
    EXPECT_EQ(kpl_test::Body(*d->message), "through the tunnel");
}

TEST_F(ProxySocketTest, SilentAndTricklingProxiesEndAtTheDeadline) {
    // A deadline gives 0 from ConnectWait and leaves the proxy error at 0, since the proxy refused
    // nothing.
    proxy_.SetDeadlineMs(200);
    {
        StubProxy silent({{3, "", ""}});
        EXPECT_EQ(Wait(silent, PROXY_SOCKS5, "127.0.0.1"), 0);
        EXPECT_EQ(proxy_.GetLastProxyError(), 0);
    }
    {
        // A byte arrives every few milliseconds, so a deadline restarted by each byte would not
        // end this wait; it has to span the whole handshake.
        StubProxy trickle({{0, "\r\n\r\n", "HTTP/1.1 200 "}}, "x");
        EXPECT_EQ(Wait(trickle, PROXY_HTTP, "127.0.0.1"), 0);
    }
}

TEST_F(ProxySocketTest, CancelEndsTheWaitAtOnce) {
    StubProxy silent({{3, "", ""}});
    // Set far beyond the 5 s checked below, so an early return cannot be the deadline's doing.
    proxy_.SetDeadlineMs(30000);
    std::thread canceller([&] {
        // Once the method request arrived the wait is under way.
        while (silent.Received().size() < 3) std::this_thread::yield();
        proxy_.Cancel();
    });
    const uint64_t start = platform::MonotonicNs();
    EXPECT_EQ(Wait(silent, PROXY_SOCKS5, "127.0.0.1"), 0);
    canceller.join();
    EXPECT_LT(platform::MonotonicNs() - start, 5000000000ull);  // far below the 30 s deadline
    EXPECT_EQ(proxy_.GetHandle(), -1);
}

TEST_F(ProxySocketTest, SendDuringTheHandshakeWouldBlock) {
    // Reads the greeting but never answers it, which keeps the handshake pending for all the
    // checks below.
    StubProxy stub({{3, "", ""}});
    proxy_.SetProxy(PROXY_SOCKS5, "127.0.0.1", stub.Port());
    ASSERT_EQ(proxy_.Create(), 1);
    EXPECT_EQ(proxy_.ConnectByName("127.0.0.1", kTargetPort), 0);
    EXPECT_EQ(proxy_.GetLastError(), WSAEWOULDBLOCK);
    EXPECT_TRUE(proxy_.IsPending());
    // Application data must not mix with the handshake bytes, so both directions report
    // WSAEWOULDBLOCK until the tunnel is up.
    EXPECT_EQ(proxy_.Send("x", 1), -1);
    EXPECT_EQ(proxy_.GetLastError(), WSAEWOULDBLOCK);
    char c;
    EXPECT_EQ(proxy_.Receive(&c, 1), -1);
    EXPECT_EQ(proxy_.GetLastError(), WSAEWOULDBLOCK);
}

TEST_F(ProxySocketTest, DirectConnectNeedsNoProxy) {
    kpl_test::KplTestServer server(kpl_test::FixtureKey());
    EXPECT_EQ(proxy_.ConnectWait("127.0.0.1", server.Port(), PROXY_NONE, nullptr, 0, nullptr, nullptr, 10), 1);
    EXPECT_EQ(proxy_.Send("abcd", 4), 4);
    EXPECT_TRUE(server.WaitForBytes(4));
}

TEST(ProxyHandshakeTest, CredentialsTakeOneHeaderLineHoweverLong) {
    const std::string user(60, 'u');
    CProxyHandshake h(PROXY_HTTP, ProxyTarget{"game.example", 0, 443}, true, user, "secret");
    std::string out;
    // The handshake object produces its bytes without a socket, so the request can be examined as
    // plain text.
    ASSERT_EQ(h.Begin(out), CProxyHandshake::Status::kSend);
    // The first "Authorization:" has to be the one inside "Proxy-Authorization:", 6 characters in,
    // so no separate header of that name comes before it.
    EXPECT_EQ(out.find("Authorization:"), out.find("Proxy-Authorization:") + 6);  // only the proxy's header
    const size_t line = out.find("Proxy-Authorization: Basic ");
    const size_t end = out.find("\r\n", line);
    EXPECT_EQ(out.substr(end), "\r\n\r\n");
    // 27 is the length of "Proxy-Authorization: Basic ". The 60-letter user, a colon and "secret"
    // make 67 bytes, and base64 turns them into (67 + 2) / 3 * 4 = 92 characters. An encoder that
    // wraps lines at 76 would fail here.
    EXPECT_EQ(end - line - 27, (user.size() + 7 + 2) / 3 * 4);
}

}  // namespace
