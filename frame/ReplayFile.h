#pragma once
// The ".vmrep" replay file: a fixed header, then the zlib-compressed body.
// Variant A (table games) has a 108-byte header, variant B (matches) a
// 172-byte one; the variant is chosen by the caller (IsMatch), never read
// from the file, whose B header carries no game id and no NUL after "VmRep".
//
// Body: the setup records (variant A: a 216-byte game record and a 192-byte
// seat record per chair), then the steps: u32 milliseconds since the start,
// u32 notification id, u32 length L, L bytes. The snapshot is one more block
// of the step layout at the header's offset (-1: none).
//
// Files are outside input: the reader checks the header's size and its code
// name's NUL, caps the body at kReplayMaxBodyBytes, decompresses to exactly
// the header's length, checks the snapshot against the body and stops at the
// first step that does not fit.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ReplayVariant { Table, Match };

inline constexpr size_t kReplayHeaderBytesA = 108;
inline constexpr size_t kReplayHeaderBytesB = 172;
inline constexpr size_t kReplayGameRecordBytes = 216;
inline constexpr size_t kReplaySeatRecordBytes = 192;
inline constexpr size_t kReplayStepHeadBytes = 12;
inline constexpr uint32_t kReplayMaxBodyBytes = 64u << 20;

// The header's fields in the order both variants share.
struct ReplayHeaderFields {
    std::string codeName;
    int32_t gameId = 0;  // variant A only
    int32_t versionMajor = 0;
    int32_t versionMinor = 0;
    int32_t stepCount = 0;
    int32_t lastStepMs = 0;
    int32_t snapshotOffset = -1;
    uint32_t bodyLength = 0;
    int32_t userId = 0;
    int32_t chair = 0;
    std::string matchName;  // variant B only
    int32_t startDate = 0, startTime = 0, endDate = 0, endTime = 0;
    int32_t tableStateValue = 0;  // variant B only
};

size_t ReplayHeaderBytes(ReplayVariant variant);
std::vector<uint8_t> EncodeReplayHeader(ReplayVariant variant, const ReplayHeaderFields& fields);

struct ReplayStepView {
    uint32_t timeMs;
    uint32_t id;
    uint32_t length;
    size_t bodyOffset;  // of the step's body bytes in the uncompressed body
};

enum class ReplayError {
    None,
    TooShort,         // fewer bytes than the header
    BadMagic,
    BadCodeName,      // no NUL within its field
    BodyTooLarge,     // a body length past the cap
    BadCompression,   // not exactly the header's length once uncompressed
    BadSnapshot,      // an offset other than -1 that does not fit the body
    SetupTooShort,    // the body cannot hold its setup records
};

const char* ReplayErrorName(ReplayError error);

struct ReplayFile {
    ReplayError error = ReplayError::None;
    ReplayHeaderFields header;
    std::vector<uint8_t> body;  // uncompressed
    size_t stepsOffset = 0;     // where the steps begin in the body
    // The steps that fit, in order; fewer than the header's count when one
    // runs past the body (the reading stopped there).
    std::vector<ReplayStepView> steps;
    std::optional<ReplayStepView> snapshot;
};

// The setup's seat count is the game record's +8 (A) or the match record's
// +12 (B), at most kReplayMaxSeats.
inline constexpr int kReplayMaxSeats = 8;
inline constexpr size_t kReplayMatchRecordBytes = 252;
inline constexpr size_t kReplayMatchSeatBytes = 180;
ReplayFile ParseReplayFile(std::string_view bytes, ReplayVariant variant);

// Header + compressed body; empty when the body does not compress.
std::vector<uint8_t> BuildReplayFile(ReplayVariant variant, ReplayHeaderFields fields,
                                     const std::vector<uint8_t>& body);

// "<root>replays/<user>/<title>/<title>_<y>年<m>月<d>日<h>时<mi>分<s>秒.vmrep" with
// the title (or the match name) made safe as one file-name component; the
// folder's path holds none of ",;<>#" so that a chat link can name it.
struct ReplayPaths {
    std::string folder;  // with its trailing '/'
    std::string file;
};
ReplayPaths BuildReplayPaths(const std::string& root, int userId, std::string_view gameTitle,
                             std::string_view fileTitle, int year, int month, int day, int hour, int minute,
                             int second);
