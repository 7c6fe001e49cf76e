/*
 * Turns a recorded game into the bytes of a replay file and back, and builds the path it is saved
 * under. Writing compresses the body and puts a header with its uncompressed length in front.
 * Reading goes in a fixed order, header, body, setup records, snapshot, steps, because the later
 * stages rely on sizes checked earlier; a failed check sets error and returns what was filled in
 * so far. One table of offsets per variant drives both directions. Steps and snapshot are kept as
 * offsets into the body, not as copies.
 */
#include "frame/ReplayFile.h"

#include <cstdio>
#include <cstring>

#include "engine/Compression.h"
#include "frame/PlatformUtils.h"

namespace {

// Field offsets of the two headers.
struct HeaderLayout {
    // The two tables below fill these by position, so a new offset has to go in at the same place
    // in both.
    size_t magicBytes, codeName, codeNameEnd, gameId, major, minor, steps, lastMs, snapshot, bodyLength, userId, chair,
        matchName, startDate, startTime, endDate, endTime, tableState;
};
// Marks a field the variant does not have: the writer skips it and the reader leaves it 0, or
// empty for the match name.
constexpr size_t kNone = SIZE_MAX;
// A's code name has bytes 6 to 15, so 9 characters and a NUL; B's starts at 5 and may have 10. B's
// match name fills 72 to 135, right up to the start date.
constexpr HeaderLayout kLayoutA{6, 6, 16, 16, 20, 24, 52, 56, 60, 64, 68, 72, kNone, 76, 80, 84, 88, kNone};
constexpr HeaderLayout kLayoutB{5, 5, 16, kNone, 16, 20, 48, 52, 56, 60, 64, 68, 72, 136, 140, 144, 148, 152};
constexpr size_t kMatchNameBytes = 64;
static_assert(kLayoutA.endTime + 4 <= kReplayHeaderBytesA && kLayoutB.tableState + 4 <= kReplayHeaderBytesB);

const HeaderLayout& Layout(ReplayVariant variant) { return variant == ReplayVariant::Table ? kLayoutA : kLayoutB; }

// Put together byte by byte, low byte first, so the result does not depend on the machine's byte
// order and p needs no alignment.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
int32_t ReadI32(const uint8_t* p) { return static_cast<int32_t>(ReadU32(p)); }
void WriteU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The step at `at` when its head and body fit the body.
std::optional<ReplayStepView> StepAt(const std::vector<uint8_t>& body, size_t at) {
    // The first test keeps the subtraction from wrapping below zero.
    if (at > body.size() || body.size() - at < kReplayStepHeadBytes) return std::nullopt;
    const uint8_t* head = body.data() + at;
    const uint32_t length = ReadU32(head + 8);
    // Compared with what is left instead of being added to at, so no length in the file can
    // overflow the check.
    if (length > body.size() - at - kReplayStepHeadBytes) return std::nullopt;
    return ReplayStepView{ReadU32(head), ReadU32(head + 4), length, at + kReplayStepHeadBytes};
}

}  // namespace

size_t ReplayHeaderBytes(ReplayVariant variant) {
    return variant == ReplayVariant::Table ? kReplayHeaderBytesA : kReplayHeaderBytesB;
}

const char* ReplayErrorName(ReplayError error) {
    switch (error) {
        case ReplayError::None: return "none";
        case ReplayError::TooShort: return "too short";
        case ReplayError::BadMagic: return "bad magic";
        case ReplayError::BadCodeName: return "bad code name";
        case ReplayError::BodyTooLarge: return "body too large";
        case ReplayError::BadCompression: return "bad compression";
        case ReplayError::BadSnapshot: return "bad snapshot";
        case ReplayError::SetupTooShort: return "setup too short";
    }
    return "unknown";
}

