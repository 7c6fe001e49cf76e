/*
 * Seeds a table's generator once at construction, falling back to the millisecond tick when system
 * random bytes are unavailable.
 */
#include "rules/TableRandom.h"

#include "kpl/KplLog.h"
#include "platform/Clock.h"
#include "platform/SystemInfo.h"

TableRandom::TableRandom() {
    uint32_t seed = 0;
    if (!platform::RandomBytes(&seed, sizeof(seed))) {
        KplLog("table random: no system random bytes, seeding from the tick");
        seed = platform::TickCountMs();
    }
    engine_.seed(seed);
}
