/*
 * Checks the table-driven and direct CRC-32 functions against known values and zlib, then the
 * worker that computes the same CRC as a job. With a null sink KplCrc32 returns the CRC itself;
 * with a sink it returns a job handle and the CRC arrives through Done. The path tests force one
 * implementation in SetUp and put the fastest back in TearDown. The worker tests record reports in
 * a mutex-guarded RecordingProgress, or call KplCrcThreadProc directly on the test's own thread.
 */
#include "kpl/KplCrc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/fixtures/TempDir.h"

#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

KplCrc32Table StandardTable() {
    KplCrc32Table t;
    KplCrc32BuildTable(t);
    return t;
}

TEST(KplCrc32, CheckValueAndEmptyInput) {
    const KplCrc32Table table = StandardTable();
    const std::string digits = "123456789";
    EXPECT_EQ(KplCrc32(table, digits.data(), digits.size(), nullptr), 0xCBF43926u);
    EXPECT_EQ(KplCrc32Direct(digits.data(), digits.size()), 0xCBF43926u);
    EXPECT_EQ(KplCrc32(table, digits.data(), 0, nullptr), 0u);
    // A null pointer gives 0 even with a length of 9, the same result as an empty input.
    EXPECT_EQ(KplCrc32(table, nullptr, 9, nullptr), 0u);
    EXPECT_EQ(KplCrc32Direct(nullptr, 0), 0u);
}

TEST(KplCrc32, TableIsTheStandardReflectedTable) {
    const KplCrc32Table table = StandardTable();
    EXPECT_EQ(table.entry[0], 0u);
    EXPECT_EQ(table.entry[1], 0x77073096u);
    EXPECT_EQ(table.entry[128], 0xEDB88320u);
    EXPECT_EQ(table.entry[255], 0x2D02EF8Du);
}

TEST(KplCrc32, Reflect) {
    EXPECT_EQ(KplCrcReflect(0x1, 8), 0x80u);
    // Only the low 4 bits take part: 0011 turns into 1100, which is 0xC. A width of zero or less
    // gives 0.
    EXPECT_EQ(KplCrcReflect(0x3, 4), 0xCu);
    EXPECT_EQ(KplCrcReflect(0x80000000u, 32), 0x1u);
    EXPECT_EQ(KplCrcReflect(0xFF, 0), 0u);
    EXPECT_EQ(KplCrcReflect(0xFF, -3), 0u);
}

// Every length from 0 to 70,000 bytes and odd start offsets, so each branch
// of the fast paths (lane folding, 16-byte blocks, byte tail) meets zlib, on
// each path this CPU can take.
class KplCrc32Paths : public ::testing::TestWithParam<KplCrcPath> {
protected:
    void SetUp() override { KplCrc32ForcePath(GetParam()); }
    // The forced path outlasts the test object, so without this reset later tests in the process
    // would stay on the last parameter's path.
    void TearDown() override { KplCrc32ForcePath(KplCrcPath::kFastest); }
};

TEST_P(KplCrc32Paths, EqualsZlibOnRandomBuffers) {
    const KplCrc32Table table = StandardTable();
    std::mt19937 rng(12345);
    // The 16 spare bytes leave room for the start offset: 15 plus the longest length, 70,000, ends
    // at 70,015.
    std::vector<uint8_t> buf(70000 + 16);
    for (auto& b : buf) b = static_cast<uint8_t>(rng());
    std::uniform_int_distribution<size_t> len(0, 70000), off(0, 15);
    for (int i = 0; i < 1000; ++i) {
        // The first 200 rounds take lengths 0 to 199 in turn, so the short cases do not depend on
        // chance; the other 800 draw a length up to 70,000.
        const size_t n = i < 200 ? static_cast<size_t>(i) : len(rng);
        const uint8_t* p = buf.data() + off(rng);
        const uint32_t expected = static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(n)));
        ASSERT_EQ(KplCrc32(table, p, n, nullptr), expected) << "length " << n;
        ASSERT_EQ(KplCrc32Direct(p, n), expected) << "length " << n;
    }
}

