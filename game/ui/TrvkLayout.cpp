// The game view's layout: the card-size settings first, then every part of
// the table placed for the view's rectangle, so that any size works; and the
// waiting picture with its own placement.
#include "game/ui/TrvkLayout.h"

#include <algorithm>

#include "engine/CanvasObject.h"
#include "engine/ImageRef.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/NumberDisplay.h"
#include "frame/UserRecords.h"
#include "game/TrvkApp.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkCardSprite.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkTableView.h"

namespace {

// The colours the card layer's texts read, and the size settings.
constexpr uint32_t kSettingGreenText = 50013;
constexpr uint32_t kSettingOrangeText = 50014;
constexpr uint32_t kSettingGreyText = 50015;
constexpr uint32_t kSettingBoardHeight = 50016;
constexpr uint32_t kSettingOwnWidth = 50018;
constexpr uint32_t kSettingOwnHeight = 50019;
constexpr uint32_t kSettingOtherWidth = 50020;
constexpr uint32_t kSettingOtherHeight = 50021;
constexpr int32_t kGreenText = 0x408000;
constexpr int32_t kOrangeText = 0xF67130;
constexpr int32_t kGreyText = 0x404040;

constexpr int kTurnScoreFromRight = 105;
constexpr int kTurnScoreFromTop = 30;
constexpr int kCheckResultX = 107;
constexpr int kCheckResultFromBottom = 18;
constexpr int kInfoBoardCorner = 20;
constexpr int kResultBoxRise = 25;
constexpr int kCallBoxBottomGap = 55;
constexpr int kWaitSoloAboveBoard = 270;
constexpr double kWaitSoloZ = 52000;
constexpr int kBuryCountRemindShift = 60;

}  // namespace

// Both limits fall in the smaller size: width 1000 still takes the 71x96 own card, 1400 still the
// 82x110 one, and 1401 is the first with 98x132. The other hands' back grows only in that last
// step, the limit by which CTrvkPlayerBoard::Place picks its back image too.
TrvkCardMetricImages TrvkCardMetricImagesFor(int mainGameWidth) {
    if (mainGameWidth <= 1000) return {"牌背面71x96", "牌背面50x68"};
    if (mainGameWidth > 1400) return {"牌背面98x132", "牌背面71x96"};
    return {"牌背面82x110", "牌背面50x68"};
}

// The three halves turn centre points into touching edges, given a button centred across the view.
// With left 0, width 1000, a count 40 wide and a button 100 wide, x is 500 + 20 + 50 = 570, so the
// count starts at 550, where the button ends; with the hint button it is 630.
TrvkPoint TrvkBuryCountPoint(int left, int width, int countWidth, int buttonWidth, int buttonY, bool remindButton) {
    return {left + width / 2 + countWidth / 2 + buttonWidth / 2 + (remindButton ? kBuryCountRemindShift : 0), buttonY};
}

TrvkPoint TrvkWaitSoloPoint(int left, int top, int width, int height, int boardHeight, int pictureHeight,
                            bool seatZeroShown) {
    if (!seatZeroShown) return {left + width / 2, top + 3 * height / 4};
    // With board 30 and picture 100, a view 800 high gives min(400, 450) = 400, the middle; one
    // 600 high gives min(300, 250) = 250, which keeps the picture clear of the own hand's area.
    return {left + width / 2, top + std::min(height / 2, height - boardHeight - kWaitSoloAboveBoard - pictureHeight / 2)};
}

