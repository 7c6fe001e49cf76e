// The trump set after the auction, the banker's phase (btnSetBottom with
// the bury count for a bottom of no cards) and its end, which the server
// announces when the bottom is buried.
#include <cstdio>
#include <memory>

#include "engine/CanvasObject.h"
#include "engine/EngineMessage.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/NumberDisplay.h"
#include "game/TrvkApp.h"
#include "game/TrvkGameData.h"
#include "game/TrvkRules.h"
#include "game/ui/TrvkBidPanel.h"
#include "game/ui/TrvkCardSprite.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkTableView.h"

namespace {

constexpr uint32_t kTrumpSetTurnDelayMs = 500;
constexpr uint32_t kBottomTakenDelayMs = 500;
constexpr uint32_t kBottomBuriedPauseMs = 2000;
// Bit of the app's side flag that sends the banker's own client down the first branch of
// MarkBankerSide.
constexpr int kSideFlagOwnTrumpBox = 0x40000;
constexpr int kBuryWidth = 100;
constexpr int kBuryHeight = 40;
constexpr uint32_t kBuryColourKey = 0xFF00FF;
constexpr int kBuryTextX = 50;
constexpr int kBuryTextY = 10;
constexpr uint32_t kBuryDigitMode = 2;
constexpr int kBuryButtonRise = 38;
constexpr int kSettingBoardHeight = 50016;
constexpr int kSettingCardHeight = 50019;

// One entry per suit 0-4.
constexpr const char* kSuitNames[] = {"方块", "梅花", "红桃", "黑桃", "王"};

}  // namespace

std::string FormatTrumpSetLine(int suit) {
    // Suit 4 also takes this line, so the table below is indexed with 0 to 3 and its last name is
    // not used here.
    if (suit < 0 || suit > 3) return " <z=vm系统通知> 定主：<c=255>系统<>\r\n";
    char text[96];
    // Diamonds and hearts in red, clubs and spades in black.
    std::snprintf(text, sizeof text, " <z=vm系统通知> 定主：<c=%d>%s<>\r\n", suit % 2 == 0 ? 255 : 0, kSuitNames[suit]);
    return text;
}

std::string FormatBuryCount(int selected, int bottom) {
    char text[32];
    // With a bottom of 8, 6 selected cards give "缺2张" and 9 give "多1张". Exactly 8 gives an empty
    // string, which ShowBuryCount takes as the sign to hide the count.
    if (selected < bottom) {
        std::snprintf(text, sizeof text, "缺%d张", bottom - selected);
    } else if (selected > bottom) {
        std::snprintf(text, sizeof text, "多%d张", selected - bottom);
    } else {
        return {};
    }
    return text;
}

bool CTrvkTableView::IsBanker() {
    // Without game data the answer is false, so callers fall to their non-banker branch. Only the
    // chair is compared: a watcher sitting at the banker's chair also gets true, which is why
    // callers test IsLookOn separately.
    CTrvkGameData* data = GameData();
    return data != nullptr && data->GetBankerChair() == OwnChair();
}

// --- the trump set ---

void CTrvkTableView::OnTrumpSet(const TrumpSetNotice& trump) {
    DeselectAllCards();
    MarkBankerSide();
    ArrangeHandBySuit(trump.card);
    AddChatText(FormatTrumpSetLine(trump.suit).c_str());
    if (clock_ != nullptr) {
        clock_->Show();
        clock_->Redraw();
    }
    ShowStatusText();
    // The turn of the status the trump set leaves (the banker's phase).
    CTrvkGameData* data = GameData();
    // Missing data counts as status 0, and an event of 0 means there is no turn to post. The
    // message goes to this view after the delay, so the handler does not run inside this call.
    if (const uint32_t event = GetTurnEvent(data != nullptr ? data->GetStatus() : 0); event != 0) {
        const EngineMessage turn(GetId(), event);
        DelayAction(kTrumpSetTurnDelayMs, &turn);
    }
    // MarkBankerSide returns before its own hiding of the box for a watcher, and for the banker
    // when the side flag is set. Hiding it here covers those paths too.
    if (trumpBox_ != nullptr) {
        trumpBox_->Hide();
        trumpBox_->Redraw();
    }
}

