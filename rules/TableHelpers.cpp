/*
 * Turns scores, levels, flags and ticks into the small values a table works with, keeping no state
 * of its own. The level functions read two parallel tables, so a threshold and its base score must
 * stay at the same index. Scores are first reduced to the smallest one, then looked up; shuffles
 * draw from the caller's generator, so a seeded table repeats them.
 */
#include "rules/TableHelpers.h"

#include <algorithm>
#include <cstring>

#include "kpl/KplUtils.h"
#include "platform/Clock.h"

const int kLevelThresholds[kLevelCount] = {0,    10,   30,   60,    100,   200,   400,   640,   920,   1240,
                                           2140, 4640, 7390, 10390, 13640, 20640, 35640, 51640, 68640, 86640};
const int kLevelBaseScores[kLevelCount] = {1,  2,  3,  4,  5,  10,  12,  14,  16,  18,
                                           50, 55, 60, 65, 70, 150, 160, 170, 180, 190};

int RandomInt(TableRandom& random, int n) { return random.Below(n); }

void ShuffleIndices(TableRandom& random, std::vector<int>& indices, int count) {
    if (count <= 0) return;
    std::vector<bool> drawn(count, false);
    int left = count;
    indices.reserve(indices.size() + count);
    while (left > 0) {
        const int position = random.Below(count);
        if (drawn[position]) continue;
        drawn[position] = true;
        indices.push_back(position);
        --left;
    }
}

uint32_t NowMs() { return platform::TickCountMs(); }

int ElapsedSince(uint32_t startTick, int* seconds, int* minutes, int limitSeconds) {
    if (startTick == 0) {
        *seconds = 0;
        *minutes = 0;
        return 0;
    }
    // The unsigned subtraction stays right when the tick counter wraps past 32 bits between the
    // two readings.
    int elapsed = static_cast<int>((NowMs() - startTick) / 1000);
    if (elapsed > limitSeconds) elapsed = 0;
    *seconds = elapsed;
    *minutes = elapsed / 60;
    return 1;
}

int ScoreLevel(int score, int unit) {
    if (score <= 0) return 0;
    // Scanning from the top makes the first threshold met the highest one. With unit 2 and score
    // 250, level 5 needs 400 and level 4 needs 200, so the result is 4. The 64-bit product cannot
    // overflow.
    for (int level = kLevelCount - 1; level >= 1; --level) {
        if (static_cast<int64_t>(kLevelThresholds[level]) * unit <= score) return level;
    }
    return 0;
}

int LookupTitle(const TitleMap* titles, int level, char* out) {
    if (!titles) return 0;
    const auto found = titles->find(level);
    if (found == titles->end()) return 0;
    const char* text = found->second.text;
    const int textRoom = static_cast<int>(sizeof(found->second.text));
    int length = 0;
    while (length < kTitleRoom - 1 && length < textRoom && text[length] != '\0') {
        if (static_cast<unsigned char>(text[length]) > 0x80) {
            // A GBK pair goes whole or not at all.
            if (length + 2 > kTitleRoom - 1 || length + 1 >= textRoom || text[length + 1] == '\0') break;
            length += 2;
        } else {
            ++length;
        }
    }
    std::memcpy(out, text, length);
    // Clearing the whole remainder supplies the NUL and removes any older, longer title.
    std::memset(out + length, 0, kTitleRoom - length);
    return 1;
}

// An empty array passes this test but fails AnyHasFlags, so callers must guard n == 0 themselves.
int AllHaveFlags(const int* values, int n, int mask) {
    for (int i = 0; i < n; ++i) {
        if ((values[i] & mask) != mask) return 0;
    }
    return 1;
}

int AnyHasFlags(const int* values, int n, int mask) {
    for (int i = 0; i < n; ++i) {
        if ((values[i] & mask) == mask) return 1;
    }
    return 0;
}

int AllHaveFlag2(const int* values, int n) { return AllHaveFlags(values, n, 0x2); }
int AllHaveFlag4(const int* values, int n) { return AllHaveFlags(values, n, 0x4); }
int AllHaveFlag0x4000(const int* values, int n) { return AllHaveFlags(values, n, 0x4000); }

namespace {

int Smallest(const int* values, int n) {
    if (n <= 0) return 0;
    return *std::min_element(values, values + n);
}

}  // namespace

int BaseFromSmallest(const int* values, int factor, int n) {
    // The floor of 100 keeps the logarithm's argument at 1 or more. For smallest 850 and factor
    // 25: 850 / 100 = 8, the power is 8, times 25 / 10 + 1 = 3 gives 24.
    const int m = std::max(Smallest(values, n), 100);
    return KplPow2(KplFloorLog2(m / 100)) * (factor / 10 + 1);
}

int BaseFromLevel(const int* values, int, int n, int unit) {
    return kLevelBaseScores[ScoreLevel(Smallest(values, n), unit)];
}
