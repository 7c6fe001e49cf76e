#pragma once
// One file uploaded by FTP on a thread of its own (the match replays).
// Credentials travel only inside TLS: with a user name or a password set, a
// server that refuses AUTH TLS gets neither, nor any byte of the file. The
// remote name goes through the safe file-name function.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Http.h"

class WindowMailbox;

struct FtpUploadJob {
    uint32_t message = 0;  // posted with the job (wparam) and the result (lparam, 1 or 0)
    int done = 0;
    std::string server;  // "host" or "host:port"
    std::string remoteFolder;
    std::string remoteName;
    std::string localFile;
    platform::FtpUploadOptions options;  // user, password (never logged), CA file
};

// "ftp://<server>/<folder><name>"; empty for a server holding "/", "@" or blanks.
std::string FtpUploadUrl(const FtpUploadJob& job);

// Runs the upload; true when the file arrived.
bool FtpUpload(const FtpUploadJob& job);

// Starts the thread. With a mailbox the job's message goes there and the
// receiver frees the job with it; without one (or once it is closed) the
// thread frees the job.
void StartFtpUpload(std::unique_ptr<FtpUploadJob> job, std::shared_ptr<WindowMailbox> mailbox);
