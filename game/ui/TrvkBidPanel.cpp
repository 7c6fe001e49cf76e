// The level-bidding panel: nine level buttons with their numbers, 叫档 and
// 不叫, the highlight of the chosen level and the panel's range line.
#include "game/ui/TrvkBidPanel.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

#include "engine/CanvasObject.h"
#include "engine/EngineMessage.h"
#include "engine/SpriteObject.h"
#include "cardgame/ui/BidBox.h"
#include "engine/controls/ButtonControl.h"
#include "frame/PlatformUtils.h"
#include "game/TrvkApp.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkTableView.h"

namespace {

constexpr uint32_t kPanelColourKey = 0xFF00FF;
constexpr double kPanelZ = 59000;
// Just above the panel: the buttons; one above: the shown numbers and the highlight.
constexpr double kPartZ = kPanelZ + 0.5;
constexpr double kAboveZ = kPanelZ + 1;
// Under the panel itself: where UpdateBidLevelButtons puts the look of a number that is not in
// use.
constexpr double kBelowZ = kPanelZ - 1;
// Added to a button's own Z: 59000.5 + 0.25 = 59000.75, which lies over the button and under the
// shown number at 59001.
constexpr double kHighlightRise = 0.25;
constexpr int kButtonsLeft = 70;
constexpr int kButtonsTop = 65;
constexpr int kButtonColumnStep = 87;
constexpr int kButtonRowStep = 52;
constexpr int kButtonColumns = 3;
constexpr int kBidButtonInset = 93;
constexpr int kBidButtonRise = 35;
constexpr int kPanelRise = 10;
constexpr uint32_t kDigitMode = 2;
constexpr int kDigitSpacing = -5;
constexpr uint32_t kRangeColour = 0x2766AD;
constexpr uint32_t kRaiseColour = 0xFEF5;
constexpr uint32_t kLowerRefusedColour = 0xFF;
// The last level a lower step must stay above; this game keeps none.
constexpr int kLastLevel = 0;
constexpr int kLevelTextX = 154;
constexpr int kLevelTextY = 215;
constexpr int kLevelTextSize = 12;
constexpr int kLevelTextWeight = 600;

}  // namespace

// The numbers lie over the buttons, so the wheel is handled here: it is turned into the raise or
// lower command for the table view. Returning 1 marks the event as handled, and everything else
// goes to the base class.
int CTrvkBidPanel::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case EVT_WHEEL_UP: SendEvent(EngineMessage(viewId_, CARD_BUTTON_RAISE_BID)); return 1;
        case EVT_WHEEL_DOWN: SendEvent(EngineMessage(viewId_, CARD_BUTTON_LOWER_BID)); return 1;
        default: return NumberDisplay::OnEvent(message);
    }
}

std::string BidVoiceName(bool female, int level, uint32_t seed) {
    // An empty name tells PlayBidVoice to play nothing.
    if (level < 1 || level > 10) return {};
    char name[48];
    std::snprintf(name, sizeof name, "%s%d档", female ? "Female_" : "Male_", level);
    std::string file = name;
    // Just these three levels have a second recording. An odd draw picks it, as in
    // "Female_7档_2.ogg", and the same seed gives the same choice. The caller adds a running
    // counter to the clock, so two bids in one tick still get different seeds.
    if (level == 7 || level == 8 || level == 10) {
        std::minstd_rand random(seed);
        if (random() % 2 == 1) file += "_2";
    }
    return file + ".ogg";
}

std::string FormatBidRange(int lowestValue, int highestValue) {
    char text[64];
    // The arguments are bid values, as stored in the game data, and are converted to levels for
    // display.
    std::snprintf(text, sizeof text, "%d档起叫,最高可以叫%d档", BidLevelOfValue(lowestValue),
                  BidLevelOfValue(highestValue));
    return text;
}

// --- the panel ---

