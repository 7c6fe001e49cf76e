/*
 * Decides whether a GBK link target may go to the desktop's opener and starts the opener if so.
 * OpenLinkTarget runs CheckLinkTarget, which picks CheckUrl or CheckFolder by the target's prefix
 * and returns a verdict plus the exact argument to pass on; the opener gets that argument, not the
 * raw target. Every verdict but Accepted, a failed start included, becomes one escaped line built
 * by LinkRefusalLine. The opener name and the replay root sit behind openerMutex and are read as
 * copies, so the lock is not held during file system checks or a program start.
 */
#include "platform/LinkOpener.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/FileNames.h"
#include "platform/Gbk.h"
#include "platform/Paths.h"
#include "platform/Spawn.h"

namespace platform {
namespace {

// Counts the whole refusal line: the reason in front and the closing "..." too.
constexpr size_t kMaxLineBytes = 200;
constexpr const char* kDefaultOpener = "xdg-open";

std::mutex openerMutex;
std::string openerProgram;  // guarded by openerMutex; empty: the default
std::string replayRoot;     // guarded by openerMutex; empty: no second root

// Scans bytes, yet cannot hit half of a GBK pair: trail bytes start at 0x40 and leave out 0x7F.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Bytes from 0x80 pass so that a host may be written in Chinese; CheckUrl percent-encodes them
// afterwards.
bool IsHostByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '%' || c >= 0x80;
}

bool AllDigits(std::string_view s) {
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The authority of an http(s) URL (between "//" and the first "/", "?" or
// "#") names a host: an optional user part up to the last "@", then a name
// or a bracketed IPv6 address, then an optional ":port".
bool HasWellFormedHost(std::string_view authority) {
    // With "a@b@c" the host is "c": everything before the last "@" counts as the user part.
    const size_t at = authority.rfind('@');
    std::string_view hostPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
    std::string_view host;
    std::string_view port;
    // "[::1]:80" gives host "::1" and port "80". The brackets have to be handled first, since the
    // colons inside would otherwise be taken for the port separator.
    if (!hostPort.empty() && hostPort.front() == '[') {
        const size_t close = hostPort.find(']');
        if (close == std::string_view::npos) return false;
        host = hostPort.substr(1, close - 1);
        const std::string_view rest = hostPort.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            port = rest.substr(1);
        }
        for (char c : host) {
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
        }
    } else {
        // Splits at the first colon, so a second one lands in the port and fails AllDigits:
        // "a:1:2" gives port "1:2" and is refused.
        const size_t colon = hostPort.find(':');
        host = hostPort.substr(0, colon);
        if (colon != std::string_view::npos) port = hostPort.substr(colon + 1);
        for (char c : host) {
            if (!IsHostByte(static_cast<unsigned char>(c))) return false;
        }
    }
    return !host.empty() && AllDigits(port);
}

// Works on UTF-8 bytes, so one character becomes several escapes: 0xE4 0xB8 0xAD turns into
// "%E4%B8%AD". ASCII, "%" included, is copied as it stands, so escapes already in the URL are not
// encoded twice.
std::string PercentEncodeHighBytes(std::string_view utf8) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 0xF]);
        }
    }
    return out;
}

// `schemeBytes` is the length of the prefix the caller has matched, 7 or 8. The host is checked on
// the GBK bytes, and the conversion covers the whole URL only after that check has passed.
LinkCheck CheckUrl(std::string_view gbk, size_t schemeBytes) {
    const std::string_view rest = gbk.substr(schemeBytes);
    // The three end marks all lie below 0x40, so none can be the trail byte of a GBK pair. With
    // none present, substr takes the whole rest.
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (!HasWellFormedHost(authority)) return {LinkVerdict::NoHost, {}};
    return {LinkVerdict::Accepted, PercentEncodeHighBytes(GbkToUtf8(gbk))};
}

// Fails when a part of the path does not exist, so a result names something that was there at the
// time of the call.
std::optional<std::string> RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
    return std::string(resolved);
}

