/*
 * Records the notifications of a running game into a replay file and plays such a file back
 * through the game's notification handler. Recording starts over at a game start or table-players
 * notification, gathers setup records and timed steps in one buffer, and writes it out at the game
 * result. Loading puts the recorded players into the application and switches it to replay mode,
 * which also stops recording. Playback has one position, cursor_, the index of the next step;
 * going back means restoring the setup and sending the steps again from the first.
 */
#include "frame/ReplayPlayer.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>

#include "engine/Compression.h"
#include "engine/EngineFiles.h"
#include "frame/GameApp.h"
#include "frame/GameNotifyHandler.h"
#include "frame/GameState.h"
#include "frame/UserRecords.h"
#include "kpl/KplLog.h"
#include "platform/Clock.h"
#include "platform/FileNames.h"
#include "platform/Gbk.h"
#include "platform/LinkOpener.h"
#include "platform/Paths.h"
#include "platform/RunOutput.h"

namespace {

// What is stored while a recording runs. The start, the table players and the result are handled
// apart in RecordNotification; a kind that is in neither place will be missing from playback.
constexpr uint32_t kRecordedIds[] = {222150, 222151, 222155, 222156, 222160, 222170, 222175, 225165, 225166, 229500};

// The caller must have sized b to hold at + 4 bytes. The low byte goes first, as the file reader
// expects.
void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
int32_t GetI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The decimal digits are packed into one number: 5 March 2024 is 20240305, and 09:07:30 is 90730.
int32_t DateWord(const platform::CalendarTime& t) { return t.year * 10000 + t.month * 100 + t.day; }
int32_t TimeWord(const platform::CalendarTime& t) { return t.hour * 10000 + t.minute * 100 + t.second; }

// Folds ASCII letters only and does not depend on the locale.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

}  // namespace

CReplayPlayer::CReplayPlayer(ReplayVariant variant) : variant_(variant) {
    // Saved-replay lines of earlier sessions link folders there too.
    const std::string root = GetPlatformRoot();
    // An empty root is left out, as it would register a bare relative "replays/".
    if (!root.empty()) platform::SetLinkReplayRoot(platform::NativePath(root + "replays/"));
}

bool CReplayPlayer::IsRecordedId(uint32_t id) {
    return std::find(std::begin(kRecordedIds), std::end(kRecordedIds), id) != std::end(kRecordedIds);
}

void CReplayPlayer::RecordNotification(uint32_t id, const uint8_t* body, size_t length) {
    CGameApp* app = GetGameApp();
    // The card layer's gate: the frame's own SaveFile checks again.
    if (app == nullptr || !app->CanRecordReplay() || app->IsReplayMode()) return;
    // Either one drops an unfinished recording and begins a new one with itself as the first step,
    // so this comes before the isRecording_ test.
    if (id == kGameStart || id == kTablePlayers) {
        WriteHeader();
        AppendStep(id, body, length);
        return;
    }
    // Whatever arrives before a start or after the result is dropped.
    if (!isRecording_) return;
    if (IsRecordedId(id)) {
        AppendStep(id, body, length);
    } else if (id == kGameResult) {
        // Must come before SaveFile, which ends the recording: AppendStep would do nothing
        // afterwards.
        AppendStep(id, body, length);
        std::string path;
        if (SaveFile(path, app->CanRecordReplay() != 0)) {
            // Drops the file name and the slash before it, so "replays/12/Chess/x.vmrep" links
            // "replays/12/Chess".
            const std::string folder = path.substr(0, path.rfind('/'));
            // The folder goes into the link's markup: BuildReplayPaths keeps
            // its own parts clean, and a root holding markup bytes gets no link.
            if (folder.find_first_of(",;<>#") == std::string::npos) {
                const std::string line =
                    " <z=vm系统通知><c=255> 游戏录像已保存到<url_text=" + folder + ",录像目录><c=255>\r\n";
                app->AddChatText(line.c_str());
            }
        }
    }
}

