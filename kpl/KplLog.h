#pragma once
// The process-wide diagnostic log: one printf-style call writes one stamped
// line ("2024/03/03  09:05:07  text\r\n", local time) appended to the daily
// file <program folder><prefix>YYYYMMDD.log. The file is opened and closed
// for every line, so other writers of the same file interleave whole lines.
// Any thread may log at any time, before KplLogInit and after KplLogClose
// too: the lock lives as long as the process.

// End each line with CR LF.
constexpr unsigned KPL_LOG_CRLF = 0x8;
// Append the line to the daily file.
constexpr unsigned KPL_LOG_FILE = 0x80000;

constexpr unsigned KPL_LOG_DEFAULT_FLAGS = 0x80008;
// Longest message kept; a longer one is cut.
constexpr int KPL_LOG_MAX_MESSAGE = 3999;

// Sets the file prefix (null: "KPLLog", at most 259 characters kept) and the
// flags (0: the default flags).
void KplLogInit(const char* prefix, unsigned flags);

void KplLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Stamps and writes one line of text as it stands.
void KplLogWriteLine(const char* text);

// Writes out anything pending. Logging may go on afterwards.
void KplLogClose();
