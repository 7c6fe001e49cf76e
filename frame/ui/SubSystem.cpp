/*
 * Builds the side panel's bars, stacks them over a backdrop, and turns incoming events into chat
 * and system lines. OnCreate makes the bars through overridable slots and names them; later calls
 * look them up by that name, so a bar without its name gets no place in the layout. OnEvent picks
 * how to read the message's parameters by code and passes them to one worker method. Workers that
 * receive a binary body read it through Record, word a line with markup tags and hand it to
 * AddLine or to the chat box. SendChatText is the outgoing path and shares its throttle state
 * across typed text, phrases and faces.
 */
#include "frame/ui/SubSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/CanvasObject.h"
#include "engine/DrawState.h"
#include "engine/EngineFiles.h"
#include "engine/ImageRef.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/TooltipControl.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/GameState.h"
#include "frame/PlatformUtils.h"
#include "frame/TextFormat.h"
#include "frame/ui/ChatBox.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/InputBar.h"
#include "frame/ui/MarkupEscape.h"
#include "platform/Clock.h"

namespace {

constexpr uint32_t kColourKey = 0xFF00FF;
constexpr int kBackdropSize = 100;
// The advert bar's score table shows at least this many rows.
constexpr int kMinScoreRows = 4;
// Stands in for the chair count when there is no application or it reports none.
constexpr int kDefaultChairs = 4;
// The bars' backdrop: three frames (top, tiled middle, bottom).
constexpr const char* kBackdropImage = "bit_SystemBar";

constexpr uint32_t FRAME_PROP_CHAT_TEXT_COLOR = 50015;
constexpr int kButtonLayer = 4;
constexpr int kJpegQuality = 75;
constexpr int kTooltipWidth = 120;
constexpr uint32_t kChatThrottleMs = 2000;
constexpr size_t kChatLimit = 60;
constexpr size_t kMemberChatLimit = 250;
constexpr int kLookOnColour = 2906200;
constexpr const char* kSpecialStyle = "<c=255,e=b,s=240>";
constexpr const char* kMemberBadge = "<m=vm会员>";

// The own sizes of the records the scenes receive, for a sender that gives
// no body length.
constexpr size_t kChatRecordBytes = 320;
// A 24-byte body makes the word at offset 20, the base silver, the last one that can be read.
constexpr size_t kSilverRecordBytes = 24;
// With 44 bytes the flags word at offset 40 is the last whole word.
constexpr size_t kAssetRecordBytes = 44;
// Shared by the lottery, notice, member skill and task records; it also bounds the search for a
// text's NUL when the sender gave no length.
constexpr size_t kNoticeRecordBytes = 1024;

// The fields of an event record, each read inside the body: a word past the
// end is 0, a text without NUL ends at the body's end.
class Record {
public:
    // A null body gives length 0 whatever the sender claims, so the reads below then return 0 or
    // an empty text without touching the pointer. A length of 0 with a body present means the
    // sender did not know it, and the record's own size is used.
    Record(const uint8_t* body, size_t length, size_t ownSize)
        : body_(body), length_(body == nullptr ? 0 : (length != 0 ? length : ownSize)) {}
    bool IsEmpty() const { return length_ == 0; }
    // The word must fit whole: with a length of 24, offset 20 reads bytes 20 to 23, while offset
    // 21 or more gives 0. Copying the bytes avoids an unaligned read, since the body is plain
    // bytes.
    int32_t Word(size_t offset) const {
        int32_t value = 0;
        if (offset + sizeof value <= length_) std::memcpy(&value, body_ + offset, sizeof value);
        return value;
    }
    // The offset check comes first because length_ - offset is unsigned and would wrap to a huge
    // bound for an offset past the end.
    std::string Text(size_t offset) const {
        if (offset >= length_) return {};
        const char* text = reinterpret_cast<const char*>(body_ + offset);
        return std::string(text, strnlen(text, length_ - offset));
    }

private:
    // Borrowed, not copied: a Record must not outlive the message body it was made from.
    const uint8_t* body_;
    size_t length_;
};

// Negative settings become 0, so the colour tags built from this value don't carry a minus sign.
int Setting(EngineObject& object, uint32_t key) { return std::max(0, object.GetIntSetting(key)); }

}  // namespace

CSubSystem::~CSubSystem() = default;

// The match mode test here decides which bars exist, and OnLayout asks the same question again to
// decide which ones to place. The two must stay in step when a bar is added.
int CSubSystem::OnCreate() {
    CreateBackdrop();
    if (IsMatchMode()) {
        AddBar(CreateMatchListBar(), kMatchListBarName);
    } else {
        AddBar(CreateAdvertBar(), kAdvertBarName);
        AddBar(CreateUserListBar(), kUserListBarName);
    }
    AddBar(CreateChatBox(), kChatBoxName);
    AddBar(CreateSystemButtons(), kInputBarName);
    return 1;
}

// Looked up afresh at each call, so no pointer goes stale when the bar is replaced. The result is
// null when the bar is missing, not yet named, or an object of another type, and callers have to
// check it.
CInputBar* CSubSystem::GetInputBar() { return dynamic_cast<CInputBar*>(FindBar(kInputBarName)); }

