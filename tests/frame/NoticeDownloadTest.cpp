// The notice download against Python's own HTTP server on loopback.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame/MainWnd.h"
#include "frame/NoticeDownload.h"
#include "frame/WindowMailbox.h"
#include "tests/fixtures/TempDir.h"

namespace fs = std::filesystem;

namespace {

// `python3 -m http.server` on a port of its own choosing, its request log
// kept in a file; the port comes from the line it prints once it listens.
class HttpServer {
public:
    // The child's standard output runs through a pipe, from which the constructor reads the first
    // line; port 0 lets the system pick a free one. If the pipe fails, python3 is not found or the
    // line names no port, port_ stays 0, which the tests that use the server rule out first.
    explicit HttpServer(const std::string& root) : log_(logDir_.Path() + "server.log") {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            // http.server writes its request log to stderr, so that stream becomes the file Log()
            // reads.
            std::freopen(log_.c_str(), "w", stderr);
            ::close(out[0]);
            ::execlp("python3", "python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "0", "--directory",
                     root.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has closed its write end, so a child that exits without printing gives end of
        // file and an empty line, not a read that blocks for good. The child's -u serves the same
        // end: buffered output could sit there unsent.
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        const size_t at = line.find(" port ");
        if (at != std::string::npos) port_ = std::atoi(line.c_str() + at + 6);
    }
    ~HttpServer() {
        // A pid of -1 must not reach kill, where it means all processes the user may signal.
        // waitpid reaps the child before logDir_ is destroyed.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    int Port() const { return port_; }
    std::string Log() const { return logDir_.Read("server.log"); }

private:
    testing_support::TempDir logDir_;
    std::string log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

struct Posted {
    uint32_t id;
    std::shared_ptr<NoticeJob> job;
};

// Run does the download on the calling thread, and the mailbox's callback notes in posted_ what
// would have gone to the window, so a test can check the posts, the job and the temp folder once
// Run returns.
class NoticeDownloadTest : public ::testing::Test {
protected:
    NoticeDownloadTest()
        : mailbox_(std::make_shared<WindowMailbox>(
              [this](uint32_t id, uintptr_t, intptr_t, std::unique_ptr<platform::Payload> payload) {
                  // A payload of another type, or none, is still recorded, with a null job, so a
                  // wrong post shows up in the count.
                  auto* box = dynamic_cast<platform::ValuePayload<std::shared_ptr<NoticeJob>>*>(payload.get());
                  std::lock_guard<std::mutex> lock(mutex_);
                  posted_.push_back({id, box != nullptr ? box->value : nullptr});
                  return true;
              })) {
        fs::create_directories(pages_.Path() + "notify/game");
    }

    std::shared_ptr<NoticeJob> Run(platform::HttpGetOptions options = {5000, 15000, kNoticeMaxBytes}) {
        auto job = std::make_shared<NoticeJob>();
        job->host = "127.0.0.1:" + std::to_string(server_.Port());
        job->path = "/notify/game/7.txt";
        NotifyDownloadThreadProc(job, temp_.Path() + "1_7.txt", mailbox_, options);
        return job;
    }
    size_t FilesInTemp() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(temp_.Path()), fs::directory_iterator()));
    }

