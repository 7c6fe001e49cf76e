#include "kpl/KplLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/Clock.h"
#include "platform/Paths.h"

namespace {

constexpr size_t kMaxPrefix = 259;

struct LogState {
    std::mutex lock;
    std::string prefix = "KPLLog";
    unsigned flags = KPL_LOG_DEFAULT_FLAGS;
};

// Never destroyed: threads may still log while static objects are torn down.
LogState& State() {
    static LogState* state = new LogState;
    return *state;
}

}  // namespace

void KplLogInit(const char* prefix, unsigned flags) {
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.prefix = prefix ? std::string(prefix).substr(0, kMaxPrefix) : std::string("KPLLog");
    s.flags = flags ? flags : KPL_LOG_DEFAULT_FLAGS;
}

void KplLog(const char* format, ...) {
    char message[KPL_LOG_MAX_MESSAGE + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);  // cuts at 3999
    va_end(args);
    KplLogWriteLine(message);
}

void KplLogWriteLine(const char* text) {
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // One reading gives both the stamps and the file's date.
    const platform::CalendarTime now = platform::LocalNow();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d  %02d:%02d:%02d  ", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    std::string line = stamp;
    if (text) line.append(text, strnlen(text, KPL_LOG_MAX_MESSAGE));
    if (s.flags & KPL_LOG_CRLF) line += "\r\n";
    if (!(s.flags & KPL_LOG_FILE)) return;

    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", now.year, now.month, now.day);
    const std::string path = platform::ProgramDir() + s.prefix + date + ".log";
    // Binary mode: the line's own CR LF is written exactly, nothing added.
    if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

void KplLogClose() {
    // Every line is written and closed as it is logged; taking the lock waits
    // for a line in progress on another thread.
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
}
