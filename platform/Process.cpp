/*
 * Checks a program path step by step, starts the program detached, and words a refusal as one
 * bounded log line. StartProgramFile returns at the first check that fails, and the checks of the
 * text come before the file system is touched. ProgramRefusalLine turns such a verdict into words.
 */
#include "platform/Process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/Spawn.h"

namespace platform {
namespace {

constexpr size_t kMaxLineBytes = 200;

// Unsigned, because bytes from 0x80 up would be negative as signed char and count as below 0x20.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

const char* ProgramVerdictName(ProgramVerdict verdict) {
    switch (verdict) {
        case ProgramVerdict::Started: return "started";
        case ProgramVerdict::Empty: return "empty path";
        case ProgramVerdict::NotAbsolute: return "not an absolute path";
        case ProgramVerdict::ControlByte: return "control byte";
        case ProgramVerdict::Missing: return "no such file";
        case ProgramVerdict::NotAFile: return "not a regular file";
        case ProgramVerdict::NotExecutable: return "not executable";
        case ProgramVerdict::SpawnFailed: return "start failed";
    }
    return "?";
}

ProgramVerdict StartProgramFile(const std::string& nativePath) {
    if (nativePath.empty()) return ProgramVerdict::Empty;
    for (char c : nativePath) {
        if (IsControl(static_cast<unsigned char>(c))) return ProgramVerdict::ControlByte;
    }
    if (nativePath.front() != '/') return ProgramVerdict::NotAbsolute;
    struct stat info {};
    if (stat(nativePath.c_str(), &info) != 0) return ProgramVerdict::Missing;
    // Folders usually carry the execute bit too, so the access check alone would let them through.
    if (!S_ISREG(info.st_mode)) return ProgramVerdict::NotAFile;
    if (access(nativePath.c_str(), X_OK) != 0) return ProgramVerdict::NotExecutable;
    if (SpawnDetached({nativePath}, SpawnLookup::ExactPath) != 0) return ProgramVerdict::SpawnFailed;
    return ProgramVerdict::Started;
}

std::string ProgramRefusalLine(ProgramVerdict verdict, std::string_view path) {
    std::string line = "program not started (";
    line += ProgramVerdictName(verdict);
    line += "): ";
    for (char c : path) {
        const auto b = static_cast<unsigned char>(c);
        char piece[8] = {c, 0};
        // With the backslash escaped as well, a real newline (\x0A) cannot be confused with those
        // four characters in a name, which come out as \x5Cx0A.
        if (IsControl(b) || c == '\\') std::snprintf(piece, sizeof piece, "\\x%02X", b);
        const std::string_view text(piece);
        // An escape goes in whole or not at all: at 197 bytes it would make 201, so the line ends
        // there.
        if (line.size() + text.size() > kMaxLineBytes) break;
        line += text;
    }
    return line;
}

}  // namespace platform
