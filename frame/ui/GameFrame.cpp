/*
 * Builds the client's root scene: the skinned borders and title bar, the buttons, the splitter,
 * and the rectangles of the main-game scene and the side scene. A size change goes through
 * OnLayout, which first sets both scene rectangles and then repaints the background, borders and
 * splitter from them. Clicks and drags on the frame come back as FRAME_CMD codes to OnEvent, while
 * user and table changes arrive as On... calls that are passed on to the two scenes. The scene
 * pointers, the application and its main window can each be null, so the code tests them before
 * use. Moving the window relies on shared state: the maximised flag, the fitted position and the
 * drag anchor.
 */
#include "frame/ui/GameFrame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/GameState.h"
#include "frame/ui/MainGame.h"
#include "frame/ui/MatchPanel.h"
#include "frame/ui/PlayerPanels.h"
#include "frame/ui/SoundButton.h"
#include "frame/ui/SplitterBar.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"

namespace {

// Engine string setting 27 names the horizontal scroll-bar background.
constexpr uint32_t kScrollBarHorzBackSetting = 27;
// Used when the engine setting is null or empty, so that the scroll-bar height is still read from
// a named image.
constexpr const char* kDefaultScrollBarHorzBack = "ScrollBar_HorzBack";

// Stacking order of the frame: side borders lowest, the bottom border one above them, the top bar
// above both. Popup boxes get 90000 + 10 * n, so they stay below the borders while n is under
// 1000.
constexpr double kBorderZ = 100000;
constexpr double kBottomBorderZ = 100001;
constexpr double kTopBarZ = 100100;
// Just enough to lift the title over the bar it lies on, yet well below the buttons at 0.5.
constexpr double kTitleAboveTopBar = 0.0000001;
constexpr double kButtonAboveTopBar = 0.5;

// The side panel takes 2/9 of a work area narrower than this.
constexpr int kWideWorkArea = 1280;
// Side panel widths: 282 for a maximised window on a work area of 1280 or more, and 250 both for
// the fitted window and as the lower limit on narrower screens.
constexpr int kWideSidePanel = 282;
constexpr int kFittedSidePanel = 250;
constexpr int kNarrowWorkArea = 800;

// The centre of a part `size` long that starts at `start`: the engine places
// an object's first pixel at centre - (size + 1) / 2.
int CentreFor(int start, int size) { return start + (size + 1) / 2; }

// Looked up again at each use and not cached; the result can be null, which callers have to test.
CGameApp* App() { return GetGameApp(); }

// A board's button centred at (x, y) of the board, 0.1 above it in z (both
// always on top) and attached so that it follows the board.
void PlaceOnBoard(CanvasObject& board, ButtonControl& button, int x, int y) {
    // The offset counts from the board's present top left corner, so the board must already exist
    // at its current place when the button is added.
    button.MoveTo(board.GetLeft() + x, board.GetTop() + y);
    button.SetAlwaysOnTop();
    if (SceneObject* sprite = button.GetSprite(); sprite != nullptr) sprite->SetZ(board.GetZ() + 0.1);
    button.Show();
    board.AttachChild(&button, LINK_WIDGET_BODY);
}

}  // namespace

// No work-area link is set yet, and both branches of GetDefaultSidePanelWidth then give 250.
// OnCreate works the widths out again.
CGameFrame::CGameFrame() { sidePanelWidth_ = visibleSidePanelWidth_ = CGameFrame::GetDefaultSidePanelWidth(); }

CGameFrame::~CGameFrame() = default;

// The order matters: the layout properties and the border canvases take sizes from skin images, so
// the skin packages are loaded before them. The match panel comes last and only for a match;
// OnLayout places it against the main rectangle.
int CGameFrame::OnCreate() {
    const int created = PanelObject::OnCreate();
    SetName("GameFrame");
    // The work area is known once the window is: the widths follow it.
    sidePanelWidth_ = visibleSidePanelWidth_ = GetDefaultSidePanelWidth();
    LoadSkinPackages();
    InitLayoutProperties();
    CreateFrameButtons();
    CreateTableBackground();
    CreateScenes();
    if (App() != nullptr && App()->IsMatch()) CreateMatchPanel();
    return created;
}

void CGameFrame::InitLayoutProperties() {
    SetIntSetting(FRAME_PROP_TAB_HEIGHT, 28);
    SetIntSetting(FRAME_PROP_HEADER_ROW_HEIGHT, 22);
    SetIntSetting(FRAME_PROP_SCORE_ROW_HEIGHT, 26);
    SetIntSetting(FRAME_PROP_SCORE_COLUMN_WIDTH, 70);
    // The height comes from whichever image the skin names as scroll-bar background; with neither
    // that image nor the default one present it is 0.
    const char* scrollBack = GetStringSetting(kScrollBarHorzBackSetting);
    if (scrollBack == nullptr || *scrollBack == '\0') scrollBack = kDefaultScrollBarHorzBack;
    SetIntSetting(FRAME_PROP_SCROLLBAR_HEIGHT, ImageHeight(scrollBack));
    // Start value of the popup counter. ShowPopupBox adds 1 before using it, so the first box gets
    // n = 2 and z 90020.
    SetIntSetting(FRAME_PROP_BOX_COUNTER, 1);
    SetIntSetting(FRAME_PROP_OWN_NAME_COLOR, 0x147800);
    SetIntSetting(FRAME_PROP_OTHER_NAME_COLOR, 0xE6641E);
}

