/*
 * Makes the side panel's bars, adds them to a scene and passes the scene's messages on to them.
 * Each bar goes into AddObject as a unique_ptr, so the scene takes it over and callers get a plain
 * pointer. CBarsSubSystem supplies itself as that scene, and its OnEvent looks the bars up by name
 * for each message instead of storing pointers, so a bar that is absent or of another type is
 * passed over.
 */
#include "frame/ui/UserListBarSlots.h"

#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/ui/AdvertWebPage.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/MatchListBar.h"
#include "platform/Clipboard.h"

CUserListBar* AddUserListBar(PanelObject& scene) {
    auto* bar = scene.AddObject(std::make_unique<CUserListBar>());
    if (bar == nullptr) return nullptr;
    const CGameApp* app = GetGameApp();
    // With no application the silver test is false and the ordinary room's five columns are used.
    // The columns go in before Create.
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

PanelObject* CBarsSubSystem::CreateAdvertBar() {
    return AddAdvertBar(*this, pages_ ? pages_() : std::make_unique<CAdvertWebPage>());
}

// The leading :: reaches the free function; without it the name would find this member, which
// takes no argument.
SceneObject* CBarsSubSystem::CreateMatchListBar() { return ::CreateMatchListBar(*this); }

CMatchListBar* CBarsSubSystem::GetMatchListBar() { return dynamic_cast<CMatchListBar*>(FindBar(kMatchListBarName)); }

int CBarsSubSystem::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case BAR_EVENT_USER_ACTION: {
            CGameApp* app = GetGameApp();
            CGameConnection* connection = app != nullptr ? app->GetConnection() : nullptr;
            if (connection != nullptr) (void)connection->SendUserAction(static_cast<int>(message.param1));
            return 1;
        }
        case FRAME_EVENT_PLAYER_VIEW_SORTED:
        case FRAME_EVENT_MATCH_BEGIN:
        case FRAME_EVENT_MATCH_OVER:
        case FRAME_EVENT_SIGNUP_COUNT: {
            CMatchListBar* bar = GetMatchListBar();
            // These four codes end here with or without a bar; the base class does not see them.
            if (bar == nullptr) return 1;
            if (message.code == FRAME_EVENT_PLAYER_VIEW_SORTED) bar->RefreshRankList();
            if (message.code == FRAME_EVENT_MATCH_BEGIN) bar->StartClock();
            if (message.code == FRAME_EVENT_MATCH_OVER) bar->StopClock();
            if (message.code == FRAME_EVENT_SIGNUP_COUNT) bar->ShowSignUpCount(static_cast<int>(message.param1));
            return 1;
        }
        case FRAME_EVENT_ENTER_WAITING:
        case FRAME_EVENT_ENTER_RUNNING:
        case FRAME_EVENT_ENTER_RESUME:
        case FRAME_EVENT_USERS_CHANGED: {
            // The bars were made before the lobby's table data arrived, and
            // players come and go: the rows and the score table follow.
            if (auto* users = dynamic_cast<CUserListBar*>(FindBar(kUserListBarName))) users->FillRows();
            if (auto* advert = dynamic_cast<CAdvertBar*>(FindBar(kAdvertBarName))) advert->RefreshScoreTab();
            // Unlike the match events, these go on to the base class once the rows and the score
            // table are refreshed.
            return CSubSystem::OnEvent(message);
        }
        default: return CSubSystem::OnEvent(message);
    }
}
