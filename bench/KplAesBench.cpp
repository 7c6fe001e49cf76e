// CKplAes ECB beside OpenSSL's EVP AES-128-ECB (padding off) on the same key
// and bytes: 1,424 B, 16 KiB and 1 MiB, encrypt and decrypt. Both sides do
// floor(len/16)+1 blocks, the codec's form. The ratio is our throughput over
// OpenSSL's; the portable bitsliced path is measured too.
#include <openssl/evp.h>

#include <random>
#include <vector>

#include "bench/KplBench.h"
#include "kpl/KplAes.h"

namespace {

constexpr int kSizes[] = {1424, 16384, 1 << 20};
const uint8_t kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                          0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

std::vector<uint8_t> Input(size_t n) {
    std::vector<uint8_t> b(n);
    std::mt19937 rng(11);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// One body for four benchmarks. Both flags are template constants, so the choice of direction
// inside the timed loop costs nothing at run time.
template <bool kDecrypt, bool kPortable>
void BM_Ours(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    // Sized for decryption, which reads the extra block as well: 1,424 bytes are 89 blocks, so the
    // buffer holds 90, or 1,440 bytes. The output below gets one block more, 1,456 bytes.
    const auto in = Input(CKplAes::EcbLength(n));
    std::vector<uint8_t> out(CKplAes::EcbLength(in.size()));
    CKplAes aes;
    // No return is needed: after SkipWithError the library's range loop runs no iterations.
    if (!aes.SetKey(kKey, 128)) state.SkipWithError("no key");
    CKplAes::ForcePortable(kPortable);
    size_t outLen = 0;
    for (auto _ : state) {
        if (kDecrypt) {
            aes.DecryptEcb(in.data(), CKplAes::EcbLength(n), out.data(), &outLen);
        } else {
            aes.EncryptEcb(in.data(), n, out.data(), &outLen);
        }
        benchmark::DoNotOptimize(out.data());
    }
    // The choice of path is not tied to this cipher object, so it is put back for the default-path
    // cases of the next size.
    CKplAes::ForcePortable(false);
    // Counts the caller's n bytes, not the extra block; BM_OpenSsl counts the same way, so the two
    // rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

template <bool kDecrypt>
void BM_OpenSsl(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    // A length in bytes, not a count of blocks.
    const size_t blocks = CKplAes::EcbLength(n);  // the same blocks our form processes
    const auto in = Input(blocks);
    // EVP_CipherUpdate may in general write up to one block more than it is given, hence the 16
    // spare bytes.
    std::vector<uint8_t> out(blocks + 16);
    // Keyed once, like our cipher object: ECB keeps no other state.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, kKey, nullptr, kDecrypt ? 0 : 1);
    // Set after the cipher is chosen. With padding on, decryption would hold back the last block
    // for a final call; with it off, each update handles all its whole blocks, and random input
    // decrypts as well as real ciphertext.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    for (auto _ : state) {
        int len = 0;
        EVP_CipherUpdate(ctx, out.data(), &len, in.data(), static_cast<int>(blocks));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void Register() {
    struct Entry {
        const char* name;
        void (*fn)(benchmark::State&);
    };
    // Each name is a prefix plus Encrypt or Decrypt, because main rebuilds it from those two parts
    // to find the result.
    const Entry entries[] = {
        {"BM_OursEncrypt", &BM_Ours<false, false>},    {"BM_OursDecrypt", &BM_Ours<true, false>},
        {"BM_PortableEncrypt", &BM_Ours<false, true>}, {"BM_PortableDecrypt", &BM_Ours<true, true>},
        {"BM_OpenSslEncrypt", &BM_OpenSsl<false>},     {"BM_OpenSslDecrypt", &BM_OpenSsl<true>},
    };
    for (int n : kSizes) {
        for (const Entry& e : entries) {
            benchmark::RegisterBenchmark(e.name, e.fn)->Arg(n)->Repetitions(5)->ReportAggregatesOnly(true);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& r) {
        std::printf("AES-128 ECB (%s path by default)\n", CKplAes::UsesAesNi() ? "AES-NI" : "portable");
        for (int n : kSizes) {
            const std::string arg = "/" + std::to_string(n);
            for (const char* op : {"Encrypt", "Decrypt"}) {
                const double ours = r.Ns(std::string("BM_Ours") + op + arg);
                const double portable = r.Ns(std::string("BM_Portable") + op + arg);
                const double ssl = r.Ns(std::string("BM_OpenSsl") + op + arg);
                // Without both times there is no ratio, so the line is dropped, for instance when
                // a filter on the command line left one side out.
                if (ours <= 0 || ssl <= 0) continue;
                // Both sides process the same n, so the inverse ratio of times is the ratio of
                // throughputs: 4,000 ns for OpenSSL against 5,000 ns for ours gives 0.80x, ours
                // being slower.
                std::printf("%-7s %7d B: ours %.0f MB/s, OpenSSL %.0f MB/s, ratio %.2fx; portable %.1f MB/s, %.3fx\n",
                            op, n, kpl_bench::MBps(n, ours), kpl_bench::MBps(n, ssl), ssl / ours,
                            kpl_bench::MBps(n, portable), portable > 0 ? ssl / portable : 0);
            }
        }
    });
}
