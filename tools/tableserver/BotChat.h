#pragma once
// --bot-chat: the bots at the table say something now and then, as the
// server relays a player's chat (211200): one of the nine quick phrases
// mostly, a free line otherwise, at moments drawn from the seed.
//
// Pure and clock-free: the caller gives the time and sends what is due.
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace tableserver {

inline constexpr int32_t kChatNotice = 211200;
inline constexpr size_t kChatNoticeBytes = 320;
// The table flow seats its bots as users 1000 + chair.
inline constexpr int32_t kBotChatUserIdBase = 1000;

class BotChat {
public:
    // botUserIds: the bots' user ids (1000 + chair at this table).
    BotChat(uint32_t seed, std::vector<int32_t> botUserIds, uint32_t startMs);

    // The next line's body when its moment has come, else none.
    std::optional<std::vector<uint8_t>> Poll(uint32_t nowMs);
    // Milliseconds to the next line (0 when due), -1 with no bots.
    int64_t NextDueInMs(uint32_t nowMs) const;

private:
    void Schedule(uint32_t fromMs);

    std::mt19937 random_;
    std::vector<int32_t> bots_;
    uint32_t dueMs_ = 0;
};

}  // namespace tableserver
