/*
 * Loads a small file into a string, but only after the open descriptor has passed checks of type,
 * mode and size. The first check that fails settles the status and skips the reading. Every path
 * after a successful open meets at one close and one clear, so a caller never gets part of a file.
 */
#include "platform/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

constexpr off_t kMostBytes = 64 * 1024;

}  // namespace

const char* PrivateFileStatusText(PrivateFileStatus status) {
    switch (status) {
        case PrivateFileStatus::kOk: return "ok";
        case PrivateFileStatus::kMissing: return "missing";
        case PrivateFileStatus::kReadableByOthers: return "readable by group or others";
        case PrivateFileStatus::kNotRegular: return "not a regular file";
        case PrivateFileStatus::kUnreadable: return "cannot be read";
        case PrivateFileStatus::kTooLarge: return "too large";
    }
    return "?";
}

PrivateFileStatus ReadPrivateFile(const std::string& path, std::string& contents) {
    contents.clear();
    // O_NOCTTY keeps a terminal named by the path from becoming the controlling terminal before
    // the type check refuses it.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? PrivateFileStatus::kMissing : PrivateFileStatus::kUnreadable;
    struct stat st {};
    PrivateFileStatus status = PrivateFileStatus::kOk;
    if (fstat(fd, &st) != 0) {
        status = PrivateFileStatus::kUnreadable;
    } else if (!S_ISREG(st.st_mode)) {
        status = PrivateFileStatus::kNotRegular;
    } else if ((st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        // One read bit is enough: 0640 is refused, 0600 passes.
        status = PrivateFileStatus::kReadableByOthers;
    } else if (st.st_size > kMostBytes) {
        status = PrivateFileStatus::kTooLarge;
    } else {
        char chunk[4096];
        for (;;) {
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                status = PrivateFileStatus::kUnreadable;
                break;
            }
            if (n == 0) break;
            contents.append(chunk, static_cast<size_t>(n));
            // The file may grow after fstat, so the limit is checked again on the bytes really
            // read; exactly 65536 still pass.
            if (contents.size() > static_cast<size_t>(kMostBytes)) {
                status = PrivateFileStatus::kTooLarge;
                break;
            }
        }
    }
    close(fd);
    if (status != PrivateFileStatus::kOk) contents.clear();
    return status;
}

}  // namespace platform
