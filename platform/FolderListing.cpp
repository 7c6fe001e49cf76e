#include "platform/FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {
namespace {

std::string FoldedAscii(std::string_view s) {
    std::string folded(s);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

int64_t RealNowNs() {
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

// What says whether a folder is still the one that was read.
struct FolderState {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t changedNs = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FolderState&) const = default;
};

struct Listing {
    FolderState state;
    std::vector<std::string> names;                                  // in byte order
    std::unordered_map<std::string, std::string> firstSpellingByFolded;  // folded name -> first in byte order
};

// Enough for every folder the program reads; past it the kept listings are
// dropped and read again as they are asked for.
constexpr size_t kMostFolders = 256;

struct KeptListings {
    std::mutex mutex;
    std::unordered_map<std::string, Listing> byFolder;  // by folder path, as asked; guarded by mutex
};

// Made on first use and never destroyed: settings are read by objects built
// before main and by threads still running at exit.
KeptListings& Kept() {
    static KeptListings* const kept = new KeptListings;
    return *kept;
}
std::atomic<int64_t (*)()> g_settleClock{nullptr};
std::atomic<int64_t> g_folderReads{0};

bool ReadListing(const std::string& dir, Listing& listing) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return false;
    g_folderReads.fetch_add(1, std::memory_order_relaxed);
    while (const dirent* entry = readdir(d)) listing.names.emplace_back(entry->d_name);
    closedir(d);
    std::sort(listing.names.begin(), listing.names.end());
    // In byte order, so the first spelling kept for a folded name is the one
    // that wins: the answer does not depend on the order on disk.
    for (const std::string& name : listing.names) listing.firstSpellingByFolded.try_emplace(FoldedAscii(name), name);
    return true;
}

std::string Match(const Listing& listing, std::string_view name) {
    if (std::binary_search(listing.names.begin(), listing.names.end(), name, std::less<>())) return std::string(name);
    const auto found = listing.firstSpellingByFolded.find(FoldedAscii(name));
    return found == listing.firstSpellingByFolded.end() ? std::string() : found->second;
}

}  // namespace

std::string FindFolderEntry(const std::string& dir, std::string_view name) {
    const char* const path = dir.empty() ? "." : dir.c_str();
    struct stat st {};
    if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    const FolderState state{st.st_dev, st.st_ino, Nanoseconds(st.st_ctim), Nanoseconds(st.st_mtim)};
    KeptListings& kept = Kept();
    {
        std::lock_guard lock(kept.mutex);
        const auto found = kept.byFolder.find(dir);
        if (found != kept.byFolder.end() && found->second.state == state) return Match(found->second, name);
    }
    int64_t (*const clock)() = g_settleClock.load();
    const int64_t nowNs = clock ? clock() : RealNowNs();

    Listing listing;
    listing.state = state;
    if (!ReadListing(dir, listing)) {
        // A folder that may be entered but not listed still answers for the
        // exact spelling.
        struct stat entry {};
        return lstat((dir + std::string(name)).c_str(), &entry) == 0 ? std::string(name) : std::string();
    }
    std::string found = Match(listing, name);
    // A change later in the same tick as the last one would leave the times
    // as they are: only a listing of a folder settled well before now is kept.
    // A change time ahead of the clock (the clock set back) never settles.
    if (nowNs - state.changedNs >= kFolderSettleNs) {
        std::lock_guard lock(kept.mutex);
        if (kept.byFolder.size() >= kMostFolders && !kept.byFolder.contains(dir)) kept.byFolder.clear();
        kept.byFolder.insert_or_assign(dir, std::move(listing));
    }
    return found;
}

void SetFolderSettleClockForTest(int64_t (*nowNs)()) {
    g_settleClock.store(nowNs);
    // Listings kept under one clock are not trusted under the other.
    KeptListings& kept = Kept();
    std::lock_guard lock(kept.mutex);
    kept.byFolder.clear();
}

int64_t FolderReadsForTest() { return g_folderReads.load(std::memory_order_relaxed); }

}  // namespace platform
