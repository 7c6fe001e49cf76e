/*
 * Builds an FTP address from a job, uploads the local file to it and, in the threaded form, hands
 * the finished job back through a mailbox.
 */
#include "frame/FtpUpload.h"

#include <thread>

#include "frame/PlatformUtils.h"
#include "frame/WindowMailbox.h"
#include "kpl/KplLog.h"

std::string FtpUploadUrl(const FtpUploadJob& job) {
    // An "@" or "/" here would shift which part of the address is read as the host, so such a
    // server gives an empty URL, which FtpUpload turns into false.
    if (job.server.empty() || job.server.find_first_of("/@ \t\r\n\\?#") != std::string::npos) return {};
    std::string folder = job.remoteFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return "ftp://" + job.server + "/" + folder + SafeFileNameComponent(job.remoteName);
}

bool FtpUpload(const FtpUploadJob& job) {
    const std::string url = FtpUploadUrl(job);
    if (url.empty()) return false;
    const platform::TransferResult result = platform::FtpUpload(url, job.localFile, job.options);
    if (result != platform::TransferResult::Ok) {
        // The server and the outcome only: never the user or the password.
        KplLog("replay upload to %s failed: %s", job.server.c_str(), platform::TransferResultName(result));
    }
    return result == platform::TransferResult::Ok;
}

void StartFtpUpload(std::unique_ptr<FtpUploadJob> job, std::shared_ptr<WindowMailbox> mailbox) {
    std::thread([job = std::move(job), mailbox = std::move(mailbox)]() mutable {
        const bool isUploaded = FtpUpload(*job);
        // Set after a failed upload too; the outcome travels separately, as lparam.
        job->done = 1;
        if (mailbox == nullptr || job->message == 0) return;
        const uint32_t message = job->message;
        auto payload = platform::MakePayload<FtpUploadJob>(std::move(*job));
        // The receiver gets the address of the payload's object, read before payload itself is
        // moved into Post.
        const uintptr_t wparam = reinterpret_cast<uintptr_t>(payload.get());
        (void)mailbox->Post(message, wparam, isUploaded ? 1 : 0, std::move(payload));
    }).detach();
}
