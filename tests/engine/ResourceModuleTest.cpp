/*
 * Checks how a resource store is filled from loose files, folders, packages and raw blocks, and
 * what a lookup then returns. All sources meet in one table keyed by three hashes of a lookup
 * name, which is the base name plus a class extension such as .imge; the tests build the same key
 * with MakeResourceKey to read entries back. A loose file replaces an earlier record of its key, a
 * package entry does not. Contents stay cached once read, so some tests change or close the source
 * and then read again.
 */
#include "engine/ResourceModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ResourcePackage.h"
#include "tests/fixtures/PackageFixtures.h"
#include "tests/fixtures/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

using testing_support::ReadFileBytes;

std::string PackagesDir() { return testing_support::PackageFixturesDir(); }
Bytes ReadFile(const std::string& path) { return ReadFileBytes(path); }

// Stops at the first zero byte and so relies on the zero stored after the contents. A null pointer
// becomes a readable text, so a failed lookup shows up as a mismatch instead of a crash.
std::string Text(const uint8_t* bytes) { return bytes ? std::string(reinterpret_cast<const char*>(bytes)) : "<null>"; }

// A package holding the given lookup names and contents, in that order.
Bytes MakePackage(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The layout is a 176-byte header, n directory records of 32 bytes, then the contents back to
    // back. With two entries the directory ends at 176 + 64 = 240, which is the first entry's
    // offset.
    const uint32_t n = uint32_t(entries.size());
    Bytes out(176 + 32 * n, 0);
    // The same n is stored twice: offset 100 holds the number of entries to use, offset 104 the
    // number of directory records.
    std::memcpy(out.data() + 100, &n, 4);
    std::memcpy(out.data() + 104, &n, 4);
    for (uint32_t i = 0; i < n; ++i) {
        const ResourceKey key = MakeResourceKey(entries[i].first);
        PackageEntry e{};
        e.hash1 = key.hashRS;
        e.hash2 = key.hashJS;
        e.hash3 = key.hash31;
        // Must be taken before the append below, while the current size is still the place where
        // this entry's bytes will begin.
        e.offset = uint32_t(out.size());
        e.length = uint32_t(entries[i].second.size());
        // Each entry is marked .png whatever its lookup name says, so records made from these
        // packages get the class .imge.
        e.extHash = HashExtension(".png");
        // The directory space was reserved up front, so this copy stays inside the block. The
        // insert that follows may move the block, which is why the address is worked out afresh
        // for each entry.
        std::memcpy(out.data() + 176 + 32 * i, &e, 32);
        out.insert(out.end(), entries[i].second.begin(), entries[i].second.end());
    }
    return out;
}

class ResourceModuleTest : public ::testing::Test {
protected:
    testing_support::ScopedProgramDir programDir;  // the daily log lands here
    testing_support::TempDir dir;
    // Members are destroyed in reverse order, so the module goes first and both folders outlive
    // any file it still holds open.
    ResourceModule module;

    std::string Path(const std::string& name) const { return dir.Path() + name; }
    // Joins all .log files in the folder, so a test need not know the name of the day's file.
    std::string Log() const {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(programDir.Path())) {
            if (entry.path().extension() == ".log") all += programDir.Dir().Read(entry.path().filename().string());
        }
        return all;
    }
};

TEST_F(ResourceModuleTest, LookupNamesAndClasses) {
    struct Case {
        const char* path;
        const char* lookup;
    };
    // Either kind of slash ends the folder part, and the extension is matched without regard to
    // case before it is mapped to its class. With no extension, or with .bin, nothing is appended:
    // data.bin is looked up as data.
    const Case cases[] = {
        {"skins\\Btn.PNG", "Btn.imge"}, {"a/b/Snd.Wav", "Snd.sound"},  {"x\\readme.txt", "readme.text"},
        {"x\\game.zxi", "game.ini"},    {"x\\noext", "noext"},         {"x\\data.bin", "data"},
        {"x\\anim.pps", "anim.imge"},   {"x\\page.HTML", "page.http"},
    };
    for (const Case& c : cases) EXPECT_EQ(LookupNameOf(c.path), c.lookup) << c.path;
    // The second argument replaces the base name, while the class still comes from the path's
    // extension.
    EXPECT_EQ(LookupNameOf("x\\file.png", "other"), "other.imge");
    EXPECT_EQ(ClassOfExtension(HashExtension(".png")), HashExtension(".imge"));
    EXPECT_EQ(ClassOfExtension(HashExtension(".mid")), HashExtension(".sound"));
    EXPECT_EQ(ClassOfExtension(HashExtension(".txt")), 0x2f70a6c6u) << ".txt is not in the table";
    for (const char* own : {".sound", ".ini", ".zxi", ".doc", ".bin"}) {
        EXPECT_EQ(ClassOfExtension(HashExtension(own)), HashExtension(own)) << own;
    }
    EXPECT_EQ(ClassOfExtension(HashExtension(".cgi")), HashExtension(".http"));
}

