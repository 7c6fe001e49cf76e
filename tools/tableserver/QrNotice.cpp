/*
 * Splits the option into text and site, then lays both out in a fixed notice body. ParseQrOption
 * enforces the lengths that MakeQrNotice relies on when it copies.
 */
#include "tools/tableserver/QrNotice.h"

#include <cstring>

namespace tableserver {
namespace {

constexpr size_t kFieldBytes = 256;
// The fields lie end to end: 4 + 256 = 260 for the flag, 4 more for the site, and 264 + 256 = 520.
constexpr size_t kTextOffset = 4, kFlagOffset = 260, kSiteOffset = 264, kBodyBytes = 520;

bool IsWebAddress(const std::string& s) { return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0; }

void PutWord(std::vector<uint8_t>& body, size_t at, int32_t value) { std::memcpy(body.data() + at, &value, 4); }

}  // namespace

std::optional<QrOption> ParseQrOption(const std::string& value) {
    QrOption option{value, {}};
    // A tail that is no web address belongs to the text, so "a,b" stays whole, comma included.
    if (const size_t comma = value.rfind(','); comma != std::string::npos && IsWebAddress(value.substr(comma + 1))) {
        option.text = value.substr(0, comma);
        option.site = value.substr(comma + 1);
    }
    // Each part leaves room for its NUL.
    if (option.text.empty() || option.text.size() >= kFieldBytes || option.site.size() >= kFieldBytes) return std::nullopt;
    return option;
}

std::vector<uint8_t> MakeQrNotice(const QrOption& option) {
    // The zeros supply both NULs and, without a site, the flag's 0.
    std::vector<uint8_t> body(kBodyBytes, 0);
    PutWord(body, 0, static_cast<int32_t>(option.text.size()));
    std::memcpy(body.data() + kTextOffset, option.text.data(), option.text.size());
    if (!option.site.empty()) {
        PutWord(body, kFlagOffset, 1);
        std::memcpy(body.data() + kSiteOffset, option.site.data(), option.site.size());
    }
    return body;
}

}  // namespace tableserver
