#pragma once
// SHA-256 of self-play transcripts, game results and the table record, so
// two runs (or a record before and after a refused request) compare by one
// printed line.
#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
public:
    // kFastest takes the processor's SHA instructions where it has them
    // (the transcript of a benchmark's games is hashed as they are played);
    // kPortable is the plain code, which the tests compare it with.
    enum class Engine { kFastest, kPortable };
    explicit Sha256(Engine engine = Engine::kFastest);
    void Update(const void* data, size_t size);
    // The digest as 64 lowercase hex digits; the object is spent.
    std::string HexDigest();
    // Whether kFastest uses the SHA instructions on this processor.
    static bool HasShaInstructions();

private:
    void Block(const uint8_t* block);
    bool useShaInstructions_;
    uint32_t state_[8];
    uint8_t buffer_[64];
    size_t used_ = 0;
    uint64_t total_ = 0;
};
