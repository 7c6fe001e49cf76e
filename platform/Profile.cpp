#include "platform/Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/Gbk.h"

namespace platform {
namespace {

// ---- parsing ----------------------------------------------------------------

enum class LineKind {
    Blank,
    Comment,  // first non-blank character ';'
    Section,  // first non-blank character '['
    Key,      // holds '='
    Other,    // anything else: kept, but no key
};

struct Line {
    size_t begin = 0;  // first byte of the line
    size_t end = 0;    // end of its content, before CR LF or LF
    size_t next = 0;   // first byte of the next line
    LineKind kind = LineKind::Blank;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // a key's value, trimmed, quotes still on
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view TrimTrailing(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Position of the ASCII character `c` in GBK text, skipping trail bytes that
// happen to equal it; npos when absent.
size_t FindInGbk(std::string_view s, char c) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsGbkPairAt(s, i)) {
            ++i;
        } else if (s[i] == c) {
            return i;
        }
    }
    return std::string_view::npos;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal but for the case of ASCII letters; the two bytes of a GBK character
// compare exactly, since a trail byte may look like a letter.
bool NamesMatch(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (IsGbkPairAt(a, i)) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

Line ParseLine(std::string_view text, size_t begin) {
    Line line;
    line.begin = begin;
    size_t lf = text.find('\n', begin);
    line.end = lf == std::string_view::npos ? text.size() : lf;
    line.next = lf == std::string_view::npos ? text.size() : lf + 1;
    if (line.end > begin && text[line.end - 1] == '\r') --line.end;

    std::string_view content = Trim(text.substr(begin, line.end - begin));
    if (content.empty()) {
        line.kind = LineKind::Blank;
    } else if (content.front() == ';') {
        line.kind = LineKind::Comment;
    } else if (content.front() == '[') {
        line.kind = LineKind::Section;
        content.remove_prefix(1);
        line.name = Trim(content.substr(0, FindInGbk(content, ']')));
    } else if (size_t eq = FindInGbk(content, '='); eq != std::string_view::npos) {
        line.kind = LineKind::Key;
        line.name = Trim(content.substr(0, eq));
        line.value = Trim(content.substr(eq + 1));
    } else {
        line.kind = LineKind::Other;
    }
    return line;
}

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    for (size_t pos = 0; pos < text.size();) {
        lines.push_back(ParseLine(text, pos));
        pos = lines.back().next;
    }
    return lines;
}

constexpr size_t kNone = static_cast<size_t>(-1);

// Index of the header of the first section named `name`, or kNone.
size_t FindSection(const std::vector<Line>& lines, std::string_view name) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == LineKind::Section && NamesMatch(lines[i].name, name)) return i;
    }
    return kNone;
}

// One past the last line of the section whose header is at `header`.
size_t SectionEnd(const std::vector<Line>& lines, size_t header) {
    size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != LineKind::Section) ++i;
    return i;
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'')) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The line ending new lines get: the file's own (from its first line), CR LF
// for a file that has none yet.
std::string_view LineEnding(std::string_view text) {
    size_t lf = text.find('\n');
    if (lf != std::string_view::npos && (lf == 0 || text[lf - 1] != '\r')) return "\n";
    return "\r\n";
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The header must end where the name ends: no ']' of its own, and no lone GBK
// lead byte at the end that would take the closing ']' as its trail byte.
bool IsWritableSection(std::string_view name) {
    return !HasLineBreak(name) && FindInGbk(std::string(name) + "]", ']') == name.size();
}

bool IsWritableKey(std::string_view name) {
    name = Trim(name);
    return !HasLineBreak(name) && FindInGbk(name, '=') == std::string_view::npos &&
           (name.empty() || (name.front() != ';' && name.front() != '['));
}

// ---- editing ----------------------------------------------------------------

// What becomes of each line when the text is written out again.
struct LinePlan {
    bool keep = true;
    std::optional<std::string> replacement;  // new content, the old line ending kept
    std::string insertAfter;                 // whole lines to add after this one
};

std::string Render(std::string_view text, const std::vector<Line>& lines, const std::vector<LinePlan>& plans,
                   std::string_view eol) {
    std::string out;
    out.reserve(text.size() + 64);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const LinePlan& plan = plans[i];
        if (!plan.keep) continue;
        if (plan.replacement) {
            out += *plan.replacement;
            out += text.substr(line.end, line.next - line.end);
        } else {
            out += text.substr(line.begin, line.next - line.begin);
        }
        if (!plan.insertAfter.empty()) {
            if (text[line.next - 1] != '\n') out += eol;
            out += plan.insertAfter;
        }
    }
    return out;
}

std::string DeleteSections(std::string_view text, const std::vector<Line>& lines, std::string_view section) {
    std::vector<LinePlan> plans(lines.size());
    bool inDeleted = false;
    bool changed = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == LineKind::Section) inDeleted = NamesMatch(lines[i].name, section);
        if (inDeleted) {
            plans[i].keep = false;
            changed = true;
        }
    }
    return changed ? Render(text, lines, plans, "") : std::string(text);
}

std::string DeleteKey(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                      std::string_view key) {
    size_t header = FindSection(lines, section);
    if (header == kNone) return std::string(text);
    std::vector<LinePlan> plans(lines.size());
    bool changed = false;
    // Every copy within the section goes, or a later one would show through.
    for (size_t i = header + 1, end = SectionEnd(lines, header); i < end; ++i) {
        if (lines[i].kind == LineKind::Key && NamesMatch(lines[i].name, key)) {
            plans[i].keep = false;
            changed = true;
        }
    }
    return changed ? Render(text, lines, plans, "") : std::string(text);
}

