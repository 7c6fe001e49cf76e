/*
 * Reads integer settings from profile files and splits bar-separated text. A SettingsFile loads
 * the whole file once, and its lookups then search that text, so later changes on disk are not
 * seen. ReadSetting builds a new one for each call and so reads the file anew.
 */
#include "rules/ServerSettings.h"

#include <cstdio>
#include <optional>

#include "platform/FileNames.h"
#include "platform/Paths.h"
#include "platform/Profile.h"

std::string TrvkSettingsPath() { return platform::ProgramFile("TrVkSvr.ini"); }

std::string KickTimeSettingsPath() {
    const std::string name = platform::ProgramFileName().substr(0, 4);
    return platform::ProgramFile(name + "svr.ini");
}

int ReadKickTime() { return ReadSetting(KickTimeSettingsPath(), "SoloAlone", "KickTime", 120); }

SettingsFile::SettingsFile(const std::string& path) {
    // An empty path or a failed open leaves the text empty.
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!file) return;
    char buffer[8192];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) text_.append(buffer, n);
    // A file that fails part way is as unreadable as one that will not open.
    if (std::ferror(file)) text_.clear();
    std::fclose(file);
}

int SettingsFile::TableValue(const char* section, int tableId, int defaultValue) const {
    return Value(section, std::to_string(tableId).c_str(), defaultValue);
}

int SettingsFile::Value(const char* section, const char* key, int defaultValue) const {
    if (section == nullptr || key == nullptr) return defaultValue;
    const std::optional<std::string> value = platform::FindProfileValue(text_, section, key);
    // An empty value counts as missing, as GetPrivateProfileInt has it.
    if (!value || value->empty()) return defaultValue;
    // Once a non-empty value is found the default no longer applies, even if the text is not a
    // number.
    return platform::ParseProfileInt(*value);
}

int ReadSetting(const std::string& path, const char* section, const char* key, int defaultValue) {
    return SettingsFile(path).Value(section, key, defaultValue);
}

// With most = 2, "a|b|c" gives the fields "a" and "b" and rest "c"; "a|b" gives the same two
// fields but a null rest. Empty text yields one empty field. The fields point into the text, so it
// must outlive them.
int SplitFields(char* text, char** fields, int most, char** rest) {
    if (rest) *rest = nullptr;
    if (!text || most <= 0) return 0;
    int count = 0;
    char* cursor = text;
    while (count < most) {
        fields[count++] = cursor;
        char* bar = cursor;
        while (*bar != '\0' && *bar != '|') ++bar;
        // The text ended before the limit was passed, so rest stays null.
        if (*bar == '\0') return count;
        *bar = '\0';
        cursor = bar + 1;
    }
    // The limit stopped the split: what follows the last bar is the rest.
    if (rest) *rest = cursor;
    return count;
}
