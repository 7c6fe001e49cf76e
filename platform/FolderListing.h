#pragma once
// Case-insensitive look-ups of one name in one folder, for ResolvePathCase.
// The system asks for the same few files (its settings, above all) many times
// a game, and most of them are spelt differently on disk or missing, which
// means reading the whole folder. So each folder's names are kept between
// look-ups and read again only when the folder changed: one stat a look-up.
//
// The rule that keeps this sound: the folder's identity (device, inode) and
// its change and modification times are compared on every look-up. Any entry
// created, removed or renamed sets the change time, which no program can set
// back. A change time only shows a change when it lands on another tick than
// the one before, so a listing is kept only when the folder's last change
// lies well in the past when it is read; a folder that changed a moment ago
// is read every time until it settles. Any thread may call these.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The entry of folder `dir` ("" for the current folder, else ending in '/')
// spelt like `name` but for the case of ASCII letters: the exact spelling
// when the folder holds it, else the first such spelling in byte order; ""
// when there is none or the folder cannot be read.
std::string FindFolderEntry(const std::string& dir, std::string_view name);

// How long a folder must have been left unchanged before its listing is kept.
inline constexpr int64_t kFolderSettleNs = 2'000'000'000;  // FAT's time step

// Test seams. The clock a folder's change time is judged by (nanoseconds of
// the real-time clock; nullptr restores it), so a test can make a fresh
// folder count as settled (setting it drops the kept listings); and how many times a folder was read so far.
void SetFolderSettleClockForTest(int64_t (*nowNs)());
int64_t FolderReadsForTest();

}  // namespace platform
