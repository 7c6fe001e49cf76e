// A client's requests to the loopback server's table flow, as arbitrary
// records: each request must be taken or refused without reading past its
// body, a refused one must leave the table record as it was, and the flow
// must keep running its table (bots, timeouts) between them.
//
// Input: records of a u8 request selector, a u16 body size (little-endian),
// the body, and a u8 number of 100 ms steps to advance the clock after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "tools/tableserver/trvk/TrvkTableFlow.h"

namespace {

using namespace tableserver;

constexpr int32_t kIds[] = {REQ_START,         TRVK_MSG_DEAL_CALL,       CG_REQ_BID, CG_REQ_THROW, CG_REQ_GAME_DATA,
                            CG_REQ_VIEW_CARDS, CG_REQ_VIEW_CARDS_ANSWER, 12345};
constexpr int kMaxRecords = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    platform::ManualClock clock;
    platform::ScopedClock guard(clock);
    clock.SetTickCountMs(1000000);
    TrvkFlowOptions options;
    options.seed = data[0];
    options.clientChair = 0;
    options.auction = data[0] & 1 ? AuctionRule::kNobodyCalled : AuctionRule::kOff;
    options.forcedPlay = (data[0] & 2) != 0;
    TrvkTableFlow flow(options);
    flow.Enter(1, 77, 0);
    size_t at = 1;
    for (int n = 0; n < kMaxRecords && size - at >= 4; ++n) {
        const int32_t id = kIds[data[at] % (sizeof(kIds) / sizeof(kIds[0]))];
        const size_t length = data[at + 1] | static_cast<size_t>(data[at + 2]) << 8;
        at += 3;
        if (length > size - at) break;
        // The body in a buffer of its own size, so a read past it is caught.
        std::vector<uint8_t> body(data + at, data + at + length);
        at += length;
        const int refusals = flow.Refusals();
        const std::string before = flow.TableRecordSha256();
        flow.Request(1, id, body.data(), body.size());
        if (flow.Refusals() != refusals && flow.TableRecordSha256() != before) std::abort();
        if (at < size) clock.AdvanceMs(100u * data[at++]);
        flow.Poll();
        flow.TakeOutgoing();
    }
    return 0;
}