// Builds the start of the body: one game or match record, then one record per seat, zero-filled so
// that words not written stay 0. ParseReplayFile finds the seat count in it and ParseBody puts it
// back into the application, so an offset changed here must change there too.
std::vector<uint8_t> CReplayPlayer::SetupRecords(CGameApp& app) const {
    // Held to the reader's limit, since ParseReplayFile refuses a count outside 0 to 8.
    const int seats = std::clamp(app.GetChairCount(), 0, kReplayMaxSeats);
    std::vector<uint8_t> out;
    if (variant_ == ReplayVariant::Table) {
        out.assign(kReplayGameRecordBytes + kReplaySeatRecordBytes * static_cast<size_t>(seats), 0);
        IGameState* state = app.GetGameState();
        PutI32(out, 0, app.GetRoomId());
        PutI32(out, 4, app.GetTableNo());
        PutI32(out, 8, seats);
        PutI32(out, 16, app.GetRoomOptions());
        PutI32(out, 20, app.IsSilverRoom() ? 1 : 0);
        PutI32(out, 28, state != nullptr ? state->GetRecordField32() : 0);
        PutI32(out, 32, state != nullptr ? state->GetBankerChair() : 0);
        PutI32(out, 56, state != nullptr ? state->GetRecordField40() : 0);
        PutI32(out, 60, state != nullptr ? state->GetBaseSilver() : 0);
        PutI32(out, 64, app.GetGameOptions());
        for (int chair = 0; chair < seats; ++chair) {
            const UserRecord& u = app.GetChairUser(chair);
            // Starts zeroed, so a field not set below goes into the file as 0 and not as leftover
            // memory.
            ReplaySeatRecord s{};
            s.userId = u.userId;
            s.flags = u.flags;
            s.state = u.state;
            s.chairNo = chair;
            s.serverValue68 = u.serverValue68;
            s.serverValue72 = u.serverValue72;
            s.character = u.character;
            std::memcpy(s.userName, u.userName, sizeof s.userName);
            std::memcpy(s.nickname, u.nickname, sizeof s.nickname);
            s.silver = u.silver;
            s.level = u.level;
            std::memcpy(s.levelTitle, u.levelTitle, sizeof s.levelTitle);
            s.score = u.score;
            s.disconnectCount = u.disconnectCount;
            s.gamesWon = u.gamesWon;
            s.gamesLost = u.gamesLost;
            s.gamesDrawn = u.gamesDrawn;
            s.gamesOther = u.gamesOther;
            s.playSeconds = u.playSeconds;
            StoreRecord(out.data() + kReplayGameRecordBytes + kReplaySeatRecordBytes * static_cast<size_t>(chair), s);
        }
        return out;
    }
    const int players = std::clamp(app.GetTablePlayerCount(), 0, kReplayMaxSeats);
    out.assign(kReplayMatchRecordBytes + kReplayMatchSeatBytes * static_cast<size_t>(players), 0);
    const uint8_t* head = app.GetTableStateHead().bytes;
    PutI32(out, 0, app.GetRoomId());
    PutI32(out, 4, app.GetTableStateValue());
    PutI32(out, 8, app.GetTableNo());
    PutI32(out, 12, players);
    // The three copies join up: head bytes from 116 to the end land 100 lower, from 16 on. The
    // last must stay within the 252-byte match record, so TableStateHead may have at most 352
    // bytes.
    std::memcpy(out.data() + 16, head + 116, 28);
    std::memcpy(out.data() + 44, head + 144, 16);
    std::memcpy(out.data() + 60, head + 160, sizeof(TableStateHead) - 160);
    for (int i = 0; i < players; ++i) {
        const auto p = LoadRecord<TablePlayerRecord>(app.GetTablePlayer(i).bytes);
        uint8_t* seat = out.data() + kReplayMatchRecordBytes + kReplayMatchSeatBytes * static_cast<size_t>(i);
        // Pairs of an offset in the 180-byte seat record and its value. ParseBody reads back 0, 4,
        // 16, 88 and 92, and the names at 20 and 52.
        const int32_t words[][2] = {{0, p.userId},      {4, p.flags},           {8, p.serverValue8},
                                    {12, p.serverValue12}, {16, p.character},   {68, p.matchSeatValue},
                                    {84, p.value184},   {88, p.matchScore},     {92, p.silver},
                                    {96, p.gamesWon},   {100, p.gamesLost},     {104, p.gamesDrawn},
                                    {108, p.gamesOther}, {112, p.disconnectCount}, {76, p.matchLoginValue}};
        for (const auto& w : words) std::memcpy(seat + w[0], &w[1], 4);
        std::memcpy(seat + 20, p.userName, sizeof p.userName);
        std::memcpy(seat + 52, p.nickname, sizeof p.nickname);
        std::memcpy(seat + 72, app.GetTablePlayer(i).bytes + 100, 4);
    }
    return out;
}

