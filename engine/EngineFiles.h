#pragma once
// The program folder, whole-file reads and writes, file-name pieces and small
// text parsers shared by the engine and the layers above it.
//
// Paths here are the system's own: GBK bytes with '\' separators (a GBK trail
// byte may be 0x5C and is no separator). They become native names only when a
// file is opened, and names are matched case-insensitively on disk.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The program folder in the system's form, ending with '\'.
std::string GetProgramDir();
// The program folder followed by the relative name.
std::string MakeProgramPath(std::string_view relativeName);

// The whole file (its length is the string's size; a zero byte follows the
// data, as for every std::string). '/' counts as '\'. An empty path gives
// nothing; a file that cannot be opened or read gives nothing and a line in
// the daily log.
std::optional<std::string> ReadWholeFile(std::string_view path);
// Creates or truncates the file and writes the data; false when it cannot be
// opened or written whole.
[[nodiscard]] bool WriteWholeFile(std::string_view path, const void* data, size_t length);

// Lower-cases A to Z in place; a double-byte character is left unchanged.
void LowerAscii(std::string& text);
// The extension with its dot, lower-cased ("" when none).
std::string GetFileExt(std::string_view path);
// The file name without folder and extension.
std::string GetFileTitle(std::string_view path);
// The file name with its extension lower-cased.
std::string GetFileNameLowerExt(std::string_view path);

// Whether a file or folder of that name exists.
bool FileExists(std::string_view path);
bool ProgramFileExists(std::string_view relativeName);

// What CreateDirectoryChain does with a missing folder.
enum class MissingFolder {
    Report = 0,  // stop and return false
    Create = 1,  // create it (a failure shows a box and returns false)
};
// Checks each folder level of the path, from the first below the root to the
// whole path, doubled separators collapsed. True when every level exists at
// the end; a path of fewer than two levels is true at once.
bool CreateDirectoryChain(std::string_view path, MissingFolder missing);

// Text helpers.
std::string CopyCString(const char* text);  // null gives ""
int StringToInt(const char* text);          // atoi, saturating instead of overflowing
int StringToBoolOrInt(const char* text);    // "TRUE" 1, "FALSE" 0 (exact case), else StringToInt
// With at least two double quotes, the text between the first and the last;
// otherwise the text unchanged.
std::string StripQuotes(std::string_view text);

// Appends the pieces between commas; empty pieces between two commas count,
// an empty piece after a final comma does not. Returns the list's size.
size_t SplitCommaList(std::string_view text, std::vector<std::string>& list);

// One piece of a comma list as the rich text markup keeps it.
struct ParsedText {
    std::string text;
    uint8_t kind = 5;
    uint8_t flag = 0;
};
size_t ParseCommaRecords(std::string_view text, std::vector<ParsedText>& list);
