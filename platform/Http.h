#pragma once
// HTTP downloads and FTP uploads, in place of WinInet, on libcurl. Each call
// runs one transfer on the calling thread with a handle of its own, so job
// threads never share one.
//
// Downloads take http and https only, on the first request and on every
// redirect (at most 3), with connect and total time-outs and a size cap that
// the body callback counts. Uploads go in active mode; with a user name or a
// password the whole session must run over TLS (AUTH TLS), or nothing is sent.
//
// Thread rule: any thread (the first transfer sets libcurl up, once).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

enum class TransferResult {
    Ok,
    RefusedScheme,  // not http(s) (downloads) or ftp (uploads)
    TooLarge,       // the body passed the cap; the transfer was stopped
    HttpError,      // a status of 400 or above
    Aborted,        // the body callback asked to stop
    TimedOut,
    Failed,         // anything else: no connection, a refused TLS, a bad file
};

const char* TransferResultName(TransferResult result);

struct HttpGetOptions {
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 15000;
    size_t maxBytes = 64 * 1024;
};

// The body in pieces as it comes; a false return stops the transfer (Aborted).
using BodySink = std::function<bool(const char* data, size_t size)>;

[[nodiscard]] TransferResult HttpGet(const std::string& url, const HttpGetOptions& options, const BodySink& onBody);

struct FtpUploadOptions {
    std::string user;      // empty: anonymous
    std::string password;  // never logged
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 60000;
    // A CA bundle to verify the server's certificate with (empty: the system's).
    std::string caFile;
};

// The local file stored at `url` ("ftp://host[:port]/path").
[[nodiscard]] TransferResult FtpUpload(const std::string& url, const std::string& localFile,
                                       const FtpUploadOptions& options);

}  // namespace platform
