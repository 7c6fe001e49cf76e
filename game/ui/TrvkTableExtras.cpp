// The game view's settings board, QR-code panel and card counter: made with
// the view, placed by its layout, opened by its events.
#include <cstdio>
#include <iterator>
#include <memory>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "frame/GameApp.h"
#include "game/TrvkApp.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkCardCounter.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkQrPanel.h"
#include "game/ui/TrvkSettingsBoard.h"
#include "game/ui/TrvkTableView.h"

namespace {

constexpr uint32_t kCardCounterToggle = 80000189;
// btn_Cardmaster's place from the view's bottom right corner.
constexpr int kCounterButtonFromRight = 185;
constexpr int kCounterButtonFromBottom = 17;

}  // namespace

// Runs after CreatePlayerBoards in OnCreate, so the boards exist when they are named here. A seat
// still without a board is passed over and gets no name later from this code.
void CTrvkTableView::CreateExtras() {
    // The counter's player panels find the boards by these names.
    for (int seat = 0; seat < 4; ++seat) {
        // A board that already has a non-empty name keeps it; only a null or empty name is
        // replaced.
        const char* name = boards_[seat] != nullptr ? boards_[seat]->GetName() : nullptr;
        if (boards_[seat] == nullptr || (name != nullptr && *name != '\0')) continue;
        // The text is five Chinese characters and one digit: 15 bytes in UTF-8 or 10 in GBK, plus
        // the digit and the terminator, well within 32.
        char board[32];
        std::snprintf(board, sizeof board, "玩家姓名板%d", seat);
        boards_[seat]->SetName(board);
    }
    settingsBoard_ = AddObject(std::make_unique<CGameSettingsBoard>(TrvkApp()));
    cardCounterButton_ = CreateImageButton("btn_Cardmaster", kCardCounterToggle, "记牌器", 1, nullptr, nullptr);
    // Hidden until ShowCardCounterButton finds the counter enabled, which FeedCardCounterDeal asks
    // for.
    if (cardCounterButton_ != nullptr) cardCounterButton_->Hide();
    cardCounter_ = AddObject(std::make_unique<CCardCounterPanel>(App()));
    qrPanel_ = AddObject(std::make_unique<CQrCodePanel>(App()));
}

void CTrvkTableView::PlaceExtras() {
    Rect rect;
    GetRect(&rect);
    if (settingsBoard_ != nullptr && settingsBoard_->Body() != nullptr) {
        // Dividing by 2.0 keeps the half pixel of an odd sum: edges 0 and 1025 give 512.5.
        settingsBoard_->Body()->MoveTo((rect.left + rect.right) / 2.0, (rect.top + rect.bottom) / 2.0);
    }
    if (cardCounterButton_ != nullptr) {
        // With the view's bottom right corner at (1280, 800) the button goes to (1095, 783).
        cardCounterButton_->MoveTo(rect.right - kCounterButtonFromRight, rect.bottom - kCounterButtonFromBottom);
    }
    if (cardCounter_ != nullptr) cardCounter_->Place(rect);
    if (qrPanel_ != nullptr) qrPanel_->Place(rect);
}

int CTrvkTableView::OnExtrasEvent(const EngineMessage& message) {
    switch (message.code) {
        case TABLE_EVENT_GAME_OWN:
            // The code counts as handled even without a board; 0 is returned for foreign codes
            // alone.
            if (settingsBoard_ == nullptr) return 1;
            if (settingsBoard_->IsShown()) {
                settingsBoard_->Hide();
                settingsBoard_->Redraw();
            } else {
                settingsBoard_->Open();
            }
            return 1;
        case kCardCounterToggle: ToggleCardCounter(); return 1;
        default: return 0;
    }
}

void CTrvkTableView::ShowQrCode(const uint8_t* body, size_t length) {
    if (qrPanel_ != nullptr) qrPanel_->Build(body, length);
}

void CTrvkTableView::ToggleCardCounter() {
    // Build comes before any other use of the panel, and a false result leaves the toggle without
    // effect.
    if (cardCounter_ == nullptr || !cardCounter_->Build()) return;
    if (cardCounter_->IsShown()) {
        cardCounter_->Hide();
        cardCounter_->Redraw();
        return;
    }
    Rect rect;
    GetRect(&rect);
    CanvasObject* body = cardCounter_->Body();
    const double buttonHeight = cardCounterButton_ != nullptr ? cardCounterButton_->GetHeight() : 0;
    // The panel is placed anew at each opening, flush right and one button height above the view's
    // bottom. With the corner at (1280, 800), a 30 high button and a 400 by 200 panel, the centre
    // is (1080, 670).
    body->MoveTo(rect.right - cardCounter_->GetWidth() / 2,
                 rect.bottom - buttonHeight - cardCounter_->GetHeight() / 2);
    cardCounter_->Draw();
    cardCounter_->Show();
    cardCounter_->Redraw();
}

void CTrvkTableView::ShowCardCounterButton(int show) {
    if (cardCounterButton_ == nullptr) return;
    CGameApp* app = App();
    // A request to show is not enough: the application must also enable the counter. Otherwise the
    // button is hidden, even if it was visible before.
    if (show != 0 && app != nullptr && app->IsCardCounterEnabled() != 0) {
        cardCounterButton_->Show();
    } else {
        cardCounterButton_->Hide();
    }
    cardCounterButton_->Redraw();
}

void CTrvkTableView::FeedCardCounterDeal() {
    CTrvkGameData* data = GameData();
    if (cardCounter_ == nullptr || data == nullptr) return;
    (void)cardCounter_->Build();
    // The whole fixed array is passed, its length taken from the array type and not from a count
    // of cards held.
    const auto& hand = data->GetTableRecord().header.cards;
    cardCounter_->SetRemainingExcept(hand, static_cast<int>(std::size(hand)));
    cardCounter_->Draw();
    ShowCardCounterButton(1);
}

void CTrvkTableView::FeedCardCounterPlay(int chair, const int* cards, int count) {
    if (cardCounter_ == nullptr || cards == nullptr) return;
    for (int i = 0; i < count; ++i) {
        // Negative entries are skipped without ending the loop: {12, -1, 40} with count 3 still
        // moves 12 and 40. The panel is drawn once, after the last card.
        if (cards[i] < 0) continue;
        cardCounter_->RemoveCard(cards[i]);
        cardCounter_->AddPlayedCard(chair, cards[i]);
    }
    cardCounter_->Draw();
}

void CTrvkTableView::ResetCardCounter() {
    if (cardCounter_ == nullptr) return;
    cardCounter_->Reset();
    cardCounter_->Draw();
    cardCounter_->Hide();
    cardCounter_->Redraw();
}
