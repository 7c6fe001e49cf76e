#pragma once
// The game's root scene: the frame's root scene with the game's resource
// packages, its child scenes and its side-panel width rule.
//
// Thread rule: main thread only.
#include <vector>

#include "frame/ui/GameFrame.h"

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

    // --- the forced-exit request (TrvkForceQuit.cpp) ---
    // The reason box "请求退出" centred on the table, kept as the pending
    // exit box; nothing while that box is open.
    void RequestForceQuit();
    // --- end of the forced-exit request ---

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
};
