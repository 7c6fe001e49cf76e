#include "kpl/KplCrc32.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace {

constexpr uint32_t kReflectedPoly = 0xEDB88320u;  // 0x04C11DB7 bit-reversed
constexpr size_t kWorkerChunk = 102400;
// What KplCrc32DirectZeroed copies to clear its range in: the first block
// the carry-less multiply path loads.
constexpr size_t kZeroedHead = 64;

// Slicing-by-16: table k gives the effect of a byte followed by k zero bytes.
using SliceTables = std::array<std::array<uint32_t, 256>, 16>;

constexpr SliceTables MakeSliceTables() {
    SliceTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kReflectedPoly : c >> 1;
        t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) {
        for (int k = 1; k < 16; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
    return t;
}

constexpr SliceTables kSlice = MakeSliceTables();

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);  // little-endian host
    return v;
}

uint32_t CrcSlicing(uint32_t crc, const uint8_t* p, size_t n) {
    while (n >= 16) {
        const uint32_t a = Load32(p) ^ crc;
        const uint32_t b = Load32(p + 4);
        const uint32_t c = Load32(p + 8);
        const uint32_t d = Load32(p + 12);
        crc = kSlice[15][a & 0xFF] ^ kSlice[14][(a >> 8) & 0xFF] ^ kSlice[13][(a >> 16) & 0xFF] ^ kSlice[12][a >> 24] ^
              kSlice[11][b & 0xFF] ^ kSlice[10][(b >> 8) & 0xFF] ^ kSlice[9][(b >> 16) & 0xFF] ^ kSlice[8][b >> 24] ^
              kSlice[7][c & 0xFF] ^ kSlice[6][(c >> 8) & 0xFF] ^ kSlice[5][(c >> 16) & 0xFF] ^ kSlice[4][c >> 24] ^
              kSlice[3][d & 0xFF] ^ kSlice[2][(d >> 8) & 0xFF] ^ kSlice[1][(d >> 16) & 0xFF] ^ kSlice[0][d >> 24];
        p += 16;
        n -= 16;
    }
    // The tail of a block: a frame rarely ends on 16 bytes, and a byte at a
    // time costs a table load's latency per byte.
    if (n >= 8) {
        const uint32_t a = Load32(p) ^ crc;
        const uint32_t b = Load32(p + 4);
        crc = kSlice[7][a & 0xFF] ^ kSlice[6][(a >> 8) & 0xFF] ^ kSlice[5][(a >> 16) & 0xFF] ^ kSlice[4][a >> 24] ^
              kSlice[3][b & 0xFF] ^ kSlice[2][(b >> 8) & 0xFF] ^ kSlice[1][(b >> 16) & 0xFF] ^ kSlice[0][b >> 24];
        p += 8;
        n -= 8;
    }
    if (n >= 4) {
        const uint32_t a = Load32(p) ^ crc;
        crc = kSlice[3][a & 0xFF] ^ kSlice[2][(a >> 8) & 0xFF] ^ kSlice[1][(a >> 16) & 0xFF] ^ kSlice[0][a >> 24];
        p += 4;
        n -= 4;
    }
    while (n--) crc = (crc >> 8) ^ kSlice[0][(crc ^ *p++) & 0xFF];
    return crc;
}

#define TRVK_CLMUL __attribute__((target("pclmul,sse4.1")))

TRVK_CLMUL inline __m128i Load128(const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }

// x.low * k.low ^ x.high * k.high: moves a lane forward by the distance k encodes.
TRVK_CLMUL inline __m128i Fold(__m128i x, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

// Folding constants: x^(d+32) and x^(d-32) mod P, bit-reflected and shifted
// left by one, for a fold over d bits.
constexpr long long kFold512Low = 0x154442bd4LL, kFold512High = 0x1c6e41596LL;
constexpr long long kFold128Low = 0x1751997d0LL, kFold128High = 0x0ccaa009eLL;
constexpr long long kFold1024Low = 0x1e88ef372LL, kFold1024High = 0x14a7fe880LL;
constexpr long long kFold256Low = 0x0f1da05aaLL, kFold256High = 0x15a546366LL;

// Folds the whole 16-byte blocks left at p into the lane x, reduces 128 ->
// 64 -> 32 bits and finishes with a Barrett step: the register after them.
TRVK_CLMUL inline uint32_t FoldBlocksAndReduce(__m128i x, const uint8_t*& p, size_t& n) {
    const __m128i k3k4 = _mm_set_epi64x(kFold128High, kFold128Low);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124LL);
    const __m128i poly = _mm_set_epi64x(0x1f7011641LL, 0x1db710641LL);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    while (n >= 16) {
        x = _mm_xor_si128(Fold(x, k3k4), Load128(p));
        p += 16;
        n -= 16;
    }
    // 128 -> 64 bits (appends 32 zero bits), then 64 -> 32.
    x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(k3k4, x, 0x01));
    __m128i hi = _mm_srli_si128(x, 4);
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask32), k5, 0x00), hi);
    // Barrett reduction.
    __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask32), poly, 0x10), mask32);
    t = _mm_clmulepi64_si128(t, poly, 0x00);
    x = _mm_xor_si128(x, t);
    return static_cast<uint32_t>(_mm_extract_epi32(x, 1));
}

