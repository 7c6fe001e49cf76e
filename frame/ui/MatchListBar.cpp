/*
 * Builds a match side bar from a title, a clock line, the own portrait, rank digits and a player
 * list, and fills them from the application's match state. OnCreate makes the parts and OnLayout
 * places them again whenever the bar moves. A part may be null after a failed creation, so the
 * methods test for it before use. A repeating action sends the bar a tick event, which OnEvent
 * turns into a redrawn clock line. The sign-up count uses the same canvas, so whichever is drawn
 * last is what shows.
 */
#include "frame/ui/MatchListBar.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/CanvasObject.h"
#include "engine/GameCore.h"
#include "engine/SpriteObject.h"
#include "engine/controls/NumberDisplay.h"
#include "frame/GameApp.h"
#include "frame/MatchRecords.h"
#include "frame/TextFormat.h"
#include "frame/ui/MatchPlayerList.h"

namespace {

constexpr int kClockWidth = 230;
constexpr int kClockHeight = 20;
constexpr int kTitleHeight = 40;
constexpr uint32_t kClockLinks = 0x1980A2;
constexpr int kPortraitSide = 48;
constexpr int kPortraitType = 2;
constexpr int kRowHeight = 24;
constexpr int kListHeight = 168;
// The clock line's own-player format carries the games played + 1.
constexpr size_t kGamesWonOffset = 196;
constexpr int kNoPlaceStates[] = {-1, -2, -4};
const char* const kMissingBar = "SystemMatchListBar";

CGameApp* App() { return GetGameApp(); }

// States -1, -2 and -4 count as having no place; -3 does not.
bool HasNoPlace(int state) { return std::find(std::begin(kNoPlaceStates), std::end(kNoPlaceStates), state) != std::end(kNoPlaceStates); }

void ShowAt(SceneObject* object, double x, double y) {
    if (object == nullptr) return;
    // A relative move by the missing distance gives an absolute position: from 100 to 136 it moves
    // by 36.
    object->MoveBy(x - object->GetX(), y - object->GetY());
    object->Show();
    object->Redraw();
}

// A number display goes by its anchor, which its glyphs align to.
void ShowDigitsAt(NumberDisplay* digits, double x, double y) {
    if (digits == nullptr) return;
    // The qualified calls read the plain scene position, bypassing any GetX or GetY of the
    // display's own.
    digits->MoveBy(x - digits->SceneObject::GetX(), y - digits->SceneObject::GetY());
    digits->Show();
    digits->Redraw();
}

void HideAll(std::initializer_list<SceneObject*> objects) {
    for (SceneObject* object : objects) {
        if (object == nullptr) continue;
        object->Hide();
        object->Redraw();
    }
}

// Counts the display to `target` in steps of a fifth of the way (at least 1).
void CountTo(EngineObject& bar, NumberDisplay* digits, int target) {
    if (digits == nullptr) return;
    // A count still running is stopped first, so the step is worked out from a value that stands
    // still. From 10 to 47 the step is 37 / 5 = 7; from 10 to 12 the division gives 0, and the
    // minimum of 1 keeps it moving.
    digits->StopCounting();
    const int step = std::max(1, std::abs(target - digits->GetValue()) / 5);
    (void)digits->CountTo(target, step, bar.GetMinActionInterval(), nullptr);
}

}  // namespace

CMatchListBar* CreateMatchListBar(SceneObject& scene) {
    auto* bar = scene.AddObject(std::make_unique<CMatchListBar>());
    return bar;
}