TEST_F(ResourceModuleTest, ALaterFileOfTheSameKeyReplacesTheEarlier) {
    std::filesystem::create_directories(Path("one"));
    std::filesystem::create_directories(Path("two"));
    dir.Write("one/Btn.PNG", "first");
    dir.Write("two/Btn.png", "second");
    const ResourceKey a = module.AddFile(Path("one/Btn.PNG"));
    // Folder and extension case drop out of the lookup name, so both paths give Btn.imge and the
    // second call overwrites the first record.
    const ResourceKey b = module.AddFile(Path("two/Btn.png"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, MakeResourceKey("Btn.imge"));
    EXPECT_EQ(module.RecordCount(), 1u);
    EXPECT_EQ(Text(module.GetBytes(a)), "second");
    EXPECT_EQ(module.OpenFileCount(), 0u) << "loose files hold no handle";
    EXPECT_EQ(module.AddFile(Path("missing.png")), ResourceKey{});
}

TEST_F(ResourceModuleTest, LooseFileBytesEndInAZeroAndAreCached) {
    // The explicit length keeps the zero in the middle; built from the literal alone, the string
    // would end after abc.
    dir.Write("note.txt", std::string("abc\0def", 7));
    const ResourceKey key = module.AddFile(Path("note.txt"));
    EXPECT_EQ(key, MakeResourceKey("note.text"));
    const ResourceRecord* first = module.GetData(key);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->length, 7u);
    // The buffer is one byte longer than length says: 7 bytes of content plus the closing zero,
    // which length leaves out.
    ASSERT_EQ(first->data.size(), 8u);
    EXPECT_EQ(first->data[7], 0);
    EXPECT_EQ(first->classHash, 0x2f70a6c6u);
    EXPECT_EQ(first->flags, RES_LOOSE_FILE);
    const uint8_t* bytes = module.GetBytes(key);
    dir.Write("note.txt", "changed");  // cached: not read again
    EXPECT_EQ(module.GetBytes(key), bytes);
    EXPECT_EQ(std::memcmp(bytes, "abc\0def", 8), 0);
    // Removal goes by the lookup name, so a path in a different folder still drops this record.
    module.RemoveByPath(Path("other\\note.txt"));
    EXPECT_FALSE(module.Contains(key));
    EXPECT_EQ(module.GetBytes(key), nullptr);
}

TEST_F(ResourceModuleTest, AddDirectoryWithAndWithoutTrailingBackslash) {
    std::filesystem::create_directories(Path("skin/sub"));
    dir.Write("skin/a.png", "a");
    dir.Write("skin/b.wav", "b");
    dir.Write("skin/\xE5\xAE\x8B\xE4\xBD\x93.bmp", "song");  // UTF-8 on disk
    dir.Write("skin/\xF0\x9F\x98\x80.png", "emoji");         // no GBK form: skipped
    dir.Write("skin/sub/c.png", "c");                        // sub-folders are not entered
    std::string folder = Path("skin");
    for (char& ch : folder) {
        if (ch == '/') ch = '\\';
    }
    for (const std::string& f : {folder, folder + "\\"}) {
        SCOPED_TRACE(f);
        ResourceModule fresh;
        // The three are a.png, b.wav and the bitmap. A fresh module for each spelling keeps the
        // first round's records out of the second.
        EXPECT_EQ(fresh.AddDirectory(f), 3);
        EXPECT_TRUE(fresh.Contains(MakeResourceKey("a.imge")));
        EXPECT_TRUE(fresh.Contains(MakeResourceKey("b.sound")));
        EXPECT_TRUE(fresh.Contains(MakeResourceKey("\xCB\xCE\xCC\xE5.imge")));  // GBK name
        EXPECT_EQ(Text(fresh.GetBytes(MakeResourceKey("\xCB\xCE\xCC\xE5.imge"))), "song");
        EXPECT_FALSE(fresh.Contains(MakeResourceKey("c.imge")));
    }
    EXPECT_EQ(module.AddDirectory(Path("nowhere")), 0);
}

