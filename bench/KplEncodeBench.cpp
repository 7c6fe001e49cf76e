// The whole send path of one message (serialize, zlib step, AES step,
// compose, fragment headers, CRC-32 of every frame) beside raw zlib deflate
// of the same serialized message (level -1, the same 32768-byte chunks with
// Z_SYNC_FLUSH). Bodies are record-like: small little-endian integers and
// zero runs, from a fixed seed. The ratio is our time over zlib's.
#include <zlib.h>

#include <random>
#include <vector>

#include "bench/KplBench.h"
#include "kpl/KplByteBuffer.h"
#include "kpl/KplFrame.h"
#include "kpl/KplPackets.h"

namespace {

// Registration and the final report both loop over these sizes, so each pair that is run is also
// looked up.
constexpr int kSizes[] = {1424, 11492, 65536};
const uint8_t kKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The generator starts afresh on each call, so both benchmarks get identical bytes for a given
// size. About three draws in ten append 1 to 40 zeros; the others append one four-byte integer.
std::vector<uint8_t> RecordLikeBody(size_t n) {
    std::mt19937 rng(20240303);
    std::vector<uint8_t> body;
    // The last append starts below n and adds at most 40 bytes, so 64 spare bytes rule out a
    // reallocation.
    body.reserve(n + 64);
    while (body.size() < n) {
        if (rng() % 10 < 3) {
            body.insert(body.end(), rng() % 40 + 1, 0);
        } else {
            // Casting first keeps the subtraction signed. A draw of 0 gives -300, pushed low byte
            // first as D4 FE FF FF.
            const int32_t v = static_cast<int32_t>(rng() % 601) - 300;
            for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        }
    }
    body.resize(n);
    return body;
}

void BM_OursEncode(benchmark::State& state) {
    const auto body = RecordLikeBody(static_cast<size_t>(state.range(0)));
    const KplMessage message(201001, body.data(), static_cast<int32_t>(body.size()));
    // The writer lives across iterations, but the three buffers are built anew in each one, so
    // their construction and growth count in the measured time.
    KplFrameWriter writer;
    size_t wire = 0;
    for (auto _ : state) {
        CKplByteBuffer encoded, composed, frames;
        KplEncodeMessage(message, kKey, 128, KPL_CIPHER_AES, KPL_COMPRESS_ZLIB, encoded);
        KplComposePackets(encoded, composed, KPL_MAX_PIECE_SIZE);
        writer.WriteFragments(composed.GetData(), composed.GetSize(), writer.NextMessageId(), KPL_FRAG_MESSAGE, 1, true,
                              frames);
        wire = frames.GetSize();
        benchmark::DoNotOptimize(frames.GetData());
    }
    state.counters["wire_bytes"] = static_cast<double>(wire);
    // Throughput counts body bytes, not wire bytes, on both sides, which keeps the two rates
    // comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ZlibDeflate(benchmark::State& state) {
    const auto body = RecordLikeBody(static_cast<size_t>(state.range(0)));
    const KplMessage message(201001, body.data(), static_cast<int32_t>(body.size()));
    CKplByteBuffer serialized;
    KplSerializeMessage(message, serialized);
    // Each Z_SYNC_FLUSH adds an empty stored block that compressBound does not allow for; the
    // extra 64 bytes leave room for these.
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(serialized.GetSize())) + 64);
    for (auto _ : state) {
        // Set-up and teardown are timed because each message gets its own stream. Zeroing also
        // clears the allocator fields, which deflateInit reads to choose zlib's default allocator.
        z_stream zs{};
        deflateInit(&zs, Z_DEFAULT_COMPRESSION);
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        // Only the input fields are set per chunk; next_out and avail_out carry on, so the output
        // stays contiguous. A 70000-byte message goes in as 32768, 32768 and 4464 bytes.
        for (size_t pos = 0; pos < serialized.GetSize(); pos += 32768) {
            const size_t n = std::min<size_t>(32768, serialized.GetSize() - pos);
            zs.next_in = const_cast<Bytef*>(serialized.GetData(pos));
            zs.avail_in = static_cast<uInt>(n);
            deflate(&zs, Z_SYNC_FLUSH);
        }
        deflateEnd(&zs);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
    for (int n : kSizes) {
        benchmark::RegisterBenchmark("BM_OursEncode", BM_OursEncode)
            ->Arg(n)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark("BM_ZlibDeflate", BM_ZlibDeflate)
            ->Arg(n)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& r) {
        for (int n : kSizes) {
            const std::string arg = "/" + std::to_string(n);
            const double ours = r.Ns("BM_OursEncode" + arg), zlib = r.Ns("BM_ZlibDeflate" + arg);
            // Ns gives 0 for a benchmark that a command-line filter left out, so this also keeps
            // the division below from a zero divisor.
            if (ours <= 0 || zlib <= 0) continue;
            std::printf("encode %6d B: ours %.1f us, zlib deflate %.1f us, ratio %.3fx (target <= 1.15x)\n", n,
                        ours / 1e3, zlib / 1e3, ours / zlib);
        }
    });
}
