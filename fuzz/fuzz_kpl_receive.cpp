// Arbitrary bytes as one peer's incoming stream: the receiver frames,
// checks, reassembles and decodes them, and KplDecodeMessage reads them as a
// reassembled buffer. The input's first byte picks the chunk size and the
// next four the awaited response id.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kpl/KplFrameReceiver.h"
#include "kpl/KplLog.h"
#include "kpl/KplPackets.h"

namespace {
const uint8_t kKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
}

// Malformed packets are logged, and the log opens, appends to and closes its
// daily file for every line: lines are still made, but no file is written,
// which would cost a few system calls per input and grow without bound.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KplLogInit(nullptr, KPL_LOG_CRLF);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    static const size_t kChunks[] = {1, 3, 7, 64, 500, 4096, 1 << 20};
    const size_t chunk = kChunks[data[0] % (sizeof kChunks / sizeof kChunks[0])];
    int32_t awaited;
    std::memcpy(&awaited, data + 1, 4);
    data += 5;
    size -= 5;

    KplReceiverConfig config;
    config.key = kKey;
    KplFrameReceiver receiver(config);
    receiver.ExpectResponse(awaited);
    KplReceiveOutcome outcome;
    for (size_t pos = 0; pos < size; pos += chunk) {
        receiver.Feed(data + pos, size - pos < chunk ? size - pos : chunk);
        while (receiver.Next(outcome)) {
            if (outcome.message && outcome.message->bodyLength > 0) {
                volatile uint8_t last = outcome.message->body[static_cast<size_t>(outcome.message->bodyLength) - 1];
                (void)last;
            }
        }
    }

    std::unique_ptr<KplEnvelope> envelope;
    std::unique_ptr<KplMessage> message;
    KplDecodeMessage(data, size, envelope, message, kKey, 128, KPL_CIPHER_AES, 0, KPL_MAX_PIECE_SIZE);
    return 0;
}
