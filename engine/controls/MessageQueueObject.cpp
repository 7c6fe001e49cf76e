#include "engine/controls/MessageQueueObject.h"

#include <cstdlib>
#include <cstring>

#include "engine/controls/PostedText.h"

MessageQueueObject::~MessageQueueObject() {
    for (const EngineMessage& record : queue_) std::free(reinterpret_cast<void*>(record.param1));
}

int MessageQueueObject::Post(uint32_t target, uint32_t code, const void* payload, size_t length) {
    EngineMessage record(target, code, 0, 0);
    if (length > 0 && payload != nullptr) {
        // malloc, not new: EVT_FREE_PAYLOAD releases it with free.
        void* copy = std::malloc(length);
        if (copy == nullptr) return busy_;
        std::memcpy(copy, payload, length);
        record.param1 = reinterpret_cast<uintptr_t>(copy);
        record.param2 = length;
    }
    if (busy_ == 0) {
        busy_ = 1;
        PassOn(record);
    } else {
        queue_.push_back(record);
    }
    return busy_;
}

int MessageQueueObject::DispatchNext() {
    busy_ = 0;
    if (queue_.empty()) return 0;
    busy_ = 1;
    const EngineMessage record = queue_.front();
    queue_.pop_front();
    PassOn(record);
    return 1;
}

void MessageQueueObject::PassOn(const EngineMessage& record) {
    // A record that cannot be posted (no target or code, or the queue not
    // registered) reaches no receiver, so nobody else would free its copy;
    // nor would one whose receiver is gone before it arrives, which the
    // engine frees.
    if (!PostOwnedEvent(*this, record, &FreeMallocParam1)) std::free(reinterpret_cast<void*>(record.param1));
}
