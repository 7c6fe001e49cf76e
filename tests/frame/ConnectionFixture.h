#pragma once
// Shared by the connection suites: an application with a fixed seat, a link
// that records what the connection hands the rest of the client, a
// connection whose Kpl request is observable (time-outs, a manual tick moved
// during the request), the settings fixture and an in-process table server.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/PlatformUtils.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/MessageQueue.h"
#include "tests/fixtures/TempDir.h"
#include "tools/tableserver/TableServer.h"

namespace conn_test {

inline constexpr int kOwnUser = 1001;
inline constexpr int kOtherUser = 2002;
inline const uint8_t kFixtureKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
inline constexpr const char kFixtureKeyHex[] = "000102030405060708090a0b0c0d0e0f";
inline constexpr const char kFixtureGreeting[] = "ABCDEFGHIJKLMNOPQRST";

// kpl.ini with key row 2 and the greeting, private to the owner: its path.
inline std::string WriteKplSettings(const testing_support::TempDir& dir) {
    dir.Write("kpl.ini",
              std::string("[KPL]\r\nKeyRow2 = ") + kFixtureKeyHex + "\r\nGreeting = " + kFixtureGreeting + "\r\n");
    const std::string path = dir.Path() + "kpl.ini";
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return path;
}

inline std::string Bytes(const uint8_t* p, int n) { return p ? std::string(reinterpret_cast<const char*>(p), n) : ""; }

inline std::string Words(std::initializer_list<int32_t> words, size_t size = 0) {
    std::string b(std::max(size, words.size() * 4), '\0');
    size_t at = 0;
    for (int32_t w : words) {
        std::memcpy(b.data() + at, &w, 4);
        at += 4;
    }
    return b;
}

// User 1001 at chair 2 of table 5, room 3, game 7, in a silver room.
class TestApp final : public CGameApp {
public:
    TestApp() : CGameApp("trvk", 31203, 21, 0) {
        userId_ = kOwnUser;
        chairNo_ = 2;
        gameId_ = 7;
        tableInfo_.tableNo = 5;
        roomInfo_.roomId = 3;
        roomInfo_.roomOptions = 0x4;
        roomInfo_.gameOptions = 0x1000000;
        roomInfo_.gameOptions2 = 0x55;
        roomInfo_.requestRoomWord = 0x66;
        tableStateValue_ = 77;
        std::strcpy(gameTitle_, "升级");
        UserRecord& own = chairUsers_[2];
        own.userId = kOwnUser;
        own.flags = 0x11;
        std::strcpy(own.userName, "玩家甲");
        own.tableNo = 5;
        own.chairNo = 2;
        own.silver = 4000;
        own.level = 3;
        own.score = 120;
        own.gamesWon = 4;
        own.playSeconds = 3600;
        UserRecord& other = chairUsers_[1];
        other.userId = kOtherUser;
        other.tableNo = 5;
        other.chairNo = 1;
    }
    int GetChairCount() override { return 4; }
    void* GetTableDataBuffer() override { return tableData.data(); }
    void* GetGameDataBuffer() override { return gameData.data(); }
    void OnEnterGameWaiting() override { calls.push_back("waiting"); }
    void OnEnterGameResume() override { calls.push_back("resume"); }
    void OnEnterGameRunning() override { calls.push_back("running"); }
    void OnMatchLoginOk(const uint8_t*, size_t) override { calls.push_back("match-login"); }
    void ShowTextAndClose(const char* text) override { calls.push_back(std::string("close:") + text); }

    void SetGameOptions(int options) { roomInfo_.gameOptions = options; }
    void SetLookOn(int isLookOn) { isLookOn_ = isLookOn; }
    void DropOwnUser() { chairUsers_[2] = UserRecord{}; }

