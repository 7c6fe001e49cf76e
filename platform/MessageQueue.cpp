#include "platform/MessageQueue.h"

#include <algorithm>
#include <cassert>

#include "platform/Clock.h"

namespace platform {

MessageQueue::MessageQueue() = default;

MessageQueue::~MessageQueue() {
    Close();
    // A post signals the reader after releasing the lock; the reader, having
    // taken that post's message, may destroy the queue before the signal has
    // returned.
    while (signalsInFlight_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

bool MessageQueue::Post(Message message) {
    // Refused: the caller's message, payload and all, is freed when this call
    // returns, outside the lock.
    return PostAll(&message, 1);
}

bool MessageQueue::PostBatch(std::vector<Message>& messages) {
    const bool isQueued = PostAll(messages.data(), messages.size());
    // Refused messages are freed here, outside the lock; queued ones left
    // empty husks.
    messages.clear();
    return isQueued;
}

bool MessageQueue::PostAll(Message* messages, size_t count) {
    bool mustSignal = false;
    WakeHook hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (isClosed_) return false;
        if (count == 0) return true;
        for (size_t i = 0; i < count; ++i) pending_.push_back(Entry{std::move(messages[i]), false});
        mustSignal = ClaimReaderSignalLocked();
        hook = wakeHook_;
    }
    if (mustSignal) SignalReader();
    Wake(hook);
    return true;
}

bool MessageQueue::ClaimReaderSignalLocked() {
    // Only a reader asleep in Get needs the signal, and one per sleep: a busy
    // reader finds the message on its next take, and a producer posting back
    // to back then pays no wake per message.
    if (!isReaderWaiting_) return false;
    isReaderWaiting_ = false;
    signalsInFlight_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void MessageQueue::SignalReader() {
    // Outside the lock: the reader it wakes goes straight for the lock and
    // would otherwise sleep on it again until the poster let go.
    changed_.notify_one();
    signalsInFlight_.fetch_sub(1, std::memory_order_release);
}

bool MessageQueue::Post(void* target, uint32_t id, uintptr_t wparam, intptr_t lparam,
                        std::unique_ptr<Payload> payload) {
    return Post(Message{target, id, wparam, lparam, std::move(payload)});
}

void MessageQueue::PostQuit(int code) {
    WakeHook hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (isClosed_) return;
        Message quit;
        quit.id = kQuitMessage;
        quit.wparam = static_cast<uintptr_t>(static_cast<intptr_t>(code));
        pending_.push_back(Entry{std::move(quit), true});
        changed_.notify_one();
        hook = wakeHook_;
    }
    Wake(hook);
}

bool MessageQueue::Peek(Message& out) {
    out = Message{};  // frees what it held before the lock is taken
    std::lock_guard<std::mutex> lock(mutex_);
    AssertOwner();
    return TakeLocked(out) != Take::Nothing;
}

MessageQueue::GetResult MessageQueue::Get(Message& out, uint64_t deadlineNs) {
    out = Message{};
    std::unique_lock<std::mutex> lock(mutex_);
    AssertOwner();
    for (;;) {
        if (isClosed_) return GetResult::Closed;
        switch (TakeLocked(out)) {
            case Take::Taken: return GetResult::Message;
            case Take::Quit: return GetResult::Quit;
            case Take::Nothing: break;
        }
        if (deadlineNs != kNoDeadline && MonotonicNs() >= deadlineNs) return GetResult::TimedOut;
        uint64_t wakeAt = deadlineNs;
        for (const Timer& t : timers_) wakeAt = std::min(wakeAt, t.dueNs);
        isReaderWaiting_ = true;
        WaitOnceUntil(changed_, lock, wakeAt);
        isReaderWaiting_ = false;
    }
}

MessageQueue::Take MessageQueue::TakeLocked(Message& out) {
    if (isClosed_) return Take::Nothing;
    if (!pending_.empty()) {
        Entry entry = std::move(pending_.front());
        pending_.pop_front();
        out = std::move(entry.message);
        return entry.isQuit ? Take::Quit : Take::Taken;
    }
    if (timers_.empty()) return Take::Nothing;
    auto due = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
        return a.dueNs != b.dueNs ? a.dueNs < b.dueNs : a.order < b.order;
    });
    const uint64_t now = MonotonicNs();
    if (due->dueNs > now) return Take::Nothing;
    out.target = due->target;
    out.id = kTimerMessage;
    out.wparam = due->id;
    // Keep the pace while on time; once a whole interval behind, start again
    // from now rather than deliver the missed ticks in a burst.
    due->dueNs += due->intervalNs;
    if (due->dueNs <= now) due->dueNs = now + due->intervalNs;
    due->order = nextTimerOrder_++;
    return Take::Taken;
}

void MessageQueue::SetTimer(uintptr_t id, uint32_t intervalMs, void* target) {
    const uint64_t intervalNs = static_cast<uint64_t>(std::max<uint32_t>(intervalMs, 1)) * 1000000u;
    const uint64_t dueNs = MonotonicNs() + intervalNs;
    WakeHook hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (isClosed_) return;
        auto it = std::find_if(timers_.begin(), timers_.end(),
                               [&](const Timer& t) { return t.id == id && t.target == target; });
        if (it == timers_.end()) {
            timers_.push_back(Timer{target, id, intervalNs, dueNs, nextTimerOrder_++});
        } else {
            *it = Timer{target, id, intervalNs, dueNs, nextTimerOrder_++};
        }
        changed_.notify_one();  // a waiting Get may have to wake sooner
        hook = wakeHook_;
    }
    Wake(hook);
}

bool MessageQueue::KillTimer(uintptr_t id, void* target) {
    WakeHook hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = std::find_if(timers_.begin(), timers_.end(),
                               [&](const Timer& t) { return t.id == id && t.target == target; });
        if (it == timers_.end()) return false;
        timers_.erase(it);
        hook = wakeHook_;
    }
    Wake(hook);
    return true;
}

uint64_t MessageQueue::NextTimerDueNs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t next = kNoDeadline;
    for (const Timer& t : timers_) next = std::min(next, t.dueNs);
    return next;
}

void MessageQueue::Close() {
    std::deque<Entry> dropped;  // freed after the lock is released
    WakeHook hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (isClosed_) return;
        isClosed_ = true;
        dropped.swap(pending_);
        timers_.clear();
        changed_.notify_all();
        hook = wakeHook_;
    }
    // A payload's destructor may post again (to this queue it is refused), so
    // none runs under the lock.
    dropped.clear();
    Wake(hook);
}

bool MessageQueue::IsClosed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return isClosed_;
}

void MessageQueue::SetWakeHook(std::function<void()> hook) {
    WakeHook shared = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    wakeHook_.swap(shared);
    // The old hook is released after the lock, with `shared`.
}

void MessageQueue::AssertOwner() {
    if (owner_ == std::thread::id{}) owner_ = std::this_thread::get_id();
    assert(owner_ == std::this_thread::get_id() && "a message queue has one reading thread");
}

// Uses only the caller's copy of the hook: once the lock is released the queue
// itself may already be gone.
void MessageQueue::Wake(const WakeHook& hook) {
    if (hook && *hook) (*hook)();
}

}  // namespace platform