// Has to run before the parts are placed: PlaceTableParts and the player boards read these
// settings back, and PlaceWaitSolo uses smallBoardHeight_, which is set only here in this file.
void CTrvkTableView::SetCardMetrics() {
    SetIntSetting(kSettingGreenText, kGreenText);
    SetIntSetting(kSettingOrangeText, kOrangeText);
    SetIntSetting(kSettingGreyText, kGreyText);
    ImageRef image;
    GetImage(&image, "PlayerBoardSmall", 0);
    smallBoardHeight_ = image.height;
    SetIntSetting(kSettingBoardHeight, image.height);
    // The view is the frame's main game: its rectangle is the main-game one,
    // and the card sprites size themselves by the same width.
    Rect area;
    GetRect(&area);
    const TrvkCardMetricImages names = TrvkCardMetricImagesFor(area.right - area.left);
    GetImage(&image, names.own, 0);
    // The one ImageRef serves each load in turn, so its sizes are stored before the next GetImage
    // overwrites them.
    SetIntSetting(kSettingOwnWidth, image.width);
    SetIntSetting(kSettingOwnHeight, image.height);
    GetImage(&image, names.other, 0);
    SetIntSetting(kSettingOtherWidth, image.width);
    SetIntSetting(kSettingOtherHeight, image.height);
}

// The parts of the table the phases' own placements do not cover, and the
// bury count beside btnSetBottom, which the layout places its own way.
void CTrvkTableView::PlaceTableParts() {
    // geometry_ must already hold the view's rectangle. Parts are tested for null one by one, so a
    // layout can run while some of them do not exist.
    const int l = geometry_.left, t = geometry_.top, w = geometry_.width, h = geometry_.height;
    const int bs = GetIntSetting(kSettingBoardHeight), bh = GetIntSetting(kSettingOwnHeight);
    const int sh = GetIntSetting(kSettingOtherHeight);
    if (pattern_ != nullptr) pattern_->MoveTo(l + w / 2, t + h / 2);
    if (shuffle_ != nullptr) shuffle_->MoveTo(l + w / 2, t + h / 2);
    PlacePlayButtons();
    CTrvkGameData* data = GameData();
    if (clock_ != nullptr && data != nullptr) {
        // Without a valid chair the clock stays where it was, since ChairToSeat has no seat to
        // give. The second argument tells GetClockPoint whether the trick is still empty.
        const int chair = data->GetCurrentChair();
        if (chair >= 0 && chair < kTrvkChairs) {
            const TrvkPoint at = GetClockPoint(ChairToSeat(chair), data->GetTableRecord().playsInTrick == 0);
            clock_->MoveTo(at.x, at.y);
        }
    }
    if (turnScore_ != nullptr) turnScore_->MoveTo(l + w - kTurnScoreFromRight, t + kTurnScoreFromTop);
    if (ButtonControl* autoPlay = buttons_.autoPlay) {
        // The row is built from the right with one pixel between buttons, using autoPlay's size
        // for all three. In a view from 0 to 1000 with buttons 40 wide, step is 41 and the centres
        // are lastTrick 978, viewPoints 937 and autoPlay 896. Without autoPlay the other two are
        // not moved.
        const int step = static_cast<int>(autoPlay->GetWidth()) + 1;
        const int x = l + w - step / 2 - 2;
        const int y = t + h - static_cast<int>(autoPlay->GetHeight()) / 2 - 5;
        autoPlay->MoveTo(x - 2 * step, y);
        if (buttons_.viewPoints != nullptr) buttons_.viewPoints->MoveTo(x - step, y);
        if (buttons_.lastTrick != nullptr) buttons_.lastTrick->MoveTo(x, y);
    }
    if (buttons_.checkResult != nullptr) buttons_.checkResult->MoveTo(l + kCheckResultX, t + h - kCheckResultFromBottom);
    PlaceCardViewButton();
    if (infoBoard_ != nullptr) {
        // MoveTo takes a centre, so half the board's size is added to put its corner 20 pixels in
        // from the view's corner.
        infoBoard_->MoveTo(l + kInfoBoardCorner + static_cast<int>(infoBoard_->GetWidth()) / 2,
                           t + kInfoBoardCorner + static_cast<int>(infoBoard_->GetHeight()) / 2);
    }
    if (trumpBox_ != nullptr) trumpBox_->MoveTo(l + w - w / 6 - sh - bs, t + h - bs - bh - kCallBoxBottomGap);
    if (resultBox_ != nullptr) resultBox_->MoveTo(l + w / 2, t + h / 2 - kResultBoxRise);
    PlaceBuryCount();
    PlaceWaitSolo();
    PlaceBottomResult();
    if (statusPicture_ != nullptr) {
        CTrvkApp* app = TrvkApp();
        // A missing app counts as a work area that is not small.
        const TrvkPoint at = TrvkStatusPicturePoint(l, t, w, h, bs, bh, app != nullptr && app->IsSmallWorkArea());
        statusPicture_->MoveTo(at.x, at.y);
    }
}

