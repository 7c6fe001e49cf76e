/*
 * Checks the package readers, which validate a header and directory and then hand out entries and
 * their bytes. Most checks apply alike to a reader over a file and to one over memory, since the
 * latter can be used through the former's type. A reader has a current entry that Rewind,
 * NextEntry and CurrentEntry share, whereas ReadEntry takes an index. Packages come from a fixture
 * on disk or from BuildPackage, whose two counts may disagree in order to form bad headers.
 */
#include "engine/ResourcePackage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/fixtures/PackageFixtures.h"
#include "tests/fixtures/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

using testing_support::ReadFileBytes;

std::string PackagesDir() { return testing_support::PackageFixturesDir(); }
Bytes ReadFile(const std::string& path) { return ReadFileBytes(path); }

// A package built here: entries given as (extHash, bytes); key words are the
// entry number so that they are easy to tell apart.
Bytes BuildPackage(const std::vector<std::pair<uint32_t, std::string>>& entries, uint32_t entryCount,
                   uint32_t directoryCount) {
    // Space is laid out by directoryCount, while entryCount is just written into the header, so a
    // caller can make the two disagree. Entries beyond directoryCount are dropped by the loop
    // below.
    Bytes out(176 + 32 * directoryCount, 0);
    std::memcpy(out.data() + 100, &entryCount, 4);
    std::memcpy(out.data() + 104, &directoryCount, 4);
    for (size_t i = 0; i < entries.size() && i < directoryCount; ++i) {
        PackageEntry e{};
        // Numbering starts at 1, so the entry at index 2 has hash1 equal to 3.
        e.hash1 = e.hash2 = e.hash3 = uint32_t(i + 1);
        e.offset = uint32_t(out.size());
        e.length = uint32_t(entries[i].second.size());
        // Stored as given rather than hashed, so tests can filter by small numbers such as 7 and
        // 9.
        e.extHash = entries[i].first;
        std::memcpy(out.data() + 176 + 32 * i, &e, 32);
        out.insert(out.end(), entries[i].second.begin(), entries[i].second.end());
    }
    return out;
}

struct Expected {
    const char* file;  // the name on disk, UTF-8
    ResourceKey key;
    uint32_t extHash;
};
// The fixture's entries in directory order (sorted by lookup-name bytes);
// keys and extension hashes computed independently by make_fixture.py.
const Expected kThree[] = {
    {"Snd_HitCard.wav", {0x2829e930, 0x2d592777, 0x117ecc0e}, 0x33b83214},
    {"btn_StartGame.png", {0x2c80d4ab, 0x282ce3d8, 0xfa07d79f}, 0x702f88e7},
    {"\xE5\xAE\x8B\xE4\xBD\x93.bmp", {0x79f76c42, 0x513d56da, 0xda6cb974}, 0x41dc482f},
};

TEST(ResourcePackage, FixtureKeysMatchTheEngineHashes) {
    EXPECT_EQ(MakeResourceKey(""), (ResourceKey{0, 0x4e67c6a7, 0}));
    // Keys are made from the lookup name, not the file name: btn_StartGame.png is hashed with
    // .imge, the wave file with .sound, and the bitmap's name in GBK although it is UTF-8 on disk.
    EXPECT_EQ(MakeResourceKey("btn_StartGame.imge"), kThree[1].key);
    EXPECT_EQ(MakeResourceKey("Snd_HitCard.sound"), kThree[0].key);
    EXPECT_EQ(MakeResourceKey("\xCB\xCE\xCC\xE5.imge"), kThree[2].key);
    EXPECT_EQ(HashExtension(".png"), 0x702f88e7u);
}

