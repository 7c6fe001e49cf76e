// The game's part of the table notices and the card-view exchange: the ask
// button of a look-on user and the boards the notices reach.
#include "cardgame/ui/PlayerBoard.h"
#include "engine/Rect.h"
#include "engine/controls/ButtonControl.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkTableView.h"

namespace {

// The button's centre from the view's bottom-left corner.
constexpr int kAskButtonLeft = 43;
constexpr int kAskButtonBottom = 20;

}  // namespace

void CTrvkTableView::OnCardsShownBase(const uint8_t* body, size_t length) {
    CCardTableView::OnCardsShown(body, length);
    TakeSnapshot("cards-shown");
}

void CTrvkTableView::OnCardViewAsked(int askingUserId) {
    CCardTableView::OnCardViewAsked(askingUserId);
    TakeSnapshot("view-asked");
}

CPlayerBoard* CTrvkTableView::GetChairBoard(int chair) { return Board(ChairToSeat(chair)); }

void CTrvkTableView::CreateCardViewButton() {
    buttons_.askCardView =
        CreateImageButton("btn_AskCardView", CARD_BUTTON_ASK_CARD_VIEW, nullptr, 1, nullptr, nullptr);
    if (buttons_.askCardView == nullptr) return;
    // Only a look-on user asks; a player never sees the button.
    if (IsLookOn()) {
        buttons_.askCardView->Show();
    } else {
        buttons_.askCardView->Hide();
    }
    buttons_.askCardView->Redraw();
}

void CTrvkTableView::PlaceCardViewButton() {
    if (buttons_.askCardView == nullptr) return;
    Rect r;
    GetRect(&r);
    buttons_.askCardView->MoveTo(r.left + kAskButtonLeft, r.bottom - kAskButtonBottom);
    buttons_.askCardView->Redraw();
}