void CTrvkTableView::CreateBidBox() {
    CTrvkGameData* data = GameData();
    ImageRef frame;
    GetImage(&frame, "叫分底框", 0);
    // The panel and its parts are built once and then reused. What follows this block runs on
    // every call and resets the panel for a new turn.
    if (bidBox_ == nullptr) {
        bidBox_ = CreateCanvas(frame.width, frame.height, kPanelColourKey);
        if (bidBox_ == nullptr) return;
        bidBox_->SetZ(kPanelZ);
        bidBox_->SetName("BidPanel");
        bidBox_->EnableInput(1);
        bidBox_->BindEvent(EVT_DRAG, GetId(), TABLE_EVENT_DRAG_BID_BOX);
        bidBox_->MoveTo(geometry_.left + geometry_.width / 2, geometry_.top + geometry_.height / 2 - kPanelRise);
        // Read after the move, because the parts are placed in the same coordinates as the panel
        // and not relative to it.
        const int left = static_cast<int>(bidBox_->GetLeft()), top = static_cast<int>(bidBox_->GetTop());
        const int right = static_cast<int>(bidBox_->GetRight()), bottom = static_cast<int>(bidBox_->GetBottom());
        for (int i = 0; i < kTrvkBidLevels; ++i) {
            // Fills three columns row by row. Button 4 is in column 1, row 1, so it lands at left
            // + 70 + 87 = left + 157 and top + 65 + 52 = top + 117.
            const int x = left + kButtonsLeft + (i % kButtonColumns) * kButtonColumnStep;
            const int y = top + kButtonsTop + (i / kButtonColumns) * kButtonRowStep;
            ButtonControl* button = CreateImageButton("叫分数字按钮", TRVK_EVENT_BID_LEVEL, nullptr, 1, nullptr, nullptr);
            if (button != nullptr) {
                // A name of its own, so that a dump or a script can tell the nine apart.
                char name[16];
                std::snprintf(name, sizeof name, "BidLevel%d", i);
                button->SetName(name);
                // The index travels in the click message's parameter; OnBidEvent reads it back and
                // hands it to SelectBidLevelButton.
                button->SetClickMessage(EngineMessage(GetId(), TRVK_EVENT_BID_LEVEL, static_cast<uintptr_t>(i)));
                button->SetZ(kPartZ);
                button->MoveTo(x, y);
                bidBox_->AttachChild(button, LINK_WIDGET_BODY);
            }
            levelButtons_[i] = button;
            // Each level has two numbers at one spot: look 0 for an enabled button and look 1 for
            // a disabled one. UpdateBidLevelButtons and SetBidPanelShown rely on this order.
            const char* fonts[2] = {"数字1", "数字2"};
            for (int look = 0; look < 2; ++look) {
                auto* digits = AddObject(std::make_unique<CTrvkBidPanel>(GetId()));
                if (digits == nullptr) continue;
                digits->CreateDigits(fonts[look], kDigitMode);
                // Buttons draw in the always-on-top layer: a number in the
                // panel's layer would be hidden under its button.
                digits->SetAlwaysOnTop();
                digits->SetSpacing(kDigitSpacing);
                digits->SetValue(BidValueOfButton(i));
                digits->Refresh();
                digits->SetZ(kPartZ);
                digits->MoveTo(x, y);
                bidBox_->AttachChild(digits, LINK_WIDGET_BODY);
                levelDigits_[i][look] = digits;
            }
        }
        buttons_.bidSubmit = CreateImageButton("叫分框叫档", CARD_BUTTON_SUBMIT_BID, nullptr, 1, nullptr, nullptr);
        buttons_.bidPass = CreateImageButton("叫分框不叫", CARD_BUTTON_PASS_BID, nullptr, 1, nullptr, nullptr);
        const int rowY = bottom - kBidButtonRise;
        // Submit is placed from the right edge and pass from the left, at equal insets on one row.
        for (auto [button, x] : {std::pair{buttons_.bidSubmit, right - kBidButtonInset},
                                 std::pair{buttons_.bidPass, left + kBidButtonInset}}) {
            if (button == nullptr) continue;
            button->SetZ(kPartZ);
            button->MoveTo(x, rowY);
            bidBox_->AttachChild(button, LINK_WIDGET_BODY);
        }
        ImageRef highlight;
        bidHighlight_ = CreateSprite(GetImage(&highlight, "叫分按钮选中", 0));
        if (bidHighlight_ != nullptr) {
            bidHighlight_->SetAlwaysOnTop();
            bidHighlight_->SetZ(kAboveZ);
            bidHighlight_->Show();
            bidBox_->AttachChild(bidHighlight_, LINK_WIDGET_BODY);
        }
    }
    // Enables all the levels again and selects the first, undoing what the last auction disabled.
    // This also writes bidValue_, so the starting value has to be set after it.
    UpdateBidLevelButtons(0);
    // The frame is redrawn over a cleared canvas to remove the old text. The range line comes
    // last, or the frame would cover it.
    bidBox_->Clear();
    bidBox_->DrawImage(&frame, 0, 0, frame.width, frame.height, 0.0, 1.0);
    DrawBidRange(kRangeColour);
    const int lowest = data != nullptr ? data->GetRecordField104() : 0;
    const int highest = data != nullptr ? data->GetRecordField100() : 0;
    // Starts at the lowest allowed value but not under one step, and the highest wins over both. A
    // lowest of 0 gives kTrvkBidStep; without data the highest is 0 and so is the result.
    bidValue_ = std::min(std::max(kTrvkBidStep, lowest), highest);
    const int wait = data != nullptr ? data->GetBidWaitSeconds() : 0;
    // Every seat starts the auction with the full bidding time.
    std::fill(std::begin(seatSeconds_), std::end(seatSeconds_), wait);
    // A watcher at the bidder's chair does not count as having the turn, so his buttons stay
    // disabled.
    const bool ownTurn = data != nullptr && data->GetCurrentChair() == OwnChair() && !IsLookOn();
    if (ownTurn) {
        EnableBidButtons();
        TakeSnapshot("own-bid");
    } else {
        DisableBidButtons();
    }
    PlaySound("Snd_BeginAuction", 0, nullptr);
}