// Carry-less multiply folding: four 128-bit lanes fold 64 bytes per step,
// then fold into one lane, which FoldBlocksAndReduce finishes.
// Needs n >= 64; consumes the whole 16-byte blocks and returns the register
// after them (the caller runs the rest of the bytes through the tables). The
// first 64 bytes are read from `first`, which is p itself or a copy of those
// bytes with some of them changed, so a frame's CRC fields can read as zeros
// without a second pass.
TRVK_CLMUL uint32_t CrcClmul(uint32_t crc, const uint8_t* first, const uint8_t* p, size_t n, size_t* used) {
    const __m128i k1k2 = _mm_set_epi64x(kFold512High, kFold512Low);
    const __m128i k3k4 = _mm_set_epi64x(kFold128High, kFold128Low);
    const uint8_t* start = p;
    __m128i x1 = _mm_xor_si128(Load128(first), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load128(first + 16);
    __m128i x3 = Load128(first + 32);
    __m128i x4 = Load128(first + 48);
    p += 64;
    n -= 64;
    while (n >= 64) {
        x1 = _mm_xor_si128(Fold(x1, k1k2), Load128(p));
        x2 = _mm_xor_si128(Fold(x2, k1k2), Load128(p + 16));
        x3 = _mm_xor_si128(Fold(x3, k1k2), Load128(p + 32));
        x4 = _mm_xor_si128(Fold(x4, k1k2), Load128(p + 48));
        p += 64;
        n -= 64;
    }
    __m128i x = _mm_xor_si128(Fold(x1, k3k4), x2);
    x = _mm_xor_si128(Fold(x, k3k4), x3);
    x = _mm_xor_si128(Fold(x, k3k4), x4);
    crc = FoldBlocksAndReduce(x, p, n);
    *used = static_cast<size_t>(p - start);
    return crc;
}

#define TRVK_VCLMUL __attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1")))

// Both 128-bit halves of a 256-bit lane moved forward, as Fold does.
TRVK_VCLMUL inline __m256i Fold256(__m256i x, __m256i k) {
    return _mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00), _mm256_clmulepi64_epi128(x, k, 0x11));
}

TRVK_VCLMUL inline __m256i Load256(const uint8_t* q) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)); }

