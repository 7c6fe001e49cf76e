#pragma once
// The room's notice, fetched over HTTP on a thread of its own and shown in
// the side panel (event 80000072) once the main window hears it is ready.
//
// A job is shared by its thread and the window's job list, so either may go
// first. Each job writes a file of its own (the room's name for it plus a
// unique suffix, created exclusively) that is deleted once read, or at once
// when the download fails. A page is taken only when it begins with
// "<notify>" (any case) and is at most kNoticeMaxBytes long.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Http.h"

class WindowMailbox;

inline constexpr size_t kNoticeMaxBytes = 64 * 1024;
inline constexpr uint32_t kNoticeTextEvent = 80000072;

struct NoticeJob {
    uint32_t window = 0;
    int reserved = 0;  // a job whose word is not 0 is not shown
    std::atomic<int> done{0};
    std::string host;       // the room's notice host ("name" or "name:port")
    std::string path;       // "/notify/game/<id>.txt"
    std::string localFile;  // the file the thread made; empty until then
};

// "http://<host>/<path>", the path's own "/" kept after the format's.
std::string NoticeUrl(const NoticeJob& job);

// Creates `base` plus a unique suffix exclusively (0600); the name, or empty.
std::string CreateUniqueFile(const std::string& base);

// The download of one job: the body into its own file, the done flag set for
// a whole notice page, then WM_NOTIFY_FILE_READY through the mailbox while
// the window lives. A failed job's file is deleted here.
void NotifyDownloadThreadProc(std::shared_ptr<NoticeJob> job, std::string fileBase,
                              std::shared_ptr<WindowMailbox> mailbox, platform::HttpGetOptions options);

// The text of a done job's file, which is deleted; empty for a job not done
// or marked, or a file that cannot be read.
std::string TakeNoticeText(NoticeJob& job);
