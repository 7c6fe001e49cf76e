/*
 * Keeps the digits typed on a shuffled ten-key pad and turns them into the reply to a challenge.
 * The constructor fixes the key order once, PressKey maps positions through it into a fixed
 * buffer, and Answer checks the count, computes the sum and clears the buffer.
 */
#include "frame/ui/SafeBoxPad.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>

#include "platform/SystemInfo.h"

namespace {

void Wipe(char* bytes, size_t count) {
    // Writes through a volatile pointer must be performed, so the destructor's wipe isn't dropped
    // as a dead store.
    volatile char* p = bytes;
    for (size_t i = 0; i < count; ++i) p[i] = 0;
}

}  // namespace

SafeBoxPad::SafeBoxPad() {
    std::iota(keys_.begin(), keys_.end(), 0);
    std::array<uint32_t, 8> seed{};
    // Without random bytes the keys keep their plain order rather than a
    // guessable one.
    if (!platform::RandomBytes(seed.data(), sizeof seed)) return;
    std::seed_seq sequence(seed.begin(), seed.end());
    std::mt19937 engine(sequence);
    std::shuffle(keys_.begin(), keys_.end(), engine);
    seed.fill(0);
}

SafeBoxPad::~SafeBoxPad() { Clear(); }

bool SafeBoxPad::PressKey(int position) {
    if (position < 0 || position >= kKeys || typedCount_ >= kMaxDigits) return false;
    typed_[typedCount_++] = static_cast<char>('0' + keys_[static_cast<size_t>(position)]);
    return true;
}

void SafeBoxPad::DeleteLast() {
    if (typedCount_ > 0) typed_[--typedCount_] = 0;
}

void SafeBoxPad::Clear() {
    Wipe(typed_, sizeof typed_);
    typedCount_ = 0;
}

int32_t SafeBoxPad::AnswerOf(const char* digits, int count, int32_t challenge) {
    int32_t sum = 0;
    // For "1234567890" and challenge 12345678 the groups 1234, 5678 and 90 make 7002, the halves
    // add 6912, and the result is 13914.
    for (int at = 0; at < count; at += 4) {
        int32_t group = 0;
        for (int i = at; i < std::min(count, at + 4); ++i) group = group * 10 + (digits[i] - '0');
        sum += group;
    }
    return sum + challenge / 10000 + challenge % 10000;
}

std::optional<int32_t> SafeBoxPad::Answer(int32_t challenge, std::string& error) {
    // A failed count check leaves the typed digits in place, so entry can continue.
    if (typedCount_ < kMinDigits || typedCount_ > kMaxDigits) {
        char text[96];
        std::snprintf(text, sizeof text, "保护密码至少要有%d位,不能超过%d位。", kMinDigits, kMaxDigits);
        error = text;
        return std::nullopt;
    }
    const int32_t answer = AnswerOf(typed_, typedCount_, challenge);
    Clear();
    return answer;
}
