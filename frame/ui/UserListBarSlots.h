#pragma once
// The side panel scene with its user list and advert bars: the bars made,
// given their columns and page, and added to the scene, for the slots of
// CSubSystem (which names and places them). In match mode the match list
// bar takes their place, and the scene drives it.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>
#include <functional>
#include <memory>

#include "frame/ui/AdvertBar.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/SubSystem.h"
#include "frame/ui/UserList.h"

class CMatchListBar;

// The side panel's match events the frame does not name (with 80000025 and
// 80000028 of GameFrame.h), which the match list bar acts on.
inline constexpr uint32_t FRAME_EVENT_PLAYER_VIEW_SORTED = 80000022;
inline constexpr uint32_t FRAME_EVENT_MATCH_OVER = 80000026;

// The user list with the room's columns, built; its block copies names to
// the desktop clipboard.
CUserListBar* AddUserListBar(PanelObject& scene);
// The advert bar showing its page through `page` (none: the score table only).
CAdvertBar* AddAdvertBar(PanelObject& scene, std::unique_ptr<IAdvertPageView> page);

class CBarsSubSystem : public CSubSystem {
public:
    // Makes the advert bar's page view; unset gives the web capability's
    // (null) view behind the allowed-host filter.
    using PageFactory = std::function<std::unique_ptr<IAdvertPageView>()>;

    explicit CBarsSubSystem(PageFactory pages = {}) : pages_(std::move(pages)) {}
    // Before the scene is added: the bars are made in its creation.
    void SetPageFactory(PageFactory pages) { pages_ = std::move(pages); }

    // The match events go to the match list bar, a user action (the
    // portrait's, param1 the user id) to the server; the rest as the scene's.
    int OnEvent(const EngineMessage& message) override;

    PanelObject* CreateAdvertBar() override;
    PanelObject* CreateUserListBar() override { return AddUserListBar(*this); }
    SceneObject* CreateMatchListBar() override;

    CMatchListBar* GetMatchListBar();

private:
    PageFactory pages_;
};
