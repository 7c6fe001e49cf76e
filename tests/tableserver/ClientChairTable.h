#pragma once
// The table the leave and look-on tests play on: the client at chair 0 of
// the raw client's room and table, bots that move at once.
#include <cstdint>

#include "tests/tableserver/RawTableClient.h"
#include "tools/tableserver/trvk/TrvkTableFlow.h"

namespace raw_table {

inline tableserver::TrvkFlowOptions ClientChairTable(uint32_t seed) {
    tableserver::TrvkFlowOptions options;
    options.seed = seed;
    options.clientChair = 0;
    options.botDelayMs = 0;
    options.roomId = kRoom;
    options.tableNumber = kTable;
    return options;
}

}  // namespace raw_table
