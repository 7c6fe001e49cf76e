#pragma once
// Reading a file that holds secrets: refused unless only its owner may read
// it. The mode is taken from the opened descriptor, so the file checked is
// the file read.
#include <string>

namespace platform {

enum class PrivateFileStatus {
    kOk,
    kMissing,           // no such file
    kReadableByOthers,  // group or others may read it
    kNotRegular,        // a folder, device or the like
    kUnreadable,        // it exists but cannot be opened or read
    kTooLarge,          // more than the 64 KiB a settings file needs
};

// A short English reason for a log line ("missing", "readable by group or others", ...).
const char* PrivateFileStatusText(PrivateFileStatus status);

// The whole contents into `contents` (emptied on any failure).
PrivateFileStatus ReadPrivateFile(const std::string& path, std::string& contents);

}  // namespace platform
