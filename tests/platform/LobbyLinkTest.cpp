/*
 * Tests the socket link that carries window messages between processes, from the packet bytes up
 * to a round trip with a forked child. An endpoint binds a socket file in the link folder and puts
 * what it receives as messages into the test's queue; senders reach it by handle, which a class
 * name can be looked up to. A post ends once it is sent, while a copy-data waits for an answer, so
 * another thread or process must take it from the queue. Each queue is declared before its
 * endpoint, so that it outlives it. The link folder and the log sink are settings for the whole
 * process.
 */
#include "platform/LobbyLink.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/LobbyPacket.h"
#include "tests/fixtures/TempDir.h"

namespace {

using platform::LobbyEndpoint;
using platform::LobbyHead;
using platform::LobbyKind;
using platform::LobbyPacket;
using platform::LobbyPacketVerdict;
using platform::LobbySendStatus;
using platform::Message;
using platform::MessageQueue;

constexpr uint64_t kWaitNs = 5'000'000'000;  // a ceiling for what should come at once
constexpr int kShortDeadlineMs = 200;
constexpr uint32_t kNobody = 65534;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The packet bytes with the head's data count overwritten.
std::vector<uint8_t> WithDataCount(std::vector<uint8_t> packet, uint32_t count) {
    // The count is the eighth word of the head, after magic, kind, sender, target, message, wparam
    // and lparam, so it sits at bytes 28 to 31, lowest byte first: 5 is stored as 05 00 00 00.
    // EncodeLobbyPacket fills it from the data, so a wrong count has to be written in afterwards.
    for (int i = 0; i < 4; ++i) packet[28 + i] = static_cast<uint8_t>(count >> (8 * i));
    return packet;
}

LobbyHead PostHead(uint32_t target, uint32_t message) {
    LobbyHead head;
    head.sender = 1;
    head.target = target;
    head.message = message;
    return head;
}

TEST(LobbyPacket, EncodesLittleEndianWords) {
    const LobbyHead head{.kind = LobbyKind::CopyData,
                         .sender = 0x01020304,
                         .target = 0x05060708,
                         .message = 11,
                         .wparam = 0xAABBCCDD,
                         .lparam = 0xFFFFFFFF,
                         .sequence = 0x100};
    const std::vector<uint8_t> bytes = platform::EncodeLobbyPacket(head, Bytes("xy"));
    // Nine words of four bytes make a 36-byte head, and the data follows without padding. The
    // count of 2 is not set in the head above but comes from the two bytes of data. The sequence
    // 0x100 is stored as 00 01 00 00, which would show a swapped byte order.
    const std::vector<uint8_t> expected = {'V',  'L',  'N', 'K', 2, 0, 0, 0,    4,    3,    2,    1,    8,
                                           7,    6,    5,   11,  0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA, 0xFF, 0xFF,
                                           0xFF, 0xFF, 2,   0,   0, 0, 0, 1,    0,    0,    'x',  'y'};
    EXPECT_EQ(bytes, expected);
    LobbyPacket parsed;
    ASSERT_EQ(platform::ParseLobbyPacket(bytes, parsed), LobbyPacketVerdict::Accepted);
    EXPECT_EQ(parsed.head.wparam, 0xAABBCCDDu);
    EXPECT_EQ(parsed.head.sequence, 0x100u);
    EXPECT_EQ(parsed.data, Bytes("xy"));
}

TEST(LobbyPacket, RefusesEachMalformedPacketByName) {
    LobbyHead copy = PostHead(7, 11);
    copy.kind = LobbyKind::CopyData;
    const std::vector<uint8_t> good = platform::EncodeLobbyPacket(copy, Bytes("abcd"));
    std::vector<uint8_t> badMagic = good;
    badMagic[0] ^= 1;
    std::vector<uint8_t> badKind = good;
    badKind[4] = 4;
    LobbyHead noTarget = copy;
    noTarget.target = 0;
    LobbyHead highTarget = copy;
    highTarget.target = 0x80000000u;
    LobbyHead highSender = copy;
    highSender.sender = 0x80000000u;
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    const std::vector<uint8_t> over(platform::kLobbyMaxDataBytes + 1, 0x5A);
    const std::vector<uint8_t> max(platform::kLobbyMaxDataBytes, 0x5A);
    // Limits are tried from both sides: the largest data is accepted and one byte more is
    // Oversize, and 35 bytes are one short of a head. A count of 0xFFFFFFFF over four bytes of
    // data breaks two rules and must come out as Oversize, so the limit is judged before the
    // length. The good packet holds 36 + 4 bytes, so a count of 5 or one trailing byte makes head
    // and length disagree.
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        LobbyPacketVerdict expected;
    } cases[] = {
        {"good", good, LobbyPacketVerdict::Accepted},
        {"largest", platform::EncodeLobbyPacket(copy, max), LobbyPacketVerdict::Accepted},
        {"empty", {}, LobbyPacketVerdict::ShortHead},
        {"head cut", std::vector<uint8_t>(good.begin(), good.begin() + 35), LobbyPacketVerdict::ShortHead},
        {"magic", badMagic, LobbyPacketVerdict::BadMagic},
        {"kind 4", badKind, LobbyPacketVerdict::UnknownKind},
        {"target 0", platform::EncodeLobbyPacket(noTarget), LobbyPacketVerdict::BadHandle},
        {"target 2^31", platform::EncodeLobbyPacket(highTarget), LobbyPacketVerdict::BadHandle},
        {"sender 2^31", platform::EncodeLobbyPacket(highSender), LobbyPacketVerdict::BadHandle},
        {"65,537 bytes", platform::EncodeLobbyPacket(copy, over), LobbyPacketVerdict::Oversize},
        {"count past the limit", WithDataCount(good, 0xFFFFFFFF), LobbyPacketVerdict::Oversize},
        {"count above length", WithDataCount(good, 5), LobbyPacketVerdict::LengthMismatch},
        {"count below length", trailing, LobbyPacketVerdict::LengthMismatch},
        {"post with data", platform::EncodeLobbyPacket(PostHead(7, 1), Bytes("a")), LobbyPacketVerdict::DataOnNonCopy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LobbyPacket parsed;
        EXPECT_EQ(platform::ParseLobbyPacket(c.bytes, parsed), c.expected);
    }
}

// Refusal lines, which arrive on receive threads.
class LogCapture {
public:
    // The sink keeps a pointer to this object and runs on the receive threads, so the lines are
    // guarded by the mutex, and each new line wakes WaitFor.
    LogCapture() {
        platform::SetLobbyLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
            changed_.notify_all();
        });
    }
    // Unhooks the sink before the members go, since the lambda would otherwise write into a dead
    // object.
    ~LogCapture() { platform::SetLobbyLogSink(nullptr); }

    // The lines once there are at least `count` (or the ceiling passed).
    std::vector<std::string> WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        // A timeout isn't reported: the list is returned as it stands, possibly shorter than
        // count, so callers check its size before they index it.
        changed_.wait_for(lock, std::chrono::nanoseconds(kWaitNs), [&] { return lines_.size() >= count; });
        return lines_;
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// A private link folder and captured log for each test.
class LobbyLink : public ::testing::Test {
protected:
    // Sets the path but doesn't make the folder. Opening an endpoint creates it, which lets a test
    // put something else in its place beforehand. dir_ must stay declared above linkDir_, whose
    // value is built from it.
    LobbyLink() : linkDir_(dir_.Path() + "link/") { platform::SetLobbyLinkDirOverride(linkDir_); }
    ~LobbyLink() override { platform::SetLobbyLinkDirOverride(""); }

