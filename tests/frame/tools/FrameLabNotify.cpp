// frame-lab's notification commands, on a headless application (own user
// 1001, game 7, 4 chairs, recording scenes):
//   frame-lab notify-play FILE [--dump-users]
// plays FILE, a sequence of {u32 id, u32 length, body}, through the frame's
// notification handler and prints every effect, one "effect ..." line each
// in order; id 1 is a setting step of the lab ({u32 key, i32 value}: 1 game
// under way, 2 game options, 3 look-on, 4 own chair). --dump-users prints,
// after each notification, every field of the taken chair and look-on
// records, the table, the player count and the own chair, and at the end
// all eight chairs, the table-state players and the player view.
//   frame-lab notify-conversions FILE
// checks each conversion's offset table in FILE (notify_fixtures.py says
// its form) and prints "ok NAME" or one "FAIL ..." line per wrong row; the
// exit status is 1 when any row is wrong.
// Bytes outside printable ASCII print as \xNN.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/frame/NotifyRig.h"

namespace {

// A backslash is escaped too, as \x5c, so an escape in the output can't be confused with the same
// characters in the data. A space stays as it is.
std::string Printable(const std::string& bytes) {
    std::string out;
    char escape[8];
    // The unsigned type keeps bytes from 0x80 up positive: 0xB0 gives \xb0, where a signed char
    // would be widened with its sign and print as ffffffb0.
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        }
    }
    return out;
}

std::string Field(const char* text, size_t size) { return Printable(RecordText(text, size)); }

// Binary mode keeps every byte, since the records are read by offset. An empty file still returns
// true with an empty out; on failure out is left untouched.
bool ReadFile(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    out = all.str();
    return true;
}

// The caller must make sure that four bytes remain at offset. The copy is there because a body of
// odd length leaves the following header unaligned. The value is taken in the machine's own byte
// order.
uint32_t ReadU32(const std::string& bytes, size_t offset) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

void ApplySetting(notify_test::RigApp& app, uint32_t key, int32_t value) {
    switch (key) {
        case 1: app.SetPlaying(value); break;
        case 2: app.SetGameOptions(value); break;
        case 3: app.SetLookOn(value); break;
        case 4: app.SetOwnChair(value); break;
        // An unknown key is reported in the output and changes nothing; playing goes on.
        default: std::printf("setting %u unknown\n", key);
    }
}

// The strings that Field returns live until the printf call ends, which is what keeps their
// c_str() pointers valid.
void DumpUser(const char* kind, int slot, const UserRecord& u) {
    std::printf(
        "%s %d id=%d flags=%d state=%d name=%s nick=%s v68=%d v72=%d character=%d silver=%d level=%d title=%s "
        "score=%d minutes=%d disconnects=%d speed=%d won=%d lost=%d drawn=%d other=%d seconds=%d table=%d chair=%d "
        "look-on=%d block=%d\n",
        kind, slot, u.userId, u.flags, u.state, Field(u.userName, sizeof u.userName).c_str(),
        Field(u.nickname, sizeof u.nickname).c_str(), u.serverValue68, u.serverValue72, u.character, u.silver, u.level,
        Field(u.levelTitle, sizeof u.levelTitle).c_str(), u.score, u.experienceMinutes, u.disconnectCount,
        u.networkSpeed, u.gamesWon, u.gamesLost, u.gamesDrawn, u.gamesOther, u.playSeconds, u.tableNo, u.chairNo,
        u.isLookOn, u.blocksCardView);
}

