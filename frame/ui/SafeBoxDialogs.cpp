/*
 * Shows the safe box and its helper dialogs and moves silver between the game and the box through
 * the game connection. OpenSafeBox fetches the balance and shows the main dialog, whose buttons
 * open the save or take dialog in the same scene. Saving waits for a confirming message box;
 * taking first asks for a challenge and, if one comes, lets the number pad send the answer back.
 * The dialogs find each other by object name and talk in event codes, so names and codes must
 * match on both sides. After a transfer the safe box is told to fetch its balance again. The quick
 * setting only edits six presets and saves them to the user's file.
 */
#include "frame/ui/SafeBoxDialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/PostedText.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/ui/AmountBox.h"
#include "kpl/KplEndian.h"

namespace {

// How far buttons and amount boxes stand above the dialog's z. The body canvas takes half of it,
// 0.01 above the frame canvas, and so lies between the frame and the widgets.
constexpr double kAboveBody = 0.02;
constexpr uint32_t kClientFill = 0xFFFFFF;
constexpr uint32_t kPictureKey = 0xFF00FF;
constexpr int kFontSize = 12;
constexpr int kMessageSeconds = 10;
constexpr uint32_t kBoxClick = 19840330;

const char* kFace = "zxf打牌";
const char* kOpenFailed = "保险箱打开失败。";
const char* kNoAmount = "请输入银子数额。";

// The format must take a string and then an int, in that order. A result longer than 255 bytes is
// cut.
std::string Format(const char* format, const char* text, int value) {
    char line[256];
    std::snprintf(line, sizeof line, format, text, value);
    return line;
}

// Without an app this is an empty string, not null, because callers add it to a std::string or
// print it with %s.
const char* GameTitle() {
    const CGameApp* app = GetGameApp();
    return app != nullptr ? app->GetGameTitle() : "";
}

// Null while there is no app or no connection, so callers test it before each request.
CGameConnection* Connection() {
    CGameApp* app = GetGameApp();
    return app != nullptr ? app->GetConnection() : nullptr;
}

using safebox::WaitText;

// The z is given once the dialog is built: its parts follow a change of
// the dialog's z, so a z set before they exist never reaches them.
template <typename Dialog, typename Setup>
Dialog* FindOrAdd(EngineObject& scene, const char* name, double z, Setup setup) {
    // An existing dialog comes back as it is, without a second setup. Whatever differs between
    // openings (balance, challenge, amounts) must therefore be set by the caller after this call.
    if (auto* found = dynamic_cast<Dialog*>(scene.FindObjectByName(name))) return found;
    Dialog* dialog = scene.AddObject(std::make_unique<Dialog>());
    if (dialog == nullptr) return nullptr;
    dialog->SetName(name);
    // A failed setup still yields the dialog, not null, but without its z and dragging.
    if (!setup(*dialog)) return dialog;
    dialog->SetZ(z);
    dialog->SetDraggable(1);
    return dialog;
}

// The dialogs live side by side in the scene that holds the safe box: one
// made a child of another takes its z relative to that one and ends up
// beneath it.
EngineObject& DialogScene(EngineObject& object) {
    auto* scene = dynamic_cast<EngineObject*>(object.GetScene());
    return scene != nullptr ? *scene : object;
}

// MoveTo places an object's centre, so half the screen's size is the target and the dialog's own
// size does not matter.
void CentreOnScreen(EngineObject& dialog) {
    dialog.MoveTo(dialog.GetScreenWidth() / 2, dialog.GetScreenHeight() / 2);
}

}  // namespace

// ---- the shared part --------------------------------------------------------