    static bool Receive(MessageQueue& queue, Message& out) {
        // Get takes a point in time and not a duration. A lost message fails the test after five
        // seconds instead of hanging it.
        return queue.Get(out, platform::MonotonicNs() + kWaitNs) == MessageQueue::GetResult::Message;
    }

    // Sends raw bytes as one packet, as a foreign program could.
    static bool RawSend(const std::string& path, const std::vector<uint8_t>& bytes) {
        // SOCK_SEQPACKET keeps the boundaries of a send, so one send is one packet, however
        // malformed. MSG_NOSIGNAL turns a write to a closed connection into an error instead of a
        // SIGPIPE that would end the test program.
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const bool isSent = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                            send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
        close(fd);
        return isSent;
    }

    std::string PathOf(uint32_t handle) const { return linkDir_ + "w" + std::to_string(handle); }

    testing_support::TempDir dir_;
    const std::string linkDir_;
    LogCapture log_;
    int window_ = 0;  // a target object for the messages
};

TEST_F(LobbyLink, PostsArriveInOrderWithTheirParameters) {
    MessageQueue queue;
    auto receiver = LobbyEndpoint::Open(queue, &window_);
    ASSERT_NE(receiver, nullptr);
    struct stat info {};
    // Without a trailing slash lstat looks at the entry itself, so a symbolic link to some 0700
    // folder wouldn't pass.
    ASSERT_EQ(lstat((dir_.Path() + "link").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    constexpr int kPosts = 100;
    for (int i = 0; i < kPosts; ++i) {
        // All posts are sent before the test takes the first one, so their order has to survive
        // the wait. The negative lparam crosses the link as one 32-bit word: -5 travels as
        // 0xFFFFFFFB and must be widened back to -5.
        ASSERT_EQ(platform::LobbyPost(5, receiver->Handle(), 37125, static_cast<uintptr_t>(i), -i),
                  LobbySendStatus::Delivered);
    }
    for (int i = 0; i < kPosts; ++i) {
        Message message;
        ASSERT_TRUE(Receive(queue, message));
        EXPECT_EQ(message.target, &window_);
        EXPECT_EQ(message.id, 37125u);
        EXPECT_EQ(message.wparam, static_cast<uintptr_t>(i));
        EXPECT_EQ(message.lparam, static_cast<intptr_t>(-i));  // sign-extended from 32 bits
        EXPECT_EQ(message.payload, nullptr);
    }
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(LobbyLink, CopyDataAckCarriesTheHandlersResult) {
    MessageQueue queue;
    auto receiver = LobbyEndpoint::Open(queue, &window_);
    ASSERT_NE(receiver, nullptr);
    const std::vector<uint8_t> largest(platform::kLobbyMaxDataBytes, 0x3C);
    // LobbySendCopyData blocks until the message is answered, so the answers must come from a
    // second thread.
    std::thread handler([&] {
        Message message;
        // The first is answered with the data's size, negated; the second is
        // dropped unanswered, which answers 0.
        for (int i = 0; i < 2 && Receive(queue, message); ++i) {
            auto* copy = platform::PayloadAs<platform::LobbyCopyData>(message);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(message.id, platform::kLobbyCopyDataMessage);
            EXPECT_EQ(message.wparam, 77u);
            EXPECT_EQ(copy->sender, 77u);
            EXPECT_EQ(copy->dwData, 11u + static_cast<uint32_t>(i));
            // The second payload is let go when message is destroyed at the end of the lambda, and
            // that is what releases the waiting sender.
            if (i == 0) copy->reply.Complete(-static_cast<intptr_t>(copy->data.size()));
        }
    });
    intptr_t result = 1;
    EXPECT_EQ(platform::LobbySendCopyData(77, receiver->Handle(), 77, 11, largest, result), LobbySendStatus::Delivered);
    EXPECT_EQ(result, -static_cast<intptr_t>(largest.size()));
    // result still holds the first, negative answer, so the 0 below has to come from this send.
    EXPECT_EQ(platform::LobbySendCopyData(77, receiver->Handle(), 77, 12, Bytes("x"), result),
              LobbySendStatus::Delivered);
    EXPECT_EQ(result, 0);
    handler.join();
}

TEST_F(LobbyLink, GoneOrSilentWindowsFailTheirSenders) {
    MessageQueue queue;
    auto receiver = LobbyEndpoint::Open(queue, &window_);
    ASSERT_NE(receiver, nullptr);
    const uint32_t handle = receiver->Handle();
    EXPECT_TRUE(platform::LobbyIsWindow(handle));

    // Nobody takes from the queue: the copy-data waits out its deadline.
    intptr_t result = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::LobbySendCopyData(1, handle, 1, 2, Bytes("hi"), result, kShortDeadlineMs),
              LobbySendStatus::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kShortDeadlineMs));

    // Destroying the endpoint also removes its socket file, so later senders have nothing to
    // connect to.
    receiver.reset();
    EXPECT_FALSE(platform::LobbyIsWindow(handle));
    EXPECT_FALSE(dir_.Exists("link/w" + std::to_string(handle)));
    // Gone: refused at the connect, not at the deadline.
    EXPECT_EQ(platform::LobbySendCopyData(1, handle, 1, 2, Bytes("hi"), result), LobbySendStatus::NoEndpoint);
    EXPECT_EQ(platform::LobbyPost(1, handle, 1, 0, 0), LobbySendStatus::NoEndpoint);
    EXPECT_EQ(platform::LobbyPost(1, 0, 1, 0, 0), LobbySendStatus::BadTarget);
}

TEST_F(LobbyLink, NamedHandlesAndClasses) {
    MessageQueue queue;
    auto lobby = LobbyEndpoint::Open(queue, &window_, 4242, "ZereZezaFrame");
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->Handle(), 4242u);
    EXPECT_EQ(platform::LobbyFindWindow("ZereZezaFrame"), 4242u);
    EXPECT_EQ(platform::LobbyFindWindow("Other"), 0u);
    EXPECT_EQ(platform::LobbyFindWindow("../link/class-ZereZezaFrame"), 0u);
    // A live handle or class is not taken over.
    EXPECT_EQ(LobbyEndpoint::Open(queue, &window_, 4242), nullptr);
    EXPECT_EQ(LobbyEndpoint::Open(queue, &window_, 0, "ZereZezaFrame"), nullptr);
    EXPECT_EQ(log_.Lines().size(), 2u);
    lobby.reset();
    EXPECT_EQ(platform::LobbyFindWindow("ZereZezaFrame"), 0u);
    EXPECT_FALSE(dir_.Exists("link/class-ZereZezaFrame"));

    // What a process that died leaves behind is reclaimed.
    const int stale = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, PathOf(4242).c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);
    // A class entry is a symbolic link to the name of the socket file, so this one leads to the
    // dead w4242.
    ASSERT_EQ(symlink("w4242", (linkDir_ + "class-ZereZezaFrame").c_str()), 0);
    // Handle 0 lets the link pick one. The class is taken back first and then 4242 itself; neither
    // adds a log line, so the count stays at 2.
    auto frame = LobbyEndpoint::Open(queue, &window_, 0, "ZereZezaFrame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(platform::LobbyFindWindow("ZereZezaFrame"), frame->Handle());
    auto again = LobbyEndpoint::Open(queue, &window_, 4242);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(platform::LobbyIsWindow(4242));
    EXPECT_EQ(log_.Lines().size(), 2u);
}

