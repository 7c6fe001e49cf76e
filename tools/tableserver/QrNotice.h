#pragma once
// The QR-code notice (211920) the table server sends after the entry with
// --qr TEXT[,URL]: +0 the text's length, +4 the text (NUL-terminated in its
// 256 bytes), +260 the site flag, +264 the site (likewise).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tableserver {

inline constexpr int32_t kQrNoticeId = 211920;

struct QrOption {
    std::string text;
    std::string site;  // empty: no site
};

// TEXT, or TEXT,URL when what follows the last comma is an http(s) address;
// none for an empty text or a part longer than its field holds.
std::optional<QrOption> ParseQrOption(const std::string& value);
std::vector<uint8_t> MakeQrNotice(const QrOption& option);

}  // namespace tableserver
