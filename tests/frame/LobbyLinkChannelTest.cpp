// The client's lobby exchange on the real lobby link, with the lobby played
// by the test's own thread: sign requests answered to the wait dialog on a
// second thread, copy-data taken only from the lobby window, and posts to
// the lobby's frame.
#include "frame/LobbyLinkChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "frame/GameApp.h"
#include "frame/GameNotifyHandler.h"
#include "kpl/KplLog.h"
#include "platform/LobbyLink.h"
#include "platform/MessageQueue.h"
#include "platform/WindowMessages.h"
#include "tests/fixtures/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::LobbySendStatus;
using platform::Message;
using platform::MessageQueue;
using Bytes = std::vector<uint8_t>;

constexpr auto kCeiling = std::chrono::seconds(5);  // for what should come at once, in real time
constexpr int kOwnUser = 1001;

class TestApp final : public CGameApp {
public:
    TestApp() : CGameApp("trvk", 31203, 21, 0) {}
    int GetChairCount() override { return 4; }
};

// The next message of a queue the calling thread owns, waiting at most the
// real-time ceiling: the manual clock could never time the wait out.
class QueueWaiter {
public:
    explicit QueueWaiter(MessageQueue& queue) : queue_(queue) {
        queue_.SetWakeHook([this] {
            std::lock_guard<std::mutex> lock(mutex_);
            ++wakes_;
            woken_.notify_all();
        });
    }
    ~QueueWaiter() { queue_.SetWakeHook(nullptr); }

    bool Next(Message& out) {
        const auto until = std::chrono::steady_clock::now() + kCeiling;
        for (;;) {
            uint64_t seen;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                seen = wakes_;
            }
            if (queue_.Peek(out)) return true;
            std::unique_lock<std::mutex> lock(mutex_);
            if (!woken_.wait_until(lock, until, [&] { return wakes_ != seen; })) return false;
        }
    }

private:
    MessageQueue& queue_;
    std::mutex mutex_;
    std::condition_variable woken_;
    uint64_t wakes_ = 0;  // guarded by mutex_
};

// A manual clock that counts how often one thread has read it, so a test can
// know that a waiter has looked at the time since the clock last moved.
class WatchedClock final : public platform::ManualClock {
public:
    uint64_t MonotonicNs() override {
        if (std::this_thread::get_id() == watched_.load()) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++reads_;
            read_.notify_all();
        }
        return ManualClock::MonotonicNs();
    }
    void Watch(std::thread::id thread) { watched_.store(thread); }
    // Waits (real time, bounded) until the watched thread has read the clock
    // `count` more times.
    bool WaitForReads(uint64_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        const uint64_t target = reads_ + count;
        return read_.wait_for(lock, kCeiling, [&] { return reads_ >= target; });
    }

private:
    std::atomic<std::thread::id> watched_{};
    std::mutex mutex_;
    std::condition_variable read_;
    uint64_t reads_ = 0;  // guarded by mutex_
};

// Counts what the client posts, then hands it on.
class CountingChannel final : public LobbyChannel {
public:
    explicit CountingChannel(LobbyChannel& inner) : inner_(inner) {}
    bool IsWindow(uint32_t window) override { return inner_.IsWindow(window); }
    bool Post(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) override {
        ++posts;
        return inner_.Post(window, message, wparam, lparam);
    }
    bool SendCopyData(uint32_t window, uint32_t wparam, uint32_t command, const uint8_t* data, size_t size) override {
        return inner_.SendCopyData(window, wparam, command, data, size);
    }
    uint32_t FindWindow(std::string_view className) override { return inner_.FindWindow(className); }
    int posts = 0;

private:
    LobbyChannel& inner_;
};

