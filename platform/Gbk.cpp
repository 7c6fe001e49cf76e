#include "platform/Gbk.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

namespace platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kEuro = "\xE2\x82\xAC";         // U+20AC

// One iconv descriptor per thread and direction: opening one costs more than
// converting a short text, and a descriptor must not be shared across threads.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (IsOpen()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool IsOpen() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of `in` as it can, appending to `out`. Returns how many
    // bytes were consumed; stops short only at a sequence iconv refuses.
    size_t Convert(std::string_view in, std::string& out) {
        if (!IsOpen()) return AsciiPrefixLength(in, out);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buf[4096];
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, static_cast<size_t>(dst - buf));
            if (r == static_cast<size_t>(-1) && errno != E2BIG) break;
        }
        return in.size() - srcLeft;
    }

private:
    // Without the converter (no gconv modules), ASCII still passes.
    static size_t AsciiPrefixLength(std::string_view in, std::string& out) {
        size_t n = 0;
        while (n < in.size() && static_cast<unsigned char>(in[n]) < 0x80) ++n;
        out.append(in.substr(0, n));
        return n;
    }

    iconv_t cd_;
};

bool IsAscii(std::string_view s) {
    for (unsigned char c : s) {
        if (c >= 0x80) return false;
    }
    return true;
}

// How far the UTF-8 sequence at the start of `s` reaches: its length when it
// is well-formed (no overlong forms, surrogates or code points past
// U+10FFFF), else the length of its longest start that could still have been
// valid (at least 1), which is replaced as one unit.
size_t Utf8UnitLength(std::string_view s) {
    auto c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) return 1;
    size_t expected = 0;
    unsigned char low = 0x80;  // range of the second byte
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        expected = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        expected = 3;
        if (c == 0xE0) low = 0xA0;   // overlong
        if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        expected = 4;
        if (c == 0xF0) low = 0x90;   // overlong
        if (c == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        return 1;
    }
    size_t n = 1;
    while (n < expected && n < s.size()) {
        auto b = static_cast<unsigned char>(s[n]);
        bool fits = n == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!fits) break;
        ++n;
    }
    return n;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
    if (IsAscii(gbk)) return std::string(gbk);
    thread_local Iconv decoder("UTF-8", "GB18030");
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2);
    while (!gbk.empty()) {
        gbk.remove_prefix(decoder.Convert(gbk, out));
        if (gbk.empty()) break;
        // A refused byte: skip it alone, so that the bytes after a broken lead
        // byte are read again as the start of the next character.
        out += static_cast<unsigned char>(gbk[0]) == 0x80 ? kEuro : kReplacement;
        gbk.remove_prefix(1);
    }
    return out;
}

std::string Utf8ToGbk(std::string_view utf8, Unmappable policy) {
    if (IsAscii(utf8)) return std::string(utf8);
    thread_local Iconv encoder("GBK", "UTF-8");
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        utf8.remove_prefix(encoder.Convert(utf8, out));
        if (utf8.empty()) break;
        // A character GBK lacks, or a broken sequence: one unit either way.
        if (policy == Unmappable::Question) out += '?';
        utf8.remove_prefix(Utf8UnitLength(utf8));
    }
    return out;
}

}  // namespace platform
