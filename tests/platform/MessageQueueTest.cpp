/*
 * Drives the message queue through its public calls: posts, batches, quits and timers go in, and
 * Peek or Get takes them out one at a time. Next and Drain turn what comes out into short strings,
 * so a whole order can be compared at once, while payloads that count their own deletion show when
 * they were freed. Timer tests mostly hold a manual clock and move time by hand; one test waits on
 * the real clock. The threaded tests race posting threads against one reader and join them before
 * the final deletion counts are compared.
 */
#include "platform/MessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/Clock.h"
#include "tests/fixtures/TempDir.h"

namespace {

using platform::kTimerMessage;
using platform::Message;
using platform::MessageQueue;
using GetResult = MessageQueue::GetResult;

// A message owns its payload, so a copy would leave two owners. The nothrow move lets a growing
// vector of messages relocate them without risk of losing some halfway.
static_assert(!std::is_copy_constructible_v<Message> && std::is_nothrow_move_constructible_v<Message>);
// Threads, hooks and payloads below hold the queue by reference or pointer, so its address must
// stay the same for its whole life.
static_assert(!std::is_copy_constructible_v<MessageQueue> && !std::is_move_constructible_v<MessageQueue>);
// Both parameters are as wide as a pointer, so a pointer cast to an integer fits in either.
static_assert(sizeof(Message::wparam) == sizeof(void*) && sizeof(Message::lparam) == sizeof(void*));

// Next prints ids in hex, so this one reads "400" in the expected strings.
constexpr uint32_t kUserMessage = 0x0400;
// Made-up handles that are compared but never dereferenced. They only need to differ from each
// other and from null.
void* const kWindowA = reinterpret_cast<void*>(0xA000);
void* const kWindowB = reinterpret_cast<void*>(0xB000);

// A payload that counts its own deletion.
class CountedPayload : public platform::Payload {
public:
    explicit CountedPayload(std::atomic<int>& deletions, int tag = 0) : deletions_(deletions), tag(tag) {}
    ~CountedPayload() override { ++deletions_; }

private:
    // The counter must outlive the payload. Tests declare it before the queue and the message,
    // since locals are destroyed in reverse order and a late deletion must still find it alive. It
    // is atomic because the threaded tests can free payloads on different threads.
    std::atomic<int>& deletions_;

public:
    const int tag;
};

// Returns the base type that Post takes, so a receiver needs a dynamic_cast to get back to the
// tag.
std::unique_ptr<platform::Payload> Counted(std::atomic<int>& deletions, int tag = 0) {
    return std::make_unique<CountedPayload>(deletions, tag);
}

// What the next take yields on a manual clock: "" for nothing, else the id in
// hex and wparam ("400:7", "timer:3", "quit:0").
std::string Next(MessageQueue& q) {
    // The message is local, so a payload taken here is freed when the function returns.
    Message m;
    // Peek also fails on a closed queue, so "" does not tell closed from empty.
    if (!q.Peek(m)) return "";
    if (m.id == kTimerMessage) return "timer:" + std::to_string(m.wparam);
    // The exit code travels in an unsigned field. Without the signed cast, -7 would print as a
    // huge positive number.
    if (m.id == platform::kQuitMessage) return "quit:" + std::to_string(static_cast<intptr_t>(m.wparam));
    char id[16];
    std::snprintf(id, sizeof id, "%x", m.id);
    return std::string(id) + ":" + std::to_string(m.wparam);
}

// Everything the queue yields now, comma-separated.
std::string Drain(MessageQueue& q) {
    std::string all;
    // This ends while the manual clock stands still: a fired timer is next due after the current
    // time, so it adds at most one entry.
    for (std::string next = Next(q); !next.empty(); next = Next(q)) { all += all.empty() ? next : "," + next; }
    return all;
}

// --- posting and ownership -------------------------------------------------

TEST(MessageQueue, DeliversPostedMessagesFirstInFirstOut) {
    MessageQueue q;
    Message m;
    EXPECT_FALSE(q.Peek(m));
    ASSERT_TRUE(q.Post(kWindowA, kUserMessage + 1, 11, -1));
    // The extreme values show that neither parameter is narrowed or loses its sign on the way
    // through.
    ASSERT_TRUE(q.Post(Message{kWindowB, kUserMessage + 2, UINTPTR_MAX, INTPTR_MIN, nullptr}));

    ASSERT_TRUE(q.Peek(m));
    EXPECT_EQ(m.target, kWindowA);
    EXPECT_EQ(m.id, kUserMessage + 1);
    EXPECT_EQ(m.wparam, 11u);
    EXPECT_EQ(m.lparam, -1);
    EXPECT_EQ(m.payload, nullptr);
    ASSERT_TRUE(q.Peek(m));
    EXPECT_EQ(m.target, kWindowB);
    EXPECT_EQ(m.wparam, UINTPTR_MAX);
    EXPECT_EQ(m.lparam, INTPTR_MIN);
    EXPECT_FALSE(q.Peek(m));
}

// Peek moves the payload into the caller's message. From then on its life follows that message: it
// is freed when the message is overwritten or destroyed.
TEST(MessageQueue, TheReceiverOwnsTheTakenPayload) {
    std::atomic<int> deletions{0};
    MessageQueue q;
    ASSERT_TRUE(q.Post(nullptr, kUserMessage, 0, 0, Counted(deletions, 42)));
    ASSERT_TRUE(q.Post(nullptr, kUserMessage, 1, 0, platform::MakePayload<std::string>("record")));
    {
        Message m;
        ASSERT_TRUE(q.Peek(m));
        auto* counted = dynamic_cast<CountedPayload*>(m.payload.get());
        ASSERT_NE(counted, nullptr);
        EXPECT_EQ(counted->tag, 42);
        EXPECT_EQ(platform::PayloadAs<std::string>(m), nullptr);  // carries something else
        EXPECT_EQ(deletions, 0);

        // Taking into a message that still holds a payload frees the old one.
        ASSERT_TRUE(q.Peek(m));
        EXPECT_EQ(deletions, 1);
        ASSERT_NE(platform::PayloadAs<std::string>(m), nullptr);
        EXPECT_EQ(*platform::PayloadAs<std::string>(m), "record");
    }
    // The second Peek had already freed the counted payload, and the string payload has no
    // counter, so leaving the block adds nothing.
    EXPECT_EQ(deletions, 1);
}

TEST(MessageQueue, ClosingFreesPendingPayloadsAndRefusesLaterPosts) {
    std::atomic<int> deletions{0};
    MessageQueue q;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(q.Post(nullptr, kUserMessage, i, 0, Counted(deletions)));
    // A pending timer, so that the check for no deadline below shows that Close drops timers as
    // well as messages.
    q.SetTimer(1, 10);
    q.Close();
    EXPECT_EQ(deletions, 5);
    EXPECT_TRUE(q.IsClosed());

    EXPECT_FALSE(q.Post(nullptr, kUserMessage, 9, 0, Counted(deletions)));
    EXPECT_EQ(deletions, 6);  // the refused payload is freed too
    // PostQuit is not checked through a result here; that the quit was dropped shows in the Peek
    // and Get that follow.
    q.PostQuit(0);
    Message m;
    EXPECT_FALSE(q.Peek(m));
    // Deadline 0 is long past, yet the answer is Closed and not TimedOut: the closed state wins
    // over the deadline.
    EXPECT_EQ(q.Get(m, 0), GetResult::Closed);
    EXPECT_EQ(q.NextTimerDueNs(), platform::kNoDeadline);
    q.Close();  // again: nothing happens
    EXPECT_EQ(deletions, 6);
}

// Close is not called, so the destructor alone has to free what is pending. The counter stands
// outside the block and can be read once the queue is gone.
TEST(MessageQueue, DestroyingTheQueueFreesPendingPayloads) {
    std::atomic<int> deletions{0};
    {
        MessageQueue q;
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(q.Post(nullptr, kUserMessage, i, 0, Counted(deletions)));
    }
    EXPECT_EQ(deletions, 3);
}

// A record whose clean-up posts a notice: freeing it while the queue closes
// must neither deadlock nor sneak a message into the closed queue.
class PostingPayload : public platform::Payload {
public:
    PostingPayload(MessageQueue& q, std::atomic<int>& refused) : q_(q), refused_(refused) {}
    ~PostingPayload() override {
        // Only a refused post is counted. Had the queue still been open, the post would succeed
        // and the count would stay at 0.
        if (!q_.Post(nullptr, kUserMessage, 0, 0)) ++refused_;
    }

private:
    // Points back at the queue that may hold this payload, so the payload has to be freed while
    // the queue is alive. The tests do that through Close or a refused batch, not through the
    // queue's destructor.
    MessageQueue& q_;
    std::atomic<int>& refused_;
};

TEST(MessageQueue, APayloadFreedAtCloseMayPostWithoutDeadlock) {
    std::atomic<int> refused{0};
    MessageQueue q;
    ASSERT_TRUE(q.Post(nullptr, kUserMessage, 0, 0, std::make_unique<PostingPayload>(q, refused)));
    // For the count to reach 1, the queue must already be closed when it frees the payload, and
    // must not hold a non-recursive lock that the nested Post needs.
    q.Close();
    EXPECT_EQ(refused, 1);
}

// --- quit -------------------------------------------------------------------

TEST(MessageQueue, QuitComesInItsPlaceAmongPostsAndBeforeDueTimers) {
    // Declared before the queue, so the manual clock is still in place when the queue is
    // destroyed.
    testing_support::ScopedManualClock clock;
    MessageQueue q;
    // Set first and due before anything is taken, yet expected last, because posted messages and
    // the quit go ahead of due timers.
    q.SetTimer(3, 10);
    ASSERT_TRUE(q.Post(nullptr, kUserMessage, 1, 0));
    q.PostQuit(-7);
    ASSERT_TRUE(q.Post(nullptr, kUserMessage, 2, 0));
    clock->AdvanceMs(10);

    Message m;
    EXPECT_EQ(q.Get(m), GetResult::Message);
    EXPECT_EQ(m.wparam, 1u);
    EXPECT_EQ(q.Get(m), GetResult::Quit);
    EXPECT_EQ(m.id, platform::kQuitMessage);
    EXPECT_EQ(static_cast<intptr_t>(m.wparam), -7);
    EXPECT_EQ(Drain(q), "400:2,timer:3");  // posting goes on after a quit
}

// --- timers on a manual clock -----------------------------------------------

TEST(MessageQueueTimer, CarriesItsTargetAndId) {
    testing_support::ScopedManualClock clock;
    MessageQueue q;
    q.SetTimer(5, 10, kWindowA);
    // The due time is absolute on the same clock: now plus 10 ms, in nanoseconds.
    EXPECT_EQ(q.NextTimerDueNs(), clock->MonotonicNs() + 10000000u);
    clock->AdvanceMs(10);
    Message m;
    ASSERT_TRUE(q.Peek(m));
    EXPECT_EQ(m.target, kWindowA);
    EXPECT_EQ(m.id, kTimerMessage);
    EXPECT_EQ(m.wparam, 5u);
    EXPECT_EQ(m.lparam, 0);
}

// The expected strings follow one rule: after firing, a timer is next due one interval after its
// old due time if that is still ahead, otherwise one interval from now. At 13 ms the beat due at
// 10 fires and the next stays at 20. At 57 ms the next would be 20, already past, so it becomes
// 67. At exactly 20 ms the next would be 20, which is not ahead, so it becomes 30.
TEST(MessageQueueTimer, KeepsItsPaceWithoutACatchUpBurst) {
    struct Step {
        uint64_t advanceMs;
        const char* yields;
    };
    struct Case {
        const char* label;
        std::vector<Step> steps;  // timer 1, every 10 ms, set at 0
    };
    const Case cases[] = {
        {"on time: one message each interval, never two pending", {{9, ""}, {1, "timer:1"}, {0, ""}, {10, "timer:1"}}},
        {"five intervals behind: fires once, then an interval from now", {{57, "timer:1"}, {9, ""}, {1, "timer:1"}}},
        {"a little late: the next beat stays on the original pace", {{13, "timer:1"}, {7, "timer:1"}}},
        {"exactly one interval late: the missed beat is skipped", {{20, "timer:1"}, {9, ""}, {1, "timer:1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new clock and queue for each case, so no due time carries over from the one before.
        testing_support::ScopedManualClock clock;
        MessageQueue q;
        q.SetTimer(1, 10);
        uint64_t atMs = 0;
        for (const Step& step : c.steps) {
            clock->AdvanceMs(step.advanceMs);
            atMs += step.advanceMs;
            // Drain rather than Next, so that a burst would show up as "timer:1,timer:1".
            EXPECT_EQ(Drain(q), step.yields) << "at " << atMs << " ms";
        }
    }
}

TEST(MessageQueueTimer, PostedMessagesGoFirst) {
    testing_support::ScopedManualClock clock;
    MessageQueue q;
    q.SetTimer(1, 10);
    clock->AdvanceMs(10);
    ASSERT_TRUE(q.Post(nullptr, kUserMessage, 1, 0));
    ASSERT_TRUE(q.Post(nullptr, kUserMessage, 2, 0));
    EXPECT_EQ(Next(q), "400:1");
    // Posted when the timer is already due and still taken before it: a due timer waits until no
    // posted message is left.
    ASSERT_TRUE(q.Post(nullptr, kUserMessage, 3, 0));
    EXPECT_EQ(Drain(q), "400:2,400:3,timer:1");
}

TEST(MessageQueueTimer, SettingAgainReplacesAndKillingStops) {
    testing_support::ScopedManualClock clock;
    MessageQueue q;
    q.SetTimer(1, 10);
    clock->AdvanceMs(5);
    // At 5 ms the due time moves from 10 to 35. Nothing comes at 34, which also shows that the old
    // beat at 10 is gone, and the timer fires at 35.
    q.SetTimer(1, 30);  // restarted from now with the new interval
    clock->AdvanceMs(29);
    EXPECT_EQ(Next(q), "");
    clock->AdvanceMs(1);
    EXPECT_EQ(Next(q), "timer:1");

    clock->AdvanceMs(30);
    EXPECT_TRUE(q.KillTimer(1));  // due but not yet taken: nothing comes
    EXPECT_EQ(Next(q), "");
    // The result tells whether there was such a timer to remove, so a second kill reports false.
    EXPECT_FALSE(q.KillTimer(1));
    EXPECT_EQ(q.NextTimerDueNs(), platform::kNoDeadline);

    q.SetTimer(2, 0);  // no interval still waits a millisecond
    EXPECT_EQ(Next(q), "");
    clock->AdvanceMs(1);
    EXPECT_EQ(Next(q), "timer:2");
}

TEST(MessageQueueTimer, KillingFromItsOwnMessageStopsIt) {
    testing_support::ScopedManualClock clock;
    MessageQueue q;
    q.SetTimer(1, 10);
    clock->AdvanceMs(10);
    Message m;
    ASSERT_TRUE(q.Peek(m));
    // Still true after the message was taken: firing keeps the timer set for its next beat instead
    // of using it up.
    EXPECT_TRUE(q.KillTimer(m.wparam));
    clock->AdvanceMs(100);
    EXPECT_EQ(Next(q), "");
}

TEST(MessageQueueTimer, TheLongestOverdueFiresFirstAndTiesTakeTurns) {
    testing_support::ScopedManualClock clock;
    MessageQueue q;
    q.SetTimer(1, 20);
    q.SetTimer(2, 10);
    q.SetTimer(3, 10, kWindowB);  // the same id on another target is another timer
    q.SetTimer(2, 10, kWindowB);
    clock->AdvanceMs(20);
    // Due at 10: timer 2, then 3 and 2 of window B in the order they were
    // set; then timer 1 (due at 20).
    Message m;
    ASSERT_TRUE(q.Peek(m));
    EXPECT_EQ(m.wparam, 2u);
    // Two timers here have id 2, so only the target tells which one fired.
    EXPECT_EQ(m.target, nullptr);
    ASSERT_TRUE(q.Peek(m));
    EXPECT_EQ(m.wparam, 3u);
    ASSERT_TRUE(q.Peek(m));
    EXPECT_EQ(m.wparam, 2u);
    EXPECT_EQ(m.target, kWindowB);
    EXPECT_EQ(Drain(q), "timer:1");
    // A beat already due again when taken is skipped, so each fired one is due
    // next an interval from now (30 and 40), in the order they fired.
    clock->AdvanceMs(10);
    EXPECT_EQ(Drain(q), "timer:2,timer:3,timer:2");
    clock->AdvanceMs(10);
    // At 40 ms all four are due together. Timer 1 got that due time when it fired at 20 ms, the
    // others when they fired at 30 ms, so timer 1 leads the tie.
    EXPECT_EQ(Drain(q), "timer:1,timer:2,timer:3,timer:2");
}

// --- waiting ------------------------------------------------------------------

TEST(MessageQueueGet, ReturnsAtADeadlineAlreadyPassed) {
    testing_support::ScopedManualClock clock;
    MessageQueue q;
    Message m;
    // A deadline equal to now counts as passed. Nothing moves the manual clock here, so waiting
    // for a later time would hang.
    EXPECT_EQ(q.Get(m, clock->MonotonicNs()), GetResult::TimedOut);
    q.SetTimer(1, 10);
    clock->AdvanceMs(10);
    EXPECT_EQ(q.Get(m, 0), GetResult::Message);  // a due timer beats the deadline
    EXPECT_EQ(m.id, kTimerMessage);
}

TEST(MessageQueueGet, WakesForATimerWhenTheManualClockMoves) {
    testing_support::ScopedManualClock clock;
    MessageQueue q;
    // Read before the mover starts: it may advance the clock at once.
    const uint64_t start = clock->MonotonicNs();
    q.SetTimer(1, 60000);  // a minute: only the manual clock can bring it in time
    std::atomic<bool> taken{false};
    // This thread will be blocked in Get, so another one has to move the clock: 600 steps of 100
    // ms make up the minute.
    std::thread mover([&] {
        while (!taken) {
            clock->AdvanceMs(100);
            std::this_thread::yield();
        }
    });
    Message m;
    // An expectation rather than an assertion: returning early would destroy a joinable thread and
    // end the whole program.
    EXPECT_EQ(q.Get(m), GetResult::Message);
    // Must come before the join, because the mover loops until it sees this flag.
    taken = true;
    mover.join();
    EXPECT_EQ(m.id, kTimerMessage);
    EXPECT_GE(clock->MonotonicNs() - start, 60000000000u);
}

TEST(MessageQueueGet, WaitsOnTheRealClock) {
    MessageQueue q;
    Message m;
    uint64_t start = platform::MonotonicNs();
    EXPECT_EQ(q.Get(m, start + 20000000u), GetResult::TimedOut);
    EXPECT_GE(platform::MonotonicNs() - start, 20000000u);

    q.SetTimer(1, 10);
    start = platform::MonotonicNs();
    EXPECT_EQ(q.Get(m), GetResult::Message);
    EXPECT_EQ(m.id, kTimerMessage);
    // The start is read after SetTimer, so the measured wait can fall slightly short of 10 ms; the
    // bound of 9 ms leaves room for that.
    EXPECT_GE(platform::MonotonicNs() - start, 9000000u);
    // The timer repeats. Left running, it could answer the next Get before the post does, and
    // would keep the last one from seeing Closed.
    EXPECT_TRUE(q.KillTimer(1));

    std::thread poster([&] { ASSERT_TRUE(q.Post(nullptr, kUserMessage, 5, 0)); });
    EXPECT_EQ(q.Get(m), GetResult::Message);
    EXPECT_EQ(m.wparam, 5u);
    poster.join();

    // Nothing is queued, no timer is set and no deadline is given, so only the close can end this
    // Get, whether it comes before or during the wait.
    std::thread closer([&] { q.Close(); });
    EXPECT_EQ(q.Get(m), GetResult::Closed);
    closer.join();
}

TEST(MessageQueue, TheWakeHookRunsOnThePostingThreadForEachPost) {
    MessageQueue q;
    std::atomic<int> wakes{0};
    // Not atomic: the hook writes it on the poster's thread, and the join orders that write before
    // the read below.
    std::thread::id wakingThread;
    q.SetWakeHook([&] {
        ++wakes;
        wakingThread = std::this_thread::get_id();
    });
    std::thread::id posterId;
    std::thread poster([&] {
        posterId = std::this_thread::get_id();
        ASSERT_TRUE(q.Post(nullptr, kUserMessage, 0, 0));
    });
    poster.join();
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(wakingThread, posterId);
    q.PostQuit(0);
    q.SetTimer(1, 10);
    // A quit and a newly set timer wake once each, which takes the count from 1 to 3.
    EXPECT_EQ(wakes, 3);

    q.SetWakeHook(nullptr);
    ASSERT_TRUE(q.Post(nullptr, kUserMessage, 0, 0));
    EXPECT_EQ(wakes, 3);
    q.SetWakeHook([&] { ++wakes; });
    q.Close();
    // Closing wakes through the newly set hook as well, so that a reader waiting elsewhere can
    // notice it.
    EXPECT_EQ(wakes, 4);
    EXPECT_FALSE(q.Post(nullptr, kUserMessage, 0, 0));
    EXPECT_EQ(wakes, 4);  // a refused post wakes nobody
}

// --- contention ---------------------------------------------------------------

TEST(MessageQueueThreads, ManyProducersKeepEachOnesOrder) {
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 5000;
    std::atomic<int> deletions{0};
    MessageQueue q;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                // The id names the producer, while wparam and the payload's tag both carry its
                // running number, so the reader can check that a message and its payload stay
                // together.
                ASSERT_TRUE(q.Post(nullptr, kUserMessage + p, i, 0, Counted(deletions, i)));
            }
        });
    }
    // Order is promised within one producer, not between producers, so each has its own expected
    // number.
    std::vector<int> nextExpected(kProducers, 0);
    Message m;
    // A failed assertion leaves only this lambda, so the producers are joined.
    [&] {
        for (int n = 0; n < kProducers * kPerProducer; ++n) {
            ASSERT_EQ(q.Get(m), GetResult::Message);
            int p = static_cast<int>(m.id - kUserMessage);
            ASSERT_GE(p, 0);
            ASSERT_LT(p, kProducers);
            ASSERT_EQ(static_cast<int>(m.wparam), nextExpected[p]);
            ASSERT_EQ(dynamic_cast<CountedPayload&>(*m.payload).tag, nextExpected[p]);
            ++nextExpected[p];
        }
    }();
    for (auto& t : producers) t.join();
    // The last message taken still holds its payload. Without this reset the deletion count would
    // end at 19,999 instead of 20,000.
    m = Message{};
    EXPECT_FALSE(q.Peek(m));
    EXPECT_EQ(deletions, kProducers * kPerProducer);
}