void CTrvkTableView::SetBidPanelShown(bool shown) {
    if (bidBox_ == nullptr) return;
    // Parts whose creation failed are null and are skipped, so a partly built panel can still be
    // shown and hidden.
    auto apply = [shown](SceneObject* part) {
        if (part == nullptr) return;
        if (shown) {
            part->Show();
        } else {
            part->Hide();
        }
        part->Redraw();
    };
    apply(bidBox_);
    for (int i = 0; i < kTrvkBidLevels; ++i) {
        apply(levelButtons_[i]);
        // The look of a level's number follows its button; hiding hides both.
        const bool enabled = levelButtons_[i] != nullptr && levelButtons_[i]->IsInputEnabled();
        for (int look = 0; look < 2; ++look) {
            NumberDisplay* digits = levelDigits_[i][look];
            if (digits == nullptr) continue;
            // Exactly one look may be visible, since both share a place: an enabled level shows
            // look 0 and hides look 1, a disabled one the reverse. With shown false the condition
            // fails for both.
            if (shown && enabled == (look == 0)) {
                digits->Show();
            } else {
                digits->Hide();
            }
            digits->Redraw();
        }
    }
    apply(buttons_.bidSubmit);
    apply(buttons_.bidPass);
    // The highlight is not shown from here, because its place depends on the chosen level.
    // SelectBidLevelButton does that, and ShowBidBoxTurn calls it right after showing the panel.
    if (!shown) apply(bidHighlight_);
}

void CTrvkTableView::FlashIfOwnTurn(int chair) {
    if (chair != OwnChair() || App() == nullptr) return;
    FlashMainWindow(App()->GetMainWindow());
}

void CTrvkTableView::ShowBidBoxTurn() {
    CTrvkGameData* data = GameData();
    if (data != nullptr) FlashIfOwnTurn(data->GetCurrentChair());
    if (clock_ != nullptr) {
        clock_->Show();
        clock_->Redraw();
    }
    // Has to come before the move and the showing: it creates the panel if needed, sets which
    // levels are enabled and picks the bidValue_ that is selected below.
    CreateBidBox();
    if (bidBox_ == nullptr) return;
    bidBox_->MoveTo(geometry_.left + geometry_.width / 2, geometry_.top + geometry_.height / 2 - kPanelRise);
    SetBidPanelShown(true);
    // Re-selects, so that the highlight shows where the buttons now stand.
    SelectBidLevelButton(BidButtonOfValue(bidValue_));
    // Watchers cannot bid; they are offered the button for asking to see the cards instead.
    if (IsLookOn() && buttons_.askCardView != nullptr) {
        EnableButton(buttons_.askCardView, true);
        buttons_.askCardView->Show();
        buttons_.askCardView->Redraw();
    }    TakeSnapshot("bid-turn");
}

