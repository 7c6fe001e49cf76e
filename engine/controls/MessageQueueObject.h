#pragma once
// An invisible control that passes its owner's messages on one at a time:
// each post copies its payload, and a record leaves (as a posted event, so
// the receiver handles it at a tick of its own) only after the receiver has
// called DispatchNext for the previous one. It has no body and draws nothing.
//
// A record passed on carries a malloc'd copy of the payload in param1 and its
// length in param2; from then on the copy belongs to the receiver (free it,
// for example through EVT_FREE_PAYLOAD). The queue frees what it still holds
// at its destruction, the engine a copy whose receiver is gone before it
// arrives.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "engine/ControlObject.h"

class MessageQueueObject : public ControlObject {
public:
    MessageQueueObject() = default;
    ~MessageQueueObject() override;

    // The busy flag after the call (1).
    virtual int Post(uint32_t target, uint32_t code, const void* payload, size_t length);
    // 1 when a record was passed on, 0 when nothing was waiting (the queue is idle then).
    virtual int DispatchNext();
    // Holds every later post until the next DispatchNext, posting nothing.
    virtual void SetBusy() { busy_ = 1; }

    int IsBusy() const { return busy_; }
    size_t GetQueuedCount() const { return queue_.size(); }

private:
    // Hands the record on; the receiver owns its payload from here.
    void PassOn(const EngineMessage& record);

    std::deque<EngineMessage> queue_;  // oldest first; owns every param1 it holds
    int busy_ = 0;
};
