#pragma once
// Ini files read and written the way the Windows profile functions do it.
//
//   [Section]        names of sections and keys match without regard to the
//   key = value      case of ASCII letters (GBK characters match byte for
//   ; comment        byte); blanks around names and values are dropped, and
//                    so is one pair of quotes ('...' or "...") around a value.
//
// The first section of a name is the one that counts, and within it the first
// key of a name. Lines end in CR LF or LF. Lines before the first section and
// lines with no '=' hold no keys. Inline comments are not recognised: in
// "a=1 ; x" the value is "1 ; x". `path` is always a native path.
//
// Reads go to the file each time (no cache). Writes change only the lines they
// concern and replace the file through a temporary file renamed over it, so a
// crash leaves the old file or the new one, never a part. Any thread may call
// these; writes within the process are serialised.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The value of the key, or `defaultValue` (null is "", trailing blanks dropped)
// when the file, the section or the key is missing. A null section or key
// (listing names) is not supported and gives the default.
std::string GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                    const std::string& path);

// The value of the key as an integer: an optional sign, then decimal digits or
// "0x" and hex digits, up to the first other character; no digits at all give
// 0. A missing or empty value gives `defaultValue`. Wraps modulo 2^32.
int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const std::string& path);

// value null deletes the key; key null deletes the section. Returns false when
// the file cannot be written, and when a name or value would not read back
// (a line break anywhere, '=' in a key, ']' in a section, a key starting with
// ';' or '['). A missing file is created; deleting what is not there succeeds
// without touching the file. A null section with a null key and value does
// nothing and succeeds (there is no cache to flush); otherwise it fails.
[[nodiscard]] bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                                             const std::string& path);

// The same over a file's whole contents in memory. Requested names are
// trimmed like the names in the file.
// The value text as read (trimmed, quotes dropped), or nullopt when missing.
std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section, std::string_view key);
// The integer rule of GetPrivateProfileInt for a value that is present.
int ParseProfileInt(std::string_view value);
// The contents after the write (`section` must not be null), or nullopt when
// the write is refused for a name or value that would not read back.
std::optional<std::string> EditProfileText(std::string_view text, const char* section, const char* key,
                                           const char* value);

}  // namespace platform