TEST(MessageQueueThreads, ClosingUnderPostsFreesEveryPayloadOnce) {
    constexpr int kProducers = 4;
    std::atomic<int> created{0}, deletions{0}, accepted{0};
    MessageQueue q;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&] {
            for (;;) {
                // Counted before the post, so the payload of a refused post is included.
                ++created;
                if (!q.Post(nullptr, kUserMessage, 0, 0, Counted(deletions))) return;
                ++accepted;
            }
        });
    }
    int received = 0;
    Message m;
    // The producers post until the close, so a failed take still goes on to it.
    while (received < 2000 && q.Get(m) == GetResult::Message) ++received;
    EXPECT_EQ(received, 2000);
    std::thread closer([&] { q.Close(); });
    closer.join();
    // A producer leaves its loop only on a refused post, so this join has to come after the close.
    for (auto& t : producers) t.join();
    EXPECT_EQ(q.Get(m), GetResult::Closed);
    // The message still held the payload from the last successful take. Get clears it even when it
    // returns Closed, which the final deletion count relies on.
    EXPECT_EQ(m.payload, nullptr);
    EXPECT_GE(accepted.load(), received);
    // A producer with 3 accepted posts has created 4 payloads, so the difference is one for each
    // producer.
    EXPECT_EQ(created - accepted, kProducers);  // each producer's last post was refused
    EXPECT_EQ(deletions, created);
}