// Gives 0 for an image that cannot be found. Callers use that as the sign to take a default size,
// so 0 must not be treated as a real width.
int CGameFrame::ImageWidth(const char* name) {
    ImageRef image;
    GetImage(&image, name, 0);
    return image.descriptor != nullptr ? image.width : 0;
}

int CGameFrame::ImageHeight(const char* name) {
    ImageRef image;
    GetImage(&image, name, 0);
    return image.descriptor != nullptr ? image.height : 0;
}

// The bar is as high as its image, or kDefaultTopHeight without one, so the height used for layout
// inside the bar is never 0.
int CGameFrame::TopHeight() {
    const int height = ImageHeight("Frame_Top");
    return height > 0 ? height : kDefaultTopHeight;
}

// Takes the member by reference and fills it only once: a later call returns the existing canvas
// and ignores the size passed. The fill colour is also settled at that first call, by whether the
// image exists; later size changes are made when the border is painted.
CanvasObject* CGameFrame::BorderCanvas(CanvasObject*& canvas, const char* image, int width, int height) {
    if (canvas == nullptr) {
        ImageRef ref;
        GetImage(&ref, image, 0);
        canvas = CreateCanvas(width, height, ref.descriptor != nullptr ? 0xFF00FF : kMissingFill);
    }
    return canvas;
}

// Creates the button on the first call only and stores it in the member passed in. The click code
// is one of the cases OnEvent switches on.
ButtonControl* CGameFrame::AddFrameButton(ButtonControl*& button, const char* image, uint32_t click) {
    if (button == nullptr) button = AddSoundButton(*this, image, click);
    return button;
}

// Creates canvases and buttons without placing them; CreateFrameBorder and the border painters do
// that on each layout. The side and bottom thickness chosen here is kept in the canvases, which
// the painters ask for it later.
void CGameFrame::CreateFrameButtons() {
    const int w = GetScreenWidth(), h = GetScreenHeight();
    const int top = TopHeight();
    const int left = ImageWidth("Frame_Left") > 0 ? ImageWidth("Frame_Left") : kDefaultSideBorderWidth;
    const int right = ImageWidth("Frame_Right") > 0 ? ImageWidth("Frame_Right") : kDefaultSideBorderWidth;
    const int bottom = ImageHeight("Frame_Bottom") > 0 ? ImageHeight("Frame_Bottom") : kDefaultBottomHeight;
    BorderCanvas(topBar_, "Frame_Top", w, top);
    BorderCanvas(leftBorder_, "Frame_Left", left, h);
    BorderCanvas(rightBorder_, "Frame_Right", right, h);
    BorderCanvas(bottomBorder_, "Frame_Bottom", w, bottom);
    if (topBar_ != nullptr) {
        // A double click on the bar sends the same command as the fit button.
        topBar_->BindEvent(EVT_DBLCLICK, GetId(), FRAME_CMD_FIT);
        topBar_->BindEvent(EVT_DRAG, GetId(), FRAME_CMD_DRAG_MOVE);
        topBar_->BindEvent(EVT_LBUTTON_DOWN, GetId(), FRAME_CMD_DRAG_BEGIN);
        topBar_->BindEvent(EVT_LBUTTON_UP, GetId(), FRAME_CMD_DRAG_END);
        // Losing the focus ends a drag just as releasing the button does. Otherwise the anchor
        // would stay set and a later drag event would still move the window.
        topBar_->BindEvent(EVT_FOCUS_LOST, GetId(), FRAME_CMD_DRAG_END);
    }
    AddFrameButton(closeButton_, "btnFrameClose", FRAME_CMD_CLOSE);
    AddFrameButton(fitButton_, "btnFrameFit", FRAME_CMD_FIT);
    AddFrameButton(minimizeButton_, "btnFrameMin", FRAME_CMD_MINIMIZE);
    AddFrameButton(settingsButton_, "btnSet2", FRAME_CMD_SETTINGS);
    AddFrameButton(helpButton_, "btnHelp2", FRAME_CMD_HELP);
    AddFrameButton(shopButton_, "btnShop2", FRAME_CMD_SHOP);
    if (splitter_ == nullptr) splitter_ = AddObject(std::make_unique<CSplitterBar>(this));
    // A work area of 800 or less starts with the side panel folded away. An unset work-area link
    // counts as width 0 and so folds it too.
    if (WorkArea().Width() <= kNarrowWorkArea && splitter_ != nullptr && splitter_->IsExpanded()) {
        splitter_->SetCollapsed(1);
        // Only the visible width drops to 0; sidePanelWidth_ keeps the panel's full width, which
        // OnLayout still gives to the side scene.
        visibleSidePanelWidth_ = 0;
    }
}

void CGameFrame::OnLayout() {
    const int w = GetScreenWidth(), h = GetScreenHeight();
    // A window without area has nothing to lay out, and the scenes keep their last rectangles.
    if (w <= 0 || h <= 0) return;
    const bool isShown = splitter_ == nullptr || splitter_->IsExpanded();
    // With w = 1050 and both panel widths 250, x0 is 796: the side scene takes 796 to 1046 and the
    // main scene runs from 4 to 796 less the splitter's width. When collapsed, x0 is w, so the
    // side scene lies wholly past the right edge and the main scene reaches w - 4 less the
    // splitter.
    const int x0 = isShown ? w - visibleSidePanelWidth_ - 4 : w;
    const int splitterWidth = splitter_ != nullptr ? ImageWidth("左右分隔条_bg") : 0;
    const Rect side{x0, kDefaultTopHeight, x0 + sidePanelWidth_, h - 4};
    const Rect main{4, kDefaultTopHeight, (isShown ? x0 : w - 4) - splitterWidth, h - 4};
    // The scenes get their rectangles before the background is painted, because the halo, the
    // corners and the splitter are placed from the main scene's rectangle.
    if (subSystem_ != nullptr) subSystem_->SetRect(&side);
    if (mainGame_ != nullptr) mainGame_->SetRect(&main);
    CreateTableBackground();
    if (match_ != nullptr) LayoutMatchPanel(main);
}

