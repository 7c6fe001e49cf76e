// kpldump: shows a captured Kpl byte stream of either direction as frames,
// decoded messages and receive outcomes, one line each.
//
//   kpldump --dir s2c|c2s --key-file K [--await ID...] [--chunk N] FILE
//
// The stream is fed to the receiver in chunks of N bytes (all at once
// without --chunk); the outcomes never depend on the chunking. --await gives
// the response ids a requester waits for, each registered once the previous
// wait has ended; without it every type-2 message counts as awaited at its
// fragment 1. c2s streams begin with the raw greeting frame, of which only
// the length is shown. The key file holds 32 hex digits and must not be
// readable by group or others; the key is never printed.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kpl/KplEndian.h"
#include "kpl/KplFrameReceiver.h"
#include "kpl/KplUtils.h"

namespace {

constexpr int32_t kMaxGreeting = 4096;

struct Options {
    std::string direction;
    std::string keyFile;
    std::string input;
    std::deque<int32_t> awaited;
    bool hasAwait = false;
    size_t chunk = 0;
};

int Usage(const char* why) {
    std::fprintf(stderr, "kpldump: %s\nusage: kpldump --dir s2c|c2s --key-file K [--await ID...] [--chunk N] FILE\n",
                 why);
    return 2;
}

bool ParseInt(const std::string& text, long long low, long long high, long long& out) {
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < low || v > high) return false;
    out = v;
    return true;
}

// The key file's 32 hex digits; false (with the reason) for anything else.
bool ReadKey(const std::string& path, uint8_t key[16], std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::perms perms = fs::status(path, ec).permissions();
    if (ec || !fs::is_regular_file(path, ec)) {
        why = "cannot read the key file";
        return false;
    }
    if ((perms & (fs::perms::group_read | fs::perms::others_read)) != fs::perms::none) {
        why = "the key file is readable by group or others (chmod 600)";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        digits += c;
    }
    if (digits.size() != 32 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        why = "the key file must hold 32 hex digits";
        return false;
    }
    for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(std::stoi(digits.substr(2 * i, 2), nullptr, 16));
    return true;
}

void PrintFrame(const KplReceiveOutcome& o) {
    if (o.kind == KplReceiveKind::kProtocolError || !o.hasHeader) {
        std::printf("frame off=%" PRIu64 " n=%d\n", o.streamOffset, o.frameLength);
        return;
    }
    static const char* kCrc[] = {"unchecked", "good", "bad"};
    const KplFragmentHeader& h = o.header;
    std::printf("frame off=%" PRIu64 " n=%d type=%d seq=%d crc=%d/%s id=%d frag=%d last=%d wanted=%d piece=%d\n",
                o.streamOffset, o.frameLength, h.type, h.sequence, h.crcFlag, kCrc[static_cast<int>(o.crc)],
                h.messageId, h.fragmentNumber, h.lastFlag, h.responseWanted, o.pieceLength);
}

void PrintMessage(const KplReceiveOutcome& o) {
    const KplMessage& m = *o.message;
    std::string head;
    KplBytesToHex(m.body.get(), m.bodyLength < 32 ? m.bodyLength : 32, head);
    std::printf("message cipher=0x%x %d/%d compress=0x%x %d/%d id=%d body=%d head=%s\n",
                static_cast<unsigned>(o.trace.cipher.stepFlags), o.trace.cipher.inputLength, o.trace.cipherDataLength,
                static_cast<unsigned>(o.trace.compress.stepFlags), o.trace.compress.inputLength,
                o.trace.compressDataLength, m.header.messageId, m.bodyLength, head.c_str());
}

// Registers the next awaited id whenever no wait is open.
void UpdateWait(KplFrameReceiver& r, Options& opt) {
    int32_t expected = 0, count = 0;
    r.GetResponseState(expected, count);
    if (opt.hasAwait) {
        if (expected == 0 && !opt.awaited.empty()) {
            r.ExpectResponse(opt.awaited.front());
            opt.awaited.pop_front();
        }
        return;
    }
    KplFragmentHeader next;
    if (r.PeekHeader(next) && next.type == KPL_FRAG_RESPONSE && next.fragmentNumber == 1 &&
        next.messageId != expected) {
        r.ExpectResponse(next.messageId);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        long long v = 0;
        if (a == "--dir" && i + 1 < argc) {
            opt.direction = argv[++i];
        } else if (a == "--key-file" && i + 1 < argc) {
            opt.keyFile = argv[++i];
        } else if (a == "--chunk" && i + 1 < argc) {
            if (!ParseInt(argv[++i], 1, 1 << 30, v)) return Usage("bad --chunk");
            opt.chunk = static_cast<size_t>(v);
        } else if (a == "--await") {
            opt.hasAwait = true;
            while (i + 1 < argc && ParseInt(argv[i + 1], 1, INT32_MAX, v)) {
                opt.awaited.push_back(static_cast<int32_t>(v));
                ++i;
            }
        } else if (!a.empty() && a[0] != '-' && opt.input.empty()) {
            opt.input = a;
        } else {
            return Usage(("unknown argument " + a).c_str());
        }
    }
    if (opt.direction != "s2c" && opt.direction != "c2s") return Usage("--dir must be s2c or c2s");
    if (opt.keyFile.empty() || opt.input.empty()) return Usage("a key file and an input file are needed");
    uint8_t key[16];
    std::string why;
    if (!ReadKey(opt.keyFile, key, why)) return Usage(why.c_str());

    std::ifstream in(opt.input, std::ios::binary);
    if (!in) return Usage("cannot read the input file");
    const std::vector<uint8_t> stream((std::istreambuf_iterator<char>(in)), {});

    size_t start = 0;
    if (opt.direction == "c2s") {
        const int32_t n = stream.size() >= 4 ? KplLoadI32(stream.data()) : -1;
        if (n <= 0 || n > kMaxGreeting || stream.size() < 4 + static_cast<size_t>(n)) {
            std::printf("greeting missing\n");
            return 1;
        }
        std::printf("greeting n=%d\n", n);
        start = 4 + static_cast<size_t>(n);
    }

    KplReceiverConfig config;
    config.key = key;
    KplFrameReceiver receiver(config);
    const size_t total = stream.size() - start;
    const size_t step = opt.chunk ? opt.chunk : (total ? total : 1);
    KplReceiveOutcome o;
    for (size_t pos = 0; pos < total; pos += step) {
        receiver.Feed(stream.data() + start + pos, std::min(step, total - pos));
        for (;;) {
            UpdateWait(receiver, opt);
            if (!receiver.Next(o)) break;
            PrintFrame(o);
            if (o.message) PrintMessage(o);
            std::printf("%s\n", KplOutcomeLine(o).c_str());
        }
    }
    if (receiver.Buffered()) std::printf("trailing %zu bytes\n", receiver.Buffered());
    return 0;
}
