/*
 * Checks the small helper functions one by one: number and text helpers, paths, the clock, network
 * lookups and the socket window class. Most tests compare fixed inputs with fixed results, often
 * from a table. Where the result depends on the machine, as with network adapters, only the
 * permitted range is checked.
 */
#include "kpl/KplUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Net.h"
#include "tests/fixtures/TempDir.h"

namespace {

TEST(KplUtils, FloorLog2AndPow2) {
    struct Case {
        int n, log2, pow2;
    };
    // The log rounds down, so 3 gives 1 and 10 gives 3. Zero and negative numbers give 0 for the
    // log, and a negative exponent gives the power 1.
    const Case cases[] = {{-4, 0, 1}, {0, 0, 1},  {1, 0, 2},     {2, 1, 4},
                          {3, 1, 8},  {4, 2, 16}, {10, 3, 1024}, {30, 4, 1 << 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(KplFloorLog2(c.n), c.log2);
        if (c.n <= 30) { EXPECT_EQ(KplPow2(c.n), c.pow2); }
    }
    EXPECT_EQ(KplPow2(31), 0);  // 2^31 is no int
}

TEST(KplUtils, CurrentTimeFollowsTheClock) {
    testing_support::ScopedManualClock clock;
    clock->SetLocalTime(2024, 3, 3, 9, 5, 7);
    const int64_t t = KplGetCurrentTime();
    clock->AdvanceMs(5000);
    // 5000 ms on the clock add 5, so the time counts whole seconds.
    EXPECT_EQ(KplGetCurrentTime(), t + 5);
}

TEST(KplUtils, BytesToHexAppendsLowerCase) {
    std::string text = "id:";
    const uint8_t bytes[] = {0x0A, 0xFF};
    KplBytesToHex(bytes, 2, text);
    // The text already there is kept, and 0x0A becomes two digits with its leading zero.
    EXPECT_EQ(text, "id:0aff");
}

TEST(KplUtils, RandomIdFillsOnlyAnEmptyText) {
    // The buffers start zeroed because a text that isn't empty is left as it is and 0 is returned,
    // as the last case shows.
    char a[KPL_RANDOM_ID_SIZE] = {};
    char b[KPL_RANDOM_ID_SIZE] = {};
    ASSERT_EQ(KplMakeRandomId(a), 1);
    ASSERT_EQ(KplMakeRandomId(b), 1);
    EXPECT_EQ(std::strlen(a), 30u);
    EXPECT_EQ(std::strspn(a, "0123456789abcdef"), 30u);
    EXPECT_STRNE(a, b);
    char kept[KPL_RANDOM_ID_SIZE] = "keep";
    EXPECT_EQ(KplMakeRandomId(kept), 0);
    EXPECT_STREQ(kept, "keep");
}

TEST(KplUtils, ModuleDirAndSplitPath) {
    testing_support::ScopedProgramDir dir;
    char folder[KPL_MAX_PATH];
    ASSERT_EQ(KplGetModuleDir(folder), 1);
    EXPECT_EQ(std::string(folder), dir.Path());

    // The table stores pointers into this string, so it has to live as long as the cases.
    const std::string program = dir.Path() + "trvk.bin";
    struct Case {
        const char* path;
        int parts;
        std::string expected;
    };
    // The folder part keeps its final separator, and both slash kinds count. The extension starts
    // at the last dot of the name, so a.b.pak gives .pak, and a dot in a folder name gives none.
    const Case cases[] = {
        {program.c_str(), 3, dir.Path()},
        {program.c_str(), KPL_PATH_NAME, "trvk"},
        {program.c_str(), KPL_PATH_NAME | KPL_PATH_EXTENSION, "trvk.bin"},
        {"skin\\cards\\a.b.pak", KPL_PATH_FOLDER | KPL_PATH_EXTENSION, "skin\\cards\\.pak"},
        {"noext", KPL_PATH_NAME | KPL_PATH_EXTENSION, "noext"},
        {"dir.d/name", KPL_PATH_EXTENSION, ""},
        // "表\x5C" : 0x5C is the trail byte of a GBK character, not a separator.
        {"a/\xB1\x5C.txt", KPL_PATH_FOLDER, "a/"},
        {"a/\xB1\x5C.txt", KPL_PATH_NAME, "\xB1\x5C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char out[KPL_MAX_PATH] = "junk";
        KplSplitPath(c.path, c.parts, out);
        EXPECT_EQ(std::string(out), c.expected);
    }
    char out[KPL_MAX_PATH] = "junk";
    // A path of 300 characters is refused as a whole: the output becomes empty instead of holding
    // a shortened path or the old text.
    KplSplitPath(std::string(300, 'a').c_str(), 15, out);
    EXPECT_STREQ(out, "");
}

TEST(KplUtils, PathExists) {
    testing_support::TempDir dir;
    dir.Write("file.txt", "x");
    const std::string file = dir.Path() + "file.txt";
    // The second argument chooses the kind: 1 accepts only a folder, 0 only a file.
    EXPECT_EQ(KplPathExists(dir.Path().c_str(), 1), 1);
    EXPECT_EQ(KplPathExists(dir.Path().c_str(), 0), 0);
    EXPECT_EQ(KplPathExists(file.c_str(), 0), 1);
    EXPECT_EQ(KplPathExists(file.c_str(), 1), 0);
    EXPECT_EQ(KplPathExists((dir.Path() + "missing").c_str(), 0), 0);
}

TEST(KplUtils, CopyString) {
    char dst[8];
    // The filler shows which bytes are written: with a limit of 3 the fourth stays a #. A text
    // shorter than the limit is terminated, and -1 copies the whole text.
    std::memset(dst, '#', sizeof dst);
    KplCopyString(dst, "abcdef", 3);  // longer text: no terminator
    EXPECT_EQ(std::string(dst, 4), "abc#");
    KplCopyString(dst, "ab", 5);
    EXPECT_STREQ(dst, "ab");
    KplCopyString(dst, "whole", -1);
    EXPECT_STREQ(dst, "whole");
    // A null on either side leaves the destination unchanged.
    KplCopyString(nullptr, "x", -1);
    KplCopyString(dst, nullptr, -1);
    EXPECT_STREQ(dst, "whole");
}

TEST(KplUtils, MacAddressesRespectTheCapacity) {
    // Room for 8 addresses of 6 bytes, plus one guard byte at index 48 that must keep its 0xEE.
    uint8_t out[6 * 8 + 1];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_LE(GetEthernetMacAddresses(out, 0), 0);
    EXPECT_EQ(out[0], 0xEE);
    const int n = GetEthernetMacAddresses(out, 6 * 8);
    // The capacity is in bytes but the result counts addresses; -1 is accepted too, since the
    // adapters differ between machines.
    EXPECT_GE(n, -1);
    EXPECT_LE(n, 8);
    EXPECT_EQ(out[48], 0xEE);
}

TEST(KplUtils, WindowsVersionIsAnNtWorkstation) {
    uint32_t flags = 0;
    ASSERT_EQ(KplGetWindowsVersion(&flags), 1);
    EXPECT_EQ(flags, 0x30000u);
}

TEST(KplUtils, ResolveAddress) {
    // The address starts out non-zero, so the 0 below must have been written by the call.
    platform::Ipv4Endpoint ep{0x12345678, 0};
    ASSERT_EQ(KplResolveAddress("", 8080, &ep), 1);
    EXPECT_EQ(ep.address, 0u);
    const uint8_t* port = reinterpret_cast<const uint8_t*>(&ep.port);
    EXPECT_EQ(port[0], 0x1F);  // 8080 = 0x1F90, high byte first
    EXPECT_EQ(port[1], 0x90);
    ASSERT_EQ(KplResolveAddress("127.0.0.1", 1, &ep), 1);
    // Looking at single bytes checks the network order itself, whatever order the machine uses.
    const uint8_t* a = reinterpret_cast<const uint8_t*>(&ep.address);
    EXPECT_EQ(a[0], 127);
    EXPECT_EQ(a[3], 1);
}

TEST(KplUtils, ConnectTimeOfNoSocket) {
    EXPECT_EQ(KplGetConnectTime(-1), -1);
    // Descriptor 0 can be open, usually as standard input, but it has no connect time either.
    EXPECT_EQ(KplGetConnectTime(0), -1);
    EXPECT_EQ(KplIsSocketConnected(-1), 0);
    EXPECT_EQ(KplIsSocketConnected(987654), 0);  // no such descriptor
}

TEST(KplUtils, SocketWindowClassRegistersOnce) {
    // The registration belongs to the process, so the order matters: the first call returns 1, a
    // repeat 0, and the test ends with the class unregistered.
    ASSERT_EQ(KplRegisterSocketWindowClass(), 1);
    EXPECT_TRUE(KplIsSocketWindowClassRegistered());
    EXPECT_EQ(KplRegisterSocketWindowClass(), 0);
    EXPECT_EQ(KplUnregisterSocketWindowClass(), 1);
    EXPECT_EQ(KplUnregisterSocketWindowClass(), 0);
    EXPECT_FALSE(KplIsSocketWindowClassRegistered());
}

}  // namespace
