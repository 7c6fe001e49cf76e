/*
 * Checks random bytes, the kernel version and the list of Ethernet addresses. The parsing of a
 * release string and the choice of adapters are tested through detail functions with fixed input,
 * where exact results are known. The public functions then run on the real machine, where only
 * what holds on any supported host is checked.
 */
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using platform::detail::AdapterEntry;

TEST(RandomBytes, FillsWithFreshBytesEachDraw) {
    std::array<uint8_t, 32> a{}, b{};
    ASSERT_TRUE(platform::RandomBytes(a.data(), a.size()));
    ASSERT_TRUE(platform::RandomBytes(b.data(), b.size()));
    // Two equal draws of 32 random bytes have a chance of 1 in 2^256, so equality means the bytes
    // are not fresh.
    EXPECT_NE(a, b);
    EXPECT_NE(a, (std::array<uint8_t, 32>{}));

    // A draw larger than one kernel call may return still fills every byte:
    // the tail of a big buffer is not left as it was.
    std::vector<uint8_t> big(1 << 20, 0);
    ASSERT_TRUE(platform::RandomBytes(big.data(), big.size()));
    EXPECT_NE(std::memcmp(big.data() + big.size() - 64, std::array<uint8_t, 64>{}.data(), 64), 0);

    // A null buffer is accepted when nothing is to be written, and refused otherwise.
    EXPECT_TRUE(platform::RandomBytes(nullptr, 0));
    EXPECT_FALSE(platform::RandomBytes(nullptr, 8));
}

TEST(OsVersion, ParsesTheLeadingNumbersOfAKernelRelease) {
    struct Case {
        const char* release;
        bool ok;
        int major, minor, patch;
    };
    const Case cases[] = {
        {"6.1.0-13-amd64", true, 6, 1, 0},
        {"5.15.90.1-microsoft-standard-WSL2", true, 5, 15, 90},
        {"4.19", true, 4, 19, 0},
        {"6", true, 6, 0, 0},
        {"3.10-rc1", true, 3, 10, 0},
        {"6.x", true, 6, 0, 0},
        {"", false, 0, 0, 0},
        {"abc", false, 0, 0, 0},
        {"-1.2", false, 0, 0, 0},
        {"99999999999.1", false, 0, 0, 0},  // does not fit an int
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        // Starting at -1 shows that all three outputs are written, as 0, even when the parse
        // fails.
        int major = -1, minor = -1, patch = -1;
        EXPECT_EQ(platform::detail::ParseKernelRelease(c.release, major, minor, patch), c.ok);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
        EXPECT_EQ(patch, c.patch);
    }
}

TEST(OsVersion, ReportsTheRunningKernel) {
    platform::OsVersion v;
    ASSERT_TRUE(platform::GetOsVersion(v));
    EXPECT_EQ(v.sysname, "Linux");
    EXPECT_GE(v.major, 3);
    // The release string is parsed again here, so the numbers reported must agree with the text
    // reported beside them.
    int major = 0, minor = 0, patch = 0;
    ASSERT_TRUE(platform::detail::ParseKernelRelease(v.release, major, minor, patch));
    EXPECT_EQ(v.major, major);
    EXPECT_EQ(v.minor, minor);
    EXPECT_EQ(v.patch, patch);
}

constexpr int kEther = platform::detail::kHardwareTypeEthernet;
constexpr int kLoopbackType = 772;   // the kernel's link-layer type of loopback
constexpr int kTunnelType = 0xFFFE;  // a link with no hardware address

// Three entries qualify: eth0, wlan0 and eth1. The rejected ones sit between them, so a filter
// that stops at the first misfit, or leaves a gap for it, is noticed. veth-lo has the right type
// and length and fails on its loopback flag alone.
std::vector<AdapterEntry> SampleAdapters() {
    return {
        {"lo", kLoopbackType, true, {0, 0, 0, 0, 0, 0}},
        {"eth0", kEther, false, {0x00, 0x16, 0x3e, 0x01, 0x02, 0x03}},
        {"tun0", kTunnelType, false, {}},
        {"veth-lo", kEther, true, {0xde, 0xad, 0, 0, 0, 1}},  // flagged loopback: skipped
        {"odd0", kEther, false, {1, 2, 3, 4}},                // not a 6-byte address
        {"wlan0", kEther, false, {0xa4, 0x5e, 0x60, 0x11, 0x22, 0x33}},
        {"eth1", kEther, false, {0x02, 0x42, 0xac, 0x11, 0x00, 0x02}},
    };
}

TEST(EthernetMacAddresses, WritesWholeAddressesInListOrderWithinTheCapacity) {
    const std::vector<uint8_t> eth0 = {0x00, 0x16, 0x3e, 0x01, 0x02, 0x03};
    const std::vector<uint8_t> wlan0 = {0xa4, 0x5e, 0x60, 0x11, 0x22, 0x33};
    const std::vector<uint8_t> eth1 = {0x02, 0x42, 0xac, 0x11, 0x00, 0x02};
    struct Case {
        size_t capacity;
        int expected;
    };
    // Capacity is in bytes and an address takes 6, so the count is capacity / 6 rounded down, at
    // most 3: 11 bytes hold one address, 12 hold two. A partial address is never written.
    const Case cases[] = {{0, 0}, {5, 0}, {6, 1}, {11, 1}, {12, 2}, {18, 3}, {64, 3}};
    const std::vector<AdapterEntry> adapters = SampleAdapters();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        // A guard band after the capacity shows any write past it.
        std::vector<uint8_t> out(c.capacity + 16, 0xEE);
        int n = platform::detail::CopyEthernetMacs(adapters, out.data(), c.capacity);
        ASSERT_EQ(n, c.expected);
        std::vector<uint8_t> expected;
        for (const auto* mac : {&eth0, &wlan0, &eth1}) {
            // Stops once n addresses are gathered, so expected holds just the first n in list
            // order.
            if (expected.size() / 6 == static_cast<size_t>(n)) break;
            expected.insert(expected.end(), mac->begin(), mac->end());
        }
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 6 * n), expected);
        // Checking starts right after the last whole address, so with capacity 11 the 5 unused
        // bytes inside the capacity must be untouched too.
        for (size_t i = 6 * n; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "byte " << i;
    }
    // A null buffer gives 0 even though the stated capacity would hold all three.
    EXPECT_EQ(platform::detail::CopyEthernetMacs(adapters, nullptr, 64), 0);
    EXPECT_EQ(platform::detail::CopyEthernetMacs({}, nullptr, 0), 0);
}

TEST(EthernetMacAddresses, TheMachineListRespectsTheCapacity) {
    // The machine may have no Ethernet adapter at all; only the bounds hold.
    std::array<uint8_t, 6 + 8> out{};
    // The capacity passed is 6, so the 8 bytes behind it act as the guard band.
    out.fill(0xEE);
    int n = platform::EthernetMacAddresses(out.data(), 6);
    ASSERT_GE(n, 0);
    // Six bytes have room for one address, however many adapters the machine has.
    EXPECT_LE(n, 1);
    for (size_t i = 6; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE);
    EXPECT_EQ(platform::EthernetMacAddresses(out.data(), 0), 0);
}

}  // namespace
