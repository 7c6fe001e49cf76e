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
    void Append(const EngineMessage& message);
    // Removes the messages for target in posting order, handing each to take.
    // Messages that take posts for the same target wait for the next call.
    // Returns how many were taken.
    template <typename Take>
    size_t TakeFor(uint32_t target, Take take) {
        Bucket* bucket = Find(target);
        if (bucket == nullptr) return 0;
        // Buckets never move and a deque's elements stay in place when it
        // grows at the back, so take may post (even to new targets).
        const size_t n = bucket->messages.size();
        for (size_t i = 0; i < n; ++i) take(bucket->messages[i]);
        bucket->messages.erase(bucket->messages.begin(), bucket->messages.begin() + static_cast<std::ptrdiff_t>(n));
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
    struct Bucket {
        uint32_t target;
        std::deque<EngineMessage> messages;
    };
    // A handful of targets (the modules, the core, the odd unknown id): a
    // short scan beats hashing.
    Bucket* Find(uint32_t target) const {
        for (size_t i = 0; i < targets_.size(); ++i) {
            if (targets_[i] == target) return buckets_[i].get();
        }
        return nullptr;
    }

    std::vector<uint32_t> targets_;                  // targets_[i] is buckets_[i]->target
    std::vector<std::unique_ptr<Bucket>> buckets_;
    size_t total_ = 0;
};
