#include "game/ui/TrvkGameFrame.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineFiles.h"
#include "engine/ImageRef.h"
#include "frame/GameApp.h"
#include "game/ui/TrvkSplitterBar.h"
#include "game/ui/TrvkSubSystem.h"
#include "game/ui/TrvkTableView.h"

namespace {

constexpr int kWideWorkArea = 1280;
constexpr int kWideSidePanel = 282;
constexpr int kFittedSidePanel = 250;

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
    if (tab.descriptor != nullptr) SetIntSetting(FRAME_PROP_TAB_HEIGHT, tab.height & ~1);
}

void CTrvkGameFrame::CreateFrameButtons() {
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
    return w >= kWideWorkArea ? kWideSidePanel : std::max(kFittedSidePanel, 2 * w / 9);
}

// Maximising is the game's: the window takes the work area and the side
// panel its maximised width; restoring is the frame's.
void CTrvkGameFrame::ToggleMaximize() {
    if (IsMaximized()) {
        CGameFrame::ToggleMaximize();
        return;
    }
    SetMaximizedSidePanel(GetMaximizedSidePanelWidth());
    const platform::IntRect area = WorkArea();
    PlaceMainWindow(area.left, area.top, area.Width(), area.Height());
    ShowFitButtonImage("btnFrameFit");
}
