// The input bar's quick silver menu: six preset amounts, the quick setting
// and the safe box, above the safe-box button. Choosing an amount moves the
// difference between the own silver at the table and that amount into or
// out of the safe box.
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <memory>
#include <string>

#include "engine/EngineMessage.h"
#include "engine/SceneObject.h"
#include "engine/controls/ButtonControl.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/ui/InputBar.h"
#include "frame/ui/SafeBoxAmounts.h"
#include "frame/ui/SafeBoxDialogs.h"
#include "frame/ui/SubSystem.h"
#include "frame/ui/UserPopupMenu.h"
#include "kpl/KplEndian.h"
#include "platform/Profile.h"

namespace {

constexpr int kMessageSeconds = 10;
constexpr const char* kMessageFace = "zxf打牌";
constexpr double kMenuAboveBar = 100;
constexpr int kSceneMargin = 50;
constexpr uint32_t kMenuBackground = 0xBEDCD2;
constexpr uint32_t kMenuBorder = 0xA503C;
constexpr uint32_t kItemHover = 0x55C8E1;
constexpr uint32_t kItemPressed = 0x6000;
constexpr uint32_t kSeparatorUpper = 0xAFC8BE;
constexpr uint32_t kSeparatorLower = 0xC8E6DC;
constexpr size_t kAmountItems = 6;
// Menu positions right after the six amounts. They count items only, so the separators between
// entries don't shift them.
constexpr size_t kQuickSettingItem = 6;
constexpr size_t kSafeBoxItem = 7;
// The query result that lets SetSilverTo take silver at once, with no key pad.
constexpr int kNoPassword = CTakeDepositDlg::kNoPassword;
constexpr int kAmountTextLength = 31;

// The buffer fits even the longest int, 11 characters with its sign, plus the unit.
std::string AmountText(int amount) {
    char text[32];
    std::snprintf(text, sizeof text, "%d 两", amount);
    return text;
}

// The format must take a number, a string and a number, in that order. Going from 500 to 200,
// moved is 300 and now is 200. A text over 255 bytes is cut, not overrun.
std::string MovedText(const char* format, int moved, const char* title, int now) {
    char text[256];
    std::snprintf(text, sizeof text, format, moved, title, now);
    return text;
}

using safebox::WaitText;

}  // namespace

int CInputBar::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case INPUTBAR_EVENT_KEYPAD_ANSWER:
            // Only the pad this bar opened answers here; a take runs once per answer.
            if (pendingTarget_ > 0) {
                // Narrowing to 32 bits first and reading them as signed afterwards restores a
                // negative answer: 0xFFFFFFFF becomes -1.
                keyPadAnswer_ = static_cast<int32_t>(static_cast<uint32_t>(message.param1));
                // The target is cleared before the take starts, so another answer delivered
                // meanwhile finds 0 and is dropped.
                const int target = pendingTarget_;
                pendingTarget_ = 0;
                TakeSilver(target, GetKeyPadAnswer());
            }
            return 1;
        case INPUTBAR_EVENT_OPEN_SAFEBOX:
            OpenSafeBox();
            ShowSilverMenu(0);
            return 1;
        case INPUTBAR_EVENT_QUICK_SETTING:
            ShowSetDeposit();
            ShowSilverMenu(0);
            return 1;
        case INPUTBAR_EVENT_AMOUNT:
            if (message.param1 < kAmountItems) {
                // The index is kept as well as used, because TakeSilver falls back to this preset
                // when it is called with target 0.
                chosenAmount_ = static_cast<int>(message.param1);
                SetSilverTo(fixedAmounts_[message.param1]);
            }
            ShowSilverMenu(0);
            return 1;
        case INPUTBAR_EVENT_SET_SILVER: SetSilverTo(static_cast<int32_t>(static_cast<uint32_t>(message.param1))); return 1;
        case INPUTBAR_EVENT_MENU_FOCUS_LOST: {
            // A press on the safe-box button itself closes the menu through the button.
            InputState input;
            GetInputState(&input);
            SceneObject* button = FindObjectByName(kSilverButtonName);
            // Unlatching on a press over the button would make ShowSilverMenu see a closed menu
            // and open it again. So the latch is released here only for a press elsewhere, or when
            // there is no button.
            if (button == nullptr || !button->HitTest(input.x, input.y)) SetSilverButtonLatched(false);
            return 1;
        }
        default: return PanelObject::OnEvent(message);
    }
}

