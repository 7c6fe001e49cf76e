// Replay files as outside input: what the reader accepts and where it stops.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/Compression.h"
#include "frame/ReplayFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes v low byte first into the four bytes from at: 0x80000000 becomes 00 00 00 80. The bytes
// must already exist, since indexing neither grows nor checks the vector.
void PutU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// A step is a 12-byte head (time, id, length) followed by length bytes of fill. The resize puts
// fill into the head as well, so the three writes must come after it.
void AppendStep(Bytes& body, uint32_t ms, uint32_t id, uint32_t length, uint8_t fill) {
    const size_t at = body.size();
    body.resize(at + 12 + length, fill);
    PutU32(body, at, ms);
    PutU32(body, at + 4, id);
    PutU32(body, at + 8, length);
}
// A table body of four seats and three steps.
Bytes TableBody() {
    // The zeroed record and seats come first, with the seat count at +8. The steps follow the
    // fourth seat and take 22, 12 and 42 bytes, 76 in all; the cases below patch by these offsets.
    Bytes body(kReplayGameRecordBytes + 4 * kReplaySeatRecordBytes, 0);
    PutU32(body, 8, 4);
    AppendStep(body, 0, 211028, 10, 1);
    AppendStep(body, 100, 222150, 0, 0);
    AppendStep(body, 250, 211080, 30, 3);
    return body;
}
// The step count is a parameter so that a header can claim more or fewer steps than its body
// holds. Game id and match name are both filled in, though each variant keeps only one of them.
ReplayHeaderFields Fields(int32_t steps) {
    ReplayHeaderFields f;
    f.codeName = "trvk";
    f.gameId = 7;
    f.versionMajor = 21;
    f.stepCount = steps;
    f.matchName = "第1轮";
    return f;
}
// The iterator pair keeps the zero bytes of the file; building the string from a char pointer
// would stop at the first one.
std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(ReplayFileTest, BothVariantsRoundTrip) {
    for (ReplayVariant variant : {ReplayVariant::Table, ReplayVariant::Match}) {
        SCOPED_TRACE(variant == ReplayVariant::Table ? "A" : "B");
        Bytes body = TableBody();
        if (variant == ReplayVariant::Match) {
            // The match record keeps its seat count at +12.
            body.assign(kReplayMatchRecordBytes + 2 * kReplayMatchSeatBytes, 0);
            PutU32(body, 12, 2);
            AppendStep(body, 5, 211028, 4, 9);
        }
        // The step count has to fit the body just built: three steps for the table, one for the
        // match.
        const Bytes file = BuildReplayFile(variant, Fields(variant == ReplayVariant::Table ? 3 : 1), body);
        ASSERT_EQ(file.size() > ReplayHeaderBytes(variant), true);
        const ReplayFile read = ParseReplayFile(AsText(file), variant);
        // This has to be an assertion that ends the test, like the one on the step count below:
        // back() on an empty step list would be undefined.
        ASSERT_EQ(read.error, ReplayError::None) << ReplayErrorName(read.error);
        EXPECT_EQ(read.header.codeName, "trvk");
        EXPECT_EQ(read.header.versionMajor, 21);
        EXPECT_EQ(read.header.bodyLength, body.size());
        EXPECT_EQ(read.body, body);
        // The field that a variant does not store comes back as its default, 0 for the game id and
        // an empty match name, although Fields set both.
        EXPECT_EQ(read.header.gameId, variant == ReplayVariant::Table ? 7 : 0);
        EXPECT_EQ(read.header.matchName, variant == ReplayVariant::Match ? "第1轮" : "");
        ASSERT_EQ(read.steps.size(), variant == ReplayVariant::Table ? 3u : 1u);
        EXPECT_EQ(read.steps.back().id, variant == ReplayVariant::Table ? 211080u : 211028u);
    }
    // The B header has no NUL after its magic: the code name starts at +5.
    const Bytes b = BuildReplayFile(ReplayVariant::Match, Fields(0), Bytes(kReplayMatchRecordBytes, 0));
    // Nine bytes are the five of the magic and the four of "trvk" directly behind them; a NUL
    // between them would make the comparison fail.
    EXPECT_EQ(std::memcmp(b.data(), "VmReptrvk", 9), 0);
}

