#pragma once
// The game's table view on the lab rig, the rig sized to a benchmark's frame
// and the card images loaded: the application, the null window, the manual
// clock and the view, which `makeView` makes for the application.
#include <functional>
#include <memory>

#include "engine/Rect.h"
#include "game/TrvkApp.h"
#include "game/ui/TrvkTableView.h"
#include "tests/engine/tools/ZentrixLabRig.h"
#include "tests/fixtures/TempDir.h"
#include "tests/game/CardImages.h"

template <typename App>
struct TrvkViewRig {
    TrvkViewRig(int w, int h, const std::function<std::unique_ptr<CTrvkTableView>(App&)>& makeView)
        : win{{0, 0, w, h}} {
        rig.paint->Resize(w, h);
        rig.objects->SetViewOrigin(w / 2, h / 2);
        rig.objects->SetViewSize(w, h);
        rig.scene->SetSize(w, h);
        rig.scene->MoveTo(w / 2, h / 2);
        game_test::AddCardImages(rig);
        view = rig.scene->AddObject(makeView(app));
        const Rect rect{0, 0, w, h};
        view->SetRect(&rect);
    }
    testing_support::ScopedProgramDir dir;
    testing_support::ScopedManualClock clock;
    App app;
    display_test::NullWindowRig win;
    lab::LabRig rig{win.window.get(), *clock};
    CTrvkTableView* view = nullptr;
};
