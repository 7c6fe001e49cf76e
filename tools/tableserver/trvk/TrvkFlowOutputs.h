#pragma once
// The table flow's two records of what crossed the wire. The trace has one
// line per message both ways, without times, so two runs of one seed give
// the same file:
//
//     C>S 222050 chair=0 len=40 pass=0 value=160
//     S>C reply 222050 chair=0 result=10 len=0
//     S>C 222150 to=all len=40 chair=0 pass=0 value=160
//     S>C 229500/19840329 to=all len=24 chair=2
//
// The capture holds every notification one chair received, to be replayed
// into a client's notification handler: records of a u32 id, a u32 length
// and that many body bytes, little-endian, one after another.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace tableserver {

class FlowOutputs {
public:
    void SetTrace(std::ostream* trace) { trace_ = trace; }
    void SetCapture(int chair, std::ostream* capture) {
        captureChair_ = chair;
        capture_ = capture;
    }
    void Received(int chair, int32_t id, const uint8_t* body, size_t size);
    void Replied(int chair, int32_t id, int32_t result, size_t size);
    // `chair` -1: to every chair.
    void Sent(int chair, int32_t id, const uint8_t* body, size_t size);

private:
    std::ostream* trace_ = nullptr;
    std::ostream* capture_ = nullptr;
    int captureChair_ = -1;
};

// The key fields of a message as the trace shows them: " name=value" each;
// a request's line names the sender's chair once, before its fields.
std::string TraceFields(int32_t id, const uint8_t* body, size_t size, bool withChair);

struct CapturedMessage {
    int32_t id;
    std::vector<uint8_t> body;
};
// The messages of a capture file; `complete` false when it ends inside a
// record or a record claims more than `maxBody` bytes (what came before is
// returned).
std::vector<CapturedMessage> ReadCapture(const std::string& bytes, bool* complete, size_t maxBody = 1 << 20);

}  // namespace tableserver
