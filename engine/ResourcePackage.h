#pragma once
// Resource packages: the engine's read-only archives of images, sounds and
// other resource files. A package is a 176-byte header, a directory of
// 32-byte entries naming each resource by the three hashes of its lookup
// name, and the resources' bytes:
//
//   0    reserved (100)
//   100  EntryCount       u32: entries the readers visit
//   104  DirectoryCount   u32: entries stored
//   108  reserved (68)
//   176  directory: DirectoryCount x PackageEntry
//        data, anywhere after the directory
//
// Packages come from outside. A reader is valid only when the header and
// the whole directory lie inside the package and 1 <= EntryCount <=
// DirectoryCount; an entry's bytes are read only when they lie inside it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ResourceKey.h"

#pragma pack(push, 1)
struct PackageHeader {
    uint8_t reserved1[100];
    uint32_t entryCount;
    uint32_t directoryCount;
    uint8_t reserved2[68];
};
struct PackageEntry {
    uint32_t hash1;   // HashRS of the lookup name
    uint32_t hash2;   // HashJS
    uint32_t hash3;   // Hash31
    uint32_t offset;  // from the start of the package
    uint32_t length;
    uint32_t extHash;  // HashRS of the lower-case extension with its dot
    uint8_t reserved[8];
};
#pragma pack(pop)
static_assert(sizeof(PackageHeader) == 176);
static_assert(sizeof(PackageEntry) == 32);

inline ResourceKey KeyOfEntry(const PackageEntry& entry) { return ResourceKey{entry.hash1, entry.hash2, entry.hash3}; }

// Reads a package file. The header and directory are read once at
// construction; each entry read opens the file again.
class PackageFileReader {
public:
    // path is a system path ('\' or '/' separators, GBK).
    explicit PackageFileReader(std::string_view path);
    virtual ~PackageFileReader();
    PackageFileReader(const PackageFileReader&) = delete;
    PackageFileReader& operator=(const PackageFileReader&) = delete;

    // Copies entry index into buffer; false when the index is not below
    // EntryCount, the buffer is smaller than the entry, the entry reaches
    // beyond the package, or it cannot be read whole.
    [[nodiscard]] virtual bool ReadEntryInto(uint32_t index, uint8_t* buffer, size_t size) const;
    // The entry's bytes (exactly its length), read through ReadEntryInto;
    // nothing on the same failures.
    virtual std::optional<std::vector<uint8_t>> ReadEntry(uint32_t index) const;
    // The package was opened and its header and directory are whole.
    virtual bool IsValid() const;

    void Rewind() { cursor_ = 0; }
    // Copies the entry at the cursor; false for an invalid reader.
    bool CurrentEntry(PackageEntry* out) const;
    // Moves to the next entry (with extHash non-zero: the next one of that
    // extension); false at the last entry.
    bool NextEntry(uint32_t extHash);

    uint32_t EntryCount() const { return IsWhole() ? header_.entryCount : 0; }
    const PackageEntry* Entry(uint32_t index) const;
    // Whether the entry's bytes lie inside the package.
    bool EntryFits(const PackageEntry& entry) const;
    const std::string& Path() const { return path_; }

protected:
    PackageFileReader() = default;
    // Takes the header and directory from the package's first bytes; false
    // (and an empty directory) when they are not whole and consistent.
    bool ParseDirectory(const uint8_t* data, size_t available, uint64_t packageSize);
    bool IsWhole() const { return !directory_.empty(); }

    PackageHeader header_{};
    std::vector<PackageEntry> directory_;
    uint64_t packageSize_ = 0;

private:
    uint32_t cursor_ = 0;
    std::string path_;  // with '\' separators; empty when the file could not be opened
};

// Reads a package held in memory. The block is not copied and must outlive
// the reader.
class PackageMemoryReader : public PackageFileReader {
public:
    PackageMemoryReader(const uint8_t* block, size_t size);
    ~PackageMemoryReader() override;

    [[nodiscard]] bool ReadEntryInto(uint32_t index, uint8_t* buffer, size_t size) const override;
    bool IsValid() const override;

    const uint8_t* Block() const { return block_; }

private:
    const uint8_t* block_ = nullptr;  // not owned
};
