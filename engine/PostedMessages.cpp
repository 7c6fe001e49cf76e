/*
 * Files posted messages into one queue per target, created on first use, and keeps a running
 * total.
 */
#include "engine/PostedMessages.h"

PostedMessages::Bucket& PostedMessages::BucketFor(uint32_t target) {
    if (Bucket* bucket = Find(target)) return *bucket;
    // Heap-allocated, so growth of the vector leaves earlier bucket references valid.
    buckets_.push_back(std::make_unique<Bucket>(Bucket{target, {}}));
    targets_.push_back(target);
    return *buckets_.back();
}

void PostedMessages::Append(const EngineMessage& message) {
    BucketFor(message.target).messages.push_back(message);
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