std::vector<uint8_t> EncodeReplayHeader(ReplayVariant variant, const ReplayHeaderFields& f) {
    const HeaderLayout& l = Layout(variant);
    std::vector<uint8_t> out(ReplayHeaderBytes(variant), 0);
    std::memcpy(out.data(), "VmRep", 5);  // variant A's sixth byte stays NUL
    // Cuts a name that is too long and still ends it with a NUL, which ParseReplayFile insists on.
    std::snprintf(reinterpret_cast<char*>(out.data() + l.codeName), l.codeNameEnd - l.codeName, "%s",
                  f.codeName.c_str());
    auto put = [&out](size_t at, int32_t v) {
        if (at != kNone) WriteU32(out.data() + at, static_cast<uint32_t>(v));
    };
    put(l.gameId, f.gameId);
    put(l.major, f.versionMajor);
    put(l.minor, f.versionMinor);
    put(l.steps, f.stepCount);
    put(l.lastMs, f.lastStepMs);
    put(l.snapshot, f.snapshotOffset);
    put(l.bodyLength, static_cast<int32_t>(f.bodyLength));
    put(l.userId, f.userId);
    put(l.chair, f.chair);
    if (l.matchName != kNone) {
        std::snprintf(reinterpret_cast<char*>(out.data() + l.matchName), kMatchNameBytes, "%s", f.matchName.c_str());
    }
    put(l.startDate, f.startDate);
    put(l.startTime, f.startTime);
    put(l.endDate, f.endDate);
    put(l.endTime, f.endTime);
    put(l.tableState, f.tableStateValue);
    return out;
}

ReplayFile ParseReplayFile(std::string_view bytes, ReplayVariant variant) {
    ReplayFile file;
    const HeaderLayout& l = Layout(variant);
    const size_t headerBytes = ReplayHeaderBytes(variant);
    if (bytes.size() < headerBytes) {
        file.error = ReplayError::TooShort;
        return file;
    }
    const auto* h = reinterpret_cast<const uint8_t*>(bytes.data());
    // In variant B the code name begins at the sixth byte, so a B file with a name in it is
    // refused when read as a table replay.
    if (std::memcmp(h, "VmRep", 5) != 0 || (variant == ReplayVariant::Table && h[5] != 0)) {
        file.error = ReplayError::BadMagic;
        return file;
    }
    // The search stays within the field, so a name without its NUL does not run on into the
    // numbers behind it.
    const void* nul = std::memchr(h + l.codeName, 0, l.codeNameEnd - l.codeName);
    if (nul == nullptr) {
        file.error = ReplayError::BadCodeName;
        return file;
    }
    ReplayHeaderFields& f = file.header;
    f.codeName.assign(reinterpret_cast<const char*>(h + l.codeName), static_cast<const uint8_t*>(nul) - (h + l.codeName));
    auto get = [h](size_t at) { return at == kNone ? 0 : ReadI32(h + at); };
    f.gameId = get(l.gameId);
    f.versionMajor = get(l.major);
    f.versionMinor = get(l.minor);
    f.stepCount = get(l.steps);
    f.lastStepMs = get(l.lastMs);
    f.snapshotOffset = get(l.snapshot);
    // A negative stored length becomes a huge unsigned one and fails the cap below.
    f.bodyLength = static_cast<uint32_t>(get(l.bodyLength));
    f.userId = get(l.userId);
    f.chair = get(l.chair);
    if (l.matchName != kNone) {
        const char* name = reinterpret_cast<const char*>(h + l.matchName);
        // At most 63 characters are taken, even when the field has no NUL.
        f.matchName.assign(name, strnlen(name, kMatchNameBytes - 1));
    }
    f.startDate = get(l.startDate);
    f.startTime = get(l.startTime);
    f.endDate = get(l.endDate);
    f.endTime = get(l.endTime);
    f.tableStateValue = get(l.tableState);

    // Checked before decompression, so the file's own figure cannot ask for more than 64 MB.
    if (f.bodyLength > kReplayMaxBodyBytes) {
        file.error = ReplayError::BodyTooLarge;
        return file;
    }
    std::optional<std::vector<uint8_t>> body =
        UncompressBuffer(bytes.data() + headerBytes, bytes.size() - headerBytes, f.bodyLength);
    if (!body || body->size() != f.bodyLength) {
        file.error = ReplayError::BadCompression;
        return file;
    }
    file.body = std::move(*body);

    // The setup records and their seat count.
    const size_t recordBytes = variant == ReplayVariant::Table ? kReplayGameRecordBytes : kReplayMatchRecordBytes;
    const size_t seatBytes = variant == ReplayVariant::Table ? kReplaySeatRecordBytes : kReplayMatchSeatBytes;
    // These are the places where CReplayPlayer::SetupRecords writes the count. The size check that
    // follows keeps the read there inside the body.
    const size_t countAt = variant == ReplayVariant::Table ? 8 : 12;
    if (file.body.size() < recordBytes) {
        file.error = ReplayError::SetupTooShort;
        return file;
    }
    const int32_t seats = ReadI32(file.body.data() + countAt);
    // CReplayPlayer::ParseBody later walks the seats with no check of its own, so both the count
    // and the room for the seats are settled here.
    if (seats < 0 || seats > kReplayMaxSeats || file.body.size() < recordBytes + seatBytes * seats) {
        file.error = ReplayError::SetupTooShort;
        return file;
    }
    // A table with 4 seats gives 216 + 192 * 4 = 984.
    file.stepsOffset = recordBytes + seatBytes * static_cast<size_t>(seats);

    if (f.snapshotOffset != -1) {
        if (f.snapshotOffset < 0) {
            file.error = ReplayError::BadSnapshot;
            return file;
        }
        file.snapshot = StepAt(file.body, static_cast<size_t>(f.snapshotOffset));
        if (!file.snapshot) {
            file.error = ReplayError::BadSnapshot;
            return file;
        }
    }
    // Every step must fit; the first that does not ends the list. The
    // header's count bounds the walk, so a count past the body stops early.
    size_t at = file.stepsOffset;
    // The steps end where the snapshot starts, so its block is not read as one of them. A snapshot
    // placed before stepsOffset leaves the list empty.
    const size_t end = file.snapshot ? static_cast<size_t>(f.snapshotOffset) : file.body.size();
    for (int32_t i = 0; i < f.stepCount && at < end; ++i) {
        std::optional<ReplayStepView> step = StepAt(file.body, at);
        // StepAt has measured the step against the whole body; this also holds it to end, which
        // may come earlier.
        if (!step || step->bodyOffset + step->length > end) break;
        file.steps.push_back(*step);
        at = step->bodyOffset + step->length;
    }
    return file;
}

