/*
 * Keeps a map from name key to record and fills in a record's bytes when they are first asked for.
 * Adding a file or folder stores a path, loading a package file stores an offset and length in an
 * open handle, and GetData later reads from whichever the record has. Bytes from a caller or a
 * memory package are stored at once. Package records borrow handles that openFiles_ owns, so those
 * handles must outlive the reads. OnMessage leads to the same add and load methods as the direct
 * calls.
 */
#include "engine/ResourceModule.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/EngineFiles.h"
#include "engine/EngineLog.h"
#include "engine/ResourcePackage.h"
#include "platform/FileNames.h"
#include "platform/Gbk.h"

namespace {

struct ClassEntry {
    std::string_view extension;
    std::string_view classExtension;
};

// Matched exactly, so an extension must be listed in lower case with its dot. The right-hand
// strings become part of lookup names and are hashed, so respelling even ".vedio" would change the
// keys of the files in that class.
constexpr ClassEntry kClassExtensions[] = {
    {".pps", ".imge"},   {".bmp", ".imge"},   {".png", ".imge"},    {".gif", ".imge"},  {".jpg", ".imge"},
    {".jpeg", ".imge"},  {".ico", ".imge"},   {".tga", ".imge"},    {".tif", ".imge"},  {".mng", ".imge"},
    {".pcx", ".imge"},   {".wbmp", ".imge"},  {".wmf", ".imge"},    {".mp3", ".sound"}, {".wav", ".sound"},
    {".mid", ".sound"},  {".ogg", ".sound"},  {".sound", ".sound"}, {".txt", ".text"},  {".doc", ".text"},
    {".ini", ".ini"},    {".zxi", ".ini"},    {".avi", ".vedio"},   {".rm", ".vedio"},  {".rmvb", ".vedio"},
    {".mpeg", ".vedio"}, {".zxs", ".script"}, {".lua", ".script"},  {".swf", ".flash"}, {".flv", ".flash"},
    {".htm", ".http"},   {".html", ".http"},  {".asp", ".http"},    {".aspx", ".http"}, {".jsp", ".http"},
    {".php", ".http"},   {".cgi", ".http"},
};

// The extension table holds every class extension above except the text and
// ini classes and ".sound" itself: 32 pairs. The extensions differ, so the
// order of the search does not matter.
bool InExtensionTable(const ClassEntry& entry) {
    // For a pair left out here, ClassOfExtension answers the extension's own hash. A ".txt" file
    // thus has the class hash of ".txt", although its lookup name still ends in ".text".
    return entry.classExtension != ".text" && entry.classExtension != ".ini" && entry.extension != ".sound";
}

using ExtensionPairs = std::vector<std::pair<uint32_t, uint32_t>>;

// Built on the first call and kept afterwards, so the extensions are hashed only once.
const ExtensionPairs& ExtensionHashes() {
    static const ExtensionPairs table = [] {
        ExtensionPairs pairs;
        for (const ClassEntry& entry : kClassExtensions) {
            if (InExtensionTable(entry)) {
                pairs.emplace_back(HashExtension(entry.extension), HashExtension(entry.classExtension));
            }
        }
        return pairs;
    }();
    return table;
}

std::FILE* OpenNative(std::string_view systemPath) {
    return std::fopen(platform::ResolvePathCase(platform::NativePath(systemPath)).c_str(), "rb");
}

// A package entry's bytes from its package's handle, plus a zero byte.
bool ReadRange(std::FILE* file, uint32_t offset, uint32_t length, std::vector<uint8_t>& out) {
    // The extra zero byte makes even an empty entry non-empty here, which is what IsLoaded()
    // tests. Reading into a local vector leaves out untouched when the seek or the read fails.
    std::vector<uint8_t> bytes(size_t(length) + 1, 0);
    if (std::fseek(file, long(offset), SEEK_SET) != 0) return false;
    if (std::fread(bytes.data(), 1, length, file) != length) return false;
    out = std::move(bytes);
    return true;
}

// A whole loose file plus a zero byte; files of 4 GiB and more do not fit a
// record's 32-bit length and are refused.
bool ReadLooseFile(const std::string& path, std::vector<uint8_t>& out, uint32_t& length) {
    std::FILE* file = OpenNative(path);
    if (file == nullptr) return false;
    bool ok = false;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        // The first test refuses the -1 of a failed ftell. The largest size accepted is 4294967294
        // bytes.
        if (size >= 0 && uint64_t(size) < UINT32_MAX) {
            length = uint32_t(size);
            ok = ReadRange(file, 0, length, out);
        }
    }
    std::fclose(file);
    return ok;
}

}  // namespace