TEST_F(LobbyLink, RefusedPacketsLogOneLineAndTheReceiverGoesOn) {
    MessageQueue queue;
    auto receiver = LobbyEndpoint::Open(queue, &window_);
    ASSERT_NE(receiver, nullptr);
    const uint32_t handle = receiver->Handle();
    LobbyHead copy = PostHead(handle, 11);
    copy.kind = LobbyKind::CopyData;
    std::vector<uint8_t> badMagic = platform::EncodeLobbyPacket(PostHead(handle, 1));
    badMagic[3] = 'X';
    LobbyHead ack = PostHead(handle, 1);
    ack.kind = LobbyKind::Ack;
    // logged is a part of the expected line, not the whole. The packet for another target uses 5,
    // or 6 when the receiver happens to hold 5, so the two can't match.
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        const char* logged;
    } cases[] = {
        {"bad magic", badMagic, "bad magic"},
        {"head and length", WithDataCount(platform::EncodeLobbyPacket(copy, Bytes("abcd")), 3), "disagree"},
        {"65,537 bytes", platform::EncodeLobbyPacket(copy, std::vector<uint8_t>(65537, 1)), "oversize"},
        {"other target", platform::EncodeLobbyPacket(PostHead(handle == 5 ? 6 : 5, 1)), "packet for"},
        {"ack from outside", platform::EncodeLobbyPacket(ack), "unknown kind"},
    };
    size_t expectedLines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The bad packet goes first and a good post follows. Once the post comes out of the queue
        // the refusal must already be logged, so the lines are read without a wait: this relies on
        // the receiver dealing with the two connections in order.
        ASSERT_TRUE(RawSend(PathOf(handle), c.bytes));
        ASSERT_EQ(platform::LobbyPost(1, handle, 500, 0, 0), LobbySendStatus::Delivered);
        Message message;
        ASSERT_TRUE(Receive(queue, message));
        EXPECT_EQ(message.id, 500u);  // the refused packet never reached the queue
        const std::vector<std::string> lines = log_.Lines();
        ASSERT_EQ(lines.size(), ++expectedLines);
        EXPECT_NE(lines.back().find(c.logged), std::string::npos) << lines.back();
    }
}