std::vector<uint8_t> BuildReplayFile(ReplayVariant variant, ReplayHeaderFields fields,
                                     const std::vector<uint8_t>& body) {
    // Taken from the body whatever the caller had set; fields is a copy, so the caller's header
    // does not change.
    fields.bodyLength = static_cast<uint32_t>(body.size());
    std::optional<std::vector<uint8_t>> compressed = CompressBuffer(body.data(), body.size());
    if (!compressed) return {};
    std::vector<uint8_t> out = EncodeReplayHeader(variant, fields);
    out.insert(out.end(), compressed->begin(), compressed->end());
    return out;
}

ReplayPaths BuildReplayPaths(const std::string& root, int userId, std::string_view gameTitle,
                             std::string_view fileTitle, int year, int month, int day, int hour, int minute,
                             int second) {
    // The folder goes into a chat link, whose markup these bytes would end.
    auto linkSafe = [](std::string text) {
        for (char& c : text) {
            // None of these is ever a GBK trail byte (those start at 0x40).
            if (c != '\0' && std::strchr(",;<>#", c) != nullptr) c = '_';
        }
        return text;
    };
    // Separators are replaced before the link bytes, so a title cannot add a folder level: "a/b,c"
    // becomes "a_b_c".
    const std::string title = linkSafe(SafeFileNameComponent(gameTitle));
    ReplayPaths paths;
    paths.folder = root + "replays/" + std::to_string(userId) + "/" + title + "/";
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "_%d年%d月%d日%d时%d分%d秒", year, month, day, hour, minute, second);
    paths.file = paths.folder + linkSafe(SafeFileNameComponent(fileTitle)) + stamp + ".vmrep";
    return paths;
}