bool CSafeBoxDialogBase::Build(const char* title, int clientWidth, int clientHeight, uint32_t closeCode) {
    // The base OnEvent hides the dialog on this code. A derived dialog needs its own case only
    // when closing has to do more, as the number pad's does; 0 never matches.
    closeCode_ = closeCode;
    ImageRef frame;
    GetImage(&frame, "系统信息框模板", 0);
    CreateWithColor(&frame, kClientFill, clientWidth, clientHeight);
    SetTitle(title);
    CanvasObject* frameCanvas = GetFrameCanvas();
    if (frameCanvas == nullptr) return false;
    // Text and pictures get a canvas of their own, so ClearBody can wipe them and a new balance
    // can be drawn without touching the frame.
    body_ = CreateCanvas(clientWidth, clientHeight, kPictureKey);
    if (body_ == nullptr) return false;
    body_->SetAlwaysOnTop();
    body_->SetFont(kFontSize, 400, "宋体");
    body_->SetTextColor(0, 1.0);
    const Rect client = GetClientRect();
    // The body's centre goes to the client area's centre, an odd size rounded up: a width of 301
    // gives an offset of 151.
    body_->MoveTo(frameCanvas->GetLeft() + client.left + (clientWidth + 1) / 2,
                  frameCanvas->GetTop() + client.top + (clientHeight + 1) / 2);
    body_->SetZ(frameCanvas->GetZ() + kAboveBody / 2);
    frameCanvas->AttachChild(body_, kWidgetBodyLinks);
    // The negative y lifts the close box out of the client area into the title strip. With
    // client.top = 30, y is -15 and the centre lands 15 px below the frame's top, halfway up the
    // strip.
    ButtonControl* close = AddButton(nullptr, closeCode, clientWidth - 10, -client.top / 2);
    if (close != nullptr) {
        ImageRef image;
        // The close box takes its own picture's size, not the buttons'.
        if (GetImage(&image, "系统信息框_关闭", 0)->descriptor != nullptr) close->SetImage(&image, 1);
    }
    return true;
}

// x and y give the button's centre, measured from the client area's top left corner. A click sends
// the code to this dialog's own OnEvent. A null label leaves the button without text, as the close
// box needs.
ButtonControl* CSafeBoxDialogBase::AddButton(const char* label, uint32_t code, int x, int y) {
    CanvasObject* frameCanvas = GetFrameCanvas();
    if (frameCanvas == nullptr) return nullptr;
    ButtonControl* button = AddObject(std::make_unique<ButtonControl>());
    if (button == nullptr) return nullptr;
    ImageRef ref;
    GetImage(&ref, "系统通知框_按钮", 0);
    const EngineMessage click(GetId(), code);
    button->Create(&ref, &click, 0, OBJ_PIXEL_HIT);
    if (label != nullptr) button->SetText(label, 0, kFontSize);
    button->SetStateSound(BTN_SOUND_ENTER, "SndTouchButton");
    button->SetStateSound(BTN_SOUND_PRESS, "SndHitButton");
    button->SetAlwaysOnTop();
    if (SceneObject* sprite = button->GetSprite(); sprite != nullptr) sprite->SetZ(GetZ() + kAboveBody);
    const Rect client = GetClientRect();
    button->MoveTo(frameCanvas->GetLeft() + client.left + x, frameCanvas->GetTop() + client.top + y);
    // The dialog may already be on screen, in which case the new button has to be shown here.
    if (IsShown()) button->Show();
    frameCanvas->AttachChild(button, kWidgetBodyLinks);
    // GetButton finds only the first four buttons. Later ones, such as most of the number pad's
    // keys, work the same but are not listed.
    if (buttonCount_ < 4) {
        buttons_[buttonCount_] = button;
        buttonCodes_[buttonCount_++] = code;
    }
    return button;
}

ButtonControl* CSafeBoxDialogBase::GetButton(uint32_t code) const {
    // The first match wins. In the safe box two buttons carry kClose, and this returns the one in
    // the title strip, since Build adds it before the labelled one.
    for (int i = 0; i < buttonCount_; ++i)
        if (buttonCodes_[i] == code) return buttons_[i];
    return nullptr;
}

template <typename Box>
Box* CSafeBoxDialogBase::AddAmountBox(int x, int y, int width, int maxLength) {
    CanvasObject* frameCanvas = GetFrameCanvas();
    if (frameCanvas == nullptr) return nullptr;
    Box* box = AddObject(std::make_unique<Box>());
    if (box == nullptr) return nullptr;
    box->SetWidth(width);
    box->SetMaxLength(maxLength);
    box->SetAlwaysOnTop();
    box->SetZ(GetZ() + kAboveBody);
    const Rect client = GetClientRect();
    // Unlike in AddButton, x and y are the box's top left corner, so half its size is added to get
    // the centre MoveTo expects.
    box->MoveTo(frameCanvas->GetLeft() + client.left + x + box->GetWidth() / 2,
                frameCanvas->GetTop() + client.top + y + box->GetHeight() / 2);
    if (IsShown()) box->Show();
    frameCanvas->AttachChild(box, kWidgetBodyLinks);
    return box;
}

