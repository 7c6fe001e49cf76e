// The game's result in the view: the result waits on the event queue behind
// the plays, then come the chat lines, the win or lose sound, the result box
// with the four players' changes and the summary, and what leads to the next
// game (the countdown and the clock for a player, the automatic close for a
// look-on user, the match-mode pause until the game reset).
#include <algorithm>
#include <string>

#include "engine/CanvasObject.h"
#include "engine/EngineMessage.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/MessageQueueObject.h"
#include "engine/controls/NumberDisplay.h"
#include "frame/GameApp.h"
#include "frame/PlatformUtils.h"
#include "frame/ui/AdvertBar.h"
#include "frame/ui/SubSystem.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkGameStart.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkStatusPrompt.h"
#include "game/ui/TrvkTableView.h"

namespace {

constexpr uint32_t kBoxColourKey = 0xFF00FF;
constexpr double kBoxZ = 100000;
// The box stands a little above the table's centre.
constexpr int kBoxRaise = 25;
// The insets run from the box's edges to the button's centre: in a box 500 wide the close button
// is centred at 474.
constexpr int kCloseRightInset = 26;
constexpr int kCloseTop = 21;
constexpr int kConfirmTop = 285;
constexpr int kPortraitSize = 32;
constexpr int kPortraitLeftOfCentre = 42;
constexpr int kPortraitTop = 94;
// Must equal the step in TrvkResultRowY: portraits are centred at 94, 134, 174 and 214, beside
// texts drawn at 87, 127, 167 and 207.
constexpr int kRowSpacing = 40;
constexpr int kRowNameX = 230;
constexpr int kRowChangeX = 400;
constexpr int kFontSize = 14;
constexpr int kOwnWeight = 600;
constexpr int kOtherWeight = 400;
constexpr uint32_t kOwnRowColour = 0xD2F8;
constexpr uint32_t kTextColour = 0xB2D9C4;
constexpr int kPortraitType = 1;
constexpr int kPopupPictureType = 3;  // the 135 x 270 figure

}  // namespace

void CTrvkTableView::OnGameResult(const TrvkResultInfo& /*result*/) {
    // The handler has stored the record in the game data; the view reads it
    // there once every play queued before it has been shown.
    if (MessageQueueObject* queue = EventQueue()) {
        // OnResultEvent picks this up later and reads the stored record, so the event carries no
        // data.
        queue->Post(GetId(), TRVK_EVENT_GAME_RESULT, nullptr, 0);
        return;
    }
    // With no event queue there are no plays to wait behind, so the event is posted without one.
    PostEvent(EngineMessage(GetId(), TRVK_EVENT_GAME_RESULT));
}

// Returns 1 for the two codes it handles and 0 for the rest, which tells the caller to look
// elsewhere.
int CTrvkTableView::OnResultEvent(const EngineMessage& message) {
    if (message.code == TABLE_EVENT_SHOW_POPUP) {
        // The base makes and shows the popup; the picture is the portrait's player's.
        CCardTableView::OnEvent(message);
        CTrvkPlayerBoard* board = Board(0);
        if (popup_ == nullptr || board == nullptr) return 1;
        // param1 is the character number that DrawResultRows bound to the portrait under the
        // mouse. Board 0 serves only as the picture loader, whichever player is shown.
        const ImageRef picture = board->LoadCharacterImage(static_cast<int>(message.param1), kPopupPictureType);
        if (picture.descriptor != nullptr) popup_->DrawImage(&picture, 0, 0, picture.width, picture.height, 0.0, 1.0);
        popup_->Redraw();
        return 1;
    }
    if (message.code != TRVK_EVENT_GAME_RESULT) return 0;
    CGameApp* app = App();
    if (app != nullptr && !IsLookOn() && app->GetMainWindow() != nullptr) FlashMainWindow(app->GetMainWindow());
    StopClock();
    HidePlayButtons();
    // The in-game buttons go with the game.
    TrvkGameButtonsFacts facts;
    facts.isReplay = app != nullptr && app->IsReplayMode() != 0;
    facts.isLookOn = IsLookOn();
    const TrvkGameButtons plan = PlanTrvkGameButtons(facts, false);
    const std::pair<TrvkButtonChange, ButtonControl*> changes[] = {{plan.askCardView, buttons_.askCardView},
                                                                   {plan.checkResult, buttons_.checkResult},
                                                                   {plan.lastThrow, buttons_.lastTrick},
                                                                   {plan.viewPoints, buttons_.viewPoints},
                                                                   {plan.autoPlay, buttons_.autoPlay}};
    for (const auto& [change, button] : changes) {
        // Keep leaves a button as it is, without even a redraw; a button that was not created is
        // passed over.
        if (button == nullptr || change == TrvkButtonChange::Keep) continue;
        if (change == TrvkButtonChange::Show)
            button->Show();
        else
            button->Hide();
        button->Redraw();
    }
    ClearFollowNote();
    // Cleared before ShowRoundResult, because PrepareNextGame may set it during that call and the
    // test below depends on this round's answer.
    resultHold_ = false;
    ShowRoundResult();
    // Lets the next queued event through. While the hold is on this is skipped, and
    // ReleaseResultHold makes the call instead.
    if (MessageQueueObject* queue = EventQueue(); queue != nullptr && !resultHold_) queue->DispatchNext();
    return 1;
}