TEST(ReplayFileTest, CraftedFilesAreRefusedOrStopAtTheFirstBadStep) {
    const Bytes good = TableBody();
    // One damaged file and what the reader must report. An error of None with few steps means that
    // the file is accepted but reading its steps ends early.
    struct Case {
        const char* label;
        std::function<Bytes()> make;
        ReplayError error;
        size_t steps;
    };
    const Case cases[] = {
        {"shorter than the header", [] { return Bytes(50, 0); }, ReplayError::TooShort, 0},
        {"bad magic",
         [&] {
             Bytes f = BuildReplayFile(ReplayVariant::Table, Fields(3), good);
             f[0] = 'X';
             return f;
         },
         ReplayError::BadMagic, 0},
        {"code name without NUL",
         [&] {
             Bytes f = BuildReplayFile(ReplayVariant::Table, Fields(3), good);
             // The table header has its code name at +6. Ten bytes of 'a' overwrite "trvk" and the
             // zeros after it, so no terminator is left in the field.
             std::memset(f.data() + 6, 'a', 10);
             return f;
         },
         ReplayError::BadCodeName, 0},
        {"body length 2^31",
         [&] {
             Bytes f = BuildReplayFile(ReplayVariant::Table, Fields(3), good);
             // The body length is at +64 in the table header. 2^31 is one more than a signed
             // 32-bit value can hold, and it must be refused for its size, before the compressed
             // data counts.
             PutU32(f, 64, 0x80000000u);
             return f;
         },
         ReplayError::BodyTooLarge, 0},
        {"body length one short",
         [&] {
             Bytes f = BuildReplayFile(ReplayVariant::Table, Fields(3), good);
             // The compressed data is intact here, but it unpacks to one byte more than the header
             // now announces.
             PutU32(f, 64, static_cast<uint32_t>(good.size() - 1));
             return f;
         },
         ReplayError::BadCompression, 0},
        {"truncated body",
         [&] {
             Bytes f = BuildReplayFile(ReplayVariant::Table, Fields(3), good);
             f.resize(f.size() - 5);
             return f;
         },
         ReplayError::BadCompression, 0},
        {"seat count past the body",
         [&] {
             Bytes body = good;
             // Eight seats are claimed while the body is resized to hold seven, so the setup part
             // alone would run past the end.
             PutU32(body, 8, 8);
             body.resize(kReplayGameRecordBytes + 7 * kReplaySeatRecordBytes);
             return BuildReplayFile(ReplayVariant::Table, Fields(3), body);
         },
         ReplayError::SetupTooShort, 0},
        {"snapshot offset -2",
         [&] {
             ReplayHeaderFields f = Fields(3);
             f.snapshotOffset = -2;
             return BuildReplayFile(ReplayVariant::Table, f, good);
         },
         ReplayError::BadSnapshot, 0},
        {"snapshot offset past the end",
         [&] {
             ReplayHeaderFields f = Fields(3);
             // An offset equal to the body size is the first one out of range: no byte is left
             // there for a step head.
             f.snapshotOffset = static_cast<int32_t>(good.size());
             return BuildReplayFile(ReplayVariant::Table, f, good);
         },
         ReplayError::BadSnapshot, 0},
        {"step length past the end",
         [&] {
             Bytes body = good;
             // The second step starts 22 bytes after the seats, and its length is at +8. Added up
             // in 32 bits, this length would wrap round to a position inside the body, so the
             // check must not overflow. The first step stays readable.
             PutU32(body, kReplayGameRecordBytes + 4 * kReplaySeatRecordBytes + 22 + 8, 0xFFFFFFF0u);
             return BuildReplayFile(ReplayVariant::Table, Fields(3), body);
         },
         ReplayError::None, 1},
        {"step count past the body",
         [&] { return BuildReplayFile(ReplayVariant::Table, Fields(1000000), good); }, ReplayError::None, 3},
        {"negative step count", [&] { return BuildReplayFile(ReplayVariant::Table, Fields(-1), good); },
         ReplayError::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case is read as a table file, and the step count is compared for refused files too:
        // they must hand out no steps.
        const ReplayFile read = ParseReplayFile(AsText(c.make()), ReplayVariant::Table);
        EXPECT_EQ(read.error, c.error) << ReplayErrorName(read.error);
        EXPECT_EQ(read.steps.size(), c.steps);
    }
}

TEST(ReplayFileTest, SnapshotIsAStepBlockInsideTheBody) {
    Bytes body = TableBody();
    // The offset is taken before the append, so it points at the head of the snapshot block. Taken
    // afterwards it would equal the body size, which is refused as a bad snapshot.
    const int32_t offset = static_cast<int32_t>(body.size());
    AppendStep(body, 0, 211099, 8, 7);
    ReplayHeaderFields f = Fields(3);
    f.snapshotOffset = offset;
    const ReplayFile read = ParseReplayFile(AsText(BuildReplayFile(ReplayVariant::Table, f, body)), ReplayVariant::Table);
    ASSERT_EQ(read.error, ReplayError::None);
    ASSERT_TRUE(read.snapshot.has_value());
    EXPECT_EQ(read.snapshot->id, 211099u);
    EXPECT_EQ(read.snapshot->length, 8u);
    EXPECT_EQ(read.steps.size(), 3u);  // the steps end where the snapshot begins
}

TEST(ReplayFileTest, PathsStayUnderTheUsersFolder) {
    struct Case {
        const char* title;
    } cases[] = {{"../../x"}, {"a/b"}, {"a\\b"}, {".."}, {"x,y;<z>#"}, {"测试"}};
    // The same text serves as both titles, so each hostile piece goes through the folder name and
    // the file name alike.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const ReplayPaths p = BuildReplayPaths("/root/", 1001, c.title, c.title, 2024, 3, 3, 9, 5, 7);
        const std::string under = "/root/replays/1001/";
        // The check has to stop the test on failure, because the substr below relies on the folder
        // being at least as long as the prefix.
        ASSERT_EQ(p.folder.rfind(under, 0), 0u);
        const std::string rest = p.folder.substr(under.size());
        // The first slash must also be the last character: the folder ends in a slash and has no
        // other below the user's own folder.
        EXPECT_EQ(rest.find('/'), rest.size() - 1) << p.folder;  // one folder level
        EXPECT_EQ(rest.find(".."), std::string::npos);
        EXPECT_EQ(p.folder.find_first_of(",;<>#\\"), std::string::npos) << p.folder;
        EXPECT_EQ(p.file.rfind(p.folder, 0), 0u);
        EXPECT_EQ(p.file.substr(p.folder.size()).find('/'), std::string::npos) << p.file;
    }
    // Date and time parts are written without leading zeros, so 9, 5, 7 gives 9时5分7秒, and the
    // Chinese title passes unchanged.
    EXPECT_EQ(BuildReplayPaths("/r/", 1001, "测试", "测试", 2024, 3, 3, 9, 5, 7).file,
              "/r/replays/1001/测试/测试_2024年3月3日9时5分7秒.vmrep");
}

}  // namespace
