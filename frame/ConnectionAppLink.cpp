#include "frame/ConnectionAppLink.h"

#include <cstring>
#include <string>

#include "frame/GameApp.h"
#include "frame/PlatformUtils.h"

const UserRecord* ConnectionAppLink::FindUser(int userId) {
    CGameApp* app = GetGameApp();
    if (app == nullptr || userId == 0) return nullptr;
    for (int chair = 0; chair < CGameApp::kChairSlots; ++chair)
        if (app->GetChairUser(chair).userId == userId) return &app->GetChairUser(chair);
    for (int slot = 0; slot < CGameApp::kLookOnSlots; ++slot)
        if (app->GetLookOnUser(slot).userId == userId) return &app->GetLookOnUser(slot);
    return nullptr;
}

int ConnectionAppLink::GetUserChair(int userId) {
    const UserRecord* user = FindUser(userId);
    return user != nullptr ? user->chairNo : -1;
}

namespace {

void StoreWord(uint8_t* record, size_t offset, int32_t value) { std::memcpy(record + offset, &value, 4); }

}  // namespace

void ConnectionAppLink::PackUserRecord(uint8_t* serverRecord, const UserRecord& user) {
    std::memset(serverRecord, 0, kServerUserRecordBytes);
    StoreWord(serverRecord, 0, user.userId);
    StoreWord(serverRecord, 4, user.flags);
    StoreWord(serverRecord, 8, user.state);
    StoreWord(serverRecord, 12, user.tableNo);
    StoreWord(serverRecord, 16, user.chairNo);
    StoreWord(serverRecord, 20, user.serverValue68);
    StoreWord(serverRecord, 24, user.serverValue72);
    StoreWord(serverRecord, 28, user.networkSpeed);
    StoreWord(serverRecord, 32, user.character);
    std::memcpy(serverRecord + 36, user.userName, sizeof user.userName);
    std::memcpy(serverRecord + 68, user.nickname, sizeof user.nickname);
    StoreWord(serverRecord, 84, user.silver);
    StoreWord(serverRecord, 88, user.level);
    StoreWord(serverRecord, 92, user.score);
    StoreWord(serverRecord, 96, user.disconnectCount);
    StoreWord(serverRecord, 100, user.gamesWon);
    StoreWord(serverRecord, 104, user.gamesLost);
    StoreWord(serverRecord, 108, user.gamesDrawn);
    StoreWord(serverRecord, 112, user.gamesOther);
    StoreWord(serverRecord, 116, user.playSeconds);
}

void ConnectionAppLink::UpdatePlayersFromList(const uint8_t* /*reply*/, int /*length*/) {
    if (CGameApp* app = GetGameApp()) app->UpdatePlayersFromList();
}

void ConnectionAppLink::OnMatchAnswer(int result, const uint8_t* reply, int length) {
    CGameApp* app = GetGameApp();
    if (app == nullptr) return;
    switch (result) {
        case 210500: app->OnMatchLoginOk(); break;
        case 210521: app->OnMatchNotSignedUp(); break;
        case 210530: {
            // The reply is a text; it need not end in a NUL.
            const char* text = reinterpret_cast<const char*>(reply);
            app->ShowTextAndClose(
                reply != nullptr ? std::string(text, strnlen(text, static_cast<size_t>(length))).c_str() : "");
            break;
        }
        case 210531: app->OnMatchEliminated(); break;
        case 210533: app->OnMatchAlreadyStarted(); break;
        case 210534: app->OnMatchEnded(); break;
        case 210536: app->OnMatchCancelled(); break;
        case 210537: app->OnMatchQuit(); break;
        case 210538: app->OnMatchAwaitingCheck(); break;
        case 210539: app->OnMatchRejected(); break;
        case 210540: app->OnMatchTooLate(); break;
        default: break;
    }
}

void ConnectionAppLink::OnSilverTooLow(const uint8_t* /*reply*/, int /*length*/) {
    if (CGameApp* app = GetGameApp()) app->OnSilverTooLow();
}

void ConnectionAppLink::OnSilverTooHigh(const uint8_t* /*reply*/, int /*length*/) {
    if (CGameApp* app = GetGameApp()) app->OnSilverTooHigh();
}

void ConnectionAppLink::SetRoomOptions(int options) {
    if (CGameApp* app = GetGameApp()) app->SetRoomOptions(options);
}

std::span<uint8_t> ConnectionAppLink::TableDataBuffer() {
    CGameApp* app = GetGameApp();
    void* buffer = app != nullptr ? app->GetTableDataBuffer() : nullptr;
    if (buffer == nullptr) return {};
    return {static_cast<uint8_t*>(buffer), kTableDataBufferBytes};
}

std::span<uint8_t> ConnectionAppLink::GameDataBuffer() {
    CGameApp* app = GetGameApp();
    void* buffer = app != nullptr ? app->GetGameDataBuffer() : nullptr;
    if (buffer == nullptr) return {};
    return {static_cast<uint8_t*>(buffer), kGameDataBufferBytes};
}

void ConnectionAppLink::GetMachineId(char* out) { ::GetMachineId(out); }

ConnectionAppLink& DefaultConnectionAppLink() {
    static ConnectionAppLink link;
    return link;
}
