/*
 * Finds the platform installation from one settings file and supplies small text helpers. The
 * lookup is a chain: the ini path gives the lobby's executable path, that path gives the root
 * folder, and files under the root are found from there, with nothing cached here between calls.
 * The machine identifier falls back on the same ini file and may write to it. Text is GBK bytes,
 * so the helpers that cut or clean it step over a two-byte character as one unit.
 */
#include "frame/PlatformUtils.h"

#include <climits>
#include <cstring>

#include "kpl/KplUtils.h"
#include "platform/FileNames.h"
#include "platform/Gbk.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/Window.h"

namespace {

constexpr const char* kPlatformIni = "wkrn.ini";
constexpr size_t kMaxExePath = 259;
// One of the 32 bytes is for the ending NUL, which leaves 31 digits.
constexpr size_t kMachineIdDigits = kMachineIdSize - 1;

bool IsBlank(char c) { return c == ' '; }

bool IsDoubleByteStart(char c) { return static_cast<unsigned char>(c) > 128; }

}  // namespace

int TextToInt(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool isNegative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Past 2147483648 further digits are read but no longer added, so a long run of them
        // cannot overflow: value stays under 22 billion and the clamps below settle it.
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*p - '0');
    }
    if (isNegative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::string GetPlatformIniPath() { return platform::ConfigDir() + kPlatformIni; }

std::string GetLobbyExePath() {
    std::string path = platform::GetPrivateProfileString("SYSTEM", "ExePath", "", GetPlatformIniPath());
    // A plain cut at 259 bytes could leave half a GBK character at the end.
    return CutAtCharBoundary(path, kMaxExePath);
}

std::string GetPlatformRoot() {
    const std::string exePath = GetLobbyExePath();
    // With no root, PlatformFile resolves its relative path alone.
    if (exePath.empty()) return {};
    char folder[KPL_MAX_PATH] = {};
    KplSplitPath(exePath.c_str(), KPL_PATH_DRIVE | KPL_PATH_FOLDER, folder);
    return folder;
}

std::string PlatformFile(std::string_view gbkRelativePath) {
    return platform::ResolvePathCase(platform::NativePath(GetPlatformRoot() + std::string(gbkRelativePath)));
}

std::string GetAdvertDomainFile() { return PlatformFile("Share\\advert\\domain.dat"); }

void GetMachineId(char* out) {
    // Zeroed because the whole buffer is turned into hex, however few addresses were filled in.
    uint8_t macs[kMacBufferBytes] = {};
    MachineIdFromAdapters(macs, GetEthernetMacAddresses(macs, kMacBufferBytes), out);
}

void MachineIdFromAdapters(const uint8_t* macs, int count, char* out) {
    std::string id;
    // count only picks the branch: both 0 and -1 go on to the stored identifier.
    if (count > 0 && macs != nullptr) {
        KplBytesToHex(macs, kMacBufferBytes, id);
        id.resize(kMachineIdDigits);
    } else {
        id = platform::GetPrivateProfileString("SYSTEM", "UniqueID", "", GetPlatformIniPath());
        if (id.size() > kMachineIdDigits) id.resize(kMachineIdDigits);
    }
    TrimSpaces(id);
    // Reached when UniqueID is missing or blank. If no random identifier can be made either, out
    // receives an empty string.
    if (id.empty()) {
        char fresh[KPL_RANDOM_ID_SIZE] = {};
        if (KplMakeRandomId(fresh) == 1) {
            id = fresh;
            // A failed write only means a new identifier next time.
            (void)platform::WritePrivateProfileString("SYSTEM", "UniqueID", fresh, GetPlatformIniPath());
        }
    }
    std::memcpy(out, id.c_str(), id.size() + 1);
}

COLORREF ParseRgbText(const char* text, COLORREF defaultColor) {
    if (text == nullptr || *text == '\0') return defaultColor;
    std::string rest = text;
    const int red = TextToInt(rest.c_str());
    // Each further number is what follows the first blank; without one the
    // last number stands for the missing ones.
    auto next = [&rest] {
        // For "255 128 0" the rest becomes "128 0" and then "0", giving 0x0080FF. For "10 20" the
        // second call finds no blank, so blue is 20 as well.
        const size_t blank = rest.find(' ');
        if (blank == std::string::npos) return;
        rest.erase(0, blank + 1);
        TrimSpaces(rest);
    };
    next();
    const int green = TextToInt(rest.c_str());
    next();
    const int blue = TextToInt(rest.c_str());
    // Only the low byte of each number counts: 256 gives 0 and -1 gives 255.
    return (static_cast<uint32_t>(red) & 0xFF) | (static_cast<uint32_t>(green) & 0xFF) << 8 |
           (static_cast<uint32_t>(blue) & 0xFF) << 16;
}

void TrimSpaces(std::string& text) {
    size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin])) ++begin;
    size_t end = text.size();
    while (end > begin && IsBlank(text[end - 1])) --end;
    text = text.substr(begin, end - begin);
}

