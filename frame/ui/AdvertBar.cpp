/*
 * Runs a bar whose one content area shows either a web page or a drawn score table, chosen by two
 * tab buttons. OnCreate builds the controls, OnLayout places them, and OnEvent routes tab, scroll,
 * timer and refresh messages to the methods that do the work. DrawScoreTab repaints the table from
 * the app's current data, and isScoreTabShown_ records which side is in front. The cycle_ object
 * decides when the bar turns from the table to the page by itself; ShowScoreTab starts its delay
 * and OnCycleTimer handles the end of it.
 */
#include "frame/ui/AdvertBar.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/controls/ButtonControl.h"
#include "frame/GameApp.h"
#include "frame/PlatformUtils.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/UserList.h"
#include "kpl/KplLog.h"
#include "platform/Profile.h"

namespace {

constexpr uint32_t kColourKey = 0xFF00FF;
// Engine string setting 27 names the horizontal scroll bar's track; 28 to 31
// its thumb, grip and arrows.
constexpr uint32_t kHorizontalImages = 27;

CGameApp* App() { return GetGameApp(); }


}  // namespace

// The page may be null; each use of page_ in the methods below is guarded, and the bar then works
// with the score table alone.
CAdvertBar::CAdvertBar(std::unique_ptr<IAdvertPageView> page) : page_(std::move(page)) {}

CAdvertBar::~CAdvertBar() = default;

Rect CAdvertBar::BarRect() const {
    Rect rect;
    GetRect(&rect);
    return rect;
}

// True for someone seated, not looking on, in a random-seat room. Such a player gets neither score
// tab nor table, and ShowAdvertTab does nothing. Without an app the answer is false.
bool CAdvertBar::IsRandomSeatPlayer() const {
    const CGameApp* app = App();
    return app != nullptr && app->IsRandomSeatRoom() && app->IsLookOn() == 0;
}

ScoreTableMetrics CAdvertBar::Metrics() {
    ScoreTableMetrics m;
    m.headerHeight = GetIntSetting(FRAME_PROP_HEADER_ROW_HEIGHT);
    m.rowHeight = GetIntSetting(FRAME_PROP_SCORE_ROW_HEIGHT);
    m.columnWidth = GetIntSetting(FRAME_PROP_SCORE_COLUMN_WIDTH);
    // The table has at least four rows: two chairs still give 4, six chairs give 6, and a missing
    // app gives 4.
    m.rows = std::max(App() != nullptr ? App()->GetChairCount() : 4, 4);
    return m;
}

ButtonControl* CAdvertBar::MakeTab(const char* image, uint32_t code) {
    SceneObject* scene = GetScene() != nullptr ? GetScene() : this;
    // The scene takes ownership and returns a plain pointer, so the bar uses the button but must
    // not delete it.
    ButtonControl* button = scene->AddObject(std::make_unique<ButtonControl>());
    if (button == nullptr) return nullptr;
    ImageRef ref;
    GetImage(&ref, image, 0);
    const EngineMessage click(GetId(), code);
    button->Create(&ref, &click, 0, 4);
    // Entering the button with the mouse sends the same code as a click, so hovering over a tab is
    // enough to switch to it.
    button->BindEvent(EVT_MOUSE_ENTER, GetId(), code);
    button->Show();
    button->ShowNormal();
    return button;
}

