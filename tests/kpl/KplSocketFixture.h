#pragma once
// Shared by the live-socket suites: the settings fixture (row 2 is the
// fixture key, the fixture greeting) and taking deliveries off the owner queue.
#include <filesystem>
#include <memory>
#include <string>

#include "kpl/KplSocket.h"
#include "platform/MessageQueue.h"
#include "platform/Sync.h"
#include "tests/fixtures/TempDir.h"

namespace kpl_test {

inline constexpr const char kFixtureKeyHex[] = "000102030405060708090a0b0c0d0e0f";
inline constexpr const char kFixtureGreeting[] = "ABCDEFGHIJKLMNOPQRST";

// Writes kpl.ini into the folder with the given permissions: its path.
inline std::string WriteSettings(const testing_support::TempDir& dir,
                                 std::filesystem::perms perms = std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::owner_write) {
    dir.Write("kpl.ini", std::string("[KPL]\r\nKeyRow0 = ffeeddccbbaa99887766554433221100\r\n") +
                             "KeyRow2 = " + kFixtureKeyHex + "\r\nGreeting = " + kFixtureGreeting + "\r\n");
    const std::string path = dir.Path() + "kpl.ini";
    std::filesystem::permissions(path, perms);
    return path;
}

// The next KPL_WM_SOCKET_MESSAGE within timeoutMs, or null.
inline std::unique_ptr<KplDelivery> Take(platform::MessageQueue& queue, uint32_t timeoutMs = 2000) {
    const uint64_t deadline = platform::DeadlineAfterMs(timeoutMs);
    for (;;) {
        platform::Message m;
        if (queue.Get(m, deadline) != platform::MessageQueue::GetResult::Message) return nullptr;
        if (m.id != KPL_WM_SOCKET_MESSAGE) continue;
        auto* d = platform::PayloadAs<KplDelivery>(m);
        if (d == nullptr) return nullptr;
        return std::make_unique<KplDelivery>(std::move(*d));
    }
}

// Whether a notice or message is waiting now, without waiting.
inline bool HasPending(platform::MessageQueue& queue) {
    platform::Message m;
    return queue.Peek(m);
}

}  // namespace kpl_test
