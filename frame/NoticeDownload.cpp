/*
 * Fetches a notice text over HTTP on a detached worker thread and hands it to the window's loop.
 * The worker streams the body into a uniquely named file, marks the job done and posts it through
 * the mailbox; the window then reads the file, deletes it and passes the text to the sub-system.
 * The job is shared by the window's list, the worker and the posted message, and its done flag
 * tells the reader that the file is complete.
 */
#include "frame/NoticeDownload.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/SceneObject.h"
#include "frame/GameApp.h"
#include "frame/MainWnd.h"
#include "frame/WindowMailbox.h"
#include "platform/SystemInfo.h"

namespace {

constexpr char kNoticePrefix[] = "<notify>";
constexpr size_t kPrefixBytes = sizeof kNoticePrefix - 1;

// Only the head's letters are folded to lower case, so the constant itself must stay lower case.
bool HasNoticePrefix(const std::string& head) {
    if (head.size() < kPrefixBytes) return false;
    for (size_t i = 0; i < kPrefixBytes; ++i) {
        char c = head[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kNoticePrefix[i]) return false;
    }
    return true;
}

class FileWriter {
public:
    // Without O_CREAT the file must exist already; CreateUniqueFile makes it first.
    explicit FileWriter(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW)) {}
    ~FileWriter() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An
    // unopened file fails here too, as its descriptor is -1.
    bool Write(const char* data, size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_;
};

}  // namespace

std::string NoticeUrl(const NoticeJob& job) { return "http://" + job.host + "/" + job.path; }

// O_EXCL makes the name check and the creation one step. For base "3_12.txt" and random 0x1a2b the
// name is "3_12.txt.00001a2b". A taken name gets another try, up to eight; other errors give an
// empty string.
std::string CreateUniqueFile(const std::string& base) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        uint32_t random = 0;
        if (!platform::RandomBytes(&random, sizeof random)) return {};
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", random);
        const std::string name = base + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

void NotifyDownloadThreadProc(std::shared_ptr<NoticeJob> job, std::string fileBase,
                              std::shared_ptr<WindowMailbox> mailbox, platform::HttpGetOptions options) {
    const std::string file = CreateUniqueFile(fileBase);
    if (file.empty()) return;
    job->localFile = file;
    bool isWritten = false;
    {
        FileWriter writer(file);
        std::string head;  // the first bytes, until the prefix can be checked
        bool isChecked = false;
        const platform::TransferResult result =
            platform::HttpGet(NoticeUrl(*job), options, [&](const char* data, size_t size) {
                // Nothing reaches the file before the prefix is checked. With chunks of 5 and 6
                // bytes the first is held back, then all 11 are checked and written together.
                if (isChecked) return writer.Write(data, size);
                head.append(data, size);
                if (head.size() < kPrefixBytes) return true;
                if (!HasNoticePrefix(head)) return false;
                isChecked = true;
                return writer.Write(head.data(), head.size());
            });
        // isChecked also rules out a successful transfer of fewer than 8 bytes.
        isWritten = writer.IsOpen() && result == platform::TransferResult::Ok && isChecked;
    }
    // Set before the post, since TakeNoticeText refuses a job that is not done.
    if (isWritten) job->done.store(1);
    const uintptr_t wparam = reinterpret_cast<uintptr_t>(job.get());
    const bool isPosted = isWritten && mailbox != nullptr &&
                          mailbox->Post(WM_NOTIFY_FILE_READY, wparam, 0,
                                        platform::MakePayload<std::shared_ptr<NoticeJob>>(job));
    // Once posted, the file is the receiver's to delete; otherwise it is removed here.
    if (!isPosted) ::unlink(file.c_str());
}

std::string TakeNoticeText(NoticeJob& job) {
    if (job.done.load() == 0 || job.reserved != 0 || job.localFile.empty()) return {};
    std::string text;
    {
        std::ifstream in(job.localFile, std::ios::binary);
        if (in) {
            char buffer[4096];
            // The last, short block sets the stream's fail state but is still counted by gcount,
            // so it is kept.
            while (text.size() <= kNoticeMaxBytes && in.read(buffer, sizeof buffer).gcount() > 0) {
                text.append(buffer, static_cast<size_t>(in.gcount()));
            }
        }
    }
    ::unlink(job.localFile.c_str());
    // A second call for the same job now returns an empty text.
    job.done.store(0);
    // An oversized text is dropped whole, not cut.
    if (text.size() > kNoticeMaxBytes) text.clear();
    return text;
}

// The window's side of the download.

void CGameFrameWnd::StartNotifyDownload() {
    CGameApp* app = GetGameApp();
    if (app == nullptr) return;
    auto job = std::make_shared<NoticeJob>();
    job->window = GetHandle();
    job->host = app->GetWebHost();
    char path[64];
    std::snprintf(path, sizeof path, "/notify/game/%d.txt", app->GetGameId());
    job->path = path;
    char base[64];
    std::snprintf(base, sizeof base, "%d_%d.txt", app->GetRoomValue(), app->GetGameId());
    // Listed before the move below empties the local pointer.
    noticeJobs_.push_back(job);
    std::thread(NotifyDownloadThreadProc, std::move(job), app->GetTempDir() + base, mailbox_, noticeOptions_).detach();
}

void CGameFrameWnd::OnNotifyFileReady(NoticeJob& job) {
    const std::string text = TakeNoticeText(job);
    if (text.empty()) return;
    CGameApp* app = GetGameApp();
    SceneObject* subSystem = app != nullptr ? app->GetSubSystem() : nullptr;
    if (subSystem != nullptr) {
        // The event carries a bare pointer into the local string, valid only until this function
        // returns.
        subSystem->OnEvent(EngineMessage(0, kNoticeTextEvent, reinterpret_cast<uintptr_t>(text.c_str()), 0));
    }
}

void CGameFrameWnd::OnBrowserDone() {
    if (CGameApp* app = GetGameApp()) app->ShowWaitText(nullptr, 0);
}