// Presents the stored record: ready marks off, chat lines, box, sound, then the next game's
// preparation. The box is filled by CreateResultBox before it is moved and shown, so the previous
// round's contents do not appear. Without game data or an application nothing happens.
void CTrvkTableView::ShowRoundResult() {
    CTrvkGameData* data = GameData();
    CGameApp* app = App();
    if (data == nullptr || app == nullptr) return;
    const TrvkResultInfo& result = data->GetResultRecord();
    const int chairs = std::clamp(app->GetChairCount(), 0, kTrvkChairs);
    for (int chair = 0; chair < chairs; ++chair) {
        if (CTrvkPlayerBoard* board = Board(ChairToSeat(chair))) board->HideReady();
    }
    const auto name = [app](int chair) { return app->GetChairUserName(chair); };
    for (const std::string& text : TrvkResultChatTexts(result, chairs, OwnChair(), name)) AddChatText(text.c_str());
    CreateResultBox();
    const int own = OwnChair();
    // A chair outside the record counts as no change, and no change plays neither sound.
    const int change = own >= 0 && own < kMaxChairs ? result.base.scoreChange[own] : 0;
    if (change > 0) PlaySound("Snd_BankerWin", 0, nullptr);
    if (change < 0) PlaySound("Snd_lose", 0, nullptr);
    if (resultBox_ != nullptr) {
        Rect rect;
        GetRect(&rect);
        // MoveTo takes the box's centre. For a view from top 0 to bottom 600 the centre lands at
        // 300 - 25 = 275.
        resultBox_->MoveTo(rect.left + (rect.right - rect.left) / 2,
                           rect.top + (rect.bottom - rect.top) / 2 - kBoxRaise);
        resultBox_->Show();
        resultBox_->Redraw();
    }
    if (!app->GetTableInfoText().empty()) {
        if (auto* advert = dynamic_cast<CAdvertBar*>(FindObjectByName(kAdvertBarName)))
            advert->ClickPageButton("刷新排名");
    }
    // A look-on user has no next game to prepare; the timer that closes their box was started in
    // CreateResultBox.
    if (!IsLookOn()) PrepareNextGame(result.five);
    TakeSnapshot("result");
}

void CTrvkTableView::PrepareNextGame(int matchPauseSeconds) {
    CGameApp* app = App();
    if (app != nullptr && app->IsMatch() != 0) {
        // Later notifications (the next game's start) wait for the game reset.
        if (MessageQueueObject* queue = EventQueue()) {
            // The busy mark and resultHold_ go together: the flag stops OnResultEvent from
            // dispatching at once and lets ReleaseResultHold know there is a dispatch to make up.
            queue->SetBusy();
            resultHold_ = true;
        }
        const EngineMessage reset(GetId(), TABLE_EVENT_ROUND_RESET);
        // Negative seconds become 0 before the cast, which would otherwise turn them into a huge
        // unsigned delay; 5 gives 5000 ms.
        DelayAction(static_cast<uint32_t>(std::max(0, matchPauseSeconds)) * 1000u, &reset);
    }
    StartClock();
    if (clock_ != nullptr) {
        // The clock is started but kept off the screen, where the countdown's digits are shown
        // instead.
        clock_->Hide();
        clock_->Redraw();
    }
    ShowResultCountdown(kTrvkStartCountdown);
    ArmIdleTimer();
}

