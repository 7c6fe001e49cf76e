/*
 * Fits the common frame to this game: its skin packages, splitter, side panel, table view and
 * panel widths, as well as maximising, the help page and the automatic-play animation. Several
 * overrides do their own part and leave the rest to CGameFrame. One width rule,
 * GetMaximizedSidePanelWidth, serves the default width, the first full-size layout and the
 * maximise button, so the three agree. The automatic-play sprite is made on first use and kept for
 * later calls.
 */
#include "game/ui/TrvkGameFrame.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineFiles.h"
#include "engine/ImageRef.h"
#include "frame/GameApp.h"
#include "engine/SpriteObject.h"
#include "frame/ui/ExitReasonBox.h"
#include "frame/ui/SplitterBar.h"
#include "frame/ui/SubSystem.h"
#include "platform/Profile.h"
#include "game/ui/TrvkSplitterBar.h"
#include "game/ui/TrvkSubSystem.h"
#include "game/ui/TrvkTableView.h"

namespace {

constexpr int kWideWorkArea = 1280;
constexpr int kWideSidePanel = 282;
constexpr int kFittedSidePanel = 250;
constexpr char kHelpPath[] = "/service/faq/index.aspx";
constexpr int kLobbyOpenPage = 1;
constexpr uint32_t kTableAutoPlayCommand = 80000176;
constexpr double kAutoPlayZ = 52000;
constexpr uint32_t kAnimationMs = 30;

bool IsHostCharacter(char c) {
    // The colon admits a port and the square brackets an IPv6 literal. Only single characters are
    // judged here, not the form of the whole host.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == ':' || c == '[' || c == ']';
}

}  // namespace

std::vector<const char*> CTrvkGameFrame::SkinPackages(bool isCardCounterEnabled, bool isReplayMode) {
    std::vector<const char*> packages = {"skins\\frame.zxr", "skins\\common.zxr", "skins\\FemaleSound.zxr",
                                         "skins\\MaleSound.zxr"};
    if (isCardCounterEnabled) packages.push_back("skins\\cardmaster.zxr");
    packages.insert(packages.end(), {"skins\\聊天框资源包.zxr", "skins\\zxface_pabo.zxr", "skins\\zxfaces_pabo.zxr"});
    if (isReplayMode) packages.push_back("skins\\replay.zxr");
    packages.push_back("skins\\大分辨率对应.zxr");
    return packages;
}

void CTrvkGameFrame::LoadSkinPackages() {
    CGameApp* app = GetGameApp();
    const bool isCardCounter = app != nullptr && app->IsCardCounterEnabled() != 0;
    const bool isReplay = app != nullptr && app->IsReplayMode() != 0;
    // A package that cannot be read shows as missing names when they are
    // looked up; the module logs it.
    for (const char* package : SkinPackages(isCardCounter, isReplay)) (void)LoadPackageFile(MakeProgramPath(package).c_str());
}

void CTrvkGameFrame::InitLayoutProperties() {
    CGameFrame::InitLayoutProperties();
    ImageRef tab;
    GetImage(&tab, "btnAdvertTab", 0);
    // Clearing the lowest bit rounds an odd height down: 27 becomes 26, while 26 stays. Without
    // the image the base class's value remains.
    if (tab.descriptor != nullptr) SetIntSetting(FRAME_PROP_TAB_HEIGHT, tab.height & ~1);
}

void CTrvkGameFrame::CreateFrameButtons() {
    // A splitter that is already set is kept, so a second call does not add another.
    if (GetSplitter() == nullptr) SetSplitter(AddObject(std::make_unique<CTrvkSplitterBar>(this)));
    CGameFrame::CreateFrameButtons();
}

void CTrvkGameFrame::CreateScenes() {
    SetSubSystem(AddObject(std::make_unique<CTrvkSubSystem>()));
    SetMainGame(AddObject(std::make_unique<CTrvkTableView>()));
}

int CTrvkGameFrame::GetDefaultSidePanelWidth() {
    return IsMaximized() ? GetMaximizedSidePanelWidth() : kFittedSidePanel;
}

int CTrvkGameFrame::GetMaximizedSidePanelWidth() {
    const int w = WorkArea().Width();
    // The division is in whole pixels: a work area 1200 wide gives 2400 / 9 = 266, while 1024
    // gives 227, which is raised to 250.
    return w >= kWideWorkArea ? kWideSidePanel : std::max(kFittedSidePanel, 2 * w / 9);
}