// --- the waiting picture ---

void CTrvkTableView::ShowWaitSolo() {
    CGameApp* app = App();
    if (app == nullptr || app->IsGamePlaying()) return;
    // The sprite is made once and kept through HideWaitSolo; if creation fails, the next call
    // tries again.
    if (waitSolo_ == nullptr) {
        ImageRef image;
        waitSolo_ = CreateSprite(GetImage(&image, "waitsolo", 0));
        if (waitSolo_ == nullptr) return;
        waitSolo_->SetName("waitsolo");
        waitSolo_->SetZ(kWaitSoloZ);
    }
    PlaceWaitSolo();
    // Cancelling first keeps a repeated call from running two frame animations on the same sprite.
    CancelObjectActions(waitSolo_->GetId());
    FrameAnimAction(waitSolo_, 0, -1, 0, GetMinActionInterval(), nullptr);
    waitSolo_->Show();
    waitSolo_->Redraw();
}

void CTrvkTableView::HideWaitSolo() {
    if (waitSolo_ == nullptr) return;
    CancelObjectActions(waitSolo_->GetId());
    waitSolo_->Hide();
    waitSolo_->Redraw();
}

void CTrvkTableView::PlaceWaitSolo() {
    if (waitSolo_ == nullptr) return;
    Rect r;
    GetRect(&r);
    // Read at the time of the call, so a change in the seat-0 board's visibility moves the picture
    // only at the next placement.
    const bool seatZero = boards_[0] != nullptr && boards_[0]->IsShown();
    const TrvkPoint at = TrvkWaitSoloPoint(r.left, r.top, r.right - r.left, r.bottom - r.top, smallBoardHeight_,
                                           static_cast<int>(waitSolo_->GetHeight()), seatZero);
    waitSolo_->MoveTo(at.x, at.y);
    waitSolo_->Redraw();
}

// --- the sorted player view on the boards ---

void CTrvkTableView::OnRefreshBoards() {
    CGameApp* app = App();
    if (app == nullptr) return;
    TrvkPlayerViewFacts facts;
    facts.modeFlag = app->GetPlayerViewFlag();
    facts.header = app->GetPlayerViewFlaggedCount();
    facts.tablePlayers = app->GetTablePlayerCount();
    // The reported count is held to the row table's size, so a negative or too large one cannot
    // lead to reading outside it.
    const int rows = std::clamp(app->GetPlayerViewCount(), 0, static_cast<int>(CGameApp::kPlayerViewRows));
    for (int i = 0; i < rows; ++i) {
        const auto row = LoadRecord<PlayerViewRowFields>(app->GetPlayerViewRow(i).bytes);
        facts.userIds.push_back(row.userId);
        facts.values.push_back(row.matchScore);
    }
    // The -1 for a user without a chair is what ends the list in TrvkBoardScores: if the second of
    // three users has left, only the first row reaches a board.
    const auto seatOf = [this, app](int32_t user) {
        const int chair = app->GetUserChair(user);
        return chair >= 0 && chair < kTrvkChairs ? ChairToSeat(chair) : -1;
    };
    for (const TrvkBoardScore& score : TrvkBoardScores(facts, seatOf)) {
        // Boards that get no row keep their former score, as nothing is cleared here.
        if (score.seat < 0 || score.seat >= kTrvkChairs || boards_[score.seat] == nullptr) continue;
        boardScores_[score.seat] = score;
        boards_[score.seat]->Redraw();
    }
}
