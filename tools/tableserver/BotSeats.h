#pragma once
// --female-bots CHAIRS: which bots' user records say female, so that the
// client speaks their phrases and bids in the female voice.
#include <cstdint>
#include <optional>
#include <string>

namespace tableserver {

// "1" or "0,3": the chairs as bits (bit c for chair c); none for an empty
// list, a chair outside 0-3, a repeated chair, or anything but single
// digits with one comma between each two.
std::optional<uint32_t> ParseChairList(const std::string& text);

}  // namespace tableserver