std::string SetKey(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                   std::string_view key, std::string_view value) {
    std::string_view eol = LineEnding(text);
    size_t header = FindSection(lines, section);
    if (header == kNone) {
        std::string out(text);
        if (!out.empty() && out.back() != '\n') out += eol;
        out.append("[").append(section).append("]").append(eol);
        out.append(key).append("=").append(value).append(eol);
        return out;
    }
    std::vector<LinePlan> plans(lines.size());
    size_t end = SectionEnd(lines, header);
    size_t anchor = header;  // the new key goes after the section's last entry
    for (size_t i = header + 1; i < end; ++i) {
        const Line& line = lines[i];
        if (line.kind == LineKind::Key && NamesMatch(line.name, key)) {
            // The spelling already in the file stays.
            plans[i].replacement = std::string(line.name) + "=" + std::string(value);
            return Render(text, lines, plans, eol);
        }
        if (line.kind == LineKind::Key || line.kind == LineKind::Other) anchor = i;
    }
    plans[anchor].insertAfter = std::string(key) + "=" + std::string(value) + std::string(eol);
    return Render(text, lines, plans, eol);
}

// ---- files ------------------------------------------------------------------

enum class FileState { Read, Missing, Unreadable };

struct FileText {
    FileState state = FileState::Missing;
    std::string text;
};

FileText ReadWholeFile(const std::string& path) {
    FileText file;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        file.state = errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unreadable;
        return file;
    }
    file.state = FileState::Read;
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            file.text.append(buf, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            file.state = FileState::Unreadable;
            file.text.clear();
            break;
        }
    }
    close(fd);
    return file;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Replaces the file with `bytes`: a new file beside it, flushed to disk, then
// renamed over the old one. Through a symbolic link the link's target is
// replaced; the old file's permissions are kept.
bool ReplaceFile(const std::string& path, std::string_view bytes) {
    std::string target = path;
    if (char* real = realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    struct stat old {};
    bool existed = stat(target.c_str(), &old) == 0;

    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool ok = (!existed || fchmod(fd, old.st_mode & 07777) == 0) && WriteAll(fd, bytes) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    int dir = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

std::mutex& WriteMutex() {
    static std::mutex* mutex = new std::mutex;  // never destroyed: writers may run at exit
    return *mutex;
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section, std::string_view key) {
    section = Trim(section);
    key = Trim(key);
    std::vector<Line> lines = SplitLines(text);
    size_t header = FindSection(lines, section);
    if (header == kNone) return std::nullopt;
    for (size_t i = header + 1, end = SectionEnd(lines, header); i < end; ++i) {
        if (lines[i].kind == LineKind::Key && NamesMatch(lines[i].name, key)) {
            return std::string(Unquote(lines[i].value));
        }
    }
    return std::nullopt;
}

int ParseProfileInt(std::string_view value) {
    value = Trim(value);
    bool negative = false;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    uint32_t n = 0;  // unsigned, so that overflow wraps as it does on Windows
    if (value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        for (char c : value.substr(2)) {
            uint32_t digit;
            if (c >= '0' && c <= '9') {
                digit = static_cast<uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<uint32_t>(c - 'A' + 10);
            } else {
                break;
            }
            n = n * 16 + digit;
        }
    } else {
        for (char c : value) {
            if (c < '0' || c > '9') break;
            n = n * 10 + static_cast<uint32_t>(c - '0');
        }
    }
    if (negative) n = 0u - n;
    return static_cast<int>(n);
}

std::optional<std::string> EditProfileText(std::string_view text, const char* section, const char* key,
                                           const char* value) {
    if (section == nullptr) return std::nullopt;
    std::string_view sectionName = Trim(section);
    if (!IsWritableSection(sectionName)) return std::nullopt;
    std::vector<Line> lines = SplitLines(text);
    if (key == nullptr) return DeleteSections(text, lines, sectionName);

    std::string_view keyName = Trim(key);
    if (!IsWritableKey(keyName)) return std::nullopt;
    if (value == nullptr) return DeleteKey(text, lines, sectionName, keyName);
    if (HasLineBreak(value)) return std::nullopt;
    return SetKey(text, lines, sectionName, keyName, value);
}

std::string GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                    const std::string& path) {
    std::string fallback(TrimTrailing(defaultValue ? defaultValue : ""));
    if (section == nullptr || key == nullptr) return fallback;
    FileText file = ReadWholeFile(path);
    if (file.state != FileState::Read) return fallback;
    std::optional<std::string> value = FindProfileValue(file.text, section, key);
    return value ? *value : fallback;
}

int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const std::string& path) {
    if (section == nullptr || key == nullptr) return defaultValue;
    FileText file = ReadWholeFile(path);
    if (file.state != FileState::Read) return defaultValue;
    std::optional<std::string> value = FindProfileValue(file.text, section, key);
    // An empty value counts as missing, as on 32-bit Windows.
    if (!value || value->empty()) return defaultValue;
    return ParseProfileInt(*value);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const std::string& path) {
    if (section == nullptr) return key == nullptr && value == nullptr;
    std::lock_guard lock(WriteMutex());
    FileText file = ReadWholeFile(path);
    if (file.state == FileState::Unreadable) return false;
    std::optional<std::string> edited = EditProfileText(file.text, section, key, value);
    if (!edited) return false;
    if (*edited == file.text) return true;  // nothing changes; nothing is created
    return ReplaceFile(path, *edited);
}

}  // namespace platform