// Paints from back to front: the tiled pattern over the whole screen, the halo and corners inside
// the main scene's rectangle, then the borders, and the splitter last. A missing image just leaves
// its part out.
void CGameFrame::CreateTableBackground() {
    const int w = GetScreenWidth(), h = GetScreenHeight();
    ImageRef pattern;
    GetImage(&pattern, "TablePatten", 0);
    // The size test also protects the loops below: a step of 0 would never reach the edge.
    if (pattern.descriptor != nullptr && pattern.width > 0 && pattern.height > 0) {
        for (int x = 0; x < w; x += pattern.width)
            for (int y = 0; y < h; y += pattern.height) PaintDirect(&pattern, x, y, pattern.width, pattern.height, 0);
    }
    if (mainGame_ != nullptr) {
        Rect r;
        mainGame_->GetRect(&r);
        const int l = r.left, t = r.top, rw = r.right - r.left, rh = r.bottom - r.top;
        ImageRef image;
        // The halo is a square with the shorter side of the main rectangle, centred in it: an area
        // of 788 x 600 gets a 600 x 600 halo starting 94 from its left edge.
        const int m = std::min(rw, rh);
        if (GetImage(&image, "TableHalo", 0)->descriptor != nullptr && m > 0)
            PaintDirect(&image, l + rw / 2 - m / 2, t + rh / 2 - m / 2, m, m, 0);
        if (GetImage(&image, "TableCornerLT", 0)->descriptor != nullptr)
            PaintDirect(&image, l, t, image.width, image.height, 0);
        if (GetImage(&image, "TableCornerRT", 0)->descriptor != nullptr)
            PaintDirect(&image, l + rw - image.width, t, image.width, image.height, 0);
        if (GetImage(&image, "TableCornerLB", 0)->descriptor != nullptr)
            PaintDirect(&image, l, t + rh - image.height, image.width, image.height, 0);
        if (GetImage(&image, "TableCornerRB", 0)->descriptor != nullptr)
            PaintDirect(&image, l + rw - image.width, t + rh - image.height, image.width, image.height, 0);
    }
    CreateFrameBorder();
    CreateLeftBorder();
    CreateRightBorder();
    CreateBottomBorder();
    PlaceSplitter();
}

// Runs on each layout. The bar and its buttons are drawn and placed anew each time, while the
// title canvas is painted once and then only moved.
void CGameFrame::CreateFrameBorder() {
    if (topBar_ == nullptr) return;
    const int w = GetScreenWidth();
    const int top = TopHeight();
    const int centreY = (top + 1) / 2;
    topBar_->Resize(w, top);
    topBar_->SetSize(w, top);
    topBar_->Clear();
    ImageRef image;
    if (GetImage(&image, "Frame_Top", 0)->descriptor != nullptr && image.width > 0) {
        // The image is repeated at its own width from the left, and the three patterns go on top
        // of it afterwards. The width test above keeps this loop from standing still.
        for (int x = 0; x < w; x += image.width) topBar_->DrawImage(&image, x, 0, -1, -1, 0, 1.0);
    }
    if (GetImage(&image, "FramePatternLeft", 0)->descriptor != nullptr) topBar_->DrawImage(&image, 0, 0, -1, -1, 0, 1);
    if (GetImage(&image, "FramePatternRight", 0)->descriptor != nullptr)
        topBar_->DrawImage(&image, w - image.width, 0, -1, -1, 0, 1);
    if (GetImage(&image, "FramePatternMiddle", 0)->descriptor != nullptr)
        topBar_->DrawImage(&image, w / 2 - image.width / 2, 0, -1, -1, 0, 1);
    topBar_->SetZ(kTopBarZ);
    topBar_->MoveTo(CentreFor(0, w), centreY);
    topBar_->Show();
    topBar_->Redraw();

    // A missing button counts as width 0, so its neighbours close the gap.
    const auto width = [](ButtonControl* b) { return b != nullptr ? static_cast<int>(b->GetWidth()) : 0; };
    const auto place = [centreY](ButtonControl* b, int left) {
        if (b == nullptr) return;
        b->MoveTo(CentreFor(left, static_cast<int>(b->GetWidth())), centreY);
        b->SetZ(kTopBarZ + kButtonAboveTopBar);
        b->Show();
        b->Redraw();
    };
    const int closeW = width(closeButton_), fitW = width(fitButton_), minW = width(minimizeButton_);
    // Buttons are packed from the right edge with a margin of 4. With w = 1050 and each button 30
    // wide, close starts at 1016, fit at 986 and minimize at 956; help, settings and shop follow
    // leftwards at 926, 896 and 866.
    place(closeButton_, w - closeW - 4);
    place(fitButton_, w - closeW - fitW - 4);
    place(minimizeButton_, w - closeW - fitW - minW - 4);
    int x = w - closeW - fitW - minW - 4;
    for (ButtonControl* b : {helpButton_, settingsButton_, shopButton_}) {
        if (b == nullptr) continue;
        place(b, x - width(b));
        x -= width(b);
    }

    // Icon, text and text colour are drawn only at creation, so a title that changes later does
    // not show up here.
    if (titleCanvas_ == nullptr) {
        titleCanvas_ = CreateCanvas(200, top, 0xFF00FF);
        if (titleCanvas_ == nullptr) return;
        titleCanvas_->SetFont(12, 400, "宋体");
        titleCanvas_->SetTextColor(App() != nullptr ? App()->GetTitleTextColor() : 0, 1.0);
        ImageRef icon;
        int iconWidth = 0;
        if (GetImage(&icon, "GameIcon", 0)->descriptor != nullptr) {
            iconWidth = icon.width;
            titleCanvas_->DrawImage(&icon, 10, centreY - icon.height / 2, -1, -1, 0, 1.0);
        }
        // The text starts 15 past the icon: at 31 for an icon 16 wide, and at 15 without one.
        if (App() != nullptr) titleCanvas_->DrawText(iconWidth + 15, centreY - 7, App()->GetGameTitle());
        titleCanvas_->MoveTo(CentreFor(0, 200), centreY);
        titleCanvas_->SetZ(kTopBarZ + kTitleAboveTopBar);
        titleCanvas_->Show();
        // Attached so that the title moves, changes z and hides or returns together with the bar.
        topBar_->AttachChild(titleCanvas_, LINK_MOVE | LINK_Z | LINK_HIDE_RESTORE);
    } else {
        titleCanvas_->MoveTo(CentreFor(static_cast<int>(topBar_->GetLeft()), 200), centreY);
    }
    titleCanvas_->Redraw();
}

