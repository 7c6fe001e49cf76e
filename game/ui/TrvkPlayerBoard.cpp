/*
 * Builds, draws and places one seat's name plate and the marks around it. CreateParts comes first:
 * it makes the canvas and the hidden parts that the other methods show, move and hide. ShowPlayer
 * then ties the board to a chair, draws it and places it, and ClearPlayer unties it again. The
 * free functions work out points relative to the game's corner, and the placing methods add that
 * corner. The rank and offline pictures share one badge sprite, so the order of calls decides
 * which one shows.
 */
#include "game/ui/TrvkPlayerBoard.h"

#include <string>

#include "engine/CanvasObject.h"
#include "engine/EngineMessage.h"
#include "engine/ImageDescriptor.h"
#include "engine/SpriteObject.h"
#include "engine/controls/NumberDisplay.h"
#include "frame/GameApp.h"
#include "frame/ui/GameFrame.h"

namespace {

constexpr uint32_t kColourKey = 0xFF00FF;
constexpr uint32_t kPartLinks = 0x1BC0EB;
constexpr int kSettingBoardHeight = 50016;
constexpr int kSettingCardHeight = 50019;

}  // namespace

// The plates of seats 1 and 3 are turned, so the plate height h becomes their extent across the
// screen and half of it sets the distance from the side edge. With w 1000, hGame 700 and h 30,
// seat 0 is centred at (500, 685) and seat 3 at (985, 350).
TrvkBoardPlace TrvkBoardPoint(int seat, int w, int hGame, int h) {
    switch (seat) {
        case 0: return {{w / 2, hGame - h / 2}, 0};
        case 1: return {{h / 2 - 1, hGame / 2}, 272};
        case 2: return {{w / 2, h / 2}, 0};
        case 3: return {{w - h / 2, hGame / 2}, 90};
        default: return {};
    }
}

TrvkPoint TrvkReadyMarkPoint(int seat, int w, int hGame, int h, int cardHeight, bool largePicture) {
    // The distance from the edge grows with the own card: cards 110 high give 200, so in a game
    // 1000 wide seat 3 stands at x 800; cards 132 high give 222 and x 778.
    const int d = cardHeight >= 132 ? 222 : 200;
    switch (seat) {
        // Beside a shown character the mark moves 166 to the right, level with the picture's
        // centre, which TrvkCharacterPoint puts at the same height.
        case 0: return largePicture ? TrvkPoint{w / 2 + 166, hGame - h - 135} : TrvkPoint{w / 2, 3 * hGame / 4};
        case 1: return {d, hGame / 2};
        case 2: return {w / 2, d};
        case 3: return {w - d, hGame / 2};
        default: return {};
    }
}

// 135 and 67 are half the height and width of the 135 x 270 canvas from CreateParts, so seat 0's
// picture stands on the plate's upper edge and seat 1's begins beside its turned plate. Changing
// the canvas size means changing these too.
TrvkPoint TrvkCharacterPoint(int seat, int w, int hGame, int h) {
    switch (seat) {
        case 0: return {w / 2, hGame - h - 135};
        case 1: return {h + 67, hGame / 2};
        case 2:
        case 3: return {w - h - 67, hGame / 2};
        default: return {};
    }
}

TrvkPoint TrvkBidLabelPoint(int seat, int w, int hGame, int h, int backHeight, int labelWidth, int boardHeight,
                            int cardHeight) {
    // Half the label's width is added because the point is a centre. With backHeight 68, h 30 and
    // labelWidth 60, o is 68 + 30 + 40 + 30 + 10 = 178, so seat 1's label begins at 148, past
    // plate and cards.
    const int o = backHeight + h + 40 + labelWidth / 2 + 10;
    switch (seat) {
        case 1: return {o, hGame / 2 - 41};
        case 2: return {w - o, hGame / 2 - 41};
        case 0:
        case 3: return {w / 2, hGame - cardHeight - boardHeight - 51};
        default: return {};
    }
}

Rect CTrvkPlayerBoard::GetGameRect() { return GetMainGameRect(); }