// The text is recorded in bodyText_ as well, one line feed between entries, even when there is no
// canvas to draw on. ClearBody empties both together.
void CSafeBoxDialogBase::DrawLine(int x, int y, const std::string& text) {
    if (!bodyText_.empty()) bodyText_ += '\n';
    bodyText_ += text;
    if (body_ == nullptr) return;
    // A long line wraps inside the client area, its later rows under its first.
    body_->SetTextMargins(x, x);
    body_->DrawText(x, y, text);
    // The margins belong to the canvas and would otherwise shift the lines drawn after this one.
    body_->SetTextMargins(0, 0);
    body_->Redraw();
}

void CSafeBoxDialogBase::ClearBody() {
    bodyText_.clear();
    if (body_ != nullptr) body_->Clear();
}

void CSafeBoxDialogBase::Close() {
    Hide();
    Redraw();
}

// Looks the target up by name on each call, so no pointer to another dialog is kept. False means
// either that no such object exists or that its handler returned 0.
bool CSafeBoxDialogBase::SendToNamed(const char* name, uint32_t code, uintptr_t param1, uintptr_t param2) {
    SceneObject* target = FindObjectByName(name);
    if (target == nullptr) return false;
    return SendEvent(EngineMessage(target->GetId(), code, param1, param2)) != 0;
}

void CSafeBoxDialogBase::Message(const std::string& text, uint32_t okCode, const char* okTarget) {
    CGameApp* app = GetGameApp();
    if (app == nullptr) return;
    // Stays empty without a code, a target name or an object of that name, and the box then gets
    // no OK message. Only kSavePerform, which starts a transfer, brings up the confirm style.
    EngineMessage ok;
    if (okCode != 0 && okTarget != nullptr)
        if (SceneObject* target = FindObjectByName(okTarget)) ok = EngineMessage(target->GetId(), okCode);
    app->ShowMessageBox(text.c_str(), ok.IsEmpty() ? nullptr : &ok, nullptr, kMessageSeconds,
                        okCode == safebox::kSavePerform ? safebox::kConfirmStyle : safebox::kInfoStyle, kFace);
}

// A missing field and a field without text both give an empty string, which InputNumber turns into
// 0 and the OK handlers answer with a request for an amount.
std::string CSafeBoxDialogBase::InputText() const {
    if (input_ == nullptr) return {};
    const PostedText text = input_->GetPlainText();
    return text != nullptr ? std::string(text.get()) : std::string();
}

void CSafeBoxDialogBase::SetInputNumber(int value) {
    if (input_ == nullptr) return;
    input_->Clear();
    input_->AppendText(std::to_string(value));
    input_->Redraw();
}

int CSafeBoxDialogBase::OnEvent(const EngineMessage& message) {
    if (message.code == closeCode_ && closeCode_ != 0) {
        Close();
        return 1;
    }
    return NineGridFrame::OnEvent(message);
}

// ---- the safe box ------------------------------------------------------------

bool CSafeBoxDlg::Setup() {
    if (!Build("保险箱", kWidth, kHeight, safebox::kClose)) return false;
    AddButton("划拨到游戏", safebox::kOpenTake, 80, kHeight - 24);
    AddButton("存入保险箱", safebox::kOpenSave, 183, kHeight - 24);
    AddButton("关闭", safebox::kClose, 286, kHeight - 24);
    DrawBalance();
    return true;
}

// Draws the whole body anew, because the old balance is already painted on the canvas and would
// show through. A picture that cannot be loaded is left out and the text is drawn all the same.
void CSafeBoxDlg::DrawBalance() {
    ClearBody();
    ImageRef picture;
    if (GetImage(&picture, "保险箱广告", 0)->descriptor != nullptr && body_ != nullptr)
        body_->DrawImage(&picture, 10, 6, 0, 0, 0, 1.0);
    ImageRef line;
    if (GetImage(&line, "保险箱框线", 0)->descriptor != nullptr && body_ != nullptr)
        body_->DrawImage(&line, 10, 104, 0, 0, 0, 1.0);
    DrawLine(20, 110, "您在保险箱存有现银：" + std::to_string(balance_));
    DrawLine(20, 140, "您可以在游戏开始之前取出银子划拨到某个游戏，或者从游戏中划出银子存入到保险箱中，确保安全。");
}

void CSafeBoxDlg::SetBalance(int balance) {
    balance_ = balance;
    DrawBalance();
    Redraw();
}

