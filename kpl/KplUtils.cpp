/*
 * Wraps the platform layer and some byte-wise text work in plain functions that answer with an int
 * or through a caller's buffer. Results of path work leave through one bounded copy, which gives
 * an empty text instead of a cut one. The random identifier is built from the random-byte and hex
 * functions, and the connected test rests on the connection age, which first asks for the version
 * word. Two things last for the process: that word, computed once, and the atomic registration
 * flag. Nothing else is kept between calls.
 */
#include "kpl/KplUtils.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "kpl/KplLog.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/SystemInfo.h"

namespace {

constexpr uint32_t kWorkstation = 0x10000;
constexpr uint32_t kWorkstationExtended = 0x20000;
constexpr size_t kMaxHostText = 127;

std::atomic<bool> g_socketClassRegistered{false};

// A GBK lead byte: the byte after it belongs to the same character.
bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// out must have room for KPL_MAX_PATH bytes. A text of 259 bytes still fits with its terminator;
// one of 260 gives "", as a shortened path could name another file.
void CopyOut(const std::string& text, char* out) {
    if (text.size() >= static_cast<size_t>(KPL_MAX_PATH)) {
        out[0] = '\0';
        return;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
}

}  // namespace

// For example 9 goes 4, 2, 1, which is three halvings.
int KplFloorLog2(int n) {
    int halvings = 0;
    while (n > 1) {
        n >>= 1;
        ++halvings;
    }
    return halvings;
}

int KplPow2(int n) {
    if (n <= 0) return 1;
    if (n >= 31) return 0;
    return 1 << n;
}

int64_t KplGetCurrentTime() { return platform::UnixSeconds(); }

int KplRandomBytes(void* dst, int n) {
    if (dst == nullptr || n < 0) return 0;
    return platform::RandomBytes(dst, static_cast<size_t>(n)) ? 1 : 0;
}

int KplMakeRandomId(char* text) {
    // The first character is read before anything is written, so the caller must have set it to
    // zero.
    if (text == nullptr || text[0] != '\0') return 0;
    uint8_t bytes[32];
    if (!KplRandomBytes(bytes, sizeof bytes)) {
        KplLog("random id: the system gave no random bytes");
        return 0;
    }
    std::string hex;
    KplBytesToHex(bytes, sizeof bytes, hex);
    // The 32 bytes make 64 digits, of which the first 30 are kept; the terminator goes to index
    // 30.
    std::memcpy(text, hex.data(), KPL_RANDOM_ID_SIZE - 1);
    text[KPL_RANDOM_ID_SIZE - 1] = '\0';
    return 1;
}

int KplGetModuleDir(char* out) {
    if (out == nullptr) return 0;
    const std::string dir = platform::ProgramDir();
    CopyOut(dir, out);
    return out[0] != '\0' ? 1 : 0;
}

// With "/a/b.tar.gz" the name starts at 3 and the extension at 8, giving "/a/", "b.tar" and ".gz".
// out is emptied before path is read, so the two must not be the same buffer.
void KplSplitPath(const char* path, int parts, char* out) {
    if (out == nullptr) return;
    out[0] = '\0';
    if (path == nullptr) return;
    const size_t len = strnlen(path, KPL_MAX_PATH);
    if (len >= static_cast<size_t>(KPL_MAX_PATH)) return;

    // Folder: up to and including the last separator; extension: from the
    // last dot of the rest.
    size_t nameStart = 0;
    for (size_t i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        // A GBK trail byte can have the value of '\', so the pair is stepped over whole. A lead
        // byte that ends the path has no partner and is taken as a plain character.
        if (IsGbkLead(c) && i + 1 < len) {
            ++i;
            continue;
        }
        if (c == '/' || c == '\\') nameStart = i + 1;
    }
    // Without a dot this stays at the end: the extension is empty and the name is all the rest.
    size_t extStart = len;
    for (size_t i = nameStart; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (IsGbkLead(c) && i + 1 < len) {
            ++i;
            continue;
        }
        if (c == '.') extStart = i;
    }
    std::string result;
    if (parts & KPL_PATH_FOLDER) result.append(path, nameStart);
    if (parts & KPL_PATH_NAME) result.append(path + nameStart, extStart - nameStart);
    if (parts & KPL_PATH_EXTENSION) result.append(path + extStart, len - extStart);
    CopyOut(result, out);
}

int KplPathExists(const char* path, int wantFolder) {
    if (path == nullptr || path[0] == '\0') return 0;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A path whose status cannot be read counts as missing, so 0 does not tell which of the two it
    // was.
    if (ec || !std::filesystem::exists(status)) return 0;
    const bool isFolder = std::filesystem::is_directory(status);
    return (wantFolder != 0) == isFolder ? 1 : 0;
}

void KplCopyString(char* dst, const char* src, int length) {
    if (dst == nullptr || src == nullptr) return;
    if (length == -1) {
        std::strcpy(dst, src);
        return;
    }
    if (length <= 0) return;
    // The search stops at length, so src needs no terminator within it. With length 4, "abcdef"
    // gives "abcd" unterminated, and "ab" gets its terminator at index 2.
    const size_t n = strnlen(src, static_cast<size_t>(length));
    std::memcpy(dst, src, n);
    if (n < static_cast<size_t>(length)) dst[n] = '\0';
}

void KplBytesToHex(const uint8_t* bytes, int count, std::string& text) {
    static const char kDigits[] = "0123456789abcdef";
    if (bytes == nullptr) return;
    for (int i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
}

int GetEthernetMacAddresses(uint8_t* out, int capacityBytes) {
    if (out == nullptr || capacityBytes < 0) return 0;
    return platform::EthernetMacAddresses(out, static_cast<size_t>(capacityBytes));
}

int KplGetWindowsVersion(uint32_t* flags) {
    static std::once_flag once;
    static uint32_t cached = 0;
    // Runs once even when several threads ask first. A failure is kept too: cached stays 0 and
    // later calls return 0 without asking again.
    std::call_once(once, [] {
        platform::OsVersion version;
        if (platform::GetOsVersion(version)) cached = kWorkstation | kWorkstationExtended;
    });
    if (cached == 0) return 0;
    if (flags) *flags = cached;
    return 1;
}

int KplResolveAddress(const char* host, int port, platform::Ipv4Endpoint* out) {
    if (out == nullptr) return 0;
    // A null host is handled as the empty text.
    const std::string text = host ? std::string(host, strnlen(host, kMaxHostText)) : std::string();
    uint32_t address = 0;
    if (!platform::ResolveIpv4(text, address)) return 0;
    out->address = address;
    out->port = platform::HostToNetwork16(static_cast<uint16_t>(port));
    return 1;
}

int KplGetConnectTime(int socket) {
    if (socket == -1 || socket == 0) return -1;
    uint32_t flags = 0;
    // Without a version word the age is not asked for; the answer 1 makes KplIsSocketConnected say
    // yes.
    if (!KplGetWindowsVersion(&flags) || flags < 0x10) return 1;
    return platform::SocketConnectedSeconds(socket);
}

// An age of 0 seconds is still connected; only -1 means no.
int KplIsSocketConnected(int socket) { return KplGetConnectTime(socket) != -1 ? 1 : 0; }

// The exchange tests and sets in one step, so of two threads registering at once just one gets 1.
int KplRegisterSocketWindowClass() { return g_socketClassRegistered.exchange(true) ? 0 : 1; }

int KplUnregisterSocketWindowClass() { return g_socketClassRegistered.exchange(false) ? 1 : 0; }

bool KplIsSocketWindowClassRegistered() { return g_socketClassRegistered.load(); }
