/*
 * Stacks the side panel's bars and passes the table's score card calls on to the score bar.
 * OnLayout asks the height methods for each bar's size, then places the upper bars from the top
 * down and the input bar at the bottom, with the chat box above it taking the height that remains.
 * Bars are looked up by name on each use and a missing one is skipped. For a flying card the order
 * is GetScoreSlotPosition, which reserves a slot, then ShowScoreCard when it lands.
 */
#include "game/ui/TrvkSubSystem.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "engine/CanvasObject.h"
#include "engine/controls/NumberDisplay.h"
#include "engine/controls/ScrollBarControl.h"
#include "frame/GameApp.h"
#include "frame/MainWnd.h"
#include "frame/TextFormat.h"
#include "frame/ui/AdvertBar.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/InputBar.h"
#include "frame/ui/MatchListBar.h"
#include "frame/ui/RichNoticeView.h"
#include "frame/ui/UserList.h"
#include "game/TrvkApp.h"
#include "game/TrvkVoices.h"
#include "game/ui/TrvkChatBox.h"
#include "game/ui/TrvkScoreBar.h"

namespace {

// Scenes whose top is above this start their bars at kBarsTop.
constexpr int kLowestTop = 30;
constexpr int kScoreRows = 4;
constexpr int kPlayerRows = 5;  // the four chairs and a header row's worth
// Both limits are applied in GetUserListBarHeight, where the smaller count wins over kPlayerRows.
constexpr int kRowsFolded = 2;
constexpr int kRowsMaximized = 4;
constexpr uint32_t kTableCardWidth = 50018;
constexpr int kWelcomeColour = 10715996;

// Places a bar of w x h centred at (cx, cy): a panel gets the rectangle (and
// lays itself out), any other object is sized and moved.
void PlaceCentred(SceneObject* bar, int cx, int cy, int w, int h) {
    if (bar == nullptr) return;
    // The far edges are the near edges plus the full size, so an odd size loses no pixel to the
    // halving: cx 100 and w 201 give 0 to 201.
    const Rect r{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
    if (auto* panel = dynamic_cast<PanelObject*>(bar)) {
        panel->SetRect(&r);
    } else {
        bar->SetSize(w, h);
        bar->MoveTo(cx, cy);
    }
}

// "side NAME shown=S left=L top=T right=R bottom=B": a panel by its
// rectangle, any other object by its centre and size, edges rounded outwards.
void DumpBox(std::ostringstream& out, const char* name, SceneObject& object) {
    Rect r;
    if (auto* panel = dynamic_cast<PanelObject*>(&object)) {
        panel->GetRect(&r);
    } else {
        r = {static_cast<int>(std::floor(object.GetLeft())), static_cast<int>(std::floor(object.GetTop())),
             static_cast<int>(std::ceil(object.GetRight())), static_cast<int>(std::ceil(object.GetBottom()))};
    }
    out << "side " << name << " shown=" << (object.IsShown() ? 1 : 0) << " left=" << r.left << " top=" << r.top
        << " right=" << r.right << " bottom=" << r.bottom << "\n";
}

}  // namespace

CTrvkSubSystem::~CTrvkSubSystem() = default;

// Writes one line for the panel and one for each part found; a part that does not exist leaves no
// line, so a reader must go by the names and not by line positions.
std::string CTrvkSubSystem::DumpLayout() {
    std::ostringstream out;
    Rect s;
    GetRect(&s);
    out << "side panel left=" << s.left << " top=" << s.top << " right=" << s.right << " bottom=" << s.bottom
        << " maximized=" << (IsFrameMaximized() ? 1 : 0) << "\n";
    for (const char* name : {kOperateBarName, kAdvertBarName, kScoreBarName, kMatchListBarName, kUserListBarName,
                             kChatBoxName, kInputBarName}) {
        if (SceneObject* bar = FindBar(name)) DumpBox(out, name, *bar);
    }
    if (CTrvkScoreBar* score = GetTrvkScoreBar()) {
        if (score->GetCanvas() != nullptr) DumpBox(out, "ScoreCanvas", *score->GetCanvas());
        static constexpr const char* kDigitNames[] = {"ScoreDigitsGreen", "ScoreDigitsYellow", "ScoreDigitsRed"};
        // The names follow the order of CTrvkScoreBar::Digits: green, yellow, red.
        for (int i = 0; i < 3; ++i)
            if (NumberDisplay* digits = score->GetDigits(i)) DumpBox(out, kDigitNames[i], *digits);
    }
    if (CChatBox* box = GetChatBox(); box != nullptr && box->GetView() != nullptr) {
        CRichNoticeView* view = box->GetView();
        DumpBox(out, "ChatView", *view);
        if (ScrollBarControl* bar = view->GetVerticalBar()) DumpBox(out, "ChatScrollBar", *bar);
    }
    return out.str();
}

// AddObject takes over the ownership; the pointer it returns is only for use.
CChatBox* CTrvkSubSystem::CreateChatBox() { return AddObject(std::make_unique<CTrvkChatBox>()); }

CScoreBar* CTrvkSubSystem::CreateScoreBar() { return AddObject(std::make_unique<CTrvkScoreBar>()); }

// Null when there is no score bar or it is of another class, so callers must test it.
CTrvkScoreBar* CTrvkSubSystem::GetTrvkScoreBar() { return dynamic_cast<CTrvkScoreBar*>(FindBar(kScoreBarName)); }

// Without an application or a frame the answer is false, and the heights are those of a window
// that is not maximized.
bool CTrvkSubSystem::IsFrameMaximized() {
    CGameApp* app = GetGameApp();
    CGameFrame* frame = app != nullptr ? app->GetGameFrame() : nullptr;
    return frame != nullptr && frame->IsMaximized();
}

bool CTrvkSubSystem::IsSmallWindow() {
    auto* app = dynamic_cast<CTrvkApp*>(GetGameApp());
    return app != nullptr && app->IsSmallWindow();
}

// With rows of 20 and a header of 24 this is 4 * 20 + 24 + 1 = 105; a maximized frame adds the
// scroll bar's height, say 16, for 121.
int CTrvkSubSystem::GetScoreBarHeight() {
    return kScoreRows * GetIntSetting(FRAME_PROP_SCORE_ROW_HEIGHT) + GetIntSetting(FRAME_PROP_HEADER_ROW_HEIGHT) + 1 +
           (IsFrameMaximized() ? GetIntSetting(FRAME_PROP_SCROLLBAR_HEIGHT) : 0);
}

// Works out to two rows when the frame is not maximized or the window is small, and four
// otherwise. The title image and the scroll bar's height are added in each case.
int CTrvkSubSystem::GetUserListBarHeight() {
    int rows = kPlayerRows;
    if (!IsFrameMaximized()) {
        rows = std::min(rows, kRowsFolded);
    } else {
        rows = IsSmallWindow() ? kRowsFolded : std::min(rows, kRowsMaximized);
    }
    return SkinImageHeight("SystemUserListBar") + rows * GetUserListRowHeight() +
           GetIntSetting(FRAME_PROP_SCROLLBAR_HEIGHT);
}

// The remainder after the other bars, so any change to their heights changes this one. It can come
// out at zero or below in a low window, which OnLayout answers by hiding the box. In match mode
// the match list's height is subtracted in place of the advert, score and user list bars.
int CTrvkSubSystem::GetChatBoxHeight() {
    Rect scene;
    GetRect(&scene);
    const int height = scene.bottom - scene.top;
    if (IsMatchMode()) return height - GetOperateBarHeight() - GetMatchListBarHeight() - GetInputBarHeight();
    return height - GetOperateBarHeight() - GetAdvertBarHeight() - GetScoreBarHeight() - GetUserListBarHeight() -
           GetInputBarHeight() - 1;
}

// Each call adds the whole table to the input bar.
void CTrvkSubSystem::AddQuickChatPhrases() {
    CInputBar* bar = GetInputBar();
    if (bar == nullptr) return;
    for (const char* phrase : QuickChatPhraseTable) bar->AddQuickChatPhrase(phrase);
}

// Draws the backdrop afresh for the current width and sets it at the panel's own z. Its top edge
// is hOp below the scene's top, not below the adjusted top that OnLayout uses for the bars, so
// hBack has to include that difference.
void CTrvkSubSystem::PlaceBackdrop(const Rect& scene, int hOp, int hBack) {
    CanvasObject* backdrop = GetBackdrop();
    if (backdrop == nullptr) return;
    const int width = scene.right - scene.left;
    // Cleared first, so nothing drawn for an earlier size remains.
    backdrop->Clear();
    DrawBackdrop(width, hBack);
    backdrop->SetZ(GetZ());
    backdrop->MoveTo(scene.left + width / 2, scene.top + hOp + hBack / 2);
    backdrop->Show();
    backdrop->Redraw();
}

// All heights are fetched before anything moves, and each centre is the sum of the heights above
// plus half its own. With the top at 40, an operate bar of 30, an advert bar of 60 and a score bar
// of 105, the centres are at 55, 100 and 40 + 90 + 52 = 182. A new bar in the stack must be added
// to these sums, to GetChatBoxHeight and to the backdrop's height.
void CTrvkSubSystem::OnLayout() {
    Rect s;
    GetRect(&s);
    const int L = s.left, T = s.top, W = s.right - s.left, H = s.bottom - s.top;
    const int top = T < kLowestTop ? kBarsTop : T;
    const int cx = L + W / 2;
    const int hOp = GetOperateBarHeight(), hAdv = GetAdvertBarHeight(), hScore = GetScoreBarHeight();
    const int hMl = GetMatchListBarHeight(), hUl = GetUserListBarHeight(), hChat = GetChatBoxHeight();
    const int hIn = GetInputBarHeight();
    if (SceneObject* bar = FindBar(kOperateBarName)) {
        PlaceCentred(bar, cx, top + hOp / 2, W, hOp);
        bar->Redraw();
    }
    if (SceneObject* bar = FindBar(kAdvertBarName)) {
        // W - 2 leaves one pixel free at either side: a panel from 0 to 200 gives a bar from 1 to
        // 199.
        PlaceCentred(bar, cx, top + hOp + hAdv / 2, W - 2, hAdv);
        bar->Redraw();
    }
    if (CScoreBar* bar = GetScoreBar()) {
        PlaceCentred(bar, cx, top + hOp + hAdv + hScore / 2, W - 2, hScore);
        bar->Redraw();
        bar->OnLayout();
    }
    // Starts directly under the operate bar, at the same height as the advert bar.
    if (SceneObject* bar = FindBar(kMatchListBarName)) {
        // Centred by the height it had, then given the new one.
        bar->MoveTo(cx, top + hOp + static_cast<int>(bar->GetHeight()) / 2);
        bar->SetSize(W, hMl);
        bar->Show();
        bar->Redraw();
        if (auto* list = dynamic_cast<CMatchListBar*>(bar)) list->OnLayout();
    }
    if (SceneObject* bar = FindBar(kUserListBarName)) {
        PlaceCentred(bar, cx, top + hOp + hAdv + hScore + hUl / 2, W - 2, hUl);
        bar->Show();
        bar->Redraw();
        // The height covers the three bars; top - T makes up for PlaceBackdrop starting from the
        // scene's top, so the backdrop ends about 2 pixels below the user list.
        PlaceBackdrop(s, hOp, hScore + hUl + hAdv + (top - T) + 2);
    }
    if (SceneObject* box = FindBar(kChatBoxName)) {
        // With no room left the box is hidden; the other branch shows it again, so a later layout
        // in a higher window brings it back.
        if (hChat < 1) {
            box->Hide();
            box->Redraw();
        } else {
            PlaceCentred(box, L + (W + 1) / 2, top + H - hChat / 2 - hIn, W, hChat);
            box->Show();
            box->Redraw();
        }
    }
    if (SceneObject* bar = FindBar(kInputBarName)) {
        // Anchored to the scene's own bottom, so starting the bars at kBarsTop does not shift it.
        PlaceCentred(bar, cx, s.bottom - hIn / 2, W, hIn);
        bar->Redraw();
    }
}

// Does nothing until both the application and its frame window exist.
void CTrvkSubSystem::StartNoticeDownload() {
    CGameApp* app = GetGameApp();
    if (app != nullptr && app->GetFrameWnd() != nullptr) app->GetFrameWnd()->StartNotifyDownload();
}

// Fills the bars that exist first, then greets in the chat. The portrait, user rows, table info
// and score tab are drawn even when there is no chat box, but the welcome line and the notice
// download are then both left out.
void CTrvkSubSystem::ShowWelcome() {
    auto* matchList = GetMatchListBar();
    if (matchList != nullptr) matchList->DrawOwnPortrait();
    if (auto* users = dynamic_cast<CUserListBar*>(FindBar(kUserListBarName))) users->FillRows();
    if (matchList != nullptr) matchList->DrawTableInfo();
    if (auto* advert = dynamic_cast<CAdvertBar*>(FindBar(kAdvertBarName))) advert->DrawScoreTab();
    if (CScoreBar* bar = GetScoreBar()) bar->OnWelcome();
    if (GetChatBox() == nullptr) return;
    CGameApp* app = GetGameApp();
    if (app == nullptr) return;
    // The table number counts from 0 and is shown from 1, so table 0 reads as 1.
    const std::string line = FormatText(" 欢迎来到 <s=180,c=%d,e=b>%s\r\n<> 您的位置：%s 第%d桌\r\n", kWelcomeColour,
                                        app->GetRoomName().c_str(), app->GetPlaceName().c_str(),
                                        app->GetTableNo() + 1);
    app->AddChatText(line.c_str());
    StartNoticeDownload();
}

// Not a plain query: a successful call takes the slot, so calling twice for one card uses up two.
// Call it once when the card starts flying. On refusal it returns 0 and leaves x and y untouched.
int CTrvkSubSystem::GetScoreSlotPosition(int card, int* x, int* y) {
    CTrvkScoreBar* bar = GetTrvkScoreBar();
    if (bar == nullptr) return 0;
    ScorePoint at;
    const int taken = bar->AddCard(card, &at);
    if (taken == 0) return 0;
    // The slot's offset is within the bar, so the bar's left edge is added, and half a table card
    // to reach the card's centre across: 30 + 800 + 70 / 2 = 865. The y below gets the bar's top
    // only.
    if (x != nullptr) *x = at.x + static_cast<int>(bar->GetLeft()) + GetIntSetting(kTableCardWidth) / 2;
    if (y != nullptr) *y = at.y + static_cast<int>(bar->GetTop());
    return taken;
}

int CTrvkSubSystem::GetScoreSlotPosition(int card, CardPoint* point) {
    int x = 0, y = 0;
    const int taken = GetScoreSlotPosition(card, &x, &y);
    // Written only when a slot was taken, so a refused card leaves the caller's point as it was.
    if (taken != 0 && point != nullptr) *point = CardPoint{x, y};
    return taken;
}

// Lands a card whose slot was reserved by GetScoreSlotPosition; without that reservation the bar
// stays as it is.
void CTrvkSubSystem::ShowScoreCard(int card) {
    if (CTrvkScoreBar* bar = GetTrvkScoreBar()) bar->ShowCard(card);
}

// Replaces the whole content, including slots reserved for cards still flying, so a ShowScoreCard
// that arrives later for such a card finds a slot only if it was reserved again.
void CTrvkSubSystem::SetScoreCards(const int32_t* cards, int count) {
    if (CTrvkScoreBar* bar = GetTrvkScoreBar()) bar->SetCards(cards, count);
}