// Each border: its image stretched over the canvas at (left, top), the
// canvas `width` x `height`; `extra` draws more before it is shown.
void CGameFrame::PaintBorder(CanvasObject* canvas, const char* image, const Rect& place, double z,
                             const std::function<void(CanvasObject&)>& extra) {
    if (canvas == nullptr) return;
    const int width = place.right - place.left, height = place.bottom - place.top;
    canvas->Resize(width, height);
    canvas->SetSize(width, height);
    canvas->Clear();
    ImageRef ref;
    // Width and height 0 stretch the image over the canvas, unlike the -1, -1 of the top bar's
    // draws, which keep the image's own size.
    if (GetImage(&ref, image, 0)->descriptor != nullptr) canvas->DrawImage(&ref, 0, 0, 0, 0, 0, 1.0);
    // Runs after the clear and the base image, so what it draws lies on top of them.
    if (extra) extra(*canvas);
    canvas->SetZ(z);
    canvas->MoveTo(CentreFor(place.left, width), CentreFor(place.top, height));
    canvas->Show();
    canvas->Redraw();
}

void CGameFrame::CreateLeftBorder() {
    if (leftBorder_ == nullptr) return;
    // The thickness is read back from the canvas, so the value picked at creation, from the image
    // or the default, holds through each repaint. The border spans the full height; the top and
    // bottom bars cover its ends by their higher z.
    PaintBorder(leftBorder_, "Frame_Left", {0, 0, leftBorder_->GetImageWidth(), GetScreenHeight()}, kBorderZ);
}

void CGameFrame::CreateRightBorder() {
    if (rightBorder_ == nullptr) return;
    const int w = GetScreenWidth();
    PaintBorder(rightBorder_, "Frame_Right", {w - rightBorder_->GetImageWidth(), 0, w, GetScreenHeight()}, kBorderZ);
}

// The bottom border also draws the side images at its ends, one pixel less
// high, so that the corners join.
void CGameFrame::CreateBottomBorder() {
    if (bottomBorder_ == nullptr) return;
    const int w = GetScreenWidth(), h = GetScreenHeight();
    const int height = bottomBorder_->GetImageHeight();
    // The coordinates in the callback are those of the canvas, which starts at the left edge of
    // the screen, so w - image.width is the right-hand corner.
    PaintBorder(bottomBorder_, "Frame_Bottom", {0, h - height, w, h}, kBottomBorderZ,
                [this, w, height](CanvasObject& c) {
                    ImageRef image;
                    if (GetImage(&image, "Frame_Left", 0)->descriptor != nullptr && image.width > 0)
                        c.DrawImage(&image, 0, 0, image.width, height - 1, 0, 1.0);
                    if (GetImage(&image, "Frame_Right", 0)->descriptor != nullptr && image.width > 0)
                        c.DrawImage(&image, w - image.width, 0, image.width, height - 1, 0, 1.0);
                });
}

void CGameFrame::PlaceSplitter() {
    if (splitter_ == nullptr) return;
    // Serves as the fallback when this frame has no main scene of its own.
    Rect r = GetMainGameRect();
    if (mainGame_ != nullptr) mainGame_->GetRect(&r);
    const int width = ImageWidth("左右分隔条_bg");
    const int height = r.bottom - r.top;
    splitter_->SetSize(width, height);
    // Starts at the right edge of the main scene. OnLayout shortened that rectangle by this same
    // image width, so the bar fills the gap exactly.
    splitter_->MoveTo(CentreFor(r.right, width), CentreFor(r.top, height));
    splitter_->Show();
    splitter_->Layout();
}

// Keeps a plain pointer that is not deleted here, so the scene has to outlive its use by the frame
// or be replaced by null.
void CGameFrame::SetMainGame(PanelObject* scene) {
    mainGame_ = scene;
    if (scene != nullptr) scene->SetName("MainGame");
}

void CGameFrame::SetSubSystem(PanelObject* scene) {
    subSystem_ = scene;
    if (scene != nullptr) scene->SetName("SubSystem");
}