// The button becomes a child of this scene first and is then offered to the bar. If the bar
// refuses it, the button is destroyed again and the caller gets null, so a returned pointer means
// the button is in the bar.
ButtonControl* CSubSystem::AddSystemButton(CInputBar& bar, const char* image, const char* name, uint32_t click,
                                           const char* tip) {
    auto* button = AddObject(std::make_unique<ButtonControl>());
    if (button == nullptr) return nullptr;
    ImageRef ref;
    GetImage(&ref, image, 0);
    // The message carries this scene's id and the click code, which is how a press comes back to
    // OnEvent as one of the BAR_EVENT codes.
    const EngineMessage message(GetId(), click);
    button->Create(&ref, &message, 0, OBJ_PIXEL_HIT);
    button->SetLayer(kButtonLayer);
    if (name != nullptr) button->SetName(name);
    button->SetStateSound(BTN_SOUND_ENTER, "SndTouchButton");
    button->SetStateSound(BTN_SOUND_PRESS, "SndHitButton");
    button->Show();
    if (auto* tooltip = AddObject(std::make_unique<TooltipControl>())) tooltip->AttachTo(button, tip, kTooltipWidth);
    if (!bar.AddSystemButton(button)) {
        DestroyObject(button, 0);
        return nullptr;
    }
    return button;
}

// A button that can't be made or is refused by the bar doesn't stop the others. The safe-box
// button is offered to silver-room players and is the one whose result is checked.
CInputBar* CSubSystem::CreateSystemButtons() {
    auto* bar = AddObject(std::make_unique<CInputBar>());
    if (bar == nullptr) return nullptr;
    AddSystemButton(*bar, "btnFace", kFaceButtonName, BAR_EVENT_FACE_BUTTON, " 表情 ");
    AddSystemButton(*bar, "vm清屏按钮", nullptr, BAR_EVENT_CLEAR_CHAT, "清除聊天");
    AddSystemButton(*bar, "vm截屏按钮", nullptr, BAR_EVENT_SCREENSHOT, " 截图 ");
    AddSystemButton(*bar, "vm投诉按钮", nullptr, BAR_EVENT_COMPLAINT, " 投诉 ");
    CGameApp* app = GetGameApp();
    if (app != nullptr && app->IsSilverRoomPlayer() &&
        AddSystemButton(*bar, "vm保险箱按钮", kSilverButtonName, BAR_EVENT_SAFE_BOX, " 保险箱 ") != nullptr)
        SetupQuickSilver();
    AddQuickChatPhrases();
    return bar;
}

void CSubSystem::SetupQuickSilver() {
    if (CInputBar* bar = GetInputBar()) {
        bar->LoadFixedAmounts();
        bar->CreateSilverMenu(100, 20);
    }
}

// The fixed amounts are read again at each click, not kept from set-up, and the menu is laid out
// after that.
void CSubSystem::OnSafeBoxButton() {
    if (CInputBar* bar = GetInputBar()) {
        bar->ShowSilverMenu(1);
        bar->LoadFixedAmounts();
        bar->LayoutSilverMenu();
    }
}

CChatBox* CSubSystem::CreateChatBox() { return AddObject(std::make_unique<CChatBox>()); }

CChatBox* CSubSystem::GetChatBox() { return dynamic_cast<CChatBox*>(FindBar(kChatBoxName)); }

// The parameters have no fixed meaning: param1 is a record body, a user record or a text, and
// param2 a body length, a picker or an object pointer. The casts below merely prepare the possible
// views; a case must use the one its sender filled in.
int CSubSystem::OnEvent(const EngineMessage& message) {
    const auto* record = reinterpret_cast<const uint8_t*>(message.param1);
    const size_t length = message.param2;
    auto* user = reinterpret_cast<UserRecord*>(message.param1);
    auto* text = reinterpret_cast<char*>(message.param1);
    switch (message.code) {
        case BAR_EVENT_CLEAR_CHAT: ClearChat(); break;
        case BAR_EVENT_FACE_BUTTON:
            if (CChatBox* box = GetChatBox()) box->ToggleFacePicker();
            break;
        case BAR_EVENT_SCREENSHOT: SaveScreenshot(); break;
        case BAR_EVENT_COMPLAINT: OpenComplaintPage(); break;
        case BAR_EVENT_SAFE_BOX: OnSafeBoxButton(); break;
        case FRAME_EVENT_PLAYER_ENTER: AddPlayerEnterLine(user); break;
        case FRAME_EVENT_LOOKON_ENTER: AddLookOnEnterLine(user); break;
        case FRAME_EVENT_PLAYER_LEAVE: AddPlayerLeaveLine(user); break;
        case FRAME_EVENT_LOOKON_LEAVE: AddLookOnLeaveLine(user); break;
        case FRAME_EVENT_TABLE_SEATED: AddSeatAssignedLine(); break;
        case FRAME_EVENT_TABLE_CHANGED: AddTableChangedLine(); break;
        case FRAME_EVENT_SILVER_CHANGED: AddSilverChangeLine(record, length); break;
        // Lines sent through AddLine come back here from the application, so this case has to
        // write to the chat box directly. Calling AddLine here would send the line round again
        // without end.
        case FRAME_EVENT_CHAT_LINE:
            if (CChatBox* box = GetChatBox(); box != nullptr && text != nullptr) box->AppendLine(text);
            break;
        case FRAME_EVENT_CHAT_OTHER: AddOtherChatLine(record, length); break;
        case FRAME_EVENT_CHAT_SELF: AddChatSelfLine(record, length); break;
        // The sender hands over a malloc'ed text, which is released here although no line is
        // shown; dropping this case would leak it.
        case FRAME_EVENT_ANNOUNCEMENT: std::free(text); break;  // the advert bar's page is not here
        case FRAME_EVENT_MEMBER_SKILL: AddMemberSkillLines(record, length); break;
        case FRAME_EVENT_LOTTERY_STATUS: AddLotteryStatusLine(record, length); break;
        case FRAME_EVENT_LOTTERY_STATUS2: AddLotteryStatus2Line(record, length); break;
        case FRAME_EVENT_LOTTERY_WIN: AddLotteryWinLine(record, length); break;
        case FRAME_EVENT_LOTTERY_BROADCAST: AddLotteryBroadcastLine(record, length); break;
        case FRAME_EVENT_SYSTEM_NOTICE: AddSystemNoticeLine(record, length); break;
        case FRAME_EVENT_TASK_REWARD_FAILED: AddTaskRewardFailedLine(record, length); break;
        case FRAME_EVENT_NOTIFY_TEXT: AddNoticeText(text); break;
        // The two face events differ in the last argument: 0 lets the face go out at once when the
        // input is empty, 1 asks for it to be inserted.
        case FRAME_EVENT_FACE_SEND: OnFaceChosen(text, message.param2, 0); break;
        case FRAME_EVENT_FACE_PICKED: OnFaceChosen(text, message.param2, 1); break;
        case FRAME_EVENT_INPUT_ENTER:
            if (CInputBar* bar = GetInputBar()) bar->SubmitInput();
            break;
        // Ownership of the text passes to this case, so it must come from malloc. SendChatText
        // works on its own cut copy, which makes freeing right after the call possible.
        case FRAME_EVENT_SEND_CHAT:
            SendChatText(text);
            std::free(text);
            break;
        case FRAME_EVENT_QUICK_CHAT:
            if (CInputBar* bar = GetInputBar()) bar->ToggleQuickChat();
            break;
        // Unlike the case for sent chat, the phrase is not freed here and stays with its sender.
        // Here param2 is the phrase list, which is hidden after the choice even if SendChatText
        // held the text back.
        case FRAME_EVENT_QUICK_PHRASE:
            SendChatText(text);
            if (auto* list = reinterpret_cast<SceneObject*>(message.param2)) {
                list->Hide();
                list->Redraw();
            }
            break;
        case FRAME_EVENT_CLEAR_CHAT: ClearChat(); break;
        case FRAME_EVENT_ASSET_GAIN: AddAssetGainLine(record, length); break;
        default: break;  // every other code is swallowed
    }
    return 1;
}

