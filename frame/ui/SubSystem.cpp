#include "frame/ui/SubSystem.h"

#include <algorithm>

#include "engine/CanvasObject.h"
#include "engine/ImageRef.h"
#include "frame/GameApp.h"
#include "frame/ui/GameFrame.h"

namespace {

constexpr uint32_t kColourKey = 0xFF00FF;
constexpr int kBackdropSize = 100;
// The advert bar's score table shows at least this many rows.
constexpr int kMinScoreRows = 4;
constexpr int kDefaultChairs = 4;
// The bars' backdrop: three frames (top, tiled middle, bottom).
constexpr const char* kBackdropImage = "bit_SystemBar";

}  // namespace

CSubSystem::~CSubSystem() = default;

int CSubSystem::OnCreate() {
    CreateBackdrop();
    if (IsMatchMode()) {
        AddBar(CreateMatchListBar(), kMatchListBarName);
    } else {
        AddBar(CreateAdvertBar(), kAdvertBarName);
        AddBar(CreateUserListBar(), kUserListBarName);
    }
    return 1;
}

int CSubSystem::OnEvent(const EngineMessage& /*message*/) { return 1; }

void CSubSystem::AddBar(PanelObject* bar, const char* name) {
    if (bar != nullptr) bar->SetName(name);
}

void CSubSystem::CreateBackdrop() {
    if (backdrop_ != nullptr) return;
    backdrop_ = CreateCanvas(kBackdropSize, kBackdropSize, kColourKey);
    if (backdrop_ != nullptr) backdrop_->SetColorKey(kColourKey);
}

void CSubSystem::DrawBackdrop(int width, int height) {
    if (backdrop_ == nullptr) return;
    if (width <= 0 || height <= 0) {
        backdrop_->Hide();
        return;
    }
    backdrop_->Create(width, height, kColourKey, backdrop_->GetTextRenderer());
    backdrop_->SetSize(width, height);
    ImageRef parts[3];
    for (int frame = 0; frame < 3; ++frame) GetImage(&parts[frame], kBackdropImage, frame);
    if (parts[0].descriptor != nullptr) backdrop_->DrawThreeParts(&parts[0], &parts[1], &parts[2]);
    backdrop_->Show();
}

SceneObject* CSubSystem::FindBar(const char* name) { return FindObjectByName(name); }

void CSubSystem::PlaceBar(SceneObject* bar, const Rect& rect) {
    if (bar == nullptr) return;
    if (auto* panel = dynamic_cast<PanelObject*>(bar)) {
        panel->SetRect(&rect);
        return;
    }
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    bar->SetSize(width, height);
    bar->MoveTo(rect.left + width / 2.0, rect.top + height / 2.0);
}

void CSubSystem::OnLayout() {
    Rect scene;
    GetRect(&scene);
    Rect band{scene.left, scene.top, scene.right, scene.top};
    auto next = [&](int height) {
        band.top = band.bottom;
        band.bottom = band.top + std::max(0, height);
        return band;
    };
    PlaceBar(FindBar(kOperateBarName), next(GetOperateBarHeight()));
    if (IsMatchMode()) {
        PlaceBar(FindBar(kMatchListBarName), next(GetMatchListBarHeight()));
    } else {
        PlaceBar(FindBar(kAdvertBarName), next(GetAdvertBarHeight()));
        PlaceBar(FindBar(kUserListBarName), next(GetUserListBarHeight()));
    }
    const int barsBottom = band.bottom;
    if (backdrop_ != nullptr) {
        const int width = scene.right - scene.left, height = barsBottom - scene.top;
        DrawBackdrop(width, height);
        backdrop_->MoveTo(scene.left + width / 2.0, scene.top + height / 2.0);
    }
    PlaceBar(FindBar(kChatBoxName), next(GetChatBoxHeight()));
    const Rect input{scene.left, scene.bottom - GetInputBarHeight(), scene.right, scene.bottom};
    PlaceBar(FindBar(kInputBarName), input);
}

int CSubSystem::SkinImageHeight(const char* name) {
    ImageRef image;
    GetImage(&image, name, 0);
    return image.descriptor != nullptr ? image.height : 0;
}

int CSubSystem::ChairCount() {
    CGameApp* app = GetGameApp();
    const int chairs = app != nullptr ? app->GetChairCount() : 0;
    return chairs > 0 ? chairs : kDefaultChairs;
}

bool CSubSystem::IsMatchMode() {
    CGameApp* app = GetGameApp();
    return app != nullptr && app->IsMatch() != 0;
}

int CSubSystem::GetAdvertBarHeight() {
    return GetIntSetting(FRAME_PROP_TAB_HEIGHT) + GetIntSetting(FRAME_PROP_HEADER_ROW_HEIGHT) +
           GetIntSetting(FRAME_PROP_SCORE_ROW_HEIGHT) * std::max(ChairCount(), kMinScoreRows) +
           GetIntSetting(FRAME_PROP_SCROLLBAR_HEIGHT) + 1;
}

int CSubSystem::GetOperateBarHeight() {
    return FindBar(kOperateBarName) != nullptr ? SkinImageHeight("SystemOperateBar") : 0;
}

int CSubSystem::GetMatchListBarHeight() { return SkinImageHeight("SystemMatchListBar"); }

int CSubSystem::GetUserListBarHeight() {
    CGameApp* app = GetGameApp();
    const bool isRandomSeatPlayer = app != nullptr && app->IsRandomSeatRoom() && !app->IsLookOn();
    const int rows = isRandomSeatPlayer ? 2 : ChairCount() + 1;
    return SkinImageHeight("SystemUserListBar") + rows * GetUserListRowHeight() +
           GetIntSetting(FRAME_PROP_SCROLLBAR_HEIGHT);
}

int CSubSystem::GetUserListRowHeight() { return SkinImageHeight("UserListBlock"); }

int CSubSystem::GetChatBoxHeight() {
    Rect scene;
    GetRect(&scene);
    const int height = scene.bottom - scene.top;
    if (IsMatchMode()) return height - GetOperateBarHeight() - GetMatchListBarHeight() - GetInputBarHeight();
    return height - GetAdvertBarHeight() - GetOperateBarHeight() - GetUserListBarHeight() - GetInputBarHeight() - 1;
}

int CSubSystem::GetInputBarHeight() { return SkinImageHeight("SystemInputBar"); }
