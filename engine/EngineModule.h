#pragma once
// The base of the engine modules that a GameCore owns and ticks. A module has
// an id and a name, its own FIFO of posted messages, a minimum interval
// between two updates, enable and guard flags and a reference count. Other
// code never calls Update: it sends a message (handled at once) or posts one
// (handled on a later tick). Everything runs on the host window's thread
// under the core's engine lock.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/EngineMessage.h"
#include "engine/PostedMessages.h"

class GameCore;

inline constexpr uint32_t MODULE_ENABLED = 0x1;
inline constexpr uint32_t MODULE_INITIALISED = 0x2;  // LoadModule skips Init
inline constexpr uint32_t MODULE_GUARDED = 0x40;     // its tick runs inside a catch-all

// A module's own message queue: a ring that doubles when it is one short of
// full (its capacity stays a power of two). Every drain empties it and
// resets both indices.
class ModuleQueue {
public:
    ModuleQueue();
    void Push(const EngineMessage& message);
    EngineMessage Pop();
    void Clear();
    size_t GetCount() const { return count_; }
    size_t GetCapacity() const { return storage_.size(); }
    bool IsEmpty() const { return count_ == 0; }

private:
    std::vector<EngineMessage> storage_;
    size_t read_ = 0;
    size_t write_ = 0;
    size_t count_ = 0;
};

class EngineModule {
public:
    EngineModule() = default;
    virtual ~EngineModule() = default;
    EngineModule(const EngineModule&) = delete;
    EngineModule& operator=(const EngineModule&) = delete;

    // Non-zero on success.
    virtual int Init() = 0;
    // Called once before the module is deleted at unload.
    virtual void Release() = 0;
    // The module's work for one run; starts with DrainQueue.
    virtual void Update() = 0;
    virtual uint32_t GetId() const = 0;
    virtual const char* GetName() const = 0;
    // ZENTRIX_RETURN_OK when the sender may rely on the message being handled.
    virtual int32_t OnMessage(uint32_t code, uintptr_t param1, uintptr_t param2) = 0;
    virtual uint32_t GetQueueLimit() const { return 8192; }
    // Calls Update when enabled and more than the interval has passed since
    // the last Update. Returns 0 when disabled, else 1.
    virtual int Run(uint32_t now);
    // Called for each queued message that the overflow rule drops, so that a
    // message owning a record can give it back; the base drops it silently.
    virtual void OnDroppedMessage(const EngineMessage& message);

    EngineModule& SetInterval(uint32_t ms);
    uint32_t GetInterval() const { return interval_; }
    uint32_t GetFlags() const { return flags_; }
    uint32_t GetLastRunTime() const { return lastRunTime_; }
    EngineModule& Enable();
    EngineModule& Disable();
    bool IsEnabled() const { return (flags_ & MODULE_ENABLED) != 0; }
    void SetGuarded(bool guarded);
    int IsGuarded() const { return (flags_ & MODULE_GUARDED) != 0 ? 1 : 0; }

    void Attach(GameCore* core);
    int32_t Detach();

    // Overflow check, then moves this module's posted messages into its queue
    // in posting order. Returns the number moved.
    size_t CollectMessages(PostedMessages& posted) {
        if (collectingFrom_ != &posted) {
            bucket_ = &posted.BucketFor(GetId());
            collectingFrom_ = &posted;
        }
        // Most ticks most modules have nothing queued and nothing posted.
        if (queue_.IsEmpty() && bucket_->messages.empty()) return 0;
        return CollectQueued(posted);
    }
    // Hands every queued message to OnMessage, then empties the queue.
    void DrainQueue();
    // Hands every queued message to OnDroppedMessage, then empties the queue:
    // they will never be handled (the overflow rule, an unload).
    void DropQueue();

    EngineModule* FindModule(uint32_t id) const;
    bool SendMessage(uint32_t target, uint32_t code, uintptr_t param1 = 0, uintptr_t param2 = 0) const;
    void PostMessage(uint32_t target, uint32_t code, uintptr_t param1 = 0, uintptr_t param2 = 0) const;
    GameCore* GetCore() const { return core_; }

    const ModuleQueue& GetQueue() const { return queue_; }

protected:
    void MarkInitialised() { flags_ |= MODULE_INITIALISED; }

private:
    size_t CollectQueued(PostedMessages& posted);

    int32_t referenceCount_ = 0;
    uint32_t interval_ = 10;
    uint32_t lastRunTime_ = 0;
    uint32_t flags_ = 0;
    ModuleQueue queue_;
    GameCore* core_ = nullptr;  // not owned: the core owns the module
    // This module's bucket among the posted messages it collects from.
    const PostedMessages* collectingFrom_ = nullptr;
    PostedMessages::Bucket* bucket_ = nullptr;
};
