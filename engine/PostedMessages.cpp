#include "engine/PostedMessages.h"

void PostedMessages::Append(const EngineMessage& message) {
    Bucket* bucket = Find(message.target);
    if (bucket == nullptr) {
        buckets_.push_back(std::make_unique<Bucket>(Bucket{message.target, {}}));
        targets_.push_back(message.target);
        bucket = buckets_.back().get();
    }
    bucket->messages.push_back(message);
    ++total_;
}

size_t PostedMessages::GetCountFor(uint32_t target) const {
    const Bucket* bucket = Find(target);
    return bucket == nullptr ? 0 : bucket->messages.size();
}

void PostedMessages::Clear() {
    buckets_.clear();
    targets_.clear();
    total_ = 0;
}