int CMatchListBar::OnCreate() {
    const int created = ControlObject::OnCreate();
    SetName("MatchListBar");
    ImageRef image;
    // Without its background image the bar reports the error and stops here. The parts stay null,
    // which the other methods tolerate.
    if (GetImage(&image, kMissingBar, 0)->descriptor == nullptr) {
        if (GameCore* core = GetCore()) core->PostMessage(ZENTRIX_MODULE_ERROR_HANDLER, ZMSG_MODULE_CRASHED, GetId(), 0);
        return created;
    }
    SetBody(CreateSprite(&image), LINK_WIDGET_BODY);
    rankDigits_ = AddObject(std::make_unique<NumberDisplay>());
    if (rankDigits_ != nullptr) rankDigits_->CreateDigits("digitUserRank", 4);
    restDigits_ = AddObject(std::make_unique<NumberDisplay>());
    if (restDigits_ != nullptr) restDigits_->CreateDigits("digitUserRest", 1);
    ImageRef division;
    GetImage(&division, "bitDivision", 0);
    division_ = CreateSprite(&division);
    portrait_ = CreateCanvas(kPortraitSide, kPortraitSide, 0xFF00FF);
    // A canvas takes no pointer input of its own; the portrait's presses are
    // the player's action on himself.
    if (portrait_ != nullptr) portrait_->EnableInput(1);
    BindPortrait();
    list_ = AddObject(std::make_unique<CMatchPlayerList>());
    if (list_ != nullptr) {
        list_->Create(100, 50, 1033, 512);
        list_->SetBackColor(0xFF00FF);
        list_->Show();
        list_->SetMaxFontSize(30);
        list_->ResetFont();
        list_->CreateMenu();
    }
    // The title is as wide as the background image, and DrawTableInfo later fits its font to that
    // width.
    titleCanvas_ = CreateCanvas(image.width, kTitleHeight, 0xFF00FF);
    clockCanvas_ = CreateCanvas(kClockWidth, kClockHeight, 0xFF00FF);
    if (clockCanvas_ != nullptr) {
        clockCanvas_->SetFont(12, 400, "宋体");
        clockCanvas_->SetTextColor(0xFFFF, 1.0);
        if (titleCanvas_ != nullptr) {
            // The tiny step in depth puts the clock just above the title canvas it is attached to.
            clockCanvas_->SetZ(titleCanvas_->GetZ() + 0.0001);
            titleCanvas_->AttachChild(clockCanvas_, kClockLinks);
        }
        clockCanvas_->Show();
    }
    if (titleCanvas_ != nullptr) titleCanvas_->Show();
    // Layout comes last, when the parts it places have been made.
    OnLayout();
    return created;
}

int CMatchListBar::OnEvent(const EngineMessage& message) {
    if (message.code == MATCH_BAR_CLOCK_TICK) {
        OnClockTick();
        return 1;
    }
    return SceneObject::OnEvent(message);
}

void CMatchListBar::MoveTo(double x, double y) {
    // The base has to move first, because OnLayout reads the bar's new edges.
    ControlObject::MoveTo(x, y);
    OnLayout();
}

// The portrait's presses go to the side panel holding the bar. While the bar
// is being made it belongs to no scene yet, and the panel may still lack its
// name: then the binding waits for the first layout, once the bar is placed.
void CMatchListBar::BindPortrait() {
    // A binding for the left button stands for all three, so the calls repeated from each layout
    // don't bind the portrait twice.
    if (portrait_ == nullptr || portrait_->FindEventBinding(EVT_LBUTTON_DOWN) != nullptr) return;
    SceneObject* side = FindObjectByName("SubSystem");
    if (side == nullptr) side = GetScene();
    if (side == nullptr) return;
    CGameApp* app = App();
    // The id passes through an unsigned 32-bit type so that a negative one isn't sign-extended
    // when widened.
    const uintptr_t own = app != nullptr ? static_cast<uintptr_t>(static_cast<uint32_t>(app->GetUserId())) : 0;
    // The pointer at rest over it, not each move: a move across the portrait
    // would send the server a request per step.
    for (uint32_t input : {EVT_LBUTTON_DOWN, EVT_RBUTTON_DOWN, EVT_MOUSE_REST})
        portrait_->BindEvent(input, side->GetId(), MATCH_BAR_OWN_USER_ACTION, own);
}

void CMatchListBar::OnLayout() {
    BindPortrait();
    const double cx = GetX(), top = GetTop(), left = GetLeft();
    if (titleCanvas_ != nullptr) titleCanvas_->MoveTo(cx, top + 30);
    if (clockCanvas_ != nullptr) clockCanvas_->MoveTo(cx, top + 67);
    ShowAt(portrait_, left + 36, top + 120);
    PlaceRankDigits();
    // Leaves 6 on each side: a bar 300 wide gives a list of 288.
    const int w = static_cast<int>(GetWidth()) - 12;
    if (w >= 0 && list_ != nullptr) {
        list_->SetBoxSize(w, kListHeight);
        // MoveTo takes the centre. With the bar's bottom at 500 the centre is 410, so the 168-high
        // list runs from 326 to 494.
        list_->MoveTo(cx, GetBottom() - 6 - kListHeight / 2);
        list_->SetZ(GetZ() + 10);
        list_->SetLineSpacing(0);
        list_->Redraw();
    }
}