// The names passed here are also the targets of the confirm boxes and of the number pad's answer.
// Changing one means changing it there too.
void CSafeBoxDlg::OpenMove(const char* name, bool isTake) {
    const auto setup = [isTake](CDepositDlg& d) { return d.Setup(isTake); };
    CDepositDlg* dialog = nullptr;
    if (isTake)
        dialog = FindOrAdd<CTakeDepositDlg>(DialogScene(*this), name, kTakeZ, setup);
    else
        dialog = FindOrAdd<CSaveDepositDlg>(DialogScene(*this), name, kSaveZ, setup);
    if (dialog == nullptr || dialog->GetRecent() == nullptr) return;
    // The move dialog opens over the safe box, wherever that has been dragged. Its recent amounts
    // are offered at every opening, but FillRecent adds them only to an empty list.
    dialog->MoveTo(GetX(), GetY());
    dialog->FillRecent();
    dialog->Show();
    dialog->Redraw();
}

int CSafeBoxDlg::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case safebox::kOpenTake: OpenMove("TakeDepositDlg", true); return 1;
        case safebox::kOpenSave: OpenMove("SaveDepositDlg", false); return 1;
        case safebox::kRefresh: {
            CGameConnection* connection = Connection();
            uint8_t record[32] = {};
            std::string text;
            if (connection == nullptr || !connection->SafeBoxOpen(text, record)) {
                Message(kOpenFailed, 0, nullptr);
                return 1;
            }
            // The balance is the 32-bit number at byte 4 of the record, as in OpenSafeBox. An
            // unchanged one causes no redraw.
            if (const int balance = KplLoadI32(record + 4); balance != balance_) SetBalance(balance);
            return 1;
        }
        case kBoxClick: {
            CGameApp* app = GetGameApp();
            if (app != nullptr) {
                const std::string pay = app->GetPayUrl();
                if (!pay.empty()) app->SendLobbyText(pay.c_str(), 1);
            }
            // The click goes on to the base class whether or not there was a pay address to send.
            return CSafeBoxDialogBase::OnEvent(message);
        }
        default: return CSafeBoxDialogBase::OnEvent(message);
    }
}

// The wait text lasts as long as this object. Callers put it in a block of its own around the
// request, so it is gone before a message box or another dialog comes up.
safebox::WaitText::WaitText(const char* text) {
    if (CGameApp* app = GetGameApp()) app->ShowWaitText(text, 1);
}

safebox::WaitText::~WaitText() {
    if (CGameApp* app = GetGameApp()) app->ShowWaitText(nullptr, 0);
}

// The server is asked first, so a refused opening creates no dialog and returns null. On success
// an existing dialog is reused, given the new balance and centred again.
CSafeBoxDlg* OpenSafeBox(EngineObject& scene) {
    CGameApp* app = GetGameApp();
    CGameConnection* connection = Connection();
    uint8_t record[32] = {};
    std::string text;
    bool isOpen = false;
    if (connection != nullptr) {
        WaitText wait("正在打开保险箱，请稍等......");
        isOpen = connection->SafeBoxOpen(text, record);
    }
    if (!isOpen) {
        // There may be no dialog yet whose Message could be used, so the app's box is called
        // directly.
        if (app != nullptr) app->ShowMessageBox(kOpenFailed, nullptr, nullptr, kMessageSeconds, safebox::kInfoStyle, kFace);
        return nullptr;
    }
    CSafeBoxDlg* dialog = FindOrAdd<CSafeBoxDlg>(scene, "SafeBoxDlg", CSafeBoxDlg::kZ, std::mem_fn(&CSafeBoxDlg::Setup));
    if (dialog == nullptr) return nullptr;
    dialog->SetBalance(KplLoadI32(record + 4));
    CentreOnScreen(*dialog);
    dialog->Show();
    dialog->Redraw();
    dialog->PlaySound("snd_msg", 0, nullptr);
    return dialog;
}

// ---- save and take -------------------------------------------------------------

