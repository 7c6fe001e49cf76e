#pragma once
// A client of the game's loopback table on nothing but the Kpl socket: it
// sends request bodies as the game client lays them out, takes the answers
// and notifications as they come, and keeps a table of its own that follows
// the table's messages, from which it picks legal plays as the bots do.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kpl/KplCodec.h"
#include "kpl/KplSocket.h"
#include "platform/MessageQueue.h"
#include "rules/TrvkGameTable.h"
#include "tests/fixtures/TempDir.h"
#include "tests/game/TableFlowHarness.h"
#include "tools/bots/TrvkBots.h"
#include "tools/tableserver/trvk/TrvkMessages.h"

namespace raw_table {

inline const uint8_t kKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
inline constexpr const char kKeyHex[] = "000102030405060708090a0b0c0d0e0f";
inline constexpr const char kGreeting[] = "ABCDEFGHIJKLMNOPQRST";
inline constexpr int32_t kUser = 2001;  // the bots are users 1000 to 1003
inline constexpr int32_t kRoom = 3;
inline constexpr int32_t kTable = 5;
inline constexpr int kBotUserBase = 1000;

// kpl.ini with key row 2 and the greeting, private to the owner: its path.
inline std::string WriteSettings(const testing_support::TempDir& dir) {
    dir.Write("kpl.ini", std::string("[KPL]\nKeyRow2 = ") + kKeyHex + "\nGreeting = " + kGreeting + "\n");
    const std::string path = dir.Path() + "kpl.ini";
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return path;
}

using Bytes = std::vector<uint8_t>;

inline int32_t Word(const Bytes& body, size_t offset) {
    int32_t value = 0;
    if (offset + 4 <= body.size()) std::memcpy(&value, body.data() + offset, 4);
    return value;
}
using testing_support::Words;
inline Bytes WithWord(Bytes body, size_t offset, int32_t value) {
    std::memcpy(body.data() + offset, &value, 4);
    return body;
}

// Request bodies as the client lays them out: the own seat first.
inline Bytes EnterBody(int chair, int32_t user = kUser) {
    Bytes body = Words({user, 0, 7, kRoom, kTable, chair}, 108);
    return body;
}
inline Bytes SeatBody(size_t size, int chair = 0, int32_t user = kUser) {
    return Words({user, kRoom, kTable, chair}, size);
}
// The game's request bodies as the headless flow tests build them.
inline Bytes ThrowBody(const std::vector<int>& cards, int chair = 0, int32_t user = kUser) {
    return testing_support::ThrowBody(cards, chair, user);
}
inline Bytes GameDataBody(int32_t subId, const std::vector<int32_t>& payload, int32_t user = kUser) {
    return testing_support::GameDataBody(subId, payload, user);
}

struct Note {
    int32_t id = 0;
    Bytes body;
};

class RawClient {
public:
    RawClient() : socket_(kKey, 128, KPL_CIPHER_AES, 0, 1, KPL_MAX_PIECE_SIZE) {}
    ~RawClient() { socket_.Stop(); }

    bool Connect(int port, const char* greeting = kGreeting) {
        return socket_.Connect("127.0.0.1", port, 10, nullptr, &queue_, KPL_MODE_CLIENT, greeting, 21, 0, 0) == 1;
    }
    void Close() { socket_.Stop(); }

