// The base table view's bid box, call box and trump box operations that the
// game inherits: submitting a bid, its message line and buttons, the boxes'
// suit buttons and the confirmation of the chosen trump.
#include "cardgame/ui/BidBox.h"

#include <algorithm>
#include <cstdio>

#include "cardgame/CardConnection.h"
#include "cardgame/CardGameApp.h"
#include "cardgame/ui/CardTableView.h"
#include "engine/CanvasObject.h"
#include "engine/controls/ButtonControl.h"
#include "rules/CardCodes.h"

namespace {

constexpr int kBoxLeft = 15;
constexpr int kLineTop = 75;
constexpr int kLineHeight = 20;
constexpr int kLineRight = 460;
constexpr int kCellWidth = 110;
constexpr Rect kLeftRect{15, 224, 200, 270};
constexpr double kOpaque = 1.0;
constexpr int kSpades = 3;

// Suit number to the boxes' button order: spades, hearts, clubs, diamonds.
int ButtonOfSuit(int suit) { return 3 - suit; }

// A null button is skipped, so callers need not test the slots they pass. The redraw makes the new
// latch state visible.
void SetSelected(ButtonControl* button, int on) {
    if (button == nullptr) return;
    button->SetLatched(on);
    button->Redraw();
}

}  // namespace

// The order decides the verdict: 90 is raised to 100 and then fails against the last bid, 145
// fails both tests but reports the last bid, 155 fails the step, and 305 is cut to 300 and sent.
// The lowest bid that passes is 160.
BidCheck CheckBid(int value) {
    BidCheck check{std::clamp(value, kLowestBid, kHighestBid), BidVerdict::kSend};
    if (check.value <= kLastBid) {
        check.verdict = BidVerdict::kNotAboveLast;
    } else if (check.value % kBidMultiple != 0) {
        check.verdict = BidVerdict::kNotMultipleOf10;
    }
    return check;
}

std::string BidRefusalText(BidVerdict verdict) {
    switch (verdict) {
        case BidVerdict::kNotAboveLast: {
            char text[64];
            // The number comes from the same constant CheckBid tests, so the text and the check
            // cannot disagree.
            std::snprintf(text, sizeof text, "分值要大于上次叫分%d, 请重新设定", kLastBid);
            return text;
        }
        case BidVerdict::kNotMultipleOf10: return "分值要为10的倍数, 请重新设定";
        case BidVerdict::kSend: break;
    }
    return {};
}

Rect BidLineRect(int line) {
    return {kBoxLeft, kLineTop + kLineHeight * line, kLineRight, kLineTop + kLineHeight * (line + 1)};
}

// Cell 3 spans 345 to 455, so four cells fit within the line's right edge of 460; a fifth would
// run past it.
Rect BidCellRect(int line, int cell) {
    return {kBoxLeft + kCellWidth * cell, kLineTop + kLineHeight * line, kBoxLeft + kCellWidth * (cell + 1),
            kLineTop + kLineHeight * (line + 1)};
}

Rect BidLeftRect() { return kLeftRect; }

void DrawBidMessage(CanvasObject& box, const char* text) {
    FontState saved;
    // Saved before the font and colour change, because later drawing on the same canvas relies on
    // its own settings.
    box.GetFontState(saved);
    box.SetFont(kBidMessageSize, kBidMessageWeight, "宋体");
    box.SetTextColor(kBidMessageColour, kOpaque);
    box.DrawTextCentered(kBidMessageX, kBidMessageY, text != nullptr ? text : "");
    // The face, size, weight, colour and opacity the box had.
    box.SetFontState(saved);
}

// --- the table view's bid box ---

void CCardTableView::SubmitBid() {
    if (IsLookOn()) return;
    const BidCheck check = CheckBid(bidValue_);
    // The clamped value is kept even when the bid is refused, so the next attempt starts from a
    // value within 100 to 300.
    bidValue_ = check.value;
    if (check.verdict != BidVerdict::kSend) {
        ShowBidMessage(BidRefusalText(check.verdict).c_str());
        return;
    }
    // Nothing answered (0) or nothing sent: the user may submit again.
    const int result = SendBidValue(0, bidValue_);
    if (result != 0 && result != RC_SEND_FAILED) DisableBidButtons();
}

