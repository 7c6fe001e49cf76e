#pragma once
// The player detail board of the root scene: a card with the player's
// character picture and record that opens beside the cursor when the user
// presses a player board or a user-list row, fades, or stays pinned at the
// table's right edge (a tournament's match notice). Outside a tournament its
// data is the lobby's user card; in one, the table state's player record.
// Also the character-picture lookup the boards and the user list use.
//
// The root scene owns one; its board and buttons are engine objects of the
// scene, created on first use and kept as long as the scene.
//
// Thread rule: main thread, inside the engine lock.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineMessage.h"
#include "frame/LobbyRecords.h"
#include "frame/ui/PlayerPanelCard.h"

class ButtonControl;
class CanvasObject;
class CGameFrame;

// The detail board's codes to the root scene.
inline constexpr uint32_t FRAME_CMD_OPEN_SHOWN_CLOTHES = 80000041;
inline constexpr uint32_t FRAME_CMD_PLAYER_BOARD_PRESSED = 80000047;
inline constexpr uint32_t FRAME_CMD_PLAYER_BOARD_RPRESSED = 80000048;
inline constexpr uint32_t FRAME_CMD_DETAIL_ENTER = 80000049;
inline constexpr uint32_t FRAME_CMD_DETAIL_LEAVE = 80000050;
inline constexpr uint32_t FRAME_CMD_DETAIL_CLOSE = 80000051;

class CPlayerPanels {
public:
    static constexpr double kBoardZ = 70000;
    static constexpr double kFadeStep = 0.2;
    static constexpr uint32_t kFadeIntervalMs = 30;

    explicit CPlayerPanels(CGameFrame& frame) : frame_(frame) {}
    CPlayerPanels(const CPlayerPanels&) = delete;
    CPlayerPanels& operator=(const CPlayerPanels&) = delete;

    // A press on a player board at (x, y) of the window's client area.
    void ShowPlayerCardAt(int userId, int x, int y);
    // Fades the board out when it shows that user.
    void HidePlayerCard(int userId);
    // Offline: the user's own record at the cursor; else the lobby is asked
    // (37128) and answers with the user card.
    void RequestUserCard(int userId, bool hideFirst);
    void ShowPlayerDetail(const MatchPlayerCard& card);
    void ShowPlayerDetailFromRecord(const UserRecord& user);
    void ShowPlayerBoardAt(int userId, int x, int y);
    void PlacePlayerBoard(int userId, bool isPinned);
    // A pushed match notice (211241): only its first 160 bytes are read.
    void OnMatchNotice(const uint8_t* body, size_t length);
    // Re-asks the card of the shown user while the board shows one.
    void RefreshPlayerDetail();
    // The lobby's user card arrived: drawn, then shown at the cursor unless
    // the board already shows that user.
    void OnLobbyUserCard(const UserRecord& user, int cursorX, int cursorY);
    // The board's codes (80000041, 80000047 to 80000051); false for others.
    bool OnEvent(const EngineMessage& message);

    // "Character%dType%d", added from the character folder on first use;
    // character 0 when the files are missing, empty when those are too.
    std::string GetAvatarImage(int character, int type);

    CanvasObject* GetBoard() const { return board_; }
    ButtonControl* GetCloseButton() const { return closeButton_; }
    ButtonControl* GetShopButton() const { return shopButton_; }
    int GetShownUserId() const { return shownUserId_; }
    int GetShownClothes() const { return shownClothes_; }
    bool IsPinned() const { return isPinned_; }
    bool IsBoardShown() const;

private:
    enum class BoardKind { MatchCard, LobbyCard };
    // Creates the board on first use, clears it and draws the background and
    // the character picture. The shop button and the hover fades follow the
    // kind of card shown.
    bool PrepareBoard(BoardKind kind, int userId, int clothes);
    void DrawTexts(const std::vector<BoardText>& texts);
    void CreateButtons();
    void PlaceButtons();
    void ShowAt(int centreX, int centreY);
    int ImageHeight(const char* name);
    std::string FindAvatarImage(int character, int type);

    CGameFrame& frame_;
    CanvasObject* board_ = nullptr;  // the scene's objects: the object module owns them
    ButtonControl* closeButton_ = nullptr;
    ButtonControl* shopButton_ = nullptr;
    BoardKind kind_ = BoardKind::LobbyCard;
    int shownUserId_ = -1;
    int shownClothes_ = -1;
    bool isPinned_ = false;
    // The picture names found, by character and type: the folders are
    // searched once each (every row of the user list asks on each fill).
    std::map<std::pair<int, int>, std::string> avatars_;
};

// The main window's root scene's character picture name; empty without one.
std::string GetAvatarPath(int character, int type);