    struct Answer {
        bool arrived = false;
        int32_t result = 0;
        Bytes body;
    };
    // A request waiting for its answer.
    Answer Ask(int32_t id, const Bytes& body) {
        KplEnvelope wanted;
        wanted.responseWanted = 1;
        KplMessage response;
        int timedOut = 0;
        Answer answer;
        const KplMessage request(id, body.data(), static_cast<int32_t>(body.size()));
        answer.arrived = socket_.Request(wanted, request, response, timedOut, 5000, 0, 0, 1, nullptr, 0) == 1;
        answer.result = response.header.messageId;
        if (response.bodyLength > 0) answer.body.assign(response.body.get(), response.body.get() + response.bodyLength);
        return answer;
    }
    // A request sent without waiting.
    bool Send(int32_t id, const Bytes& body) {
        KplEnvelope none;
        KplMessage response;
        int timedOut = 0;
        const KplMessage request(id, body.data(), static_cast<int32_t>(body.size()));
        return socket_.Request(none, request, response, timedOut, 5000, 0, 0, 1, nullptr, 0) == 1;
    }
    // The next notification within timeoutMs; none once the connection ended.
    std::optional<Note> Next(uint32_t timeoutMs = 10000) {
        const uint64_t deadline = platform::DeadlineAfterMs(timeoutMs);
        for (;;) {
            platform::Message m;
            if (queue_.Get(m, deadline) != platform::MessageQueue::GetResult::Message) return std::nullopt;
            if (m.id != KPL_WM_SOCKET_MESSAGE) continue;
            auto* d = platform::PayloadAs<KplDelivery>(m);
            if (d == nullptr || !d->message) return std::nullopt;
            const int32_t id = d->message->header.messageId;
            if (id == KPL_MSG_SOCKET_CLOSED || id == KPL_MSG_SOCKET_ERROR) return std::nullopt;
            Note note{d->message->header.messageId, {}};
            if (d->message->bodyLength > 0)
                note.body.assign(d->message->body.get(), d->message->body.get() + d->message->bodyLength);
            return note;
        }
    }

private:
    platform::MessageQueue queue_;
    CKplSocket socket_;
};

// The table as the client at `chair` follows it: the same seeded table as
// the server's, moved only by the messages the client receives, so that the
// plays it picks are the ones the table accepts.
class FollowedTable {
public:
    FollowedTable(uint32_t seed, int chair) : chair_(chair) {
        table_.SeedRandom(seed);
        for (int c = 0; c < kTrvkChairs; ++c) {
            if (c != chair) AddPlayer(kBotUserBase + c, c);
        }
        AddPlayer(kUser, chair);
    }

    // Applies a message: false, with the reason, when the table's message
    // does not fit the followed table.
    bool Apply(const Note& note, std::string& why) {
        switch (note.id) {
            case tableserver::CG_NTF_GAME_START: {
                int failed = 0;
                if (table_.StartGame(&failed, OpenRoomStart()) != START_OK) return (why = "the start"), false;
                int hand[kHandCards];
                const int n = table_.GetChairHand(chair_, hand);
                for (int i = 0; i < kHandCards; ++i) {
                    if (i >= n || Word(note.body, 136 + 4 * i) != hand[i]) return (why = "the dealt hand"), false;
                }
                return true;
            }
            case tableserver::TRVK_MSG_DEAL_CALL: {
                DealCallMessage call;
                if (note.body.size() != sizeof(call)) return (why = "a call's size"), false;
                std::memcpy(&call, note.body.data(), sizeof(call));
                call.words7[0] = 0;
                return table_.DealCall(&call) == 1 || ((why = "a call"), false);
            }
            case tableserver::TRVK_MSG_TRUMP_TURNED: {
                int32_t turned[4] = {0, Word(note.body, 4), Word(note.body, 8), Word(note.body, 12)};
                table_.TrumpTurned(turned);
                return true;
            }
            case tableserver::CG_NTF_CARDS_PLAYED: {
                ThrowMessage m;
                const int chair = Word(note.body, 12);
                if (!ReceiveThrowBody(chair, note.body.data(), note.body.size(), &m))
                    return (why = "a play's body"), false;
                int result[kPlayCards];
                std::fill(std::begin(result), std::end(result), -1);
                if (table_.ValidateThrow(&m, result) != 1) return (why = "a play the rules reject"), false;
                table_.PlayCards(&m);
                table_.AfterPlay(&m);
                if (m.nextChair != Word(note.body, offsetof(ThrowMessage, nextChair)))
                    return (why = "the next chair"), false;
                return true;
            }
            default: return true;
        }
    }

    bool IsOwnTurn() { return (table_.GetStatus() & TABLE_STATUS_THROW) && table_.GetTurnChair() == chair_; }
    std::vector<int> Play() { return PlayForChair(table_, chair_); }
    std::vector<int> Hand() {
        int hand[kHandCards];
        const int n = table_.GetChairHand(chair_, hand);
        return std::vector<int>(hand, hand + n);
    }

private:
    void AddPlayer(int32_t user, int chair) {
        auto player = std::make_unique<TablePlayer>();
        player->userId = user;
        player->chair = chair;
        player->score = 100;
        player->silver = 1000;
        table_.AddPlayer(std::move(player));
    }

    TrvkGameTable table_;
    int chair_;
};

}  // namespace raw_table