// Compares real paths on both sides, so neither a link nor ".." inside the target can make an
// outside folder look like one under a root. The accepted argument is the resolved path that was
// tested, not the target's own spelling.
LinkCheck CheckFolder(std::string_view gbk) {
    const std::string native = NativePath(gbk);
    // A relative path is turned away here because realpath would resolve it against the current
    // directory.
    if (native.empty() || native.front() != '/') return {LinkVerdict::UnknownKind, {}};
    const std::optional<std::string> real = RealPath(ResolvePathCase(native));
    struct stat info {};
    if (!real || stat(real->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {LinkVerdict::NotAFolder, {}};
    // The byte after the common prefix must be "/": root "/a/temp" takes "/a/temp" and "/a/temp/x"
    // but not "/a/temp2". An empty or missing root gives no base and matches nothing, which is how
    // an unset replay root stays without effect.
    auto isInside = [&real](const std::string& root) {
        const std::optional<std::string> base = root.empty() ? std::nullopt : RealPath(ResolvePathCase(root));
        return base && (*real == *base || (real->size() > base->size() && real->compare(0, base->size(), *base) == 0 &&
                                           (*real)[base->size()] == '/'));
    };
    if (!isInside(ProgramDir() + "temp") && !isInside(LinkReplayRoot())) return {LinkVerdict::OutsideTemp, {}};
    return {LinkVerdict::Accepted, *real};
}

// One piece of the escaped target: a GBK pair or a printable byte as it
// stands, anything else as \xNN.
std::string EscapedPiece(std::string_view s, size_t i, size_t& width) {
    // `i` must lie inside `s`. `width` is set to 1 or 2 on each path, which keeps the loop in
    // LinkRefusalLine moving. The pair test comes first because a trail byte can equal a
    // backslash.
    const auto b = static_cast<unsigned char>(s[i]);
    if (IsGbkPairAt(s, i)) {
        width = 2;
        return std::string(s.substr(i, 2));
    }
    width = 1;
    // The backslash is escaped as well, so a "\x0A" typed in the target cannot be confused with an
    // escaped line feed.
    if (b >= 0x20 && b < 0x7F && b != '\\') return std::string(1, static_cast<char>(b));
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02X", b);
    return escape;
}

// Starts {opener, argument}; the error number, or 0.
int SpawnOpener(const std::string& opener, const std::string& argument) {
    return SpawnDetached({opener, argument}, SpawnLookup::SearchPath);
}

}  // namespace

// The texts appear inside the brackets of a refusal line and count towards its length limit.
const char* LinkVerdictName(LinkVerdict verdict) {
    switch (verdict) {
        case LinkVerdict::Accepted: return "accepted";
        case LinkVerdict::Empty: return "empty";
        case LinkVerdict::LeadingDash: return "starts with '-'";
        case LinkVerdict::ControlByte: return "control byte";
        case LinkVerdict::UnknownKind: return "neither an http(s) URL nor a folder";
        case LinkVerdict::NoHost: return "URL without a host";
        case LinkVerdict::NotAFolder: return "no such folder";
        case LinkVerdict::OutsideTemp: return "folder outside temp";
        case LinkVerdict::OpenerFailed: return "opener failed to start";
    }
    return "?";
}

// The control byte scan covers the whole target before its first byte is looked at, so "-a"
// followed by a line feed reports ControlByte, not LeadingDash. What has no http or https prefix
// is treated as a folder path.
LinkCheck CheckLinkTarget(std::string_view gbk) {
    if (gbk.empty()) return {LinkVerdict::Empty, {}};
    for (char c : gbk) {
        if (IsControl(static_cast<unsigned char>(c))) return {LinkVerdict::ControlByte, {}};
    }
    if (gbk.front() == '-') return {LinkVerdict::LeadingDash, {}};
    if (StartsWithNoCase(gbk, "http://")) return CheckUrl(gbk, 7);
    if (StartsWithNoCase(gbk, "https://")) return CheckUrl(gbk, 8);
    return CheckFolder(gbk);
}

// Escapes the target piece by piece and notes where each piece ends, so a cut falls between pieces
// and never inside a GBK pair or a \xNN. For ControlByte the text in front takes 29 bytes: up to
// 171 escaped bytes fit whole, while a longer target keeps at most 168 and gets "...".
std::string LinkRefusalLine(LinkVerdict verdict, std::string_view gbk) {
    std::string line = "link refused (";
    line += LinkVerdictName(verdict);
    line += "): ";
    std::string escaped;
    std::vector<size_t> pieceEnds;  // where each piece of `escaped` ends
    for (size_t i = 0, width = 0; i < gbk.size(); i += width) {
        escaped += EscapedPiece(gbk, i, width);
        pieceEnds.push_back(escaped.size());
    }
    if (line.size() + escaped.size() <= kMaxLineBytes) return line + escaped;
    static constexpr std::string_view kCut = "...";
    size_t kept = 0;
    // The ends only grow, so the first one that does not fit stops the search and `kept` holds the
    // longest prefix that does.
    for (size_t end : pieceEnds) {
        if (line.size() + end + kCut.size() > kMaxLineBytes) break;
        kept = end;
    }
    line.append(escaped, 0, kept);
    line += kCut;
    return line;
}

bool OpenLinkTarget(std::string_view gbkTarget, const LinkRefusalSink& onRefused) {
    const LinkCheck check = CheckLinkTarget(gbkTarget);
    LinkVerdict verdict = check.verdict;
    // The short circuit matters: a refused target never reaches SpawnOpener.
    if (verdict == LinkVerdict::Accepted && SpawnOpener(LinkOpenerProgram(), check.argument) != 0) {
        verdict = LinkVerdict::OpenerFailed;
    }
    if (verdict == LinkVerdict::Accepted) return true;
    // The line shows the target as received, not the converted argument.
    if (onRefused) onRefused(LinkRefusalLine(verdict, gbkTarget));
    return false;
}

void SetLinkOpenerProgram(const std::string& program) {
    std::lock_guard<std::mutex> lock(openerMutex);
    openerProgram = program;
}

// Returns a copy, so a later change of the setting does not touch a start in progress.
std::string LinkOpenerProgram() {
    std::lock_guard<std::mutex> lock(openerMutex);
    return openerProgram.empty() ? kDefaultOpener : openerProgram;
}

void SetLinkReplayRoot(const std::string& folder) {
    std::lock_guard<std::mutex> lock(openerMutex);
    replayRoot = folder;
}

std::string LinkReplayRoot() {
    std::lock_guard<std::mutex> lock(openerMutex);
    return replayRoot;
}

bool WaitForLinkOpeners(int timeoutMs) { return WaitForSpawnedPrograms(timeoutMs); }

}  // namespace platform
