#pragma once
// The engine's two logs, both in the program folder and opened per line:
// the daily log "Game<yyyymmdd>.log" (shared with the Kpl daily log) and the
// run log "GameRun.log", recreated at every start. Times are local. Also the
// error box for a failed system call and the duration text of the replays.
// Neither log locks: the engine writes them from its own thread.
#include <cstdint>
#include <string>

// Appends "yyyy/mm/dd     hh:mm:ss      text\r\n" to the daily log.
void WriteGameLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Recreates "GameRun.log" with the line "yyyy/mm/dd     hh:mm:ss     GameCore Start\r\n".
void StartRunLog();

// Appends "yyyy/mm/dd     hh:mm:ss     text\r\n" to "GameRun.log".
void WriteRunLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Shows "<operation> 由于以下错误而失败: <system text of errno>" in an error box.
void ShowLastErrorBox(const char* operation);

// "mm:ss" with total minutes up to one hour (3600000 ms is "60:00"),
// "hh:mm:ss" above it.
std::string FormatDuration(uint32_t milliseconds);