int CTrvkPlayerBoard::OnEvent(const EngineMessage& message) {
    // The digits' width may have changed during the roll, and the spare canvas is placed by it.
    if (message.code == BOARD_EVENT_POINTS_ROLLED) {
        PlaceScoreDigits();
        return 1;
    }
    return CPlayerBoard::OnEvent(message);
}

void CTrvkPlayerBoard::CreateParts(int seat) {
    SetSeat(seat);
    ImageRef plate;
    GetImage(&plate, "PlayerBoardSmall", PlateFrame());
    plateHeight_ = plate.height;
    // An image without a size falls back to 121 x 29, so the canvas never gets a zero side.
    canvas_ = CreateCanvas(plate.width > 0 ? plate.width : 121, plate.height > 0 ? plate.height : 29, kColourKey);
    if (canvas_ == nullptr) return;
    canvas_->SetAlwaysOnTop();
    canvas_->SetZ(1000);
    canvas_->SetTextColor(0xFFFFFF, 1.0);
    SetBody(canvas_, kPartLinks);
    const double above = canvas_->GetZ() + 0.1;
    spare_ = CreateCanvas(80, 30, kColourKey);
    if (spare_ != nullptr) spare_->Hide();
    character_ = CreateCanvas(135, 270, kColourKey);
    if (character_ != nullptr) {
        // Lower seats lie higher: seat 0 gets 1000.4 and seat 3 gets 1000.1, which settles the
        // order where pictures overlap.
        character_->SetZ(canvas_->GetZ() + 0.1 * (4 - seat));
        character_->Hide();
    }
    const bool isMatch = GetGameApp() != nullptr && GetGameApp()->IsMatch() != 0;
    points_ = AddObject(std::make_unique<NumberDisplay>());
    if (points_ != nullptr) {
        points_->CreateDigits(isMatch ? "ScoreDigitMatch" : "ScoreDigit", 2);
        ImageRef unit;
        GetImage(&unit, isMatch ? "ScoreUniteMatch" : "ScoreUnite", 0);
        points_->AddGlyph("分", unit);
        points_->SetSuffix("分");
        points_->SetZ(above);
        points_->Hide();
    }
    restCount_ = AddObject(std::make_unique<NumberDisplay>());
    if (restCount_ != nullptr) {
        restCount_->CreateDigits("digit_restcard", 2);
        ImageRef zhang;
        GetImage(&zhang, "word_zhang", 0);
        restCount_->AddGlyph("张", zhang);
        restCount_->SetSuffix("张");
        restCount_->SetZ(above);
        restCount_->Hide();
    }
    ImageRef image;
    GetImage(&image, "animation_Banker", 0);
    banker_ = CreateSprite(&image);
    if (banker_ != nullptr) banker_->SetZ(above), banker_->Hide();
    GetImage(&image, "animation_AutoPlay", 0);
    badge_ = CreateSprite(&image);
    if (badge_ != nullptr) badge_->SetZ(above), badge_->Hide();
    GetImage(&image, "文字—叫分", 0);
    bidLabel_ = CreateSprite(&image);
    if (bidLabel_ != nullptr) bidLabel_->SetAlwaysOnTop(), bidLabel_->Hide();
    bidNumber_ = AddObject(std::make_unique<NumberDisplay>());
    if (bidNumber_ != nullptr) {
        bidNumber_->CreateDigits("数字1", 2);
        bidNumber_->SetSpacing(-5);
        // Only a starting value; ShowBidLabel sets the real bid before it shows the number.
        bidNumber_->SetValue(120);
        bidNumber_->SetZ(above);
        bidNumber_->Hide();
    }
    GetImage(&image, "文字-不叫", 0);
    passLabel_ = CreateSprite(&image);
    if (passLabel_ != nullptr) passLabel_->SetZ(above), passLabel_->Hide();
    Hide();
}

void CTrvkPlayerBoard::ShowRankBadge() {
    if (badge_ == nullptr) return;
    CGameApp* app = GetGameApp();
    // Needs chair_ to be set. A missing app or chair gives -1 and hides the badge, while 0 is a
    // valid value and picks the first frame.
    const int rank = app != nullptr && chair_ >= 0 ? app->GetMatchSeatValue(chair_) : -1;
    if (rank < 0) {
        HideBadge();
        return;
    }
    ImageRef image;
    GetImage(&image, "bit_Duan", rank);
    // ShowOffline may have left this same sprite blinking, so its actions are stopped and the
    // alpha is put back to full before the rank picture shows.
    CancelObjectActions(badge_->GetId());
    badge_->AttachImage(&image, 1);
    badge_->SetAlpha(1.0);
    badge_->Show();
    badge_->Redraw();
}

