// The root scene's player-panel operations: each goes to its detail board.
#include "engine/CanvasObject.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/PlayerPanels.h"

// Builds the panels on the first call and keeps them for the frame's life, so each operation below
// can come first; even a hide or refresh creates them.
CPlayerPanels& CGameFrame::PlayerPanels() {
    if (playerPanels_ == nullptr) playerPanels_ = std::make_unique<CPlayerPanels>(*this);
    return *playerPanels_;
}

void CGameFrame::ShowPlayerCardAt(int userId, int x, int y) { PlayerPanels().ShowPlayerCardAt(userId, x, y); }
void CGameFrame::HidePlayerCard(int userId) { PlayerPanels().HidePlayerCard(userId); }
void CGameFrame::ShowPlayerBoardAt(int userId, int x, int y) { PlayerPanels().ShowPlayerBoardAt(userId, x, y); }
// Hands the panels' own shown user and pinned state straight back, so only the place is asked to
// change.
void CGameFrame::PlacePlayerBoard() {
    CPlayerPanels& panels = PlayerPanels();
    panels.PlacePlayerBoard(panels.GetShownUserId(), panels.IsPinned());
}
// A null record returns before the panels are made.
void CGameFrame::ShowPlayerDetailFromRecord(const UserRecord* user) {
    if (user != nullptr) PlayerPanels().ShowPlayerDetailFromRecord(*user);
}
void CGameFrame::RefreshPlayerDetail() { PlayerPanels().RefreshPlayerDetail(); }
void CGameFrame::OnMatchNotice(const uint8_t* body) { PlayerPanels().OnMatchNotice(body, kMatchCardBytes); }

// Both arguments are ignored: the user comes from the board itself. A hidden board, a negative
// shown id or a missing application or connection sends nothing.
void CGameFrame::SendBoardUserAction(int /*userId*/, int /*action*/) {
    CPlayerPanels& panels = PlayerPanels();
    CGameConnection* connection = GetGameApp() != nullptr ? GetGameApp()->GetConnection() : nullptr;
    if (connection != nullptr && panels.IsBoardShown() && panels.GetShownUserId() >= 0)
        (void)connection->SendUserAction(panels.GetShownUserId());
}

// Reads the input state at the moment of the call, so the card opens where the cursor is now.
void CGameFrame::ShowLobbyUserCard(const UserRecord& user) {
    InputState input;
    GetInputState(&input);
    PlayerPanels().OnLobbyUserCard(user, input.x, input.y);
}
