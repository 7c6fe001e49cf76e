// Server notifications fed as arbitrary bodies: the first byte picks one of
// the frame's ids, the rest is the body, handed over in a buffer of exactly
// its length so any read past it faults. The application has users at the
// table first, so the handlers reach their lookups and updates. Whatever the
// body, the counts stay inside their slots.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/frame/NotifyRig.h"

namespace {

void SeatPlayers(notify_test::RigApp& app) {
    app.SetTable(5);
    app.SetOwnChair(1);
    for (int chair = 0; chair < 4; ++chair) {
        UserRecord& user = app.ChairUser(chair);
        user.userId = chair == 1 ? notify_test::RigApp::kOwnUserId : 1000 + chair * 10;
        std::memcpy(user.userName, "player", 7);
        user.tableNo = 5;
        user.chairNo = chair;
    }
    app.SetTablePlayerCount(4);
    app.LookOnUser(0).userId = 1500;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint32_t> ids = CGameNotifyHandler::GetFrameIds();
    if (size == 0) return 0;
    notify_test::RigApp app;
    SeatPlayers(app);
    app.SetPlaying(data[0] & 0x80);
    app.SetGameOptions((data[0] & 0x40) != 0 ? 0x1008 : 0);
    const uint32_t id = ids[data[0] % ids.size()];
    const size_t length = size - 1;
    std::unique_ptr<uint8_t[]> body(new uint8_t[length == 0 ? 1 : length]);
    if (length != 0) std::memcpy(body.get(), data + 1, length);
    app.handler.OnNotify(id, length == 0 ? nullptr : body.get(), length);
    app.handler.RecordLastNotify(id, body.get(), length);
    if (app.GetTablePlayerCount() < 0 || app.GetTablePlayerCount() > CGameApp::kChairSlots) std::abort();
    if (app.GetPlayerViewCount() < 0 || app.GetPlayerViewCount() > CGameApp::kPlayerViewRows) std::abort();
    if (app.GetChairNo() < -1 || app.GetChairNo() >= CGameApp::kChairSlots) std::abort();
    return 0;
}
