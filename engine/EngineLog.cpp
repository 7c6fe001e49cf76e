/*
 * Appends stamped lines to two logs in the program folder, one named after the current day and one
 * with a fixed name that StartRunLog empties. Text passes through FormatArgs and StampedLine to
 * WriteLine, which opens and closes the file for a single line, so no handle stays open between
 * calls. A line whose file cannot be opened is dropped silently. The error box and the duration
 * text at the end are independent of the logs.
 */
#include "engine/EngineLog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <system_error>

#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

namespace {

// The text of a printf-style call, whatever its length: a long line is
// written whole rather than cut.
std::string FormatArgs(const char* format, va_list args) {
    char small[1024];
    va_list copy;
    // vsnprintf uses up the list it is given, so the measuring pass takes a copy and args stays
    // fresh for a second pass, needed from 1024 characters on.
    va_copy(copy, args);
    const int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0) return std::string();
    if (static_cast<size_t>(needed) < sizeof small) return std::string(small, static_cast<size_t>(needed));
    // One byte more than the text, for the terminator vsnprintf writes; the resize removes it
    // again.
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(needed));
    return text;
}

// blanksBeforeText: the daily log has six, the run log five.
std::string StampedLine(const std::string& text, int blanksBeforeText) {
    const platform::CalendarTime now = platform::LocalNow();
    char stamp[64];
    // The final %*s prints an empty string padded to blanksBeforeText, which yields that many
    // blanks.
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d     %02d:%02d:%02d%*s", now.year, now.month, now.day, now.hour,
                  now.minute, now.second, blanksBeforeText, "");
    return std::string(stamp) + text + "\r\n";
}

// Binary mode: the line ends in exactly CR LF.
void WriteLine(const std::string& path, const char* mode, const std::string& line) {
    if (std::FILE* f = std::fopen(path.c_str(), mode)) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

// Built anew for each line, so the first line after local midnight starts the next day's file.
std::string DailyLogPath() {
    const platform::CalendarTime now = platform::LocalNow();
    char name[32];
    std::snprintf(name, sizeof name, "Game%d%02d%02d.log", now.year, now.month, now.day);
    return platform::ProgramDir() + name;
}

std::string RunLogPath() { return platform::ProgramDir() + "GameRun.log"; }

}  // namespace

void WriteGameLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatArgs(format, args);
    va_end(args);
    WriteLine(DailyLogPath(), "ab", StampedLine(text, 6));
}

void StartRunLog() { WriteLine(RunLogPath(), "wb", StampedLine("GameCore Start", 5)); }

void WriteRunLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatArgs(format, args);
    va_end(args);
    WriteLine(RunLogPath(), "ab", StampedLine(text, 5));
}

void ShowLastErrorBox(const char* operation) {
    // Saved first, since the calls below may change errno. For the same reason the caller must
    // come here straight after the failed operation.
    const int error = errno;
    // The system's text is UTF-8 (ASCII in the C locale); the box takes GBK.
    const std::string systemText =
        platform::Utf8ToGbk(std::generic_category().message(error), platform::Unmappable::Question);
    std::string text = operation != nullptr ? operation : "";
    text += " 由于以下错误而失败: ";
    text += systemText;
    platform::ShowMessageBox(text, "错误", platform::MB_ICONERROR);
}

std::string FormatDuration(uint32_t milliseconds) {
    const uint32_t totalSeconds = milliseconds / 1000;
    char text[32];
    // Exactly one hour still takes the short form: 3600000 gives "60:00" and 3600001 gives
    // "01:00:00". Fractions of a second are cut off, so 1999 gives "00:01".
    if (milliseconds <= 3600000u) {
        std::snprintf(text, sizeof text, "%02u:%02u", totalSeconds / 60, totalSeconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", totalSeconds / 3600, totalSeconds / 60 % 60,
                      totalSeconds % 60);
    }
    return text;
}