TEST_F(ResourceModuleTest, PackagesNeverReplaceAndTheFirstWins) {
    dir.Write("btn.png", "loose");
    const Bytes first = MakePackage({{"btn.imge", "packaged"}, {"bg.imge", "first bg"}});
    const Bytes second = MakePackage({{"bg.imge", "second bg"}, {"card.imge", "card"}, {"unread.imge", "u"}});
    dir.Write("first.zxr", std::string(first.begin(), first.end()));
    dir.Write("second.zxr", std::string(second.begin(), second.end()));
    // Goes in before the packages, so the key btn.imge is already taken when first.zxr brings its
    // own entry.
    module.AddFile(Path("btn.png"));
    // The result counts the package's entries, not the records gained: it is 2 here although
    // btn.imge was passed over, and 3 below although bg.imge was.
    EXPECT_EQ(module.LoadPackageFile(Path("first.zxr")), 2);
    EXPECT_EQ(module.LoadPackageFile(Path("second.zxr")), 3);
    EXPECT_EQ(module.OpenFileCount(), 2u) << "one handle per package";
    EXPECT_EQ(Text(module.GetBytes(MakeResourceKey("btn.imge"))), "loose");
    EXPECT_EQ(Text(module.GetBytes(MakeResourceKey("bg.imge"))), "first bg");
    EXPECT_EQ(Text(module.GetBytes(MakeResourceKey("card.imge"))), "card");
    const ResourceRecord* bg = module.GetData(MakeResourceKey("bg.imge"));
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->flags, RES_PACKAGE_ENTRY);
    EXPECT_EQ(bg->classHash, HashExtension(".imge"));

    // Closes the package files but keeps the records and the bytes already read. Nothing above
    // fetched unread.imge, so no copy of it exists.
    module.Release();
    EXPECT_EQ(module.OpenFileCount(), 0u);
    EXPECT_EQ(Text(module.GetBytes(MakeResourceKey("bg.imge"))), "first bg") << "cached before release";
    EXPECT_EQ(module.GetBytes(MakeResourceKey("unread.imge")), nullptr) << "its package is closed";
}

TEST_F(ResourceModuleTest, AZeroLengthEntryIsAnEmptyBlock) {
    // Both entries get offset 176 + 64 = 240, because the empty one adds no bytes. A read that
    // ignored the zero length would return the tail's contents.
    const Bytes package = MakePackage({{"empty.imge", ""}, {"tail.imge", "the package's tail"}});
    dir.Write("p.zxr", std::string(package.begin(), package.end()));
    for (bool fromMemory : {false, true}) {
        SCOPED_TRACE(fromMemory ? "memory" : "file");
        ResourceModule fresh;
        EXPECT_EQ(
            fromMemory ? fresh.LoadPackageMemory(package.data(), package.size()) : fresh.LoadPackageFile(Path("p.zxr")),
            2);
        const ResourceRecord* empty = fresh.GetData(MakeResourceKey("empty.imge"));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->length, 0u);
        // One element of value zero, not an empty vector: the closing zero is stored for an empty
        // entry too.
        EXPECT_EQ(empty->data, Bytes{0});
    }
}

