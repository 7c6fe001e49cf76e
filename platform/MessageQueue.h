#pragma once
// A thread's message queue, in place of the Windows thread message queue:
// the one door by which other threads hand work to a loop (the Kpl owner
// queues, the communication thread, the host window's loop).
//
// Thread rule: one thread owns the queue and is the only one that takes
// messages from it (Peek, Get); it is bound on its first take. Every other
// method may be called from any thread. Destroy the queue only once no other
// thread can still reach it; Close first so that late posts fail cleanly.
//
// Order of what a take yields, as with Windows:
//   1. posted messages, first in first out (a quit message among them, in the
//      place it was posted);
//   2. only when nothing is posted: one due timer, the longest overdue first.
// A timer is never queued; it is due or not, so at most one of its messages is
// ever pending, and one that fell several intervals behind fires once and is
// rescheduled an interval from now (no catch-up burst). A timer that keeps its
// pace is rescheduled from its due time, so it does not drift.
//
// Time comes from the current clock (platform/Clock.h): a test installs a
// ManualClock, advances it and pumps with Peek.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Sync.h"

namespace platform {

// Message ids the queue itself produces, with the Windows values so that they
// agree with any Windows-numbered id of the callers.
inline constexpr uint32_t kQuitMessage = 0x0012;   // wparam: the quit code
inline constexpr uint32_t kTimerMessage = 0x0113;  // wparam: the timer id

// A heap record that travels with a message and belongs to whoever holds the
// message: the receiver, or the queue until it hands it over. The queue frees
// it when it cannot deliver it (closed, or destroyed with it pending).
class Payload {
public:
    virtual ~Payload() = default;
};

// Any movable value as a payload: MakePayload<T>(args...) builds one, and
// PayloadAs<T>(message) finds it again (null when the message carries
// something else or nothing).
template <class T>
class ValuePayload final : public Payload {
public:
    template <class... Args>
    explicit ValuePayload(Args&&... args) : value(std::forward<Args>(args)...) {}
    T value;
};

struct Message {
    void* target = nullptr;  // the window or object it is for; null for the thread itself
    uint32_t id = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
    std::unique_ptr<Payload> payload;  // owned; may be null
};

template <class T, class... Args>
std::unique_ptr<Payload> MakePayload(Args&&... args) {
    return std::make_unique<ValuePayload<T>>(std::forward<Args>(args)...);
}

template <class T>
T* PayloadAs(const Message& message) {
    auto* box = dynamic_cast<ValuePayload<T>*>(message.payload.get());
    return box ? &box->value : nullptr;
}

class MessageQueue {
public:
    enum class GetResult {
        Message,   // a posted or timer message was taken
        Quit,      // the quit message was taken (id kQuitMessage, wparam the code)
        TimedOut,  // the deadline came first
        Closed,    // the queue is closed; nothing more will come
    };

    MessageQueue();
    // Closes the queue: pending payloads are freed. Waits out a post that
    // queued its message and is still signalling the reader.
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // Any thread. Queues the message without waiting for the owner. False once
    // the queue is closed: the message and its payload are freed.
    [[nodiscard]] bool Post(Message message);
    [[nodiscard]] bool Post(void* target, uint32_t id, uintptr_t wparam, intptr_t lparam,
                            std::unique_ptr<Payload> payload = nullptr);
    // Any thread. Queues the messages in their order, behind what is already
    // posted, as one post: one signal to the reader and one wake hook call for
    // them all. Leaves the vector empty (its capacity kept for the next
    // batch). False once the queue is closed: the messages and their payloads
    // are freed. An empty batch queues nothing and wakes nobody.
    [[nodiscard]] bool PostBatch(std::vector<Message>& messages);
    // Any thread. Queues the quit message behind what is already posted;
    // nothing happens once the queue is closed. Posting goes on working after it.
    void PostQuit(int code);

    // Owner thread. Takes the next message without waiting; false when none is
    // ready or the queue is closed. A quit message is taken like any other.
    bool Peek(Message& out);
    // Owner thread. Takes the next message, waiting until one is posted, a timer
    // is due or the current clock's MonotonicNs reaches deadlineNs.
    GetResult Get(Message& out, uint64_t deadlineNs = kNoDeadline);

    // Any thread. Arms the timer (target, id) to come due every intervalMs from
    // now (an interval of 0 counts as 1 ms, so a timer cannot spin the loop);
    // setting an armed timer again replaces its interval and restarts it. Its
    // message carries the target, id kTimerMessage and wparam id. Ignored once
    // the queue is closed.
    void SetTimer(uintptr_t id, uint32_t intervalMs, void* target = nullptr);
    // Any thread. Disarms the timer; false when it was not armed. Safe while
    // handling that timer's own message.
    bool KillTimer(uintptr_t id, void* target = nullptr);
    // Any thread. The earliest due time of the armed timers, kNoDeadline when
    // none is armed: how long a loop that waits elsewhere may sleep.
    uint64_t NextTimerDueNs() const;

    // Any thread. Refuses every later post, frees the pending messages' payloads,
    // disarms the timers and makes a waiting Get return Closed. Idempotent.
    void Close();
    bool IsClosed() const;

    // Any thread. A callback run after every successful post (and PostQuit,
    // Close and timer change), on the thread that made it and outside the
    // queue's lock: a loop that sleeps somewhere else (the host window in SDL)
    // uses it to wake. Null removes it.
    void SetWakeHook(std::function<void()> hook);

private:
    struct Timer {
        void* target;
        uintptr_t id;
        uint64_t intervalNs;
        uint64_t dueNs;
        uint64_t order;  // breaks ties between timers due at the same time
    };
    struct Entry {
        Message message;
        bool isQuit = false;
    };
    using WakeHook = std::shared_ptr<const std::function<void()>>;

    enum class Take { Taken, Quit, Nothing };
    // Moves the messages into the queue (false once closed, nothing moved).
    bool PostAll(Message* messages, size_t count);
    Take TakeLocked(Message& out);  // mutex_ held
    // mutex_ held: whether the caller, having queued work, must signal the
    // reader once it has released the lock (then through SignalReader).
    bool ClaimReaderSignalLocked();
    void SignalReader();
    void AssertOwner();
    static void Wake(const WakeHook& hook);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool isReaderWaiting_ = false;  // guarded by mutex_: the reader sleeps in Get, not yet signalled
    // Posts between their claim of the signal and its end: the destructor
    // waits for none to be left, since the signal touches changed_.
    std::atomic<int> signalsInFlight_{0};
    std::deque<Entry> pending_;    // guarded by mutex_
    std::vector<Timer> timers_;    // guarded by mutex_; a handful at most, scanned
    uint64_t nextTimerOrder_ = 0;  // guarded by mutex_
    bool isClosed_ = false;        // guarded by mutex_
    WakeHook wakeHook_;            // guarded by mutex_
    std::thread::id owner_;        // guarded by mutex_; set on the first take
};

}  // namespace platform
