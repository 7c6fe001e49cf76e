#pragma once
// --bot-marks: bots' chairs that the table shows as away or on automatic
// play in every game, so that a client's rebuilt boards can be checked
// against marks the bots never earn by themselves.
#include <array>
#include <optional>
#include <string>

namespace tableserver {

// The chair bits per chair (the rules' away 0x20 and automatic play 0x8),
// from "CHAIR=away|auto" items joined by commas ("1=away,3=auto"); none for
// a malformed item, a chair outside 0-3 or one named twice.
std::optional<std::array<int, 4>> ParseBotMarks(const std::string& text);

}  // namespace tableserver
