// The game view's seats: the four boards, the round reset and the start
// prompt between games with the start request.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/NumberDisplay.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/GameState.h"
#include "frame/ui/GameFrame.h"
#include "game/ui/TrvkGameStart.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkStatusPrompt.h"
#include "game/ui/TrvkTableView.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"

namespace {

constexpr int kSeats = 4;

Rect ViewRect(CTrvkTableView& view) {
    Rect rect;
    view.GetRect(&rect);
    return rect;
}

}  // namespace

void CTrvkTableView::CreatePlayerBoards() {
    for (int seat = 0; seat < kSeats; ++seat) {
        boards_[seat] = AddObject(std::make_unique<CTrvkPlayerBoard>());
        if (boards_[seat] != nullptr) boards_[seat]->CreateParts(seat);
    }
}

void CTrvkTableView::RefreshPlayerBoards() {
    CGameApp* app = App();
    if (app == nullptr) return;
    IGameState* state = app->GetGameState();
    const int chairs = std::min(app->GetChairCount(), kSeats);
    for (int chair = 0; chair < chairs; ++chair) {
        CTrvkPlayerBoard* board = Board(ChairToSeat(chair));
        if (board == nullptr) continue;
        if (app->GetChairUserId(chair) != 0) {
            board->ShowPlayer(chair);
            // Between games a table record resets the boards; the chairs that
            // pressed start keep their mark.
            if (state != nullptr && !state->IsRunning() && state->IsChairReady(chair)) board->ShowReady();
        } else {
            board->ClearPlayer();
        }
    }
    ArrangePlayerBoards();
    // The table record may have come with the players: rebuild from it.
    RefreshTable();
    if (state != nullptr && !state->IsRunning()) TakeSnapshot("waiting");
}

void CTrvkTableView::ArrangePlayerBoards() {
    for (CTrvkPlayerBoard* board : boards_) {
        if (board == nullptr) continue;
        board->Place();
        board->PlaceReadyMark();
        board->PlaceCharacter();
    }
}

void CTrvkTableView::OnRoundReset() {
    CGameApp* app = App();
    const int chairs = app != nullptr ? std::min(app->GetChairCount(), kSeats) : kSeats;
    for (int seat : TrvkSeatsToClearOnRoundReset(chairs)) {
        if (CTrvkPlayerBoard* board = Board(seat)) board->ClearPlayer();
    }
    ReleaseResultHold();
}

// --- the start prompt ---

void CTrvkTableView::CreateStartPrompt() {
    buttons_.start = CreateImageButton("btn_StartGame", TABLE_EVENT_START, nullptr, 1, nullptr, nullptr);
    if (slogan_ != nullptr) slogan_->SetName("slogan");
    CreateStartCountdown();
    HideStartPrompt();
}

void CTrvkTableView::HideStartPrompt() {
    for (SceneObject* part : {static_cast<SceneObject*>(buttons_.start), static_cast<SceneObject*>(slogan_),
                              static_cast<SceneObject*>(startCountdown_)}) {
        if (part == nullptr) continue;
        part->Hide();
        part->Redraw();
    }
}

void CTrvkTableView::ShowStartButton() {
    if (HasPlayerLeft() || IsLookOn()) {
        HideStartPrompt();
        return;
    }
    if (buttons_.start != nullptr) {
        EnableButton(buttons_.start, true);
        buttons_.start->Show();
    }
    if (slogan_ != nullptr) slogan_->Show();
    PlaceStartButton();
    PlaceSlogan();
}

// Both pieces follow the seat-0 board's character picture, so the button and
// the slogan stay put whether a layout or ShowStartButton placed them last.
void CTrvkTableView::PlaceStartButton() {
    if (buttons_.start == nullptr) return;
    const Rect r = ViewRect(*this);
    const bool character = boards_[0] != nullptr && boards_[0]->IsCharacterShown();
    const TrvkPoint at =
        TrvkStartButtonPoint(r.left, r.top, r.right - r.left, r.bottom - r.top, smallBoardHeight_, character);
    buttons_.start->MoveTo(at.x, at.y);
    // Shown or moved, an object reaches the screen only once it is redrawn.
    buttons_.start->Redraw();
}

void CTrvkTableView::PlaceSlogan() {
    if (slogan_ == nullptr) return;
    const Rect r = ViewRect(*this);
    const bool character = boards_[0] != nullptr && boards_[0]->IsCharacterShown();
    const int buttonHeight = buttons_.start != nullptr ? static_cast<int>(buttons_.start->GetHeight()) : 0;
    const TrvkPoint at = TrvkSloganPoint(r.left, r.top, r.right - r.left, r.bottom - r.top, smallBoardHeight_,
                                         character, buttonHeight);
    slogan_->MoveTo(at.x, at.y);
    slogan_->Redraw();
}

void CTrvkTableView::OnStartButton() {
    HideStartPrompt();
    CGameApp* app = App();
    if (app == nullptr || HasPlayerLeft()) return;
    CGameConnection* connection = app->GetConnection();
    if (connection == nullptr) return;
    std::string text;
    if (app->HasGameOption40() && app->HasGameOption80()) {
        if (!connection->StartGameChecked(text)) ShowStartButton();
        return;
    }
    if (connection->StartGame(text) || text.empty()) return;
    // A refused start ends the visit: the reason shows, then the window closes.
    (void)platform::ShowMessageBox(text, app->GetAppName(), platform::MB_ICONINFORMATION);
    if (platform::Window* window = app->GetMainWindow()) (void)window->Post(platform::WM_CLOSE, 0, 0);
}