bool CDepositDlg::Setup(bool isTake) {
    isTake_ = isTake;
    const int width = isTake ? CTakeDepositDlg::kWidth : CSaveDepositDlg::kWidth;
    const int height = isTake ? CTakeDepositDlg::kHeight : CSaveDepositDlg::kHeight;
    if (!Build(isTake ? "划拨到游戏" : "存入保险箱", width, height, isTake ? safebox::kTakeClose : safebox::kSaveClose))
        return false;
    CGameApp* app = GetGameApp();
    // Created only once Build has succeeded: OpenMove takes a missing list as the sign that the
    // dialog cannot be shown.
    recent_ = std::make_unique<RecentAmounts>(app != nullptr ? app->GetAppIniPath() : std::string(),
                                              isTake ? "Take" : "Save");
    if (isTake) {
        DrawLine(20, 40, "从保险箱中取出");
        DrawLine(200, 70, "两");
        DrawLine(20, 100, std::string("到") + GameTitle());
    } else {
        DrawLine(20, 40, std::string("从") + GameTitle() + "划出");
        DrawLine(200, 70, "两存入保险箱");
    }
    // Eight characters allow 99999999 at most, which keeps a typed amount within the range of int.
    combo_ = AddAmountBox<CRecentValueCombo>(20, 63, 170, 8);
    // The edit field is part of the combo and is reached through it, so input_ must not outlive
    // combo_.
    input_ = combo_ != nullptr ? combo_->GetEdit() : nullptr;
    AddButton("确定", isTake ? safebox::kTakeOk : safebox::kSaveOk, 80, height - 24);
    AddButton("取消", isTake ? safebox::kTakeClose : safebox::kSaveClose, 180, height - 24);
    return true;
}

void CDepositDlg::FillRecent() {
    // The drop-down keeps what it was given: only its first opening fills it.
    if (recent_ == nullptr || combo_ == nullptr || !combo_->GetRecent().Values().empty()) return;
    for (const int amount : recent_->Values()) combo_->AddRecentValue(std::to_string(amount));
}

// Add refuses an amount that is already listed, and then the drop-down is left alone too, so that
// neither list gains a duplicate.
void CDepositDlg::RememberAmount() {
    if (recent_ != nullptr && recent_->Add(amount_) && combo_ != nullptr) combo_->AddRecentValue(std::to_string(amount_));
}

// Reads the leading number only: "12a" gives 12, while an empty field or plain letters give 0,
// which callers treat as no amount.
int CDepositDlg::InputNumber() const { return std::atoi(InputText().c_str()); }

int CSaveDepositDlg::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case safebox::kSaveOk:
            // Kept in the member because the transfer runs later, in the kSavePerform event that
            // carries no amount.
            amount_ = InputNumber();
            if (amount_ <= 0) {
                Message(kNoAmount, 0, nullptr);
                return 1;
            }
            Message(Format("确定要从【%s】划出【%d两】银子到保险箱?", GameTitle(), amount_), safebox::kSavePerform,
                    "SaveDepositDlg");
            // Close only hides the dialog. It has to stay in the scene, since the confirm box
            // addresses its OK message to it.
            Close();
            return 1;
        case safebox::kSavePerform: Perform(); return 1;
        case safebox::kCloseSafeBox: SendToNamed("SafeBoxDlg", safebox::kClose); return 1;
        default: return CDepositDlg::OnEvent(message);
    }
}

void CSaveDepositDlg::Perform() {
    CGameConnection* connection = Connection();
    // The amount is tested again because this runs from an event of its own, apart from the check
    // in kSaveOk.
    if (connection == nullptr || amount_ <= 0) return;
    std::string text;
    int result = 0;
    bool isSaved = false;
    {
        WaitText wait("正在存银子，请您稍候......");
        isSaved = connection->SafeBoxSave(text, amount_, result);
    }
    if (!isSaved) {
        // After 60092 the amount is what may still be moved.
        if (result == 60092) SetInputNumber(amount_);
        Message(text, 0, nullptr);
        return;
    }
    SendToNamed("SafeBoxDlg", safebox::kRefresh);
    RememberAmount();
    // OK on this box sends kCloseSafeBox to this dialog, which passes kClose on to the safe box.
    // Acknowledging the success thus closes the safe box as well.
    Message("银子已经存入保险箱！", safebox::kCloseSafeBox, "SaveDepositDlg");
}

int CTakeDepositDlg::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case safebox::kTakeOk: QueryKey(); return 1;
        // A nonzero param2 says that param1 holds an answer, as the number pad sends it. Otherwise
        // the take goes ahead with answer 0.
        case safebox::kTakePerform: Perform(message.param2 != 0 ? static_cast<int>(message.param1) : 0); return 1;
        case safebox::kCloseSafeBox: SendToNamed("SafeBoxDlg", safebox::kClose); return 1;
        default: return CDepositDlg::OnEvent(message);
    }
}

