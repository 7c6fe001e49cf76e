// The game view at a waiting table: the boards of the seated chairs, the
// start prompt with the kick warning and the countdown, the game-info board;
// and the view's part in the test hooks (game/ui/TrvkTestHooks.h).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/CanvasObject.h"
#include "engine/ImageRef.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/NumberDisplay.h"
#include "frame/GameState.h"
#include "frame/UserRecords.h"
#include "game/TrvkApp.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkGameInfoBoard.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkStatusPrompt.h"
#include "game/ui/TrvkTableView.h"
#include "game/ui/TrvkTestHooks.h"

namespace {

constexpr int kSeats = 4;
constexpr uint32_t kCountdownFontMode = 2;
constexpr int kInfoBoardWidth = 300;
constexpr int kInfoBoardHeight = 200;
constexpr uint32_t kColourKey = 0xFF00FF;
constexpr int kInfoBoardMargin = 20;
constexpr uint32_t kInfoDigitsLink = 0x1180A2;
constexpr int kInfoDigitsDx = 75;
constexpr int kInfoDigitsDy = -90;
constexpr int kInfoDigitsStartValue = 1001;

// The seconds the warning names: the idle-kick timer's when the room kicks
// idle players, else the server's own kick time in the table data, which it
// sends in every room. None (0) when neither is known.
int KickWarningSeconds(CGameApp& app, int timerSeconds) {
    if (timerSeconds > 0) return timerSeconds;
    const auto* table = static_cast<const uint8_t*>(app.GetTableDataBuffer());
    int32_t seconds = 0;
    if (table != nullptr) std::memcpy(&seconds, table + CMainGame::kIdleSecondsOffset, sizeof seconds);
    return seconds > 0 ? seconds : 0;
}

int ChairOfRecord(uintptr_t user) {
    return user != 0 ? reinterpret_cast<const UserRecord*>(user)->chairNo : -1;
}

}  // namespace

// Only while the application that took the view is still the process's:
// the view may outlive it (the engine frees its objects last).
CTrvkTableView::~CTrvkTableView() {
    if (attachedApp_ != nullptr && GetGameApp() == attachedApp_) attachedApp_->Handler().SetTrvkView(nullptr);
}

void CTrvkTableView::AttachToGame() {
    attachedApp_ = TrvkApp();
    if (attachedApp_ != nullptr) attachedApp_->Handler().SetTrvkView(this);
}

void CTrvkTableView::TakeSnapshot(const char* name) { TrvkTestHooks::Process().TakeSnapshot(name); }

void CTrvkTableView::AddChatText(const char* text) {
    TrvkTestHooks::Process().AddChat(text);
    CCardTableView::AddChatText(text);
}

void CTrvkTableView::BindOwnBoard() {
    if (boards_[0] != nullptr) boards_[0]->ShowPlayer(OwnChair());
}

void CTrvkTableView::OnPlayerSitDown(uintptr_t user) {
    const int chair = ChairOfRecord(user);
    if (CTrvkPlayerBoard* board = chair >= 0 ? Board(ChairToSeat(chair)) : nullptr) board->ShowPlayer(chair);
}

void CTrvkTableView::OnPlayerStandUp(uintptr_t user) {
    const int chair = ChairOfRecord(user);
    if (CTrvkPlayerBoard* board = chair >= 0 ? Board(ChairToSeat(chair)) : nullptr) board->ClearPlayer();
}

void CTrvkTableView::OnPlayerStarted(int chair) {
    CCardTableView::OnPlayerStarted(chair);  // another chair's start in the chat
    CTrvkGameData* data = GameData();
    if (data == nullptr) return;
    if (CTrvkPlayerBoard* board = Board(ChairToSeat(chair))) board->ShowReady();
    if (chair == OwnChair()) {
        CancelIdleTimer();
        if (startCountdown_ != nullptr) {
            startCountdown_->Hide();
            startCountdown_->Redraw();
        }
    }
    data->SetCallCount(0);
    CreateGameInfoBoard();
    // From the second game on the last banker keeps his mark while the table fills.
    if (data->GetTableRecord().header.gamesPlayed >= 2) {
        if (CTrvkPlayerBoard* banker = Board(ChairToSeat(data->GetBankerChair()))) banker->ShowBanker(1);
    }
    if (!data->IsRunning()) TakeSnapshot("waiting");
}