// Starts a recording from the application's present state. The setup block goes into buffer_ first
// and AppendStep adds behind it, so an offset in buffer_ is also an offset in the file's
// uncompressed body. SaveFile adds the end date and time.
void CReplayPlayer::WriteHeader() {
    CGameApp* app = GetGameApp();
    if (app == nullptr) return;
    buffer_.clear();
    startTick_ = platform::TickCountMs();
    const platform::CalendarTime now = platform::LocalNow();
    // A fresh header sets the step count to 0 and the snapshot offset to -1, so nothing carries
    // over from the last game.
    header_ = ReplayHeaderFields{};
    header_.codeName = app->GetAppName();
    header_.gameId = app->GetGameId();
    header_.versionMajor = app->GetVersionMajor();
    header_.versionMinor = app->GetVersionMinor();
    header_.userId = app->GetUserId();
    header_.chair = app->GetChairNo();
    header_.matchName = app->GetTableInfoText();
    header_.tableStateValue = app->GetTableStateValue();
    header_.startDate = DateWord(now);
    header_.startTime = TimeWord(now);
    startTime_ = now;
    buffer_ = SetupRecords(*app);
    isRecording_ = true;
}

// Adds one step in the layout ParseReplayFile walks: a 12-byte head with time, id and length, then
// the body. A 20-byte body makes the buffer 32 bytes longer.
void CReplayPlayer::AppendStep(uint32_t id, const uint8_t* body, size_t length) {
    if (!isRecording_) return;
    ++header_.stepCount;
    const uint32_t elapsed = platform::TickCountMs() - startTick_;
    header_.lastStepMs = static_cast<int32_t>(elapsed);
    const size_t at = buffer_.size();
    buffer_.resize(at + kReplayStepHeadBytes + length);
    PutI32(buffer_, at, static_cast<int32_t>(elapsed));
    PutI32(buffer_, at + 4, static_cast<int32_t>(id));
    PutI32(buffer_, at + 8, static_cast<int32_t>(length));
    // body may be null when length is 0.
    if (length > 0) std::memcpy(buffer_.data() + at + kReplayStepHeadBytes, body, length);
}

// The data must bring its own 12-byte step head, since none is added here and the reader takes the
// block for a step. The reader also ends its list of steps at this offset, so steps appended later
// would not be played.
void CReplayPlayer::AppendSnapshot(const uint8_t* data, size_t length) {
    if (!isRecording_) return;
    header_.snapshotOffset = static_cast<int32_t>(buffer_.size());
    buffer_.insert(buffer_.end(), data, data + length);
}