// The same on 256-bit lanes, where one instruction multiplies two pairs:
// four lanes fold 128 bytes per step, fold into one lane 32 bytes at a time,
// and its two halves into the one 128-bit lane FoldBlocksAndReduce takes.
// Needs n >= 128; `first` and the result as for CrcClmul.
TRVK_VCLMUL uint32_t CrcVclmul(uint32_t crc, const uint8_t* first, const uint8_t* p, size_t n, size_t* used) {
    const __m256i k1024 = _mm256_set_epi64x(kFold1024High, kFold1024Low, kFold1024High, kFold1024Low);
    const __m256i k256 = _mm256_set_epi64x(kFold256High, kFold256Low, kFold256High, kFold256Low);
    const __m128i k3k4 = _mm_set_epi64x(kFold128High, kFold128Low);
    constexpr int kLanes = 4;
    const uint8_t* start = p;
    __m256i y[kLanes] = {Load256(first), Load256(first + 32), Load256(p + 64), Load256(p + 96)};
    y[0] = _mm256_xor_si256(y[0], _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
    for (p += 32 * kLanes, n -= 32 * kLanes; n >= 32 * kLanes; p += 32 * kLanes, n -= 32 * kLanes) {
        for (int i = 0; i < kLanes; ++i) y[i] = _mm256_xor_si256(Fold256(y[i], k1024), Load256(p + 32 * i));
    }
    for (int i = 1; i < kLanes; ++i) y[0] = _mm256_xor_si256(Fold256(y[0], k256), y[i]);
    const __m128i x = _mm_xor_si128(Fold(_mm256_castsi256_si128(y[0]), k3k4), _mm256_extracti128_si256(y[0], 1));
    crc = FoldBlocksAndReduce(x, p, n);
    *used = static_cast<size_t>(p - start);
    return crc;
}

std::atomic<KplCrcPath> g_forcedPath{KplCrcPath::kFastest};

// The fastest path this CPU has, or a slower one a test or benchmark forced.
KplCrcPath ActivePath() {
    static const KplCrcPath best = [] {
        if (!__builtin_cpu_supports("pclmul") || !__builtin_cpu_supports("sse4.1")) return KplCrcPath::kPortable;
        if (__builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2")) return KplCrcPath::kClmul256;
        return KplCrcPath::kClmul128;
    }();
    const KplCrcPath forced = g_forcedPath.load(std::memory_order_relaxed);
    return forced != KplCrcPath::kFastest && forced > best ? forced : best;
}

// The register over the bytes, the first 64 of them read from `first` (p
// itself, or a copy with some bytes changed), on the fastest path available.
uint32_t CrcRegisterFrom(uint32_t crc, const uint8_t* first, const uint8_t* p, size_t n) {
    size_t used = 0;
    if (n >= 64) {
        const KplCrcPath path = ActivePath();
        if (path == KplCrcPath::kClmul256 && n >= 128) {
            crc = CrcVclmul(crc, first, p, n, &used);
        } else if (path != KplCrcPath::kPortable) {
            crc = CrcClmul(crc, first, p, n, &used);
        } else {
            crc = CrcSlicing(crc, first, 64);
            used = 64;
        }
    } else if (first != p) {
        return CrcSlicing(crc, first, n);
    }
    return CrcSlicing(crc, p + used, n - used);
}

// The raw register over the bytes, fastest path available.
uint32_t CrcRegister(uint32_t crc, const uint8_t* p, size_t n) { return CrcRegisterFrom(crc, p, p, n); }

// Live worker threads by handle, until their owner closes the handle.
struct WorkerRegistry {
    std::mutex lock;
    std::map<uint32_t, std::thread> threads;
    uint32_t nextHandle = 1;
};

WorkerRegistry& Workers() {
    static WorkerRegistry* registry = new WorkerRegistry;  // outlives every worker
    return *registry;
}

int Percent(uint64_t done, uint64_t total) { return total == 0 ? 100 : static_cast<int>(done * 100 / total); }

}  // namespace

void KplCrc32ForcePath(KplCrcPath path) { g_forcedPath.store(path); }

void KplCrc32ForcePortable(bool portable) {
    KplCrc32ForcePath(portable ? KplCrcPath::kPortable : KplCrcPath::kFastest);
}

uint32_t KplCrcReflect(uint32_t value, int bits) {
    if (bits <= 0) return 0;
    uint32_t out = 0;
    for (int i = 0; i < bits && i < 32; ++i) {
        if (value & (1u << i)) out |= 1u << (bits - 1 - i);
    }
    return out;
}

void KplCrc32BuildTable(KplCrc32Table& table) {
    constexpr uint32_t kPoly = 0x04C11DB7u;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = KplCrcReflect(i, 8) << 24;
        for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ kPoly : c << 1;
        table.entry[i] = KplCrcReflect(c, 32);
    }
}

void KplCrc32Update(const KplCrc32Table& table, const void* bytes, size_t count, uint32_t& crc) {
    // Every calculator holds the standard reflected table, which is what the
    // fast paths compute; a check of one entry keeps a foreign table honest.
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    if (table.entry[1] == kSlice[0][1] && table.entry[128] == kSlice[0][128]) {
        crc = CrcRegister(crc, p, count);
        return;
    }
    for (size_t i = 0; i < count; ++i) crc = (crc >> 8) ^ table.entry[(crc ^ p[i]) & 0xFF];
}

uint32_t KplCrc32Direct(const void* bytes, size_t count) {
    if (bytes == nullptr || count == 0) return 0;
    return ~CrcRegister(0xFFFFFFFFu, static_cast<const uint8_t*>(bytes), count);
}