// Three ways out: a challenge opens the number pad and the take waits for its answer; kNoPassword
// takes the amount at once with answer 0; other failures show the server's text and leave this
// dialog open for another try.
void CTakeDepositDlg::QueryKey() {
    amount_ = InputNumber();
    if (amount_ <= 0) {
        Message(kNoAmount, 0, nullptr);
        return;
    }
    CGameConnection* connection = Connection();
    if (connection == nullptr) return;
    uint8_t record[24] = {};
    std::string text;
    int result = 0;
    bool isAsked = false;
    {
        WaitText wait("正在查询保护密码，请稍等......");
        isAsked = connection->SafeBoxQueryKey(text, record, result);
    }
    if (isAsked) {
        // The challenge is the 32-bit number at byte 4 of the record. Mode 0 makes the pad send
        // its answer to the take dialog, where amount_ still holds the sum asked for.
        OpenKeyPad(DialogScene(*this), KplLoadI32(record + 4), 0);
        Close();
    } else if (result == kNoPassword) {
        Perform(0);
        Close();
    } else {
        Message(text, 0, nullptr);
    }
}

void CTakeDepositDlg::Perform(int answer) {
    CGameConnection* connection = Connection();
    if (connection == nullptr || amount_ <= 0) return;
    std::string text;
    bool isTaken = false;
    {
        WaitText wait("正在取银子，请您稍等......");
        isTaken = connection->SafeBoxTake(text, amount_, answer);
    }
    if (!isTaken) {
        Message(text, 0, nullptr);
        return;
    }
    RememberAmount();
    SendToNamed("SafeBoxDlg", safebox::kRefresh);
    char line[256];
    std::snprintf(line, sizeof line, "银子已经成功划入 %s", GameTitle());
    Message(line, safebox::kCloseSafeBox, "TakeDepositDlg");
}

// ---- the number pad --------------------------------------------------------------

bool CNumKeyPadDlg::Setup() {
    if (!Build("请输入保护密码", kWidth, kHeight, safebox::kPadClose)) return false;
    // Three rows of three keys, then the last key, the delete key and OK.
    for (int position = 0; position < SafeBoxPad::kKeys; ++position) {
        // Position 4 gives column 1, row 1 and so x 95, y 75. Position 9 starts the fourth row at
        // x 35, y 135, left of the delete key at 95 and OK at 155.
        const int column = position < 9 ? position % 3 : 0, row = position < 9 ? position / 3 : 3;
        const std::string label = std::to_string(pad_.KeyDigit(position));
        if (ButtonControl* key = AddButton(label.c_str(), safebox::kPadKey, 35 + column * 60, 45 + row * 30)) {
            // The keys share one code, so each message is replaced by one that also carries the
            // key's position. PressKey expects that position, not the digit on the label.
            const EngineMessage click(GetId(), safebox::kPadKey, static_cast<uintptr_t>(position));
            key->SetClickMessage(click);
        }
    }
    AddButton("←", safebox::kPadDelete, 95, 135);
    AddButton("确定", safebox::kPadOk, 155, 135);
    // The display takes no keyboard: only the pad's keys fill it.
    displayBox_ = AddAmountBox<CInputBoxBlock>(20, 8, 150, SafeBoxPad::kMaxDigits);
    if (displayBox_ != nullptr) displayBox_->SetEditFlags(displayBox_->GetEditFlags() & ~7u);
    ShowDisplay();
    return true;
}

// The pad object is reused between openings, so digits left from the last one are cleared along
// with setting the new challenge and mode.
void CNumKeyPadDlg::Start(int32_t challenge, int mode) {
    challenge_ = challenge;
    mode_ = mode;
    pad_.Clear();
    ShowDisplay();
}

// The box does not follow pad_ by itself; this must be called after each change to the digits.
void CNumKeyPadDlg::ShowDisplay() {
    display_ = pad_.Display();
    if (displayBox_ == nullptr) return;
    displayBox_->Clear();
    displayBox_->SetText(display_);
}