// For a maximised window the width depends on the work area: 1366 gives 282, 1200 gives 2 * 1200 /
// 9 = 266, and 1024 gives 227, which is raised to 250. The result follows isMaximized_ as last
// stored, not the window's present size.
int CGameFrame::GetDefaultSidePanelWidth() {
    if (!isMaximized_) return kFittedSidePanel;
    const int w = WorkArea().Width();
    if (w >= kWideWorkArea) return kWideSidePanel;
    return std::max(kFittedSidePanel, 2 * w / 9);
}

// An unset work-area link has width 0 and so gives 800, which in turn makes ToggleMaximize fold
// the side panel.
int CGameFrame::GetFittedWidth() { return WorkArea().Width() < kWideWorkArea ? 800 : 1050; }

// Besides answering, this stores the result in isMaximized_, which ToggleMaximize and
// GetDefaultSidePanelWidth read. Only the sizes are compared, not the positions.
bool CGameFrame::IsMaximized() {
    const platform::IntRect window = MainWindowRect(), work = WorkArea();
    isMaximized_ = window.Width() == work.Width() && window.Height() == work.Height();
    return isMaximized_;
}

platform::IntRect CGameFrame::WorkArea() {
    if (links_.workArea) return links_.workArea();
    return {};
}

platform::IntRect CGameFrame::MainWindowRect() {
    platform::Window* window = App() != nullptr ? App()->GetMainWindow() : nullptr;
    return window != nullptr ? window->ScreenRect() : platform::IntRect{};
}

platform::IntPoint CGameFrame::CursorPosition() {
    return links_.cursorPosition ? links_.cursorPosition() : platform::IntPoint{};
}

void CGameFrame::PlaceMainWindow(int x, int y, int width, int height) {
    platform::Window* window = App() != nullptr ? App()->GetMainWindow() : nullptr;
    if (window != nullptr) window->Place({x, y, x + width, y + height});
}

// Handles only the way back from maximised to fitted. It places the window at fittedX_, fittedY_,
// so a caller that wants another spot must set these first, as DragMove does.
void CGameFrame::ToggleMaximize() {
    if (!isMaximized_) return;  // maximising is the game's frame scene's
    isMaximized_ = false;
    sidePanelWidth_ = visibleSidePanelWidth_ = kFittedSidePanel;
    const int width = GetFittedWidth();
    // A fitted width of 800 leaves no room for the side panel. The panel widths are settled before
    // the window is placed, so that a layout at the new size finds them ready.
    if (width <= kNarrowWorkArea && splitter_ != nullptr && splitter_->IsExpanded()) {
        splitter_->SetCollapsed(1);
        visibleSidePanelWidth_ = 0;
    }
    PlaceMainWindow(fittedX_, fittedY_, width, GetFittedHeight());
    if (fitButton_ != nullptr) {
        ImageRef image;
        // The window is now fitted, so the button shows the picture for maximising.
        GetImage(&image, "btnFrameMax", 0);
        fitButton_->SetImage(&image, 0);
        fitButton_->Redraw();
    }
}

void CGameFrame::ShowFitButtonImage(const char* image) {
    if (fitButton_ == nullptr) return;
    ImageRef picture;
    GetImage(&picture, image, 0);
    fitButton_->SetImage(&picture, 0);
    fitButton_->Redraw();
}

void CGameFrame::Minimize() {
    platform::Window* window = App() != nullptr ? App()->GetMainWindow() : nullptr;
    if (window != nullptr) window->Minimise();
}

// Turns the press position inside the window into screen coordinates, because DragMove compares
// the anchor with the global cursor. A press at (30, 10) in a window at (100, 50) gives the anchor
// (130, 60).
void CGameFrame::BeginDrag(int x, int y) {
    const platform::IntRect window = MainWindowRect();
    dragAnchorX_ = x + window.left;
    dragAnchorY_ = y + window.top;
}

// Dragging a maximised window shrinks it first, keeping the cursor's place
// across the window in proportion; the anchor then becomes the cursor, so
// later steps move the fitted window by the cursor's change.
void CGameFrame::DragMove() {
    // The pair (-1, -1) means that no drag is running; EndDrag sets it.
    if (dragAnchorX_ == -1 && dragAnchorY_ == -1) return;
    const platform::IntPoint c = CursorPosition();
    const platform::IntRect window = MainWindowRect();
    // The call also refreshes isMaximized_, without which ToggleMaximize below could return
    // without doing anything.
    if (IsMaximized()) {
        const int ww = window.Width(), wh = window.Height();
        // With a window 1920 wide, a fitted width of 1050 and the cursor at 960, this gives 870 *
        // 960 / 1920 = 435. The cursor is then 525 into the fitted window, again halfway across.
        if (ww > 0) fittedX_ = (ww - GetFittedWidth()) * c.x / ww;
        if (wh > 0) fittedY_ = (wh - GetFittedHeight()) * c.y / wh;
        ToggleMaximize();
    } else {
        // Adds only the cursor's change since the last step, which is why the anchor is moved up
        // to the cursor at the end of each step.
        fittedX_ += c.x - dragAnchorX_;
        fittedY_ += c.y - dragAnchorY_;
        PlaceMainWindow(fittedX_, fittedY_, window.Width(), window.Height());
    }
    dragAnchorX_ = c.x;
    dragAnchorY_ = c.y;
}

void CGameFrame::EndDrag() { dragAnchorX_ = dragAnchorY_ = -1; }

void CGameFrame::OpenSettings() {
    if (mainGame_ != nullptr) mainGame_->OnEvent(EngineMessage(0, FRAME_EVENT_OPEN_SETTINGS));
}

