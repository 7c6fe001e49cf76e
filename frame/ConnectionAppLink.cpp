/*
 * Forwards what the connection asks for to the application object, fetched anew through GetGameApp
 * on each call that needs it, so no pointer to it is kept between calls. Without an application
 * the lookups answer null or -1, the buffers come back as empty spans and the reply handlers do
 * nothing. Reply bodies arrive as a pointer with a signed length and are handed on without a copy,
 * except the match text, which becomes a bounded string first.
 */
#include "frame/ConnectionAppLink.h"

#include <cstring>
#include <string>

#include "frame/GameApp.h"
#include "frame/GameNotifyHandler.h"
#include "frame/PlatformUtils.h"
#include "frame/UserRecords.h"
#include "frame/ui/MainGame.h"

const UserRecord* ConnectionAppLink::FindUser(int userId) {
    CGameApp* app = GetGameApp();
    return app != nullptr ? app->FindUser(userId) : nullptr;
}

int ConnectionAppLink::GetUserChair(int userId) {
    CGameApp* app = GetGameApp();
    return app != nullptr ? app->GetUserChair(userId) : -1;
}

// The record is built in a zeroed local and then stored, so without an application the destination
// receives zeros instead of keeping its old bytes.
void ConnectionAppLink::PackUserRecord(uint8_t* serverRecord, const UserRecord& user) {
    ServerUserRecord record{};
    if (CGameApp* app = GetGameApp()) app->PackUserRecord(record, user);
    StoreRecord(serverRecord, record);
}

namespace {

// A negative length counts as empty; cast directly, -1 would become the largest size_t.
size_t Length(int length) { return length > 0 ? static_cast<size_t>(length) : 0; }

}  // namespace

void ConnectionAppLink::UpdatePlayersFromList(const uint8_t* reply, int length) {
    if (CGameApp* app = GetGameApp()) app->UpdatePlayersFromList(reply, Length(length));
}

// Only 210500 and 210530 use the reply body; the other codes carry their whole meaning in the
// number. A code without a case is dropped silently, so a new one needs a case here and in
// CGameConnection::EnterMatch.
void ConnectionAppLink::OnMatchAnswer(int result, const uint8_t* reply, int length) {
    CGameApp* app = GetGameApp();
    if (app == nullptr) return;
    switch (result) {
        case 210500: app->OnMatchLoginOk(reply, Length(length)); break;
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

void ConnectionAppLink::OnSilverTooLow(const uint8_t* reply, int length) {
    if (CGameApp* app = GetGameApp()) app->OnSilverTooLow(reply, Length(length));
}

void ConnectionAppLink::OnSilverTooHigh(const uint8_t* reply, int length) {
    if (CGameApp* app = GetGameApp()) app->OnSilverTooHigh(reply, Length(length));
}

LastNotifyRecord ConnectionAppLink::GetLastNotify() {
    CGameApp* app = GetGameApp();
    CGameNotifyHandler* handler = app != nullptr ? app->GetNotifyHandler() : nullptr;
    if (handler == nullptr) return {};
    const CGameNotifyHandler::LastNotify& last = handler->GetLastNotify();
    return {static_cast<int32_t>(last.id), static_cast<int32_t>(last.subId), static_cast<int32_t>(last.length),
            last.tick};
}

void ConnectionAppLink::SetRoomOptions(int options) {
    if (CGameApp* app = GetGameApp()) app->SetRoomOptions(options);
}

// The application hands out a bare pointer, so the span's size comes from the constant, which must
// not exceed the real buffer.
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

// The leading :: picks the platform function; without it the member would call itself.
void ConnectionAppLink::GetMachineId(char* out) { ::GetMachineId(out); }

void ConnectionAppLink::CancelIdleTimer() {
    CGameApp* app = GetGameApp();
    // The cast of a null pointer gives null, so one test covers no application, no scene and a
    // scene of another type.
    if (auto* game = dynamic_cast<CMainGame*>(app != nullptr ? app->GetMainGame() : nullptr)) game->CancelIdleTimer();
}

ConnectionAppLink& DefaultConnectionAppLink() {
    static ConnectionAppLink link;
    return link;
}