void CTrvkTableView::UpdateBidLevelButtons(int lowest) {
    // An index outside the buttons changes nothing, so the earlier enabled states and selection
    // stay.
    if (lowest < 0 || lowest >= kTrvkBidLevels) return;
    for (int i = 0; i < kTrvkBidLevels; ++i) {
        // Everything from the lowest index upwards stays available: with lowest 3, buttons 0 to 2
        // are disabled and the rest enabled.
        const bool enabled = i >= lowest;
        EnableButton(levelButtons_[i], enabled);
        NumberDisplay* shown = levelDigits_[i][enabled ? 0 : 1];
        NumberDisplay* hidden = levelDigits_[i][enabled ? 1 : 0];
        // OnAuctionBid and CreateBidBox can get here while the panel is hidden. Showing a number
        // then would leave it on the table without its panel; SetBidPanelShown picks the right
        // look later.
        const bool panelShown = bidBox_ != nullptr && bidBox_->IsShown();
        if (shown != nullptr) {
            shown->SetZ(kAboveZ);
            if (panelShown) shown->Show();
            shown->Redraw();
        }
        if (hidden != nullptr) {
            hidden->SetZ(kBelowZ);
            hidden->Hide();
            hidden->Redraw();
        }
    }
    // The selection moves to the lowest level still enabled, which also sets bidValue_ to that
    // level's value.
    SelectBidLevelButton(lowest);
}

void CTrvkTableView::SelectBidLevelButton(int index) {
    if (bidHighlight_ == nullptr) return;
    // An index without a button takes the highlight away but leaves bidValue_ as it was.
    if (index < 0 || index >= kTrvkBidLevels) {
        bidHighlight_->Hide();
        bidHighlight_->Redraw();
        return;
    }
    // This is where a click becomes the pending bid value; the highlight merely follows it.
    bidValue_ = BidValueOfButton(index);
    if (ButtonControl* button = levelButtons_[index]) {
        bidHighlight_->MoveTo(button->GetX(), button->GetY());
        // Over the chosen button's picture, under its number.
        bidHighlight_->SetZ(button->GetZ() + kHighlightRise);
    }
    bidHighlight_->Show();
    bidHighlight_->Redraw();
}

void CTrvkTableView::DrawBidRange(uint32_t colour) {
    CTrvkGameData* data = GameData();
    if (data == nullptr) return;
    DrawBidLevel(FormatBidRange(data->GetRecordField104(), data->GetRecordField100()).c_str(), colour);
}

void CTrvkTableView::RaiseBid() { DrawBidRange(kRaiseColour); }

void CTrvkTableView::LowerBid() {
    CTrvkGameData* data = GameData();
    if (data == nullptr) return;
    // Puts the range line back first, so a refusal left by an earlier step does not stay on the
    // panel.
    DrawBidRange(kRaiseColour);
    const int lowest = data->GetRecordField104(), highest = data->GetRecordField100();
    // One step down, but not below the lowest allowed value.
    bidValue_ = std::max(bidValue_ - kTrvkBidStep, lowest);
    // Reached when the lowest value allows 0: from one step the result is 0, the refusal is drawn,
    // and the value returns to one step, or to the highest if that is smaller.
    if (bidValue_ <= kLastLevel) {
        DrawBidLevel("叫档要大于上次档值", kLowerRefusedColour);
        bidValue_ = std::min(kLastLevel + kTrvkBidStep, highest);
    }
}

void CTrvkTableView::ShowBidMessage(const char* text) {
    if (bidBox_ == nullptr) return;
    // Writes the same two members as DrawBidLevel, so they hold the latest line and its colour
    // whichever of the two drew it.
    bidPanelText_ = text != nullptr ? text : "";
    bidPanelColour_ = kBidMessageColour;
    CCardTableView::ShowBidMessage(text);
}

void CTrvkTableView::DrawBidLevel(const char* text, uint32_t colour) {
    if (bidBox_ == nullptr) return;
    bidPanelText_ = text != nullptr ? text : "";
    bidPanelColour_ = colour;
    // The line over the message area restores that area first.
    const Rect area = GetBidLeftRect();
    RepaintBidBoxArea(area.left, area.top, area.right, area.bottom);
    // The font and colour are saved and put back around the drawing, so that other text on this
    // canvas keeps its own.
    FontState saved;
    bidBox_->GetFontState(saved);
    bidBox_->SetFont(kLevelTextSize, kLevelTextWeight, "宋体");
    bidBox_->SetTextColor(colour, 1.0);
    bidBox_->DrawTextCentered(kLevelTextX, kLevelTextY, text != nullptr ? text : "");
    bidBox_->SetFontState(saved);
    bidBox_->Redraw();
}
