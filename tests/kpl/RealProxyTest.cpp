// The proxy socket against real proxies from Debian, each started here on a
// free loopback port, with the fixture round trip through every tunnel.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kpl/KplClientSocket.h"
#include "kpl/ProxySocket.h"
#include "platform/Net.h"
#include "tests/fixtures/TempDir.h"
#include "tests/kpl/KplSocketFixture.h"
#include "tests/kpl/KplTestServer.h"
#include "tests/kpl/KplTestSupport.h"

extern char** environ;

namespace {

constexpr int32_t kFixtureRequest = 201001;

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sin;
    bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len);
    close(fd);
    return ntohs(sin.sin_port);
}

bool IsListening(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sin.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0;
    close(fd);
    return ok;
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// One proxy process for the scope, stopped with SIGTERM and reaped.
class ProxyProcess {
public:
    ProxyProcess(const std::vector<std::string>& args, int port) : port_(port) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ProxyProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
        }
    }
    // Waits (bounded) until the proxy takes connections: a process has no
    // event to wait on, so the port is tried every few milliseconds.
    bool WaitListening(int timeoutMs = 5000) const {
        for (int waited = 0; pid_ > 0 && waited < timeoutMs; waited += 10) {
            if (IsListening(port_)) return true;
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) return false;
            poll(nullptr, 0, 10);
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    int port_;
};

class RealProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        socket_.SetSettingsPath(kpl_test::WriteSettings(dir_));
        ASSERT_EQ(socket_.SelectBuiltinKey(2, KPL_CIPHER_AES, 0), 1);
        server_.Script(kFixtureRequest, {0, "OK"});
        // The client side cannot resolve the name; the proxy can.
        platform::SetUnresolvableHostHook([](const std::string& host) { return host == "localhost"; });
        proxy_.SetDeadlineMs(3000);
    }
    void TearDown() override { platform::SetUnresolvableHostHook(nullptr); }

    void Start(const std::string& package, std::vector<std::string> args) {
        ASSERT_TRUE(OnPath(args[0])) << args[0] << " is missing: install the Debian package " << package
                                     << " (scripts/setup.sh)";
        process_ = std::make_unique<ProxyProcess>(args, port_);
        ASSERT_TRUE(process_->WaitListening()) << args[0] << " did not listen on port " << port_;
    }

    int Wait(int type, const char* host, const char* user = nullptr, const char* password = nullptr) {
        return proxy_.ConnectWait(host, server_.Port(), type, "127.0.0.1", port_, user, password, 10);
    }

    // The fixture request through the tunnel after Attach.
    void RoundTrip() {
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
        socket_.Stop();
    }

    testing_support::TempDir dir_;
    CKplClientSocket socket_{nullptr, 0, 0, 0};
    kpl_test::KplTestServer server_{kpl_test::FixtureKey()};
    platform::MessageQueue queue_;
    CBlockingProxySocket proxy_;
    int port_ = FreePort();
    std::unique_ptr<ProxyProcess> process_;
};

TEST_F(RealProxyTest, MicrosocksSocks5ByAddress) {
    Start("microsocks", {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_)});
    ASSERT_EQ(Wait(PROXY_SOCKS5, "127.0.0.1"), 1) << proxy_.GetLastProxyError();
    RoundTrip();
}

TEST_F(RealProxyTest, MicrosocksSocks5ByName) {
    Start("microsocks", {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_)});
    ASSERT_EQ(Wait(PROXY_SOCKS5, "localhost"), 1) << proxy_.GetLastProxyError();
    RoundTrip();
}

TEST_F(RealProxyTest, MicrosocksWithUserAndPassword) {
    Start("microsocks", {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_), "-u", "u", "-P", "p"});
    EXPECT_EQ(Wait(PROXY_SOCKS5, "127.0.0.1", "u", "wrong"), 0);
    EXPECT_EQ(proxy_.GetLastProxyError(), PROXY_ERR_AUTH_REJECTED);
    EXPECT_EQ(Wait(PROXY_SOCKS5, "127.0.0.1"), 0);
    EXPECT_EQ(proxy_.GetLastProxyError(), PROXY_ERR_SOCKS5_REFUSED);
    ASSERT_EQ(Wait(PROXY_SOCKS5, "127.0.0.1", "u", "p"), 1) << proxy_.GetLastProxyError();
    RoundTrip();
}

TEST_F(RealProxyTest, TwistedSocks4ByAddressAndSocks4aByName) {
    Start("python3-twisted", {"twistd3", "-n", "--pidfile=", "socks", "-i", "127.0.0.1", "-p", std::to_string(port_)});
    ASSERT_EQ(Wait(PROXY_SOCKS4, "127.0.0.1"), 1) << proxy_.GetLastProxyError();
    RoundTrip();
    kpl_test::KplTestServer second(kpl_test::FixtureKey());
    second.Script(kFixtureRequest, {0, "OK"});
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
    Start("tinyproxy", {"tinyproxy", "-d", "-c", dir_.Path() + "tinyproxy.conf"});
    EXPECT_EQ(Wait(PROXY_HTTP, "127.0.0.1", "u", "wrong"), 0);
    EXPECT_EQ(proxy_.GetLastProxyError(), PROXY_ERR_HANDSHAKE);
    ASSERT_EQ(Wait(PROXY_HTTP, "127.0.0.1", "u", "p"), 1) << proxy_.GetLastProxyError();
    RoundTrip();
}

}  // namespace