// Dialogs open in the scene. The bar itself stands in while it has none, so callers can rely on a
// valid reference.
EngineObject& CInputBar::DialogScene() {
    auto* scene = dynamic_cast<EngineObject*>(GetScene());
    return scene != nullptr ? *scene : *this;
}

// Without an application or a chair inside the slot range the answer is 0, so to SetSilverTo a
// positive target then looks like a withdrawal.
int CInputBar::OwnSilver() {
    const CGameApp* app = GetGameApp();
    if (app == nullptr) return 0;
    const int chair = app->GetChairNo();
    return chair >= 0 && chair < CGameApp::kChairSlots ? app->GetChairUser(chair).silver : 0;
}

void CInputBar::SetSilverButtonLatched(bool latched) {
    if (auto* button = dynamic_cast<ButtonControl*>(FindObjectByName(kSilverButtonName)))
        button->SetLatched(latched ? 1 : 0);
}

void CInputBar::ShowSilverMessage(const std::string& text) {
    if (CGameApp* app = GetGameApp())
        app->ShowMessageBox(text.c_str(), nullptr, nullptr, kMessageSeconds, safebox::kInfoStyle, kMessageFace);
}

// All six texts are read before fixedAmounts_ is touched, under the keys Fix0 to Fix5 of the
// user's own file. Without an application the present amounts stay.
void CInputBar::LoadFixedAmounts() {
    const CGameApp* app = GetGameApp();
    if (app == nullptr) return;
    const std::string file = QuickAmountsFile(app->GetUserId());
    std::array<std::string, kAmountItems> texts;
    for (size_t i = 0; i < kAmountItems; ++i) {
        const std::string key = "Fix" + std::to_string(i);
        texts[i] = platform::GetPrivateProfileString("FIXDEPOSIT", key.c_str(), "", file).substr(0, kAmountTextLength);
    }
    // A file without the last preset is an old or partial one: its first
    // five alone would make a menu that mixes two settings.
    if (texts[kAmountItems - 1].empty()) {
        fixedAmounts_ = kDefaultQuickAmounts;
        return;
    }
    // atoi turns a text that doesn't start with a number into 0, so a damaged entry among the
    // first five shows as 0 and doesn't bring back the defaults.
    for (size_t i = 0; i < kAmountItems; ++i) fixedAmounts_[i] = std::atoi(texts[i].c_str());
}

// Builds the menu once; later calls return at once, and LayoutSilverMenu brings the texts up to
// date instead. The menu joins the scene, or the bar when there is no scene yet, and stays hidden
// until ShowSilverMenu places it.
void CInputBar::CreateSilverMenu(int width, int itemHeight) {
    if (silverMenu_ != nullptr) return;
    SceneObject* scene = GetScene() != nullptr ? GetScene() : this;
    silverMenu_ = scene->AddObject(std::make_unique<CUserPopupMenu>());
    if (silverMenu_ == nullptr) return;
    silverMenu_->Create(width + 2, itemHeight, 12, kMenuBackground);
    silverMenu_->SetEventReceiver(1);
    silverMenu_->SetZ(GetZ() + kMenuAboveBar);
    for (size_t i = 0; i < kAmountItems; ++i) {
        // The click carries the preset's index, not its amount. OnEvent looks the amount up at the
        // time of the click, so changed presets work without rebuilding the items.
        const EngineMessage click(GetId(), INPUTBAR_EVENT_AMOUNT, i);
        silverMenu_->AddItem(AmountText(fixedAmounts_[i]).c_str(), &click, 0, 0, false);
        silverMenu_->AddSeparator();
    }
    const EngineMessage quick(GetId(), INPUTBAR_EVENT_QUICK_SETTING);
    silverMenu_->AddItem("快速设银", &quick, 0, 0, false);
    silverMenu_->AddSeparator();
    const EngineMessage safeBox(GetId(), INPUTBAR_EVENT_OPEN_SAFEBOX);
    silverMenu_->AddItem("保 险 箱", &safeBox, 0, 0, false);
    silverMenu_->SetBorder(kMenuBorder);
    silverMenu_->SetItemColors(kMenuBackground, kItemHover, kItemPressed);
    silverMenu_->CenterTexts();
    silverMenu_->SetSeparatorColors(kSeparatorUpper, kSeparatorLower);
    silverMenu_->SetSeparatorInset(1);
    // The focus loss comes back to the bar as an event, which is how a press elsewhere releases
    // the button's latch.
    silverMenu_->BindEvent(EVT_FOCUS_LOST, GetId(), INPUTBAR_EVENT_MENU_FOCUS_LOST);
    const std::pair<size_t, const char*> icons[] = {{kQuickSettingItem, "快速设银图标"}, {kSafeBoxItem, "保险箱图标"}};
    for (const auto& [index, name] : icons) {
        ImageRef icon;
        CUserMenuItem* item = silverMenu_->GetItem(index);
        // An icon whose image can't be found is left out and the entry keeps its text alone.
        if (item != nullptr && GetImage(&icon, name, 0)->descriptor != nullptr) item->SetIcon(icon);
    }
    silverMenu_->Layout();
    silverMenu_->Hide();
}