TEST(ResourcePackage, FileAndMemoryReadersWalkTheFixture) {
    const std::string path = PackagesDir() + "three.zxr";
    const Bytes package = ReadFile(path);
    ASSERT_GT(package.size(), 176u);
    PackageFileReader file(path);
    PackageMemoryReader memory(package.data(), package.size());
    // The cast gives both pointers one type, without which the braced list could not be deduced.
    for (PackageFileReader* reader : {&file, static_cast<PackageFileReader*>(&memory)}) {
        SCOPED_TRACE(reader == &file ? "file" : "memory");
        ASSERT_TRUE(reader->IsValid());
        ASSERT_EQ(reader->EntryCount(), 3u);
        reader->Rewind();
        std::vector<PackageEntry> visited;
        PackageEntry entry;
        // The first entry is current right after Rewind, so it has to be taken before the first
        // NextEntry or it would be missed.
        ASSERT_TRUE(reader->CurrentEntry(&entry));
        visited.push_back(entry);
        // A filter of 0 accepts entries of any extension.
        while (reader->NextEntry(0)) {
            ASSERT_TRUE(reader->CurrentEntry(&entry));
            visited.push_back(entry);
        }
        ASSERT_EQ(visited.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(kThree[i].file);
            EXPECT_EQ(KeyOfEntry(visited[i]), kThree[i].key);
            EXPECT_EQ(visited[i].extHash, kThree[i].extHash);
            std::optional<Bytes> bytes = reader->ReadEntry(uint32_t(i));
            ASSERT_TRUE(bytes.has_value());
            EXPECT_EQ(*bytes, ReadFile(PackagesDir() + "three/" + kThree[i].file));
        }
        EXPECT_FALSE(reader->ReadEntry(3).has_value());
    }
}

TEST(ResourcePackage, SlashesAndBackslashesOpenTheSameFile) {
    std::string path = PackagesDir() + "three.zxr";
    std::string backslashed = path;
    for (char& c : backslashed) {
        if (c == '/') c = '\\';
    }
    PackageFileReader a(path), b(backslashed);
    ASSERT_TRUE(a.IsValid());
    ASSERT_TRUE(b.IsValid());
    // Equal paths mean that the reader settles on one separator instead of keeping the spelling it
    // was given.
    EXPECT_EQ(a.Path(), b.Path());
    EXPECT_EQ(a.ReadEntry(1), b.ReadEntry(1));
}

TEST(ResourcePackage, NextEntrySteppingAndFiltering) {
    // Four records are stored with keys 1 to 4 and extensions 7, 9, 7, 9, but the header admits
    // three of them.
    const Bytes package = BuildPackage({{7, "a"}, {9, "bb"}, {7, "ccc"}, {9, ""}}, 3, 4);
    PackageMemoryReader reader(package.data(), package.size());
    ASSERT_TRUE(reader.IsValid());
    EXPECT_TRUE(reader.NextEntry(0));
    EXPECT_TRUE(reader.NextEntry(0));
    EXPECT_FALSE(reader.NextEntry(0)) << "EntryCount 3: the fourth stored entry is not visited";
    PackageEntry entry;
    // A step that fails leaves the position alone, so the third entry is still current.
    ASSERT_TRUE(reader.CurrentEntry(&entry));
    EXPECT_EQ(entry.hash1, 3u);

    reader.Rewind();
    // The search begins after the current entry. From entry 1, which itself has extension 7, it
    // passes entry 2 and stops at entry 3.
    EXPECT_TRUE(reader.NextEntry(7)) << "skips the entry of another extension";
    ASSERT_TRUE(reader.CurrentEntry(&entry));
    EXPECT_EQ(entry.hash1, 3u);
    reader.Rewind();
    EXPECT_FALSE(reader.NextEntry(5));

    uint8_t buffer[3] = {0, 0, 0};
    // The entry is three bytes long. A smaller buffer is refused rather than filled in part, so
    // its first byte is still zero afterwards.
    EXPECT_FALSE(reader.ReadEntryInto(2, buffer, 2)) << "one byte short";
    EXPECT_EQ(buffer[0], 0);
    EXPECT_TRUE(reader.ReadEntryInto(2, buffer, 3));
    EXPECT_EQ(std::string(buffer, buffer + 3), "ccc");
    // The fourth record is in the directory, but indexes are checked against EntryCount, which is
    // 3.
    EXPECT_FALSE(reader.ReadEntryInto(3, buffer, 3)) << "index beyond EntryCount";
}

TEST(ResourcePackage, DuplicateKeysAreBothVisited) {
    Bytes package = BuildPackage({{1, "first"}, {1, "second"}}, 2, 2);
    uint32_t one = 1;
    // The three key words open a directory record at 0, 4 and 8 bytes. Entry 1's record starts at
    // 176 + 32 = 208.
    std::memcpy(package.data() + 176 + 32, &one, 4);  // entry 1 gets entry 0's key
    std::memcpy(package.data() + 176 + 36, &one, 4);
    std::memcpy(package.data() + 176 + 40, &one, 4);
    PackageMemoryReader reader(package.data(), package.size());
    ASSERT_TRUE(reader.IsValid());
    PackageEntry a, b;
    ASSERT_TRUE(reader.CurrentEntry(&a));
    // The reader does not merge equal keys; choosing between them is left to the code that loads
    // the entries.
    ASSERT_TRUE(reader.NextEntry(0));
    ASSERT_TRUE(reader.CurrentEntry(&b));
    EXPECT_EQ(KeyOfEntry(a), KeyOfEntry(b));
}