// Going through the application means the line reaches the chat box by a later
// FRAME_EVENT_CHAT_LINE and not by this call. Only without an application is the box written to
// here, and with neither the line is dropped.
void CSubSystem::AddLine(const std::string& line) {
    if (CGameApp* app = GetGameApp()) {
        app->AddChatText(line.c_str());
    } else if (CChatBox* box = GetChatBox()) {
        box->AppendLine(line);
    }
}

// Escaping keeps characters in a user's name from being taken as tags in the line around it.
// Without an application the result is empty.
std::string CSubSystem::NameOf(int userId) {
    CGameApp* app = GetGameApp();
    return app != nullptr ? EscapeMarkup(app->GetUserName(userId)) : std::string();
}

std::string CSubSystem::TitleOf(int userId) {
    CGameApp* app = GetGameApp();
    return app != nullptr ? EscapeMarkup(app->GetUserTitle(userId)) : std::string();
}

void CSubSystem::ClearChat() {
    if (CChatBox* box = GetChatBox()) box->ClearView();
}

void CSubSystem::SaveScreenshot() {
    CGameApp* app = GetGameApp();
    if (app == nullptr) return;
    // The time is read once, so the date and time parts of the name belong to the same moment.
    const platform::CalendarTime t = platform::LocalNow();
    // The parts are packed as numbers without zero padding: month 3 and day 5 give 305, and
    // 09:07:03 gives 90703. The application's name is passed through SafeFileNameComponent because
    // it becomes part of a path.
    const std::string name = FormatText("%s_%d_%d%d_%d", SafeFileNameComponent(app->GetAppName()).c_str(),
                                        app->GetUserId(), t.year, t.month * 100 + t.day,
                                        t.hour * 10000 + t.minute * 100 + t.second);
    std::string folder = CGameApp::GetExeDir();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folder += "temp/";
    const std::string path = folder + name + ".jpg";
    // The order matters: the folder has to exist before the capture writes into it, and the last
    // test looks for the file on disk in addition to trusting the capture's result. The first
    // failure skips the rest.
    const bool isSaved = CreateDirectoryChain(folder, MissingFolder::Create) &&
                         CaptureScreen(app->GetMainWindow(), path.c_str(), kJpegQuality) &&
                         std::filesystem::is_regular_file(path);
    if (!isSaved) {
        AddLine(" <z=vm系统通知><c=255> 游戏截图保存失败\r\n");
        return;
    }
    // A link's value ends at "," or ";" and the tag at ">": such a folder is
    // shown as text instead.
    if (folder.find_first_of(",;<>#") != std::string::npos) {
        AddLine(FormatText(" <z=vm系统通知><c=255> 游戏截图已保存到%s<c=255>\r\n", EscapeMarkup(folder).c_str()));
        return;
    }
    AddLine(FormatText(" <z=vm系统通知><c=255> 游戏截图已保存到<url_text=%s,临时目录><c=255>\r\n", folder.c_str()));
}

// The address is built from the host given to SetServiceHost, so that call has to come before the
// first click. It is handed to the lobby as text; no page is opened here.
void CSubSystem::OpenComplaintPage() {
    CGameApp* app = GetGameApp();
    if (app == nullptr) return;
    const std::string address = FormatText("%s/advice.aspx?gameid=%d", serviceHost_.c_str(), app->GetGameId());
    app->SendLobbyText(address.c_str(), 1);
}

