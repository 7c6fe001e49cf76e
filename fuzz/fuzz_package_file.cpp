// A resource package file from arbitrary bytes, read back through the file
// reader: it must never read outside what the file holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/ResourcePackage.h"

namespace {

const std::string& PackagePath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / "fuzz_package_file.zxr").string();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* out = std::fopen(PackagePath().c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    PackageFileReader reader(PackagePath());
    if (!reader.IsValid()) return 0;
    for (uint32_t i = 0; i < reader.EntryCount(); ++i) {
        const PackageEntry* entry = reader.Entry(i);
        if (entry == nullptr) std::abort();
        std::optional<std::vector<uint8_t>> bytes = reader.ReadEntry(i);
        if (bytes.has_value() != reader.EntryFits(*entry)) std::abort();
        if (bytes && bytes->size() != entry->length) std::abort();
    }
    return 0;
}