    std::vector<uint8_t> tableData = std::vector<uint8_t>(kTableDataBufferBytes);
    std::vector<uint8_t> gameData = std::vector<uint8_t>(kGameDataBufferBytes);
    std::vector<std::string> calls;
};

// The default link, with the adapter and the handler's record fixed and
// every hand-over recorded.
class TestLink : public ConnectionAppLink {
public:
    void GetMachineId(char* out) override {
        uint8_t macs[kMacBufferBytes] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
        MachineIdFromAdapters(macs, 1, out);
    }
    LastNotifyRecord GetLastNotify() override { return {211000, 0, 64, 4000}; }
    void CancelIdleTimer() override { calls.push_back("cancel-idle"); }
    void UpdatePlayersFromList(const uint8_t* reply, int length) override {
        calls.push_back("players:" + std::to_string(length));
        playerList = Bytes(reply, length);
    }
    void OnMatchAnswer(int result, const uint8_t* reply, int length) override {
        calls.push_back("match:" + std::to_string(result) + ":" + std::to_string(length));
        ConnectionAppLink::OnMatchAnswer(result, reply, length);
    }
    void OnSilverTooLow(const uint8_t*, int length) override { calls.push_back("low:" + std::to_string(length)); }
    void OnSilverTooHigh(const uint8_t*, int length) override { calls.push_back("high:" + std::to_string(length)); }
    void SetRoomOptions(int options) override { roomOptions = options; }

    std::vector<std::string> calls;
    std::string playerList;
    int roomOptions = -1;
};

// The connection with its Kpl request observed: every time-out it passes is
// kept, scaled by `timeoutScale` on the way, and the manual clock (when set)
// moves by the next of `replyDelaysMs` during the request.
class TestConnection : public CGameConnection {
public:
    using CGameConnection::Request;
    int Request(const KplEnvelope& envelope, const KplMessage& request, KplMessage& response, int& timedOut,
                int timeoutMs, uint32_t cipherFlags, uint32_t compressFlags, int crcFlag, const char* host,
                int port) override {
        timeoutsMs.push_back(timeoutMs);
        if (cursor != nullptr) openWaits.push_back(cursor->OpenWaits());
        const int rc =
            CKplSocket::Request(envelope, request, response, timedOut, static_cast<int>(timeoutMs * timeoutScale),
                                cipherFlags, compressFlags, crcFlag, host, port);
        if (clock != nullptr && !replyDelaysMs.empty()) {
            clock->AdvanceMs(replyDelaysMs.front());
            replyDelaysMs.erase(replyDelaysMs.begin());
        }
        return rc;
    }

    std::vector<int> timeoutsMs;
    double timeoutScale = 1.0;
    platform::ManualClock* clock = nullptr;
    std::vector<uint64_t> replyDelaysMs;
    platform::Cursor* cursor = nullptr;  // not owned: its open waits are kept per request
    std::vector<int> openWaits;
};

// An application, a link, a connection and a table server, connected.
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        connection_.SetSettingsPath(WriteKplSettings(dir_));
        connection_.SetAppLink(&link_);
    }

    void StartServer(tableserver::TableScript script = {}) {
        server_ = std::make_unique<tableserver::TableServer>(kFixtureKey, kFixtureGreeting, std::move(script));
    }
    // Connects directly to the server, started first when it is not.
    void Connect(tableserver::TableScript script = {}) {
        if (!server_) StartServer(std::move(script));
        connection_.UseBuiltInKey();
        connection_.SetOwnerThread(&queue_);
        int proxyFailed = -1;
        ASSERT_TRUE(connection_.Connect("", "127.0.0.1", server_->Port(), proxyFailed));
        ASSERT_EQ(proxyFailed, 0);
    }

    // The body of the last request the server received, once it arrived.
    tableserver::RecordedMessage LastRequest(size_t count) {
        EXPECT_TRUE(server_->WaitForRequests(count));
        const auto all = server_->Received();
        return all.empty() ? tableserver::RecordedMessage{} : all.back();
    }

    testing_support::ScopedProgramDir home_;
    testing_support::TempDir dir_;
    TestApp app_;
    TestLink link_;
    platform::MessageQueue queue_;
    TestConnection connection_;
    std::unique_ptr<tableserver::TableServer> server_;
};

}  // namespace conn_test
