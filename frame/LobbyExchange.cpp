// The lobby message exchange: the records the client sends, and what it does
// with the lobby's copy-data.
#include "frame/LobbyExchange.h"

#include <algorithm>
#include <cstring>

#include "frame/GameApp.h"
#include "kpl/KplCipher.h"
#include "kpl/KplLog.h"
#include "platform/Clock.h"
#include "platform/Sync.h"
#include "platform/WindowMessages.h"

namespace {

// OnLobbyEnterGame leaves out other players' records in this state when game option 40 is on and
// option 02 is off.
constexpr int32_t kSkippedState = 12;
constexpr int kMaxLevelTitles = 60;
constexpr const char* kStartFailedText = "游戏程序初始化失败!";
// The longest RequestLobbySign blocks its caller while waiting, counted from before the post.
constexpr uint32_t kSignWaitMs = 6000;
constexpr const char* kLobbyFrameClass = "ZereZezaFrame";

// The last byte of a fixed text field is always its end.
template <size_t N>
void Terminate(char (&text)[N]) {
    text[N - 1] = '\0';
}

void TerminateTexts(UserRecord& record) {
    Terminate(record.userName);
    Terminate(record.nickname);
    Terminate(record.levelTitle);
}

void TerminateTexts(RoomInfo& room) {
    Terminate(room.roomName);
    Terminate(room.advertHost);
    Terminate(room.noticeHost);
    Terminate(room.placeName);
}

// Copies instead of casting, because a record's place in the payload need not be aligned, and ends
// the texts before anyone reads them as strings.
UserRecord ReadUser(const uint8_t* at) {
    UserRecord record;
    std::memcpy(&record, at, sizeof record);
    TerminateTexts(record);
    return record;
}

// Whole records of `count` (below 0: none) from `offset` that end inside the
// payload, at most `slots` of them.
size_t WholeRecords(int32_t count, size_t offset, size_t size, size_t slots) {
    // The offset test comes first because size - offset is unsigned and would wrap. With 5 records
    // announced, 700 bytes left and 8 slots, 700 / 320 gives 2, so 2 are read and the cut third is
    // not.
    if (count <= 0 || offset >= size) return 0;
    const size_t present = (size - offset) / sizeof(UserRecord);
    return std::min({static_cast<size_t>(count), present, slots});
}

// Leaves the cipher's whole output in the buffer, up to one block more than the message needs; the
// two callers below cut it to length.
bool RunCipher(const CLobbyKey& key, const uint8_t* in, size_t length, std::vector<uint8_t>& buffer, uint32_t mode) {
    // The cipher writes floor(length / 16) + 1 blocks whatever the input.
    buffer.assign(length / 16 * 16 + 16, 0);
    // Passes the buffer's capacity in. The value that comes back is not used, as the callers work
    // out the length themselves.
    size_t written = buffer.size();
    CKplCipher cipher;
    return cipher.Run(key.Bytes(), 128, in, length, buffer.data(), &written, KPL_CIPHER_AES | mode) != 0;
}

}  // namespace

// One waiting signature request, shared by RequestLobbySign and the pending map. The user id is
// fixed when the request is made, so the answer is compared with the user who asked.
struct CGameApp::SignRequest {
    explicit SignRequest(int userId_) : userId(userId_) {}
    const int userId;
    platform::Event answered{platform::Event::Reset::Manual};
    std::string signature;  // guarded by CGameApp::signMutex_
};

// SetLobbyHooks puts this object in place of a null pointer, so the calls through lobbyHooks_ need
// no null check.
LobbyFrameHooks& NoLobbyFrameHooks() {
    static LobbyFrameHooks none;
    return none;
}

const char* LobbyCopyResultName(LobbyCopyResult result) {
    switch (result) {
        case LobbyCopyResult::kHandled: return "handled";
        case LobbyCopyResult::kIgnored: return "ignored";
        case LobbyCopyResult::kNotLobbyCommand: return "not a lobby command";
        case LobbyCopyResult::kWrongSender: return "wrong sender";
        case LobbyCopyResult::kBadLength: return "bad length";
        case LobbyCopyResult::kNoKey: return "no key";
        case LobbyCopyResult::kUnknownRequest: return "unknown request";
    }
    return "unknown";
}