TEST_F(LobbyLink, ConnectionsOfAnotherUidAreClosedUnread) {
    MessageQueue queue;
    auto receiver = LobbyEndpoint::Open(queue, &window_);
    ASSERT_NE(receiver, nullptr);
    // Makes this process's own uid the wrong one, so the check can be tried without root or a
    // second user.
    receiver->SetExpectedPeerUidForTest(static_cast<uint32_t>(getuid()) + 1);
    // The receiver closes such a connection as soon as it takes it, so the
    // sender's write may come before the close or after it: either way the
    // packet is never read.
    const LobbySendStatus post = platform::LobbyPost(1, receiver->Handle(), 400, 0, 0);
    EXPECT_TRUE(post == LobbySendStatus::Delivered || post == LobbySendStatus::SendFailed) << int(post);
    intptr_t result = 0;
    // Unlike a post, a copy-data can't count as delivered here, because its answer won't come.
    const LobbySendStatus copy = platform::LobbySendCopyData(1, receiver->Handle(), 1, 2, Bytes("x"), result);
    EXPECT_TRUE(copy == LobbySendStatus::Dropped || copy == LobbySendStatus::SendFailed) << int(copy);
    // The refusals are logged on a receive thread, possibly after the senders have returned, hence
    // the wait.
    const std::vector<std::string> lines = log_.WaitFor(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("uid " + std::to_string(getuid())), std::string::npos) << lines[0];

    // With the right uid back the same endpoint still works. The first message out is 500, which
    // shows that neither 400 nor the copy-data got into the queue.
    receiver->SetExpectedPeerUidForTest(static_cast<uint32_t>(getuid()));
    ASSERT_EQ(platform::LobbyPost(1, receiver->Handle(), 500, 0, 0), LobbySendStatus::Delivered);
    Message message;
    ASSERT_TRUE(Receive(queue, message));
    EXPECT_EQ(message.id, 500u);
    EXPECT_EQ(log_.Lines().size(), 2u);
}