// A user id of 0 marks a free place. Free chairs are printed only when isFinal is set, free
// look-on slots never.
void DumpUsers(notify_test::RigApp& app, bool isFinal) {
    for (int i = 0; i < CGameApp::kChairSlots; ++i) {
        if (isFinal || app.GetChairUser(i).userId != 0) DumpUser("chair", i, app.GetChairUser(i));
    }
    int lookOns = 0;
    for (int i = 0; i < CGameApp::kLookOnSlots; ++i) {
        if (app.GetLookOnUser(i).userId == 0) continue;
        DumpUser("look-on", i, app.GetLookOnUser(i));
        ++lookOns;
    }
    // The look-on count is the number of taken slots counted above, not the table's own
    // lookOnCount.
    std::printf("look-on-count %d\ntable %d\nplayers %d\nown-chair %d\n", lookOns, app.GetTableNo(),
                app.GetTablePlayerCount(), app.GetChairNo());
    if (!isFinal) return;
    std::printf("table-state %d\n", app.GetTableStateValue());
    for (int i = 0; i < CGameApp::kChairSlots; ++i) {
        const auto p = LoadRecord<TablePlayerRecord>(app.GetTablePlayer(i).bytes);
        if (p.userId == 0) continue;
        std::printf("table-player %d id=%d +184=%d +188=%d +192=%d\n", i, p.userId, p.value184, p.matchScore, p.silver);
    }
    for (int i = 0; i < app.GetPlayerViewCount(); ++i) {
        const auto row = LoadRecord<PlayerViewRowFields>(app.GetPlayerViewRow(i).bytes);
        std::printf("view %d id=%d key=%d\n", i, row.userId, row.sortKey);
    }
}

// Status 2 means no FILE was given, 1 that it can't be read. A truncated sequence still ends with
// 0, and with the closing dump if one was asked for.
int RunPlay(int argc, const char* const* argv) {
    if (argc < 1) return 2;
    std::string bytes;
    if (!ReadFile(argv[0], bytes)) {
        std::fprintf(stderr, "cannot read %s\n", argv[0]);
        return 1;
    }
    const bool isDump = argc >= 2 && std::strcmp(argv[1], "--dump-users") == 0;
    notify_test::RigApp app;
    app.SetGameWnd(77);
    // Drops whatever the set-up logged, so that the first notification isn't printed with effects
    // it didn't cause.
    app.log.clear();
    size_t at = 0;
    // Fewer than eight bytes left can't hold a header and end the loop without a message.
    while (at + 8 <= bytes.size()) {
        const uint32_t id = ReadU32(bytes, at);
        const uint32_t length = ReadU32(bytes, at + 4);
        at += 8;
        // The header is already passed, so the subtraction can't go below zero. In a file of 20
        // bytes whose first header says 16, at is 8 and 12 bytes remain, so the record is reported
        // as truncated and not played.
        if (length > bytes.size() - at) {
            std::printf("truncated %u\n", id);
            break;
        }
        const auto* body = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        at += length;
        // A setting prints no notify line. One shorter than eight bytes goes to the handler like
        // any other id. As at has already moved past the body, at - length is its start.
        if (id == 1 && length >= 8) {
            ApplySetting(app, ReadU32(bytes, at - length), static_cast<int32_t>(ReadU32(bytes, at - length + 4)));
            continue;
        }
        std::printf("notify %u %u\n", id, length);
        app.handler.OnNotify(id, body, length);
        app.handler.RecordLastNotify(id, body, length);
        // The log is printed after both handler calls and then emptied, so each notify line is
        // followed by what was logged since the one before.
        for (const std::string& line : app.log) std::printf("effect %s\n", Printable(line).c_str());
        app.log.clear();
        if (isDump) DumpUsers(app, false);
    }
    if (isDump) DumpUsers(app, true);
    return 0;
}

// Two digits make one byte: "0aff" gives 0x0a and 0xff. A single digit left at the end is dropped,
// and std::stoi throws on a pair that doesn't start as a hex number.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The destination blocks a conversion writes, as bytes.
struct Destination {
    UserRecord user;
    RoomInfo room;
    TableInfo table;

    // Any name other than room or table means the user record. The pointer is into this object and
    // reads its current contents.
    const uint8_t* Block(const std::string& name) const {
        if (name == "room") return reinterpret_cast<const uint8_t*>(&room);
        if (name == "table") return reinterpret_cast<const uint8_t*>(&table);
        return reinterpret_cast<const uint8_t*>(&user);
    }
};

