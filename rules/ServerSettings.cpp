#include "rules/ServerSettings.h"

#include "platform/FileNames.h"
#include "platform/Paths.h"
#include "platform/Profile.h"

std::string TrvkSettingsPath() { return platform::ProgramFile("TrVkSvr.ini"); }

std::string KickTimeSettingsPath() {
    const std::string name = platform::ProgramFileName().substr(0, 4);
    return platform::ProgramFile(name + "svr.ini");
}

int ReadKickTime() { return ReadSetting(KickTimeSettingsPath(), "SoloAlone", "KickTime", 120); }

int ReadTableSetting(const std::string& path, const char* section, int tableId, int defaultValue) {
    const std::string key = std::to_string(tableId);
    return platform::GetPrivateProfileInt(section, key.c_str(), defaultValue, path);
}

int ReadSetting(const std::string& path, const char* section, const char* key, int defaultValue) {
    return platform::GetPrivateProfileInt(section, key, defaultValue, path);
}

int SplitFields(char* text, char** fields, int most, char** rest) {
    if (rest) *rest = nullptr;
    if (!text || most <= 0) return 0;
    int count = 0;
    char* cursor = text;
    while (count < most) {
        fields[count++] = cursor;
        char* bar = cursor;
        while (*bar != '\0' && *bar != '|') ++bar;
        if (*bar == '\0') return count;
        *bar = '\0';
        cursor = bar + 1;
    }
    // The limit stopped the split: what follows the last bar is the rest.
    if (rest) *rest = cursor;
    return count;
}
