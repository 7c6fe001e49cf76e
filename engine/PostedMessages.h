#pragma once
// The core's messages waiting for their module's next collection. Only the
// order per target can be observed (each module collects only its own), so
// they are kept in one FIFO per target: collecting costs nothing for the
// messages that wait for other modules, or for ids no module has.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/EngineMessage.h"

class PostedMessages {
public:
    // One target's messages. A bucket stays where it is until Clear, so a
    // module may keep a pointer to its own.
    struct Bucket {
        uint32_t target;
        std::deque<EngineMessage> messages;
    };

    // The target's bucket, made empty when it has none yet.
    Bucket& BucketFor(uint32_t target);
    void Append(const EngineMessage& message);
    // Removes the messages for target in posting order, handing each to take,
    // which must not post for the same target. Returns how many were taken.
    template <typename Take>
    size_t TakeFor(uint32_t target, Take take) {
        Bucket* bucket = Find(target);
        return bucket != nullptr ? TakeFrom(*bucket, take) : 0;
    }
    template <typename Take>
    size_t TakeFrom(Bucket& bucket, Take take) {
        const size_t n = bucket.messages.size();
        if (n == 0) return 0;
        for (const EngineMessage& m : bucket.messages) take(m);
        bucket.messages.clear();  // keeps its storage for the next posts
        total_ -= n;
        return n;
    }
    bool HasMessagesFor(uint32_t target) const {
        const Bucket* bucket = Find(target);
        return bucket != nullptr && !bucket->messages.empty();
    }
    size_t GetCount() const { return total_; }
    size_t GetCountFor(uint32_t target) const;
    void Clear();

private:
    // A handful of targets (the modules, the core, the odd unknown id): a
    // short scan beats hashing.
    Bucket* Find(uint32_t target) const {
        for (size_t i = 0; i < targets_.size(); ++i) {
            if (targets_[i] == target) return buckets_[i].get();
        }
        return nullptr;
    }

    std::vector<uint32_t> targets_;  // targets_[i] is buckets_[i]->target
    std::vector<std::unique_ptr<Bucket>> buckets_;
    size_t total_ = 0;
};
