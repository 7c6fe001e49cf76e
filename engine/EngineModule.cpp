/*
 * Moves messages from the shared posted store into a module's own ring and from there to
 * OnMessage, and passes the module's own sends and posts on to its core. CollectQueued fills the
 * ring after an overflow check. DrainQueue, which Update is meant to start with, empties it
 * through OnMessage, while DropQueue empties it through OnDroppedMessage.
 */
#include "engine/EngineModule.h"

#include "engine/GameCore.h"

namespace {
constexpr size_t kInitialQueueCapacity = 16;
}

ModuleQueue::ModuleQueue() : storage_(kInitialQueueCapacity) {}

void ModuleQueue::Push(const EngineMessage& message) {
    // With 16 slots, the push that finds 15 entries doubles to 32 first. The index masks need a
    // power-of-two size, so growth must stay a doubling.
    if (count_ + 1 >= storage_.size()) {
        // Double; the entries move to the start of the new storage in order.
        std::vector<EngineMessage> bigger(storage_.size() * 2);
        for (size_t i = 0; i < count_; ++i) bigger[i] = storage_[(read_ + i) & (storage_.size() - 1)];
        storage_ = std::move(bigger);
        read_ = 0;
        write_ = count_;
    }
    storage_[write_] = message;
    write_ = (write_ + 1) & (storage_.size() - 1);
    ++count_;
}

// The queue must not be empty: count_ is unsigned and would wrap below zero.
EngineMessage ModuleQueue::Pop() {
    const EngineMessage message = storage_[read_];
    read_ = (read_ + 1) & (storage_.size() - 1);
    --count_;
    return message;
}

void ModuleQueue::Clear() {
    read_ = 0;
    write_ = 0;
    count_ = 0;
}

int EngineModule::Run(uint32_t now) {
    if (!IsEnabled()) return 0;
    // Unsigned subtraction stays right when the clock wraps. The comparison is strict: at interval
    // 10, a run at 100 is followed at 111 or later.
    if (now - lastRunTime_ > interval_) {
        lastRunTime_ = now;
        Update();
    }
    return 1;
}

void EngineModule::OnDroppedMessage(const EngineMessage&) {}

EngineModule& EngineModule::SetInterval(uint32_t ms) {
    interval_ = ms;
    return *this;
}

EngineModule& EngineModule::Enable() {
    flags_ |= MODULE_ENABLED;
    return *this;
}

EngineModule& EngineModule::Disable() {
    flags_ &= ~MODULE_ENABLED;
    return *this;
}

void EngineModule::SetGuarded(bool guarded) {
    if (guarded) {
        flags_ |= MODULE_GUARDED;
    } else {
        flags_ &= ~MODULE_GUARDED;
    }
}

void EngineModule::Attach(GameCore* core) {
    core_ = core;
    // Makes the next CollectMessages look its bucket up again.
    collectingFrom_ = nullptr;
    ++referenceCount_;
}

int32_t EngineModule::Detach() { return --referenceCount_; }

size_t EngineModule::CollectQueued(PostedMessages& posted) {
    // Measures what earlier ticks left behind, before new posts are taken: these survive a drop.
    if (!queue_.IsEmpty() && queue_.GetCount() > GetQueueLimit()) {
        SendMessage(ZENTRIX_MODULE_ERROR_HANDLER, ZMSG_QUEUE_OVERFLOW, GetId(), 0);
        DropQueue();
    }
    return posted.TakeFrom(*bucket_, [this](const EngineMessage& m) { queue_.Push(m); });
}

void EngineModule::DrainQueue() {
    while (!queue_.IsEmpty()) {
        const EngineMessage m = queue_.Pop();
        OnMessage(m.code, m.param1, m.param2);
    }
    queue_.Clear();
}

void EngineModule::DropQueue() {
    // Dropped messages may own records (pooled copies, actions, input
    // records); each goes back to its owner before the queue is emptied.
    while (!queue_.IsEmpty()) OnDroppedMessage(queue_.Pop());
    queue_.Clear();
}

EngineModule* EngineModule::FindModule(uint32_t id) const { return core_ != nullptr ? core_->FindModule(id) : nullptr; }

bool EngineModule::SendMessage(uint32_t target, uint32_t code, uintptr_t param1, uintptr_t param2) const {
    return core_ != nullptr && core_->SendMessage(target, code, param1, param2);
}

void EngineModule::PostMessage(uint32_t target, uint32_t code, uintptr_t param1, uintptr_t param2) const {
    if (core_ != nullptr) core_->PostMessage(target, code, param1, param2);
}