// The one-pass CRC with a range read as zeros equals zlib's CRC of a copy
// with that range cleared: ranges in the first block, across its end, past
// it and past the buffer, on lengths around the fast path's 64-byte minimum.
TEST_P(KplCrc32Paths, ZeroedRangeEqualsZlibOnAClearedCopy) {
    struct Range {
        size_t at, count;
    };
    const Range ranges[] = {{12, 8}, {0, 1}, {0, 64}, {60, 8}, {63, 1}, {64, 4}, {100, 200}, {5, 0}};
    std::mt19937 rng(99);
    std::vector<uint8_t> buf(1700);
    for (auto& b : buf) b = static_cast<uint8_t>(rng());
    for (size_t n : {1u, 19u, 20u, 63u, 64u, 65u, 79u, 80u, 127u, 1500u, 1519u, 1699u}) {
        for (const Range& r : ranges) {
            // Starting at byte 1 makes the input unaligned, and the longest length, 1699, then
            // ends exactly at the buffer's end.
            std::vector<uint8_t> cleared(buf.begin() + 1, buf.begin() + 1 + static_cast<long>(n));
            // The range is clipped to the length: with n = 65, the range 60+8 clears bytes 60 to
            // 64, and with n = 20 it clears nothing.
            for (size_t i = r.at; i < r.at + r.count && i < n; ++i) cleared[i] = 0;
            const uint32_t expected = static_cast<uint32_t>(crc32(0, cleared.data(), static_cast<uInt>(n)));
            ASSERT_EQ(KplCrc32DirectZeroed(buf.data() + 1, n, r.at, r.count), expected)
                << "length " << n << " range " << r.at << "+" << r.count;
        }
    }
    EXPECT_EQ(KplCrc32DirectZeroed(nullptr, 0, 0, 8), 0u);
}

// Both parameterized tests run once per listed path. The lambda supplies the suffix of each test
// name, which must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(FastAndPortable, KplCrc32Paths,
                         ::testing::Values(KplCrcPath::kFastest, KplCrcPath::kClmul128, KplCrcPath::kPortable),
                         [](const auto& info) {
                             switch (info.param) {
                                 case KplCrcPath::kFastest: return "Fast";
                                 case KplCrcPath::kClmul256: return "Clmul256";
                                 case KplCrcPath::kClmul128: return "Clmul128";
                                 case KplCrcPath::kPortable: return "Portable";
                             }
                             return "?";
                         });

TEST(KplCrc32, UpdateRunsInPiecesLikeOneCall) {
    const KplCrc32Table table = StandardTable();
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    // The running value is the raw register: the caller starts it at all ones and complements it
    // once after the last piece. Complementing between the pieces would give the second call a
    // wrong start.
    uint32_t crc = 0xFFFFFFFFu;
    KplCrc32Update(table, data.data(), 1000, crc);
    KplCrc32Update(table, data.data() + 1000, 4000, crc);
    EXPECT_EQ(~crc, static_cast<uint32_t>(crc32(0, data.data(), 5000)));
}

// Records what a worker reports, as the progress bar and its parent would.
class RecordingProgress : public KplCrcProgress {
public:
    bool IsAlive() override {
        std::lock_guard<std::mutex> g(lock_);
        return alive_;
    }
    void SetRange(int low, int high) override {
        std::lock_guard<std::mutex> g(lock_);
        events_.push_back("range " + std::to_string(low) + "-" + std::to_string(high));
    }
    void SetPosition(int percent) override {
        std::lock_guard<std::mutex> g(lock_);
        events_.push_back("pos " + std::to_string(percent));
    }
    void Done(uint32_t handle, uint32_t crc) override {
        std::lock_guard<std::mutex> g(lock_);
        doneHandle_ = handle;
        crc_ = crc;
        // Set under the lock together with the handle and CRC, so a thread returning from WaitDone
        // sees both.
        done_ = true;
        cv_.notify_all();
    }
    void WaitDone() {
        std::unique_lock<std::mutex> g(lock_);
        // The predicate covers a Done that ran before the wait began, as well as spurious wakeups.
        cv_.wait(g, [this] { return done_; });
    }