int CAdvertBar::OnCreate() {
    const int created = PanelObject::OnCreate();
    SetName("AdvertBar");
    if (page_ != nullptr) {
        // The filter and its host file are set before LoadAdvertPage, so that the very first
        // navigation is already checked.
        page_->SetFilterEnabled(true);
        page_->SetAllowedHostFile(GetAdvertDomainFile());
    }
    // The page is asked for at once, behind the score tab, so that it is
    // there when the bar turns to it.
    if (App() != nullptr) {
        advertUrl_ = App()->GetAdvertUrl();
        LoadAdvertPage();
    }
    advertTab_ = MakeTab("btnAdvertTab", BAR_EVENT_ADVERT_TAB);
    // Leaving here means that scoreTab_, scrollBar_ and scoreCanvas_ are not created, which is one
    // reason why the other methods test them for null.
    if (IsRandomSeatPlayer()) return created;
    CGameApp* app = App();
    scoreTab_ = MakeTab(app != nullptr && app->IsSilverRoom() ? "btnDepositTab" : "btnScoreTab", BAR_EVENT_SCORE_TAB);

    SceneObject* scene = GetScene() != nullptr ? GetScene() : this;
    scrollBar_ = scene->AddObject(std::make_unique<CUserListScrollBar>());
    if (scrollBar_ != nullptr) {
        ImageRef track;
        if (const char* name = GetStringSetting(kHorizontalImages); name != nullptr && *name != '\0')
            GetImage(&track, name, 0);
        // Without a track image the height could be zero, so the bar is made at least one pixel
        // high.
        scrollBar_->Create(GetId(), 100, std::max(track.height, 1), 0, 0);
        scrollBar_->SetTrackImage(track);
        // Loads the image named by an engine string setting; an unset or empty name gives a
        // default ImageRef. The calls below use settings 28 to 31.
        const auto image = [this](uint32_t setting) {
            ImageRef ref;
            if (const char* name = GetStringSetting(setting); name != nullptr && *name != '\0')
                GetImage(&ref, name, 0);
            return ref;
        };
        scrollBar_->SetThumbImage(image(kHorizontalImages + 1));
        scrollBar_->SetThumbPattern(image(kHorizontalImages + 2));
        scrollBar_->CreateLeftButton(image(kHorizontalImages + 3));
        scrollBar_->CreateRightButton(image(kHorizontalImages + 4));
    }
    // The 10 by 10 size is provisional: DrawScoreTab resizes the canvas to the computed table,
    // which it does only when an app exists.
    scoreCanvas_ = CreateCanvas(10, 10, kColourKey);
    DrawScoreTab();
    if (scoreCanvas_ != nullptr) {
        // The link flags tie the scroll bar to the canvas, so the tab methods show and hide the
        // canvas without handling the scroll bar themselves.
        if (scrollBar_ != nullptr)
            scoreCanvas_->AttachChild(scrollBar_, LINK_SHOW | LINK_HIDE | LINK_REDRAW | LINK_OWNED);
        scoreCanvas_->BindEvent(EVT_LBUTTON_DOWN, GetId(), BAR_EVENT_SCORE_PRESSED);
    }
    if (app != nullptr) {
        const std::string ini = app->GetAppIniPath();
        // This has to precede ShowScoreTab, which asks cycle_ for the first delay. The key must be
        // spelled exactly as here, or the setting in the ini file is not found and the default of
        // 10 applies.
        cycle_ = AdvertCycle(platform::GetPrivateProfileInt("GAMESET", "AdvertACSencond", 10, ini),
                             platform::GetPrivateProfileInt("GAMESET", "AdvertACMaxCount", 3, ini));
    }
    ShowScoreTab();
    return created;
}

void CAdvertBar::LoadAdvertPage() {
    if (page_ == nullptr) return;
    if (!IsNavigableAdvertUrl(advertUrl_)) {
        // Only the length is logged, so the address itself does not end up in the log.
        KplLog("advert address refused: %zu characters", advertUrl_.size());
        return;
    }
    page_->Navigate(advertUrl_);
}