void CTrvkPlayerBoard::ShowPlayer(int chair) {
    if (chair == -1 || canvas_ == nullptr) return;
    // Set before anything is drawn, as Redraw and ShowRankBadge both read it.
    chair_ = chair;
    Redraw();
    ShowRankBadge();
    CGameApp* app = GetGameApp();
    const uintptr_t userId = app != nullptr ? uintptr_t(app->GetChairUserId(chair)) : 0;
    // The old bindings go first, because the press events carry the user id fixed at binding time;
    // left in place, they would still report the chair's former user.
    canvas_->RemoveEventBinding(EVT_MOUSE_ENTER);
    canvas_->RemoveEventBinding(EVT_MOUSE_LEAVE);
    canvas_->RemoveEventBinding(EVT_LBUTTON_DOWN);
    canvas_->RemoveEventBinding(EVT_RBUTTON_DOWN);
    canvas_->BindEvent(EVT_MOUSE_ENTER, GetId(), BOARD_EVENT_HOVER_ON);
    canvas_->BindEvent(EVT_MOUSE_LEAVE, GetId(), BOARD_EVENT_HOVER_OFF);
    if (SceneObject* root = FindObjectByName("GameFrame")) {
        canvas_->BindEvent(EVT_LBUTTON_DOWN, root->GetId(), BOARD_EVENT_LEFT_PRESS, userId);
        canvas_->BindEvent(EVT_RBUTTON_DOWN, root->GetId(), BOARD_EVENT_RIGHT_PRESS, userId);
    }
    if (points_ != nullptr) points_->SetValue(0), points_->Hide();
    if (spare_ != nullptr) spare_->Hide();
    Show();
    // Drawn before Place, since the seat-0 ready mark's position depends on whether the character
    // is shown.
    DrawCharacter();
    Place();
}

void CTrvkPlayerBoard::ClearPlayer() {
    if (canvas_ != nullptr) canvas_->RemoveEventBinding(EVT_MOUSE_ENTER);
    HideReady();
    HideAnimation();
    for (SceneObject* part : {static_cast<SceneObject*>(points_), static_cast<SceneObject*>(spare_),
                              static_cast<SceneObject*>(restCount_)})
        if (part != nullptr) part->Hide();
    // Has to precede ShowAutoPlay(0): that call ends in ShowRankBadge, which with a chair still
    // set could bring the badge back.
    chair_ = -1;
    turnFlag_ = 0;
    ShowAutoPlay(0);
    HideBadge();
    Hide();
    HideCharacter();
}

void CTrvkPlayerBoard::ResetBoard() {
    turnFlag_ = 0;
    if (points_ != nullptr) points_->SetValue(0), points_->Hide();
    if (banker_ != nullptr) banker_->Hide();
    if (restCount_ != nullptr) restCount_->Hide();
    Redraw();
    HideReady();
    // The banker flag is cleared before ShowOffline(0), which goes on to ShowAutoPlay(0) and would
    // show the banker again while the flag is set.
    ShowBanker(0);
    ShowOffline(0);
}

void CTrvkPlayerBoard::Redraw() {
    // A board without a chair is left as it was drawn; ClearPlayer hides it instead.
    if (chair_ < 0 || canvas_ == nullptr) return;
    canvas_->Clear();
    ImageRef plate;
    GetImage(&plate, "PlayerBoardSmall", PlateFrame());
    canvas_->DrawImage(&plate, 0, 0, plate.width, plate.height, 0, 1.0);
    const int character = GetChairCharacter(chair_);
    const ImageRef picture = LoadCharacterImage(character, 1);
    const int height = canvas_->GetImageHeight();
    if (picture.descriptor != nullptr) canvas_->DrawImage(&picture, 95, height - 33, 32, 32, 0, 1.0);
    canvas_->SetTextColor(0x28DCFA, 1.0);
    // PlaceScoreDigits reads this, so a Redraw must come before the first placement of the points.
    halfWidthPlus56_ = canvas_->GetImageWidth() / 2 + 56;
    canvas_->SetFont(14, 400, "宋体");
    CGameApp* app = GetGameApp();
    if (app != nullptr) canvas_->DrawTextCentered(canvas_->GetImageWidth() / 2, height / 2, app->GetChairUserName(chair_));
    canvas_->Redraw();
}