// Writes the current fixedAmounts_ into the existing items, so it has to run after the presets
// change. For a player who isn't a silver-room player the amounts are disabled too; the quick
// setting and safe-box entries are not touched.
void CInputBar::LayoutSilverMenu() {
    if (silverMenu_ == nullptr) return;
    CGameApp* app = GetGameApp();
    const bool isSilverPlayer = app != nullptr && app->IsSilverRoomPlayer();
    for (size_t i = 0; i < kAmountItems; ++i) {
        CUserMenuItem* item = silverMenu_->GetItem(i);
        if (item == nullptr) continue;
        item->SetText(AmountText(fixedAmounts_[i]).c_str());
        if (!isSilverPlayer) {
            item->Draw(0);
            item->SetEnabled(0);
        }
    }
    silverMenu_->CenterTexts();
}

// Zero hides the menu and leaves the button's latch alone. Nonzero works as a toggle: a latched
// button means the menu is open, so the call closes it; otherwise it latches the button, moves the
// focus to the menu and places it.
void CInputBar::ShowSilverMenu(int show) {
    if (silverMenu_ == nullptr) return;
    if (show == 0) {
        silverMenu_->Hide();
        silverMenu_->Redraw();
        return;
    }
    auto* button = dynamic_cast<ButtonControl*>(FindObjectByName(kSilverButtonName));
    if (button != nullptr && button->IsLatched() != 0) {
        SetSilverButtonLatched(false);
        SetFocus(0);
        silverMenu_->Hide();
        silverMenu_->Redraw();
        return;
    }
    SetSilverButtonLatched(true);
    SetFocus(silverMenu_->GetId());
    auto* side = dynamic_cast<CSubSystem*>(FindObjectByName("SubSystem"));
    Rect r{};
    if (side != nullptr) side->GetRect(&r);
    const int barHeight = side != nullptr ? side->GetInputBarHeight() : 0;
    // MoveTo takes the menu's centre, hence the halves. With a panel right edge of 1000 and a menu
    // 120 wide the centre is 890, so the menu ends at 950, the margin short of the edge.
    // Vertically its bottom rests on the top of the input bar.
    silverMenu_->MoveTo(r.right - silverMenu_->GetWidth() / 2 - kSceneMargin,
                        r.bottom - barHeight - silverMenu_->GetHeight() / 2);
    silverMenu_->Show();
    silverMenu_->Redraw();
}

// The global qualifier is needed because this method's name hides the free function.
void CInputBar::OpenSafeBox() {
    ::OpenSafeBox(DialogScene());
}

void CInputBar::ShowSetDeposit() {
    OpenQuickSetting(DialogScene(), fixedAmounts_);
}