void CCardTableView::ShowBidMessage(const char* text) {
    if (bidBox_ == nullptr) return;
    const Rect area = GetBidLeftRect();
    // The message area is repainted before the text is drawn, so that a new message does not
    // overlap the previous one.
    RepaintBidBoxArea(area.left, area.top, area.right, area.bottom);
    DrawBidMessage(*bidBox_, text);
    bidBox_->Redraw();
}

void CCardTableView::EnableBidButtons() {
    EnableButton(buttons_.bidSubmit, true);
    EnableButton(buttons_.bidPass, true);
}

void CCardTableView::DisableBidButtons() {
    EnableButton(buttons_.bidSubmit, false);
    EnableButton(buttons_.bidPass, false);
}

Rect CCardTableView::GetBidLineRect(int line) { return BidLineRect(line); }
Rect CCardTableView::GetBidCellRect(int line, int cell) { return BidCellRect(line, cell); }
Rect CCardTableView::GetBidLeftRect() { return BidLeftRect(); }

int CCardTableView::SendBidValue(int passFlag, int value) {
    // A missing application, a missing connection and one of another type all end as null here.
    // The result is then RC_SEND_FAILED, which SubmitBid takes as nothing sent and leaves the
    // buttons enabled.
    auto* connection = App() != nullptr ? dynamic_cast<CCardConnection*>(App()->GetConnection()) : nullptr;
    return connection != nullptr ? connection->SendBid(passFlag, value) : RC_SEND_FAILED;
}

// --- the call box and the trump box ---

void CCardTableView::CallSuit(int suit) {
    PreviewTrumpSuit(suit);
    // An onlooker gets the preview above but no latched button. Suit 3 is button 0 and suit 0 is
    // button 3, so the suit has to be 0 to 3.
    if (!IsLookOn()) SetSelected(buttons_.callSuits[ButtonOfSuit(suit)], 1);
}

void CCardTableView::ResetCallButtons() {
    for (ButtonControl* button : buttons_.callSuits) {
        // Only latched buttons are changed, which spares the others a redraw.
        if (button != nullptr && button->IsLatched() != 0) SetSelected(button, 0);
    }
}

void CCardTableView::ChooseTrumpSuit(int suit) {
    SelectTrumpSuit(suit);
    // Latches the button for onlookers too, unlike CallSuit. Other buttons stay as they are;
    // ResetTrumpButtons releases them.
    SetSelected(buttons_.trumpSuits[ButtonOfSuit(suit)], 1);
}

void CCardTableView::ResetTrumpButtons() {
    for (ButtonControl* button : buttons_.trumpSuits) {
        if (button != nullptr && button->IsLatched() != 0) SetSelected(button, 0);
    }
}

void CCardTableView::ConfirmTrump() {
    if (IsLookOn()) return;
    // -1 stands for no choice yet; spades is then stored as the choice, not just used for this one
    // call.
    if (chosenSuit_ == -1) chosenSuit_ = kSpades;
    auto* app = dynamic_cast<CCardGameApp*>(App());
    // The rank falls back to 0 when the application is not a card-game one.
    const int card = FindTrumpCard(chosenSuit_, app != nullptr ? app->GetTrumpRank() : 0);
    SendTrumpCall(card, 1, -1);
}

int CCardTableView::SendTrumpCall(int card, int count, int second) {
    auto* connection = App() != nullptr ? dynamic_cast<CCardConnection*>(App()->GetConnection()) : nullptr;
    if (connection == nullptr) return RC_SEND_FAILED;
    TrumpCallMessage call{};
    call.chair = OwnChair();
    call.card = card;
    // A negative card has no suit or value to look up, so the call still goes out with suit -1 and
    // value 0.
    call.suit = card >= 0 ? GetCardSuit(card) : -1;
    call.value = card >= 0 ? GetCardValue(card) : 0;
    call.count = count;
    call.lastWord = second;
    std::string text;
    return connection->SendTrumpCall(text, call);
}
