#pragma once
// The bodies of tests/game/captures/*.cap, in the loopback server's
// --capture layout, for the suites that start from a recorded notification.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/tableserver/trvk/TrvkFlowOutputs.h"

namespace game_test {

inline const std::string kCaptureDir = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/captures/";

// The first body of the id in the capture; empty when it has none.
inline std::string CapturedBody(const std::string& name, int32_t id) {
    std::ifstream file(kCaptureDir + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    bool complete = false;
    for (const auto& message : tableserver::ReadCapture(bytes, &complete)) {
        if (message.id == id) return std::string(message.body.begin(), message.body.end());
    }
    return {};
}

}  // namespace game_test
