/*
 * Converts system paths to native ones just before a disk call and does the text work around them.
 * ForEachCharacter carries the path splitting, separator changes and lower-casing: it tells
 * single-byte characters from double-byte ones, so a trail byte that looks like a separator, dot
 * or letter is passed over. Reading, writing, existence checks and folder creation reach the disk
 * through ToNative. The number, quote and comma parsers at the end work on plain bytes and keep no
 * state.
 */
#include "engine/EngineFiles.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/EngineLog.h"
#include "platform/FileNames.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Calls visit(index, isSingleByte) for each character start, so that callers
// never take the trail byte of a double-byte character for ASCII.
template <typename Visit>
void ForEachCharacter(std::string_view text, Visit visit) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A lead byte at the very end has no partner and is visited as a single one, so a caller
        // told "double" may read the byte after it.
        if (c >= 0x80 && i + 1 < text.size()) {
            visit(i, false);
            ++i;
        } else {
            visit(i, true);
        }
    }
}

// The native file for a system path, matched case-insensitively on disk.
std::string ToNative(std::string_view path) { return platform::ResolvePathCase(platform::NativePath(path)); }

std::string_view FileNamePart(std::string_view path) {
    size_t start = 0;
    ForEachCharacter(path, [&](size_t i, bool single) {
        // Later separators overwrite earlier ones, so the last wins; a path ending in a separator
        // gives an empty name.
        if (single && IsSeparator(path[i])) start = i + 1;
    });
    return path.substr(start);
}

// Position of the extension's dot in a file name, npos when there is none.
size_t ExtensionDot(std::string_view name) {
    size_t dot = std::string_view::npos;
    ForEachCharacter(name, [&](size_t i, bool single) {
        // The last dot wins: "a.tar.gz" gives 5, and so the extension ".gz".
        if (single && name[i] == '.') dot = i;
    });
    return dot;
}

// A plain byte search will do, because GBK trail bytes start at 0x40, above the comma's 0x2C.
// "a,,b," gives "a", "" and "b": after the final comma start equals the size and the loop ends.
template <typename Append>
void SplitAtCommas(std::string_view text, Append append) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            append(text.substr(start));
            return;
        }
        append(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// The path with every '/' turned into '\' (never inside a GBK character).
std::string WithBackslashes(std::string_view path) {
    std::string out(path);
    ForEachCharacter(path, [&](size_t i, bool single) {
        if (single && out[i] == '/') out[i] = '\\';
    });
    return out;
}

}  // namespace

std::string GetProgramDir() {
    // The native folder is UTF-8 with '/'; '/' never occurs inside a GBK
    // character, so every one of them is a separator.
    std::string dir = platform::Utf8ToGbk(platform::ProgramDir(), platform::Unmappable::Question);
    for (char& c : dir) {
        if (c == '/') c = '\\';
    }
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    return dir;
}

// No separator is added, since the program folder already ends with one.
std::string MakeProgramPath(std::string_view relativeName) { return GetProgramDir() + std::string(relativeName); }

std::optional<std::string> ReadWholeFile(std::string_view path) {
    if (path.empty()) return std::nullopt;
    const std::string systemPath = WithBackslashes(path);
    std::string contents;
    bool ok = false;
    if (std::FILE* f = std::fopen(ToNative(systemPath).c_str(), "rb")) {
        char chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) contents.append(chunk, got);
        // fread returns 0 both at the end and on an error, and ferror tells them apart. After an
        // error the part already read is dropped; an empty file is a success with an empty string.
        ok = std::ferror(f) == 0;
        std::fclose(f);
    }
    if (!ok) {
        WriteGameLog("文件%s 打开失败!", systemPath.c_str());
        return std::nullopt;
    }
    return contents;
}

bool WriteWholeFile(std::string_view path, const void* data, size_t length) {
    if (path.empty() || (data == nullptr && length != 0)) return false;
    std::FILE* f = std::fopen(ToNative(path).c_str(), "wb");
    if (f == nullptr) return false;
    // A zero length skips fwrite, because data may be null then; the file is still created empty.
    const bool written = length == 0 || std::fwrite(data, 1, length, f) == length;
    // Buffered data may reach the disk only on closing, so a failure can first show here. The file
    // is closed even when the write failed.
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}