// An error leaves the pad open with its challenge, so the user can try again. The answer passes
// through uint32_t to avoid sign extension in a 64-bit parameter: -5 travels as 4294967291, and
// the take dialog's cast to int makes it -5 again.
void CNumKeyPadDlg::Confirm() {
    std::string error;
    const std::optional<int32_t> answer = pad_.Answer(challenge_, error);
    if (!answer) {
        Message(error, 0, nullptr);
        return;
    }
    // The answer travels in the message alone; nothing here keeps it.
    if (mode_ == 0)
        SendToNamed("TakeDepositDlg", safebox::kTakePerform, static_cast<uintptr_t>(static_cast<uint32_t>(*answer)), 1);
    else
        SendToNamed("InputBar", safebox::kInputBarAnswer, static_cast<uintptr_t>(static_cast<uint32_t>(*answer)));
    challenge_ = 0;
    ShowDisplay();
    Close();
}

int CNumKeyPadDlg::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case safebox::kPadKey:
            if (pad_.PressKey(static_cast<int>(message.param1))) ShowDisplay();
            return 1;
        case safebox::kPadDelete: pad_.DeleteLast(); ShowDisplay(); return 1;
        case safebox::kPadOk: Confirm(); return 1;
        case safebox::kPadClose:
            // Cancelling wipes the digits before hiding and sends nothing, so the pending take is
            // simply not carried out.
            pad_.Clear();
            ShowDisplay();
            Close();
            return 1;
        default: return CSafeBoxDialogBase::OnEvent(message);
    }
}

CNumKeyPadDlg* OpenKeyPad(EngineObject& scene, int32_t challenge, int mode) {
    CNumKeyPadDlg* pad = FindOrAdd<CNumKeyPadDlg>(scene, "NumKeyPadDlg", CNumKeyPadDlg::kZ, std::mem_fn(&CNumKeyPadDlg::Setup));
    if (pad == nullptr) return nullptr;
    pad->Start(challenge, mode);
    CentreOnScreen(*pad);
    pad->Show();
    pad->Redraw();
    return pad;
}

// ---- the quick setting ----------------------------------------------------------

bool CSetDepositDlg::Setup() {
    if (!Build("快速设银", kWidth, kHeight, safebox::kQuickClose)) return false;
    DrawLine(10, 10, "你可以直接把游戏当前银子设置为下面六个设定值中的一个。");
    for (size_t row = 0; row < rows_.size(); ++row) {
        // Rows stand 25 px apart, from y = 50 for the first to y = 175 for the sixth.
        const int y = 50 + static_cast<int>(row) * 25;
        DrawLine(40, y + 3, std::to_string(row + 1) + ".");
        DrawLine(160, y + 3, "两");
        CInputBoxBlock* block = AddAmountBox<CInputBoxBlock>(62, y - 3, 90, 8);
        rows_[row] = block != nullptr ? block->GetEdit() : nullptr;
    }
    AddButton("确定", safebox::kQuickOk, 80, kHeight - 24);
    AddButton("取消", safebox::kQuickClose, 180, kHeight - 24);
    return true;
}

void CSetDepositDlg::SetAmounts(const std::array<int, 6>& amounts) {
    amounts_ = amounts;
    for (size_t row = 0; row < rows_.size(); ++row) {
        // A row whose box could not be made is skipped here and in OnEvent, so its amount passes
        // through unchanged and is written back as it came.
        if (rows_[row] == nullptr) continue;
        rows_[row]->Clear();
        rows_[row]->AppendText(std::to_string(amounts_[row]));
        rows_[row]->Redraw();
    }
}

int CSetDepositDlg::OnEvent(const EngineMessage& message) {
    if (message.code != safebox::kQuickOk) return CSafeBoxDialogBase::OnEvent(message);
    for (size_t row = 0; row < rows_.size(); ++row) {
        if (rows_[row] == nullptr) continue;
        const PostedText text = rows_[row]->GetPlainText();
        // Fields without a leading number count as 0.
        amounts_[row] = text != nullptr ? std::atoi(text.get()) : 0;
    }
    const CGameApp* app = GetGameApp();
    if (app != nullptr) (void)WriteQuickAmounts(app->GetUserId(), amounts_);
    Close();
    return 1;
}

CSetDepositDlg* OpenQuickSetting(EngineObject& scene, const std::array<int, 6>& amounts) {
    CSetDepositDlg* dialog =
        FindOrAdd<CSetDepositDlg>(scene, "SetDepositDlg", CSetDepositDlg::kZ, std::mem_fn(&CSetDepositDlg::Setup));
    if (dialog == nullptr) return nullptr;
    // Refilled on every opening, so that edits left behind by a cancelled one do not reappear.
    dialog->SetAmounts(amounts);
    CentreOnScreen(*dialog);
    dialog->Show();
    dialog->Redraw();
    return dialog;
}
