#pragma once
// The server settings files next to the program, read with the profile
// functions (never written): "TrVkSvr.ini" with the game's waits and levels,
// keyed per table by the table id in decimal, and the four-letter "svr.ini"
// named after the program with the kick time.
#include <string>

// The game's settings file in the program folder.
std::string TrvkSettingsPath();
// The program folder, at most four characters of the program's file name,
// then "svr.ini".
std::string KickTimeSettingsPath();
// [SoloAlone] KickTime of the four-letter file, default 120.
int ReadKickTime();

// A settings file read once for the several values one step asks of it (a
// deal asks for seven): the integer rule of the profile functions over its
// text. A missing or unreadable file answers every default.
class SettingsFile {
public:
    explicit SettingsFile(const std::string& path);
    // The integer entry of a section whose key is the table id in decimal.
    int TableValue(const char* section, int tableId, int defaultValue) const;
    // A plain integer entry.
    int Value(const char* section, const char* key, int defaultValue) const;

private:
    std::string text_;
};

// One value, the file read for it.
int ReadSetting(const std::string& path, const char* section, const char* key, int defaultValue);

// Splits text in place at each '|': every field start goes into fields and
// the bar ending a field becomes a NUL. Stops at the end of the text or after
// `most` fields; *rest is then the text after the last bar consumed when the
// limit stopped it, else null. A null text gives 0.
int SplitFields(char* text, char** fields, int most, char** rest);