void CTrvkPlayerBoard::Place() {
    if (canvas_ == nullptr) return;
    const Rect r = GetGameRect();
    const TrvkBoardPlace at = TrvkBoardPoint(seat_, r.right - r.left, r.bottom - r.top, plateHeight_);
    canvas_->SetAngle(at.angle);
    MoveTo(r.left + at.centre.x, r.top + at.centre.y);
    canvas_->MoveTo(r.left + at.centre.x, r.top + at.centre.y);
    // The marks are measured from the canvas's edges, so it is turned and moved first.
    if (banker_ != nullptr) banker_->MoveTo(canvas_->GetLeft() + 60, canvas_->GetTop() + canvas_->GetHeight() / 2);
    if (badge_ != nullptr) badge_->MoveTo(canvas_->GetRight() - 30, canvas_->GetTop() + canvas_->GetHeight() / 2);
    PlaceReadyMark();
    PlaceCharacter();
    ImageRef back, label;
    GetImage(&back, r.right - r.left > 1400 ? "牌背面71x96" : "牌背面50x68", 0);
    GetImage(&label, "文字—叫分", 0);
    const TrvkPoint bid = TrvkBidLabelPoint(seat_, r.right - r.left, r.bottom - r.top, plateHeight_, back.height,
                                            label.width, GetIntSetting(kSettingBoardHeight),
                                            GetIntSetting(kSettingCardHeight));
    for (SceneObject* part : {static_cast<SceneObject*>(bidLabel_), static_cast<SceneObject*>(passLabel_)})
        if (part != nullptr) part->MoveTo(r.left + bid.x, r.top + bid.y);
    if (bidNumber_ != nullptr) bidNumber_->MoveTo(r.left + bid.x + 10, r.top + bid.y);
    if (chair_ >= 0) PlaceScoreDigits();
}

void CTrvkPlayerBoard::PlaceScoreDigits() {
    if (canvas_ == nullptr || points_ == nullptr) return;
    // This only ever shows the digits; hiding them is left to ShowPlayer, ClearPlayer and
    // ResetBoard. Without a source their visibility is unchanged.
    if (caughtPoints_ != nullptr && chair_ >= 0 && caughtPoints_(chair_) > 0) points_->Show();
    const double angle = canvas_->GetAngle();
    // The edges are read with the canvas unturned, then its angle is restored; otherwise a side
    // seat's turned bounds would shift the result. For a plate 121 wide, x0 is 60 + 56 + 45 = 161
    // from the left edge, 40 past the right one.
    canvas_->SetAngle(0);
    const double centreY = canvas_->GetTop() + canvas_->GetHeight() / 2;
    const double x0 = canvas_->GetLeft() + halfWidthPlus56_ + 45;
    canvas_->SetAngle(angle);
    points_->MoveTo(x0, centreY);
    points_->Redraw();
    if (spare_ != nullptr) {
        const double x1 = points_->IsShown() ? x0 + points_->GetWidth() / 2 : x0;
        spare_->MoveTo(x1 + spare_->GetWidth() / 2, centreY);
    }
}

void CTrvkPlayerBoard::AddPoints(int points) {
    if (points == 0 || points_ == nullptr) return;
    points_->Show();
    const EngineMessage rolled(GetId(), BOARD_EVENT_POINTS_ROLLED, 0, 0);
    // The second argument grows with the gain, 3 for 10 points and 5 for 20. The message comes
    // back to OnEvent, which places the digits again.
    points_->CountTo(points_->GetValue() + points, points / 5 + 1, 100, &rolled);
    PlaceScoreDigits();
}

