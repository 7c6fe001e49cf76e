// The lobby link's outside input fed as arbitrary bytes. Every input goes to
// the packet parser, which must accept or name a refusal without reading
// past the input, and whatever it accepts must encode back to exactly the
// bytes it came from. The input then also reaches one of the client's
// copy-data handlers, chosen by its first byte (the second gives the command
// and flags, the rest is the payload):
//   1  as received: enciphered bytes of any length, to OnLobbyCopyData
//   2  as deciphered: the payload enciphered under the fixture key first, so
//      the handlers read it as the lobby's plain record; also straight to
//      OnLobbyEnterGame and OnLobbyEnterMatch at any length
//   3  a sign answer to a pending RequestLobbySign, the payload as its plain
//      record (with the request's own id when flag 0x40 is set), and the
//      payload as received to OnLobbySignAnswer
// Flags: 0x10 a match client, 0x20 a sender that is not the lobby window.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "frame/GameApp.h"
#include "kpl/KplLog.h"
#include "platform/Clock.h"
#include "platform/LobbyPacket.h"
#include "platform/Paths.h"

namespace {

constexpr uint32_t kLobbyWnd = 4242;
constexpr uint32_t kWaitWnd = 77;
constexpr uint32_t kSignWaitMs = 6000;
constexpr const char* kFixtureKey = "[LOBBY]\nKey=2b7e151628aed2a6abf7158809cf4f3c\n";

class FuzzApp final : public CGameApp {
public:
    FuzzApp() : CGameApp("fuzz", 31203, 21, 0) {}
    int GetChairCount() override { return 4; }
    int IsMatch() override { return isMatchClient; }
    int isMatchClient = 0;
};

// The lobby as a sign request meets it: the answer is delivered inside the
// post, and the clock then moves past the wait so that nothing blocks.
class FuzzChannel final : public LobbyChannel {
public:
    bool IsWindow(uint32_t window) override { return window == kLobbyWnd; }
    bool Post(uint32_t, uint32_t message, uint32_t, uint32_t lparam) override {
        if (message == WM_LOBBY_GET_SIGN && app != nullptr) {
            std::vector<uint8_t> plain(answer);
            if (isOwnId && plain.size() >= sizeof(LobbySignAnswer)) {
                std::memcpy(plain.data() + offsetof(LobbySignAnswer, requestId), &lparam, sizeof lparam);
            }
            std::vector<uint8_t> sealed;
            if (EncryptLobbyData(app->GetLobbyKey(), plain.data(), plain.size(), sealed)) {
                (void)app->OnLobbySignAnswer(kLobbyWnd, sealed.data(), sealed.size());
            }
        }
        clock->AdvanceMs(kSignWaitMs);
        return true;
    }
    bool SendCopyData(uint32_t, uint32_t, uint32_t, const uint8_t*, size_t) override { return true; }
    uint32_t FindWindow(std::string_view) override { return 0; }

    FuzzApp* app = nullptr;
    platform::ManualClock* clock = nullptr;
    std::vector<uint8_t> answer;
    bool isOwnId = false;
};

struct Fixture {
    Fixture() {
        char folder[] = "/tmp/fuzz-lobby-XXXXXX";
        if (mkdtemp(folder) == nullptr) std::abort();
        const std::string dir = std::string(folder) + "/";
        platform::SetProgramDirOverride(dir);
        platform::SetConfigDirOverride(dir);
        folder_ = dir;
        const std::string keyFile = dir + "kpl.ini";
        const int fd = open(keyFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || write(fd, kFixtureKey, std::strlen(kFixtureKey)) < 0) std::abort();
        close(fd);
        KplLogInit(nullptr, KPL_LOG_CRLF);  // lines to no file: the refusals come by the million
        platform::SetCurrentClock(&clock);
        if (!app.ParseCommandLine("7|127.0.0.1|3|" + std::to_string(kLobbyWnd) + "|0|1001|5|2|0|0|x|31203")) {
            std::abort();
        }
        if (!app.GetLobbyKey().Load(keyFile)) std::abort();
        channel.app = &app;
        channel.clock = &clock;
        app.SetLobbyChannel(&channel);
        app.SetLobbyWaitWnd(kWaitWnd);
    }
    ~Fixture() {
        unlink((folder_ + "kpl.ini").c_str());
        rmdir(folder_.c_str());
    }
    std::string folder_;
    platform::ManualClock clock;
    FuzzApp app;
    FuzzChannel channel;
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void CheckPacket(const uint8_t* data, size_t size) {
    platform::LobbyPacket packet;
    if (platform::ParseLobbyPacket(std::span<const uint8_t>(data, size), packet) !=
        platform::LobbyPacketVerdict::Accepted) {
        return;
    }
    if (packet.data.size() != packet.head.dataBytes || packet.data.size() > platform::kLobbyMaxDataBytes) {
        std::abort();
    }
    if (!platform::IsLobbyHandle(packet.head.target)) std::abort();
    const std::vector<uint8_t> again = platform::EncodeLobbyPacket(packet.head, packet.data);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckPacket(data, size);
    if (size < 2) return 0;
    Fixture& f = TheFixture();
    const uint8_t route = data[0] % 4;
    const uint8_t flags = data[1];
    const uint32_t command = flags & 0x0F;
    const uint32_t sender = (flags & 0x20) != 0 ? kLobbyWnd + 1 : kLobbyWnd;
    const uint8_t* payload = data + 2;
    const size_t length = size - 2;
    f.app.isMatchClient = (flags & 0x10) != 0 ? 1 : 0;
    switch (route) {
        case 1: (void)f.app.OnLobbyCopyData(sender, command, payload, length); break;
        case 2: {
            std::vector<uint8_t> sealed;
            if (EncryptLobbyData(f.app.GetLobbyKey(), payload, length, sealed)) {
                (void)f.app.OnLobbyCopyData(sender, command, sealed.data(), sealed.size());
            }
            (void)f.app.OnLobbyEnterGame(payload, length);
            (void)f.app.OnLobbyEnterMatch(payload, length);
            break;
        }
        case 3: {
            f.channel.answer.assign(payload, payload + length);
            f.channel.isOwnId = (flags & 0x40) != 0;
            const std::string signature = f.app.RequestLobbySign();
            if (signature.size() >= sizeof(LobbySignAnswer::signature)) std::abort();
            (void)f.app.OnLobbySignAnswer(sender, payload, length);
            break;
        }
        default: break;
    }
    return 0;
}
