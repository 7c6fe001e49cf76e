#pragma once
// The side panel scene with its user list and advert bars: the bars made,
// given their columns and page, and added to the scene, for the slots of
// CSubSystem (which names and places them).
//
// Thread rule: main thread, inside the engine lock.
#include <functional>
#include <memory>

#include "frame/ui/AdvertBar.h"
#include "frame/ui/SubSystem.h"
#include "frame/ui/UserList.h"

// The user list with the room's columns, built; its block copies names to
// the desktop clipboard.
CUserListBar* AddUserListBar(PanelObject& scene);
// The advert bar showing its page through `page` (none: the score table only).
CAdvertBar* AddAdvertBar(PanelObject& scene, std::unique_ptr<IAdvertPageView> page);

class CBarsSubSystem : public CSubSystem {
public:
    // Makes the advert bar's page view; unset gives the bar none.
    using PageFactory = std::function<std::unique_ptr<IAdvertPageView>()>;

    explicit CBarsSubSystem(PageFactory pages = {}) : pages_(std::move(pages)) {}

    PanelObject* CreateAdvertBar() override { return AddAdvertBar(*this, pages_ ? pages_() : nullptr); }
    PanelObject* CreateUserListBar() override { return AddUserListBar(*this); }

private:
    PageFactory pages_;
};
