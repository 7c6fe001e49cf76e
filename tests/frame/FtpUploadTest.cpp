// Replay uploads against pyftpdlib on loopback, in active mode.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "frame/FtpUpload.h"
#include "frame/WindowMailbox.h"
#include "tests/fixtures/TempDir.h"

namespace {

// Binds to port 0, which makes the system choose a port, then reads the number back. The socket is
// closed again so that a server can bind the port; 0 means that the bind or the query failed.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// pyftpdlib serving a folder with write rights, its command log kept; ready
// once it says it is starting.
class FtpServer {
public:
    explicit FtpServer(const std::string& root) : FtpServer(PlainArgs(root)) {}
    // argv with "%PORT%" standing for the port; ready once it prints a line
    // holding "starting FTP" or "ready".
    explicit FtpServer(std::vector<std::string> argv) : port_(FreePort()) {
        for (std::string& a : argv) {
            if (a == "%PORT%") a = std::to_string(port_);
        }
        int err[2];
        if (::pipe(err) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(err[1], 2);
            ::close(err[0]);
            // execv takes an array of pointers closed by a null; the characters still belong to
            // the strings in argv.
            std::vector<char*> args;
            for (std::string& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(err[1]);
        // Read up to the ready line here, the rest once the server has ended.
        std::string line;
        char c;
        while (::read(err[0], &c, 1) == 1) {
            log_ += c;
            if (c == '\n') {
                // Looked at only when a newline arrives. "starting FTP" may stand anywhere in the
                // line, but "ready" must be the whole of it.
                if (line.find("starting FTP") != std::string::npos || line == "ready") break;
                line.clear();
            } else {
                line += c;
            }
        }
        fd_ = err[0];
    }
    ~FtpServer() { Stop(); }
    // The -u option keeps Python's output unbuffered, so the ready line arrives at once, and -D
    // sets the debug level, at which the received commands are logged.
    static std::vector<std::string> PlainArgs(const std::string& root) {
        return {"/usr/bin/python3", "-u", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", "%PORT%", "-d", root, "-w", "-D"};
    }
    // The signal goes first, because the read loop ends only when the server has exited and its
    // end of the pipe is closed. Then the child is reaped, and pid_ becomes -1 so that a second
    // call returns at once.
    void Stop() {
        // Covers a failed fork too: kill with -1 would signal every process this user may signal.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) log_.append(buffer, static_cast<size_t>(n));
        ::close(fd_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    int Port() const { return port_; }
    // Holds the output up to the ready line until Stop has added the rest.
    const std::string& Log() const { return log_; }

private:
    int port_;
    std::string log_;
    pid_t pid_ = -1;
    int fd_ = -1;
};

// Filled by the mailbox callback and read by the waiting test. The result starts at -1, which is
// neither the 0 nor the 1 the tests expect, so a value that was never set cannot pass.
struct Outcome {
    std::mutex mutex;
    std::condition_variable posted;
    bool isPosted = false;
    uint32_t message = 0;
    intptr_t result = -1;
    bool hasJob = false;
};

class FtpUploadTest : public ::testing::Test {
protected:
    // Runs one upload to its end and returns the posted result, which the tests expect to be 1 for
    // success and 0 for failure.
    intptr_t Upload(const std::string& server, const std::string& password = {}) {
        // Shared with the callback, so a post that comes after the wait has timed out still finds
        // it alive.
        auto outcome = std::make_shared<Outcome>();
        auto mailbox = std::make_shared<WindowMailbox>(
            [outcome](uint32_t id, uintptr_t, intptr_t lparam, std::unique_ptr<platform::Payload> payload) {
                std::lock_guard<std::mutex> lock(outcome->mutex);
                outcome->isPosted = true;
                outcome->message = id;
                outcome->result = lparam;
                // The cast checks that the job itself comes back as the payload of the post.
                outcome->hasJob = dynamic_cast<platform::ValuePayload<FtpUploadJob>*>(payload.get()) != nullptr;
                outcome->posted.notify_all();
                return true;
            });
        auto job = std::make_unique<FtpUploadJob>();
        job->message = 0x0400 + 777;
        job->server = server;
        // Differs from the local name in case, so the tests can tell that the remote name was the
        // one used.
        job->remoteName = "match_7.vmrep";
        job->localFile = local_.Path() + "Match_7.VmRep";
        job->options.password = password;
        job->options.user = password.empty() ? "" : "player";
        job->options.connectTimeoutMs = 2000;
        // Shorter than the 20 seconds waited below, which leaves time for a failure to be posted.
        job->options.totalTimeoutMs = 10000;
        StartFtpUpload(std::move(job), mailbox);
        std::unique_lock<std::mutex> lock(outcome->mutex);
        // The predicate also covers a post made before the wait begins.
        EXPECT_TRUE(outcome->posted.wait_for(lock, std::chrono::seconds(20), [&] { return outcome->isPosted; }));
        EXPECT_EQ(outcome->message, 0x0400u + 777);
        EXPECT_TRUE(outcome->hasJob);
        return outcome->result;
    }

    testing_support::TempDir local_;
    testing_support::TempDir remote_;
};

TEST_F(FtpUploadTest, FileArrivesByteForByteInActiveMode) {
    std::string body(100 * 1024, '\0');
    // The product steps through all 256 low bytes, and the shifted index changes the pattern every
    // 128 bytes: index 0 gives 0, but index 128 gives 129. A lost or swapped block or a converted
    // line end would therefore show.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 131) ^ (i >> 7));
    local_.Write("Match_7.VmRep", body);
    FtpServer server(remote_.Path());
    EXPECT_EQ(Upload("127.0.0.1:" + std::to_string(server.Port())), 1);
    // Stopping first ends the server and completes its log before either is examined.
    server.Stop();
    EXPECT_EQ(remote_.Read("match_7.vmrep"), body);
    EXPECT_NE(server.Log().find("Active data connection established"), std::string::npos) << server.Log();
}

TEST_F(FtpUploadTest, ClosedPortGivesResultZero) {
    local_.Write("Match_7.VmRep", "x");
    EXPECT_EQ(Upload("127.0.0.1:" + std::to_string(FreePort())), 0);
}

// PlainArgs sets up no TLS, so the upload has to end after asking for it, with the result 0.
TEST_F(FtpUploadTest, PasswordIsNeverSentOutsideTls) {
    local_.Write("Match_7.VmRep", "secret replay bytes");
    FtpServer server(remote_.Path());
    EXPECT_EQ(Upload("127.0.0.1:" + std::to_string(server.Port()), "Pw-ftp-hidden"), 0);
    server.Stop();
    const std::string& log = server.Log();
    EXPECT_NE(log.find("AUTH TLS"), std::string::npos) << log;
    // USER and STOR must be missing as well as PASS, which shows that the session ended before any
    // login or transfer began.
    for (const char* command : {"USER", "PASS", "STOR", "Pw-ftp-hidden"}) {
        EXPECT_EQ(log.find(command), std::string::npos) << command << "\n" << log;
    }
    EXPECT_FALSE(remote_.Exists("match_7.vmrep"));
}

// Builds URLs without any network. Parent steps must not survive in the path, and a server holding
// "@", which would move the real host behind a user name, gives no URL at all, as does an empty
// server.
TEST(FtpUploadUrlTest, ServerAndNameAreConfined) {
    FtpUploadJob job;
    job.server = "up.example:2121";
    job.remoteName = "../../x.vmrep";
    EXPECT_EQ(FtpUploadUrl(job).find(".."), std::string::npos) << FtpUploadUrl(job);
    // With the start position 0, rfind can match only at the front, so this is a prefix test.
    EXPECT_EQ(FtpUploadUrl(job).rfind("ftp://up.example:2121/", 0), 0u);
    job.server = "user@evil.example";
    EXPECT_EQ(FtpUploadUrl(job), "");
    job.server = "";
    EXPECT_EQ(FtpUploadUrl(job), "");
}

}  // namespace
