#pragma once
// CRC-32 of IEEE 802.3 (the one zlib's crc32 computes): polynomial
// 0x04C11DB7 bit-reflected, initial value 0xFFFFFFFF, result complemented.
// It guards every frame on the wire.
//
// A calculator is the standard reflected table of 256 entries. The direct
// form gives the result that table gives one byte per step, but runs on
// carry-less multiply where the CPU has it (on 256-bit lanes where it can),
// else on slicing tables built at compile time, so guarding a frame costs no
// table build.
//
// The worker form runs one job on a thread of its own and reports through a
// progress sink (a progress bar and the window that owns it, say).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct KplCrc32Table {
    uint32_t entry[256];
};

// Posted to the progress sink's parent when a worker job ends.
constexpr unsigned KPL_WM_CRC_DONE = 44465;

// The low `bits` bits of value in reverse order (0 for bits <= 0).
uint32_t KplCrcReflect(uint32_t value, int bits);

void KplCrc32BuildTable(KplCrc32Table& table);

// Runs the CRC register over the bytes: crc = (crc >> 8) ^ table[(crc ^ b) & 0xFF]
// per byte. The register is neither preset nor complemented here.
void KplCrc32Update(const KplCrc32Table& table, const void* bytes, size_t count, uint32_t& crc);

// The finished CRC of a buffer, with no table: what the frame code calls.
uint32_t KplCrc32Direct(const void* bytes, size_t count);

// The finished CRC of a buffer read with zeroCount bytes from zeroAt as
// zeros, in one pass over the buffer: a frame's CRC, whose own fields count
// as zeros. Ranges inside the first 64 bytes are the fast case.
uint32_t KplCrc32DirectZeroed(const void* bytes, size_t count, size_t zeroAt, size_t zeroCount);

// The CRC of the bytes behind a finished CRC `crc` followed by these bytes
// (as zlib's crc32(crc, bytes, count)); 0 starts a new one.
uint32_t KplCrc32Append(uint32_t crc, const void* bytes, size_t count);

// The ways a CRC is computed, fastest first.
enum class KplCrcPath {
    kFastest,   // whatever the CPU has
    kClmul256,  // carry-less multiply on 256-bit lanes (VPCLMULQDQ, AVX2)
    kClmul128,  // carry-less multiply on 128-bit lanes (PCLMULQDQ)
    kPortable,  // slicing tables
};

// Forces a path no faster than the given one (the CPU's own when it has
// nothing as fast), so tests and benchmarks reach each slower path on any
// machine. Not for use while CRCs are computed.
void KplCrc32ForcePath(KplCrcPath path);
// KplCrc32ForcePath(kPortable), or back to kFastest.
void KplCrc32ForcePortable(bool portable);

// What a worker job reports to. The worker calls it from its own thread; an
// implementation that touches a window posts to that window's thread.
class KplCrcProgress {
public:
    virtual ~KplCrcProgress() = default;
    // False once the window is gone: the job then reports nothing more.
    virtual bool IsAlive() = 0;
    virtual void SetRange(int low, int high) = 0;
    virtual void SetPosition(int percent) = 0;
    // KPL_WM_CRC_DONE to the window's parent: the job's handle and its CRC.
    virtual void Done(uint32_t handle, uint32_t crc) = 0;
};

// One worker job, owned by the worker once started.
struct KplCrcJob {
    KplCrc32Table table{};
    std::string path;                    // a file job when set and data is empty
    std::vector<uint8_t> data;           // private copy of the caller's bytes
    KplCrcProgress* progress = nullptr;  // not owned; must outlive IsAlive()==true
    uint32_t handle = 0;
};

// 0 for null bytes or a count of 0. Without a live progress sink: the CRC of
// the bytes at once. With one: starts a worker on a copy of the bytes and
// returns its handle (nonzero), or 0 when no thread could be made; the CRC
// then arrives through KplCrcProgress::Done.
uint32_t KplCrc32(const KplCrc32Table& table, const void* bytes, size_t count, KplCrcProgress* progress);

// The worker's body: walks the data (or the file) in 102400-byte chunks,
// reporting the share done in percent after each, and returns the CRC. A file
// that cannot be opened gives the CRC of nothing, 0.
uint32_t KplCrcThreadProc(std::unique_ptr<KplCrcJob> job);

// The caller owns the handle KplCrc32 returns: this waits for that worker to
// end and releases it. False for a handle that is not a running job's.
bool KplCrcCloseHandle(uint32_t handle);