// The view refers to a string literal, so it stays valid after the call. An unlisted extension
// gives an empty view, and AppendClassExtension then adds nothing.
std::string_view ClassExtensionOf(std::string_view lowerExtension) {
    for (const ClassEntry& entry : kClassExtensions) {
        if (entry.extension == lowerExtension) return entry.classExtension;
    }
    return {};
}

void AppendClassExtension(std::string& name, std::string_view lowerExtension) {
    name += ClassExtensionOf(lowerExtension);
}

uint32_t ClassOfExtension(uint32_t extHash) {
    for (const auto& [ext, cls] : ExtensionHashes()) {
        if (ext == extHash) return cls;
    }
    return extHash;
}

std::string LookupNameOf(std::string_view path, std::string_view name) {
    // A given name replaces only the title: "a.png" with the name "ok" becomes "ok.imge".
    std::string lookup = name.empty() ? GetFileTitle(path) : std::string(name);
    AppendClassExtension(lookup, GetFileExt(path));
    return lookup;
}

void ResourceModule::FileCloser::operator()(std::FILE* file) const {
    if (file != nullptr) std::fclose(file);
}

ResourceModule::ResourceModule() = default;
ResourceModule::~ResourceModule() = default;

void ResourceModule::Release() {
    // The borrowed pointers are cleared before their handles close, so a later GetData returns
    // null instead of reading through a closed file. The records stay, and bytes already loaded
    // can still be fetched.
    for (auto& [key, record] : records_) record.file = nullptr;
    openFiles_.clear();
}

int32_t ResourceModule::OnMessage(uint32_t code, uintptr_t param1, uintptr_t param2) {
    const char* path = reinterpret_cast<const char*>(param1);
    switch (code) {
        // Answers 0 whether or not the file could be added, unlike the folder and package codes,
        // which answer a count.
        case ZMSG_ADD_RESOURCE_FILE:
            if (path != nullptr) AddFile(path);
            return 0;
        case ZMSG_ADD_RESOURCE_DIR: return path != nullptr ? AddDirectory(path) : 0;
        case ZMSG_LOAD_PACKAGE_FILE: return path != nullptr ? LoadPackageFile(path) : 0;
        case ZMSG_LOAD_PACKAGE_MEMORY:
            return LoadPackageMemory(reinterpret_cast<const uint8_t*>(param1), size_t(param2));
        default: return ZENTRIX_RETURN_OK;
    }
}

ResourceKey ResourceModule::AddFile(std::string_view path, std::string_view name) {
    // Opened once to know that it can be read; the bytes are read on first use.
    std::FILE* file = OpenNative(path);
    // Returning before NewLooseRecord leaves an existing record of the same key in place when the
    // new file cannot be opened.
    if (file == nullptr) return ResourceKey{};
    std::fclose(file);
    ResourceRecord& record = NewLooseRecord(path, name);
    record.path = std::string(path);
    return record.key;
}

ResourceRecord& ResourceModule::NewLooseRecord(std::string_view path, std::string_view name) {
    const ResourceKey key = MakeResourceKey(LookupNameOf(path, name));
    // Erasing first gives a record with default fields. If the old one were reused, its loaded
    // bytes would remain and GetData would go on serving them.
    Remove(key);
    ResourceRecord& record = records_[key];
    record.key = key;
    record.extHash = HashExtension(GetFileExt(path));
    record.classHash = ClassOfExtension(record.extHash);
    record.flags = RES_LOOSE_FILE;
    return record;
}

