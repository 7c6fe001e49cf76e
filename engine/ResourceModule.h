#pragma once
// Engine module 1001: the catalogue of raw resource bytes. Loose files,
// whole folders, resource packages (from files or memory) and blocks handed
// over by a caller are recorded under the ResourceKey of their lookup name:
// the file title (case kept) plus the class extension of the file's
// extension ("btn.png" and "btn.bmp" are both "btn.imge"). The folder plays
// no part, so a later file of the same title and class replaces an earlier
// one, while a package entry never replaces what is already recorded.
//
// Bytes are read on first use: a loose file is opened only then (so a big
// skin folder holds no descriptors), a package file keeps one handle for all
// its entries, a memory package is copied at once. Main thread only.
#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/EngineModule.h"
#include "engine/ResourceKey.h"

inline constexpr uint32_t RES_LOOSE_FILE = 0x11;     // a loose file, or bytes a caller gave
inline constexpr uint32_t RES_PACKAGE_ENTRY = 0x21;  // an entry of a package

struct ResourceRecord {
    ResourceKey key;
    uint32_t extHash = 0;       // HashRS of the lower-case extension with its dot
    uint32_t classHash = 0;     // ClassOfExtension(extHash)
    std::FILE* file = nullptr;  // a package file's handle (owned by the module), or null
    uint32_t flags = 0;
    uint32_t offset = 0;
    uint32_t length = 0;  // 0 for a loose file until it is read
    // The bytes followed by one zero byte once loaded (empty until then).
    std::vector<uint8_t> data;
    std::string path;  // a loose file's path, opened when first read

    bool IsLoaded() const { return !data.empty(); }
};

// The class extension for a lower-case extension ("" when it has none).
std::string_view ClassExtensionOf(std::string_view lowerExtension);
// name + ClassExtensionOf(lowerExtension).
void AppendClassExtension(std::string& name, std::string_view lowerExtension);
// The class hash of an extension hash: the listed image, sound, script,
// flash, video and web extensions map to their class, any other to itself.
uint32_t ClassOfExtension(uint32_t extHash);
// The lookup name of a path: its title (or `name` when given) plus the class
// extension of its extension.
std::string LookupNameOf(std::string_view path, std::string_view name = {});

class ResourceModule : public EngineModule {
public:
    ResourceModule();
    ~ResourceModule() override;

    int Init() override { return 1; }
    void Release() override;
    void Update() override { DrainQueue(); }
    uint32_t GetId() const override { return ZENTRIX_MODULE_RESOURCE; }
    const char* GetName() const override { return "ResourceModule"; }
    // 1038 add file (param1: path), 1039 add folder (param1: path), 1040
    // load package file (param1: path), 1041 load package memory (param1:
    // block, param2: its size in bytes). Paths are zero-terminated GBK.
    int32_t OnMessage(uint32_t code, uintptr_t param1, uintptr_t param2) override;

    // {0, 0, 0} when the file cannot be opened.
    ResourceKey AddFile(std::string_view path, std::string_view name = {});
    // Records the bytes under the key of path; the module keeps them.
    ResourceKey AddData(std::string_view path, std::vector<uint8_t> data);
    // Adds every file of the folder (not its sub-folders); returns how many.
    int AddDirectory(std::string_view folder);
    // Return the number of entries visited, 0 for a package that is refused.
    int LoadPackageFile(std::string_view path);
    int LoadPackageMemory(const uint8_t* block, size_t size);

    bool Contains(const ResourceKey& key) const;
    // The record with its bytes loaded, or null.
    const ResourceRecord* GetData(const ResourceKey& key);
    // The record's bytes (followed by a zero byte), or null.
    const uint8_t* GetBytes(const ResourceKey& key);
    // Drops the record's loaded bytes when they can be read again from its
    // file; bytes that exist only in memory are kept.
    void DropData(const ResourceKey& key);
    void Remove(const ResourceKey& key);
    void RemoveByPath(std::string_view path);

    size_t RecordCount() const { return records_.size(); }
    size_t OpenFileCount() const { return openFiles_.size(); }

private:
    struct FileCloser {
        void operator()(std::FILE* file) const;
    };
    // Replaces any record of the key and makes a loose-file record for it.
    ResourceRecord& NewLooseRecord(std::string_view path, std::string_view name);
    void ReportFailedPackage(std::string text);

    std::map<ResourceKey, ResourceRecord, ResourceKeyOrder> records_;
    std::vector<std::unique_ptr<std::FILE, FileCloser>> openFiles_;  // package files
    // Failure notices posted to the error handler, kept until the module goes
    // so that each stays valid until it has been handled.
    std::list<std::string> notices_;
};
