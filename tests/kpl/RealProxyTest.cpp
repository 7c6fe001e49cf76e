// The proxy socket against real proxies from Debian, each started here on a
// free loopback port, with the fixture round trip through every tunnel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kpl/KplClientSocket.h"
#include "kpl/ProxySocket.h"
#include "platform/Net.h"
#include "tests/fixtures/ProxyProcess.h"
#include "tests/fixtures/TempDir.h"
#include "tests/kpl/KplSocketFixture.h"
#include "tests/kpl/KplTestSupport.h"
#include "tools/testserver/KplTestServer.h"

namespace {

// Server script and client request both use this id; the scripted answer is found by it.
constexpr int32_t kFixtureRequest = 201001;

// Holds both ends of a tunnel. A test starts a proxy, opens the tunnel with Wait, which leaves the
// handle in proxy_, and then calls RoundTrip to send a request through it.
class RealProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        socket_.SetSettingsPath(kpl_test::WriteSettings(dir_));
        // The selected key has to match the FixtureKey() given to server_, or the two ends could
        // not read each other's frames.
        ASSERT_EQ(socket_.SelectBuiltinKey(2, KPL_CIPHER_AES, 0), 1);
        server_.Script(kFixtureRequest, {0, "OK"});
        // The client side cannot resolve the name; the proxy can.
        platform::SetUnresolvableHostHook([](const std::string& host) { return host == "localhost"; });
        proxy_.SetDeadlineMs(3000);
    }
    void TearDown() override { platform::SetUnresolvableHostHook(nullptr); }

    // A failed ASSERT in here leaves only this helper, not the test; the ASSERT on the connection
    // that follows in each test then stops it.
    void Start(const std::string& package, std::vector<std::string> args) {
        ASSERT_TRUE(testing_support::IsOnPath(args[0]))
            << args[0] << " is missing: install the Debian package " << package << " (scripts/setup.sh)";
        // The proxy needs time to open its port, so the helper waits for that before a client
        // connects.
        process_ = std::make_unique<testing_support::ProxyProcess>(args, port_);
        ASSERT_TRUE(process_->WaitListening()) << args[0] << " did not listen on port " << port_;
    }

    int Wait(int type, const char* host, const char* user = nullptr, const char* password = nullptr) {
        return proxy_.ConnectWait(host, server_.Port(), type, "127.0.0.1", port_, user, password, 10);
    }

    // The fixture request through the tunnel after Attach.
    void RoundTrip() {
        // The handle moves from proxy_ to socket_, so proxy_ is free for another connection
        // afterwards.
        ASSERT_EQ(socket_.Attach(proxy_.Detach(), nullptr, &queue_, KPL_MODE_CLIENT, socket_.GetConnectGreeting(), 21,
                                 0, nullptr, 0, 5),
                  1);
        KplEnvelope wanted;
        wanted.responseWanted = 1;
        KplMessage response;
        int timedOut = 0;
        ASSERT_EQ(socket_.Request(wanted, kpl_test::Message(kFixtureRequest, ""), response, timedOut, 2000, 0, 0, 1,
                                  nullptr, 0),
                  1);
        EXPECT_EQ(kpl_test::Body(response), "OK");
        // Stopped here so that a later RoundTrip in the same test can attach socket_ again.
        socket_.Stop();
    }

    // Declared first and so destroyed last, after the socket and the proxy process that use files
    // in it.
    testing_support::TempDir dir_;
    CKplClientSocket socket_{nullptr, 0, 0, 0};
    kpl_test::KplTestServer server_{kpl_test::FixtureKey()};
    platform::MessageQueue queue_;
    CBlockingProxySocket proxy_;
    // Chosen when the fixture is built, because tests put it into arguments and configuration
    // before calling Start.
    int port_ = kpl_test::FreeLoopbackPort();
    std::unique_ptr<testing_support::ProxyProcess> process_;
};

TEST_F(RealProxyTest, MicrosocksSocks5ByAddress) {
    Start("microsocks", {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_)});
    ASSERT_EQ(Wait(PROXY_SOCKS5, "127.0.0.1"), 1) << proxy_.GetLastProxyError();
    RoundTrip();
}

