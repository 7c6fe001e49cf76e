/*
 * Draws the speaker, the line and the pauses from one seeded generator, so the same seed, bots and
 * poll times give the same chat. The constructor sets the first due time; a Poll that yields a
 * line builds its body and sets the next one.
 */
#include "tools/tableserver/BotChat.h"

#include <cstring>
#include <string>

#include "game/TrvkVoices.h"

namespace tableserver {

namespace {

constexpr uint32_t kFirstMinMs = 2000, kFirstSpanMs = 3000;
constexpr uint32_t kGapMinMs = 3000, kGapSpanMs = 5000;
constexpr int kPhrasePercent = 70;
// The server's own style before a relayed line; the client cuts it off.
constexpr const char* kStyle = "<c=4210752>";
constexpr const char* kFreeLines[] = {"大家好，一起加油！", "这把牌不错#微笑", "谁是庄家？", "#大哭#再见"};

}  // namespace

BotChat::BotChat(uint32_t seed, std::vector<int32_t> botUserIds, uint32_t startMs)
    : random_(seed), bots_(std::move(botUserIds)) {
    // The remainder runs from 0 to 2999, so the first line falls 2000 to 4999 ms after the start.
    dueMs_ = startMs + kFirstMinMs + random_() % kFirstSpanMs;
}

void BotChat::Schedule(uint32_t fromMs) { dueMs_ = fromMs + kGapMinMs + random_() % kGapSpanMs; }

int64_t BotChat::NextDueInMs(uint32_t nowMs) const {
    if (bots_.empty()) return -1;
    // Reading the unsigned difference as signed survives a wrap of the counter: due 5 at now
    // 4294967290 leaves 11.
    const int32_t left = static_cast<int32_t>(dueMs_ - nowMs);
    return left > 0 ? left : 0;
}

std::optional<std::vector<uint8_t>> BotChat::Poll(uint32_t nowMs) {
    if (bots_.empty() || static_cast<int32_t>(dueMs_ - nowMs) > 0) return std::nullopt;
    const int32_t speaker = bots_[random_() % bots_.size()];
    std::string text;
    if (static_cast<int>(random_() % 100) < kPhrasePercent) {
        text = QuickChatPhraseTable[random_() % kQuickChatPhraseCount];
    } else {
        text = kFreeLines[random_() % std::size(kFreeLines)];
    }
    text = kStyle + text + "\r\n";
    std::vector<uint8_t> body(kChatNoticeBytes, 0);
    const int32_t kind = kChatKindLine;
    std::memcpy(body.data(), &speaker, sizeof speaker);
    std::memcpy(body.data() + 8, &kind, sizeof kind);
    std::memcpy(body.data() + kChatRecordTextOffset, text.data(),
                std::min(text.size(), kChatNoticeBytes - kChatRecordTextOffset - 1));
    // Counting from now, not from the missed due time, keeps a late poll from releasing several
    // lines in a row.
    Schedule(nowMs);
    return body;
}

}  // namespace tableserver