void CTrvkTableView::ShowResultCountdown(int seconds) {
    if (startCountdown_ == nullptr) return;
    startCountdown_->SetValue(seconds);
    PlaceStartCountdown();
    startCountdown_->Show();
    startCountdown_->Redraw();
}

// The first call builds the canvas, buttons and portraits; later rounds reuse them and only
// repaint. The parts keep the offsets given at creation, since nothing here places them again.
void CTrvkTableView::CreateResultBox() {
    ImageRef image;
    GetImage(&image, "游戏结果框", 0);
    if (resultBox_ == nullptr) {
        // An image without a size still yields a 1 x 1 canvas rather than one of zero size.
        resultBox_ = CreateCanvas(std::max(1, image.width), std::max(1, image.height), kBoxColourKey);
        // resultBox_ stays null here, so the next round tries again.
        if (resultBox_ == nullptr) return;
        resultBox_->SetAlwaysOnTop();
        resultBox_->SetZ(kBoxZ);
        resultBox_->SetName("ResultBox");
        resultBox_->BindEvent(EVT_DRAG, GetId(), TABLE_EVENT_DRAG_RESULT_BOX);
        // GetX and GetY give the box's centre; half the size is taken off to get the corner the
        // parts are measured from.
        const double left = resultBox_->GetX() - resultBox_->GetWidth() / 2;
        const double top = resultBox_->GetY() - resultBox_->GetHeight() / 2;
        const auto attach = [this](SceneObject* child, double x, double y) {
            child->MoveTo(x, y);
            child->SetZ(kBoxZ);
            resultBox_->AttachChild(child, LINK_WIDGET_BODY);
        };
        // Both buttons and the look-on timer send the same event, so there is one way to close the
        // box.
        resultClose_ = CreateImageButton("结果框关闭", CARD_BUTTON_CLOSE_RESULT, nullptr, 1, nullptr, nullptr);
        if (resultClose_ != nullptr)
            attach(resultClose_, left + resultBox_->GetWidth() - kCloseRightInset, top + kCloseTop);
        resultConfirm_ = CreateImageButton("结果框确定", CARD_BUTTON_CLOSE_RESULT, nullptr, 1, nullptr, nullptr);
        if (resultConfirm_ != nullptr) attach(resultConfirm_, resultBox_->GetX(), top + kConfirmTop);
        for (int k = 0; k < kTrvkResultRows; ++k) {
            CanvasObject* portrait = CreateCanvas(kPortraitSize, kPortraitSize, kBoxColourKey);
            // A portrait that cannot be made costs only its own picture: DrawResultRows still
            // writes that row's name and change.
            if (portrait == nullptr) continue;
            portrait->BindEvent(EVT_MOUSE_ENTER, GetId(), TABLE_EVENT_SHOW_POPUP);
            portrait->BindEvent(EVT_MOUSE_LEAVE, GetId(), TABLE_EVENT_HIDE_POPUP);
            attach(portrait, resultBox_->GetX() - kPortraitLeftOfCentre, top + kPortraitTop + kRowSpacing * k);
            resultPortraits_[k] = portrait;
        }
        resultBox_->Hide();
    }
    // The canvas still holds the last round's texts, and new ones would be drawn over them.
    resultBox_->Clear();
    resultBox_->DrawImage(&image, 0, 0, image.width, image.height, 0.0, 1.0);
    DrawResultRows();
    resultBox_->Redraw();
    if (IsLookOn()) {
        resultCloseSeconds_ = kTrvkLookOnResultSeconds;
        // A timer left from an earlier result would close this box before its ten seconds are up.
        CancelAction(resultCloseId_);
        const EngineMessage close(GetId(), CARD_BUTTON_CLOSE_RESULT);
        resultCloseId_ = DelayAction(kTrvkLookOnResultMs, &close);
    }
}

