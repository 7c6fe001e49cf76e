#pragma once
// The records the client and the lobby exchange as window messages, the
// cipher of their payloads, and the two narrow interfaces the exchange talks
// through: the channel to the lobby's process (the lobby link plugs in here)
// and the hooks of the main window that acts on what the lobby sends.
//
// Every payload but the leave notice is AES-128-ECB under the lobby key, the
// last partial block zero-filled; all integers are 32-bit little-endian.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "frame/LobbyRecords.h"

class CLobbyKey;

// Copy-data commands (dwData).
inline constexpr uint32_t LOBBY_CD_ENTER_GAME = 1;
inline constexpr uint32_t LOBBY_CD_GAME_CLOSED = 2;
inline constexpr uint32_t LOBBY_CD_ADD_LOOKON = 4;
inline constexpr uint32_t LOBBY_CD_GAME_CLOSED_LOST = 5;
inline constexpr uint32_t LOBBY_CD_LEAVE_TABLE = 6;
inline constexpr uint32_t LOBBY_CD_USER_CARD = 7;
inline constexpr uint32_t LOBBY_CD_TEXT = 11;
inline constexpr uint32_t LOBBY_CD_13 = 13;
inline constexpr uint32_t LOBBY_CD_SIGN_REPLY = 14;

// Messages posted to the lobby window.
inline constexpr uint32_t WM_LOBBY_GAME_WND = 37125;
inline constexpr uint32_t WM_LOBBY_NOTIFY = 37127;
inline constexpr uint32_t WM_LOBBY_SHOW_USER = 37128;
inline constexpr uint32_t WM_LOBBY_GET_SIGN = 37132;
inline constexpr uint32_t WM_LOBBY_MATCH_WND = 37144;

// Messages inside the client.
inline constexpr uint32_t WM_COMM_SET_GAME_WND = 0x0400 + 33101;
inline constexpr uint32_t WM_GAME_INIT_DONE = 0x0400 + 33201;

// Shortest payload each incoming command is read from.
inline constexpr size_t kEnterGameMinBytes = sizeof(RoomInfo) + sizeof(TableInfo);  // 620
inline constexpr size_t kMatchRoomBlockBytes = 572;
inline constexpr size_t kEnterMatchBytes =
    kMatchRoomBlockBytes + sizeof(TableInfo) + sizeof(UserRecord) + sizeof(MatchInfo);  // 2,548
inline constexpr size_t kLevelTitleTextBytes = 360;
inline constexpr size_t kLobbyTextMaxChars = 255;

#pragma pack(push, 1)

// Command 2, or 5 when the server connection was lost during a game; sent in
// the clear.
struct LobbyLeaveNotice {
    uint32_t gameWnd;  // 0 while there is no main window yet
    int32_t userId;
    int32_t tableNo;  // the command line's table field
    int32_t chairNo;
    int32_t requiredVersionMajor;  // non-zero only after the server refused our version
    int32_t isLookOn;
    int32_t isLostDuringGame;
    int32_t gameId;
    int32_t requiredVersionMinor;
    int32_t roomId;
    uint8_t reserved40[148];
};
static_assert(sizeof(LobbyLeaveNotice) == 188 && offsetof(LobbyLeaveNotice, roomId) == 36);

// Command 11: a text for the lobby (kind 1: a web address it opens).
struct LobbyTextRecord {
    uint32_t gameWnd;
    int32_t userId;
    int32_t gameId;
    int32_t roomId;  // the command line's room field
    int32_t kind;
    char text[kLobbyTextMaxChars + 1];
    uint8_t reserved276[268];
};
static_assert(sizeof(LobbyTextRecord) == 544 && offsetof(LobbyTextRecord, text) == 20);

// Command 6 from the lobby.
struct LobbyLeaveTableRecord {
    uint32_t lobbyWnd;
    int32_t userId;
    int32_t tableNo;
    int32_t chairNo;
};
static_assert(sizeof(LobbyLeaveTableRecord) == 16);

// Command 14 from the lobby, to the wait dialog.
struct LobbySignAnswer {
    int32_t userId;
    uint8_t reserved4[4];
    char signature[256];
    uint8_t reserved264[4];
    uint32_t requestId;  // the lparam of our 37132
};
static_assert(sizeof(LobbySignAnswer) == 272 && offsetof(LobbySignAnswer, requestId) == 268);

#pragma pack(pop)

// What crosses to the lobby's process. Handles are the link's 32-bit values.
class LobbyChannel {
public:
    virtual ~LobbyChannel() = default;
    virtual bool IsWindow(uint32_t window) = 0;
    // Never blocks; false when the window is gone.
    virtual bool Post(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) = 0;
    // Copy-data with a 5000 ms deadline; false when it is not delivered in time.
    virtual bool SendCopyData(uint32_t window, uint32_t wparam, uint32_t command, const uint8_t* data, size_t size) = 0;
    // The live window of a class, 0 when there is none.
    virtual uint32_t FindWindow(std::string_view className) = 0;
};

// What the main window and the communication thread do for the exchange. The
// defaults do nothing, for a client whose main window does not exist yet.
class LobbyFrameHooks {
public:
    virtual ~LobbyFrameHooks() = default;
    virtual void PostToMainWindow(uint32_t /*message*/, uintptr_t /*wparam*/, intptr_t /*lparam*/) {}
    virtual void PostToCommunicationThread(uint32_t /*message*/, uintptr_t /*wparam*/) {}
    virtual void ShowWaitText(const char* /*text*/) {}
    virtual bool IsAtTable() { return false; }
    virtual void RequestLeaveGame(int /*userId*/, int /*chairNo*/) {}
    virtual void OnUserExited(const LobbyLeaveTableRecord& /*record*/) {}
    virtual void OnLookOnEnter(const UserRecord& /*record*/) {}
    virtual void ShowUserCard(const UserRecord& /*record*/) {}
    virtual void StartNoticeTimer(int /*seconds*/) {}
    virtual void SetCaption(const char* /*text*/) {}
};

// The do-nothing hooks.
LobbyFrameHooks& NoLobbyFrameHooks();

// How an incoming copy-data was taken.
enum class LobbyCopyResult {
    kHandled,
    kIgnored,          // read, and nothing to do (a full look-on list, another table)
    kNotLobbyCommand,  // not one of ours: not deciphered, the host's handling runs
    kWrongSender,      // the sender is not the lobby window
    kBadLength,        // not a positive multiple of 16, or under the command's minimum
    kNoKey,            // the lobby key could not be read
    kUnknownRequest,   // a sign answer for no pending request (late, or never asked)
};

const char* LobbyCopyResultName(LobbyCopyResult result);

// Enciphers `length` bytes (the last block zero-filled) into ceil(length/16)
// × 16 bytes. The cipher writes one block more than it is sent, so it runs
// into a buffer of that size first. False for no bytes or no key.
[[nodiscard]] bool EncryptLobbyData(const CLobbyKey& key, const uint8_t* in, size_t length, std::vector<uint8_t>& out);
// Deciphers a positive multiple of 16 bytes into `length` bytes; false for
// any other length or no key.
[[nodiscard]] bool DecryptLobbyData(const CLobbyKey& key, const uint8_t* in, size_t length, std::vector<uint8_t>& out);
