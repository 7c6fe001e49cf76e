// Pages in the browser and signed addresses.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "frame/GameApp.h"
#include "frame/MainWnd.h"
#include "frame/WebView.h"
#include "frame/WindowMailbox.h"
#include "kpl/KplLog.h"
#include "platform/LinkOpener.h"
#include "platform/Profile.h"

namespace {

constexpr int kOpenWaitSeconds = 15;
constexpr size_t kOpenWaitAddressBytes = 32;

// The page-opening threads still running, so that tests and the end of the
// program can wait for them.
struct OpenUrlThreads {
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;  // guarded by mutex
};

OpenUrlThreads& Threads() {
    static OpenUrlThreads* threads = new OpenUrlThreads;  // outlives every detached thread
    return *threads;
}

// The page-opening job; the main window frees it with WM_BROWSER_DONE.
struct PageOpenJob {
    uint32_t window = 0;
    std::string url;  // possibly signed: never logged
};

// The thread owns the job until the mailbox takes it; with no mailbox, the unique_ptr frees it
// here. The running count drops last, so a waiter that sees zero knows the posting is over.
void OpenUrlThreadProc(std::unique_ptr<PageOpenJob> job, std::string logTarget,
                       std::shared_ptr<WindowMailbox> mailbox) {
    // A refusal is logged with the address as it was before signing.
    (void)platform::OpenLinkTarget(job->url, [&logTarget](const std::string&) {
        KplLog("%s", platform::LinkRefusalLine(platform::CheckLinkTarget(logTarget).verdict, logTarget).c_str());
    });
    if (mailbox != nullptr) {
        auto payload = platform::MakePayload<PageOpenJob>(std::move(*job));
        // The address is read before the move: the order of evaluating a call's arguments isn't
        // fixed, so reading it inside Post could give null.
        const uintptr_t wparam = reinterpret_cast<uintptr_t>(payload.get());
        (void)mailbox->Post(WM_BROWSER_DONE, wparam, 0, std::move(payload));
    }
    OpenUrlThreads& threads = Threads();
    std::lock_guard<std::mutex> lock(threads.mutex);
    --threads.running;
    threads.done.notify_all();
}

}  // namespace

// An earlier '?' decides how the query is joined: page.htm gains ?uid=7, while page.htm?a=1 gains
// &uid=7.
std::string CGameApp::AppendUrlQuery(const std::string& url, const std::string& query) {
    if (query.empty()) return url;
    return url + (url.find('?') == std::string::npos ? "?" : "&") + query;
}

bool CGameApp::IsUrlAllowed(const std::string& url) {
    // The key is loaded at the first check. A failed attempt is remembered, so later checks go on
    // with what Bytes() holds and don't try again.
    if (!webDomainKey_.IsLoaded() && !isWebKeyTried_) {
        isWebKeyTried_ = true;
        (void)webDomainKey_.LoadEntry({}, "WEB", "DomainKey");
    }
    return IsUrlInAllowedHostFile(url, GetAdvertDomainFile(), webDomainKey_.Bytes());
}

std::string CGameApp::BuildSignedUrl(const std::string& url, bool isSigned) {
    // The signature would reach whoever runs the host: only the listed
    // platform hosts get it.
    if (!isSigned || !IsUrlAllowed(url)) return url;
    // This follows the host check, so an unlisted address costs no lobby request. signSource_,
    // when set, replaces that request.
    const std::string signature = signSource_ ? signSource_() : RequestLobbySign();
    char query[128];
    std::snprintf(query, sizeof query, "uid=%d&sign=%s", userId_, signature.c_str());
    return AppendUrlQuery(url, query);
}

void CGameApp::BuildSignedUrl(const char* url, std::string& signedUrl) {
    signedUrl = BuildSignedUrl(std::string(url != nullptr ? url : ""), true);
}

void CGameApp::OpenUrl(const std::string& url, bool isSigned) {
    char text[96];
    std::snprintf(text, sizeof text, "正在打开%s...", CutAtCharBoundary(url, kOpenWaitAddressBytes).c_str());
    ShowWaitTextFor(text, kOpenWaitSeconds);
    auto job = std::make_unique<PageOpenJob>();
    job->window = GetGameWnd();
    // Signing runs on the calling thread; the new thread gets the plain url separately, for its
    // log line.
    job->url = BuildSignedUrl(url, isSigned);
    std::shared_ptr<WindowMailbox> mailbox = GetFrameWnd() != nullptr ? GetFrameWnd()->Mailbox() : nullptr;
    {
        OpenUrlThreads& threads = Threads();
        std::lock_guard<std::mutex> lock(threads.mutex);
        // Counted before the thread exists: if the thread counted itself, WaitForOpenUrlJobs could
        // see zero between the launch and its first step.
        ++threads.running;
    }
    std::thread(OpenUrlThreadProc, std::move(job), url, std::move(mailbox)).detach();
}

// True as soon as no page-opening thread is left, false if some still run after timeoutMs. Each
// wake-up tests the count again, so one thread of several finishing doesn't end the wait.
bool CGameApp::WaitForOpenUrlJobs(int timeoutMs) {
    OpenUrlThreads& threads = Threads();
    std::unique_lock<std::mutex> lock(threads.mutex);
    return threads.done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return threads.running == 0; });
}

std::string CGameApp::GetAdvertUrl() const {
    std::string url = platform::GetPrivateProfileString("ADVERT", "WWW3", "", GetAppIniPath());
    TrimSpaces(url);
    if (!url.empty()) return url;
    char text[160];
    // The precision stops the read after 63 bytes even if advertHost has no NUL; the longest
    // result, 103 characters, fits the buffer.
    std::snprintf(text, sizeof text, "http://%.63s/advert/window/%d/zx.htm", roomInfo_.advertHost, gameId_);
    return text;
}

std::string CGameApp::GetPayUrl() const {
    std::string url = platform::GetPrivateProfileString("ADVERT", "Pay", "", GetAppIniPath());
    TrimSpaces(url);
    return url;
}

std::string CGameApp::GetWebHost() const {
    // strnlen stops at the array's end, so a host name that fills the field without a NUL is taken
    // whole.
    return std::string(roomInfo_.noticeHost, strnlen(roomInfo_.noticeHost, sizeof roomInfo_.noticeHost));
}