TEST_F(RealProxyTest, MicrosocksSocks5ByName) {
    Start("microsocks", {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_)});
    // The hook keeps the client from resolving this name, so the request has to carry it to the
    // proxy.
    ASSERT_EQ(Wait(PROXY_SOCKS5, "localhost"), 1) << proxy_.GetLastProxyError();
    RoundTrip();
}

// Where the hosts file names ::1 for localhost (a standard Debian one does),
// the proxy resolves the name to ::1 first; asking for ::1 itself reaches the
// server there whatever this host's file says.
TEST_F(RealProxyTest, MicrosocksSocks5ToTheIpv6Loopback) {
    if (!server_.HasIpv6Loopback()) GTEST_SKIP() << "this host has no IPv6 loopback";
    Start("microsocks", {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_)});
    ASSERT_EQ(Wait(PROXY_SOCKS5, "::1"), 1) << proxy_.GetLastProxyError();
    RoundTrip();
}

TEST_F(RealProxyTest, MicrosocksWithUserAndPassword) {
    Start("microsocks", {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_), "-u", "u", "-P", "p"});
    // Failed attempts use EXPECT and leave proxy_ ready for the next one; the last uses ASSERT
    // because RoundTrip needs an open tunnel.
    EXPECT_EQ(Wait(PROXY_SOCKS5, "127.0.0.1", "u", "wrong"), 0);
    EXPECT_EQ(proxy_.GetLastProxyError(), PROXY_ERR_AUTH_REJECTED);
    // Without credentials the client cannot offer the password method, so the proxy turns down the
    // greeting itself, a different error from a wrong password.
    EXPECT_EQ(Wait(PROXY_SOCKS5, "127.0.0.1"), 0);
    EXPECT_EQ(proxy_.GetLastProxyError(), PROXY_ERR_SOCKS5_REFUSED);
    ASSERT_EQ(Wait(PROXY_SOCKS5, "127.0.0.1", "u", "p"), 1) << proxy_.GetLastProxyError();
    RoundTrip();
}

TEST_F(RealProxyTest, TwistedSocks4ByAddressAndSocks4aByName) {
    // -n keeps twistd in the foreground, so the process started here is the one that serves the
    // port.
    Start("python3-twisted", {"twistd3", "-n", "--pidfile=", "socks", "-i", "127.0.0.1", "-p", std::to_string(port_)});
    ASSERT_EQ(Wait(PROXY_SOCKS4, "127.0.0.1"), 1) << proxy_.GetLastProxyError();
    RoundTrip();
    kpl_test::KplTestServer second(kpl_test::FixtureKey());
    second.Script(kFixtureRequest, {0, "OK"});
    // Calls ConnectWait directly because the Wait helper names server_ as the target, while this
    // tunnel leads to the second server.
    ASSERT_EQ(proxy_.ConnectWait("localhost", second.Port(), PROXY_SOCKS4A, "127.0.0.1", port_, nullptr, nullptr, 10),
              1)
        << proxy_.GetLastProxyError();
    RoundTrip();
}

TEST_F(RealProxyTest, TinyproxyHttpConnectWithBasic) {
    // Bound to loopback, open to loopback only, CONNECT only to the server.
    dir_.Write("tinyproxy.conf", "Port " + std::to_string(port_) +
                                     "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 10\nMaxClients 8\n"
                                     "LogLevel Critical\nBasicAuth u p\nConnectPort " +
                                     std::to_string(server_.Port()) + "\n");
    // Started after the configuration is written, since tinyproxy reads it at startup; -d keeps it
    // in the foreground.
    Start("tinyproxy", {"tinyproxy", "-d", "-c", dir_.Path() + "tinyproxy.conf"});
    EXPECT_EQ(Wait(PROXY_HTTP, "127.0.0.1", "u", "wrong"), 0);
    // A wrong password over HTTP comes back as a refused CONNECT, so it counts as a handshake
    // error and not as PROXY_ERR_AUTH_REJECTED as with SOCKS5.
    EXPECT_EQ(proxy_.GetLastProxyError(), PROXY_ERR_HANDSHAKE);
    ASSERT_EQ(Wait(PROXY_HTTP, "127.0.0.1", "u", "p"), 1) << proxy_.GetLastProxyError();
    RoundTrip();
}

}  // namespace
