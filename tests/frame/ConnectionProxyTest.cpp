// The connection through real proxies from Debian, configured as the lobby
// configures them ([PROXY] of "ZereZeza.ini"), each followed by the version
// check against the table server; and the proxy password kept out of the log.
#include <gtest/gtest.h>

#include <fstream>

#include "kpl/KplLog.h"
#include "platform/Net.h"
#include "tests/fixtures/ProxyProcess.h"
#include "tests/frame/ConnectionFixture.h"

namespace {

using conn_test::ConnectionTest;

// Searched for in the log here and in the suite's output by CTest.
constexpr const char kPassword[] = "Pw-7c1e-hidden";

// Each test gets its own fixture object, so port_ and process_ are fresh for it. port_ ties the
// parts together: the proxy listens on it and Configure() writes it into the ini, so a test must
// pass that same number in the proxy's arguments or its config file.
class ConnectionProxyTest : public ConnectionTest {
protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        KplLogInit(nullptr, 0);
        // The proxies resolve names; the client never has to.
        connection_.SetProxyDeadlineMs(3000);
    }

    // Writes the ini anew and has the connection read it again, so a test can call this repeatedly
    // to change settings. `credentials` are whole ini lines with their line ends; they go last and
    // so still belong to [PROXY]. Left empty, the ini has no User or pwd line at all.
    void Configure(int sock, const std::string& credentials = "") {
        dir_.Write("ZereZeza.ini", "[PROXY]\r\nNeed=1\r\nHost=127.0.0.1\r\nPort=" + std::to_string(port_) +
                                       "\r\nSock=" + std::to_string(sock) + "\r\n" + credentials);
        connection_.ReadProxySettings(dir_.Path() + "ZereZeza.ini");
    }

    // args[0] is both the program looked up and the first word of the command. The wait for the
    // listening port matters because a connection tried earlier would be refused and look like a
    // proxy failure.
    void Start(const std::string& package, const std::vector<std::string>& args) {
        ASSERT_TRUE(testing_support::IsOnPath(args[0]))
            << args[0] << " is missing: install the Debian package " << package << " (scripts/setup.sh)";
        process_ = std::make_unique<testing_support::ProxyProcess>(args, port_);
        ASSERT_TRUE(process_->WaitListening()) << args[0] << " did not listen on port " << port_;
    }

    // Starts a server only when the test has not done so, which lets a test start one first when
    // it needs the port number beforehand.
    void ConnectAndCheck() {
        if (!server_) StartServer();
        connection_.UseBuiltInKey();
        connection_.SetOwnerThread(&queue_);
        // Starts at neither 0 nor 1, so the 0 expected below must have been written by Connect().
        int proxyFailed = -1;
        ASSERT_TRUE(connection_.Connect("", "127.0.0.1", server_->Port(), proxyFailed));
        EXPECT_EQ(proxyFailed, 0);
        std::string text;
        int major = 0, minor = 0;
        EXPECT_TRUE(connection_.CheckVersion(text, major, minor)) << text;
    }

    void ExpectPasswordNotLogged() {
        for (const auto& entry : std::filesystem::directory_iterator(home_.Path())) {
            std::ifstream file(entry.path());
            for (std::string line; std::getline(file, line);)
                EXPECT_EQ(line.find(kPassword), std::string::npos) << entry.path();
        }
    }

    int port_ = kpl_test::FreeLoopbackPort();
    std::unique_ptr<testing_support::ProxyProcess> process_;
};

TEST_F(ConnectionProxyTest, Socks5WithAndWithoutCredentials) {
    Start("microsocks", {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_)});
    Configure(3);
    ConnectAndCheck();
    const int32_t firstId = connection_.GetId();
    connection_.Disconnect();
    EXPECT_TRUE(server_->WaitForClientEnd(2000));

    // Start() builds the new process before the assignment drops the old one, so without this
    // reset both proxies would want port_ at the same time.
    process_.reset();
    Start("microsocks", {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_), "-u", "u", "-P", kPassword});
    Configure(3, std::string("User=u\r\npwd=") + kPassword + "\r\n");
    StartServer();
    ConnectAndCheck();
    EXPECT_NE(connection_.GetId(), firstId);
    ExpectPasswordNotLogged();
}

TEST_F(ConnectionProxyTest, Socks4AndSocks4a) {
    Start("python3-twisted", {"twistd3", "-n", "--pidfile=", "socks", "-i", "127.0.0.1", "-p", std::to_string(port_)});
    // One proxy process serves both rounds; only the Sock value in the ini changes, and each round
    // starts its server anew.
    for (int sock : {1, 2}) {
        SCOPED_TRACE(sock);
        Configure(sock);
        StartServer();
        ConnectAndCheck();
    }
}

TEST_F(ConnectionProxyTest, HttpConnectWithBasic) {
    // The server has to come first because its port goes into the ConnectPort line of the proxy's
    // config.
    StartServer();
    // Bound to loopback, open to loopback only, CONNECT only to the server.
    dir_.Write("tinyproxy.conf", "Port " + std::to_string(port_) +
                                     "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 10\nMaxClients 8\n"
                                     "LogLevel Critical\nBasicAuth u " +
                                     kPassword + "\nConnectPort " + std::to_string(server_->Port()) + "\n");
    Start("tinyproxy", {"tinyproxy", "-d", "-c", dir_.Path() + "tinyproxy.conf"});
    Configure(4, std::string("User=u\r\npwd=") + kPassword + "\r\n");
    ConnectAndCheck();
    ExpectPasswordNotLogged();
}

TEST_F(ConnectionProxyTest, AClosedProxyPortFailsAsAProxyFailure) {
    // Start() is not called here, so port_ is a free port with no proxy of this test behind it.
    // The server does run, which leaves the proxy as the part that fails.
    Configure(3, std::string("User=u\r\npwd=") + kPassword + "\r\n");
    StartServer();
    connection_.UseBuiltInKey();
    int proxyFailed = 0;
    EXPECT_FALSE(connection_.Connect("", "127.0.0.1", server_->Port(), proxyFailed));
    EXPECT_EQ(proxyFailed, 1);
    EXPECT_STREQ(connection_.GetProxyHost(), "127.0.0.1");
    EXPECT_FALSE(connection_.IsConnected());
    ExpectPasswordNotLogged();
}

}  // namespace