void CSubSystem::OnFaceChosen(const char* code, uintptr_t /*picker*/, int insertOnly) {
    if (code == nullptr) return;
    CInputBar* bar = GetInputBar();
    // With an input bar, a face joins a text already begun, so that it does not go out ahead of
    // it. Without one there is nowhere to insert, and the face is sent even when insertOnly is
    // set.
    if (bar != nullptr && (insertOnly != 0 || bar->HasInputText())) {
        bar->InsertText(code);
        return;
    }
    SendChatText(code);
}

// Checks run in a fixed order: cut, empty test, throttle, clear input, local command, server.
// Leaving at the throttle keeps the typed text in the input for another try, because the input is
// cleared after it.
void CSubSystem::SendChatText(const char* text) {
    CGameApp* app = GetGameApp();
    if (app == nullptr || text == nullptr) return;
    const int self = app->GetUserId();
    const bool isMember = app->IsMemberUser(self);
    // The limits count bytes, not characters: 60 bytes hold 20 Chinese characters at three bytes
    // each in UTF-8.
    const std::string buffer = CutAtCharBoundary(text, isMember ? kMemberChatLimit : kChatLimit);
    if (buffer.empty()) return;
    const bool isSpecial = app->IsSpecialUser(self);
    if (!isSpecial && app->IsOffline() == 0) {
        // The difference is unsigned, so it stays right when the tick counter wraps: a last tick
        // of 0xFFFFFF00 and a current one of 5 give 261 ms, which is still held back.
        const uint32_t now = platform::TickCountMs();
        // The first text is never held back, whatever the tick count.
        if (hasChatted_ && now - lastChatTick_ < kChatThrottleMs) return;
        // Stamped before the command check, so a text that turns out to be a local command also
        // starts the 2000 ms wait.
        lastChatTick_ = now;
        hasChatted_ = true;
    }
    if (CInputBar* bar = GetInputBar()) bar->ClearInput();
    // A nonzero answer means the text was a command and has been dealt with; it goes neither to
    // the server nor into the chat.
    if (app->HandleChatCommand(buffer.c_str()) != 0) return;
    // The text goes out unescaped. Escaping belongs to display, where the line is worded; doing it
    // here as well would escape it twice.
    if (CGameConnection* connection = app->GetConnection()) connection->SendInputChat(buffer.c_str());
    if (app->IsOffline() == 0) return;  // the server's echo shows the line
    // Reached in offline play, where no echo will come and the line has to be worded here.
    const int ownColour = Setting(*this, FRAME_PROP_OWN_NAME_COLOR);
    const std::string style = isSpecial ? kSpecialStyle : FormatText("<c=%d>", ownColour);
    const std::string line = FormatText("%s<c=%d>我说: %s%s<><>\r\n", isMember ? kMemberBadge : " ", ownColour,
                                        style.c_str(), EscapeMarkup(buffer).c_str());
    if (CChatBox* box = GetChatBox()) box->AppendLine(line);
}

// The speaker's id is at offset 0 and the text at 48, whereas AddChatSelfLine finds its text at
// 36; the two records are not interchangeable. Name and text are escaped, and the style tag is
// added after the name so that it colours just the text.
void CSubSystem::AddOtherChatLine(const uint8_t* body, size_t length) {
    const Record record(body, length, kChatRecordBytes);
    CGameApp* app = GetGameApp();
    CChatBox* box = GetChatBox();
    if (record.IsEmpty() || app == nullptr || box == nullptr) return;
    const int speaker = record.Word(0);
    const std::string head =
        FormatText("%s<c=%d>", app->IsMemberUser(speaker) ? " <m=vm会员>" : " ", Setting(*this, FRAME_PROP_OTHER_NAME_COLOR));
    const std::string style = app->IsSpecialUser(speaker) ? std::string(kSpecialStyle)
                                                          : FormatText("<c=%d>", Setting(*this, FRAME_PROP_CHAT_TEXT_COLOR));
    box->AppendLine(FormatText("%s%s说: %s%s\n", head.c_str(), NameOf(speaker).c_str(), style.c_str(),
                               EscapeMarkup(record.Text(48)).c_str()));
}

// Despite its name this words other speakers' lines too: the speaker's id decides between "我说" and
// the name. The word at offset 8 selects the form, and values other than 2 and 8 are ignored.
void CSubSystem::AddChatSelfLine(const uint8_t* body, size_t length) {
    const Record record(body, length, kChatRecordBytes);
    CGameApp* app = GetGameApp();
    CChatBox* box = GetChatBox();
    if (record.IsEmpty() || app == nullptr || box == nullptr) return;
    const int kind = record.Word(8);
    if (kind == 2) {  // a plain line the server words itself
        box->AppendLine(record.Text(36));
        return;
    }
    if (kind != 8) return;
    const int speaker = record.Word(0);
    // Kept unescaped for the empty test, and escaped below where it is shown. A speaker whose name
    // is not known gets no line.
    const std::string name = app->GetUserName(speaker);
    if (name.empty()) return;
    const char* badge = app->IsMemberUser(speaker) ? " <m=vm会员>" : " ";
    // An empty style leaves the text in the name's colour, since no new colour tag is put between
    // them.
    const char* style = app->IsSpecialUser(speaker) ? kSpecialStyle : "";
    const std::string text = EscapeMarkup(record.Text(36));
    if (speaker == app->GetUserId()) {
        box->AppendLine(FormatText("%s<c=%d>我说: %s%s", badge, Setting(*this, FRAME_PROP_OWN_NAME_COLOR), style, text.c_str()));
    } else {
        box->AppendLine(FormatText("%s<c=%d>%s说: %s%s", badge, Setting(*this, FRAME_PROP_OTHER_NAME_COLOR),
                                   EscapeMarkup(name).c_str(), style, text.c_str()));
    }
}

