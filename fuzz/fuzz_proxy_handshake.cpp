// The proxy handshake fed arbitrary replies: the first byte picks the proxy
// type, credentials and how the target is named, the second the chunk size
// of the replies; the handshake must never read past what it asked for, and
// must end in done, failed or wanting more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kpl/ProxySocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int type = 1 + data[0] % 4;
    const bool withCredentials = (data[0] & 0x10) != 0;
    const bool byName = (data[0] & 0x20) != 0;
    const size_t chunk = 1 + data[1] % 32;
    data += 2;
    size -= 2;

    ProxyTarget target{byName ? "game.example" : "", byName ? 0u : 0x0100007fu, 8080};
    CProxyHandshake h(type, target, withCredentials, "user", "password");
    std::string out;
    if (h.Begin(out) != CProxyHandshake::Status::kSend || out.empty()) std::abort();
    size_t pos = 0;
    while (pos < size) {
        const size_t want = h.Want();
        if (want == 0) break;
        size_t n = chunk < want ? chunk : want;
        if (n > size - pos) n = size - pos;
        const CProxyHandshake::Status s = h.Feed(data + pos, n, out);
        pos += n;
        if (s == CProxyHandshake::Status::kSend && out.empty()) std::abort();
        if (s == CProxyHandshake::Status::kFailed && (h.Error() < 2 || h.Error() > 6)) std::abort();
        if (s == CProxyHandshake::Status::kDone || s == CProxyHandshake::Status::kFailed) break;
    }
    return 0;
}