void CAdvertBar::OnLayout() {
    const ScoreTableMetrics m = Metrics();
    const int tabH = GetIntSetting(FRAME_PROP_TAB_HEIGHT), scrollH = GetIntSetting(FRAME_PROP_SCROLLBAR_HEIGHT);
    const int tableH = m.TableHeight();
    const int l = BarRect().left, t = BarRect().top, w = BarRect().right - BarRect().left;
    const auto tabCentreY = [&](ButtonControl* b) {
        // MoveTo takes a centre, so half the height is subtracted to rest the tab's lower edge on
        // the content area. With t = 100, tabH = 30 and a height of 24 the centre is 118 and the
        // edge 130; an odd table height adds one pixel.
        return t + tabH - static_cast<int>(b->GetHeight()) / 2 + (tableH % 2 != 0 ? 1 : 0);
    };
    // Without an advert tab the score tab starts at the bar's left edge; otherwise it follows one
    // pixel after the advert tab.
    int nextX = l;
    if (advertTab_ != nullptr) {
        advertTab_->MoveTo(l + advertTab_->GetWidth() / 2, tabCentreY(advertTab_));
        advertTab_->Redraw();
        nextX = l + static_cast<int>(advertTab_->GetWidth()) + 1;
    }
    if (scoreTab_ != nullptr) {
        scoreTab_->MoveTo(nextX + scoreTab_->GetWidth() / 2, tabCentreY(scoreTab_));
        scoreTab_->Redraw();
    }
    // The page covers the height of the table and the scroll bar together, since both are hidden
    // while it shows.
    if (page_ != nullptr) page_->Place(l, t + tabH, w, tableH + scrollH);
    if (scoreCanvas_ == nullptr) return;
    // The table can be wider than the bar, so the clip cuts off whatever scrolling moves past the
    // edges.
    scoreCanvas_->SetClipRect(l, t + tabH, BarRect().right, BarRect().bottom);
    scoreCanvas_->MoveTo(l + scoreCanvas_->GetWidth() / 2, t + tabH + tableH / 2);
    scoreCanvas_->Redraw();
    if (scrollBar_ != nullptr) {
        scrollBar_->SetSize(w, scrollBar_->GetHeight());
        scrollBar_->MoveTo(l + w / 2.0, scoreCanvas_->GetBottom() + scrollBar_->GetHeight() / 2);
        scrollBar_->Redraw();
        SetScrollState(static_cast<int>(scrollBar_->GetPosition()), w);
    }
    DrawScoreTab();
}

void CAdvertBar::ClickPageButton(const std::string& text) {
    if (page_ != nullptr) (void)page_->ClickElementByText(text);
}

void CAdvertBar::ReloadPage() {
    if (page_ != nullptr) page_->Reload();
}

void CAdvertBar::OpenAnnouncement(const std::string& url) {
    if (page_ == nullptr) return;
    if (!IsNavigableAdvertUrl(url)) {
        KplLog("announcement address refused: %zu characters", url.size());
        return;
    }
    // The announcement replaces the content of the same page view. It neither changes advertUrl_
    // nor brings the page tab to the front.
    page_->Navigate(url);
}