void CInputBar::ShowKeyPad(int show, int32_t challenge, int option) {
    if (show == 0) {
        if (SceneObject* pad = FindObjectByName("NumKeyPadDlg")) {
            pad->Hide();
            pad->Redraw();
        }
        return;
    }
    // Once a pad has opened the flag stays set, even if a later opening fails. Hiding the pad
    // doesn't clear it either.
    hasKeyPad_ = OpenKeyPad(DialogScene(), challenge, option) != nullptr || hasKeyPad_;
}

int CInputBar::GetKeyPadAnswer() { return hasKeyPad_ ? keyPadAnswer_ : 0; }

// Compares the target with the own silver and picks a path: equal only shows a message, lower
// saves the difference, higher takes it. A save needs no password, but a take first asks the
// server about one. Without a connection only the equal case does anything.
void CInputBar::SetSilverTo(int target) {
    CGameApp* app = GetGameApp();
    CGameConnection* connection = app != nullptr ? app->GetConnection() : nullptr;
    if (app == nullptr) return;
    const int own = OwnSilver();
    if (target == own) {
        ShowSilverMessage("当前银子等于设定值。");
    } else if (connection != nullptr && target < own) {
        std::string text;
        // With 5000 at the table and a target of 2000, 3000 goes into the safe box.
        int amount = own - target;
        int result = 0;
        bool isSaved = false;
        {
            // The inner block ends the wait text's life before the result message is shown.
            WaitText wait("正在存银子，请您稍候......");
            isSaved = connection->SafeBoxSave(text, amount, result);
        }
        ShowSilverMessage(isSaved ? MovedText("设定成功。\r\n\r\n(已经存入保险箱 %d 两，%s当前有银子 %d 两)", own - target,
                                              app->GetGameTitle(), target)
                                  : text);
    } else if (connection != nullptr) {
        std::string text;
        uint8_t record[24] = {};
        int result = 0;
        bool isAsked = false;
        {
            WaitText wait("正在查询保护密码，请稍等......");
            isAsked = connection->SafeBoxQueryKey(text, record, result);
        }
        if (isAsked) {
            // The target is stored before the pad opens, so the answer event finds it. The method
            // then returns, and the take happens later in OnEvent. The signed 32-bit value at
            // offset 4 of the record goes to the pad as its challenge.
            pendingTarget_ = target;
            ShowKeyPad(1, KplLoadI32(record + 4), 1);
        } else if (result == kNoPassword) {
            // No password is set, so there is nothing to wait for and the answer is 0.
            TakeSilver(target, 0);
        } else {
            ShowSilverMessage(text);
        }
    }
    // Runs after each of the branches, so a safe-box dialog that is on screen is told to refresh
    // even when nothing moved.
    if (SceneObject* box = FindObjectByName("SafeBoxDlg"); box != nullptr && box->IsShown())
        box->OnEvent(EngineMessage(box->GetId(), safebox::kRefresh));
}

// Runs either straight from SetSilverTo or from the key pad's answer event, and takes only the
// difference up to the target.
void CInputBar::TakeSilver(int target, int answer) {
    CGameApp* app = GetGameApp();
    CGameConnection* connection = app != nullptr ? app->GetConnection() : nullptr;
    if (connection == nullptr) return;
    // The modulo keeps the index within the six presets whatever chosenAmount_ holds, a negative
    // value included.
    if (target == 0) target = fixedAmounts_[static_cast<size_t>(chosenAmount_) % kAmountItems];
    // The own silver is read again because it may have changed while the pad was open. From 200 to
    // a target of 1000 it takes 800; if the player already has 1000 or more, it ends without a
    // message.
    const int own = OwnSilver();
    if (target <= own) return;
    std::string text;
    bool isTaken = false;
    {
        WaitText wait("正在取银子，请您稍等......");
        isTaken = connection->SafeBoxTake(text, target - own, answer);
    }
    ShowSilverMessage(isTaken ? MovedText("设定成功。\r\n\r\n(已经从保险箱中取出 %d 两，%s当前有银子 %d 两)", target - own,
                                          app->GetGameTitle(), target)
                              : text);
}