// --- batches ----------------------------------------------------------------

std::vector<Message> UserBatch(std::initializer_list<uintptr_t> wparams, std::atomic<int>& deletions) {
    // Built by push_back because a vector's initializer list copies its elements, and a message
    // can only be moved.
    std::vector<Message> batch;
    for (uintptr_t w : wparams)
        batch.push_back(Message{nullptr, kUserMessage, w, 0, Counted(deletions, static_cast<int>(w))});
    return batch;
}

TEST(MessageQueueBatch, QueuesInOrderBehindEarlierPostsWithOneWake) {
    std::atomic<int> deletions{0};
    int wakes = 0;
    MessageQueue q;
    q.SetWakeHook([&] { ++wakes; });
    ASSERT_TRUE(q.Post(nullptr, kUserMessage, 1, 0));
    std::vector<Message> batch = UserBatch({2, 3, 4}, deletions);
    ASSERT_TRUE(q.PostBatch(batch));
    EXPECT_TRUE(batch.empty());
    EXPECT_GE(batch.capacity(), 3u);  // ready for the next batch
    ASSERT_TRUE(q.Post(nullptr, kUserMessage, 5, 0));
    // Five messages but three wakes: one for each single post and one for the whole batch.
    EXPECT_EQ(wakes, 3);
    ASSERT_TRUE(q.PostBatch(batch));  // empty: nothing queued, nobody woken
    EXPECT_EQ(wakes, 3);

    Message m;
    ASSERT_TRUE(q.Peek(m));
    EXPECT_EQ(m.wparam, 1u);
    for (int tag = 2; tag <= 4; ++tag) {
        ASSERT_TRUE(q.Peek(m));
        auto* counted = dynamic_cast<CountedPayload*>(m.payload.get());
        ASSERT_NE(counted, nullptr);
        EXPECT_EQ(counted->tag, tag);
        EXPECT_EQ(static_cast<int>(m.wparam), tag);
    }
    // The message still holds payload 4, so only 2 and 3 have been freed, each by the take that
    // followed it.
    EXPECT_EQ(deletions, 2);  // each taken payload is the receiver's to free
    EXPECT_EQ(Drain(q), "400:5");
}