// Paints from back to front: background, header image, grid, dividers, then text, so a step moved
// earlier would be painted over. Each full redraw also puts the scroll position back to 0.
void CAdvertBar::DrawScoreTab() {
    CGameApp* app = App();
    if (scoreCanvas_ == nullptr || app == nullptr) return;
    const ScoreTableMetrics m = Metrics();
    layout_ = LayoutScoreTable(ScoreTableDataFrom(*app, m.rows), m, BarRect().right - BarRect().left);
    // The image and the displayed size change together, so the table is drawn at one pixel per
    // unit and not stretched.
    if (scoreCanvas_->GetImageWidth() != layout_.width || scoreCanvas_->GetImageHeight() != layout_.height) {
        scoreCanvas_->Resize(layout_.width, layout_.height);
        scoreCanvas_->SetSize(layout_.width, layout_.height);
    }
    scoreCanvas_->SetFillColor(app->GetAdvertBackColor());
    scoreCanvas_->Clear();
    ImageRef title;
    if (GetImage(&title, "bitHistoryTitle", 0)->descriptor != nullptr)
        scoreCanvas_->DrawImage(&title, 0, 0, layout_.width, m.headerHeight, 0, 1.0);
    scoreCanvas_->SetTextColor(app->GetAdvertGridColor(), 1.0);
    for (int x : layout_.gridX) scoreCanvas_->DrawLine(x, 0, x, layout_.height);
    for (int y : layout_.gridY) scoreCanvas_->DrawLine(0, y, layout_.width, y);
    // The dividers in one batch: a colour-key pass per image would cost a
    // pass over the whole table for each column.
    ImageRef divider;
    if (GetImage(&divider, "jf_line", 0)->descriptor != nullptr) {
        // Centres the divider in the header, one pixel lower: header 24 and divider 16 give 5. A
        // divider of 30 would give -2, which is raised to 0.
        const int y = std::max(0, (m.headerHeight - divider.height) / 2 + 1);
        std::vector<CanvasObject::ImagePlacement> dividers;
        // Each placement holds a pointer to the local divider, which therefore has to outlive the
        // DrawImages call.
        for (int x : layout_.dividerX) dividers.push_back({&divider, x, y, divider.width, divider.height});
        scoreCanvas_->DrawImages(dividers.data(), dividers.size());
    }
    scoreCanvas_->SetFont(12, 400, "宋体");
    for (const ScoreTableText& text : layout_.texts) {
        scoreCanvas_->SetTextColor(text.isHeader ? app->GetAdvertHeaderColor() : app->GetAdvertTextColor(), 1.0);
        if (text.isCentred) {
            scoreCanvas_->DrawTextCentered(text.x, text.y, text.text);
        } else {
            scoreCanvas_->DrawText(text.x, text.y, text.text);
        }
    }
    scoreCanvas_->Redraw();
    if (scrollBar_ != nullptr) SetScrollState(0, BarRect().right - BarRect().left);
}

void CAdvertBar::RefreshScoreTab() {
    DrawScoreTab();
    if (scrollBar_ != nullptr) SetScrollState(0, BarRect().right - BarRect().left);
}

// Hands the range to the scroll bar and has it report its position. The canvas itself is moved in
// OnScroll, when EVT_SCROLL_CHANGED arrives.
void CAdvertBar::SetScrollState(int position, int visible) {
    if (scrollBar_ == nullptr || scoreCanvas_ == nullptr) return;
    scrollBar_->SetScroll(position, visible, scoreCanvas_->GetWidth(), -1.0);
    scrollBar_->NotifyPosition();
}

int CAdvertBar::GetScrollPosition() const {
    if (scoreCanvas_ == nullptr) return 0;
    // Derived from where the canvas stands, not from the scroll bar: with the bar's left at 100
    // and the canvas's at -60, the table is scrolled by 160.
    return static_cast<int>(std::trunc(BarRect().left - scoreCanvas_->GetLeft()));
}

void CAdvertBar::OnScroll(const double* state) {
    if (state == nullptr || scoreCanvas_ == nullptr) return;
    // state[0] is the position and state[2] the table's full width, halved because MoveTo wants
    // the centre. With left 100, position 50 and width 400 the centre is 250, which puts the
    // table's left edge at 50. The array must hold at least three doubles.
    scoreCanvas_->MoveTo(BarRect().left - state[0] + state[2] / 2, scoreCanvas_->GetY());
    scoreCanvas_->Redraw();
}

void CAdvertBar::ScrollLeft() {
    if (scoreCanvas_ == nullptr) return;
    const int colW = GetIntSetting(FRAME_PROP_SCORE_COLUMN_WIDTH);
    SetScrollState(ScrollLeftPosition(GetScrollPosition(), colW), BarRect().right - BarRect().left);
}

void CAdvertBar::ScrollRight() {
    if (scoreCanvas_ == nullptr) return;
    const int colW = GetIntSetting(FRAME_PROP_SCORE_COLUMN_WIDTH);
    const int w = BarRect().right - BarRect().left;
    SetScrollState(ScrollRightPosition(GetScrollPosition(), colW, static_cast<int>(scoreCanvas_->GetWidth()), w), w);
}

