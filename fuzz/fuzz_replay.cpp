// Replay files as arbitrary bytes. The first byte picks the variant (bit 0)
// and the form (bit 1): the rest is either a whole file, or a header followed
// by a body that is compressed here (its length written into the header
// unless bit 2 is set), so that the step walk is reached without the fuzzer
// having to forge zlib streams. Every step and the snapshot the reader
// accepts are read whole, so a view past the body faults under ASan.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/Compression.h"
#include "frame/ReplayFile.h"

namespace {

volatile uint32_t sink;

void Touch(const ReplayFile& file, const ReplayStepView& step) {
    uint32_t sum = step.id ^ step.timeMs;
    for (size_t i = 0; i < step.length; ++i) sum += file.body.at(step.bodyOffset + i);
    sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const ReplayVariant variant = (mode & 1) != 0 ? ReplayVariant::Match : ReplayVariant::Table;
    std::vector<uint8_t> file(data + 1, data + size);
    if ((mode & 2) != 0) {
        const size_t header = ReplayHeaderBytes(variant);
        if (file.size() < header) return 0;
        std::vector<uint8_t> body(file.begin() + static_cast<std::ptrdiff_t>(header), file.end());
        auto compressed = CompressBuffer(body.data(), body.size());
        if (!compressed) return 0;
        file.resize(header);
        if ((mode & 4) == 0) {
            const size_t at = variant == ReplayVariant::Table ? 64 : 60;
            const uint32_t length = static_cast<uint32_t>(body.size());
            for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(length >> (8 * i));
        }
        file.insert(file.end(), compressed->begin(), compressed->end());
    }
    const ReplayFile read =
        ParseReplayFile(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), variant);
    for (const ReplayStepView& step : read.steps) Touch(read, step);
    if (read.snapshot) Touch(read, *read.snapshot);
    return 0;
}