void LowerAscii(std::string& text) {
    ForEachCharacter(text, [&](size_t i, bool single) {
        // GBK trail bytes can fall in the range of A to Z, and changing one would turn it into
        // another character.
        if (single && text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
    });
}

std::string GetFileExt(std::string_view path) {
    // The dot is sought in the name alone, so "a.b\c" has no extension.
    const std::string_view name = FileNamePart(path);
    const size_t dot = ExtensionDot(name);
    if (dot == std::string_view::npos) return std::string();
    std::string ext(name.substr(dot));
    LowerAscii(ext);
    return ext;
}

std::string GetFileTitle(std::string_view path) {
    const std::string_view name = FileNamePart(path);
    // Without a dot the position is npos, and substr then returns the whole name.
    return std::string(name.substr(0, ExtensionDot(name)));
}

std::string GetFileNameLowerExt(std::string_view path) { return GetFileTitle(path) + GetFileExt(path); }

bool FileExists(std::string_view path) {
    if (path.empty()) return false;
    std::error_code ec;
    // With the error_code overload a failed query reads as false instead of throwing.
    return std::filesystem::exists(ToNative(path), ec);
}

bool ProgramFileExists(std::string_view relativeName) { return FileExists(MakeProgramPath(relativeName)); }

bool CreateDirectoryChain(std::string_view path, MissingFolder missing) {
    // One separator where there were several; '/' counts as '\'.
    std::string clean;
    // "C:\a//b\" becomes "C:\a\b\" with the ends 2, 4 and 6, so the loop below visits "C:", "C:\a"
    // and "C:\a\b".
    std::vector<size_t> levelEnds;  // end of each folder level in `clean`
    bool afterSeparator = false;
    ForEachCharacter(path, [&](size_t i, bool single) {
        if (single && IsSeparator(path[i])) {
            if (afterSeparator) return;
            // A leading separator closes no level, so "\a" counts as one.
            if (!clean.empty()) levelEnds.push_back(clean.size());
            clean += '\\';
            afterSeparator = true;
            return;
        }
        afterSeparator = false;
        clean += path[i];
        if (!single) clean += path[i + 1];
    });
    if (!clean.empty() && !afterSeparator) levelEnds.push_back(clean.size());
    if (levelEnds.size() < 2) return true;
    // Parents come first, since create_directory makes one level and needs the parent to exist.
    for (size_t end : levelEnds) {
        const std::string folder = clean.substr(0, end);
        std::error_code ec;
        const std::string native = ToNative(folder);
        if (std::filesystem::is_directory(native, ec)) continue;
        if (missing == MissingFolder::Report) return false;
        if (!std::filesystem::create_directory(native, ec) || ec) {
            platform::ShowMessageBox("Build   Directory" + folder + "   Fail!", platform::ProgramFileName(),
                                     platform::MB_OK);
            return false;
        }
    }
    return true;
}

std::string CopyCString(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

int StringToInt(const char* text) {
    if (text == nullptr) return 0;
    const long value = std::strtol(text, nullptr, 10);
    // Matters where long has 64 bits: 3000000000 parses whole and is cut to INT_MAX here. With a
    // 32-bit long, strtol has already saturated.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// The whole text must match: "true" or "TRUE " goes on to StringToInt, finds no digits and gives
// 0.
int StringToBoolOrInt(const char* text) {
    if (text == nullptr) return 0;
    const std::string_view t(text);
    if (t == "TRUE") return 1;
    if (t == "FALSE") return 0;
    return StringToInt(text);
}

std::string StripQuotes(std::string_view text) {
    const size_t first = text.find('"');
    const size_t last = text.rfind('"');
    // first == last means a single quote. Quotes in between stay: "a" "b" gives a" "b.
    if (first == std::string_view::npos || first == last) return std::string(text);
    return std::string(text.substr(first + 1, last - first - 1));
}

size_t SplitCommaList(std::string_view text, std::vector<std::string>& list) {
    SplitAtCommas(text, [&](std::string_view piece) { list.emplace_back(piece); });
    // Entries that were in the list before the call are counted too.
    return list.size();
}

size_t ParseCommaRecords(std::string_view text, std::vector<ParsedText>& list) {
    SplitAtCommas(text, [&](std::string_view piece) { list.push_back(ParsedText{std::string(piece), 5, 0}); });
    return list.size();
}
