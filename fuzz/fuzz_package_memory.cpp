// A resource package in memory from arbitrary bytes: the reader must never
// read outside the block, and every entry it hands out lies inside it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/ResourcePackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> block(data, data + size);  // exact size: overreads are caught
    PackageMemoryReader reader(block.data(), block.size());
    if (!reader.IsValid()) return 0;
    reader.Rewind();
    uint32_t visited = 0;
    do {
        PackageEntry entry;
        if (!reader.CurrentEntry(&entry)) std::abort();
        std::optional<std::vector<uint8_t>> bytes = reader.ReadEntry(visited);
        if (bytes.has_value() != reader.EntryFits(entry)) std::abort();
        ++visited;
    } while (reader.NextEntry(0));
    if (visited != reader.EntryCount()) std::abort();
    reader.Rewind();
    while (reader.NextEntry(data[0])) {}
    return 0;
}