// A negative id or an empty shop root does nothing. When the application is online the address
// goes out through the lobby; otherwise, or without an application, the openUrl link opens it
// directly.
void CGameFrame::OpenShopPage(int clothesId) {
    if (clothesId < 0 || shopRoot_.empty()) return;
    const std::string url = shopRoot_ + "?clothesid=" + std::to_string(clothesId);
    if (App() != nullptr && App()->IsOffline() == 0) {
        App()->SendLobbyText(url.c_str(), 1);
    } else if (links_.openUrl) {
        links_.openUrl(url, 0);
    }
}

void CGameFrame::OpenShopHome() {
    if (shopRoot_.empty()) return;
    // The host name alone: the root without its scheme and path.
    std::string host = shopRoot_;
    // The scheme has to go first, together with the three characters after it: the search for a
    // path below would otherwise stop at the slashes that follow the scheme.
    if (const size_t scheme = host.find("://"); scheme != std::string::npos) host.erase(0, scheme + 3);
    if (const size_t path = host.find('/'); path != std::string::npos) host.erase(path);
    if (App() != nullptr && App()->IsOffline() == 0) {
        App()->SendLobbyText(host.c_str(), 1);
    } else if (links_.openUrl) {
        links_.openUrl(host, 0);
    }
}

// The message is posted, not sent, so this returns at once and the window's close handler runs
// later from the message loop.
void CGameFrame::PostClose() {
    platform::Window* window = App() != nullptr ? App()->GetMainWindow() : nullptr;
    if (window != nullptr) (void)window->Post(platform::WM_CLOSE, 0, 0);
}

// The leave notice goes to the lobby once: the application records it, so
// the main window's close handler that the posted WM_CLOSE reaches closes at
// once instead of leaving (and notifying) again.
void CGameFrame::ExitGame() {
    CGameApp* app = App();
    if (app == nullptr) return;
    // Without a connection the leave cannot be refused: it counts as allowed.
    std::string refusal;
    CGameConnection* connection = app->GetConnection();
    // True means the leave is refused, with the reason to show in refusal. The exit then stops
    // here: the lobby is not told, the communication thread keeps running and the window stays
    // open.
    if (connection != nullptr && connection->AskLeave(refusal, app->GetUserId(), app->GetChairNo())) {
        ShowMessageBox(refusal.c_str(), nullptr, nullptr, 5, 0, nullptr);
        return;
    }
    if (!app->IsLeaveNotified()) {
        app->NotifyLobbyLeave(app->GetGameWnd());
        app->MarkLeaveNotified();
    }
    // Comes after the lobby has been told and before the close is posted, so the thread has
    // already been asked to stop when the close handler runs.
    if (links_.stopCommThread) links_.stopCommThread();
    PostClose();
}

void CGameFrame::OnReady() {
    // Both scenes are made ready before the application enters the game, so that events which
    // follow from entering find them prepared.
    if (mainGame_ != nullptr) mainGame_->OnReady();
    if (subSystem_ != nullptr) subSystem_->OnReady();
    if (App() != nullptr) App()->EnterServerGame();
}

// Offers a message first to the match panel code, then to the frame's own commands, then to the
// player panels, and last to the base class. A result of 1 means handled, and the later ones do
// not see it.
int CGameFrame::OnEvent(const EngineMessage& message) {
    if (OnMatchEvent(message)) return 1;
    switch (message.code) {
        case FRAME_CMD_EXIT_REASON_OK: {
            // The message hands over a string allocated with malloc. This case owns it and frees
            // it once the request has been sent; a null reason is sent as empty text.
            char* reason = reinterpret_cast<char*>(message.param1);
            CGameApp* app = App();
            if (CGameConnection* connection = app != nullptr ? app->GetConnection() : nullptr)
                (void)connection->SendExitRequest(reason != nullptr ? reason : "");
            // The request is counted with its time whether or not a connection was there to send
            // it.
            if (IGameState* state = app != nullptr ? app->GetGameState() : nullptr)
                state->CountExitRequest(platform::TickCountMs());
            std::free(reason);
            pendingExitBox_ = nullptr;
            return 1;
        }
        // The pointer is only forgotten here; the box itself is not deleted by this code.
        case FRAME_CMD_EXIT_REASON_CANCEL: pendingExitBox_ = nullptr; return 1;
        case FRAME_CMD_ANSWER_EXIT_REQUEST:
            if (CGameConnection* connection = App() != nullptr ? App()->GetConnection() : nullptr)
                (void)connection->AnswerExitRequest(static_cast<int>(message.param1), static_cast<int>(message.param2));
            return 1;
        case FRAME_CMD_SETTINGS: OpenSettings(); return 1;
        case FRAME_CMD_HELP: OpenHelpPage(); return 1;
        case FRAME_CMD_SHOP: OpenShopHome(); return 1;
        // Both codes merely post a close. Asking whether leaving is allowed and telling the lobby
        // belong to FRAME_CMD_EXIT_GAME.
        case FRAME_CMD_CLOSE:
        case FRAME_CMD_CLOSE_CLIENT: PostClose(); return 1;
        case FRAME_CMD_EXIT_GAME: ExitGame(); return 1;
        case FRAME_CMD_FIT: ToggleMaximize(); return 1;
        case FRAME_CMD_MINIMIZE: Minimize(); return 1;
        case FRAME_CMD_DRAG_MOVE: DragMove(); return 1;
        case FRAME_CMD_DRAG_BEGIN: {
            // param2 carries the address of the input state, read only during this call; without
            // it no drag starts.
            const auto* input = reinterpret_cast<const InputState*>(message.param2);
            if (input != nullptr) BeginDrag(input->x, input->y);
            return 1;
        }
        case FRAME_CMD_DRAG_END: EndDrag(); return 1;
        default:
            if (PlayerPanels().OnEvent(message)) return 1;
            break;
    }
    return PanelObject::OnEvent(message);
}

