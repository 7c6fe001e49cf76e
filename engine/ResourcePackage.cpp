/*
 * Reads a package's header and directory and copies out the bytes of single entries, from a file
 * or from a block in memory. Both readers use ParseDirectory, which stores the header, directory
 * and package size only after checking the counts. The file reader closes its handle at the end of
 * construction and opens the package again for each entry with bytes to read. The memory reader
 * keeps only a pointer, so the caller's block must outlive it.
 */
#include "engine/ResourcePackage.h"

#include <cstdio>
#include <cstring>

#include "platform/FileNames.h"

namespace {

// Working byte by byte does not split GBK characters, because their second bytes start at 0x40,
// above '/' (0x2F).
std::string WithBackslashes(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '/') c = '\\';
    }
    return out;
}

std::FILE* OpenPackage(const std::string& path) {
    return std::fopen(platform::ResolvePathCase(platform::NativePath(path)).c_str(), "rb");
}

// Reads exactly `count` bytes at `offset` (long is 64 bits on our target).
static_assert(sizeof(long) == 8);
bool ReadAt(std::FILE* file, uint64_t offset, uint8_t* out, size_t count) {
    if (std::fseek(file, long(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, count, file) == count;
}

}  // namespace

PackageFileReader::PackageFileReader(std::string_view path) {
    std::string stored = WithBackslashes(path);
    std::FILE* file = OpenPackage(stored);
    if (file == nullptr) return;
    // Set as soon as the file opens, even if parsing then fails, so IsValid() has to ask IsWhole()
    // as well.
    path_ = std::move(stored);
    uint64_t size = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) size = uint64_t(std::ftell(file));
    PackageHeader header;
    if (size >= sizeof header && ReadAt(file, 0, reinterpret_cast<uint8_t*>(&header), sizeof header)) {
        const uint64_t directoryBytes = uint64_t(header.directoryCount) * sizeof(PackageEntry);
        // The directory size is computed in 64 bits and compared with the real file size before
        // the buffer is made, so a huge count in a short file allocates nothing.
        if (sizeof header + directoryBytes <= size) {
            std::vector<uint8_t> bytes(sizeof header + directoryBytes);
            std::memcpy(bytes.data(), &header, sizeof header);
            if (ReadAt(file, sizeof header, bytes.data() + sizeof header, directoryBytes)) {
                ParseDirectory(bytes.data(), bytes.size(), size);
            }
        }
    }
    std::fclose(file);
}

PackageFileReader::~PackageFileReader() = default;

bool PackageFileReader::ParseDirectory(const uint8_t* data, size_t available, uint64_t packageSize) {
    // Cleared before the checks, so a refused package leaves no entries from an earlier parse.
    directory_.clear();
    if (available < sizeof(PackageHeader)) return false;
    PackageHeader header;
    std::memcpy(&header, data, sizeof header);
    const uint64_t end = sizeof header + uint64_t(header.directoryCount) * sizeof(PackageEntry);
    // The directory must fit both the bytes at hand and the whole package. With a directoryCount
    // of 8, entry counts 1 to 8 pass, while 0 and 9 are refused.
    if (end > available || end > packageSize || header.entryCount == 0 || header.entryCount > header.directoryCount) {
        return false;
    }
    header_ = header;
    packageSize_ = packageSize;
    directory_.resize(header.directoryCount);
    std::memcpy(directory_.data(), data + sizeof header, directory_.size() * sizeof(PackageEntry));
    cursor_ = 0;
    return true;
}

bool PackageFileReader::IsValid() const { return !path_.empty() && IsWhole(); }

const PackageEntry* PackageFileReader::Entry(uint32_t index) const {
    return index < EntryCount() ? &directory_[index] : nullptr;
}

bool PackageFileReader::EntryFits(const PackageEntry& entry) const {
    // Widened before adding: in 32 bits, offset 4294967295 plus length 2 would wrap to 1 and seem
    // to fit.
    return uint64_t(entry.offset) + entry.length <= packageSize_;
}

bool PackageFileReader::CurrentEntry(PackageEntry* out) const {
    const PackageEntry* entry = Entry(cursor_);
    if (entry == nullptr || out == nullptr) return false;
    *out = *entry;
    return true;
}

bool PackageFileReader::NextEntry(uint32_t extHash) {
    const uint32_t count = EntryCount();
    // The cursor moves before the test, so the entry it starts on is not examined; CurrentEntry
    // gives that one. An extHash of 0 accepts any entry. Without a match the cursor ends on the
    // last entry. Writing cursor_ + 1 < count avoids the wrap that count - 1 would have for an
    // empty directory.
    while (cursor_ + 1 < count) {
        ++cursor_;
        if (extHash == 0 || directory_[cursor_].extHash == extHash) return true;
    }
    return false;
}

bool PackageFileReader::ReadEntryInto(uint32_t index, uint8_t* buffer, size_t size) const {
    const PackageEntry* entry = Entry(index);
    if (!IsValid() || entry == nullptr || size < entry->length || !EntryFits(*entry)) return false;
    // An empty entry succeeds without opening the file or touching the buffer.
    if (entry->length == 0) return true;
    std::FILE* file = OpenPackage(path_);
    if (file == nullptr) return false;
    const bool ok = ReadAt(file, entry->offset, buffer, entry->length);
    std::fclose(file);
    return ok;
}

std::optional<std::vector<uint8_t>> PackageFileReader::ReadEntry(uint32_t index) const {
    const PackageEntry* entry = Entry(index);
    // Checked before allocating: the length comes from the package.
    if (!IsValid() || entry == nullptr || !EntryFits(*entry)) return std::nullopt;
    std::vector<uint8_t> bytes(entry->length);
    if (!ReadEntryInto(index, bytes.data(), bytes.size())) return std::nullopt;
    return bytes;
}

PackageMemoryReader::PackageMemoryReader(const uint8_t* block, size_t size) : block_(block) {
    // The block is the whole package, so its size serves both as the bytes available and as the
    // limit for entries.
    if (block != nullptr) ParseDirectory(block, size, size);
}

PackageMemoryReader::~PackageMemoryReader() = default;

bool PackageMemoryReader::IsValid() const { return block_ != nullptr && IsWhole(); }

bool PackageMemoryReader::ReadEntryInto(uint32_t index, uint8_t* buffer, size_t size) const {
    const PackageEntry* entry = Entry(index);
    if (!IsValid() || entry == nullptr || size < entry->length || !EntryFits(*entry)) return false;
    // The length test matters because memcpy must not be given a null pointer even for zero bytes,
    // and an empty vector may supply one.
    if (entry->length != 0) std::memcpy(buffer, block_ + entry->offset, entry->length);
    return true;
}
