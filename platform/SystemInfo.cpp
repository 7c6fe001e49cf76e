/*
 * Reads random bytes, the kernel release and the Ethernet addresses from Linux. The system calls
 * stay in the outer functions, which turn their results into plain values; choosing the addresses
 * and parsing the release happen in the detail functions, which touch no system state and so can
 * run on made-up input.
 */
#include "platform/SystemInfo.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/utsname.h>

namespace platform {

// Ties the header's own constant to the system's value, so the header need not include the system
// one and a mismatch stops the build.
static_assert(detail::kHardwareTypeEthernet == ARPHRD_ETHER);

bool RandomBytes(void* out, size_t n) {
    // Zero bytes succeed even with a null buffer; only a real request needs one.
    if (n == 0) return true;
    if (out == nullptr) return false;
    auto* p = static_cast<uint8_t*>(out);
    size_t filled = 0;
    while (filled < n) {
        // A large request may come back short, and a signal can interrupt one
        // still waiting for the pool to be seeded at boot: ask for the rest.
        ssize_t got = getrandom(p + filled, n - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}

bool GetOsVersion(OsVersion& out) {
    out = OsVersion{};
    utsname name{};
    if (uname(&name) != 0) return false;
    out.sysname = name.sysname;
    out.release = name.release;
    // Both texts are stored before the parse, so they survive a release that yields no number.
    return detail::ParseKernelRelease(out.release, out.major, out.minor, out.patch);
}

int EthernetMacAddresses(uint8_t* out, size_t capacityBytes) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return -1;
    std::vector<detail::AdapterEntry> entries;
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        // An interface can appear several times, once per address family, or without an address;
        // only the link-layer entry carries the hardware address.
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_PACKET) continue;
        sockaddr_ll link{};
        std::memcpy(&link, a->ifa_addr, sizeof link);
        detail::AdapterEntry e;
        e.name = a->ifa_name ? a->ifa_name : "";
        e.hardwareType = link.sll_hatype;
        e.isLoopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        e.index = link.sll_ifindex;
        // The length the kernel reports may exceed the array in sockaddr_ll, so it is capped to
        // keep the copy inside it. An address cut this way is still longer than 6 bytes, and
        // CopyEthernetMacs drops it.
        size_t length = link.sll_halen < sizeof link.sll_addr ? link.sll_halen : sizeof link.sll_addr;
        e.address.assign(link.sll_addr, link.sll_addr + length);
        entries.push_back(std::move(e));
    }
    freeifaddrs(list);
    return detail::CopyEthernetMacs(entries, out, capacityBytes);
}

namespace detail {

int CopyEthernetMacs(std::span<const AdapterEntry> entries, uint8_t* out, size_t capacityBytes) {
    // Without a buffer there is no room, so the loop stops at the first suitable address and the
    // result is 0, not an error.
    if (out == nullptr) capacityBytes = 0;
    // The system's list order can change between boots; the interface index
    // does not, so the machine's identifier stays the same.
    std::vector<const AdapterEntry*> ordered;
    for (const AdapterEntry& e : entries) ordered.push_back(&e);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const AdapterEntry* a, const AdapterEntry* b) { return a->index < b->index; });
    int written = 0;
    size_t used = 0;
    for (const AdapterEntry* entry : ordered) {
        const AdapterEntry& e = *entry;
        if (e.hardwareType != kHardwareTypeEthernet || e.isLoopback) continue;
        if (e.address.size() != kMacBytes) continue;
        // An all-zero address names no adapter (virtual and unconfigured links).
        if (std::all_of(e.address.begin(), e.address.end(), [](uint8_t b) { return b == 0; })) continue;
        // used never passes capacityBytes, so the subtraction cannot wrap. With 15 bytes, two
        // addresses take 12, the remaining 3 are too few for a third, and 2 is returned.
        if (capacityBytes - used < kMacBytes) break;
        std::memcpy(out + used, e.address.data(), kMacBytes);
        used += kMacBytes;
        ++written;
    }
    return written;
}

// Walks the text once, number by number. "6.1.0-13-amd64" gives 6, 1, 0, and "6.x" gives 6, 0, 0,
// because parts that are not read keep their zero.
bool ParseKernelRelease(std::string_view release, int& major, int& minor, int& patch) {
    major = minor = patch = 0;
    int* parts[] = {&major, &minor, &patch};
    const char* p = release.data();
    const char* end = p + release.size();
    for (size_t i = 0; i < 3; ++i) {
        if (i > 0) {
            // A further number only follows a dot: "6.1.0-13" stops at the dash.
            if (p == end || *p != '.') break;
            ++p;
        }
        int value = 0;
        auto [next, ec] = std::from_chars(p, end, value);
        // from_chars accepts a minus sign and reports a number too large for int as an error; both
        // count as no number here. That rejects the whole text for the first part but only ends
        // the reading for a later one.
        if (ec != std::errc{} || value < 0) {
            if (i == 0) return false;
            break;
        }
        *parts[i] = value;
        p = next;
    }
    return true;
}

}  // namespace detail
}  // namespace platform