TEST_F(ResourceModuleTest, MemoryPackagesAreCopiedAtOnce) {
    Bytes package = MakePackage({{"a.imge", "alpha"}});
    EXPECT_EQ(module.LoadPackageMemory(package.data(), package.size()), 1);
    std::fill(package.begin(), package.end(), 0);  // the caller's block is not kept
    EXPECT_EQ(Text(module.GetBytes(MakeResourceKey("a.imge"))), "alpha");
    // A raw block gets its name from the path just as a file does. The two bytes carry no closing
    // zero, so reading them as text depends on the one added when they are stored.
    EXPECT_EQ(module.AddData("x\\given.png", Bytes{'h', 'i'}), MakeResourceKey("given.imge"));
    EXPECT_EQ(Text(module.GetBytes(MakeResourceKey("given.imge"))), "hi");
}

TEST_F(ResourceModuleTest, RefusedPackagesAreLoggedAndRecordNothing) {
    const Bytes good = ReadFile(PackagesDir() + "three.zxr");
    // Three entries put the end of the directory at 176 + 96 = 272. The cuts below all stop short
    // of it, the last by one byte, and a package with an incomplete directory is refused whole.
    const size_t directoryEnd = 176 + 32 * 3;
    for (size_t n : {size_t(0), size_t(100), size_t(176), directoryEnd - 1}) {
        SCOPED_TRACE(n);
        ResourceModule fresh;
        const Bytes cut(good.begin(), good.begin() + n);
        dir.Write("cut.zxr", std::string(cut.begin(), cut.end()));
        EXPECT_EQ(fresh.LoadPackageFile(Path("cut.zxr")), 0);
        EXPECT_EQ(fresh.LoadPackageMemory(cut.data(), cut.size()), 0);
        EXPECT_EQ(fresh.RecordCount(), 0u);
        EXPECT_EQ(fresh.OpenFileCount(), 0u);
    }
    const std::string log = Log();
    EXPECT_NE(log.find("\xD7\xCA\xD4\xB4\xB0\xFC" + Path("cut.zxr") + "\xBC\xD3\xD4\xD8\xCA\xA7\xB0\xDC!"),
              std::string::npos)
        << "资源包<path>加载失败! in GBK";
    EXPECT_EQ(module.LoadPackageFile(Path("none.zxr")), 0);

    // Entries whose bytes are cut off are skipped with a line; the rest load.
    const Bytes cut(good.begin(), good.end() - 1);
    dir.Write("short.zxr", std::string(cut.begin(), cut.end()));
    // The return value is again the package's entry count, 3, while the table gains two records
    // because the last entry lacks its final byte.
    EXPECT_EQ(module.LoadPackageFile(Path("short.zxr")), 3);
    EXPECT_EQ(module.RecordCount(), 2u);
    EXPECT_TRUE(module.Contains(MakeResourceKey("btn_StartGame.imge")));
}

TEST_F(ResourceModuleTest, Messages) {
    dir.Write("m.png", "m");
    const std::string file = Path("m.png");
    EXPECT_EQ(module.OnMessage(ZMSG_ADD_RESOURCE_FILE, reinterpret_cast<uintptr_t>(file.c_str()), 0), 0);
    EXPECT_TRUE(module.Contains(MakeResourceKey("m.imge")));
    const std::string folder = dir.Path();
    // Unlike the single-file message above, which answers 0, this one answers with a count. The
    // folder holds just m.png, whose record is replaced, so the answer is 1.
    EXPECT_EQ(module.OnMessage(ZMSG_ADD_RESOURCE_DIR, reinterpret_cast<uintptr_t>(folder.c_str()), 0), 1);
    const std::string package = PackagesDir() + "three.zxr";
    EXPECT_EQ(module.OnMessage(ZMSG_LOAD_PACKAGE_FILE, reinterpret_cast<uintptr_t>(package.c_str()), 0), 3);
    const Bytes block = MakePackage({{"z.imge", "z"}});
    // The block's address travels in the first parameter and its size in the second.
    EXPECT_EQ(module.OnMessage(ZMSG_LOAD_PACKAGE_MEMORY, reinterpret_cast<uintptr_t>(block.data()), block.size()), 1);
    EXPECT_EQ(module.OnMessage(1234, 0, 0), ZENTRIX_RETURN_OK);
    EXPECT_EQ(module.GetId(), ZENTRIX_MODULE_RESOURCE);
    EXPECT_STREQ(module.GetName(), "ResourceModule");
}

}  // namespace