    std::mutex lock_;
    std::condition_variable cv_;
    bool alive_ = true;
    bool done_ = false;
    uint32_t doneHandle_ = 0;
    uint32_t crc_ = 0;
    std::vector<std::string> events_;
};

TEST(KplCrcWorker, BufferJobReportsProgressThenTheDirectCrc) {
    const KplCrc32Table table = StandardTable();
    std::vector<uint8_t> data(250000);
    // Mixing in i >> 9 keeps the bytes from repeating every 256: index 0 gives 0 but index 512
    // gives 1, so blocks taken in the wrong order would show.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i ^ (i >> 9));
    RecordingProgress progress;
    const uint32_t handle = KplCrc32(table, data.data(), data.size(), &progress);
    ASSERT_NE(handle, 0u);
    data.assign(data.size(), 0);  // the worker runs on its own copy
    progress.WaitDone();
    // A handle closes once; the second call reports that it is no longer known.
    EXPECT_TRUE(KplCrcCloseHandle(handle));
    EXPECT_FALSE(KplCrcCloseHandle(handle));

    std::vector<uint8_t> original(250000);
    for (size_t i = 0; i < original.size(); ++i) original[i] = static_cast<uint8_t>(i ^ (i >> 9));
    EXPECT_EQ(progress.crc_, KplCrc32(table, original.data(), original.size(), nullptr));
    EXPECT_EQ(progress.doneHandle_, handle);
    // The positions fit steps of 102,400 bytes cut to whole percents: 40.96 gives 40, 81.92 gives
    // 81, and the end gives 100.
    const std::vector<std::string> expected = {"pos 0", "range 0-100", "pos 40", "pos 81", "pos 100"};
    EXPECT_EQ(progress.events_, expected);
}

// A sink whose window goes away during the job: nothing more is reported.
class VanishingProgress : public RecordingProgress {
public:
    void SetPosition(int percent) override {
        // The base call takes and releases lock_ itself. Locking before it would deadlock, because
        // std::mutex is not recursive.
        RecordingProgress::SetPosition(percent);
        std::lock_guard<std::mutex> g(lock_);
        // Position 0 comes before the range is set, so the sink stays alive until the first real
        // advance.
        if (percent > 0) alive_ = false;
    }
};

TEST(KplCrcWorker, JobWhoseWindowGoesFinishesSilentlyAndGivesTheCrc) {
    const KplCrc32Table table = StandardTable();
    std::vector<uint8_t> data(250000, 0x5A);
    auto job = std::make_unique<KplCrcJob>();
    job->table = table;
    job->data = data;
    VanishingProgress progress;
    job->progress = &progress;
    // The job is handed over and runs to its end on this thread, so no wait is needed. The sink
    // dies at 40 percent, yet the returned CRC covers all 250,000 bytes.
    EXPECT_EQ(KplCrcThreadProc(std::move(job)), KplCrc32Direct(data.data(), data.size()));
    const std::vector<std::string> expected = {"pos 0", "range 0-100", "pos 40"};
    EXPECT_EQ(progress.events_, expected);
    EXPECT_FALSE(progress.done_);
}

TEST(KplCrcWorker, FileJobAndMissingFile) {
    testing_support::TempDir dir;
    std::string bytes(250000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
    dir.Write("data.bin", bytes);
    auto job = std::make_unique<KplCrcJob>();
    KplCrc32BuildTable(job->table);
    job->path = dir.Path() + "data.bin";
    EXPECT_EQ(KplCrcThreadProc(std::move(job)), KplCrc32Direct(bytes.data(), bytes.size()));

    auto missing = std::make_unique<KplCrcJob>();
    KplCrc32BuildTable(missing->table);
    missing->path = "/nonexistent/trvk-crc-test";
    // A file that cannot be opened gives 0, which is also the CRC of empty input, so the value
    // alone does not tell the two apart.
    EXPECT_EQ(KplCrcThreadProc(std::move(missing)), 0u);
}

}  // namespace