class LobbyLinkExchange : public ::testing::Test {
protected:
    void SetUp() override {
        KplLogInit(nullptr, 0);
        platform::SetLobbyLinkDirOverride(dir_.Path() + "link/");
        dir_.Write("kpl.ini", "[LOBBY]\nKey=2b7e151628aed2a6abf7158809cf4f3c\n");
        fs::permissions(dir_.Path() + "kpl.ini", fs::perms::owner_read | fs::perms::owner_write);
        lobby_ = platform::LobbyEndpoint::Open(lobbyQueue_, &lobbyWindow_, 0, "ZereZezaFrame");
        ASSERT_NE(lobby_, nullptr);
        ASSERT_TRUE(
            app_.ParseCommandLine("7|127.0.0.1|3|" + std::to_string(lobby_->Handle()) + "|0|1001|5|2|0|0|title|31203"));
        ASSERT_TRUE(key_.Load(dir_.Path() + "kpl.ini"));
        ASSERT_TRUE(app_.GetLobbyKey().Load(dir_.Path() + "kpl.ini"));
        channel_ = LobbyLinkChannel::Open(mainQueue_, &mainWindow_, waitQueue_, &waitDialog_);
        ASSERT_NE(channel_, nullptr);
        counting_ = std::make_unique<CountingChannel>(*channel_);
        app_.SetLobbyChannel(counting_.get());
        app_.SetLobbyWaitWnd(channel_->WaitDialogHandle());
        // The communication thread: the wait dialog's queue.
        communication_ = std::thread([this] {
            Message message;
            while (waitQueue_.Get(message) == MessageQueue::GetResult::Message)
                (void)TakeLobbySignAnswer(app_, message);
        });
    }
    void TearDown() override {
        waitQueue_.Close();
        if (communication_.joinable()) communication_.join();
        channel_.reset();
        lobby_.reset();
        platform::SetLobbyLinkDirOverride("");
    }

    // The lobby takes the client's 37132: its wait dialog and request id.
    bool TakeSignRequest(uint32_t& waitWnd, uint32_t& requestId) {
        Message message;
        if (!lobbyWaiter_.Next(message)) return false;
        EXPECT_EQ(message.target, &lobbyWindow_);
        EXPECT_EQ(message.id, WM_LOBBY_GET_SIGN);
        waitWnd = static_cast<uint32_t>(message.wparam);
        requestId = static_cast<uint32_t>(message.lparam);
        return message.id == WM_LOBBY_GET_SIGN;
    }

    // Command 14 as the lobby (or `sender`) sends it; the handler's answer.
    intptr_t Answer(uint32_t waitWnd, uint32_t requestId, int userId, const char* signature, uint32_t sender = 0,
                    size_t size = sizeof(LobbySignAnswer)) {
        LobbySignAnswer answer{};
        answer.userId = userId;
        std::strcpy(answer.signature, signature);
        answer.requestId = requestId;
        Bytes plain(sizeof answer), sealed;
        std::memcpy(plain.data(), &answer, sizeof answer);
        EXPECT_TRUE(EncryptLobbyData(key_, plain.data(), plain.size(), sealed));
        sealed.resize(size);
        const uint32_t from = sender != 0 ? sender : lobby_->Handle();
        intptr_t result = -1;
        EXPECT_EQ(platform::LobbySendCopyData(from, waitWnd, from, LOBBY_CD_SIGN_REPLY, sealed, result),
                  LobbySendStatus::Delivered);
        return result;
    }

    std::future<std::string> RequestSign() {
        return std::async(std::launch::async, [this] {
            clock_.Watch(std::this_thread::get_id());
            return app_.RequestLobbySign();
        });
    }
    static bool IsDone(std::future<std::string>& pending) {
        return pending.wait_for(kCeiling) == std::future_status::ready;
    }

    // Destroyed last: every thread below reads it.
    WatchedClock clock_;
    platform::ScopedClock scopedClock_{clock_};
    testing_support::ScopedProgramDir program_;
    testing_support::TempDir dir_;
    MessageQueue lobbyQueue_, mainQueue_, waitQueue_;
    QueueWaiter lobbyWaiter_{lobbyQueue_};
    int lobbyWindow_ = 0, mainWindow_ = 0, waitDialog_ = 0;
    CLobbyKey key_;
    std::unique_ptr<platform::LobbyEndpoint> lobby_;
    TestApp app_;
    std::unique_ptr<LobbyLinkChannel> channel_;
    std::unique_ptr<CountingChannel> counting_;
    std::thread communication_;
};