void CTrvkGameFrame::OnLayout() {
    // Judged by the scene's own size: the first layout can come before the
    // main window is known, and the window is made with the work area's size.
    const platform::IntRect work = WorkArea();
    // The flag lets this run once, so later layouts do not overwrite a width chosen since. The
    // test for a positive width keeps an empty work area from matching a scene that has no size
    // yet.
    if (!isSidePanelSized_ && GetScreenWidth() == work.Width() && GetScreenHeight() == work.Height() &&
        work.Width() > 0) {
        // Set before the resize, so a layout started by it would not enter here again. It is also
        // set when the splitter is collapsed, so expanding that later does not bring the resize
        // back.
        isSidePanelSized_ = true;
        // A splitter collapsed on a narrow work area keeps the panel away.
        if (GetSplitter() == nullptr || GetSplitter()->IsExpanded()) SetMaximizedSidePanel(GetMaximizedSidePanelWidth());
    }
    CGameFrame::OnLayout();
}

// Maximising is the game's: the window takes the work area and the side
// panel its maximised width; restoring is the frame's.
void CTrvkGameFrame::ToggleMaximize() {
    if (IsMaximized()) {
        CGameFrame::ToggleMaximize();
        return;
    }
    // The panel width is set before the window is placed, so a layout caused by the new size
    // already finds it.
    SetMaximizedSidePanel(GetMaximizedSidePanelWidth());
    const platform::IntRect area = WorkArea();
    PlaceMainWindow(area.left, area.top, area.Width(), area.Height());
    ShowFitButtonImage("btnFrameFit");
}

std::string CTrvkGameFrame::HelpPageAddress(const std::string& host) {
    std::string origin = host;
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    size_t start = 0;
    if (origin.rfind("http://", 0) == 0) {
        start = 7;
    } else if (origin.rfind("https://", 0) == 0) {
        start = 8;
    } else {
        return {};
    }
    if (origin.size() == start) return {};
    for (size_t i = start; i < origin.size(); ++i) {
        if (!IsHostCharacter(origin[i])) return {};
    }
    return origin + kHelpPath;
}

void CTrvkGameFrame::OpenHelpPage() {
    CGameApp* app = GetGameApp();
    if (app == nullptr) return;
    const std::string host = platform::GetPrivateProfileString("SERVICE", "HelpHost", "", app->GetAppIniPath());
    const std::string address = HelpPageAddress(host);
    if (address.empty()) return;
    (void)app->SendLobbyText(address.c_str(), kLobbyOpenPage);
}

void CTrvkGameFrame::ShowAutoPlayAnimation(int on) {
    // The sprite is built by the first call, even one that switches the animation off. If creation
    // fails the pointer stays null and the next call tries again.
    if (autoPlay_ == nullptr) {
        ImageRef image;
        autoPlay_ = CreateSprite(GetImage(&image, "animation_autoplaying", 0));
        if (autoPlay_ == nullptr) return;
        autoPlay_->SetName("AutoPlayAnimation");
        // The press is bound only while the sprite is being created, so "MainGame" must exist by
        // then; later calls skip this block.
        if (SceneObject* table = FindObjectByName("MainGame")) {
            autoPlay_->BindEvent(EVT_LBUTTON_DOWN, table->GetId(), kTableAutoPlayCommand);
        }
        autoPlay_->EnableInput(1);
        autoPlay_->SetZ(kAutoPlayZ);
        const Rect r = GetMainGameRect();
        autoPlay_->MoveTo(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2);
    }
    if (on != 0) {
        FrameAnimAction(autoPlay_, 0, -1, 0, kAnimationMs, nullptr);
        autoPlay_->Show();
    } else {
        // The animation was started as an endless loop, so it has to be cancelled through the
        // sprite's id as well as hidden.
        CancelObjectActions(autoPlay_->GetId());
        autoPlay_->Hide();
    }
    autoPlay_->Redraw();
}

void CTrvkGameFrame::RequestForceQuit() {
    if (SceneObject* box = GetPendingExitBox(); box != nullptr && box->IsShown()) return;
    CGameApp* app = GetGameApp();
    (void)OpenExitReasonBox(*this, app != nullptr && app->IsSilverRoom());
}