// The result is the input rounded up to whole blocks: 40 bytes give 48, and 32 bytes stay 32
// although the cipher wrote 48. If the cipher itself fails, out may still hold bytes, so the
// return value must be checked before out is used.
bool EncryptLobbyData(const CLobbyKey& key, const uint8_t* in, size_t length, std::vector<uint8_t>& out) {
    out.clear();
    if (length == 0 || key.Bytes() == nullptr) return false;
    if (!RunCipher(key, in, length, out, KPL_CODEC_ENCODE)) return false;
    out.resize((length + 15) / 16 * 16);
    return true;
}

// Takes whole blocks only and gives back as many bytes as came in. OnLobbyCopyData and
// OnLobbySignAnswer depend on that: they check the record size on the enciphered data and then
// copy from the plain bytes without a second check.
bool DecryptLobbyData(const CLobbyKey& key, const uint8_t* in, size_t length, std::vector<uint8_t>& out) {
    out.clear();
    if (length == 0 || length % 16 != 0 || key.Bytes() == nullptr) return false;
    if (!RunCipher(key, in, length, out, KPL_CODEC_DECODE)) return false;
    out.resize(length);
    return true;
}

void CGameApp::SetLobbyHooks(LobbyFrameHooks* hooks) { lobbyHooks_ = hooks ? hooks : &NoLobbyFrameHooks(); }

// False means either that there was no lobby window to tell or that the send failed. The window
// comes from the caller, not from gameWnd_.
bool CGameApp::NotifyLobbyLeave(uint32_t window) {
    if (IsOffline() || lobbyChannel_ == nullptr || !lobbyChannel_->IsWindow(lobbyWnd_)) return false;
    LobbyLeaveNotice notice{};
    notice.gameWnd = window;
    notice.userId = userId_;
    notice.tableNo = tableNoField_;
    notice.chairNo = chairNo_;
    notice.requiredVersionMajor = requiredVersionMajor_;
    notice.isLookOn = isLookOn_;
    notice.isLostDuringGame = isLostDuringGame_ ? 1 : 0;
    notice.gameId = gameId_;
    notice.requiredVersionMinor = requiredVersionMinor_;
    notice.roomId = roomIdField_;
    uint8_t bytes[sizeof notice];
    std::memcpy(bytes, &notice, sizeof notice);
    // The lost state goes out twice, as the command number and as a field of the notice, so the
    // two must be set from the same flag.
    const uint32_t command = isLostDuringGame_ ? LOBBY_CD_GAME_CLOSED_LOST : LOBBY_CD_GAME_CLOSED;
    return lobbyChannel_->SendCopyData(lobbyWnd_, window, command, bytes, sizeof bytes);
}

bool CGameApp::SendLobbyText(const char* text, int kind) {
    if (lobbyChannel_ == nullptr || !lobbyChannel_->IsWindow(lobbyWnd_)) return false;
    LobbyTextRecord record{};
    record.gameWnd = gameWnd_;
    record.userId = userId_;
    record.gameId = gameId_;
    record.roomId = roomIdField_;
    record.kind = kind;
    // A null text is sent as an empty one. The record was zeroed above, so the bytes after the
    // text are zeros and not leftovers of the stack.
    const std::string cut = CutAtCharBoundary(text ? text : "", kLobbyTextMaxChars);
    std::memcpy(record.text, cut.c_str(), cut.size() + 1);
    uint8_t bytes[sizeof record];
    std::memcpy(bytes, &record, sizeof record);
    std::vector<uint8_t> sealed;
    // The key is loaded on first use; a failed load sends nothing, and the next call tries again.
    if (!lobbyKey_.IsLoaded() && !lobbyKey_.Load()) return false;
    if (!EncryptLobbyData(lobbyKey_, bytes, sizeof bytes, sealed)) return false;
    return lobbyChannel_->SendCopyData(lobbyWnd_, gameWnd_, LOBBY_CD_TEXT, sealed.data(), sealed.size());
}

