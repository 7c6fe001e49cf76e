// A resource package file from arbitrary bytes, read back through the file
// reader: it must never read outside what the file holds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/ResourcePackage.h"

namespace {

// The file the package is written to: this process's own, so that runs side
// by side never read one another's, and on a memory file system where there
// is one, since every input writes it and the reader opens it again for each
// entry. Removed when the run ends.
class PackageFile {
public:
    PackageFile() {
        std::error_code error;
        for (const std::filesystem::path& folder :
             {std::filesystem::path("/dev/shm"), std::filesystem::temp_directory_path(error)}) {
            std::string name = (folder / "fuzz_package_file.XXXXXX.zxr").string();
            const int fd = mkstemps(name.data(), 4);
            if (fd >= 0) {
                close(fd);
                path_ = std::move(name);
                return;
            }
        }
        std::perror("fuzz_package_file: no file for the package");
        std::abort();
    }
    ~PackageFile() { std::remove(path_.c_str()); }
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

const std::string& PackagePath() {
    static const PackageFile file;
    return file.Path();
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