void CTrvkPlayerBoard::PlaceReadyMark() {
    if (readyMark_ == nullptr) return;
    const Rect r = GetGameRect();
    // Only seat 0 has two positions for the mark, so the character is looked at for that seat
    // alone.
    CPlayerBoard* own = seat_ == 0 ? this : nullptr;
    const TrvkPoint p = TrvkReadyMarkPoint(seat_, r.right - r.left, r.bottom - r.top, plateHeight_,
                                           GetIntSetting(kSettingCardHeight), own != nullptr && own->IsCharacterShown());
    readyMark_->MoveTo(r.left + p.x, r.top + p.y);
}

void CTrvkPlayerBoard::PlaceCharacter() {
    if (character_ == nullptr) return;
    const Rect r = GetGameRect();
    const TrvkPoint p = TrvkCharacterPoint(seat_, r.right - r.left, r.bottom - r.top, plateHeight_);
    character_->MoveTo(r.left + p.x, r.top + p.y);
    character_->SetAngle(0);
}

void CTrvkPlayerBoard::DrawCharacter() {
    CGameApp* app = GetGameApp();
    if (app == nullptr || app->GetGameFrame() == nullptr) return;
    DrawCharacterPicture(seat_ == 2 || seat_ == 3);
}

// The object must not be null; callers test it. Running actions are cancelled so that two blinks
// never overlap on one sprite.
void CTrvkPlayerBoard::Blink(SceneObject* object) {
    CancelObjectActions(object->GetId());
    object->Show();
    BlinkAction(object, 0.1, 3, 200, 1.0, 0.3, nullptr);
    object->Redraw();
}

void CTrvkPlayerBoard::ShowBanker(int flag) {
    // Kept even when there is no sprite, as ShowAutoPlay reads it to decide whether the banker
    // returns.
    bankerFlag_ = flag;
    Redraw();
    if (banker_ == nullptr) return;
    CancelObjectActions(banker_->GetId());
    if (flag != 0) {
        ImageRef image;
        GetImage(&image, "animation_Banker", 0);
        banker_->AttachImage(&image, 1);
        Blink(banker_);
    } else {
        banker_->Hide();
        banker_->Redraw();
    }
}

void CTrvkPlayerBoard::ShowAutoPlay(int flag) {
    autoPlayFlag_ = flag;
    // A non-zero flag is only stored. Zero restores the resting state, the banker if flagged and
    // the rank badge, which is why ShowOffline(0) ends here too.
    if (flag != 0) return;
    if (bankerFlag_ != 0 && banker_ != nullptr) banker_->Show(), banker_->Redraw();
    ShowRankBadge();
}

void CTrvkPlayerBoard::ShowOffline(int flag) {
    offlineFlag_ = flag;
    if (flag == 0) {
        ShowAutoPlay(0);
        return;
    }
    if (badge_ == nullptr) return;
    ImageRef image;
    GetImage(&image, "animation_Offline", 0);
    // Replaces the rank picture on the shared sprite until ShowRankBadge attaches it again.
    badge_->AttachImage(&image, 1);
    Blink(badge_);
}

void CTrvkPlayerBoard::PlaceRestCount(int x, int y) {
    if (restCount_ == nullptr) return;
    // Also shows the count, but does not set its value; that goes through GetRestCountDisplay.
    restCount_->MoveTo(x, y);
    restCount_->Show();
    restCount_->Redraw();
}

void CTrvkPlayerBoard::ShowBidLabel(int value) {
    // Hiding all three parts first keeps a bid and a pass from showing together when one call
    // follows another.
    HideBidLabel();
    if (value > 0) {
        if (bidLabel_ != nullptr) bidLabel_->Show(), bidLabel_->Redraw();
        if (bidNumber_ != nullptr) bidNumber_->SetValue(value), bidNumber_->Show(), bidNumber_->Redraw();
    } else if (passLabel_ != nullptr) {
        passLabel_->Show();
        passLabel_->Redraw();
    }
}

void CTrvkPlayerBoard::HideBidLabel() {
    for (SceneObject* part : {static_cast<SceneObject*>(bidLabel_), static_cast<SceneObject*>(bidNumber_),
                              static_cast<SceneObject*>(passLabel_)})
        if (part != nullptr) part->Hide(), part->Redraw();
}