void CSubSystem::AddNoticeText(const char* text) {
    CChatBox* box = GetChatBox();
    if (box != nullptr && text != nullptr) box->AppendNotice(text);
}

void CSubSystem::AddMemberSkillLines(const uint8_t* body, size_t length) {
    const Record record(body, length, kNoticeRecordBytes);
    CGameApp* app = GetGameApp();
    CChatBox* box = GetChatBox();
    // Bit 0 of the first word must be set. This also covers an empty record, whose words all read
    // as 0.
    if (app == nullptr || box == nullptr || (record.Word(0) & 1) == 0) return;
    const int colour = Setting(*this, FRAME_PROP_OTHER_NAME_COLOR);
    for (int chair = 0; chair < std::min(ChairCount(), 4); ++chair) {
        // Ids and points are two parallel arrays at offsets 4 and 36, indexed by chair: chair 2
        // has its id at 12 and its points at 44.
        const int userId = record.Word(4 + 4 * static_cast<size_t>(chair));
        const int points = record.Word(36 + 4 * static_cast<size_t>(chair));
        // Chairs without a member, or with nothing given back, are passed over without ending the
        // loop.
        if (!app->IsMemberUser(userId) || points <= 0) continue;
        box->AppendLine(FormatText(" <m=vm会员><c=%d>%s<>发动<c=%d>会员积分护身符<>技能，补回<c=%d>%d<>分\r\n", colour,
                                   NameOf(userId).c_str(), colour, 255, points));
    }
}

namespace {

// True for someone playing, not looking on, in a random-seat room. The lines for such a player
// leave out the table number.
bool IsRandomSeatPlayer(CGameApp* app) { return app != nullptr && app->IsRandomSeatRoom() && app->IsLookOn() == 0; }

}  // namespace

void CSubSystem::AddPlayerEnterLine(const UserRecord* user) {
    CGameApp* app = GetGameApp();
    if (user == nullptr || app == nullptr) return;
    if (IsRandomSeatPlayer(app)) {
        AddLine(FormatText(" <c=%d>%s进入 \r\n", 255, TitleOf(user->userId).c_str()));
    } else {
        // Table numbers count from 0 inside the program, so table 0 is shown as 第1桌.
        AddLine(FormatText(" <c=%d>%s进入第%d桌 \r\n", 255, TitleOf(user->userId).c_str(), user->tableNo + 1));
    }
}

// Takes a writable record on purpose: the line needs the user id and table number, and the record
// is cleared once they have been used.
void CSubSystem::AddPlayerLeaveLine(UserRecord* user) {
    CGameApp* app = GetGameApp();
    if (user == nullptr || app == nullptr) return;
    if (IsRandomSeatPlayer(app)) {
        AddLine(FormatText(" <c=%d>%s离开 \r\n", 255, TitleOf(user->userId).c_str()));
    } else {
        AddLine(FormatText(" <c=%d>%s离开第%d桌 \r\n", 255, TitleOf(user->userId).c_str(), user->tableNo + 1));
    }
    app->ResetRoundResults();
    // Wipes the caller's own record, so it must stay last. A sender that needs the user's data
    // after this event has to copy it beforehand.
    std::memset(user, 0, sizeof *user);
}

void CSubSystem::AddLookOnEnterLine(const UserRecord* user) {
    CGameApp* app = GetGameApp();
    // Special users come and go as onlookers without a line; the leaving line makes the same test,
    // so neither half shows up alone.
    if (user == nullptr || app == nullptr || app->IsSpecialUser(user->userId)) return;
    AddLine(FormatText(" <c=%d>%s进入旁观 \r\n", kLookOnColour, TitleOf(user->userId).c_str()));
}

void CSubSystem::AddLookOnLeaveLine(const UserRecord* user) {
    CGameApp* app = GetGameApp();
    if (user == nullptr || app == nullptr || app->IsSpecialUser(user->userId)) return;
    AddLine(FormatText(" <c=%d>%s退出旁观 \r\n", kLookOnColour, TitleOf(user->userId).c_str()));
}

// Expects the application to hold the new table number already, as the number is read from there
// and not from the event.
void CSubSystem::AddSeatAssignedLine() {
    CGameApp* app = GetGameApp();
    if (app == nullptr) return;
    if (IsRandomSeatPlayer(app)) {
        AddLine(" <c=255>随机分桌成功，游戏开始\r\n");
    } else {
        AddLine(FormatText(" <c=255>您已经被随机分配到第%d桌\r\n", app->GetTableNo() + 1));
    }
    app->ResetRoundResults();
}

void CSubSystem::AddTableChangedLine() {
    CGameApp* app = GetGameApp();
    if (app == nullptr) return;
    AddLine(FormatText(" <c=255>您已经被换到第%d桌\r\n", app->GetTableNo() + 1));
    app->ResetRoundResults();
}