void CTrvkTableView::MarkBankerSide() {
    if (IsLookOn()) return;
    CGameApp* app = App();
    // On this path the call buttons and the boards' banker marks are left as they are; only the
    // trump suit buttons are reset and hidden.
    if (app != nullptr && (app->GetSideFlag() & kSideFlagOwnTrumpBox) != 0 && IsBanker()) {
        ResetTrumpButtons();
        for (ButtonControl* button : buttons_.trumpSuits) {
            if (button != nullptr) button->Hide(), button->Redraw();
        }
        return;
    }
    if (trumpBox_ != nullptr) {
        trumpBox_->Hide();
        trumpBox_->Redraw();
    }
    for (ButtonControl* button : callButtons_) {
        if (button != nullptr) button->Hide(), button->Redraw();
    }
    CTrvkGameData* data = GameData();
    const int banker = data != nullptr ? data->GetBankerChair() : -1;
    // The chair is -1 without data. It has to be in range before it is turned into a seat or used
    // in the modulo below.
    if (banker < 0 || banker >= kTrvkChairs) return;
    if (CTrvkPlayerBoard* board = Board(ChairToSeat(banker))) board->ShowBanker(1);
    // The chair two places on is the banker's partner and gets the other mark. With four chairs,
    // banker 3 gives (3 + 2) % 4 = 1.
    if (CTrvkPlayerBoard* board = Board(ChairToSeat((banker + 2) % kTrvkChairs))) board->ShowBanker(0);
}

// --- the banker's phase ---

void CTrvkTableView::OnBankerPhase() {
    // The trump set posts this turn again; once the bottom is buried it is over.
    CTrvkGameData* data = GameData();
    if (data == nullptr || !data->IsBankerTurn()) return;
    // The bottom of this game has no card to hand to the banker, and the
    // picture the calls left up is not his to wait for.
    if (IsBanker()) {
        // A watcher at the banker's chair keeps the status text but still goes through
        // OnBottomTaken.
        if (!IsLookOn()) HideStatusText();
        OnBottomTaken();
        return;
    }
    // At the other seats the banker's cards are laid out again, and no bury turn is posted from
    // here.
    PlaceHandCards(data->GetBankerChair());
}

void CTrvkTableView::OnBottomTaken() {
    PlaceHandCards(OwnChair());
    ArrangeHand(1);
    const EngineMessage buryTurn(GetId(), TRVK_EVENT_BURY_TURN);
    // The empty delay fills the first group and the message the second, which puts the 500 ms
    // pause ahead of the bury turn. OnBidEvent receives that event and brings up the button and
    // the count.
    BeginGroup();
    DelayAction(kBottomTakenDelayMs, nullptr);
    NextGroup();
    DelayAction(GetMinActionInterval(), &buryTurn);
    EndGroup();
}

void CTrvkTableView::PlaceBuryButton() {
    if (!IsBanker()) return;
    // Created on first use and kept for later deals; OnBottomBuried just hides it. If creation
    // fails, the next call tries again.
    if (buttons_.setBottom == nullptr) {
        buttons_.setBottom = CreateImageButton("btnSetBottom", CARD_BUTTON_SET_BOTTOM, nullptr, 1, nullptr, nullptr);
        if (buttons_.setBottom == nullptr) return;
    }
    PlaceBidParts();
    // Burying is possible only with exactly the bottom's number of cards selected. OnBidEvent
    // comes back here after each card release or right press in the bury turn, so the state
    // follows the selection.
    EnableButton(buttons_.setBottom, CountSelected() == GetBottomCardCount());
    buttons_.setBottom->Show();
    buttons_.setBottom->Redraw();
}

void CTrvkTableView::ShowBuryCount() {
    // The canvas and its digits are built together, once. The digits can still be null beside a
    // valid canvas, hence the separate checks further down.
    if (buryCanvas_ == nullptr) {
        buryCanvas_ = CreateCanvas(kBuryWidth, kBuryHeight, kBuryColourKey);
        if (buryCanvas_ == nullptr) return;
        buryCanvas_->SetAlwaysOnTop();
        buryCanvas_->SetName("BuryCount");
        buryDigits_ = AddObject(std::make_unique<NumberDisplay>());
        if (buryDigits_ != nullptr) {
            buryDigits_->CreateDigits("digit_green", kBuryDigitMode);
            // These are the non-digit characters FormatBuryCount can produce. A new character in
            // its wording needs a glyph here as well.
            for (const char* glyph : {"多", "缺", "张"}) {
                ImageRef image;
                const std::string name = std::string("sz_bottom_") + glyph;
                buryDigits_->AddGlyph(glyph, *GetImage(&image, name.c_str(), 0));
            }
            buryCanvas_->AttachChild(buryDigits_, LINK_WIDGET_BODY);
        }
    }
    buryCanvas_->Clear();
    buryCanvas_->Resize(kBuryWidth, kBuryHeight);
    PlaceBidParts();
    // The layout's place: a selection and a resize put the count in one spot.
    PlaceBuryCount();
    // The text is computed afresh from the current selection on each call; an empty one means the
    // count is right and both parts go away.
    buryText_ = FormatBuryCount(CountSelected(), GetBottomCardCount());
    if (buryText_.empty()) {
        buryCanvas_->Hide();
        if (buryDigits_ != nullptr) buryDigits_->Hide(), buryDigits_->Redraw();
        buryCanvas_->Redraw();
        return;
    }
    if (buryDigits_ != nullptr) {
        buryDigits_->SetText(buryText_.c_str());
        buryDigits_->Show();
        buryDigits_->Redraw();
    }
    buryCanvas_->Show();
    buryCanvas_->Redraw();
}