int SplitBar(char* text, char** parts, int maximum, char** rest) {
    if (rest) *rest = nullptr;
    if (text == nullptr || parts == nullptr || maximum <= 0) return 0;
    int count = 0;
    char* p = text;
    // The first part starts at text itself, so an empty text still counts as one empty part.
    parts[count++] = p;
    while (*p != '\0') {
        if (*p != '|') {
            ++p;
            continue;
        }
        *p++ = '\0';
        // With maximum 2, "a|b|c" gives "a" and "b"; the second bar is overwritten too and *rest
        // points at "c".
        if (count == maximum) {
            if (rest) *rest = p;
            return count;
        }
        parts[count++] = p;
    }
    return count;
}

std::string IntToText(int value) { return std::to_string(value); }

std::string GetWealthTitle(int silver) {
    struct Row {
        int atLeast;
        const char* title;
    };
    // Highest amount first, since the first row reached wins: 1000 misses 1600 and takes the 800
    // row.
    static constexpr Row kRows[] = {
        {26214400, "世界首富"}, {13107200, "超级大富豪"}, {6553600, "超级富豪"}, {3276800, "大富豪"}, {1638400, "富豪"},
        {819200, "董事长"},     {409600, "副董事长"},     {204800, "董事"},      {102400, "总裁"},    {51200, "副总裁"},
        {25600, "总经理"},      {12800, "副总经理"},      {6400, "经理"},        {3200, "副经理"},    {1600, "主管"},
        {800, "副主管"},        {400, "正式工"},          {200, "合同工"},       {100, "临时工"},
    };
    for (const Row& row : kRows) {
        if (silver >= row.atLeast) return row.title;
    }
    return silver < 0 ? "负债" : "待业";
}

void TruncateDbcsText(const char* text, char* out, int size) {
    if (out == nullptr || size <= 0) return;
    if (text == nullptr) text = "";
    const size_t n = std::strlen(text);
    if (n < static_cast<size_t>(size)) {
        std::memcpy(out, text, n + 1);
        return;
    }
    // Too short to be worth a shortened form, or no room for "." and the end.
    if (n < 5 || size < 2) {
        out[0] = '\0';
        return;
    }
    // Whole characters while below size - 4; a double-byte one may end at
    // size - 3. n >= size, so every byte read here is inside the text.
    int copied = 0;
    while (copied < size - 4) {
        const int width = IsDoubleByteStart(text[copied]) ? 2 : 1;
        std::memcpy(out + copied, text + copied, static_cast<size_t>(width));
        copied += width;
    }
    // With size 8, "abcdefghij" has four bytes copied by now, takes "e" here and ends as
    // "abcde..". A two-byte character starting at 4 fills 4 and 5, and one dot follows it.
    if (copied == size - 4) {
        out[copied] = text[copied];
        out[size - 3] = IsDoubleByteStart(text[copied]) ? text[copied + 1] : '.';
    } else if (copied == size - 3) {
        out[size - 3] = '.';
    }
    out[size - 2] = '.';
    out[size - 1] = '\0';
}

std::string CutAtCharBoundary(std::string_view gbk, size_t maxBytes) {
    size_t end = 0;
    while (end < gbk.size()) {
        const size_t width = platform::IsGbkPairAt(gbk, end) ? 2 : 1;
        // A pair is taken whole or not at all: with maxBytes 2, "A" followed by a pair gives just
        // "A".
        if (end + width > maxBytes) break;
        end += width;
    }
    return std::string(gbk.substr(0, end));
}

std::string SafeFileNameComponent(std::string_view gbk) {
    std::string safe;
    for (size_t i = 0; i < gbk.size();) {
        if (platform::IsGbkPairAt(gbk, i)) {
            safe.append(gbk.substr(i, 2));
            i += 2;
            continue;
        }
        const auto c = static_cast<unsigned char>(gbk[i]);
        // Looks both ways so that both dots are replaced: "a..b" becomes "a__b", while the lone
        // dot in "a.b" stays.
        const bool isDotPair = c == '.' && ((i + 1 < gbk.size() && gbk[i + 1] == '.') || (i > 0 && gbk[i - 1] == '.'));
        // A byte of 0x80 or more that gets here has no partner, so it is replaced. The leading '-'
        // and '.' are judged by safe being empty, so they concern the first output character
        // alone.
        const bool isUnsafe = c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c >= 0x80 || isDotPair ||
                              (safe.empty() && (c == '-' || c == '.'));
        safe += isUnsafe ? '_' : static_cast<char>(c);
        ++i;
    }
    return safe.empty() ? "_" : safe;
}

void FlashMainWindow(platform::Window* window) {
    if (window != nullptr) window->FlashUnlessFocused();
}