// The window is stored and passed to the communication thread in every case, offline too; only the
// post to the lobby depends on a live lobby window.
void CGameApp::NotifyLobbyGameWnd(uint32_t window) {
    gameWnd_ = window;
    lobbyHooks_->PostToCommunicationThread(WM_COMM_SET_GAME_WND, window);
    if (IsOffline() || lobbyChannel_ == nullptr || !lobbyChannel_->IsWindow(lobbyWnd_)) return;
    // The second parameter differs: a match is identified to the lobby by the user id, an ordinary
    // game by the table number.
    if (IsMatch()) {
        lobbyChannel_->Post(lobbyWnd_, WM_LOBBY_MATCH_WND, window, static_cast<uint32_t>(userId_));
    } else {
        lobbyChannel_->Post(lobbyWnd_, WM_LOBBY_GAME_WND, window, static_cast<uint32_t>(tableNoField_));
    }
}

// Checks in a fixed order before any record is read: known command, sender, length, key. Nothing
// is deciphered for a message that fails an earlier step, and each step has its own result, which
// LobbyCopyResultName turns into text.
LobbyCopyResult CGameApp::OnLobbyCopyData(uint32_t sender, uint32_t command, const uint8_t* data, size_t size) {
    size_t minimum = 0;
    switch (command) {
        case LOBBY_CD_ENTER_GAME: minimum = IsMatch() ? kEnterMatchBytes : kEnterGameMinBytes; break;
        case LOBBY_CD_ADD_LOOKON:
        case LOBBY_CD_USER_CARD: minimum = sizeof(UserRecord); break;
        case LOBBY_CD_LEAVE_TABLE: minimum = sizeof(LobbyLeaveTableRecord); break;
        // No record is read for this one, but the length test below still wants at least one block
        // of 16 bytes.
        case LOBBY_CD_13: minimum = 0; break;
        default: return LobbyCopyResult::kNotLobbyCommand;
    }
    // The test for 0 matters while no lobby window is known: lobbyWnd_ is then 0 and a sender of 0
    // would match it.
    if (sender == 0 || sender != lobbyWnd_) {
        KplLog("lobby copy-data %u refused: sender %u is not the lobby window", command, sender);
        return LobbyCopyResult::kWrongSender;
    }
    if (size == 0 || size % 16 != 0 || size < minimum || data == nullptr) {
        KplLog("lobby copy-data %u refused: %zu bytes", command, size);
        return LobbyCopyResult::kBadLength;
    }
    if (!lobbyKey_.IsLoaded() && !lobbyKey_.Load()) return LobbyCopyResult::kNoKey;
    std::vector<uint8_t> plain;
    // A failed decipher is reported as a missing key too.
    if (!DecryptLobbyData(lobbyKey_, data, size, plain)) return LobbyCopyResult::kNoKey;
    switch (command) {
        case LOBBY_CD_ENTER_GAME:
            // The result of either call is dropped: a start that fails still counts as a handled
            // message, and OnLobbyEnterGame arranges the closing itself.
            if (IsMatch())
                OnLobbyEnterMatch(plain.data(), plain.size());
            else
                OnLobbyEnterGame(plain.data(), plain.size());
            return LobbyCopyResult::kHandled;
        case LOBBY_CD_ADD_LOOKON: {
            // TakeLookOnAdd returns nothing, so the count shows whether it found a slot; an
            // unchanged count means that all were taken.
            const int before = tableInfo_.lookOnCount;
            TakeLookOnAdd(plain.data());
            return tableInfo_.lookOnCount != before ? LobbyCopyResult::kHandled : LobbyCopyResult::kIgnored;
        }
        case LOBBY_CD_LEAVE_TABLE: {
            LobbyLeaveTableRecord record;
            std::memcpy(&record, plain.data(), sizeof record);
            // A notice for another table, or one that comes when the player is at no table, must
            // not end the present game.
            if (!lobbyHooks_->IsAtTable() || record.tableNo != GetTableNo() || record.lobbyWnd != lobbyWnd_) {
                return LobbyCopyResult::kIgnored;
            }
            // A looker-on holds no seat to give up, so only the exit is reported; for a player the
            // leave request goes first.
            if (!IsLookOn()) lobbyHooks_->RequestLeaveGame(record.userId, record.chairNo);
            lobbyHooks_->OnUserExited(record);
            return LobbyCopyResult::kHandled;
        }
        case LOBBY_CD_USER_CARD: lobbyHooks_->ShowUserCard(ReadUser(plain.data())); return LobbyCopyResult::kHandled;
        default: return LobbyCopyResult::kHandled;  // command 13: deciphered, nothing to do
    }
}