void CTrvkTableView::UpdateBuryTurn() {
    // Both parts read the selection anew, so the same call opens the turn and follows every later
    // change of cards.
    PlaceBuryButton();
    ShowBuryCount();
}

int CTrvkTableView::SetBottomButtonY() {
    const int bs = GetIntSetting(kSettingBoardHeight), bh = GetIntSetting(kSettingCardHeight);
    CTrvkApp* app = TrvkApp();
    // On a small work area the button goes up by a further half card height.
    const int smallRise = app != nullptr && app->IsSmallWorkArea() ? bh / 2 : 0;
    ImageRef button;
    GetImage(&button, "btnSetBottom", 0);
    // Measured up from the table's bottom edge. With top 0, height 600, a button 40 high, cards of
    // 100 and a board of 50, y is 600 - 20 - 100 - 50 - 38 = 392, or 342 on a small work area.
    return geometry_.top + geometry_.height - button.height / 2 - bh - bs - kBuryButtonRise - smallRise;
}

void CTrvkTableView::PlaceBidParts() {
    const int centreX = geometry_.left + geometry_.width / 2;
    if (buttons_.setBottom != nullptr) buttons_.setBottom->MoveTo(centreX, SetBottomButtonY());
    // The 10 matches kPanelRise, which CreateBidBox and ShowBidBoxTurn use for the same panel.
    // Change them together, or the panel jumps when the table is laid out again.
    if (bidBox_ != nullptr) bidBox_->MoveTo(centreX, geometry_.top + geometry_.height / 2 - 10);
}

void CTrvkTableView::PlaceBuryCount() {
    // MoveBuryCount uses the canvas without a check of its own, so this one has to come first.
    if (buryCanvas_ == nullptr) return;
    ImageRef button;
    // The width comes from the image and not from the button object, so the count can be placed
    // even when the button does not exist.
    GetImage(&button, "btnSetBottom", 0);
    CTrvkApp* app = TrvkApp();
    const TrvkPoint at = TrvkBuryCountPoint(geometry_.left, geometry_.width, static_cast<int>(buryCanvas_->GetWidth()),
                                            button.width, SetBottomButtonY(), app != nullptr && app->GetHaveRemindBtn() != 0);
    MoveBuryCount(at.x, at.y);
}

void CTrvkTableView::MoveBuryCount(int x, int y) {
    // The canvas moves first because the digits are placed from its new left and top edges.
    buryCanvas_->MoveTo(x, y);
    // The text's place in the canvas.
    if (buryDigits_ != nullptr) buryDigits_->MoveTo(buryCanvas_->GetLeft() + kBuryTextX, buryCanvas_->GetTop() + kBuryTextY);
}

// --- the phase's end ---

void CTrvkTableView::OnBottomBuried() {
    PlaySound("Snd_SetBottom", 0, nullptr);
    CTrvkGameData* data = GameData();
    if (data == nullptr) return;
    GetTrvkRules().BuildDisplayOrder(data->GetTrumpSuit(), data->GetDealTrumpRank());
    uint32_t pauseMs = 0;
    if (IsBanker()) {
        if (buttons_.setBottom != nullptr) buttons_.setBottom->Hide(), buttons_.setBottom->Redraw();
        // Looks for at least one marked card among those in the banker's own hand. This has to be
        // read before the hand is laid out again below.
        bool marked = false;
        for (int i = 0; i < kTrvkCardSprites; ++i) {
            const TrvkCardState& f = Card(i)->TrvkFields();
            marked |= f.state == SPRITE_IN_HAND && f.ownerChair == OwnChair() && f.markFlag != 0;
        }
        // The banker gets the 2000 ms pause when no card in hand is marked, and a watcher at his
        // chair gets it in either case. Everyone else keeps 0 and goes on after the minimum
        // interval.
        if (!marked || IsLookOn()) pauseMs = kBottomBuriedPauseMs;
        PlaceHandCards(OwnChair());
        ArrangeHandBySuit(FindTrumpCard(data->GetTrumpSuit(), data->GetDealTrumpRank()));
    } else {
        PlaceHandCards(data->GetBankerChair());
    }
    // Done at every seat, not just the banker's; where the count was never built both pointers are
    // null and nothing happens.
    if (buryCanvas_ != nullptr) buryCanvas_->Hide(), buryCanvas_->Redraw();
    if (buryDigits_ != nullptr) buryDigits_->Hide(), buryDigits_->Redraw();
    // The pause is the engine's delay, so the table keeps running meanwhile.
    if (const uint32_t event = GetTurnEvent(data->GetStatus()); event != 0) {
        const EngineMessage turn(GetId(), event);
        BeginGroup();
        DelayAction(pauseMs, nullptr);
        NextGroup();
        DelayAction(GetMinActionInterval(), &turn);
        EndGroup();
    }
    ShowStatusText();
}
