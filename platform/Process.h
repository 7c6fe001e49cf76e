#pragma once
// Starting a program file named by a setting, in place of CreateProcess.
// Only an existing regular file with the execute bit, named by an absolute
// path, is started, with the argument list {path}: no shell, no arguments, its
// standard streams on /dev/null, reaped in the background
// (WaitForSpawnedPrograms, platform/Spawn.h). Any thread may call these.
#include <string>
#include <string_view>

namespace platform {

enum class ProgramVerdict {
    Started,
    Empty,
    NotAbsolute,  // a relative path would depend on the current folder
    ControlByte,
    Missing,        // nothing of that name
    NotAFile,       // a folder, device, socket or pipe
    NotExecutable,  // the execute bit is not set for this user
    SpawnFailed,
};

const char* ProgramVerdictName(ProgramVerdict verdict);

// Checks the native path and starts the program.
[[nodiscard]] ProgramVerdict StartProgramFile(const std::string& nativePath);

// "program not started (<reason>): <path>", control bytes and backslashes of
// the path as \xNN, cut to at most 200 bytes: one log line.
std::string ProgramRefusalLine(ProgramVerdict verdict, std::string_view path);

}  // namespace platform