ResourceKey ResourceModule::AddData(std::string_view path, std::vector<uint8_t> data) {
    ResourceRecord& record = NewLooseRecord(path, {});
    // Taken before the zero byte is appended, so three bytes give length 3 and a data size of 4.
    // The path stays empty, which tells DropData that these bytes cannot be read again.
    record.length = uint32_t(data.size());
    data.push_back(0);
    record.data = std::move(data);
    return record.key;
}

int ResourceModule::AddDirectory(std::string_view folder) {
    std::string prefix(folder);
    // File names are appended straight to the prefix below, so it must end in a separator: "skin"
    // becomes "skin\" and then "skin\btn.png".
    if (prefix.empty() || (prefix.back() != '\\' && prefix.back() != '/')) prefix += '\\';
    std::error_code ec;
    const std::filesystem::path native = platform::ResolvePathCase(platform::NativePath(prefix));
    // Errors land in ec instead of being thrown. A folder that cannot be opened skips the loop and
    // returns 0, and an error on the way ends it with the count so far.
    std::filesystem::directory_iterator it(native, ec), end;
    int added = 0;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;  // folders and anything else
        const std::string utf8 = it->path().filename().string();
        const std::string gbk = platform::Utf8ToGbk(utf8, platform::Unmappable::Drop);
        // Drop leaves out characters that GBK lacks, and the shortened name would point to another
        // file or to none. Converting back and comparing finds such names.
        if (platform::GbkToUtf8(gbk) != utf8) {
            WriteGameLog("文件名%s无法转为GBK, 已跳过",
                         platform::Utf8ToGbk(utf8, platform::Unmappable::Question).c_str());
            continue;
        }
        // Counts files added, not records gained: "btn.png" and "btn.bmp" in one folder count as
        // two but share one key, so the one visited later remains.
        if (AddFile(prefix + gbk) != ResourceKey{}) ++added;
    }
    return added;
}

void ResourceModule::ReportFailedPackage(std::string text) {
    WriteGameLog("%s", text.c_str());
    // The message carries only a pointer, so the text is stored before it is posted. A list does
    // not move its elements as it grows, which keeps the pointers of earlier notices valid; a
    // vector would not.
    notices_.push_back(std::move(text));
    PostMessage(ZENTRIX_MODULE_ERROR_HANDLER, ZMSG_MODULE_CRASHED, reinterpret_cast<uintptr_t>(notices_.back().c_str()),
                0);
}

int ResourceModule::LoadPackageFile(std::string_view path) {
    const std::string text(path);
    PackageFileReader reader(path);
    // The reader closes its own handle once it has the directory, so the package is opened again
    // for a handle that lasts. A refused directory and a failed second open are reported alike.
    std::FILE* handle = reader.IsValid() ? OpenNative(path) : nullptr;
    if (handle == nullptr) {
        ReportFailedPackage("资源包" + text + "加载失败!");
        return 0;
    }
    // Ownership passes to openFiles_ here; the raw handle is then only lent to the records.
    openFiles_.emplace_back(handle);
    int visited = 0;
    // The loop step also runs after a continue, so skipped entries count as visited: of five
    // entries, one out of range and one already recorded, the result is still 5.
    for (uint32_t i = 0; i < reader.EntryCount(); ++i, ++visited) {
        const PackageEntry& entry = *reader.Entry(i);
        if (!reader.EntryFits(entry)) {
            WriteGameLog("资源包%s的第%u项超出文件, 已跳过", text.c_str(), i);
            continue;
        }
        const ResourceKey key = KeyOfEntry(entry);
        // This also covers repeats inside the package: of two entries with one key, the earlier is
        // kept.
        if (records_.count(key) != 0) continue;  // what was loaded first wins
        ResourceRecord& record = records_[key];
        record.key = key;
        record.extHash = entry.extHash;
        record.classHash = ClassOfExtension(entry.extHash);
        record.file = handle;
        record.flags = RES_PACKAGE_ENTRY;
        record.offset = entry.offset;
        record.length = entry.length;
    }
    return visited;
}