// No delay is armed here, so once the page is in front the automatic turning rests until
// ShowScoreTab starts it again.
void CAdvertBar::ShowAdvertTab() {
    if (IsRandomSeatPlayer()) return;
    if (advertTab_ != nullptr) {
        advertTab_->Show();
        advertTab_->ShowPressed();
        advertTab_->Redraw();
    }
    if (scoreTab_ != nullptr) {
        scoreTab_->Show();
        scoreTab_->ShowNormal();
        scoreTab_->Redraw();
    }
    if (page_ != nullptr) page_->SetShown(true);
    if (scoreCanvas_ != nullptr) {
        scoreCanvas_->Hide();
        scoreCanvas_->Redraw();
    }
    isScoreTabShown_ = false;
}

void CAdvertBar::ArmCycle(int delayMs) {
    // Zero or less means that no further turn is wanted. A negative value must not reach the cast
    // below, where it would become a huge delay.
    if (delayMs <= 0) return;
    const EngineMessage ended(GetId(), BAR_EVENT_ADVERT_CYCLE);
    DelayAction(static_cast<uint32_t>(delayMs), &ended);
}

void CAdvertBar::ShowScoreTab() {
    if (advertTab_ != nullptr) {
        advertTab_->Show();
        advertTab_->ShowNormal();
        advertTab_->Redraw();
    }
    if (scoreTab_ != nullptr) {
        scoreTab_->Show();
        scoreTab_->ShowPressed();
        scoreTab_->Redraw();
    }
    HideAdvertWindow();
    if (scoreCanvas_ != nullptr) {
        scoreCanvas_->Show();
        scoreCanvas_->Redraw();
    }
    isScoreTabShown_ = true;
    // Comes last, when the flag and the controls already describe the score tab. The message that
    // ends the delay leads to OnCycleTimer.
    ArmCycle(cycle_.OnScoreTabShown());
}

void CAdvertBar::OnCycleTimer() {
    InputState input;
    GetInputState(&input);
    int delayMs = 0;
    // The pointer counts as over the bar if the hit test says so or if it lies in the rectangle,
    // whose right and bottom edges are excluded: for 100 to 300, x = 299 is inside and 300 is not.
    const bool isOver = HitTest(input.x, input.y) ||
                        (input.x >= BarRect().left && input.x < BarRect().right && input.y >= BarRect().top && input.y < BarRect().bottom);
    if (cycle_.OnDelayEnded(isScoreTabShown_, isOver, delayMs)) {
        ShowAdvertTab();
    } else {
        // The table stays in front, and cycle_ has set the next delay; if it left 0, ArmCycle
        // starts nothing.
        ArmCycle(delayMs);
    }
}

bool CAdvertBar::IsAdvertPageShown() const { return advertTab_ != nullptr && advertTab_->IsShown() && !isScoreTabShown_; }

// Leaves isScoreTabShown_ alone, so RestoreAdvertWindow can still tell whether the page was in
// front and shows it again only then.
void CAdvertBar::HideAdvertWindow() {
    if (page_ != nullptr) page_->SetShown(false);
}

void CAdvertBar::RestoreAdvertWindow() {
    if (page_ != nullptr && IsAdvertPageShown()) page_->SetShown(true);
}

int CAdvertBar::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        // Only for this code is param1 read as a pointer to the scroll bar's doubles.
        case EVT_SCROLL_CHANGED: OnScroll(reinterpret_cast<const double*>(message.param1)); break;
        case EVT_SCROLL_RIGHT: ScrollRight(); break;
        case EVT_SCROLL_LEFT: ScrollLeft(); break;
        case BAR_EVENT_ADVERT_TAB: ShowAdvertTab(); break;
        case BAR_EVENT_SCORE_TAB: ShowScoreTab(); break;
        case BAR_EVENT_ADVERT_CYCLE: OnCycleTimer(); break;
        case BAR_EVENT_SCORE_PRESSED: cycle_.OnTablePressed(); break;
        case FRAME_EVENT_REFRESH_ADVERT: RefreshScoreTab(); break;
        default: break;
    }
    // The base class receives every message, including those already handled above.
    return PanelObject::OnEvent(message);
}
