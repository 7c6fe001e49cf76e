/*
 * Runs the on-screen side of a match: waiting, countdown, signing up and giving up, round banners
 * and the final result dialog. The methods share one MatchPanelState, which CreateMatchPanel
 * builds once and which must exist before LayoutMatchPanel runs. Button clicks, timers and queued
 * records come back as FRAME_CMD_ messages to OnMatchEvent, which talks to the connection or calls
 * the method that changes the picture. Match-over and result records pass through a message queue
 * first, so the end picture and the dialog follow one another instead of colliding. Parts may be
 * null when creation failed or the match had already started, hence the null checks throughout.
 */
#include "frame/ui/MatchPanel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/MessageQueueObject.h"
#include "engine/controls/NumberDisplay.h"
#include "engine/controls/RichTextBox.h"
#include "engine/controls/SpriteFontText.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/TextFormat.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/SubSystem.h"
#include "platform/Window.h"

namespace {

// Sprite-font texts: one 40 x 42 cell a glyph, centred on their anchor.
constexpr int kGlyphCellWidth = 40;
constexpr int kGlyphHeight = 42;
// Shared by the sprite-font texts and the result dialog's rank digits, so a change affects both.
constexpr uint32_t kGlyphTextFlags = 0x12;
constexpr const char* kDigits = "0123456789";
// Holds each non-digit character the countdown lines use; MakeGlyphText loads the digits from a
// picture of their own. New wording in MatchCountdownText needs its characters here and in the
// picture.
constexpr const char* kCountdownGlyphs = "比赛倒计时:天时分秒小";
// Starts with the whole of kCountdownGlyphs, since both lists load from the same picture; a change
// to the common part belongs in both.
constexpr const char* kFeeGlyphs = "比赛倒计时:天时分秒小报名费银两通宝";
constexpr const char* kRoundGlyphs = "定局淘汰第轮";
constexpr const char* kTablesLeftGlyphs = "还有桌游戏中前名晋级，";
// The fee text follows the sign-up button: moves, z, showing and hiding.
constexpr uint32_t kFeeLinkFlags = 0x180A3;

// The z values stack the end-of-match layers: dimmer at 50000, match picture at 52000, dialog at
// 60000, its texts at 60000.01 and its buttons at 60000.02. Keep that order, or the dimmer covers
// what it should set off.
constexpr double kMatchPictureZ = 52000;
constexpr double kDimmerZ = 50000;
constexpr double kDimmerAlpha = 0.7;
constexpr uint32_t kDimmerKey = 0xFF00FF;
constexpr double kResultDialogZ = 60000;
constexpr double kDialogPartAbove = 0.02;
constexpr double kPrizeTextAbove = 0.01;
constexpr uint32_t kRoundBannerMs = 2000;
// Long enough after the round banner that the request may no longer be wanted; OnMatchEvent checks
// the game state again when it fires.
constexpr uint32_t kTableRequestDelayMs = 15000;
constexpr uint32_t kCountdownPeriodMs = 1000;
constexpr int kLastMinute = 60;

constexpr COLORREF kWelcomeColour = 527845;
// A COLORREF has red in its low byte, so 0xFF0000 is blue, 0xFFFF is yellow and 0xFFFF00 is cyan.
// An RGB value pasted in unchanged would swap red and blue.
constexpr COLORREF kWelcomePointsColour = 0xFF0000;
constexpr COLORREF kPrizeColour = 0xFFFF;
constexpr COLORREF kRankPointsColour = 0xFFFF00;
constexpr COLORREF kNoticeColour = 0xFFFFFF;
constexpr int kNoticeSize = 16;
// The type goes to the avatar lookup and the side is the size drawn in pixels; they are equal in
// value but not interchangeable.
constexpr int kAvatarType = 48;
constexpr int kAvatarSide = 48;

CGameApp* App() { return GetGameApp(); }

// Reads four bytes in the machine's own byte order. The memcpy allows offsets that are not aligned
// for an int. There is no length check, so the caller must own at least offset + 4 bytes.
int32_t Word(const uint8_t* record, size_t offset) {
    int32_t value = 0;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// The text at `from`, ending at its NUL or before `to`.
std::string Text(const uint8_t* record, size_t from, size_t to) {
    // strnlen stops at the field's end, so a field filled to its last byte needs no NUL. `to` must
    // not be below `from`: the unsigned difference would wrap to a huge length.
    const char* text = reinterpret_cast<const char*>(record + from);
    return std::string(text, strnlen(text, to - from));
}

// Where an object `size` long whose first pixel is at `start` has its centre.
int CentreFor(int start, int size) { return start + (size + 1) / 2; }

struct MainRect {
    int l, t, w, h;
};
// The table's rectangle as position and size. Without a main game it falls back to the whole
// frame, so callers get a usable area either way.
MainRect Main(CGameFrame& frame) {
    Rect r;
    PanelObject* main = frame.GetMainGame();
    (main != nullptr ? main : static_cast<PanelObject*>(&frame))->GetRect(&r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The frame owns the text through AddObject; the returned pointer is only borrowed. The text
// starts hidden and stays so until a caller gives it a value and shows it.
SpriteFontText* MakeGlyphText(CGameFrame& frame, const char* glyphs, const char* image) {
    auto* text = frame.AddObject(std::make_unique<SpriteFontText>());
    if (text == nullptr) return nullptr;
    text->Create(kGlyphCellWidth, kGlyphHeight, kGlyphTextFlags);
    text->LoadGlyphs(glyphs, image);
    text->LoadGlyphs(kDigits, "digit_waitmatchstart");
    text->SetAlwaysOnTop();
    text->Hide();
    return text;
}

// The button starts hidden, and its click arrives as a frame command in OnMatchEvent. Callers
// place, enable and show it themselves.
ButtonControl* MakeButton(CGameFrame& owner, const char* image, const EngineMessage& click) {
    auto* button = owner.AddObject(std::make_unique<ButtonControl>());
    if (button == nullptr) return nullptr;
    ImageRef ref;
    owner.GetImage(&ref, image, 0);
    button->Create(&ref, &click, 0, OBJ_PIXEL_HIT);
    button->SetStateSound(BTN_SOUND_ENTER, "SndTouchButton");
    button->SetStateSound(BTN_SOUND_PRESS, "SndHitButton");
    button->SetAlwaysOnTop();
    button->Hide();
    return button;
}

// Takes null, so callers can pass parts that were never made, such as the countdown of a match
// already under way.
void HideObject(SceneObject* object) {
    if (object == nullptr) return;
    object->Hide();
    object->Redraw();
}

// Keeps `shown`, the state's copy of the line, in step with what is on screen. Without a text
// object the copy stays as it was.
void SetGlyphText(SpriteFontText* text, std::string& shown, const std::string& value) {
    if (text == nullptr) return;
    shown = value;
    text->SetText(value.c_str());
    text->Show();
    text->Redraw();
}

// Gives the sprite the picture (frame 0, at the picture's size), shows it
// and loops its frames.
void LoopPicture(CGameFrame& frame, SpriteObject* sprite, const char* picture) {
    if (sprite == nullptr) return;
    // The old loop has to go before the new picture arrives, or both would step the sprite's
    // frames.
    frame.CancelObjectActions(sprite->GetId());
    ImageRef ref;
    frame.GetImage(&ref, picture, 0);
    sprite->AttachImage(&ref, 1);
    sprite->SetFrame(0);
    sprite->Show();
    sprite->Redraw();
    // The -1 loops without end; ShowMatchPicture passes 1 in the same place to play once.
    frame.FrameAnimAction(sprite, 0, -1, 0, 0, nullptr);
}

// An action id of 0 means no timer is running. Resetting it makes a second call harmless and lets
// OnMatchLogin tell whether there is a timer to cancel.
void StopCountdown(CGameFrame& frame, MatchPanelState& m) {
    if (m.countdownAction != 0) frame.CancelAction(m.countdownAction);
    m.countdownAction = 0;
    HideObject(m.countdownText);
}

// The match panel: the wait animation with its actions, the remaining-tables
// text and the two buttons.
void HideMatchPanel(CGameFrame& frame, MatchPanelState& m) {
    // Leaves the countdown, the match picture and the result dialog alone; callers that want those
    // gone hide them separately.
    if (m.waitAnimation != nullptr) frame.CancelObjectActions(m.waitAnimation->GetId());
    HideObject(m.waitAnimation);
    HideObject(m.tablesLeftText);
    HideObject(m.signUpButton);
    HideObject(m.giveUpButton);
}

// Sends the event to the main game, then to the side panel, when present.
void SendToScenes(CGameFrame& frame, uint32_t code, uintptr_t param1, bool main, bool side) {
    // Calls OnEvent directly, so the receiving scene has finished with the event before the
    // caller's next line runs.
    const EngineMessage event(0, code, param1, 0);
    if (main && frame.GetMainGame() != nullptr) frame.GetMainGame()->OnEvent(event);
    if (side && frame.GetSubSystem() != nullptr) frame.GetSubSystem()->OnEvent(event);
}

// Disables the button now and sends it a delayed enable message, so a double click gives one
// request. The button must not be null; SignUp and GiveUp check that through IsPressable.
void RestButton(CGameFrame& frame, ButtonControl* button) {
    button->SetEnabled(0);
    const EngineMessage enable(button->GetId(), EVT_ENABLED);
    frame.DelayAction(MatchPanelState::kButtonRestMs, &enable);
}

// A button whose rest is over, or none.
bool IsPressable(const ButtonControl* button) { return button != nullptr && button->IsInputEnabled(); }

}  // namespace

// Leading zero units are dropped, but once a unit is shown the smaller ones follow even at zero.
// 45 gives "45秒", 3605 gives "1小时0分5秒" and 86405 gives "1天0小时0分5秒", each after the prefix.
std::string MatchCountdownText(int seconds) {
    const int days = seconds / 86400;
    const int hours = seconds % 86400 / 3600;
    const int minutes = seconds % 86400 % 3600 / 60;
    std::string text = "比赛倒计时:";
    const bool isDays = days >= 1;
    // Days force the hours on, and hours in turn force the minutes on, which keeps gaps out of the
    // middle of the line.
    const bool isHours = hours > 0 || isDays;
    if (isDays) text += FormatText("%d天", days);
    if (isHours) text += FormatText("%d小时", hours);
    if (minutes > 0 || isHours) text += FormatText("%d分", minutes);
    text += FormatText("%d秒", seconds % 60);
    return text;
}

void CGameFrame::CreateMatchPanel() {
    // A second call keeps the existing panel and its running actions instead of building a
    // duplicate set.
    if (match_ != nullptr) return;
    match_ = std::make_unique<MatchPanelState>();
    MatchPanelState& m = *match_;
    ImageRef ref;
    GetImage(&ref, "animation_WaitArrangeTable", 0);
    m.waitAnimation = CreateSprite(&ref);
    if (m.waitAnimation != nullptr) {
        m.waitAnimation->SetAlwaysOnTop();
        m.waitAnimation->Hide();
    }
    m.queue = AddObject(std::make_unique<MessageQueueObject>());
    CGameApp* app = App();
    // With no app the match counts as not started, so the countdown and fee texts are made. In a
    // match already started both stay null for the panel's life.
    const bool isNotStarted = app == nullptr || app->IsMatchNotStarted();
    if (isNotStarted) m.countdownText = MakeGlyphText(*this, kCountdownGlyphs, "word_waitmatchstart");
    m.signUpButton = MakeButton(*this, "btn_signup", EngineMessage(GetId(), FRAME_CMD_SIGN_UP));
    m.giveUpButton = MakeButton(*this, "btn_giveup", EngineMessage(GetId(), FRAME_CMD_GIVE_UP));
    if (isNotStarted && m.signUpButton != nullptr) {
        m.feeText = MakeGlyphText(*this, kFeeGlyphs, "word_waitmatchstart");
        if (m.feeText != nullptr) m.signUpButton->AttachChild(m.feeText, kFeeLinkFlags);
    }
    m.roundText = MakeGlyphText(*this, kRoundGlyphs, "word_washturn");
    m.tablesLeftText = MakeGlyphText(*this, kTablesLeftGlyphs, "word_resttable");
}

// Places the parts inside the table rectangle `r`. It uses match_ without a check, so
// CreateMatchPanel must have run.
void CGameFrame::LayoutMatchPanel(const Rect& r) {
    MatchPanelState& m = *match_;
    const int l = r.left, t = r.top, w = r.right - r.left, h = r.bottom - r.top;
    if (m.matchPicture != nullptr) m.matchPicture->MoveTo(l + w / 2, t + h / 3);
    if (m.waitAnimation != nullptr) {
        m.waitAnimation->MoveTo(l + w / 2, t + h / 2);
        if (m.tablesLeftText != nullptr) {
            const int textHeight = static_cast<int>(m.tablesLeftText->GetHeight());
            // The text's lower edge sits 5 pixels above the animation. With the animation's top at
            // 300 and a text 42 high, the bottom is 295, the top 253 and the centre 253 + 21 =
            // 274. The animation must be moved first, because its new top is read here.
            const int bottom = static_cast<int>(m.waitAnimation->GetTop()) - 5;
            m.tablesLeftText->MoveTo(l + w / 2, CentreFor(bottom - textHeight, textHeight));
        }
    }
    if (m.resultDialog != nullptr) {
        // MoveBy takes an offset, so the wanted centre has the present one subtracted.
        // ShowMatchResult uses the same point, half across and three fifths down; change both
        // together.
        m.resultDialog->MoveBy(l + w / 2 - m.resultDialog->GetX(), t + 3 * h / 5 - m.resultDialog->GetY());
    }
    if (m.countdownText != nullptr) m.countdownText->MoveTo(l + w / 2, t + h / 2);
    if (m.roundText != nullptr) m.roundText->MoveTo(l + w / 2, t + h / 2);
    if (m.giveUpButton != nullptr) {
        const int bw = static_cast<int>(m.giveUpButton->GetWidth()), bh = static_cast<int>(m.giveUpButton->GetHeight());
        // Puts the button into the bottom left corner. With a table bottom at 600 and a button 40
        // high, the top is 560 and the centre 580. OnMatchLogin repeats this placement.
        m.giveUpButton->MoveTo(CentreFor(l, bw), CentreFor(t + h - bh, bh));
    }
    if (m.signUpButton != nullptr) {
        // A layout sets the button at two thirds of the height, while ShowSignUpButton sets it
        // under the wait animation; whichever ran last decides.
        const double dx = l + w / 2 - m.signUpButton->GetX(), dy = t + 2 * h / 3 - m.signUpButton->GetY();
        m.signUpButton->MoveBy(dx, dy);
    }
}

// True means the code was a match command and is done with, even if there was no app or connection
// to act on it. False, for other codes or before the panel exists, leaves the message to the
// caller.
bool CGameFrame::OnMatchEvent(const EngineMessage& message) {
    if (match_ == nullptr) return false;
    MatchPanelState& m = *match_;
    CGameApp* app = App();
    CGameConnection* connection = app != nullptr ? app->GetConnection() : nullptr;
    switch (message.code) {
        case FRAME_CMD_MATCH_QUERY:
            m.beginGroup = nullptr;  // its last step only shows the wait animation
            if (connection != nullptr) (void)connection->SendMatchQuery();
            return true;
        case FRAME_CMD_MATCH_TABLE_REQUEST:
            // ShowRoundBanner posted this 15 seconds ago and nothing here cancels it, so the state
            // is tested now. The app needs no check of its own, since a connection can only have
            // come from one.
            if (connection != nullptr && app->IsGamePlaying()) {
                std::string text;
                (void)connection->SendTableRequest(text);
            }
            return true;
        case FRAME_CMD_MATCH_OVER_SHOW:
        case FRAME_CMD_MATCH_RESULT_SHOW: {
            // The copy is ours; the queue hands on the next record at a tick
            // of its own, after this one is on screen.
            auto* record = reinterpret_cast<uint8_t*>(message.param1);
            const size_t length = message.param2;
            const size_t bytes = message.code == FRAME_CMD_MATCH_OVER_SHOW ? match::kOverBytes : match::kResultBytes;
            // Zero-filled, so fields beyond the end of a short record read as 0. One buffer serves
            // both kinds, which requires kOverBytes to be no larger than kResultBytes.
            uint8_t whole[match::kResultBytes] = {};
            if (record != nullptr) std::memcpy(whole, record, std::min(length, bytes));
            // The queued bytes belong to this handler and are released here; the show methods work
            // on `whole`. Freeing null does nothing.
            std::free(record);
            if (m.queue != nullptr) m.queue->DispatchNext();
            if (message.code == FRAME_CMD_MATCH_OVER_SHOW) {
                ShowMatchOver(whole);
            } else {
                ShowMatchResult(whole);
            }
            return true;
        }
        case FRAME_CMD_SIGN_UP: SignUp(); return true;
        case FRAME_CMD_GIVE_UP: GiveUp(); return true;
        case FRAME_CMD_COUNTDOWN_STEP: {
            // A started match, a spent clock or a missing app ends the countdown and hides its
            // text. This is also how the timer's last step cleans up.
            if (app == nullptr || app->IsMatchStarted() || app->GetMatchSecondsToStart() <= 0) {
                StopCountdown(*this, m);
                return true;
            }
            // The app's counter is the one source of the remaining time: each step takes one off,
            // stores it and shows it. From 61 the step shows one minute, "1分0秒", and the give-up
            // button goes.
            const int seconds = app->GetMatchSecondsToStart() - 1;
            app->SetMatchSecondsToStart(seconds);
            SetGlyphText(m.countdownText, m.countdownShown, MatchCountdownText(seconds));
            if (seconds <= kLastMinute) {
                // The flag outlasts the hiding: OnMatchLogin tests it before it shows the button
                // again.
                m.isGiveUpBarred = true;
                HideObject(m.giveUpButton);
            }
            return true;
        }
        case FRAME_CMD_AWARD_PAGE:
        case FRAME_CMD_EXCHANGE_PAGE: {
            if (app == nullptr) return true;
            std::string url = app->GetTableInfoText2();
            // The award id comes from the stored copy of the result, because the click comes long
            // after the record passed to ShowMatchResult is gone.
            url += message.code == FRAME_CMD_AWARD_PAGE
                       ? FormatText("&act=lj&awardid=%d", Word(m.lastResult, match::kResultAwardId))
                       : std::string("&act=dj");
            app->SendLobbyText(url.c_str(), 1);
            return true;
        }
        default: return false;
    }
}

// Brings the panel in line with the app's match data after a login. It may run again on a later
// login, so it replaces a running countdown instead of adding one.
void CGameFrame::OnMatchLogin() {
    if (match_ == nullptr) return;
    MatchPanelState& m = *match_;
    CGameApp* app = App();
    if (app == nullptr) return;
    if (m.countdownText != nullptr) {
        const int seconds = app->GetMatchSecondsToStart();
        if (seconds > 0 && !app->IsMatchStarted()) {
            // Runs one step at once, so the text appears now and not a second from now.
            OnMatchEvent(EngineMessage(GetId(), FRAME_CMD_COUNTDOWN_STEP));
            const EngineMessage step(GetId(), FRAME_CMD_COUNTDOWN_STEP);
            // Two timers would take two seconds off the counter each second.
            if (m.countdownAction != 0) CancelAction(m.countdownAction);
            // With 3 seconds left, the direct step above shows 2, the repeats then show 1 and 0,
            // and the third finds the counter at 0 and hides the text.
            m.countdownAction = RepeatEventAction(kCountdownPeriodMs, seconds, &step);
        } else if (!app->IsMatchStarted()) {
            // The start time is reached but the match is not under way. The line is fixed, since
            // MatchCountdownText(0) would give only "0秒" after the prefix.
            SetGlyphText(m.countdownText, m.countdownShown, "比赛倒计时:0时0分0秒");
        }
    }
    // Going through uint32_t keeps the upper half of a 64-bit parameter clear: -1 becomes
    // 0xFFFFFFFF instead of being sign-extended.
    const uintptr_t count = static_cast<uintptr_t>(static_cast<uint32_t>(app->GetMatchSignUpCount()));
    // The main scene gets both events before the side panel gets either, and in each scene the
    // board is bound before the count arrives.
    for (const bool isMain : {true, false}) {
        SendToScenes(*this, FRAME_EVENT_BIND_OWN_BOARD, 0, isMain, !isMain);
        SendToScenes(*this, FRAME_EVENT_SIGNUP_COUNT, count, isMain, !isMain);
    }
    // Must follow the countdown step above: with 50 seconds left that step has just barred giving
    // up, and this test then keeps the button hidden.
    if (app->IsMatchNotStarted() && m.giveUpButton != nullptr && !m.isGiveUpBarred) {
        const MainRect r = Main(*this);
        m.giveUpButton->SetEnabled(1);
        const int bw = static_cast<int>(m.giveUpButton->GetWidth()), bh = static_cast<int>(m.giveUpButton->GetHeight());
        m.giveUpButton->MoveTo(CentreFor(r.l, bw), CentreFor(r.t + r.h - bh, bh));
        m.giveUpButton->Show();
        m.giveUpButton->Redraw();
    }
    // Cleared before the welcome, which is itself a chat line and would otherwise be wiped.
    SendToScenes(*this, FRAME_EVENT_CLEAR_CHAT, 0, false, true);
    ShowMatchWelcome();
}

void CGameFrame::ShowMatchWelcome() {
    CGameApp* app = App();
    if (app == nullptr) return;
    TablePlayerRecord own{};
    const TableStatePlayer* player = app->FindTablePlayer(app->GetUserId());
    // If the own user is not at the table yet, the record of player 0 stands in, so the line can
    // still be built.
    std::memcpy(&own, player != nullptr ? player->bytes : app->GetTablePlayer(0).bytes, sizeof own);
    int32_t rankPoints = 0;
    // Offset 100 holds the rank points; ShowMatchResult writes the new total to the same place.
    std::memcpy(&rankPoints, reinterpret_cast<const uint8_t*>(&own) + 100, sizeof rankPoints);
    // The first number is the points still missing: a matchLoginValue of 500 with 320 points gives
    // 180. The picture is that of the next rank, so a matchSeatValue of 3 shows number 4.
    const std::string line = FormatText(
        " <z=vm系统通知><c=%d> 欢迎加入比赛,您还需要获得:\r\n<c=%d>%d段位分<c=%d>升入<z=bit_Duan,%d><m=zxf加油>\r\n",
        static_cast<int>(kWelcomeColour), static_cast<int>(kWelcomePointsColour), own.matchLoginValue - rankPoints,
        static_cast<int>(kWelcomeColour), own.matchSeatValue + 1);
    app->AddChatText(line.c_str());
}

namespace {

// The sign-up button centred under the wait animation, and the fee beside it.
void ShowSignUpButton(MatchPanelState& m) {
    // Reads the wait animation's position without a check, so callers must first make sure that it
    // exists.
    ButtonControl* button = m.signUpButton;
    if (button == nullptr) return;
    SpriteObject* wait = m.waitAnimation;
    button->SetEnabled(1);
    // The centre goes one button height below the animation, which leaves a gap of half a button.
    // With a bottom at 400 and a height of 40, the button spans 420 to 460.
    button->MoveBy(wait->GetX() - button->GetX(), wait->GetBottom() + button->GetHeight() - button->GetY());
    button->Show();
    button->Redraw();
    CGameApp* app = App();
    SpriteFontText* fee = m.feeText;
    if (fee == nullptr || app == nullptr || app->GetMatchFee() == 0) return;
    const int amount = app->GetMatchFee();
    const int kind = app->GetMatchFeeKind();
    // A fee of any other kind gives an empty text, so no amount appears with a wrong currency.
    const std::string text = kind == match::kFeeSilver     ? FormatText("报名费%d两\r\n", amount)
                             : kind == match::kFeeTongbao ? FormatText("报名费%d通宝\r\n", amount)
                                                          : std::string();
    m.feeShown = text;
    fee->SetText(text.c_str());
    // The text is set before its width is read. The fee's left edge lands 10 pixels right of the
    // button: with a right edge at 300 and a fee 200 wide, the centre is 410 and the left edge
    // 310.
    fee->MoveBy(button->GetRight() + fee->GetWidth() / 2 + 10 - fee->GetX(), button->GetY() - fee->GetY());
    fee->Show();
    fee->Redraw();
}

}  // namespace

void CGameFrame::ShowNoSignUp() {
    if (match_ == nullptr || match_->waitAnimation == nullptr) return;
    LoopPicture(*this, match_->waitAnimation, "animation_NoSignUp");
    ShowSignUpButton(*match_);
}

namespace {

// The state pictures that end the client's part in the match.
void ShowTerminalPicture(CGameFrame& frame, MatchPanelState* m, const char* picture, bool isCountdownStopped) {
    // With no panel or no wait animation nothing happens at all, so the client is not closed
    // either.
    if (m == nullptr || m->waitAnimation == nullptr) return;
    // Only ShowSystemCancelled passes true, as the match being counted down to will not take
    // place; the other pictures leave the countdown alone.
    if (isCountdownStopped) StopCountdown(frame, *m);
    LoopPicture(frame, m->waitAnimation, picture);
    const EngineMessage close(frame.GetId(), FRAME_CMD_CLOSE_CLIENT);
    // No handle to this delayed close is kept, so a picture shown later does not call it off.
    frame.DelayAction(MatchPanelState::kCloseDelaySeconds * 1000, &close);
}

}  // namespace

void CGameFrame::ShowEliminated() { ShowTerminalPicture(*this, match_.get(), "bit_Washout", false); }
void CGameFrame::ShowMatchStarted() { ShowTerminalPicture(*this, match_.get(), "bit_MatchStarted", false); }
void CGameFrame::ShowMatchEnded() { ShowTerminalPicture(*this, match_.get(), "bit_MatchEnd", false); }
void CGameFrame::ShowMatchLate() { ShowTerminalPicture(*this, match_.get(), "bit_MatchLate", false); }
void CGameFrame::ShowSystemCancelled() { ShowTerminalPicture(*this, match_.get(), "bit_SystemCancel", true); }
void CGameFrame::ShowSignUpAwaitingCheck() {
    ShowTerminalPicture(*this, match_.get(), "bit_WaitSignUpCheck", false);
}
void CGameFrame::ShowSignUpRejected() { ShowTerminalPicture(*this, match_.get(), "bit_SystemRejected", false); }

// The sign-up state again, under the picture; the client stays.
void CGameFrame::ShowSelfCancelled() {
    if (match_ == nullptr || match_->waitAnimation == nullptr) return;
    StopCountdown(*this, *match_);
    LoopPicture(*this, match_->waitAnimation, "bit_SelfCancel");
    ShowSignUpButton(*match_);
}

void CGameFrame::SignUp() {
    // The command can also arrive while the button rests, so the enabled state is tested here and
    // not left to the control.
    if (match_ == nullptr || !IsPressable(match_->signUpButton)) return;
    CGameApp* app = App();
    if (CGameConnection* connection = app != nullptr ? app->GetConnection() : nullptr) (void)connection->MatchSignUp();
    // The button rests even when there was no connection to send on, and becomes pressable again
    // by itself.
    RestButton(*this, match_->signUpButton);
}

void CGameFrame::GiveUp() {
    if (match_ == nullptr || !IsPressable(match_->giveUpButton)) return;
    CGameApp* app = App();
    if (CGameConnection* connection = app != nullptr ? app->GetConnection() : nullptr) (void)connection->MatchGiveUp();
    RestButton(*this, match_->giveUpButton);
}

namespace {

// Serves both signing up and withdrawing: it clears the panel, puts up the notice and calls
// EnterMatch. The old board is hidden before ShowSystemBoard brings up the new text, so the order
// matters.
void ShowEntryNotice(CGameFrame& frame, MatchPanelState* m, CanvasObject* board, const char* text) {
    if (m == nullptr) return;
    HideMatchPanel(frame, *m);
    HideObject(board);
    HideObject(m->feeText);
    StopCountdown(frame, *m);
    frame.ShowSystemBoard(text, kNoticeColour, kNoticeSize);
    if (CGameApp* app = App()) (void)app->EnterMatch();
}

}  // namespace

void CGameFrame::ShowSignUpOk() { ShowEntryNotice(*this, match_.get(), systemBoard_, "恭喜您，报名成功！"); }
void CGameFrame::ShowQuitOk() { ShowEntryNotice(*this, match_.get(), systemBoard_, "您已退赛！"); }

namespace {

// The match picture, made on first use, centred at a third of the table's
// height; its frames play once.
void ShowMatchPicture(CGameFrame& frame, MatchPanelState& m, const char* picture) {
    ImageRef ref;
    frame.GetImage(&ref, picture, 0);
    if (m.matchPicture == nullptr) {
        m.matchPicture = frame.CreateSprite(&ref);
        if (m.matchPicture == nullptr) return;
        m.matchPicture->SetAlwaysOnTop();
        m.matchPicture->SetZ(kMatchPictureZ);
    } else {
        // The sprite is reused, and OnMatchBegin may have left it fading or faded. Without the
        // cancel and the full alpha, the end picture would go on fading or start out dim.
        frame.CancelObjectActions(m.matchPicture->GetId());
        m.matchPicture->AttachImage(&ref, 1);
        m.matchPicture->SetAlpha(1.0);
    }
    const MainRect r = Main(frame);
    m.matchPicture->SetFrame(0);
    // The same point as in LayoutMatchPanel, taken from the table's present rectangle each time.
    m.matchPicture->MoveTo(r.l + r.w / 2, r.t + r.h / 3);
    m.matchPicture->Show();
    m.matchPicture->Redraw();
    frame.FrameAnimAction(m.matchPicture, 0, 1, 0, 0, nullptr);
}

}  // namespace

void CGameFrame::OnMatchBegin(const uint8_t* /*body*/) {
    if (match_ == nullptr || match_->waitAnimation == nullptr) return;
    MatchPanelState& m = *match_;
    CGameApp* app = App();
    if (platform::Window* window = app != nullptr ? app->GetMainWindow() : nullptr) window->Raise();
    SendToScenes(*this, FRAME_EVENT_MATCH_BEGIN, 0, false, true);
    HideMatchPanel(*this, m);
    HideObject(systemBoard_);
    HideObject(m.feeText);
    StopCountdown(*this, m);
    // The loop is set up now and hidden straight away, so the last step of the group below only
    // has to show it.
    LoopPicture(*this, m.waitAnimation, "animation_WaitArrangeTable");
    HideObject(m.waitAnimation);
    HideObject(m.tablesLeftText);
    PlaySound("Snd_GameStart", 1, nullptr);
    // The calls between the group marks form steps that run one after another: the begin picture
    // plays, it fades, then the wait animation appears. The group is remembered so that
    // QueueMatchOver can break it off.
    m.beginGroup = BeginGroup();
    ShowMatchPicture(*this, m, "animation_MatchBegin");
    NextGroup();
    const EngineMessage query(GetId(), FRAME_CMD_MATCH_QUERY);
    // The query goes out with the fade, and its handler forgets the group, as only the wait
    // animation is then left to show.
    if (m.matchPicture != nullptr) FadeAction(m.matchPicture, -0.02, 0, 30, &query);
    NextGroup();
    ShowHideAction(m.waitAnimation, 1, nullptr);
    EndGroup();
}

void CGameFrame::ShowRoundBanner() {
    if (match_ == nullptr) return;
    MatchPanelState& m = *match_;
    HideMatchPanel(*this, m);
    HideObject(m.matchPicture);
    CGameApp* app = App();
    // Stays 0 without an app, and a round of 0 shows no banner, though the table is still arranged
    // and requested.
    int32_t round = 0;
    if (app != nullptr) std::memcpy(&round, app->GetTableStateHead().bytes + match::kTableStateRound, sizeof round);
    if (m.roundText != nullptr && round > 0) {
        SetGlyphText(m.roundText, m.roundShown, FormatText("定局淘汰第%d轮", round));
        // Addressed to the text itself, which hides without coming back through OnMatchEvent.
        const EngineMessage hide(m.roundText->GetId(), EVT_HIDE);
        DelayAction(kRoundBannerMs, &hide);
    }
    SendToScenes(*this, FRAME_EVENT_ARRANGE_TABLE, 0, true, false);
    const EngineMessage request(GetId(), FRAME_CMD_MATCH_TABLE_REQUEST);
    DelayAction(kTableRequestDelayMs, &request);
}

void CGameFrame::ShowMatchTablesLeft(const uint8_t* body) {
    if (match_ == nullptr || match_->waitAnimation == nullptr || body == nullptr) return;
    CGameApp* app = App();
    // A late table count must not bring the wait animation back over the end of the match.
    if (app != nullptr && app->IsMatchOver()) return;
    MatchPanelState& m = *match_;
    // The dispatch pads the body with zeros, so the text ends at the body's end.
    const std::string text = Text(body, match::kTablesLeftText, match::kPaddedBodyBytes);
    // The flag decides what the text is: non-zero makes it the name of a picture to loop, zero
    // makes it a chat line.
    if (Word(body, match::kTablesLeftFlag) != 0) {
        LoopPicture(*this, m.waitAnimation, text.c_str());
        const MainRect r = Main(*this);
        m.waitAnimation->MoveTo(r.l + r.w / 2, r.t + r.h / 2);
    } else if (!text.empty() && app != nullptr) {
        app->AddChatText(FormatText(" <z=vm系统通知><c=255> %s", text.c_str()).c_str());
    }
    const int tables = Word(body, match::kTablesLeftCount);
    const int promoted = Word(body, match::kTablesLeftPromoted);
    // With no tables left to report, the text on screen stays as it is.
    if (tables < 1 || m.tablesLeftText == nullptr) return;
    // With 3 tables and 6 promoted the line is "还有3桌游戏中，前6名晋级"; with 0 promoted it stops after
    // "游戏中".
    SetGlyphText(m.tablesLeftText, m.tablesLeftShown, promoted >= 1 ? FormatText(" 还有%d桌游戏中，前%d名晋级", tables, promoted)
                                                 : FormatText("还有%d桌游戏中", tables));
}

void CGameFrame::QueueMatchOver(const uint8_t* body) {
    if (match_ == nullptr || match_->queue == nullptr || body == nullptr) return;
    if (match_->beginGroup != nullptr) {
        // The match can end while the opening still plays. Breaking the group off keeps its
        // remaining steps, the query and the wait animation, from running into the end picture.
        CancelGroup(match_->beginGroup);
        match_->beginGroup = nullptr;
    }
    // `body` must hold at least kOverBytes; the record comes back to OnMatchEvent as
    // FRAME_CMD_MATCH_OVER_SHOW.
    match_->queue->Post(GetId(), FRAME_CMD_MATCH_OVER_SHOW, body, match::kOverBytes);
}

void CGameFrame::QueueMatchNotice2(const uint8_t* body) {
    if (match_ == nullptr || match_->queue == nullptr || body == nullptr) return;
    // Shares the queue with the match-over record, so a result that arrives right behind it waits
    // its turn.
    match_->queue->Post(GetId(), FRAME_CMD_MATCH_RESULT_SHOW, body, match::kResultBytes);
}

void CGameFrame::ShowMatchOver(const uint8_t* /*record*/) {
    if (match_ == nullptr) return;
    HideMatchPanel(*this, *match_);
    HideObject(match_->matchPicture);
    PlaySound("Snd_GameWin", 1, nullptr);
    ShowMatchPicture(*this, *match_, "animation_MatchEnd");
}

// Fills and shows the result dialog over a dimmed table. The dialog, its parts and the dimmer are
// made on first use and reused, so anything that depends on the result is set again each time.
void CGameFrame::ShowMatchResult(const uint8_t* record) {
    if (match_ == nullptr || record == nullptr) return;
    MatchPanelState& m = *match_;
    HideMatchPanel(*this, m);
    SendToScenes(*this, FRAME_EVENT_STOP_TURN_CLOCK, 0, true, false);
    // A second result leaves the dialog on screen, and the award it opens.
    if (m.resultDialog != nullptr && m.resultDialog->IsShown()) return;
    std::memcpy(m.lastResult, record, sizeof m.lastResult);
    CGameApp* app = App();
    if (app != nullptr) {
        app->SetOwnMatchState(Word(record, match::kResultOwnState));
        app->SetOwnMatchRank(Word(record, match::kResultRank));
        if (TableStatePlayer* player = app->FindTablePlayer(Word(record, match::kResultUserId))) {
            // Brings the player's stored rank level, points and next-rank value up to date. This
            // must precede the sorting and board refresh at the end, which would otherwise work
            // from the old figures.
            std::memcpy(player->bytes + 96, record + match::kResultRankLevel, 4);
            std::memcpy(player->bytes + 100, record + match::kResultRankPointsTotal, 4);
            std::memcpy(player->bytes + 264, record + match::kResultPointsForNextRank, 4);
        }
    }
    ImageRef dialogImage;
    GetImage(&dialogImage, "MatchResultDlg", 0);
    if (m.resultDialog == nullptr) {
        m.resultDialog = CreateCanvas(dialogImage.width, dialogImage.height, 0xFF00FF);
        if (m.resultDialog == nullptr) return;
        m.resultDialog->SetName("MatchResultDlg");
        m.resultDialog->SetAlwaysOnTop();
        m.resultDialog->SetDraggable(1);
        m.rankDigits = AddObject(std::make_unique<NumberDisplay>());
        if (m.rankDigits != nullptr) {
            m.rankDigits->CreateDigits("digit_MatchRank", kGlyphTextFlags);
            ImageRef glyph;
            // The display knows digits only; these two glyphs let it draw "第%d名" as one text.
            m.rankDigits->AddGlyph("第", *GetImage(&glyph, "char_第", 0));
            m.rankDigits->AddGlyph("名", *GetImage(&glyph, "char_名", 0));
            m.resultDialog->AttachChild(m.rankDigits, LINK_WIDGET_BODY);
        }
        m.prizeText = AddObject(std::make_unique<RichTextBox>());
        if (m.prizeText != nullptr) {
            m.prizeText->Create(220, 100, 0, 0);
            m.prizeText->SetFontSize(12);
            m.prizeText->SetTextColor(0xFFFFFF);
            m.resultDialog->AttachChild(m.prizeText, LINK_WIDGET_BODY);
        }
    }
    CanvasObject& dialog = *m.resultDialog;
    // Wipes the last result's drawing, so an old portrait does not remain when the new one cannot
    // be loaded.
    dialog.Clear();
    dialog.DrawImage(&dialogImage, 0, 0, -1, -1, 0, 1.0);
    const std::string avatar = m.avatarPath && app != nullptr ? m.avatarPath(app->GetUserId(), kAvatarType) : "";
    ImageRef face;
    // An unset lookup, an empty name or a picture that does not load leaves the dialog without a
    // portrait, and the rest goes on.
    if (!avatar.empty() && GetImage(&face, avatar.c_str(), 0)->descriptor != nullptr) {
        dialog.DrawImage(&face, 15, 15, kAvatarSide, kAvatarSide, 0, 1.0);
    }
    dialog.Redraw();

    const MainRect r = Main(*this);
    dialog.SetZ(kResultDialogZ);
    dialog.MoveBy(r.l + r.w / 2 - dialog.GetX(), r.t + 3 * r.h / 5 - dialog.GetY());
    dialog.Show();
    // Read after the move, because the parts below are placed from the dialog's final corner.
    const int left = static_cast<int>(dialog.GetLeft()), top = static_cast<int>(dialog.GetTop());
    if (m.rankDigits != nullptr) {
        m.rankDigits->SetText(FormatText("第%d名", Word(m.lastResult, match::kResultRank)).c_str());
        m.rankDigits->MoveBy(left + 170 - m.rankDigits->GetX(), top + 30 - m.rankDigits->GetY());
        m.rankDigits->SetZ(kResultDialogZ + kPrizeTextAbove);
        m.rankDigits->Show();
    }
    if (m.prizeText != nullptr) {
        RichTextBox& prize = *m.prizeText;
        prize.Clear();
        std::string text = "\r\n";
        const int award = Word(record, match::kResultAwardId);
        // The prize line appears only with an award id above 0, the same test that later picks the
        // award button. Silver and tickets are left out at 0, rank points unless positive.
        if (award > 0) {
            text += FormatText("  <c=%d>%s\r\n", static_cast<int>(kPrizeColour),
                               Text(record, match::kResultPrizeText, match::kResultPrizeTextEnd).c_str());
        }
        if (const int silver = Word(record, match::kResultSilver); silver != 0)
            text += FormatText("  银两   +%d\r\n", silver);
        if (const int tickets = Word(record, match::kResultTickets); tickets != 0)
            text += FormatText("  奖券   +%d\r\n", tickets);
        text += "\r\n";
        if (const int points = Word(record, match::kResultRankPoints); points > 0)
            text += FormatText("  <c=%d>段位分   +%d", static_cast<int>(kRankPointsColour), points);
        prize.AppendText(text);
        // The box is 220 by 100, so adding 110 and 50 puts its top left corner 140 pixels in and
        // down from the dialog's. Change these with the size given to Create.
        prize.MoveBy(left + 140 + 110 - prize.GetX(), top + 140 + 50 - prize.GetY());
        prize.SetZ(kResultDialogZ + kPrizeTextAbove);
        prize.Show();
        prize.Refresh();
    }
    // Takes the pointer by reference, so a button made here is stored in the state and merely
    // shown again for the next result.
    const auto addButton = [&](ButtonControl*& button, const char* image, uint32_t click) {
        if (button == nullptr) {
            button = MakeButton(*this, image, EngineMessage(GetId(), click));
            if (button == nullptr) return;
            dialog.AttachChild(button, LINK_WIDGET_BODY);
        }
        button->SetZ(kResultDialogZ + kDialogPartAbove);
        button->Show();
        button->Redraw();
    };
    addButton(m.closeButton, "btn_redcrossEx", FRAME_CMD_CLOSE_CLIENT);
    if (m.closeButton != nullptr)
        m.closeButton->MoveBy(dialog.GetRight() - 20 - m.closeButton->GetX(), top + 20 - m.closeButton->GetY());
    const bool isAward = Word(record, match::kResultAwardId) > 0;
    // A reference to the chosen member, not a copy of the pointer, so addButton fills the right
    // slot.
    ButtonControl*& shown = isAward ? m.awardButton : m.exchangeButton;
    // An earlier result may have shown the other button at the same spot.
    HideObject(isAward ? m.exchangeButton : m.awardButton);
    addButton(shown, isAward ? "btn_Award" : "btn_ExChange", isAward ? FRAME_CMD_AWARD_PAGE : FRAME_CMD_EXCHANGE_PAGE);
    if (shown != nullptr) {
        // Leaves 10 pixels under the button: with the dialog's bottom at 500 and a height of 30,
        // the centre is 475 and the lower edge 490.
        const double y = dialog.GetBottom() - shown->GetHeight() / 2 - 10;
        shown->MoveBy(dialog.GetX() - shown->GetX(), y - shown->GetY());
    }
    dialog.Redraw();

    if (m.dimmer == nullptr) {
        m.dimmer = CreateCanvas(r.w, r.h, 0x000000);
        if (m.dimmer != nullptr) m.dimmer->SetName("MatchDimmer");
    }
    if (m.dimmer != nullptr) {
        // A canvas's key colour is black: filled black it would be all key
        // and drawn as nothing. Its key is one it never holds. It sits on the
        // dialog's layer, under the dialog by its z: on the scene's own layer
        // the table's objects would be drawn over it and take its clicks.
        m.dimmer->SetColorKey(kDimmerKey);
        m.dimmer->SetAlwaysOnTop();
    }
    if (m.dimmer != nullptr) {
        // Done for a new and a reused dimmer alike, as the table may have changed size since the
        // last result.
        m.dimmer->Resize(r.w, r.h);
        m.dimmer->SetSize(r.w, r.h);
        m.dimmer->Clear();
        m.dimmer->SetZ(kDimmerZ);
        m.dimmer->SetAlpha(kDimmerAlpha);
        // With input on, the dimmer takes the clicks meant for the table under it; the dialog lies
        // higher and stays usable.
        m.dimmer->EnableInput(1);
        m.dimmer->MoveTo(CentreFor(r.l, r.w), CentreFor(r.t, r.h));
        m.dimmer->Show();
        m.dimmer->Redraw();
    }
    if (app != nullptr) app->SortPlayerView();
    if (app != nullptr) SendBoardUserAction(app->GetUserId(), 0);
    SendToScenes(*this, FRAME_EVENT_REFRESH_OWN_BOARD, 0, true, false);
}

void CGameFrame::HideMatchEndText() {
    if (match_ == nullptr) return;
    // Both go together: a dimmer left behind would keep the table dark and go on taking its
    // clicks. The objects are kept for the next result.
    HideObject(match_->resultDialog);
    HideObject(match_->dimmer);
}