int ResourceModule::LoadPackageMemory(const uint8_t* block, size_t size) {
    PackageMemoryReader reader(block, size);
    if (!reader.IsValid()) {
        char text[64];
        // A memory block has no file name, so its address in hex identifies it in the report.
        std::snprintf(text, sizeof text, "资源包%llx加载失败!",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(block)));
        ReportFailedPackage(text);
        return 0;
    }
    int visited = 0;
    for (uint32_t i = 0; i < reader.EntryCount(); ++i, ++visited) {
        const PackageEntry& entry = *reader.Entry(i);
        if (!reader.EntryFits(entry)) {
            WriteGameLog("资源包%llx的第%u项超出数据块, 已跳过",
                         static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(block)), i);
            continue;
        }
        const ResourceKey key = KeyOfEntry(entry);
        if (records_.count(key) != 0) continue;
        ResourceRecord& record = records_[key];
        record.key = key;
        record.extHash = entry.extHash;
        record.classHash = ClassOfExtension(entry.extHash);
        record.flags = RES_PACKAGE_ENTRY;
        record.offset = entry.offset;
        record.length = entry.length;
        // Copied now, so the caller need not keep the block after the call. The file pointer stays
        // null, which makes DropData keep this copy. EntryFits above has already bounded the
        // range.
        record.data.assign(block + entry.offset, block + entry.offset + entry.length);
        record.data.push_back(0);
    }
    return visited;
}

bool ResourceModule::Contains(const ResourceKey& key) const { return records_.count(key) != 0; }

// The pointer returned refers to a map node, so adding other keys does not move it. Removing or
// replacing this key ends its life, and DropData can empty its bytes.
const ResourceRecord* ResourceModule::GetData(const ResourceKey& key) {
    auto it = records_.find(key);
    if (it == records_.end()) return nullptr;
    ResourceRecord& record = it->second;
    // Bytes from AddData and from memory packages are present from the start, so those records
    // return here and do not reach the file reads below.
    if (record.IsLoaded()) return &record;
    if (record.flags == RES_LOOSE_FILE && !record.path.empty()) {
        // "Length 0 = the whole file" holds for loose files only.
        return ReadLooseFile(record.path, record.data, record.length) ? &record : nullptr;
    }
    if (record.file != nullptr && ReadRange(record.file, record.offset, record.length, record.data)) { return &record; }
    return nullptr;
}

const uint8_t* ResourceModule::GetBytes(const ResourceKey& key) {
    const ResourceRecord* record = GetData(key);
    // An empty file still gives a non-null pointer, to its closing zero byte, so null means that
    // the record is missing or could not be read.
    return record != nullptr ? record->data.data() : nullptr;
}

void ResourceModule::DropData(const ResourceKey& key) {
    auto it = records_.find(key);
    if (it == records_.end()) return;
    ResourceRecord& record = it->second;
    const bool isRereadable = record.file != nullptr || (record.flags == RES_LOOSE_FILE && !record.path.empty());
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity. Pointers from GetBytes for this key are invalid afterwards.
    if (isRereadable) std::vector<uint8_t>().swap(record.data);
}

// An unknown key is ignored. A package's handle stays open even when its last record goes, since
// openFiles_ is not touched.
void ResourceModule::Remove(const ResourceKey& key) { records_.erase(key); }

// The folder is ignored here too, so "a\btn.bmp" removes a record added from "b\btn.png".
void ResourceModule::RemoveByPath(std::string_view path) { Remove(MakeResourceKey(LookupNameOf(path))); }
