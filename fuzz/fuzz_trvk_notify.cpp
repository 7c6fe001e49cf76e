// The game's notifications fed as (id, body) pairs into its handler, with
// the game data and a view of the fuzzer's own. The first byte sets the
// application's flags; then each pair is one byte picking an id of the card
// layer or the game, two bytes of length (little-endian) and the body, cut
// where the input ends. Every body is handed over in a buffer of exactly its
// length, and the view reads every byte it is given, so a read past what
// arrived faults.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/TrvkApp.h"
#include "game/ui/TrvkQrPanel.h"
#include "kpl/KplLog.h"

namespace {

// Reads all it is handed.
class FuzzView : public ITrvkTableView {
public:
    void OnNotify222160(const uint8_t* body, size_t length) override { Touch(body, length); }
    void OnNotify225165(const uint8_t* body, size_t length) override { Touch(body, length); }
    void OnCardsPlayed(const ThrowMessage& play) override { TouchPlay(play); }
    void OnCardsPlayedB(const ThrowMessage& play) override { TouchPlay(play); }
    void OnGameDataA(int32_t, const uint8_t* payload, size_t length) override { Touch(payload, length); }
    void OnGameDataB(int32_t, const uint8_t* payload, size_t length) override { Touch(payload, length); }
    void OnCardsShown(const uint8_t* body, size_t length) override { Touch(body, length); }
    void OnQuickChat(const uint8_t* body, size_t length) override { Touch(body, length); }
    // The QR panel's reading of the body, bounded by its fields and the body.
    void ShowQrCode(const uint8_t* body, size_t length) override {
        Touch(body, length);
        const QrNotice notice = ReadQrNotice(body, length);
        if (notice.text.size() > kQrFieldBytes || notice.site.size() >= kQrFieldBytes) __builtin_trap();
        Touch(notice.text.data(), notice.text.size());
        Touch(notice.site.data(), notice.site.size());
    }
    void OnGameResult(const TrvkResultInfo& result) override { Touch(&result, sizeof result); }

    unsigned sum = 0;

private:
    void Touch(const void* bytes, size_t length) {
        const auto* p = static_cast<const volatile uint8_t*>(bytes);
        for (size_t i = 0; i < length; ++i) sum += p[i];
    }
    void TouchPlay(const ThrowMessage& play) {
        // The count is cut to the cards that came.
        if (play.play.count < 0 || play.play.count > kPlayCards) __builtin_trap();
        Touch(play.play.cards, sizeof(int32_t) * static_cast<size_t>(play.play.count));
    }
};

// One application for the run (its connection is costly to build); each
// input gets fresh game data and a fresh handler, and the flags set again.
class FuzzApp : public CTrvkApp {
public:
    FuzzApp() {
        userId_ = 1001;
        tableInfo_.tableNo = 5;
        roomInfo_.roomId = 3;
        for (int chair = 0; chair < 4; ++chair) {
            UserRecord& user = chairUsers_[chair];
            user.userId = 1000 + chair;
            std::memcpy(user.userName, "player", 7);
            user.tableNo = 5;
            user.chairNo = chair;
        }
        tableInfo_.playerCount = 4;
    }
    void SetFlags(uint8_t flags) {
        chairNo_ = flags & 0x3;
        isMatch_ = (flags & 0x4) != 0;
        isGamePlaying_ = (flags & 0x8) != 0;
    }
    IGameState* GetGameState() override { return state; }

    IGameState* state = nullptr;
};

std::vector<uint32_t> AllIds() {
    std::vector<uint32_t> ids = CTrvkNotifyHandler::GetGameIds();
    for (uint32_t id : CCardNotifyHandler::GetCardIds()) ids.push_back(id);
    // The frame's ids the game handles itself.
    ids.insert(ids.end(), {NTF_PLAYER_LEFT, NTF_CHAT_SELF, 211028});
    return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint32_t> ids = AllIds();
    if (size == 0) return 0;
    // Refusals are logged; the log goes nowhere, or its file would be the run.
    static const bool isLogQuiet = (KplLogInit(nullptr, KPL_LOG_CRLF), true);
    (void)isLogQuiet;
    static FuzzApp app;
    app.SetFlags(data[0]);
    CTrvkGameData game(&app);
    app.state = &game;
    CTrvkNotifyHandler handler(app, game);
    FuzzView view;
    handler.SetTrvkView(&view);
    size_t at = 1;
    while (at + 3 <= size) {
        const uint32_t id = ids[data[at] % ids.size()];
        const size_t length = std::min<size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        at += 3;
        auto body = std::make_unique<uint8_t[]>(length);
        if (length > 0) std::memcpy(body.get(), data + at, length);
        handler.OnNotify(id, length > 0 ? body.get() : nullptr, length);
        handler.RecordLastNotify(id, length > 0 ? body.get() : nullptr, length);
        at += length;
    }
    app.state = nullptr;
    return 0;
}
