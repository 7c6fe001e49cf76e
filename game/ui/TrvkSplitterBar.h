#pragma once
// The game's splitter between the table and the side panel: its arrow
// collapses the panel ("箭头左", width 0) and restores it at the root
// scene's default width ("箭头右"), with "SndHitButton". A click while the
// arrow is missing is the frame bar's.
//
// Thread rule: main thread, inside the engine lock.
#include "frame/ui/SplitterBar.h"

class CTrvkSplitterBar : public CSplitterBar {
public:
    using CSplitterBar::CSplitterBar;

    int OnEvent(const EngineMessage& message) override;
};
