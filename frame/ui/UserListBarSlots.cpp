#include "frame/ui/UserListBarSlots.h"

#include "frame/GameApp.h"
#include "platform/Clipboard.h"

CUserListBar* AddUserListBar(PanelObject& scene) {
    auto* bar = scene.AddObject(std::make_unique<CUserListBar>());
    if (bar == nullptr) return nullptr;
    const CGameApp* app = GetGameApp();
    for (const UserListColumn& column : DefaultUserListColumns(app != nullptr && app->IsSilverRoom()))
        bar->AddColumnEntry(column);
    bar->Create();
    if (CUserListBlock* block = bar->GetBlock())
        block->Links().setClipboard = [](const std::string& gbk) { return platform::SetClipboardText(gbk); };
    return bar;
}

CAdvertBar* AddAdvertBar(PanelObject& scene, std::unique_ptr<IAdvertPageView> page) {
    return scene.AddObject(std::make_unique<CAdvertBar>(std::move(page)));
}