// A user id of 0 marks a free slot. The first free one takes the record, and with none free the
// newcomer is dropped without a notice to the hooks.
void CGameApp::TakeLookOnAdd(const uint8_t* data) {
    for (UserRecord& slot : lookOnUsers_) {
        if (slot.userId != 0) continue;
        slot = ReadUser(data);
        ++tableInfo_.lookOnCount;
        lobbyHooks_->OnLookOnEnter(slot);
        return;
    }
}

// Reads the room, the table, the player records, the look-on records and an optional block of
// level titles, in that order. Succeeds only if the local user is found among the stored records;
// otherwise it shows a text and starts the delay that PollLobbyClose watches.
bool CGameApp::OnLobbyEnterGame(const uint8_t* data, size_t size) {
    if (data == nullptr || size < kEnterGameMinBytes) return false;
    std::memcpy(&roomInfo_, data, sizeof roomInfo_);
    TerminateTexts(roomInfo_);
    std::memcpy(&tableInfo_, data + sizeof roomInfo_, sizeof tableInfo_);
    // Clears both lists first, so that nobody from an earlier table stays in a slot the new
    // payload does not fill.
    for (UserRecord& slot : chairUsers_) slot = UserRecord{};
    for (UserRecord& slot : lookOnUsers_) slot = UserRecord{};
    levelTitles_.clear();

    // Offsets follow the counts the lobby gave; only records inside the
    // payload are read. size_t keeps count × 320 from overflowing.
    const size_t playerBase = kEnterGameMinBytes;
    // A negative count becomes 0 here; converted directly to size_t it would be huge. The bases
    // use the announced counts, not the stored ones: 3 players put the look-on records 960 bytes
    // after playerBase even if one of the 3 is left out below.
    const size_t playerCount = std::max(tableInfo_.playerCount, 0);
    const size_t lookOnBase = playerBase + playerCount * sizeof(UserRecord);
    const size_t lookOnCount = std::max(tableInfo_.lookOnCount, 0);
    const size_t titleBase = lookOnBase + lookOnCount * sizeof(UserRecord);

    const bool dropsWaitingPlayers = HasGameOption40() && !HasGameOption02();
    int kept = 0;
    const size_t players = WholeRecords(tableInfo_.playerCount, playerBase, size, kChairSlots);
    for (size_t i = 0; i < players; ++i) {
        const UserRecord record = ReadUser(data + playerBase + i * sizeof(UserRecord));
        // The local player's chair is exempt, since the seat check at the end needs that record.
        if (dropsWaitingPlayers && record.chairNo != chairNo_ && record.state == kSkippedState) continue;
        // The chair number from the record becomes an array index below, so it has to lie inside
        // the slots.
        if (record.chairNo < 0 || record.chairNo >= kChairSlots) continue;
        chairUsers_[record.chairNo] = record;
        ++kept;
    }
    // Players go to the slot of their chair, but lookers-on fill the slots from 0 in order of
    // arrival.
    const size_t lookOns = WholeRecords(tableInfo_.lookOnCount, lookOnBase, size, kLookOnSlots);
    for (size_t i = 0; i < lookOns; ++i) lookOnUsers_[i] = ReadUser(data + lookOnBase + i * sizeof(UserRecord));

    // The first size test keeps the subtraction from wrapping. The title block is used only when
    // it arrived whole.
    if (roomInfo_.hasLevelTitles != 0 && titleBase <= size && size - titleBase >= kLevelTitleTextBytes) {
        // One byte longer than the block, because the text may fill it without a NUL; SplitBar
        // also needs a copy it can write to.
        char text[kLevelTitleTextBytes + 1];
        std::memcpy(text, data + titleBase, kLevelTitleTextBytes);
        text[kLevelTitleTextBytes] = '\0';
        char* parts[kMaxLevelTitles] = {};
        char* rest = nullptr;
        const int count = SplitBar(text, parts, kMaxLevelTitles, &rest);
        // The level is the part's index, and the first empty part ends the list: with A, B, an
        // empty part and C, levels 0 and 1 are stored and C is not.
        for (int i = 0; i < count && parts[i][0] != '\0'; ++i) levelTitles_[i] = parts[i];
    }
    // Replaced only now, because the offsets and WholeRecords above need the counts as the lobby
    // sent them.
    tableInfo_.playerCount = kept;
    tableInfo_.lookOnCount = static_cast<int32_t>(lookOns);

    bool isSeated = false;
    auto seats = [this](const UserRecord& r) {
        return r.userId == userId_ && r.isLookOn == IsLookOn() && r.chairNo == GetChairNo();
    };
    // Empty slots are passed over by their id of 0; otherwise one could match while userId_ is 0
    // as well.
    for (const UserRecord& r : chairUsers_) isSeated = isSeated || (r.userId != 0 && seats(r));
    for (const UserRecord& r : lookOnUsers_) isSeated = isSeated || (r.userId != 0 && seats(r));
    if (isSeated) {
        lobbyHooks_->PostToMainWindow(WM_GAME_INIT_DONE, 0, 0);
        return true;
    }
    KplLog("%s", kStartFailedText);
    lobbyHooks_->ShowWaitText(kStartFailedText);
    // The window stays open for kFailedStartCloseMs so that the player can read the text.
    isClosePending_ = true;
    closeStartMs_ = platform::TickCountMs();
    return false;
}