TEST(ResourcePackage, InconsistentHeadersAreRefused) {
    struct Case {
        const char* label;
        uint32_t entryCount;
        uint32_t directoryCount;
        uint32_t claimedDirectoryCount;
    };
    const Case cases[] = {
        {"no entries", 0, 2, 2},
        {"more entries than the directory holds", 3, 2, 2},
        {"directory beyond the package", 2, 2, 1000},
        {"directory count that wraps 32-bit sizes", 2, 2, 0x08000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes package = BuildPackage({{1, "x"}, {2, "y"}}, c.entryCount, c.directoryCount);
        // Changes the header's count and nothing else, so the block keeps its real size. The last
        // case claims 0x08000000 records of 32 bytes, exactly 2^32 bytes, which becomes 0 in
        // 32-bit arithmetic and would pass for a directory that fits.
        std::memcpy(package.data() + 104, &c.claimedDirectoryCount, 4);
        PackageMemoryReader memory(package.data(), package.size());
        EXPECT_FALSE(memory.IsValid());
        // A refused reader still answers calls, with 0, false or no value, and does not expose the
        // directory it rejected.
        EXPECT_EQ(memory.EntryCount(), 0u);
        PackageEntry entry;
        EXPECT_FALSE(memory.CurrentEntry(&entry));
        EXPECT_FALSE(memory.NextEntry(0));
        EXPECT_FALSE(memory.ReadEntry(0).has_value());

        testing_support::TempDir dir;
        dir.Write("bad.zxr", std::string(package.begin(), package.end()));
        PackageFileReader file(dir.Path() + "bad.zxr");
        EXPECT_FALSE(file.IsValid());
        EXPECT_FALSE(file.ReadEntry(0).has_value());
    }
    // The claimed size would be large enough for a header, so it is the null pointer that must be
    // refused.
    PackageMemoryReader null(nullptr, 1000);
    EXPECT_FALSE(null.IsValid());
    PackageFileReader missing("/nonexistent/folder/none.zxr");
    EXPECT_FALSE(missing.IsValid());
}

TEST(ResourcePackage, EveryTruncationReadsOnlyWhatIsThere) {
    const Bytes package = ReadFile(PackagesDir() + "three.zxr");
    const size_t directoryEnd = 176 + 32 * 3;
    testing_support::TempDir dir;
    // Covers each length from nothing up to one byte short of the whole package.
    for (size_t n = 0; n < package.size(); ++n) {
        SCOPED_TRACE("cut to " + std::to_string(n));
        // A separate copy of n bytes, not a view into the full package, so the bytes after the cut
        // are not there to be read by mistake.
        const Bytes cut(package.begin(), package.begin() + n);
        dir.Write("cut.zxr", std::string(cut.begin(), cut.end()));
        PackageMemoryReader memory(cut.data(), cut.size());
        PackageFileReader file(dir.Path() + "cut.zxr");
        for (PackageFileReader* reader : {static_cast<PackageFileReader*>(&memory), &file}) {
            // A cut inside the header or directory, below 176 + 96 = 272 bytes, spoils the whole
            // package. A later cut costs just the entries whose bytes it reaches.
            if (n < directoryEnd) {
                EXPECT_FALSE(reader->IsValid());
                continue;
            }
            ASSERT_TRUE(reader->IsValid());
            for (uint32_t i = 0; i < 3; ++i) {
                const PackageEntry* entry = reader->Entry(i);
                ASSERT_NE(entry, nullptr);
                // The sum is made in 64 bits so that it cannot wrap. An entry ending exactly at
                // the cut is whole: offset 272 with length 10 fits from n = 282 on.
                const bool whole = uint64_t(entry->offset) + entry->length <= n;
                EXPECT_EQ(reader->EntryFits(*entry), whole);
                EXPECT_EQ(reader->ReadEntry(i).has_value(), whole);
            }
        }
    }
}

}  // namespace
