// The frame's senders reading the server's answers: input is a sender index
// (one byte), the result code (four bytes, little-endian), a room-kind byte
// (random seats, look-on) and the answer body. The core is replaced by one
// that hands the answer over as an arrived response would be, so every
// sender's reading of what the answer holds runs without a socket.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame/GameApp.h"
#include "frame/GameConnection.h"

namespace {

// User 1001 sits in chair 2 of table 5, which agrees with the AskLeave call below and stays under
// the chair count of 4.
class FuzzApp final : public CGameApp {
public:
    FuzzApp() : CGameApp("trvk", 31203, 21, 0) {
        userId_ = 1001;
        chairNo_ = 2;
        tableInfo_.tableNo = 5;
        roomInfo_.roomOptions = 0x4;
        chairUsers_[2].userId = 1001;
        chairUsers_[2].chairNo = 2;
    }
    int GetChairCount() override { return 4; }
    void* GetTableDataBuffer() override { return tableData.data(); }
    void* GetGameDataBuffer() override { return gameData.data(); }
    // Both fields are assigned whole, so nothing of the previous input's kind survives: kind 0
    // gives options 0x10000C2 seated, kind 3 gives 0x10000CA looking on.
    void SetRoom(uint8_t kind) {
        roomInfo_.gameOptions = 0x1000000 | 0x40 | 0x80 | 0x2 | ((kind & 1) ? 0x8 : 0);
        isLookOn_ = (kind & 2) ? 1 : 0;
    }

    std::vector<uint8_t> tableData = std::vector<uint8_t>(kTableDataBufferBytes);
    std::vector<uint8_t> gameData = std::vector<uint8_t>(kGameDataBufferBytes);
};

class FuzzLink : public ConnectionAppLink {
public:
    // The length copied is the constant, not the literal's own, so the literal with its
    // terminating zero must be at least that long.
    void GetMachineId(char* out) override { std::memcpy(out, "0011223344550000000000000000000", kMachineIdSize); }
};

class FuzzConnection : public CGameConnection {
public:
    // A send that waits for nothing succeeds with zero length and result and no reply. Any other
    // request, however many a sender makes, gets the same result and body, read through
    // TakeAnswer.
    bool Request(std::string& text, int32_t, int& length, const void*, int& result, Reply& reply,
                 int wait) override {
        if (wait == kNoWait) {
            length = result = 0;
            reply.reset();
            return true;
        }
        KplMessage response(answerResult, answer.data(), static_cast<int32_t>(answer.size()));
        return TakeAnswer(text, response, length, result, reply);
    }

    int32_t answerResult = 0;
    std::vector<uint8_t> answer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // These objects outlive the input, so whatever a sender changes in them is still there for the
    // next one.
    static FuzzApp app;
    static FuzzLink link;
    static FuzzConnection connection;
    connection.SetAppLink(&link);
    // The header is 1 + 4 + 1 bytes; an input of exactly six is a valid one with an empty answer.
    if (size < 6) return 0;
    const uint8_t sender = data[0];
    int32_t result = 0;
    std::memcpy(&result, data + 1, 4);
    app.SetRoom(data[5]);
    connection.answerResult = result;
    connection.answer.assign(data + 6, data + size);

    std::string text;
    int a = 0, b = 0;
    uint8_t record[124] = {};
    // The order is part of the input format: adding or moving an entry makes saved inputs reach
    // other senders.
    const std::function<void()> senders[] = {
        [&] { connection.CheckVersion(text, a, b); },
        [&] { connection.EnterGame(text); },
        [&] { connection.EnterMatch(text); },
        [&] { connection.IsGameRunning(); },
        [&] { connection.AskLeave(text, 1001, 2); },
        [&] { connection.StartGameChecked(text); },
        [&] { connection.CheckSilver(text); },
        [&] { connection.ChangeTable(text); },
        [&] { connection.TakeSilverReward(text, 10); },
        [&] { connection.SafeBoxOpen(text, record); },
        [&] { connection.SafeBoxQueryKey(text, record, a); },
        [&] { connection.SafeBoxTake(text, 10, 0); },
        [&] {
            // Set inside the lambda because the other senders expect to start from zero.
            a = 10;
            connection.SafeBoxSave(text, a, b);
        },
        [&] { connection.GetAllowanceConfig(text, 1, record); },
        [&] { connection.TakeAllowance(text, 1, 0, a); },
        [&] { connection.TakeAllowance2(text, 1, 1, a); },
    };
    // The modulo makes every byte valid: with these 16 entries, 28 picks index 12, SafeBoxSave.
    senders[sender % (sizeof senders / sizeof senders[0])]();
    return 0;
}
