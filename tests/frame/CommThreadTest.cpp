/*
 * Drives the comm thread without a screen by posting to its queue: socket records are relayed to
 * the game window's queue or dropped, wait texts change its dialog, and Stop ends it or gives up
 * after a time limit. Messages posted before Stop are handled first, so the tests read their
 * results after it and need no other wait. State shared with the thread's callbacks is held by
 * shared_ptr, because the thread can outlive its owner.
 */
#include "frame/CommThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "frame/LobbyExchange.h"
#include "kpl/KplSocket.h"
#include "platform/Font.h"
#include "platform/Sync.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/FrameTestDoubles.h"

namespace {

// A delivery as the Kpl worker makes it.
platform::Message Delivery(int32_t connectionId, int32_t id) {
    // The message carries its records twice: as bare addresses in wparam and lparam, and as owner
    // in the payload. The addresses are taken before the move and stay right after it, since
    // moving a unique_ptr leaves the object where it is.
    KplDelivery delivery{std::make_unique<KplEnvelope>(), std::make_unique<KplMessage>(id, "ab", 2)};
    delivery.envelope->connectionId = connectionId;
    delivery.envelope->messageId = 7;
    platform::Message message;
    message.id = KPL_WM_SOCKET_MESSAGE;
    message.wparam = reinterpret_cast<uintptr_t>(delivery.envelope.get());
    message.lparam = reinterpret_cast<intptr_t>(delivery.message.get());
    message.payload = platform::MakePayload<KplDelivery>(std::move(delivery));
    return message;
}

// What the thread's dialog showed after each message, seen on the thread.
struct Seen {
    std::mutex mutex;
    std::vector<std::pair<std::string, bool>> shown;  // guarded by mutex
};

// The callback holds its own reference to seen and keeps an entry for wait texts alone, so a quit
// or relay message adds nothing to the list.
CGameCommThread::Options HeadlessOptions(std::shared_ptr<Seen> seen = nullptr) {
    CGameCommThread::Options options;
    options.output = WaitDialogOutput::kMemoryOnly;
    options.makeGlyphs = [] { return platform::CreateStubGlyphSource(); };
    if (seen != nullptr) {
        options.onHandled = [seen](const platform::Message& message, const CCommWaitDlg& dialog) {
            if (message.id != WM_COMM_WAIT_TEXT) return;
            std::lock_guard<std::mutex> lock(seen->mutex);
            seen->shown.emplace_back(dialog.Text(), dialog.IsShown());
        };
    }
    return options;
}

TEST(CommThreadTest, RelaysDeliveriesOnlyOnceTheGameWindowIsKnown) {
    platform::MessageQueue mainQueue;
    int window = 0;  // the target's identity only
    CGameCommThread thread(HeadlessOptions());
    ASSERT_TRUE(thread.Start());
    platform::MessageQueue& queue = *thread.Queue();
    ASSERT_TRUE(queue.Post(Delivery(1, 100)));  // before the window: freed unread
    ASSERT_TRUE(thread.Post(WM_COMM_SET_GAME_WND, 55, 0,
                            platform::MakePayload<CommRelayTarget>(CommRelayTarget{&mainQueue, &window})));
    ASSERT_TRUE(queue.Post(Delivery(1, 101)));
    ASSERT_TRUE(queue.Post(Delivery(1, 102)));
    // Without a payload the target is cleared, so 103 is dropped like 100 was.
    ASSERT_TRUE(thread.Post(WM_COMM_SET_GAME_WND, 0, 0));  // the window went away
    ASSERT_TRUE(queue.Post(Delivery(1, 103)));
    // Once the thread has ended nothing more can arrive, so the loop below sees the final content
    // of the main queue.
    EXPECT_EQ(thread.Stop(), CGameCommThread::StopResult::kEnded);

    std::vector<int32_t> relayed;
    platform::Message message;
    while (mainQueue.Peek(message)) {
        EXPECT_EQ(message.target, &window);
        ASSERT_EQ(message.id, KPL_WM_SOCKET_MESSAGE);
        auto* delivery = platform::PayloadAs<KplDelivery>(message);
        ASSERT_NE(delivery, nullptr);
        // The address still matches the payload's record, so the relay passed the records on
        // without copying them.
        EXPECT_EQ(message.lparam, reinterpret_cast<intptr_t>(delivery->message.get())) << "the same records";
        relayed.push_back(delivery->message->header.messageId);
    }
    EXPECT_EQ(relayed, (std::vector<int32_t>{101, 102}));
    EXPECT_FALSE(queue.Post(Delivery(1, 104))) << "a stopped thread's queue refuses and frees";
}

TEST(CommThreadTest, WaitTextsShowAndHideTheDialogInOrder) {
    auto seen = std::make_shared<Seen>();
    CGameCommThread thread(HeadlessOptions(seen));
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(thread.Post(WM_COMM_WAIT_TEXT, 1, 0, platform::MakePayload<CommWaitText>(CommWaitText{"one"})));
    ASSERT_TRUE(thread.Post(WM_COMM_WAIT_TEXT, 1, 3, platform::MakePayload<CommWaitText>(CommWaitText{"two"})));
    // A first word of 0 hides the dialog. It brings no text, so the last one stays: "two", not
    // shown.
    ASSERT_TRUE(thread.Post(WM_COMM_WAIT_TEXT, 0, 0));
    EXPECT_EQ(thread.Stop(), CGameCommThread::StopResult::kEnded);
    EXPECT_EQ(thread.Stop(), CGameCommThread::StopResult::kNotRunning) << "a second stop does nothing";
    const std::vector<std::pair<std::string, bool>> expected = {{"one", true}, {"two", true}, {"two", false}};
    // Read without the mutex, as the thread that wrote the list has ended.
    EXPECT_EQ(seen->shown, expected);
}

TEST(CommThreadTest, AThreadThatDoesNotEndIsLeftDetachedAfterTheWait) {
    testing_support::ScopedManualClock clock;
    // Manual reset keeps an event set, so it doesn't matter whether Set or Wait comes first.
    auto gate = std::make_shared<platform::Event>(platform::Event::Reset::Manual);
    auto ended = std::make_shared<platform::Event>(platform::Event::Reset::Manual);
    CGameCommThread::Options options = HeadlessOptions();
    options.onHandled = [gate](const platform::Message& message, const CCommWaitDlg&) {
        // Blocks the thread after it has handled the quit message, so Stop's request arrives but
        // the thread can't end.
        if (message.id == WM_COMM_QUIT) gate->Wait(platform::kWaitForever);
    };
    options.onEnded = [ended] { ended->Set(); };
    auto thread = std::make_unique<CGameCommThread>(std::move(options));
    ASSERT_TRUE(thread->Start());

    // Time goes on only while Stop waits.
    const uint32_t startMs = platform::TickCountMs();
    CGameCommThread::StopResult result;
    {
        // Stop blocks this thread, so the driver has to move the clock meanwhile. Its scope closes
        // before the waited time is read.
        frame_test::ClockDriver time(*clock);
        result = thread->Stop(1000);
    }
    const uint32_t waitedMs = platform::TickCountMs() - startMs;
    EXPECT_EQ(result, CGameCommThread::StopResult::kDetached);
    EXPECT_TRUE(thread->IsDetached());
    EXPECT_GE(waitedMs, 1000u);
    EXPECT_EQ(thread->Stop(), CGameCommThread::StopResult::kNotRunning);
    thread.reset();  // the owner lets go; the thread keeps its own state

    gate->Set();
    // Waiting here also keeps the detached thread from running on past the test.
    EXPECT_TRUE(ended->Wait(platform::kWaitForever)) << "released, it ends by itself";
}

}  // namespace
