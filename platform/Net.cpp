/*
 * Turns host text into IPv4 addresses and remembers, per descriptor, when a socket connected or
 * that its connection ended. The connection table and the resolver hook are process-wide, each
 * behind its own mutex. Descriptor numbers are reused by the system, so ForgetSocket has to follow
 * a close, or the next socket with that number would inherit the old entry.
 */
#include "platform/Net.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/Clock.h"

namespace platform {
namespace {

struct ConnectTimes {
    std::mutex lock;
    std::map<int, int64_t> since;  // descriptor -> wall seconds when connected
};

// Marks a descriptor whose connection ended.
constexpr int64_t kDisconnected = INT64_MIN;

struct ResolveHook {
    std::mutex lock;
    std::function<bool(const std::string&)> unresolvable;
};

ResolveHook& Hook() {
    static ResolveHook* hook = new ResolveHook;
    return *hook;
}

ConnectTimes& Times() {
    static ConnectTimes* times = new ConnectTimes;  // sockets may close during exit
    return *times;
}

}  // namespace

bool ResolveIpv4(const std::string& host, uint32_t& addressNetworkOrder) {
    if (host.empty()) {
        addressNetworkOrder = htonl(INADDR_ANY);
        return true;
    }
    in_addr dotted{};
    if (inet_pton(AF_INET, host.c_str(), &dotted) == 1) {
        addressNetworkOrder = dotted.s_addr;
        return true;
    }
    {
        ResolveHook& h = Hook();
        // The hook runs under this lock, so it must not call SetUnresolvableHostHook. The lock is
        // released before getaddrinfo, which can block for long.
        std::lock_guard<std::mutex> guard(h.lock);
        if (h.unresolvable && h.unresolvable(host)) return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) return false;
    bool found = false;
    for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sin;
            std::memcpy(&sin, a->ai_addr, sizeof sin);
            addressNetworkOrder = sin.sin_addr.s_addr;
            found = true;
            break;
        }
    }
    freeaddrinfo(list);
    return found;
}

uint16_t HostToNetwork16(uint16_t value) { return htons(value); }
uint32_t HostToNetwork32(uint32_t value) { return htonl(value); }

// The system is asked first, so a descriptor without a peer gives -1 whatever the table holds.
int SocketConnectedSeconds(int fd) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (fd < 0 || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return -1;
    ConnectTimes& t = Times();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.since.find(fd);
    if (it == t.since.end()) return 0;
    if (it->second == kDisconnected) return -1;
    const int64_t age = UnixSeconds() - it->second;
    // The wall clock can be set back: noted at 1000 and read at 1060 gives 60, but read at 990
    // gives 0, not -10, since negative results mean not connected.
    return age < 0 ? 0 : static_cast<int>(age);
}

void NoteSocketConnected(int fd) {
    ConnectTimes& t = Times();
    std::lock_guard<std::mutex> guard(t.lock);
    t.since[fd] = UnixSeconds();
}

void ForgetSocket(int fd) {
    ConnectTimes& t = Times();
    std::lock_guard<std::mutex> guard(t.lock);
    t.since.erase(fd);
}

void NoteSocketDisconnected(int fd) {
    ConnectTimes& t = Times();
    std::lock_guard<std::mutex> guard(t.lock);
    t.since[fd] = kDisconnected;
}

void SetUnresolvableHostHook(std::function<bool(const std::string& host)> hook) {
    ResolveHook& h = Hook();
    std::lock_guard<std::mutex> guard(h.lock);
    h.unresolvable = std::move(hook);
}

}  // namespace platform
