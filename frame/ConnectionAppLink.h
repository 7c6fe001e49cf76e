#pragma once
// What the server connection asks of the rest of the client beside the
// application's own slots: the user lookups and conversions, the replies
// that carry data into the application, the main-game scene's idle timer,
// the notification handler's last-notification record, the data buffers
// with their sizes and the machine identifier. The defaults reach the
// application object (GetGameApp) and the platform; a test replaces any of
// them.
//
// Thread rule: main thread only, as the connection's requests.
#include <cstddef>
#include <cstdint>
#include <span>

#include "frame/LobbyRecords.h"

class CGameApp;

inline constexpr int kServerUserRecordBytes = 136;
// The buffers the enter-game replies fill: the table state (the game's
// start record) and the game data record.
inline constexpr size_t kTableDataBufferBytes = 1096;
inline constexpr size_t kGameDataBufferBytes = 11492;

// The handler's record of the notification it handled last.
struct LastNotifyRecord {
    int32_t id = 0;
    int32_t subId = 0;
    int32_t length = 0;
    uint32_t tick = 0;
};

class ConnectionAppLink {
public:
    virtual ~ConnectionAppLink() = default;

    // The user's record among the chairs, then the look-on users; null when
    // the user is not at the table.
    virtual const UserRecord* FindUser(int userId);
    // The user's chair, -1 when absent.
    virtual int GetUserChair(int userId);
    // The server's 136-byte form of a user record.
    virtual void PackUserRecord(uint8_t* serverRecord, const UserRecord& user);
    // A random-seat room's resume reply: the players after its 60-byte head.
    virtual void UpdatePlayersFromList(const uint8_t* reply, int length);
    // A match login answer; the reply is the answer's body (null when empty).
    virtual void OnMatchAnswer(int result, const uint8_t* reply, int length);
    // 210541 and 210542 to a checked start or a silver check.
    virtual void OnSilverTooLow(const uint8_t* reply, int length);
    virtual void OnSilverTooHigh(const uint8_t* reply, int length);
    // The room option bits a game-running reply carries.
    virtual void SetRoomOptions(int options);
    // The main-game scene's idle timer, when the scene exists.
    virtual void CancelIdleTimer();
    // The notification handler's last record; zeros without a handler.
    virtual LastNotifyRecord GetLastNotify();
    // Empty spans when the application has no such buffer.
    virtual std::span<uint8_t> TableDataBuffer();
    virtual std::span<uint8_t> GameDataBuffer();
    // kMachineIdSize bytes.
    virtual void GetMachineId(char* out);
};

// The link to the application object, for a connection given no other.
ConnectionAppLink& DefaultConnectionAppLink();
