#include "engine/PostedMessages.h"

void PostedMessages::Append(const EngineMessage& message) {
    byTarget_[message.target].push_back(message);
    ++total_;
}

size_t PostedMessages::GetCountFor(uint32_t target) const {
    const auto it = byTarget_.find(target);
    return it == byTarget_.end() ? 0 : it->second.size();
}

void PostedMessages::Clear() {
    byTarget_.clear();
    total_ = 0;
}