// Sends one event to the main scene and then to the side scene. With alsoUsersChanged the side
// scene gets a second event afterwards, so it has seen the cause before it is told that its users
// changed. A record in param1 travels as a bare address.
void CGameFrame::Relay(uint32_t code, uintptr_t param1, bool alsoUsersChanged) {
    const EngineMessage event(0, code, param1, 0);
    if (mainGame_ != nullptr) mainGame_->OnEvent(event);
    if (subSystem_ != nullptr) subSystem_->OnEvent(event);
    if (alsoUsersChanged && subSystem_ != nullptr) subSystem_->OnEvent(EngineMessage(0, FRAME_EVENT_USERS_CHANGED));
}

void CGameFrame::OnEnterWaiting() {
    // Only a scene that really is a CMainGame is asked to read its idle seconds, and this happens
    // before either scene hears that waiting has begun.
    if (auto* table = dynamic_cast<CMainGame*>(mainGame_)) table->ReadIdleSeconds();
    Relay(FRAME_EVENT_ENTER_WAITING, 0, false);
}
void CGameFrame::OnEnterResume() { Relay(FRAME_EVENT_ENTER_RESUME, 0, false); }
void CGameFrame::OnEnterRunning() { Relay(FRAME_EVENT_ENTER_RUNNING, 0, false); }
void CGameFrame::OnPlayerEnter(UserRecord* user) {
    Relay(FRAME_EVENT_PLAYER_ENTER, reinterpret_cast<uintptr_t>(user), true);
}
void CGameFrame::OnLookOnEnter(UserRecord* user) {
    Relay(FRAME_EVENT_LOOKON_ENTER, reinterpret_cast<uintptr_t>(user), true);
}
void CGameFrame::OnPlayerLeave(UserRecord* user) {
    Relay(FRAME_EVENT_PLAYER_LEAVE, reinterpret_cast<uintptr_t>(user), true);
}
void CGameFrame::OnLookOnLeave(UserRecord* user) {
    // Passes false because the record has to be cleared between the two events: both scenes first
    // see the leaving user intact, then the record is zeroed, and only then does the side scene
    // hear that its users changed.
    Relay(FRAME_EVENT_LOOKON_LEAVE, reinterpret_cast<uintptr_t>(user), false);
    if (subSystem_ == nullptr) return;
    if (user != nullptr) std::memset(user, 0, sizeof(UserRecord));
    subSystem_->OnEvent(EngineMessage(0, FRAME_EVENT_USERS_CHANGED));
}
void CGameFrame::OnPlayersListed() { Relay(FRAME_EVENT_TABLE_SEATED, 0, true); }
void CGameFrame::OnTableUsersChanged() { Relay(FRAME_EVENT_TABLE_CHANGED, 0, true); }
void CGameFrame::OnUserSilverChanged(const void* record) {
    Relay(FRAME_EVENT_SILVER_CHANGED, reinterpret_cast<uintptr_t>(record), false);
}
void CGameFrame::OnUserInfoChanged(const void* record) {
    // Goes to the side scene alone; the main scene gets no event for this change.
    if (subSystem_ != nullptr) subSystem_->OnEvent(EngineMessage(0, FRAME_EVENT_ASSET_GAIN, uintptr_t(record), 0));
}
void CGameFrame::OnUserNamesChanged(const void* record) {
    const EngineMessage event(0, FRAME_EVENT_NAMES_CHANGED, reinterpret_cast<uintptr_t>(record), 0);
    CGameApp* app = App();
    // The scenes the application knows take precedence, and the frame's own pointers are the
    // fallback. Unlike Relay, the side scene is told first.
    SceneObject* side = app != nullptr && app->GetSubSystem() != nullptr ? app->GetSubSystem() : subSystem_;
    SceneObject* main = app != nullptr && app->GetMainGame() != nullptr ? app->GetMainGame() : mainGame_;
    if (side != nullptr) side->OnEvent(event);
    if (main != nullptr) main->OnEvent(event);
}
void CGameFrame::NotifyMainGameReset() {
    if (mainGame_ != nullptr) mainGame_->OnEvent(EngineMessage(0, FRAME_EVENT_MAIN_GAME_RESET));
}

// Each box gets a higher z than the one before, so a newer box covers an older one. It slides in
// from below the bottom right corner, and the window flashes if it lacks the focus.
void CGameFrame::ShowPopupBox(SceneObject* box) {
    if (box == nullptr) return;
    const int n = GetIntSetting(FRAME_PROP_BOX_COUNTER) + 1;
    SetIntSetting(FRAME_PROP_BOX_COUNTER, n);
    const int w = GetScreenWidth(), h = GetScreenHeight();
    const int bw = static_cast<int>(box->GetWidth()), bh = static_cast<int>(box->GetHeight());
    box->SetZ(90000 + 10 * n);
    // Starts just below the screen. On 1050 x 700 a box of 200 x 100 begins centred at (946, 750)
    // and slides up to (946, 646), which leaves 4 free at the right and bottom.
    box->MoveTo(w - bw / 2 - 4, h + bh / 2);
    box->Show();
    box->Redraw();
    MoveAction(box, w - bw / 2 - 4, h - bh / 2 - 4, 15, 0, 0, nullptr);
    platform::Window* window = App() != nullptr ? App()->GetMainWindow() : nullptr;
    if (window != nullptr) window->FlashUnlessFocused();
}