TEST_F(LobbyLink, FolderOpenToOthersOrALinkIsRefused) {
    testing_support::TempDir real;
    struct Case {
        const char* label;
        bool (*prepare)(const std::string& link, const std::string& real);
    } cases[] = {
        {"mode 0755",
         [](const std::string& link, const std::string&) {
             // chmod repeats the mode because mkdir's is cut by the umask: under 077 the folder
             // would come out as 0700, the mode an endpoint accepts.
             return mkdir(link.c_str(), 0755) == 0 && chmod(link.c_str(), 0755) == 0;
         }},
        {"symbolic link",
         [](const std::string& link, const std::string& real) { return symlink(real.c_str(), link.c_str()) == 0; }},
    };
    MessageQueue queue;
    size_t expectedLines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears what the case before left. A symbolic link is removed itself and its target
        // stays.
        std::filesystem::remove_all(dir_.Path() + "link");
        ASSERT_TRUE(c.prepare(dir_.Path() + "link", real.Path()));
        EXPECT_EQ(LobbyEndpoint::Open(queue, &window_, 4242), nullptr);
        EXPECT_EQ(log_.Lines().size(), ++expectedLines);
        EXPECT_FALSE(dir_.Exists("link/w4242"));
        EXPECT_FALSE(real.Exists("w4242"));
    }
}

// Reads one word from a pipe; 0 when the other side went away.
uint32_t ReadWord(int fd) {
    uint32_t value = 0;
    // A short read counts as 0 as well. For a handle that is a clear failure, since 0 is not a
    // valid one.
    return read(fd, &value, sizeof value) == sizeof value ? value : 0;
}

void WriteWord(int fd, uint32_t value) { ASSERT_EQ(write(fd, &value, sizeof value), sizeof value); }