// Ends the recording whatever the outcome, so a second call returns false until WriteHeader has
// run again. path is set once the names are built, even when nothing is then written; true means
// the replay file was written.
bool CReplayPlayer::SaveFile(std::string& path, bool write) {
    CGameApp* app = GetGameApp();
    if (app == nullptr || !isRecording_) return false;
    isRecording_ = false;
    const platform::CalendarTime now = platform::LocalNow();
    header_.endDate = DateWord(now);
    header_.endTime = TimeWord(now);
    std::vector<uint8_t> body;
    // Takes the bytes over without a copy and leaves buffer_ empty.
    body.swap(buffer_);
    const std::string root = GetPlatformRoot();
    const std::string title = app->GetGameTitle();
    // The name carries the start time, not the end. A match uses its own name for the file, while
    // the folder still goes by the game title.
    const ReplayPaths paths =
        BuildReplayPaths(root, app->GetUserId(), title, app->IsMatch() ? header_.matchName : title, startTime_.year,
                         startTime_.month, startTime_.day, startTime_.hour, startTime_.minute, startTime_.second);
    path = paths.file;
    // Only an application that may record writes anything (the card layer
    // asked already: both checks stay).
    if (!write || !app->CanRecordReplay()) return false;
    // The paths are the system's (GBK): the folder is made under its native
    // name, and the engine's file functions convert on their own.
    if (!platform::MakeDirectories(platform::NativePath(paths.folder))) return false;
    const std::vector<uint8_t> file = BuildReplayFile(variant_, header_, body);
    if (file.empty() || !WriteWholeFile(paths.file, file.data(), file.size())) return false;
    // This lies one level above the replay's folder, so MakeDirectories has already made the place
    // for it. It is an extra: if writing it fails, the replay still counts as saved.
    const std::string userFile = root + "replays/" + std::to_string(app->GetUserId()) + "/user.text";
    const std::string name = app->GetUserName(app->GetUserId());
    (void)WriteWholeFile(userFile, name.data(), name.size());
    // The saved-replay line links the folder: the opener's second root.
    platform::SetLinkReplayRoot(platform::NativePath(root + "replays/"));
    return true;
}

// onNotify, when set, takes the place of the application's handler. With neither, the notification
// is dropped.
void CReplayPlayer::Notify(uint32_t id, const uint8_t* body, size_t length) {
    if (onNotify) {
        onNotify(id, body, length);
        return;
    }
    CGameApp* app = GetGameApp();
    if (CGameNotifyHandler* handler = app != nullptr ? app->GetNotifyHandler() : nullptr) handler->OnNotify(id, body, length);
}

// As with Notify, the hook replaces the application's own message box.
void CReplayPlayer::Message(const std::string& text, int seconds) {
    if (onMessage) {
        onMessage(text, seconds);
    } else if (CGameApp* app = GetGameApp()) {
        app->ShowMessageBox(text.c_str(), nullptr, nullptr, seconds, 0, nullptr);
    }
}

bool CReplayPlayer::LoadFromFile(const std::string& path) {
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) return false;
    return LoadFile(*bytes);
}

// Parses into a local first and replaces file_ only once the file is accepted, so a refused one
// leaves the replay already loaded as it was. Another game's file is refused with a message and a
// malformed one with a log line, while a different version only brings a warning.
bool CReplayPlayer::LoadFile(const std::string& bytes) {
    CGameApp* app = GetGameApp();
    if (app == nullptr) return false;
    ReplayFile file = ParseReplayFile(bytes, variant_);
    // The name is compared only when the whole file has parsed, so a damaged file is reported by
    // its own error.
    if (file.error == ReplayError::None && !EqualsNoCase(file.header.codeName, app->GetAppName())) {
        Message("游戏类型不符，请选择本游戏的Replay", 10);
        return false;
    }
    if (file.error != ReplayError::None) {
        KplLog("replay refused: %s", ReplayErrorName(file.error));
        return false;
    }
    if (file.header.versionMajor != app->GetVersionMajor() || file.header.versionMinor != app->GetVersionMinor()) {
        char text[160];
        std::snprintf(text, sizeof text, "当前游戏版本:%d,%d，录像版本:%d,%d,可能出现无法预料的观看错误!",
                      app->GetVersionMajor(), app->GetVersionMinor(), file.header.versionMajor,
                      file.header.versionMinor);
        Message(text, 10);
    }
    file_ = std::move(file);
    isLoaded_ = true;
    // isLoaded_ must be set by now, as ParseBody does nothing without it. Playback then waits at
    // step 0 until PlayStep is called.
    ParseBody();
    app->SetReplayMode(1);
    return true;
}