void CTrvkTableView::ShowStartPrompt() {
    CTrvkApp* app = TrvkApp();
    if (app == nullptr) return;
    IGameState* state = app->GetGameState();
    const int chairs = std::min(app->GetChairCount(), kSeats);
    for (int chair = 0; chair < chairs; ++chair) {
        if (!app->IsChairTaken(chair)) continue;
        CTrvkPlayerBoard* board = Board(ChairToSeat(chair));
        if (board == nullptr) continue;
        board->ShowPlayer(chair);
        if (state != nullptr && state->IsChairReady(chair)) board->ShowReady();
    }
    if (app->HasGameOption02() && app->GetRestartMark() == 0) {
        if (!IsLookOn() && !app->IsGamePlaying()) ShowWaitSolo();
    } else if (!IsLookOn()) {
        ShowTurnButtons();
    }
    CreateGameInfoBoard();
    // A table that copies its results shows no warning and no countdown.
    if (!app->HasGameOption02()) {
        // A warning of a kick in -1 seconds would be noise: it needs a time.
        if (const int seconds = KickWarningSeconds(*app, GetIdleSeconds()); seconds > 0) {
            AddChatText("\r\n");
            AddChatText(TrvkKickWarning(seconds).c_str());
        }
        StartClock();
        if (startCountdown_ != nullptr && !IsLookOn()) {
            startCountdown_->SetValue(kTrvkStartCountdown);
            PlaceStartCountdown();
            startCountdown_->Show();
            startCountdown_->Redraw();
        }
        ArmIdleTimer();
    }
    TakeSnapshot("waiting");
}

// Only the waiting branch is this piece's; the phases' own turn buttons are
// the bidding's, the banker's and the trick play's.
void CTrvkTableView::ShowTurnButtons() {
    CTrvkGameData* data = GameData();
    if (data == nullptr || IsLookOn() || (App() != nullptr && App()->IsReplayMode() != 0)) return;
    const uint32_t status = data->GetStatus();
    if ((status & TABLE_STATUS_WAITING) != 0 || (status & TABLE_STATUS_PLAYING) == 0) ShowStartButton();
    if ((status & TABLE_STATUS_THROW) != 0) ShowTrickTurnButtons();
}

void CTrvkTableView::CreateStartCountdown() {
    startCountdown_ = AddObject(std::make_unique<NumberDisplay>());
    if (startCountdown_ == nullptr) return;
    startCountdown_->CreateDigits("digit_yellow", kCountdownFontMode);
    startCountdown_->SetName("digit_yellow");
    startCountdown_->Hide();
}

void CTrvkTableView::PlaceStartCountdown() {
    if (startCountdown_ == nullptr || buttons_.start == nullptr) return;
    const TrvkPoint at = TrvkCountdownPoint(
        {static_cast<int>(buttons_.start->GetX()), static_cast<int>(buttons_.start->GetY())});
    startCountdown_->MoveTo(at.x, at.y);
    startCountdown_->SetZ(buttons_.start->GetZ());
    startCountdown_->Redraw();
}

void CTrvkTableView::CreateGameInfoBoard() {
    CTrvkApp* app = TrvkApp();
    CTrvkGameData* data = GameData();
    if (app == nullptr || data == nullptr) return;
    if (infoBoard_ == nullptr) {
        infoBoard_ = CreateCanvas(kInfoBoardWidth, kInfoBoardHeight, kColourKey);
        if (infoBoard_ == nullptr) return;
        infoBoard_->SetName("GameInfoBoard");
        infoBoard_->SetAlwaysOnTop();
        infoBoard_->Redraw();
        infoDigits_ = AddObject(std::make_unique<NumberDisplay>());
        if (infoDigits_ != nullptr) {
            infoDigits_->CreateDigits("bitGameInfoBaseScore", 1);
            infoDigits_->SetName("GameInfoDigits");
            infoDigits_->SetZ(infoBoard_->GetZ());
            infoDigits_->MoveTo(infoBoard_->GetX() + kInfoDigitsDx, infoBoard_->GetY() + kInfoDigitsDy);
            infoBoard_->AttachChild(infoDigits_, kInfoDigitsLink);
            infoDigits_->SetValue(kInfoDigitsStartValue);
            infoDigits_->Show();
        }
    }
    const TrvkDealInfo& deal = data->GetTableRecord().header;
    TrvkGameInfoState s;
    s.isRunning = data->IsRunning();
    s.isPlaying = data->IsPlaying();
    s.isSilverRoom = app->IsSilverRoom();
    s.baseSilver = deal.silverUnit;
    s.baseScore = deal.baseScore;
    s.gameNumber = deal.gamesPlayed;
    s.ownChair = OwnChair();
    s.bankerChair = data->GetBankerChair();
    for (int chair = 0; chair < kSeats; ++chair) s.levels[chair] = data->GetChairLevel(chair);
    if (s.bankerChair >= 0) s.bankerName = app->GetChairUserName(s.bankerChair);
    s.lastCallCount = data->GetCallCount();
    s.trumpSuit = data->GetTrumpSuit();
    s.trumpRank = data->GetTrumpValue();
    ImageRef corner;
    GetImage(&corner, "牌角", 0);
    DrawTrvkGameInfo(*this, *infoBoard_, infoDigits_, PlanTrvkGameInfo(s, corner.width));
    Rect rect;
    GetRect(&rect);
    infoBoard_->Show();
    infoBoard_->MoveTo(rect.left + kInfoBoardMargin + kInfoBoardWidth / 2, rect.top + kInfoBoardMargin + kInfoBoardHeight / 2);
    infoBoard_->Redraw();
}
