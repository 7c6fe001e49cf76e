// The application's part in the side panel's player panels.
#include "frame/GameApp.h"

bool CGameApp::PostLobbyShowUser(int userId) {
    return lobbyChannel_ != nullptr &&
           lobbyChannel_->Post(lobbyWnd_, WM_LOBBY_SHOW_USER, gameWnd_, static_cast<uint32_t>(userId));
}
