#pragma once
// The game's root scene: the frame's root scene with the game's resource
// packages, its child scenes and its side-panel width rule.
//
// Thread rule: main thread only.
#include <string>
#include <vector>

#include "frame/ui/GameFrame.h"

class SpriteObject;

class CTrvkGameFrame : public CGameFrame {
public:
    // The side panel when the window is maximised: 282 on a work area at
    // least 1280 wide, else the larger of 250 and 2/9 of its width.
    virtual int GetMaximizedSidePanelWidth();

    // The packages in load order (program-relative, GBK), the card counter's
    // and the replay's only when those are on.
    static std::vector<const char*> SkinPackages(bool isCardCounterEnabled, bool isReplayMode);

    // Fitted: the window takes the work area, the side panel its maximised
    // width and the fit button its restore picture. Maximised: the frame's.
    void ToggleMaximize() override;

    // The platform's help page, through the lobby, under the service host of
    // [SERVICE] HelpHost in the program's settings (an http or https origin);
    // without a valid host nothing is opened.
    void OpenHelpPage() override;
    // The help page's address for a host; empty when the host is no plain
    // http(s) origin (a path, query, credentials or odd characters).
    static std::string HelpPageAddress(const std::string& host);
    // "animation_autoplaying" on the main game's centre: on, it loops and a
    // press on it asks the table to switch automatic play off (80000176 to
    // "MainGame"); off, it stops and hides.
    void ShowAutoPlayAnimation(int on) override;
    SpriteObject* AutoPlayAnimation() const { return autoPlay_; }
    // The main window's close during a game: the reason box, unless one shows.
    void RequestForceQuit();

protected:
    void LoadSkinPackages() override;
    // The frame's values, then the advert tab's height (50007) from its
    // image, made even.
    void InitLayoutProperties() override;
    // The game's splitter first, which the frame's buttons then keep.
    void CreateFrameButtons() override;
    // The game's side panel, then the game's table view.
    void CreateScenes() override;
    // The fitted width unless the window has the work area's size now.
    int GetDefaultSidePanelWidth() override;
    // The scenes are made before the window is known: the first layout of
    // a frame that fills the work area gives the side panel its maximised
    // width, as a maximise would.
    void OnLayout() override;

private:
    SpriteObject* autoPlay_ = nullptr;  // the engine's
    bool isSidePanelSized_ = false;
};