TEST_F(LobbyLinkExchange, SignAnswerToTheWaitDialogIsReturned) {
    auto pending = RequestSign();
    uint32_t waitWnd = 0, requestId = 0;
    ASSERT_TRUE(TakeSignRequest(waitWnd, requestId));
    EXPECT_EQ(waitWnd, channel_->WaitDialogHandle());
    EXPECT_NE(requestId, 0u);
    EXPECT_EQ(Answer(waitWnd, requestId, kOwnUser, "SIG"), 1);
    ASSERT_TRUE(IsDone(pending));
    EXPECT_EQ(pending.get(), "SIG");
    // Each request has an id of its own.
    auto second = RequestSign();
    uint32_t secondId = 0;
    ASSERT_TRUE(TakeSignRequest(waitWnd, secondId));
    EXPECT_NE(secondId, requestId);
    EXPECT_EQ(Answer(waitWnd, secondId, kOwnUser, "SIG2"), 1);
    ASSERT_TRUE(IsDone(second));
    EXPECT_EQ(second.get(), "SIG2");
}

TEST_F(LobbyLinkExchange, SilentLobbyGivesNothingAt6000MsAndNotBefore) {
    // At 5999 ms the request goes on waiting (it has looked at the clock
    // twice since it moved), and an answer then still counts.
    auto pending = RequestSign();
    uint32_t waitWnd = 0, requestId = 0;
    ASSERT_TRUE(TakeSignRequest(waitWnd, requestId));
    clock_.AdvanceMs(5999);
    ASSERT_TRUE(clock_.WaitForReads(2));
    EXPECT_NE(pending.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(Answer(waitWnd, requestId, kOwnUser, "SIG"), 1);
    ASSERT_TRUE(IsDone(pending));
    EXPECT_EQ(pending.get(), "SIG");

    // At 6000 ms the request ends empty, and its answer then finds nothing.
    pending = RequestSign();
    ASSERT_TRUE(TakeSignRequest(waitWnd, requestId));
    clock_.AdvanceMs(6000);
    ASSERT_TRUE(IsDone(pending));
    EXPECT_EQ(pending.get(), "");
    EXPECT_EQ(Answer(waitWnd, requestId, kOwnUser, "LATE"), 0);
}

TEST_F(LobbyLinkExchange, AnswerForAnotherUserWakesTheRequestAtOnceWithNothing) {
    auto pending = RequestSign();
    uint32_t waitWnd = 0, requestId = 0;
    ASSERT_TRUE(TakeSignRequest(waitWnd, requestId));
    EXPECT_EQ(Answer(waitWnd, requestId, kOwnUser + 1, "SIG"), 1);
    ASSERT_TRUE(IsDone(pending));  // the clock never moved
    EXPECT_EQ(pending.get(), "");
}

TEST_F(LobbyLinkExchange, AnswersThatNameNoRequestOrComeFromElsewhereAreIgnored) {
    MessageQueue strangerQueue;
    int strangerWindow = 0;
    auto stranger = platform::LobbyEndpoint::Open(strangerQueue, &strangerWindow);
    ASSERT_NE(stranger, nullptr);
    auto pending = RequestSign();
    uint32_t waitWnd = 0, requestId = 0;
    ASSERT_TRUE(TakeSignRequest(waitWnd, requestId));
    struct Case {
        const char* label;
        uint32_t requestId;
        uint32_t sender;
        size_t size;
    } const cases[] = {
        {"unknown request", requestId + 100, 0, sizeof(LobbySignAnswer)},
        {"not the lobby window", requestId, stranger->Handle(), sizeof(LobbySignAnswer)},
        {"under 272 bytes", requestId, 0, 256},
        {"not whole blocks", requestId, 0, sizeof(LobbySignAnswer) - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Answer(waitWnd, c.requestId, kOwnUser, "BAD", c.sender, c.size), 0);
        EXPECT_NE(pending.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    }
    EXPECT_EQ(Answer(waitWnd, requestId, kOwnUser, "SIG"), 1);
    ASSERT_TRUE(IsDone(pending));
    EXPECT_EQ(pending.get(), "SIG");
}

TEST_F(LobbyLinkExchange, LobbyGoneGivesNothingAtOnceAndPostsNothing) {
    lobby_.reset();
    auto pending = RequestSign();
    ASSERT_TRUE(IsDone(pending));  // the clock never moved
    EXPECT_EQ(pending.get(), "");
    EXPECT_EQ(counting_->posts, 0);
    EXPECT_FALSE(app_.PostToLobbyFrame(platform::WM_USER + 33519, kOwnUser, 0));
}

TEST_F(LobbyLinkExchange, CopyDataIsTakenOnlyFromTheLobbyWindow) {
    MessageQueue strangerQueue;
    int strangerWindow = 0;
    auto stranger = platform::LobbyEndpoint::Open(strangerQueue, &strangerWindow);
    ASSERT_NE(stranger, nullptr);
    std::vector<LobbyCopyResult> results;
    std::thread mainLoop([&] {
        Message message;
        QueueWaiter waiter(mainQueue_);
        for (int i = 0; i < 3 && waiter.Next(message); ++i) {
            LobbyCopyResult result;
            EXPECT_TRUE(TakeLobbyMessage(app_, message, &result));
            results.push_back(result);
        }
    });
    UserRecord user{};
    user.userId = 5001;
    Bytes plain(sizeof user), sealed;
    std::memcpy(plain.data(), &user, sizeof user);
    ASSERT_TRUE(EncryptLobbyData(key_, plain.data(), plain.size(), sealed));
    const uint32_t main = channel_->MainWindowHandle();
    struct Case {
        const char* label;
        uint32_t sender, command;
        intptr_t answer;
    } const cases[] = {
        {"another window", stranger->Handle(), LOBBY_CD_ADD_LOOKON, 0},
        {"the lobby", lobby_->Handle(), LOBBY_CD_ADD_LOOKON, 1},
        {"not a lobby command", lobby_->Handle(), 99, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        intptr_t answer = -1;
        EXPECT_EQ(platform::LobbySendCopyData(c.sender, main, c.sender, c.command, sealed, answer),
                  LobbySendStatus::Delivered);
        EXPECT_EQ(answer, c.answer);
    }
    mainLoop.join();
    EXPECT_EQ(results, (std::vector<LobbyCopyResult>{LobbyCopyResult::kWrongSender, LobbyCopyResult::kHandled,
                                                     LobbyCopyResult::kNotLobbyCommand}));
    EXPECT_EQ(app_.GetLookOnUser(0).userId, 5001);
    EXPECT_EQ(app_.GetLookOnUser(1).userId, 0);
}

TEST_F(LobbyLinkExchange, PostsToTheLobbyFrameByItsClass) {
    EXPECT_TRUE(app_.PostToLobbyFrame(platform::WM_USER + 33520, kOwnUser, -2));
    Message message;
    ASSERT_TRUE(lobbyWaiter_.Next(message));
    EXPECT_EQ(message.id, platform::WM_USER + 33520);
    EXPECT_EQ(message.wparam, static_cast<uintptr_t>(kOwnUser));
    EXPECT_EQ(message.lparam, -2);
    // Posts to the lobby leave as the client's main window would have them:
    // the game window goes to the lobby's handle from the command line.
    app_.NotifyLobbyGameWnd(channel_->MainWindowHandle());
    ASSERT_TRUE(lobbyWaiter_.Next(message));
    EXPECT_EQ(message.id, WM_LOBBY_GAME_WND);
    EXPECT_EQ(message.wparam, channel_->MainWindowHandle());
    EXPECT_EQ(message.lparam, 5);
}

// The server's forward notice reaches the lobby window itself over the link,
// from the game window, with the server's word.
TEST_F(LobbyLinkExchange, ForwardNoticeReachesTheLobbyWindow) {
    app_.NotifyLobbyGameWnd(channel_->MainWindowHandle());
    Message message;
    ASSERT_TRUE(lobbyWaiter_.Next(message));
    ASSERT_EQ(message.id, WM_LOBBY_GAME_WND);
    CGameNotifyHandler handler(app_);
    const int32_t word = 555;
    uint8_t body[4];
    std::memcpy(body, &word, sizeof body);
    handler.OnNotify(211025, body, sizeof body);
    ASSERT_TRUE(lobbyWaiter_.Next(message));
    EXPECT_EQ(message.target, &lobbyWindow_);
    EXPECT_EQ(message.id, WM_LOBBY_NOTIFY);
    EXPECT_EQ(message.wparam, channel_->MainWindowHandle());
    EXPECT_EQ(message.lparam, 555);
    // A body too short for its word posts nothing.
    handler.OnNotify(211025, body, 3);
    EXPECT_TRUE(app_.PostToLobbyFrame(platform::WM_USER + 33520, kOwnUser, 0));
    ASSERT_TRUE(lobbyWaiter_.Next(message));
    EXPECT_EQ(message.id, platform::WM_USER + 33520);
}

}  // namespace