void Convert(notify_test::RigApp& app, const std::string& name, const std::vector<uint8_t>& source, Destination& out) {
    // The filler makes untouched bytes show as ee, so a "clear" row passes on the user block only
    // where the conversion really wrote zeros.
    std::memset(&out.user, 0xEE, sizeof out.user);
    if (name == "unpack") {
        app.UnpackUserRecord(out.user, LoadRecord<ServerUserRecord>(source.data()));
    } else if (name == "roundtrip") {
        UserRecord user{};
        app.UnpackUserRecord(user, LoadRecord<ServerUserRecord>(source.data()));
        ServerUserRecord packed{};
        app.PackUserRecord(packed, user);
        // The packed record is laid over the start of the user block, so in this conversion's rows
        // a user offset counts within ServerUserRecord.
        std::memcpy(&out.user, &packed, sizeof packed);
    } else if (name == "fill") {
        app.FillUserFromTablePlayer(out.user, LoadRecord<TablePlayerRecord>(source.data()), 3, 8);
    } else if (name == "room") {
        app.SetRoomInfo(source.data(), source.size());
    } else if (name == "copy") {
        app.CopyUserRecord(out.user, source.data(), source.size());
    }
    // The room conversion writes into the application, not into out, so its blocks are copied from
    // there for the rows to check.
    out.room = app.GetRoomInfo();
    out.table = app.GetTableInfo();
}

std::string Hex(const uint8_t* bytes, size_t size) {
    std::string hex;
    char digits[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        hex += digits;
    }
    return hex;
}

// The lines work on shared state: "conversion" sets the name and application, "source" converts at
// once into out, and the rows after it compare against that result. They must come in this order,
// as a source line uses the application and a map row the source bytes.
int RunConversions(int argc, const char* const* argv) {
    if (argc < 1) return 2;
    std::ifstream in(argv[0]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[0]);
        return 1;
    }
    int failures = 0;
    std::string name;
    std::vector<uint8_t> source;
    Destination out{};
    std::unique_ptr<notify_test::RigApp> app;
    // Runs when the next conversion starts and once after the loop, for the last one. The failure
    // count covers the whole file, so after a wrong row the later conversions end with "checked"
    // too.
    auto finish = [&] {
        if (!name.empty()) std::printf("%s %s\n", failures == 0 ? "ok" : "checked", name.c_str());
    };
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "conversion") {
            finish();
            words >> name;
            // A new application for each conversion keeps the room, table and own chair of the
            // previous one out of its result.
            app = std::make_unique<notify_test::RigApp>();
        } else if (kind == "source") {
            std::string hex;
            words >> hex;
            source = FromHex(hex);
            Convert(*app, name, source, out);
        } else if (kind == "map" || kind == "bytes" || kind == "clear") {
            std::string first, where, third;
            words >> first;
            if (kind == "map") words >> where;
            words >> third;
            if (kind != "map") where = first;
            const size_t colon = where.find(':');
            const size_t at = std::stoul(where.substr(colon + 1));
            std::vector<uint8_t> expected;
            if (kind == "map") {
                const size_t from = std::stoul(first);
                // FROM plus COUNT must not pass the end of the source.
                expected.assign(source.begin() + static_cast<long>(from),
                                source.begin() + static_cast<long>(from + std::stoul(third)));
            } else if (kind == "bytes") {
                expected = FromHex(third);
            } else {
                expected.assign(std::stoul(third), 0);
            }
            // AT and the expected length must stay within the named block.
            const uint8_t* actual = out.Block(where.substr(0, colon)) + at;
            if (std::memcmp(actual, expected.data(), expected.size()) != 0) {
                std::printf("FAIL %s %s: %s, expected %s\n", name.c_str(), line.c_str(),
                            Hex(actual, expected.size()).c_str(), Hex(expected.data(), expected.size()).c_str());
                ++failures;
            }
        } else if (kind == "own-chair") {
            // The own chair is asked from the application, as Destination has no block for it.
            int chair;
            words >> chair;
            if (app->GetChairNo() != chair) {
                std::printf("FAIL %s own chair %d, expected %d\n", name.c_str(), app->GetChairNo(), chair);
                ++failures;
            }
        }
    }
    finish();
    return failures == 0 ? 0 : 1;
}

}  // namespace

int RunFrameLabNotify(int argc, const char* const* argv) {
    if (argc >= 1 && std::strcmp(argv[0], "notify-play") == 0) return RunPlay(argc - 1, argv + 1);
    if (argc >= 1 && std::strcmp(argv[0], "notify-conversions") == 0) return RunConversions(argc - 1, argv + 1);
    std::fprintf(stderr, "usage: frame-lab notify-play FILE [--dump-users] | notify-conversions FILE\n");
    return 2;
}