// Has to be called repeatedly, as it sets no timer. The flag is cleared before the post, so one
// failed start posts one close message.
void CGameApp::PollLobbyClose() {
    if (!isClosePending_ || platform::TickCountMs() - closeStartMs_ < kFailedStartCloseMs) return;
    isClosePending_ = false;
    lobbyHooks_->PostToMainWindow(platform::WM_CLOSE, 0, 0);
}

// A match payload has a fixed layout with a single user record, the local player's. There is no
// seat check here, so a payload of sufficient size succeeds.
bool CGameApp::OnLobbyEnterMatch(const uint8_t* data, size_t size) {
    if (data == nullptr || size < kEnterMatchBytes) return false;
    constexpr size_t tableAt = kMatchRoomBlockBytes;
    constexpr size_t userAt = tableAt + sizeof(TableInfo);
    constexpr size_t matchAt = userAt + sizeof(UserRecord);
    std::memcpy(&roomInfo_, data, sizeof roomInfo_);
    TerminateTexts(roomInfo_);
    lobbyHooks_->StartNoticeTimer(roomInfo_.noticePeriodSeconds);
    std::memcpy(&tableInfo_, data + tableAt, sizeof tableInfo_);
    // No records follow for these counts here; held to the slots, a look-on
    // add that counts on from them stays in range.
    tableInfo_.playerCount = std::clamp(tableInfo_.playerCount, 0, kChairSlots);
    tableInfo_.lookOnCount = std::clamp(tableInfo_.lookOnCount, 0, kLookOnSlots);
    for (UserRecord& slot : chairUsers_) slot = UserRecord{};
    // The player goes to slot 0 whatever chair the record names, and chairNo_ is set to 0 below to
    // agree with it.
    chairUsers_[0] = ReadUser(data + userAt);
    std::memcpy(&matchInfo_, data + matchAt, sizeof matchInfo_);
    matchInfo_.bytes[sizeof matchInfo_.bytes - 1] = 0;
    chairNo_ = 0;
    const char* name = reinterpret_cast<const char*>(matchInfo_.bytes + kMatchNameOffset);
    // The name may fill its field without a NUL, so its length is bounded by the start of the next
    // text.
    lobbyHooks_->SetCaption(std::string(name, strnlen(name, kMatchText2Offset - kMatchNameOffset)).c_str());
    lobbyHooks_->PostToMainWindow(WM_GAME_INIT_DONE, 0, 0);
    return true;
}