// The kind at offset 8 picks the wording: 1 is a withdrawal, 2 a deposit, 3 a relief payment and 4
// a reward. An unknown kind adds no line of its own but still reaches the base silver check below.
void CSubSystem::AddSilverChangeLine(const uint8_t* body, size_t length) {
    const Record record(body, length, kSilverRecordBytes);
    CGameApp* app = GetGameApp();
    if (record.IsEmpty() || app == nullptr) return;
    const int userId = record.Word(0), kind = record.Word(8), amount = record.Word(12), held = record.Word(16);
    const std::string name = NameOf(userId);
    switch (kind) {
        case 1:
            AddLine(FormatText(" <z=vm系统通知> <c=255>%s<>从保险箱中取出<c=255>%d<>两银子, 现有<c=255>%d<>两银子 \r\n",
                               name.c_str(), amount, held));
            break;
        case 2:
            AddLine(FormatText(" <z=vm系统通知> <c=255>%s<>存入<c=255>%d<>两银子到保险箱, 现有<c=255>%d<>两银子 \r\n",
                               name.c_str(), amount, held));
            break;
        case 3:
            AddLine(FormatText(" <z=vm系统通知> <c=255>%s<>领取了低保到%s, 共<c=255>%d<>两银子 \r\n", name.c_str(), "游戏",
                               amount));
            break;
        case 4:
            if (userId == app->GetUserId()) {
                AddLine(FormatText(" <z=vm系统通知> 您领取了<c=255>%d<>两银子奖励到游戏, 现有<c=255>%d<>两银子 \r\n", amount,
                                   held));
            } else {
                AddLine(FormatText(
                    " <z=vm系统通知> <c=255>%s<>领取了<c=255>%d<>两银子奖励到游戏, 现有<c=255>%d<>两银子 \r\n",
                    name.c_str(), amount, held));
            }
            break;
        default: break;
    }
    // The base silver line appears when the value is positive and differs from the game state's,
    // or when there is no state to compare with. With 500 in both, nothing is shown. A body that
    // ends before offset 24 reads as 0 here and is silent too.
    const int baseSilver = record.Word(20);
    IGameState* state = app->GetGameState();
    if (baseSilver > 0 && (state == nullptr || baseSilver != state->GetBaseSilver())) {
        AddLine(FormatText(" <z=vm系统通知> 当前基础银为<c=255>%d<>两 \r\n", baseSilver));
    }
}

// Two choices combine: the currency words the amount, and the destination decides which sentence
// it goes into. Flag 1, currency 0, amount 100, total 500 and destination 2 for the user's own
// game read 您充值成功 得到了100两银子, 现有500两银子.
void CSubSystem::AddAssetGainLine(const uint8_t* body, size_t length) {
    const Record record(body, length, kAssetRecordBytes);
    CGameApp* app = GetGameApp();
    if (record.IsEmpty() || app == nullptr) return;
    const int userId = record.Word(0), destination = record.Word(4), currency = record.Word(8);
    const int gameId = record.Word(12), total = record.Word(24), amount = record.Word(32), flags = record.Word(40);
    // The first bit wins when both are set: flags of 3 give the 充值成功 prefix.
    const char* prefix = (flags & 1) != 0 ? "充值成功 " : (flags & 2) != 0 ? "充值活动奖励成功 " : "";
    // Both wordings are prepared because the destination is looked at later: item has the amount
    // alone, for gains still to be collected, and detail adds the new total.
    std::string item, detail;
    switch (currency) {
        case 0:
            item = FormatText("银子<c=255>%d<>两", amount);
            detail = FormatText("%s得到了<c=255>%d<>两银子, 现有<c=255>%d<>两银子 \r\n", prefix, amount, total);
            break;
        case 1:
            item = FormatText("积分<c=255>%d<>", amount);
            detail = FormatText("%s得到了<c=255>%d<>积分, 现有<c=255>%d<>积分 \r\n", prefix, amount, total);
            break;
        case 2:
            item = FormatText("通宝<c=255>%d<>", amount);
            detail = FormatText("%s得到了<c=255>%d<>通宝, 现有<c=255>%d<>通宝 \r\n", prefix, amount, total);
            break;
        // An unknown currency has no wording for its amount, so a general line is shown and the
        // destination is not looked at.
        default: AddLine(" <z=vm系统通知> 充值成功 \r\n"); return;
    }
    switch (destination) {
        case 2:
            // The game is compared before the user, so a gain in another game is worded as the
            // user's own without looking at the id.
            if (gameId != app->GetGameId()) {
                AddLine(FormatText(" <z=vm系统通知> 您在其他游戏%s", detail.c_str()));
            } else if (userId == app->GetUserId()) {
                AddLine(FormatText(" <z=vm系统通知> 您%s", detail.c_str()));
            } else {
                AddLine(FormatText(" <z=vm系统通知> 玩家【%s】%s", NameOf(userId).c_str(), detail.c_str()));
            }
            break;
        case 0: AddLine(FormatText(" <z=vm系统通知> 您%s得到了%s, 请到保险箱领取 \r\n", prefix, item.c_str())); break;
        case 1: AddLine(FormatText(" <z=vm系统通知> 您%s得到了%s, 请到后备箱领取 \r\n", prefix, item.c_str())); break;
        default: break;
    }
}

namespace {

// The draw counts of a lottery line, in the order the line shows them.
struct DrawCounts {
    // Both status records and the win record carry these five counts, but at different offsets;
    // the callers put them in this order, so an initializer has to follow it exactly.
    int remaining, played, roundsPerDraw, maximum, used;
};

std::string CountsLine(int self, int noticeId, const DrawCounts& c) {
    return FormatText("myID=%d, ntfID=%d, \r\n剩余：%d, 已玩：%d, %d局一抽, 最大：%d, 已用：%d\r\n", self, noticeId,
                      c.remaining, c.played, c.roundsPerDraw, c.maximum, c.used);
}

}  // namespace

// A ready-made text at offset 40 takes precedence; the counts are worded only when it is empty or
// the body ends before it.
void CSubSystem::AddLotteryStatusLine(const uint8_t* body, size_t length) {
    const Record record(body, length, kNoticeRecordBytes);
    CGameApp* app = GetGameApp();
    if (record.IsEmpty() || app == nullptr) return;
    const std::string text = record.Text(40);
    if (!text.empty()) {
        AddLine(text);
        return;
    }
    AddLine(CountsLine(app->GetUserId(), record.Word(0),
                       {record.Word(4), record.Word(8), record.Word(12), record.Word(16), record.Word(20)}));
}