uint32_t KplCrc32DirectZeroed(const void* bytes, size_t count, size_t zeroAt, size_t zeroCount) {
    if (bytes == nullptr || count == 0) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    if (zeroAt >= count) return ~CrcRegister(0xFFFFFFFFu, p, count);
    zeroCount = std::min(zeroCount, count - zeroAt);
    if (zeroAt + zeroCount > kZeroedHead) {
        // Beyond the head copy: the bytes before, the zeros, the bytes after.
        static constexpr uint8_t kZeros[kZeroedHead] = {};
        uint32_t crc = CrcRegister(0xFFFFFFFFu, p, zeroAt);
        for (size_t left = zeroCount; left > 0;) {
            const size_t step = std::min(left, kZeroedHead);
            crc = CrcRegister(crc, kZeros, step);
            left -= step;
        }
        return ~CrcRegister(crc, p + zeroAt + zeroCount, count - zeroAt - zeroCount);
    }
    // One pass: the first block comes from a copy with the range cleared.
    alignas(16) uint8_t head[kZeroedHead];
    std::memcpy(head, p, std::min(count, kZeroedHead));
    std::memset(head + zeroAt, 0, zeroCount);
    return ~CrcRegisterFrom(0xFFFFFFFFu, head, p, count);
}

uint32_t KplCrc32Append(uint32_t crc, const void* bytes, size_t count) {
    if (bytes == nullptr || count == 0) return crc;
    return ~CrcRegister(~crc, static_cast<const uint8_t*>(bytes), count);
}

uint32_t KplCrc32(const KplCrc32Table& table, const void* bytes, size_t count, KplCrcProgress* progress) {
    if (bytes == nullptr || count == 0) return 0;
    if (progress == nullptr || !progress->IsAlive()) {
        uint32_t crc = 0xFFFFFFFFu;
        KplCrc32Update(table, bytes, count, crc);
        return ~crc;
    }
    auto job = std::make_unique<KplCrcJob>();
    job->table = table;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    job->data.assign(p, p + count);
    job->progress = progress;

    WorkerRegistry& reg = Workers();
    std::lock_guard<std::mutex> guard(reg.lock);
    uint32_t handle = reg.nextHandle++;
    if (reg.nextHandle == 0) reg.nextHandle = 1;
    job->handle = handle;
    try {
        reg.threads.emplace(handle,
                            std::thread([j = std::move(job)]() mutable { (void)KplCrcThreadProc(std::move(j)); }));
    } catch (const std::system_error&) {
        return 0;  // no thread: the job record went with the failed lambda
    }
    return handle;
}

uint32_t KplCrcThreadProc(std::unique_ptr<KplCrcJob> job) {
    uint32_t crc = 0xFFFFFFFFu;
    KplCrcProgress* progress = job->progress;
    auto alive = [progress] { return progress != nullptr && progress->IsAlive(); };
    if (alive()) {
        progress->SetPosition(0);
        progress->SetRange(0, 100);
    }
    if (!job->data.empty()) {
        const size_t total = job->data.size();
        for (size_t done = 0; done < total;) {
            const size_t chunk = std::min(kWorkerChunk, total - done);
            KplCrc32Update(job->table, job->data.data() + done, chunk, crc);
            done += chunk;
            if (alive()) progress->SetPosition(Percent(done, total));
        }
    } else if (!job->path.empty()) {
        if (std::FILE* f = std::fopen(job->path.c_str(), "rb")) {
            std::fseek(f, 0, SEEK_END);
            const long size = std::ftell(f);
            std::fseek(f, 0, SEEK_SET);
            std::vector<uint8_t> buf(kWorkerChunk);
            uint64_t done = 0;
            for (;;) {
                const size_t got = std::fread(buf.data(), 1, buf.size(), f);
                KplCrc32Update(job->table, buf.data(), got, crc);
                done += got;
                if (alive()) progress->SetPosition(Percent(done, size > 0 ? size : done));
                if (got < buf.size()) break;
            }
            std::fclose(f);
        } else {
            crc = 0xFFFFFFFFu;  // complemented below: the CRC of nothing
        }
    }
    crc = ~crc;
    if (alive()) progress->Done(job->handle, crc);
    return crc;
}

bool KplCrcCloseHandle(uint32_t handle) {
    std::thread worker;
    {
        WorkerRegistry& reg = Workers();
        std::lock_guard<std::mutex> guard(reg.lock);
        auto it = reg.threads.find(handle);
        if (it == reg.threads.end()) return false;
        worker = std::move(it->second);
        reg.threads.erase(it);
    }
    if (worker.joinable()) worker.join();
    return true;
}
