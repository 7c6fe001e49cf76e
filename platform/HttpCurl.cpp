/*
 * Runs one blocking libcurl transfer per call and reduces its outcome to a TransferResult. HttpGet
 * and FtpUpload both check the URL's scheme, take a prepared handle from NewHandle, add their own
 * options and perform the transfer. During a download libcurl passes the body to OnGetData, which
 * shares a GetState on HttpGet's stack: it counts bytes there and notes why it stopped, which the
 * curl code alone does not tell.
 */
#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/Http.h"

namespace platform {
namespace {

// call_once makes a second thread wait until the first has finished the setup, so no handle is
// created on a half-initialised library.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

CurlHandle NewHandle(long connectTimeoutMs, long totalTimeoutMs) {
    GlobalInit();
    CurlHandle handle(curl_easy_init());
    if (handle == nullptr) return handle;
    // Without this libcurl may use SIGALRM to time out name lookups, which goes wrong in a program
    // with several threads.
    curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT_MS, totalTimeoutMs);
    return handle;
}

struct GetState {
    const BodySink* sink;
    size_t maxBytes;
    size_t received = 0;
    bool isTooLarge = false;
    bool isAborted = false;
};

// Keeps received at or below maxBytes, so the subtraction cannot wrap. With a cap of 65536 and
// 60000 bytes received, 5536 remain: a piece of 6000 is refused whole and the sink sees none of
// it. An empty sink accepts everything.
size_t OnGetData(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<GetState*>(user);
    const size_t bytes = size * count;
    if (bytes > state->maxBytes - state->received) {
        state->isTooLarge = true;
        return 0;  // anything but `bytes` stops the transfer
    }
    state->received += bytes;
    if (*state->sink && !(*state->sink)(data, bytes)) {
        state->isAborted = true;
        return 0;
    }
    return bytes;
}

// HttpError and Aborted do not come from here: HttpGet finds them itself. A redirect to a scheme
// outside the allowed list ends as RefusedScheme.
TransferResult FromCode(CURLcode code) {
    switch (code) {
        case CURLE_OK: return TransferResult::Ok;
        case CURLE_UNSUPPORTED_PROTOCOL: return TransferResult::RefusedScheme;
        case CURLE_OPERATION_TIMEDOUT: return TransferResult::TimedOut;
        case CURLE_FILESIZE_EXCEEDED: return TransferResult::TooLarge;
        default: return TransferResult::Failed;
    }
}

bool HasPrefixNoCase(const std::string& text, const char* prefix) {
    return curl_strnequal(text.c_str(), prefix, std::char_traits<char>::length(prefix)) != 0;
}

}  // namespace

const char* TransferResultName(TransferResult result) {
    switch (result) {
        case TransferResult::Ok: return "ok";
        case TransferResult::RefusedScheme: return "refused scheme";
        case TransferResult::TooLarge: return "too large";
        case TransferResult::HttpError: return "http error";
        case TransferResult::Aborted: return "aborted";
        case TransferResult::TimedOut: return "timed out";
        case TransferResult::Failed: return "failed";
    }
    return "failed";
}

TransferResult HttpGet(const std::string& url, const HttpGetOptions& options, const BodySink& onBody) {
    if (!HasPrefixNoCase(url, "http://") && !HasPrefixNoCase(url, "https://")) return TransferResult::RefusedScheme;
    CurlHandle handle = NewHandle(options.connectTimeoutMs, options.totalTimeoutMs);
    if (handle == nullptr) return TransferResult::Failed;
    CURL* h = handle.get();
    GetState state{&onBody, options.maxBytes};
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 3L);
    // Stops early when the server declares a length over the cap; a body of undeclared length is
    // caught by OnGetData.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnGetData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);  // "//notify/..." reaches the server as written
    const CURLcode code = curl_easy_perform(h);
    // The flags are read before the code: a stop by the callback arrives as CURLE_WRITE_ERROR,
    // which FromCode would turn into Failed.
    if (state.isTooLarge) return TransferResult::TooLarge;
    if (state.isAborted) return TransferResult::Aborted;
    if (code != CURLE_OK) return FromCode(code);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // An error status still counts as a completed transfer for libcurl, so the body of a 404 page
    // has already gone to onBody.
    return status >= 400 ? TransferResult::HttpError : TransferResult::Ok;
}

TransferResult FtpUpload(const std::string& url, const std::string& localFile, const FtpUploadOptions& options) {
    if (!HasPrefixNoCase(url, "ftp://")) return TransferResult::RefusedScheme;
    // Declared before the handle, so a file that cannot be opened fails without a connection, and
    // the file closes only after the handle reading it is gone.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(localFile.c_str(), "rb"), std::fclose);
    if (file == nullptr) return TransferResult::Failed;
    CurlHandle handle = NewHandle(options.connectTimeoutMs, options.totalTimeoutMs);
    if (handle == nullptr) return TransferResult::Failed;
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READDATA, file.get());
    curl_easy_setopt(h, CURLOPT_FTPPORT, "-");  // active mode
    if (!options.user.empty() || !options.password.empty()) {
        // Credentials only inside TLS: without it the session ends before USER.
        curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options.caFile.c_str());
        curl_easy_setopt(h, CURLOPT_USERNAME, options.user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, options.password.c_str());
    }
    return FromCode(curl_easy_perform(h));
}

}  // namespace platform