// Chooses between three pictures: nothing when there are no players, the rank alone when the own
// state has no place, and otherwise rank, division sign and remaining players side by side. Parts
// not wanted are hidden explicitly, as an earlier call may have shown them.
void CMatchListBar::PlaceRankDigits() {
    CGameApp* app = App();
    const double left = GetLeft(), top = GetTop();
    if (app == nullptr || app->GetPlayerViewCount() <= 0) {
        HideAll({rankDigits_, division_, restDigits_});
        return;
    }
    if (HasNoPlace(app->GetOwnMatchState())) {
        ShowDigitsAt(rankDigits_, left + 180, top + 125);
        HideAll({division_, restDigits_});
        return;
    }
    ShowDigitsAt(rankDigits_, left + 170, top + 115);
    ShowAt(division_, left + 178, top + 125);
    ShowDigitsAt(restDigits_, left + 185, top + 127);
}

// Rebuilds the list from nothing on each call, while the digits count on from their present
// values. With nobody remaining the digits are hidden, even if there are still rows to list.
void CMatchListBar::RefreshRankList() {
    CGameApp* app = App();
    if (list_ == nullptr || app == nullptr) return;
    list_->Clear();
    const int remaining = app->GetPlayerViewRemaining();
    if (remaining > 0) {
        CountTo(*this, rankDigits_, app->GetOwnMatchRank());
        CountTo(*this, restDigits_, remaining);
        PlaceRankDigits();
    } else {
        HideAll({rankDigits_, division_, restDigits_});
    }
    const int count = app->GetPlayerViewCount();
    const bool isMarked = app->GetPlayerViewFlag() != 0;
    const int qualifying = app->GetPlayerViewFlaggedCount();
    // The minimum of 1 keeps the row width positive on a very narrow bar.
    const int width = std::max(1, static_cast<int>(GetWidth()) - 12);
    for (int i = 0; i < count; ++i) {
        auto* row = AddObject(std::make_unique<CMatchListBlock>());
        if (row == nullptr) continue;
        // The first row has the own style. The others alternate between two styles, with a
        // separate pair for the qualifying rows. With marking on and 3 qualifying, rows 1 and 2
        // get styles 2 and 1, and rows 3 and 4 get 4 and 3.
        const int style = i == 0 ? CMatchListBlock::kOwnStyle : isMarked && i < qualifying ? 1 + i % 2 : 3 + i % 2;
        row->Create(list_->GetId(), width, kRowHeight, app->GetPlayerViewRow(i), style);
        list_->AppendObject(row);
    }
    list_->SyncScrollPosition();
    list_->Refresh();
}

void CMatchListBar::DrawTableInfo() {
    CGameApp* app = App();
    if (titleCanvas_ == nullptr || app == nullptr) return;
    titleCanvas_->Clear();
    titleCanvas_->SetTextColor(0x95E273, 1.0);
    const std::string title = app->GetTableInfoText();
    const int width = static_cast<int>(titleCanvas_->GetWidth());
    const int bytes = static_cast<int>(title.size());
    titleFontHeight_ = 32;
    // At height 32 a byte is counted as 16 wide. With a width of 430, 400 is usable: 25 bytes just
    // fit, while 40 bytes would need 640 and get height 2 * (400 / 40) = 20. Testing for bytes
    // above 0 also prevents a division by zero.
    if (bytes > 0 && bytes * 16 > width - 30) titleFontHeight_ = 2 * ((width - 30) / bytes);
    titleCanvas_->SetFont(titleFontHeight_, 700, "宋体");
    titleCanvas_->DrawTextCentered(width / 2, 15, title);
    titleCanvas_->Redraw();
}