// Paints the four rows, then the summary, and rebuilds resultTexts_ as a record of every text
// drawn with its place, colour and weight.
void CTrvkTableView::DrawResultRows() {
    resultTexts_.clear();
    CTrvkGameData* data = GameData();
    CGameApp* app = App();
    if (data == nullptr || app == nullptr || resultBox_ == nullptr) return;
    const TrvkResultInfo& result = data->GetResultRecord();
    const bool silver = app->IsSilverRoom();
    uint32_t colour = kTextColour;
    int weight = kOtherWeight;
    // Captures by reference, so each recorded text gets the colour and weight current at the call.
    // Change these variables together with SetFont and SetTextColor, or the record will differ
    // from the canvas.
    const auto draw = [&](int x, int y, const std::string& text) {
        resultBox_->DrawText(x, y, text);
        resultTexts_.push_back({x, y, text, colour, weight});
    };
    for (int chair = 0; chair < kTrvkResultRows; ++chair) {
        const int y = TrvkResultRowY(chair);
        const bool own = chair == OwnChair();
        colour = own ? kOwnRowColour : kTextColour;
        weight = own ? kOwnWeight : kOtherWeight;
        resultBox_->SetFont(kFontSize, weight, "宋体");
        resultBox_->SetTextColor(colour, 1.0);
        draw(kRowNameX, y, app->GetChairUserName(chair));
        draw(kRowChangeX, y,
             TrvkResultChangeText(silver ? result.base.silverChange[chair] : result.base.scoreChange[chair]));
        CanvasObject* portrait = resultPortraits_[chair];
        CTrvkPlayerBoard* board = Board(0);
        // The row's texts are already drawn, so skipping here leaves out only the picture and its
        // popup binding.
        if (portrait == nullptr || board == nullptr) continue;
        const int character = app->GetChairUser(chair).character;
        portrait->Clear();
        const ImageRef picture = board->LoadCharacterImage(character, kPortraitType);
        if (picture.descriptor != nullptr) portrait->DrawImage(&picture, 0, 0, kPortraitSize, kPortraitSize, 0.0, 1.0);
        portrait->Redraw();
        // The box outlives the round, so the old binding is removed before one with the current
        // character number is added; it replaces the binding without a number made at creation.
        portrait->RemoveEventBinding(EVT_MOUSE_ENTER);
        portrait->BindEvent(EVT_MOUSE_ENTER, GetId(), TABLE_EVENT_SHOW_POPUP, static_cast<uintptr_t>(character));
    }
    // The summary keeps the last row's font, in the summary's colour.
    colour = kTextColour;
    // Only the colour is set again. When the own chair is 3 the summary is therefore drawn and
    // recorded at weight 600, otherwise at 400.
    resultBox_->SetTextColor(colour, 1.0);
    const auto name = [app](int chair) { return app->GetChairUserName(chair); };
    for (const TrvkBoxText& line : TrvkResultSummary(result, name)) draw(line.x, line.y, line.text);
}

// Hides the box and brings the table back to its state between games. The box is kept for the next
// result.
void CTrvkTableView::CloseResult() {
    if (resultBox_ != nullptr) {
        resultBox_->Hide();
        resultBox_->Redraw();
    }
    CTrvkGameData* data = GameData();
    CGameApp* app = App();
    const bool playing = data != nullptr && data->IsRunning();
    // If a game is already running, its cards and buttons must stay, and in a match the table is
    // left alone too. Missing game data counts as not running.
    if (!playing && (app == nullptr || app->IsMatch() == 0)) {
        if (IsLookOn()) {
            ClearCards();
        } else {
            ShowTurnButtons();
        }
    }
    // Closing by hand must also stop the pending automatic close; the zeroed id marks that none is
    // waiting.
    if (IsLookOn() && resultCloseId_ != 0) {
        CancelAction(resultCloseId_);
        resultCloseId_ = 0;
    }
    CreateGameInfoBoard();
    PlaceStartCountdown();
    for (CTrvkPlayerBoard* board : boards_) {
        if (board != nullptr) board->ResetBoard();
    }
}

// Ends the pause begun in PrepareNextGame. The frame's queue moves on at every call, but the event
// queue only if a result was holding it, so calling this without a hold does not dispatch an extra
// event.
void CTrvkTableView::ReleaseResultHold() {
    if (MessageQueueObject* frameQueue = GetMessageQueue()) frameQueue->DispatchNext();
    if (!resultHold_) return;
    // Cleared before the dispatch, so a result handled during that call can set a hold of its own
    // without losing it here.
    resultHold_ = false;
    if (MessageQueueObject* queue = EventQueue()) queue->DispatchNext();
}