    testing_support::TempDir pages_;
    testing_support::TempDir temp_;
    // Initialised after pages_, whose path it serves, and stopped before pages_ is destroyed.
    HttpServer server_{pages_.Path()};
    std::mutex mutex_;
    std::vector<Posted> posted_;
    std::shared_ptr<WindowMailbox> mailbox_;
};

TEST_F(NoticeDownloadTest, NoticePageReachesTheWindowAndItsFileGoes) {
    ASSERT_NE(server_.Port(), 0);
    // The capital N counts: the other tests write the prefix in small letters, so this page shows
    // that both spellings are accepted.
    const std::string page = "<Notify>欢迎<url=http://www.example.com/,x>";
    pages_.Write("notify/game/7.txt", page);
    const std::shared_ptr<NoticeJob> job = Run();
    EXPECT_NE(server_.Log().find("GET //notify/game/7.txt"), std::string::npos) << server_.Log();
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(posted_[0].id, WM_NOTIFY_FILE_READY);
    EXPECT_EQ(posted_[0].job, job);
    EXPECT_EQ(job->done.load(), 1);
    // rfind with position 0 can match at the start alone, so this tests a prefix: the given name
    // and a dot, with room for a suffix.
    EXPECT_EQ(job->localFile.rfind(temp_.Path() + "1_7.txt.", 0), 0u) << job->localFile;
    EXPECT_EQ(TakeNoticeText(*job), page);
    EXPECT_EQ(FilesInTemp(), 0u);
    EXPECT_EQ(TakeNoticeText(*job), "");  // once only
}

TEST_F(NoticeDownloadTest, PagesThatAreNoNoticeShowNothingAndLeaveNoFile) {
    ASSERT_NE(server_.Port(), 0);
    // The seven-byte page is one byte short of the 8-byte prefix, and the long page exceeds the
    // cap by those 8 bytes.
    struct Case {
        const char* label;
        std::string page;  // empty: no file (404)
    } cases[] = {
        {"no prefix", "<html>hello world</html>"},
        {"seven bytes", "<notify"},
        {"404", ""},
        {"past the cap", "<notify>" + std::string(kNoticeMaxBytes, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::error_code ignored;
        // The page of the case before must go, or the 404 case would be served it.
        fs::remove(pages_.Path() + "notify/game/7.txt", ignored);
        if (!c.page.empty()) pages_.Write("notify/game/7.txt", c.page);
        posted_.clear();
        const std::shared_ptr<NoticeJob> job = Run();
        EXPECT_EQ(job->done.load(), 0);
        EXPECT_TRUE(posted_.empty());
        EXPECT_EQ(FilesInTemp(), 0u);
    }
}

TEST_F(NoticeDownloadTest, ConcurrentJobsWriteFilesOfTheirOwn) {
    ASSERT_NE(server_.Port(), 0);
    pages_.Write("notify/game/7.txt", "<notify>" + std::string(20000, 'n'));
    std::shared_ptr<NoticeJob> a, b;
    // Both runs ask for the same name, 1_7.txt, so two different localFile values show that the
    // jobs do not overwrite each other.
    std::thread first([&] { a = Run(); });
    std::thread second([&] { b = Run(); });
    first.join();
    second.join();
    ASSERT_EQ(posted_.size(), 2u);
    EXPECT_NE(a->localFile, b->localFile);
    EXPECT_EQ(FilesInTemp(), 2u);
    EXPECT_EQ(TakeNoticeText(*a).size(), 20008u);
    EXPECT_EQ(TakeNoticeText(*b).size(), 20008u);
    EXPECT_EQ(FilesInTemp(), 0u);
}

TEST_F(NoticeDownloadTest, ClosedWindowGetsNoPostAndTheFileGoes) {
    ASSERT_NE(server_.Port(), 0);
    pages_.Write("notify/game/7.txt", "<notify>late");
    mailbox_->Close();
    const std::shared_ptr<NoticeJob> job = Run();
    // The page itself was good, so done is 1 although the post found the mailbox closed; with no
    // window left to read the file, it must not remain.
    EXPECT_EQ(job->done.load(), 1);
    EXPECT_TRUE(posted_.empty());
    EXPECT_EQ(FilesInTemp(), 0u);
}

TEST_F(NoticeDownloadTest, SilentServerEndsAtTheTimeOutAfterTheWindowWent) {
    // A server that accepts and never answers.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind takes a free one, and getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // No accept call follows: the kernel completes the handshake from the backlog, so the client
    // connects and then waits for an answer.
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    auto job = std::make_shared<NoticeJob>();
    job->host = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    job->path = "/notify/game/7.txt";
    std::thread download(NotifyDownloadThreadProc, job, temp_.Path() + "1_7.txt", mailbox_,
                         platform::HttpGetOptions{500, 800, kNoticeMaxBytes});
    mailbox_->Close();  // the window ends while the request hangs
    // The thread holds its own copy of the shared pointer, so the mailbox survives this reset
    // while the download still needs it.
    mailbox_.reset();
    download.join();
    ::close(listener);
    EXPECT_EQ(job->done.load(), 0);
    EXPECT_TRUE(posted_.empty());
    EXPECT_EQ(FilesInTemp(), 0u);
}

TEST(NoticeUrlTest, KeepsTheDoubleSlash) {
    NoticeJob job;
    job.host = "notice.example";
    job.path = "/notify/game/7.txt";
    EXPECT_EQ(NoticeUrl(job), "http://notice.example//notify/game/7.txt");
}

}  // namespace