void CMatchListBar::DrawOwnPortrait() {
    CGameApp* app = App();
    // The picture's path comes from the avatar_ callback, so nothing is drawn until one is set.
    if (portrait_ == nullptr || app == nullptr || !avatar_) return;
    const int chair = app->GetChairNo();
    const int figure = chair >= 0 && chair < 8 ? app->ChairUser(chair).character : 0;
    const std::string path = avatar_(figure, kPortraitType);
    // Clearing comes before the image lookup, so a missing picture leaves an empty portrait and
    // not the previous one.
    portrait_->Clear();
    ImageRef picture;
    if (!path.empty() && GetImage(&picture, path.c_str(), 0)->descriptor != nullptr)
        portrait_->DrawImage(&picture, 0, 0, kPortraitSide, kPortraitSide, 0, 1.0);
    portrait_->Redraw();
}

void CMatchListBar::StartClock() {
    // The old action is stopped first, or two would tick at once and the time would run twice as
    // fast.
    StopClock();
    elapsed_ = 0;
    const EngineMessage tick(GetId(), MATCH_BAR_CLOCK_TICK);
    clockAction_ = RepeatEventAction(1000, -1, &tick);
}

void CMatchListBar::StopClock() {
    if (clockAction_ != 0) CancelAction(clockAction_);
    // Zero means no clock is running, so stopping again does nothing.
    clockAction_ = 0;
}

// Only a negative value from the application resumes the clock, and its size is the seconds
// already played: -125 sets 125, and the next tick shows 2 minutes 6 seconds. Zero or above leaves
// the present clock untouched.
void CMatchListBar::ResumeClock() {
    CGameApp* app = App();
    const int elapsed = app != nullptr ? app->GetMatchElapsedSeconds() : 0;
    if (elapsed >= 0) return;
    StopClock();
    elapsed_ = -elapsed;
    const EngineMessage tick(GetId(), MATCH_BAR_CLOCK_TICK);
    clockAction_ = RepeatEventAction(1000, -1, &tick);
}

void CMatchListBar::OnClockTick() {
    ++elapsed_;
    // Splits the counted seconds: 3725 gives 1 hour, 2 minutes and 5 seconds.
    const int h = elapsed_ / 3600, m = elapsed_ % 3600 / 60, s = elapsed_ % 60;
    CGameApp* app = App();
    const TableStatePlayer* own = app != nullptr ? app->FindTablePlayer(app->GetUserId()) : nullptr;
    if (own != nullptr) {
        int32_t games = 0;
        // The player record is raw bytes, so the number is copied out and needs no alignment.
        std::memcpy(&games, own->bytes + kGamesWonOffset, sizeof games);
        DrawClockLine(FormatText(" <rgb=115,226,149>总第<rgb=198,255,10> %02d <rgb=115,226,149>局   "
                                 "比赛进行:<rgb=198,255,10>%02d小时%02d分%02d秒",
                                 games + 1, h, m, s));
    } else {
        DrawClockLine(FormatText("           <rgb=115,226,149>比赛进行:<rgb=198,255,10>%02d小时%02d分%02d秒", h, m, s));
    }
    if (clockCanvas_ == nullptr) return;
    // DrawLine takes no colour and uses the one set for text. DrawClockLine has cleared the
    // canvas, so the two neighbouring separator lines are drawn again on each tick.
    clockCanvas_->SetTextColor(0x426E11, 1.0);
    clockCanvas_->DrawLine(74, 0, 74, kClockHeight);
    clockCanvas_->SetTextColor(0x2C4D09, 1.0);
    clockCanvas_->DrawLine(75, 0, 75, kClockHeight);
    // Sets the text colour back, or the next clock line would start in the separator's colour.
    clockCanvas_->SetTextColor(0xFFFF, 1.0);
    clockCanvas_->Redraw();
}

void CMatchListBar::ShowSignUpCount(int count) {
    CGameApp* app = App();
    // Once the match has started the line belongs to the clock, so a late count is ignored.
    if (app == nullptr || app->IsMatchStarted()) return;
    DrawClockLine(FormatText("    <rgb=115,226,149>本场比赛当前<rgb=255,255,255> %d <rgb=115,226,149>人报名。", count));
}

void CMatchListBar::DrawClockLine(const std::string& line) {
    // The line is remembered even when there is no canvas to draw it on.
    clockLine_ = line;
    if (clockCanvas_ == nullptr) return;
    clockCanvas_->Clear();
    clockCanvas_->DrawText(0, 4, line);
    clockCanvas_->Redraw();
}