// Same result as AddLotteryStatusLine from another layout: the text is at 24, and the counts are
// stored as maximum 4, rounds per draw 8, remaining 12, played 16 and used 20.
void CSubSystem::AddLotteryStatus2Line(const uint8_t* body, size_t length) {
    const Record record(body, length, kNoticeRecordBytes);
    CGameApp* app = GetGameApp();
    if (record.IsEmpty() || app == nullptr) return;
    const std::string text = record.Text(24);
    if (!text.empty()) {
        AddLine(text);
        return;
    }
    AddLine(CountsLine(app->GetUserId(), record.Word(0),
                       {record.Word(12), record.Word(16), record.Word(8), record.Word(4), record.Word(20)}));
}

void CSubSystem::AddLotteryWinLine(const uint8_t* body, size_t length) {
    const Record record(body, length, kNoticeRecordBytes);
    if (record.IsEmpty()) return;
    const int result = record.Word(4), amount = record.Word(8);
    const std::string name = record.Text(32), code = record.Text(48);
    // Offsets follow the order of DrawCounts, not of the record: the used count sits at 16,
    // between remaining at 12 and played at 20.
    const DrawCounts c{record.Word(12), record.Word(20), record.Word(24), record.Word(28), record.Word(16)};
    // For a negative result, or a result and amount both 0, the name field is shown alone as the
    // message. A result of 0 with an amount of 5 counts as a win and goes on to the branches
    // below.
    if (result < 0 || (result == 0 && amount == 0)) {
        AddLine(FormatText(" <z=vm系统通知> %s\r\n", name.c_str()));
    } else if (code.empty()) {
        AddLine(FormatText("抽中%s%d\r\n剩余：%d, 已玩：%d, %d局一抽, 最大：%d, 已用：%d\r\n", name.c_str(), amount,
                           c.remaining, c.played, c.roundsPerDraw, c.maximum, c.used));
    } else {
        AddLine(FormatText("抽中%s, 代号%s\r\n剩余：%d, 已玩：%d, %d局一抽, 最大：%d, 已用：%d\r\n", name.c_str(),
                           code.c_str(), c.remaining, c.played, c.roundsPerDraw, c.maximum, c.used));
    }
}

void CSubSystem::AddLotteryBroadcastLine(const uint8_t* body, size_t length) {
    const Record record(body, length, kNoticeRecordBytes);
    // A broadcast is shown just when the word at offset 16 is 1; a body too short to hold it reads
    // as 0 and is dropped.
    if (record.IsEmpty() || record.Word(16) != 1) return;
    AddLine(FormatText(" <z=vm系统通知> 收到广播[抽奖]\r\n来自:%s, 信息:%s\r\n", EscapeMarkup(record.Text(20)).c_str(),
                       EscapeMarkup(record.Text(52)).c_str()));
}

void CSubSystem::AddSystemNoticeLine(const uint8_t* body, size_t length) {
    // The notice's body is its text from the first byte.
    const Record record(body, length, kNoticeRecordBytes);
    if (record.IsEmpty()) return;
    AddLine(FormatText(" <z=vm系统通知> %s\r\n", record.Text(0).c_str()));
}

void CSubSystem::AddTaskRewardFailedLine(const uint8_t* body, size_t length) {
    const Record record(body, length, kNoticeRecordBytes);
    // A nonzero word at offset 32 suppresses the line. A body shorter than 36 bytes reads as 0
    // there, so its line is shown.
    if (record.IsEmpty() || record.Word(32) != 0) return;
    AddLine(FormatText(" <z=vm系统通知> 任务领奖失败：<c=255>%s<>\r\n", record.Text(8).c_str()));
}

// The slot has already added the bar to the scene; this gives it the name FindBar searches for. A
// null bar means the slot makes none and is skipped.
void CSubSystem::AddBar(SceneObject* bar, const char* name) {
    if (bar != nullptr) bar->SetName(name);
}

// Made once and kept. The first size is a placeholder, as DrawBackdrop recreates the canvas at the
// size the layout works out.
void CSubSystem::CreateBackdrop() {
    if (backdrop_ != nullptr) return;
    backdrop_ = CreateCanvas(kBackdropSize, kBackdropSize, kColourKey);
    if (backdrop_ != nullptr) backdrop_->SetColorKey(kColourKey);
}

void CSubSystem::DrawBackdrop(int width, int height) {
    if (backdrop_ == nullptr) return;
    // An empty area cannot be drawn, so the backdrop is hidden; the Show at the end brings it back
    // once a later layout gives it room.
    if (width <= 0 || height <= 0) {
        backdrop_->Hide();
        return;
    }
    // The canvas is created again at the new size and is handed its own current text renderer, so
    // that it keeps the one it had.
    backdrop_->Create(width, height, kColourKey, backdrop_->GetTextRenderer());
    backdrop_->SetSize(width, height);
    ImageRef parts[3];
    for (int frame = 0; frame < 3; ++frame) GetImage(&parts[frame], kBackdropImage, frame);
    // Frame 0 stands for the whole image: when it is missing, nothing is drawn on the fresh
    // canvas.
    if (parts[0].descriptor != nullptr) backdrop_->DrawThreeParts(&parts[0], &parts[1], &parts[2]);
    backdrop_->Show();
}

SceneObject* CSubSystem::FindBar(const char* name) { return FindObjectByName(name); }