// Puts the recorded setup back and returns to the first step; loading, Rewind and Reset go through
// here. It checks no sizes, because ParseReplayFile has made sure of a seat count from 0 to 8 and
// a body that holds the records.
void CReplayPlayer::ParseBody() {
    CGameApp* app = GetGameApp();
    if (app == nullptr || !isLoaded_) return;
    const std::vector<uint8_t>& body = file_.body;
    if (variant_ == ReplayVariant::Table) {
        app->SetRoomInfo(body.data(), kReplayGameRecordBytes);
        const int seats = GetI32(body.data() + 8);
        for (int chair = 0; chair < seats; ++chair) {
            app->CopyUserRecord(app->ChairUser(chair),
                                body.data() + kReplayGameRecordBytes + kReplaySeatRecordBytes * static_cast<size_t>(chair),
                                kReplaySeatRecordBytes);
        }
    } else {
        const int players = GetI32(body.data() + 12);
        for (int i = 0; i < players; ++i) {
            const uint8_t* seat = body.data() + kReplayMatchRecordBytes + kReplayMatchSeatBytes * static_cast<size_t>(i);
            // Starts from the application's current record for this player, so fields not taken
            // from the file keep what they have there.
            auto p = LoadRecord<TablePlayerRecord>(app->GetTablePlayer(i).bytes);
            p.userId = GetI32(seat);
            p.flags = GetI32(seat + 4);
            p.character = GetI32(seat + 16);
            std::memcpy(p.userName, seat + 20, sizeof p.userName);
            // The name comes from a file and may fill its field without a NUL.
            p.userName[sizeof p.userName - 1] = '\0';
            std::memcpy(p.nickname, seat + 52, sizeof p.nickname);
            p.nickname[sizeof p.nickname - 1] = '\0';
            p.matchScore = GetI32(seat + 88);
            p.silver = GetI32(seat + 92);
            app->FillUserFromTablePlayer(app->ChairUser(i), p, i, app->GetTableNo());
        }
    }
    cursor_ = 0;
    progress_ = 0;
}

// At least 1 when there are steps, so PlayStep can divide by it even if the last step is at 0 ms.
uint32_t CReplayPlayer::TotalMs() const {
    return file_.steps.empty() ? 0 : std::max<uint32_t>(file_.steps.back().timeMs, 1);
}

// The time of the last step sent, not of the next one; 0 before the first.
uint32_t CReplayPlayer::ElapsedMs() const {
    return isLoaded_ && cursor_ > 0 && cursor_ <= file_.steps.size() ? file_.steps[cursor_ - 1].timeMs : 0;
}

// Widened to 64 bits so that no 32-bit step time can be mistaken for the -1 that means none is
// left.
int64_t CReplayPlayer::NextStepMs() const {
    return isLoaded_ && cursor_ < file_.steps.size() ? static_cast<int64_t>(file_.steps[cursor_].timeMs) : -1;
}

// Sends the step at the cursor, moves on and returns the time of the step after it. -1 means the
// end, and it also comes back from the call that plays the last step.
int64_t CReplayPlayer::PlayStep() {
    if (!isLoaded_ || cursor_ >= file_.steps.size()) return -1;
    const ReplayStepView step = file_.steps[cursor_];
    Notify(step.id, file_.body.data() + step.bodyOffset, step.length);
    // The snapshot is not in steps, so it goes out right behind the game start and does not move
    // the cursor.
    if (step.id == kGameStart && file_.snapshot) {
        Notify(file_.snapshot->id, file_.body.data() + file_.snapshot->bodyOffset, file_.snapshot->length);
    }
    ++cursor_;
    // A step at 30000 ms in a replay whose last step is at 120000 ms gives 0.25.
    progress_ = static_cast<double>(step.timeMs) / TotalMs();
    return cursor_ < file_.steps.size() ? static_cast<int64_t>(file_.steps[cursor_].timeMs) : -1;
}

