#pragma once
// What the program asks of the machine: random bytes for identifiers and
// seeds, the operating system's version, and the physical addresses of the
// network adapters. Every function may be called from any thread.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Fills n bytes from the kernel's random source. False when the system gives
// none; there is no predictable fallback, so a caller that needs randomness
// must fail rather than go on with what it had.
[[nodiscard]] bool RandomBytes(void* out, size_t n);

struct OsVersion {
    int major = 0, minor = 0, patch = 0;  // leading numbers of the release
    std::string sysname, release;         // "Linux", "6.1.0-13-amd64"
};

// The running kernel's name and release. False when the system cannot say or
// the release starts with no version number (the texts are still filled then).
bool GetOsVersion(OsVersion& out);

// Physical addresses of the Ethernet-like adapters (loopback skipped), 6 bytes
// each, in interface-index order (all-zero addresses skipped), written into out until capacityBytes is
// full; a partly fitting address is not written. Returns the number of
// addresses written, or -1 when the adapter list cannot be had.
int EthernetMacAddresses(uint8_t* out, size_t capacityBytes);

// Exposed for tests: the pieces above without the system calls.
namespace detail {

inline constexpr int kHardwareTypeEthernet = 1;  // the kernel's link-layer type of Ethernet
inline constexpr size_t kMacBytes = 6;

// One link-layer entry of the adapter list.
struct AdapterEntry {
    std::string name;      // "eth0"
    int hardwareType = 0;  // the kernel's link-layer type
    bool isLoopback = false;
    std::vector<uint8_t> address;
    int index = 0;  // the kernel's interface index
};

// Copies the address of every Ethernet entry that is not a loopback and has a
// 6-byte address other than all zeros, in interface-index order (list order
// among equal indexes), while a whole address still fits.
int CopyEthernetMacs(std::span<const AdapterEntry> entries, uint8_t* out, size_t capacityBytes);

// Reads "major[.minor[.patch]]" from the front of a kernel release text;
// false when it does not start with a number.
bool ParseKernelRelease(std::string_view release, int& major, int& minor, int& patch);

}  // namespace detail
}  // namespace platform