void CSubSystem::PlaceBar(SceneObject* bar, const Rect& rect) {
    if (bar == nullptr) return;
    if (auto* panel = dynamic_cast<PanelObject*>(bar)) {
        panel->SetRect(&rect);
        return;
    }
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    bar->SetSize(width, height);
    // MoveTo takes the centre, not the corner. Dividing by 2.0 keeps the half pixel of an odd
    // size: left 10 and width 181 give 100.5.
    bar->MoveTo(rect.left + width / 2.0, rect.top + height / 2.0);
}

// Asks the height methods again on each run, so a changed skin, setting or chair count takes
// effect at the next layout. The bands here and the subtraction in GetChatBoxHeight must list the
// same bars.
void CSubSystem::OnLayout() {
    Rect scene;
    GetRect(&scene);
    // Starts with no height at the scene's top, so that the first step begins exactly there.
    Rect band{scene.left, scene.top, scene.right, scene.top};
    // Moves the band down: its old bottom becomes the new top. Heights of 30 and 120 from 0 give 0
    // to 30, then 30 to 150. The step is taken even if the bar is missing, which keeps its room
    // free; a negative height counts as 0.
    auto next = [&](int height) {
        band.top = band.bottom;
        band.bottom = band.top + std::max(0, height);
        return band;
    };
    PlaceBar(FindBar(kOperateBarName), next(GetOperateBarHeight()));
    if (IsMatchMode()) {
        PlaceBar(FindBar(kMatchListBarName), next(GetMatchListBarHeight()));
    } else {
        PlaceBar(FindBar(kAdvertBarName), next(GetAdvertBarHeight()));
        PlaceBar(FindBar(kUserListBarName), next(GetUserListBarHeight()));
    }
    // Taken before the chat box moves the band on, so the backdrop covers the bars above the chat
    // box and not the box itself.
    const int barsBottom = band.bottom;
    if (backdrop_ != nullptr) {
        const int width = scene.right - scene.left, height = barsBottom - scene.top;
        DrawBackdrop(width, height);
        backdrop_->MoveTo(scene.left + width / 2.0, scene.top + height / 2.0);
    }
    PlaceBar(FindBar(kChatBoxName), next(GetChatBoxHeight()));
    // Measured up from the scene's bottom and not from the band, so the input bar keeps its place
    // whatever the heights above add up to.
    const Rect input{scene.left, scene.bottom - GetInputBarHeight(), scene.right, scene.bottom};
    PlaceBar(FindBar(kInputBarName), input);
}

// Frame 0 gives the height. A missing image makes 0, which folds the bar that depends on it to
// nothing.
int CSubSystem::SkinImageHeight(const char* name) {
    ImageRef image;
    GetImage(&image, name, 0);
    return image.descriptor != nullptr ? image.height : 0;
}

int CSubSystem::ChairCount() {
    CGameApp* app = GetGameApp();
    const int chairs = app != nullptr ? app->GetChairCount() : 0;
    return chairs > 0 ? chairs : kDefaultChairs;
}

// Without an application the answer is false, so the scene is then built and laid out as for
// normal play.
bool CSubSystem::IsMatchMode() {
    CGameApp* app = GetGameApp();
    return app != nullptr && app->IsMatch() != 0;
}

int CSubSystem::GetAdvertBarHeight() {
    // Small tables still get four score rows. With a tab of 20, a header of 18, rows of 16, a
    // scrollbar of 12 and three chairs this is 20 + 18 + 64 + 12 + 1 = 115.
    return GetIntSetting(FRAME_PROP_TAB_HEIGHT) + GetIntSetting(FRAME_PROP_HEADER_ROW_HEIGHT) +
           GetIntSetting(FRAME_PROP_SCORE_ROW_HEIGHT) * std::max(ChairCount(), kMinScoreRows) +
           GetIntSetting(FRAME_PROP_SCROLLBAR_HEIGHT) + 1;
}

int CSubSystem::GetOperateBarHeight() {
    // The one height that depends on the bar being there: without an operate bar no room is kept
    // for it, and the bars below move up.
    return FindBar(kOperateBarName) != nullptr ? SkinImageHeight("SystemOperateBar") : 0;
}

int CSubSystem::GetMatchListBarHeight() { return SkinImageHeight("SystemMatchListBar"); }

int CSubSystem::GetUserListBarHeight() {
    CGameApp* app = GetGameApp();
    const bool isRandomSeatPlayer = app != nullptr && app->IsRandomSeatRoom() && !app->IsLookOn();
    // A random-seat player gets two rows whatever the chair count; otherwise there is one more row
    // than chairs, so four chairs give five.
    const int rows = isRandomSeatPlayer ? 2 : ChairCount() + 1;
    return SkinImageHeight("SystemUserListBar") + rows * GetUserListRowHeight() +
           GetIntSetting(FRAME_PROP_SCROLLBAR_HEIGHT);
}

int CSubSystem::GetUserListRowHeight() { return SkinImageHeight("UserListBlock"); }

int CSubSystem::GetChatBoxHeight() {
    Rect scene;
    GetRect(&scene);
    const int height = scene.bottom - scene.top;
    // In match mode the one list bar replaces the advert and user list bars, and no spare pixel is
    // taken off.
    if (IsMatchMode()) return height - GetOperateBarHeight() - GetMatchListBarHeight() - GetInputBarHeight();
    // The chat box gets what the other bars leave, less one pixel. In a scene 600 high with bars
    // of 115, 0, 150 and 40 it is 294 high, from 265 to 559, and the input bar starts at 560. In a
    // very low scene the result can be negative, which OnLayout turns into 0.
    return height - GetAdvertBarHeight() - GetOperateBarHeight() - GetUserListBarHeight() - GetInputBarHeight() - 1;
}

int CSubSystem::GetInputBarHeight() { return SkinImageHeight("SystemInputBar"); }