// Blocks the caller until OnLobbySignAnswer, on another thread, sets the event or the time runs
// out. An empty string stands for every failure: no lobby window, no key, a failed post, no answer
// in time, or an answer for another user.
std::string CGameApp::RequestLobbySign() {
    if (lobbyChannel_ == nullptr || !lobbyChannel_->IsWindow(lobbyWnd_)) return {};
    // Loaded here, before any request is registered: the wait dialog's thread
    // reads the key only while a request is pending, under signMutex_.
    if (!lobbyKey_.IsLoaded() && !lobbyKey_.Load()) return {};
    auto request = std::make_shared<SignRequest>(userId_);
    uint32_t id = 0;
    {
        std::lock_guard<std::mutex> lock(signMutex_);
        while (id == 0 || signRequests_.count(id) != 0) id = nextSignRequestId_++;
        // Registered before the post, since the answer can arrive before Post returns and would
        // otherwise find no request.
        signRequests_.emplace(id, request);
    }
    // The 6000 ms run from the request, not from the end of the post.
    const uint32_t startMs = platform::TickCountMs();
    bool isAnswered = false;
    if (lobbyChannel_->Post(lobbyWnd_, WM_LOBBY_GET_SIGN, lobbyWaitWnd_, id)) {
        // A post that took 1500 ms leaves 4500 ms to wait. From 6000 ms on the wait is 0, because
        // the unsigned subtraction below would wrap to a very long one.
        const uint32_t elapsedMs = platform::TickCountMs() - startMs;
        // signMutex_ must be free during this wait: the answering thread needs it to store the
        // signature and set the event.
        isAnswered = request->answered.Wait(elapsedMs >= kSignWaitMs ? 0 : kSignWaitMs - elapsedMs);
    }
    // Taken again to read the signature and to remove the request, whether it was answered or not.
    // A later answer then finds no such id and is refused.
    std::lock_guard<std::mutex> lock(signMutex_);
    signRequests_.erase(id);
    return isAnswered ? request->signature : std::string();
}

LobbyCopyResult CGameApp::OnLobbySignAnswer(uint32_t sender, const uint8_t* data, size_t size) {
    if (sender == 0 || sender != lobbyWnd_) {
        KplLog("lobby sign answer refused: sender %u is not the lobby window", sender);
        return LobbyCopyResult::kWrongSender;
    }
    if (size == 0 || size % 16 != 0 || size < sizeof(LobbySignAnswer) || data == nullptr) {
        KplLog("lobby sign answer refused: %zu bytes", size);
        return LobbyCopyResult::kBadLength;
    }
    // Held to the end, so the request cannot be removed while it is being filled in, and the key
    // is read under the lock.
    std::lock_guard<std::mutex> lock(signMutex_);
    // Comes before the deciphering because only a pending request guarantees that the key has been
    // loaded.
    if (signRequests_.empty()) {
        KplLog("lobby sign answer ignored: no request is pending");
        return LobbyCopyResult::kUnknownRequest;
    }
    std::vector<uint8_t> plain;
    if (!DecryptLobbyData(lobbyKey_, data, size, plain)) return LobbyCopyResult::kNoKey;
    LobbySignAnswer answer;
    std::memcpy(&answer, plain.data(), sizeof answer);
    Terminate(answer.signature);
    const auto found = signRequests_.find(answer.requestId);
    if (found == signRequests_.end()) {
        KplLog("lobby sign answer ignored: request %u is not pending", answer.requestId);
        return LobbyCopyResult::kUnknownRequest;
    }
    SignRequest& request = *found->second;
    // An answer for another user still ends the wait, with no signature.
    if (answer.userId == request.userId) request.signature = answer.signature;
    // Set after the signature is stored, and under the lock, so the woken caller sees the finished
    // text.
    request.answered.Set();
    return LobbyCopyResult::kHandled;
}

// Looks the window up by class name at each call and does not use lobbyWnd_. Both parameters are
// cut to 32 bits, so callers may pass only values that fit.
bool CGameApp::PostToLobbyFrame(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (lobbyChannel_ == nullptr) return false;
    const uint32_t frame = lobbyChannel_->FindWindow(kLobbyFrameClass);
    if (frame == 0) return false;
    return lobbyChannel_->Post(frame, message, static_cast<uint32_t>(wparam), static_cast<uint32_t>(lparam));
}
