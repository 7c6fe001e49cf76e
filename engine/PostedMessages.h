#pragma once
// The core's messages waiting for their module's next collection. Only the
// order per target can be observed (each module collects only its own), so
// they are kept in one FIFO per target: collecting costs nothing for the
// messages that wait for other modules, or for ids no module has.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>

#include "engine/EngineMessage.h"

class PostedMessages {
public:
    void Append(const EngineMessage& message);
    // Removes the messages for target in posting order, handing each to take.
    // Returns how many were taken.
    template <typename Take>
    size_t TakeFor(uint32_t target, Take take) {
        auto it = byTarget_.find(target);
        if (it == byTarget_.end() || it->second.empty()) return 0;
        std::deque<EngineMessage> taken;
        taken.swap(it->second);
        total_ -= taken.size();
        for (const EngineMessage& m : taken) take(m);
        return taken.size();
    }
    size_t GetCount() const { return total_; }
    size_t GetCountFor(uint32_t target) const;
    void Clear();

private:
    std::unordered_map<uint32_t, std::deque<EngineMessage>> byTarget_;
    size_t total_ = 0;
};
