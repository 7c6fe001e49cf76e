/*
 * Replays recorded streams from the fixture folder. The server's stream is fed to a
 * KplFrameReceiver piece by piece, and the outcomes, turned into text lines, must match a stored
 * list however the bytes were cut. The client's stream is checked only at its start, against the
 * greeting length and the known request frame.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "kpl/KplEndian.h"
#include "kpl/KplFrameReceiver.h"
#include "tests/kpl/KplTestSupport.h"

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(__FILE__).parent_path() / "../fixtures/kpl";

// Binary mode keeps the bytes unchanged. A file that can't be opened yields an empty string, which
// is why the callers check what they read.
std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The replay fixture through the receiver in several chunkings, each awaited
// id registered once the previous wait has ended: the outcome lines equal the
// hand-written list every time.
TEST(KplReplay, ServerStreamGivesTheExpectedOutcomesInAnyChunking) {
    const std::string raw = ReadText(kFixtures / "replay-s2c.bin");
    ASSERT_FALSE(raw.empty());
    const std::string expected = ReadText(kFixtures / "replay-s2c.expected");
    std::deque<int32_t> awaitedIds;
    std::istringstream ids(ReadText(kFixtures / "replay-s2c.await"));
    for (int32_t id; ids >> id;) awaitedIds.push_back(id);
    ASSERT_FALSE(awaitedIds.empty());

    const auto* bytes = reinterpret_cast<const uint8_t*>(raw.data());
    // The whole stream at once, single bytes, and two sizes that cut it at unrelated places.
    for (size_t chunk : {raw.size(), size_t{1}, size_t{7}, size_t{4096}}) {
        SCOPED_TRACE(chunk);
        KplReceiverConfig config;
        config.key = kpl_test::FixtureKey();
        KplFrameReceiver receiver(config);
        std::deque<int32_t> awaited = awaitedIds;
        std::string lines;
        for (size_t pos = 0; pos < raw.size(); pos += chunk) {
            receiver.Feed(bytes + pos, std::min(chunk, raw.size() - pos));
            for (;;) {
                int32_t expectedId = 0, count = 0;
                receiver.GetResponseState(expectedId, count);
                // An expected id of 0 means no wait is open. Checking before each Next matters,
                // since one chunk can hold several answers and the next id must be registered
                // before its answer is parsed.
                if (expectedId == 0 && !awaited.empty()) {
                    receiver.ExpectResponse(awaited.front());
                    awaited.pop_front();
                }
                KplReceiveOutcome o;
                if (!receiver.Next(o)) break;
                lines += KplOutcomeLine(o) + "\n";
            }
        }
        EXPECT_EQ(lines, expected);
    }
}

// The reference wrote the client's stream: its greeting, then the fixture
// request exactly as our writer produces it.
TEST(KplReplay, ClientStreamStartsWithTheGreetingAndTheFixtureFrame) {
    const std::string raw = ReadText(kFixtures / "replay-c2s.bin");
    // 4 length bytes and 21 greeting bytes put the 144-byte frame at offset 25.
    ASSERT_GE(raw.size(), 25u + 144u);
    const auto* bytes = reinterpret_cast<const uint8_t*>(raw.data());
    EXPECT_EQ(KplLoadI32(bytes), 21);
    EXPECT_EQ(std::vector<uint8_t>(bytes + 25, bytes + 25 + 144), kpl_test::FromHex(kpl_test::kFixtureFrame));
}

}  // namespace