void CGameFrame::ShowSystemBoard(const char* text, COLORREF colour, int size) {
    ImageRef board;
    if (GetImage(&board, "bit_systemboard", 0)->descriptor == nullptr) return;
    // The board and its button are made once and reused; each later call replaces only the text,
    // its style and the position.
    if (systemBoard_ == nullptr) {
        systemBoard_ = CreateCanvas(board.width, board.height, 0xFF00FF);
        if (systemBoard_ == nullptr) return;
        systemBoard_->SetAlwaysOnTop();
        systemBoard_->SetDraggable(1);
        systemBoard_->SetTextMargins(20, 20);
        auto* ok = systemBoard_->AddObject(std::make_unique<ButtonControl>());
        if (ok != nullptr) {
            ImageRef image;
            GetImage(&image, "btn_gameset_ok", 0);
            // Addressed to the board itself, so the OK button hides the board and leaves it ready
            // for the next text.
            const EngineMessage hide(systemBoard_->GetId(), EVT_HIDE);
            ok->Create(&image, &hide, 0, OBJ_PIXEL_HIT);
            ok->SetStateSound(BTN_SOUND_ENTER, "SndTouchButton");
            ok->SetStateSound(BTN_SOUND_PRESS, "SndHitButton");
            PlaceOnBoard(*systemBoard_, *ok, 135, 163);
        }
    }
    systemBoard_->SetFont(size, 400, "宋体");
    systemBoard_->SetTextColor(colour, 1.0);
    systemBoard_->SetTextSpacing(-1, size / 4);
    // The old text is part of the canvas picture, so it is wiped and the board image drawn again
    // before the new line.
    systemBoard_->Clear();
    systemBoard_->DrawImage(&board, 0, 0, -1, -1, 0, 1.0);
    systemBoard_->DrawTextLine(text != nullptr ? text : "", 50);
    const Rect r = GetMainGameRect();
    const int h = r.bottom - r.top;
    // The distance from the board's present place to the middle of the main scene, one third down:
    // a rectangle from 30 to 630 gives y = 230. A board the user has dragged away therefore comes
    // back.
    const double dx = (r.left + r.right) / 2 - systemBoard_->GetX(), dy = r.top + h / 3 - systemBoard_->GetY();
    systemBoard_->MoveBy(dx, dy);
    systemBoard_->Show();
    systemBoard_->Redraw();
    PlaySound("snd_dang", 1, nullptr);
}

void CGameFrame::ShowQuitConfirmBoard() {
    ImageRef board;
    GetImage(&board, "bit_systemboard", 0);
    // Picture and buttons never change, so they are made only once; later calls just bring the
    // board back to the centre and show it.
    if (quitBoard_ == nullptr) {
        quitBoard_ = CreateCanvas(board.width, board.height, 0xFF00FF);
        if (quitBoard_ == nullptr) return;
        quitBoard_->DrawImage(&board, 0, 0, -1, -1, 0, 1.0);
        ImageRef sure;
        if (GetImage(&sure, "bit_SureQuit", 0)->descriptor != nullptr)
            quitBoard_->DrawImage(&sure, 23, 67, -1, -1, 0, 1);
        quitBoard_->SetAlwaysOnTop();
        quitBoard_->SetDraggable(1);
        // Adds one button at height 163 of the board; the click message alone decides which object
        // reacts.
        const auto add = [this, &board](const char* image, const EngineMessage& click, int x) {
            auto* button = quitBoard_->AddObject(std::make_unique<ButtonControl>());
            if (button == nullptr) return;
            ImageRef ref;
            GetImage(&ref, image, 0);
            button->Create(&ref, &click, 0, OBJ_PIXEL_HIT);
            button->SetStateSound(BTN_SOUND_ENTER, "SndTouchButton");
            button->SetStateSound(BTN_SOUND_PRESS, "SndHitButton");
            PlaceOnBoard(*quitBoard_, *button, x, 163);
        };
        // OK goes to the frame, where FRAME_CMD_CLOSE_CLIENT posts the close; cancel goes to the
        // board, which only hides.
        add("btn_gameset_ok", EngineMessage(GetId(), FRAME_CMD_CLOSE_CLIENT), 145);
        add("btn_gameset_cancel", EngineMessage(quitBoard_->GetId(), EVT_HIDE), 200);
    }
    const Rect r = GetMainGameRect();
    quitBoard_->MoveBy((r.left + r.right) / 2 - quitBoard_->GetX(), (r.top + r.bottom) / 2 - quitBoard_->GetY());
    quitBoard_->Show();
    quitBoard_->Redraw();
}

namespace {

// Falls back in steps: a missing child gives the frame's own rectangle, and a missing application
// or frame gives a default Rect, so callers need no null test.
Rect ChildRect(bool isMain) {
    CGameApp* app = GetGameApp();
    CGameFrame* frame = app != nullptr ? app->GetGameFrame() : nullptr;
    Rect r;
    if (frame == nullptr) return r;
    PanelObject* child = isMain ? frame->GetMainGame() : frame->GetSubSystem();
    (child != nullptr ? static_cast<PanelObject*>(child) : frame)->GetRect(&r);
    return r;
}

}  // namespace

Rect GetMainGameRect() { return ChildRect(true); }
Rect GetSubSystemRect() { return ChildRect(false); }