// A child process running `body(fromParent, toParent)` and exiting with its
// result. Forked before the test opens any endpoint, so no thread of ours is
// copied into the child.
class ForkedChild {
public:
    explicit ForkedChild(int (*body)(int fromParent, int toParent)) {
        // down carries data to the child and up carries it back; index 0 is the end to read from,
        // 1 the end to write to.
        int down[2];
        int up[2];
        if (pipe(down) != 0 || pipe(up) != 0) return;
        pid_ = fork();
        // _exit ends the child here, without the exit handlers it inherited and without returning
        // into the test, which would otherwise go on in two processes.
        if (pid_ == 0) _exit(body(down[0], up[1]));
        // The parent gives up its copies of the child's ends. If it kept up[1] open, a read after
        // the child's death would wait instead of returning 0.
        close(down[0]);
        close(up[1]);
        toChild_ = down[1];
        fromChild_ = up[0];
    }
    ~ForkedChild() {
        close(toChild_);
        close(fromChild_);
        if (pid_ > 0 && !isWaited_) waitpid(pid_, nullptr, 0);
    }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    // Tells that the pipes and the fork succeeded; it doesn't ask whether the child has ended
    // since.
    bool IsRunning() const { return pid_ > 0 && toChild_ >= 0; }
    int ToChild() const { return toChild_; }
    int FromChild() const { return fromChild_; }
    // The child's exit code, -1 when it did not exit normally.
    int ExitCode() {
        int status = 0;
        // Blocks until the child ends, so everything the child waits for must have been sent
        // before. The flag keeps the destructor from waiting for the same child again.
        isWaited_ = waitpid(pid_, &status, 0) == pid_;
        return isWaited_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    bool isWaited_ = false;
};

// The child's half of the cross-process round trip: posts and a copy-data
// to the parent, then answers the parent's post and copy-data. Exit code 0
// when every step went as expected.
int ChildRoundTrip(int fromParent, int toParent) {
    // The steps mirror RoundTripsAcrossProcesses: each side waits for the other, so a change of
    // order here needs the same change there. Each failure returns its own code from 10 to 16,
    // because a gtest failure recorded in the child wouldn't reach the parent. The folder override
    // was set before the fork, so both processes use the same link folder.
    const uint32_t parent = ReadWord(fromParent);
    MessageQueue queue;
    int window = 0;
    auto child = LobbyEndpoint::Open(queue, &window);
    if (!child) return 10;
    const uint32_t own = child->Handle();
    if (write(toParent, &own, sizeof own) != sizeof own) return 11;
    for (uint32_t i = 0; i < 10; ++i) {
        if (platform::LobbyPost(child->Handle(), parent, 37127, i, 0) != LobbySendStatus::Delivered) return 12;
    }
    intptr_t result = 0;
    if (platform::LobbySendCopyData(child->Handle(), parent, child->Handle(), 11, Bytes("from the child"), result) !=
            LobbySendStatus::Delivered ||
        result != 42) {
        return 13;
    }
    Message message;
    // The post has to come first, since the parent sends 37128 before its copy-data.
    if (queue.Get(message, platform::MonotonicNs() + kWaitNs) != MessageQueue::GetResult::Message ||
        message.id != 37128) {
        return 14;
    }
    if (queue.Get(message, platform::MonotonicNs() + kWaitNs) != MessageQueue::GetResult::Message) return 15;
    auto* copy = platform::PayloadAs<platform::LobbyCopyData>(message);
    if (copy == nullptr || copy->data != Bytes("from the parent")) return 16;
    copy->reply.Complete(99);
    return 0;
}

TEST_F(LobbyLink, RoundTripsAcrossProcesses) {
    ForkedChild child(ChildRoundTrip);
    ASSERT_TRUE(child.IsRunning());

    MessageQueue queue;
    auto parent = LobbyEndpoint::Open(queue, &window_);
    ASSERT_NE(parent, nullptr);
    // Sent after Open, so the child can't post to an endpoint that doesn't exist yet; until then
    // it is blocked in ReadWord.
    WriteWord(child.ToChild(), parent->Handle());
    const uint32_t childHandle = ReadWord(child.FromChild());
    ASSERT_TRUE(platform::IsLobbyHandle(childHandle));
    Message message;
    for (uintptr_t i = 0; i < 10; ++i) {
        ASSERT_TRUE(Receive(queue, message));
        EXPECT_EQ(message.id, 37127u);
        EXPECT_EQ(message.wparam, i);
    }
    ASSERT_TRUE(Receive(queue, message));
    auto* copy = platform::PayloadAs<platform::LobbyCopyData>(message);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->sender, childHandle);
    EXPECT_EQ(copy->data, Bytes("from the child"));
    // Releases the child, which is blocked in its copy-data and takes from its own queue only
    // afterwards.
    copy->reply.Complete(42);
    // Lets the payload go, so copy must not be used past this line.
    message = Message{};

