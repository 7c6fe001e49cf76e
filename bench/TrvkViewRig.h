#pragma once
// The game view on the lab rig for the game's benchmarks: the offscreen
// display, the engine and the scene sized to the frame, the card images,
// and one CTrvkTableView over the whole frame with the game's application.
#include <memory>

#include "game/TrvkApp.h"
#include "game/ui/TrvkTableView.h"
#include "tests/engine/tools/ZentrixLabRig.h"
#include "tests/fixtures/TempDir.h"
#include "tests/game/CardImages.h"

namespace trvk_bench {

struct ViewRig {
    ViewRig(int width, int height) : win{{0, 0, width, height}} {
        rig.paint->Resize(width, height);
        rig.objects->SetViewOrigin(width / 2, height / 2);
        rig.objects->SetViewSize(width, height);
        rig.scene->SetSize(width, height);
        rig.scene->MoveTo(width / 2, height / 2);
        game_test::AddCardImages(rig);
        view = rig.scene->AddObject(std::make_unique<CTrvkTableView>());
        const Rect rect{0, 0, width, height};
        view->SetRect(&rect);
    }
    testing_support::ScopedProgramDir dir;
    testing_support::ScopedManualClock clock;
    CTrvkApp app;
    display_test::NullWindowRig win;
    lab::LabRig rig{win.window.get(), *clock};
    CTrvkTableView* view = nullptr;
};

}  // namespace trvk_bench