void CReplayPlayer::Rewind() {
    ParseBody();
}

// Sends steps until cursor_ reaches stepIndex, which itself stays unplayed. It cannot move back,
// so callers rewind first when they need to. The hook brackets the run, so drawing can be held
// while the steps in between go out.
void CReplayPlayer::PlayUpTo(size_t stepIndex) {
    if (onSuspendDrawing) onSuspendDrawing(true);
    // The last step returns -1 as well, so an index past the end stops there.
    while (cursor_ < stepIndex && PlayStep() != -1) {
    }
    if (onSuspendDrawing) onSuspendDrawing(false);
}

// Leaves the first step at or after ms as the next one. With steps at 0, 1000, 2500 and 4000 and
// the cursor at 3, SeekTo(2000) rewinds, finds target 2 and sends the first two again.
void CReplayPlayer::SeekTo(uint32_t ms) {
    if (!isLoaded_) return;
    if (cursor_ < file_.steps.size() && file_.steps[cursor_].timeMs >= ms) Rewind();
    // At the end there is no next step to compare, so the last one decides; a time beyond it
    // leaves the position alone.
    if (cursor_ >= file_.steps.size() && !file_.steps.empty() && file_.steps.back().timeMs >= ms) Rewind();
    size_t target = cursor_;
    while (target < file_.steps.size() && file_.steps[target].timeMs < ms) ++target;
    PlayUpTo(target);
}

// A sent notification is not undone but played around: from cursor 3 the setup is restored, steps
// 0 and 1 are sent again and the cursor ends at 2.
void CReplayPlayer::PreviousStep() {
    if (!isLoaded_ || cursor_ == 0) return;
    // Worked out before Rewind, which sets cursor_ to 0.
    const size_t target = cursor_ - 1;
    Rewind();
    PlayUpTo(target);
}

void CReplayPlayer::NextStep() { (void)PlayStep(); }

// Unlike Rewind, this also sends the first step, so the cursor ends at 1 when there is one.
void CReplayPlayer::Reset() {
    if (!isLoaded_) return;
    ParseBody();
    (void)PlayStep();
}

CReplayPlayer::ButtonStates CReplayPlayer::GetButtonStates() const {
    ButtonStates states;
    if (!isLoaded_) return states;
    states.play = true;
    states.reset = true;
    // Going back is withheld for a table replay with isNoGoingBack_ set; a match pays no attention
    // to that flag.
    states.previous = cursor_ > 0 && !(variant_ == ReplayVariant::Table && isNoGoingBack_);
    states.next = cursor_ < file_.steps.size();
    return states;
}

// Gives the chosen file's path in GBK, ready for LoadFromFile, or nothing when the chooser fails
// or the choice is not a regular ".vmrep" file.
std::optional<std::string> CReplayPlayer::ChooseFile(const std::string& startFolder) {
    std::string chosen;
    if (!platform::RunForOutput({"zenity", "--file-selection", "--title=Replay Name", "--file-filter=*.vmrep",
                                 "--filename=" + startFolder},
                                chosen)) {
        KplLog("replay chooser: zenity is not available");
        return std::nullopt;
    }
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
    struct stat info {};
    // More than 6 characters, so the substr start cannot drop below zero and something stands
    // before the extension.
    const bool isReplay = chosen.size() > 6 && EqualsNoCase(chosen.substr(chosen.size() - 6), ".vmrep");
    if (!isReplay || ::stat(chosen.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    // The loader takes the system's (GBK) path: a name GBK cannot spell is refused.
    std::string gbk = platform::Utf8ToGbk(chosen, platform::Unmappable::Question);
    // A character replaced on the way to GBK does not come back as it was, so the comparison
    // catches it before the loader gets a path to some other name.
    if (platform::GbkToUtf8(gbk) != chosen) return std::nullopt;
    return gbk;
}