TEST(MessageQueueBatch, AClosedQueueRefusesTheBatchAndFreesItOutsideTheLock) {
    std::atomic<int> deletions{0}, refused{0};
    MessageQueue q;
    int wakes = 0;
    q.SetWakeHook([&] { ++wakes; });
    q.Close();
    // Close may have run the hook, so the count starts afresh and covers just the refused batches.
    wakes = 0;
    std::vector<Message> batch = UserBatch({1, 2}, deletions);
    // A payload whose clean-up posts to the same queue: freed under the lock,
    // it would deadlock.
    batch.push_back(Message{nullptr, kUserMessage, 3, 0, std::make_unique<PostingPayload>(q, refused)});
    EXPECT_FALSE(q.PostBatch(batch));
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(refused, 1);
    // The batch is empty by now, and a closed queue refuses it all the same, whereas an open queue
    // accepts an empty batch.
    EXPECT_FALSE(q.PostBatch(batch));
    EXPECT_EQ(wakes, 0);
}

TEST(MessageQueueThreads, ABatchArrivesWholeAndProducersKeepTheirOrder) {
    constexpr int kProducers = 4;
    constexpr int kBatchesEach = 500;
    MessageQueue q;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            // One vector serves all of a producer's batches, which works because PostBatch leaves
            // it empty.
            std::vector<Message> batch;
            uintptr_t next = 0;
            for (int b = 0; b < kBatchesEach; ++b) {
                // Sizes 1 to 7; lparam counts down to the batch's last message.
                const int size = 1 + (b * 5 + p) % 7;
                for (int i = 0; i < size; ++i)
                    batch.push_back(Message{nullptr, kUserMessage + p, next++, size - 1 - i, nullptr});
                ASSERT_TRUE(q.PostBatch(batch));
            }
        });
    }
    int total = 0;
    // Repeats the producers' size formula, and the two must change together: too high a total
    // would leave the reader waiting in Get for good, too low a one would leave messages behind
    // for the last Peek.
    for (int p = 0; p < kProducers; ++p)
        for (int b = 0; b < kBatchesEach; ++b) total += 1 + (b * 5 + p) % 7;
    std::vector<uintptr_t> nextExpected(kProducers, 0);
    int open = -1;  // the producer whose batch is under way, -1 none
    Message m;
    // A failed assertion leaves only this lambda, so the producers are joined.
    [&] {
        for (int n = 0; n < total; ++n) {
            ASSERT_EQ(q.Get(m), GetResult::Message);
            const int p = static_cast<int>(m.id - kUserMessage);
            ASSERT_GE(p, 0);
            ASSERT_LT(p, kProducers);
            ASSERT_TRUE(open == -1 || open == p) << "a batch of producer " << open << " was split by " << p;
            ASSERT_EQ(m.wparam, nextExpected[p]);
            ++nextExpected[p];
            // A batch of 3 carries 2, 1, 0 in lparam: the first two keep it open for this producer
            // and the 0 ends it. A batch of 1 carries just 0 and never opens.
            open = m.lparam > 0 ? p : -1;
        }
    }();
    for (auto& t : producers) t.join();
    EXPECT_FALSE(q.Peek(m));
}

// The poster signals the reader after it released the lock; the reader, woken
// with the message, destroys the queue at once. The destructor must wait for
// that signal to have returned (ThreadSanitizer reports the race otherwise).
TEST(MessageQueueThreads, TheReaderMayDestroyTheQueueOnceItHasThePostedMessage) {
    for (int round = 0; round < 100; ++round) {
        auto q = std::make_unique<MessageQueue>();
        // The poster gets its own copy of the pointer, because reading the unique_ptr while the
        // reader resets it would be a race of the test's own making.
        MessageQueue* raw = q.get();
        std::thread poster([raw] { ASSERT_TRUE(raw->Post(nullptr, kUserMessage, 1, 0)); });
        Message m;
        EXPECT_EQ(q->Get(m), GetResult::Message);
        // Destroyed before the join on purpose: the poster may still be inside Post, and joining
        // first would remove the overlap this test is about.
        q.reset();
        poster.join();
    }
}

}  // namespace