    EXPECT_EQ(platform::LobbyPost(parent->Handle(), childHandle, 37128, 0, 0), LobbySendStatus::Delivered);
    intptr_t result = 0;
    EXPECT_EQ(platform::LobbySendCopyData(parent->Handle(), childHandle, parent->Handle(), 7, Bytes("from the parent"),
                                          result),
              LobbySendStatus::Delivered);
    EXPECT_EQ(result, 99);
    EXPECT_EQ(child.ExitCode(), 0);
    // Covers the parent's side only, because the child logs into its own copy of log_ after the
    // fork.
    EXPECT_TRUE(log_.Lines().empty());
}

// As user nobody, twice: whether it can connect to the path it is handed
// (1 or 0), sending a post there when it can.
int ChildAsNobody(int fromParent, int toParent) {
    // The group has to change first: once root is given up, the process may no longer switch to
    // another gid.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return 20;
    for (int round = 0; round < 2; ++round) {
        const uint32_t handle = ReadWord(fromParent);
        char path[256];
        // The parent writes the handle and then a full 256-byte buffer, so the two reads must keep
        // this order and these sizes.
        if (read(fromParent, path, sizeof path) <= 0) return 21;
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Terminates the text whatever was sent, which bounds strlen in the next line. The copy is
        // cut to fit sun_path and leaves its last zero in place.
        path[sizeof path - 1] = '\0';
        std::memcpy(address.sun_path, path, std::min(std::strlen(path), sizeof address.sun_path - 1));
        const bool isConnected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (isConnected) {
            // The receiver may close the connection before this arrives.
            const std::vector<uint8_t> packet = platform::EncodeLobbyPacket(PostHead(handle, 666));
            (void)send(fd, packet.data(), packet.size(), MSG_NOSIGNAL);
        }
        close(fd);
        const uint32_t answer = isConnected ? 1 : 0;
        if (write(toParent, &answer, 4) != 4) return 22;
    }
    return 0;
}

TEST_F(LobbyLink, AnotherUserIsKeptOutByTheFolderAndThenByTheUidCheck) {
    if (geteuid() != 0) GTEST_SKIP() << "switching to user nobody needs root";
    ForkedChild child(ChildAsNobody);
    ASSERT_TRUE(child.IsRunning());

    MessageQueue queue;
    auto receiver = LobbyEndpoint::Open(queue, &window_);
    ASSERT_NE(receiver, nullptr);
    const std::string path = PathOf(receiver->Handle());
    auto hand = [&] {
        WriteWord(child.ToChild(), receiver->Handle());
        char buffer[256] = {};
        std::strncpy(buffer, path.c_str(), sizeof buffer - 1);
        ASSERT_EQ(write(child.ToChild(), buffer, sizeof buffer), static_cast<ssize_t>(sizeof buffer));
    };
    // Everything above the link folder is open; the folder itself is 0700.
    ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
    hand();
    // A connect needs search permission on the folders in the path, so the 0700 link folder stops
    // it. A child that ended early would read as 0 too; its exit code, checked at the end, tells
    // the two apart.
    EXPECT_EQ(ReadWord(child.FromChild()), 0u);
    // Folder and socket opened to others after the bind: the uid check holds.
    ASSERT_EQ(chmod(linkDir_.c_str(), 0755), 0);
    // On Linux a connect also needs write permission on the socket file, so opening the folder
    // alone wouldn't be enough.
    ASSERT_EQ(chmod(path.c_str(), 0777), 0);
    hand();
    EXPECT_EQ(ReadWord(child.FromChild()), 1u);
    // The child answers right after its connect, which may be before the receiver has logged the
    // refusal.
    const std::vector<std::string> lines = log_.WaitFor(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("uid " + std::to_string(kNobody)), std::string::npos) << lines[0];

    ASSERT_EQ(chmod(linkDir_.c_str(), 0700), 0);
    ASSERT_EQ(platform::LobbyPost(1, receiver->Handle(), 500, 0, 0), LobbySendStatus::Delivered);
    Message message;
    ASSERT_TRUE(Receive(queue, message));
    EXPECT_EQ(message.id, 500u);
    EXPECT_EQ(child.ExitCode(), 0);
    // Still one line: the first round was stopped at the folder and didn't reach the receiver.
    EXPECT_EQ(log_.Lines().size(), 1u);
}

}  // namespace
