/*
 * Paints, places and fades the player detail board, one canvas made on first use and repainted for
 * each player, with two buttons that are separate scene objects laid over it. PrepareBoard draws
 * the background and figure and records who is shown, DrawTexts adds the lines, and ShowAt then
 * brings the board up, so painting comes before placing. In a match a press builds the card from
 * the table's data at once; elsewhere the record comes from the offline user list or through a
 * request to the lobby. The recorded user id decides whether a hide applies and whether a lobby
 * record moves the board.
 */
#include "frame/ui/PlayerPanels.h"

#include <filesystem>
#include <memory>

#include "engine/CanvasObject.h"
#include "engine/controls/ButtonControl.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/TextFormat.h"
#include "frame/ui/GameFrame.h"

namespace {

constexpr const char* kBoardImage = "bit_playerdetail";
constexpr uint32_t kColourKey = 0xFF00FF;
constexpr double kButtonAboveBoard = 0.1;
constexpr int kShopButtonTop = 290;
constexpr int kCharacterPictureType = 3;

CGameApp* App() { return GetGameApp(); }

// A text with "<c=colour>" runs drawn run after run; a double-byte character
// is as wide as the font size, a single byte half of it.
void DrawColouredRuns(CanvasObject& canvas, int x, int y, const std::string& text, const BoardText& style) {
    size_t at = 0;
    uint32_t colour = style.colour;
    while (at < text.size()) {
        // A marker changes the colour of what follows and takes no width. One without its closing
        // '>' ends the drawing there.
        if (text.compare(at, 3, "<c=") == 0) {
            const size_t end = text.find('>', at);
            if (end == std::string::npos) break;
            colour = static_cast<uint32_t>(std::strtoul(text.substr(at + 3, end - at - 3).c_str(), nullptr, 10));
            at = end + 1;
            continue;
        }
        // Without a further marker find returns npos, which min cuts to the text's end. The text
        // at this point is not a marker, so next lies beyond it and the loop always advances.
        const size_t next = std::min(text.find("<c=", at), text.size());
        const std::string run = text.substr(at, next - at);
        canvas.SetTextColor(colour, 1.0);
        canvas.DrawText(x, y, run);
        // A digit and a double-byte character make 3 bytes, so at size 12 the next run starts 18
        // pixels further on.
        x += static_cast<int>(run.size()) * style.size / 2;
        at = next;
    }
}

}  // namespace

// A missing image counts as height 0, which leaves the board without a margin in
// ShowPlayerBoardAt.
int CPlayerPanels::ImageHeight(const char* name) {
    ImageRef ref;
    return frame_.GetImage(&ref, name, 0)->descriptor != nullptr ? ref.height : 0;
}

bool CPlayerPanels::IsBoardShown() const { return board_ != nullptr && board_->IsShown(); }

std::string CPlayerPanels::GetAvatarImage(int character, int type) {
    const auto known = avatars_.find({character, type});
    if (known != avatars_.end()) return known->second;
    // Misses are kept as well: an empty name is remembered and the resources and files are not
    // searched again for that pair.
    return avatars_[{character, type}] = FindAvatarImage(character, type);
}

// Looks for the picture in order: a resource of that name, an image the frame already knows, then
// a file in the character's directory, which is registered under the name. Failing these it
// returns character 0's picture of the same type, and GetAvatarImage stores that name under the
// character asked for.
std::string CPlayerPanels::FindAvatarImage(int character, int type) {
    const std::string name = FormatText("Character%dType%d", character, type);
    if (frame_.GetResourceData(name.c_str()) != nullptr) return name;
    ImageRef existing;
    // A probe, whose miss is expected: the frame's own look-up, which a
    // derived frame's missing-image report does not see.
    if (frame_.CGameFrame::GetImage(&existing, name.c_str(), 0)->descriptor != nullptr) return name;
    const char* file = type == 1 ? "32x32.png" : type == 2 ? "48x48.png" : "135x270.png";
    const std::string path = App() != nullptr ? App()->GetCharacterDir(character) + file : std::string();
    std::error_code error;
    // The error_code overload reports a bad path as false instead of throwing. The file is added
    // only when it exists, and the name is returned only if adding it succeeded.
    if (!path.empty() && std::filesystem::is_regular_file(path, error) &&
        frame_.AddResourceFile(path.c_str(), name.c_str()) != 0)
        return name;
    // Character 0 has no further fallback, so the recursion goes at most one level deep.
    return character != 0 ? FindAvatarImage(0, type) : std::string();
}

// Returns false only when the canvas cannot be made, before the shown player is changed; callers
// must then not draw, as DrawTexts uses board_ unchecked. The canvas takes its size from the
// background at the first call, or 300 x 320 without one, and keeps it afterwards.
bool CPlayerPanels::PrepareBoard(BoardKind kind, int userId, int clothes) {
    ImageRef background;
    const bool hasBackground = frame_.GetImage(&background, kBoardImage, 0)->descriptor != nullptr;
    if (board_ == nullptr) {
        const int w = hasBackground ? background.width : 300, h = hasBackground ? background.height : 320;
        board_ = frame_.CreateCanvas(w, h, kColourKey);
        if (board_ == nullptr) return false;
        board_->SetAlwaysOnTop();
        board_->SetZ(kBoardZ);
        board_->SetDraggable(1);
        board_->SetName("PlayerDetailBoard");
        board_->BindEvent(EVT_RCLICK, frame_.GetId(), FRAME_CMD_DETAIL_CLOSE);
        // Hover fades only a match card (OnEvent asks which card is shown).
        board_->BindEvent(EVT_MOUSE_ENTER, frame_.GetId(), FRAME_CMD_DETAIL_ENTER);
        board_->BindEvent(EVT_MOUSE_LEAVE, frame_.GetId(), FRAME_CMD_DETAIL_LEAVE);
        // Inside the first-use branch, so each button is made once and lives beside the board.
        CreateButtons();
    }
    kind_ = kind;
    shownUserId_ = userId;
    shownClothes_ = clothes;
    // The canvas is reused, so the previous player's figure and texts have to go first.
    board_->Clear();
    if (hasBackground) board_->DrawImage(&background, 0, 0, background.width, background.height, 0, 1.0);
    // A character without a picture leaves the space empty. The figure covers x from 10 to 145,
    // and the left-aligned texts start at 145 or beyond.
    const std::string picture = GetAvatarImage(clothes, kCharacterPictureType);
    ImageRef figure;
    if (!picture.empty() && frame_.GetImage(&figure, picture.c_str(), 0)->descriptor != nullptr)
        board_->DrawImage(&figure, 10, 10, 135, 270, 0, 1.0);
    return true;
}

void CPlayerPanels::CreateButtons() {
    // Gives null when the object cannot be added, which PlaceButtons allows for. Each click is
    // sent to the frame as a command that OnEvent handles.
    const auto make = [this](const char* image, uint32_t code) {
        ButtonControl* button = frame_.AddObject(std::make_unique<ButtonControl>());
        if (button == nullptr) return button;
        ImageRef ref;
        frame_.GetImage(&ref, image, 0);
        const EngineMessage click(frame_.GetId(), code);
        button->Create(&ref, &click, 0, OBJ_PIXEL_HIT);
        button->SetStateSound(BTN_SOUND_ENTER, "SndTouchButton");
        button->SetStateSound(BTN_SOUND_PRESS, "SndHitButton");
        button->SetAlwaysOnTop();
        return button;
    };
    closeButton_ = make("btn_redcrossEx", FRAME_CMD_DETAIL_CLOSE);
    shopButton_ = make("btn_buycharacter", FRAME_CMD_OPEN_SHOWN_CLOTHES);
}

// The buttons follow the board: the close button at its top-right corner, the
// shop button under the picture (a match card) or in the middle (a lobby card).
void CPlayerPanels::PlaceButtons() {
    if (board_ == nullptr) return;
    // The positions are read from the board as it stands, so this has to run after each move;
    // ShowAt calls it last.
    const int left = static_cast<int>(board_->GetLeft()), top = static_cast<int>(board_->GetTop());
    const int right = static_cast<int>(board_->GetRight());
    const auto place = [this](ButtonControl* button, int x, int y) {
        if (button == nullptr) return;
        button->MoveTo(x, y);
        button->SetZ(board_->GetZ() + kButtonAboveBoard);
        button->Show();
        button->Redraw();
    };
    if (closeButton_ != nullptr)
        place(closeButton_, right - static_cast<int>(closeButton_->GetWidth()) / 2 - 10, top + 19);
    // With the board's left at 100 and a width of 300, the shop button goes to x 175 for a match
    // card and 250 for a lobby card.
    const int shopX = kind_ == BoardKind::MatchCard ? left + 75 : left + static_cast<int>(board_->GetWidth()) / 2;
    place(shopButton_, shopX, top + kShopButtonTop);
}

void CPlayerPanels::DrawTexts(const std::vector<BoardText>& texts) {
    for (const BoardText& t : texts) {
        board_->SetFont(t.size, t.weight, "宋体");
        board_->SetTextColor(t.colour, 1.0);
        // Centred texts are drawn whole, so a colour marker in one would appear as plain
        // characters; only the others are split into runs.
        if (t.isCentred) {
            board_->DrawTextCentered(t.x, t.y, t.text);
        } else if (t.text.find("<c=") != std::string::npos) {
            DrawColouredRuns(*board_, t.x, t.y, t.text, t);
        } else {
            board_->DrawText(t.x, t.y, t.text);
        }
    }
    board_->Redraw();
}

// Only paints: the board stays hidden or where it is until a caller places it with
// ShowPlayerBoardAt or PlacePlayerBoard.
void CPlayerPanels::ShowPlayerDetail(const MatchPlayerCard& card) {
    const MatchCardFields fields = ReadMatchCard(card);
    if (!PrepareBoard(BoardKind::MatchCard, fields.userId, fields.character)) return;
    ImageRef rank;
    // The rank level is the frame number; a level without a frame simply leaves the label with no
    // picture.
    if (frame_.GetImage(&rank, "bit_Duan", fields.rankLevel)->descriptor != nullptr)
        board_->DrawImage(&rank, 205, 65, rank.width, rank.height, 0, 1.0);
    DrawTexts(MatchCardTexts(fields));
}

void CPlayerPanels::ShowPlayerDetailFromRecord(const UserRecord& user) {
    if (!PrepareBoard(BoardKind::LobbyCard, user.userId, user.character)) return;
    // Without an app the room counts as not silver, so the score rows come first.
    DrawTexts(UserRecordTexts(user, App() != nullptr && App()->IsSilverRoom()));
}

void CPlayerPanels::ShowAt(int centreX, int centreY) {
    board_->SetZ(kBoardZ);
    board_->Show();
    // A fade by HidePlayerCard may have left the board partly or wholly transparent, so showing it
    // alone would not be enough.
    board_->SetAlpha(1.0);
    board_->MoveTo(centreX, centreY);
    board_->Redraw();
    PlaceButtons();
}

void CPlayerPanels::ShowPlayerBoardAt(int /*userId*/, int x, int y) {
    if (board_ == nullptr) return;
    const Rect main = GetMainGameRect();
    const int w = static_cast<int>(board_->GetWidth()), h = static_cast<int>(board_->GetHeight());
    // The margin is the height of the small player board's image, which keeps the detail board
    // that far from the table's edges.
    const BoardPoint centre = BoardCentreAt(main, w, h, ImageHeight("PlayerBoardSmall"), x, y);
    ShowAt(centre.x, centre.y);
}

void CPlayerPanels::PlacePlayerBoard(int /*userId*/, bool isPinned) {
    if (board_ == nullptr) return;
    isPinned_ = isPinned;
    const Rect main = GetMainGameRect();
    const int w = static_cast<int>(board_->GetWidth()), h = static_cast<int>(board_->GetHeight());
    // The board's right edge lies on the game area's right edge.
    const int x = main.right - w / 2;
    int y = main.top + (main.bottom - main.top) / 3;
    // Lines the board's top up with the user list's, but never lets its bottom pass the game
    // area's: with a bottom of 600, a height of 320 and the list's top at 50 the centre is 210,
    // and from a list top of 280 on it stays at 440. Without the list the centre is a third of the
    // way down.
    if (SceneObject* list = frame_.FindObjectByName("UserListBar"); list != nullptr)
        y = std::min(static_cast<int>(list->GetTop()) + h / 2, main.bottom - h / 2);
    ShowAt(x, y);
}

void CPlayerPanels::ShowPlayerCardAt(int userId, int x, int y) {
    CGameApp* app = App();
    if (app == nullptr) return;
    // In a random-seat room a player who is not looking on may open only their own card; others'
    // presses are ignored.
    if (app->IsRandomSeatRoom() && app->IsLookOn() == 0 && userId != app->GetUserId()) return;
    if (app->IsMatch() == 0) {
        RequestUserCard(userId, true);
        return;
    }
    const TableStatePlayer* player = app->FindTablePlayer(userId);
    if (player == nullptr) {
        // With no player at the table the ids become -1, so RefreshPlayerDetail has nobody to ask
        // for.
        shownUserId_ = shownClothes_ = -1;
        if (board_ != nullptr) board_->Hide();
        return;
    }
    ShowPlayerDetail(MatchCardFromTablePlayer(LoadRecord<TablePlayerRecord>(player->bytes)));
    ShowPlayerBoardAt(userId, x, y);
}

void CPlayerPanels::RequestUserCard(int userId, bool hideFirst) {
    CGameApp* app = App();
    if (app == nullptr) return;
    // Offline the record is at hand, so the card is painted and opened at the cursor in the same
    // call; an unknown user changes nothing.
    if (app->IsOffline() != 0) {
        const UserRecord* user = app->FindUser(userId);
        if (user == nullptr) return;
        ShowPlayerDetailFromRecord(*user);
        InputState input;
        frame_.GetInputState(&input);
        ShowPlayerBoardAt(userId, input.x, input.y);
        return;
    }
    // Takes the old card away while the lobby is asked. A refresh passes false, so the board stays
    // up until it is repainted.
    if (hideFirst && board_ != nullptr) board_->Hide();
    (void)app->PostLobbyShowUser(userId);
}

void CPlayerPanels::OnLobbyUserCard(const UserRecord& user, int cursorX, int cursorY) {
    // Must be worked out before the next call, which stores this user's id as the shown one and
    // would make the comparison always true. A board already showing the user is repainted in
    // place; otherwise it opens at the cursor.
    const bool isShown = IsBoardShown() && shownUserId_ == user.userId;
    ShowPlayerDetailFromRecord(user);
    if (!isShown) ShowPlayerBoardAt(user.userId, cursorX, cursorY);
}

void CPlayerPanels::HidePlayerCard(int userId) {
    // A hide meant for another player must not close the card now on the board.
    if (board_ == nullptr || userId != shownUserId_) return;
    // Ends a fade still running, such as the hover's fade-in, so that the two do not pull the
    // alpha in opposite directions. The hide message is handed to the fade along with its target
    // of 0.
    frame_.CancelObjectActions(board_->GetId());
    const EngineMessage hidden(board_->GetId(), EVT_HIDE);
    frame_.FadeAction(board_, -kFadeStep, 0.0, kFadeIntervalMs, &hidden);
}

void CPlayerPanels::OnMatchNotice(const uint8_t* body, size_t length) {
    const MatchPlayerCard card = MatchCardFromBody(body, length);
    ShowPlayerDetail(card);
    // Pinned, so that the pointer leaving the board does not fade a card the player did not open
    // by a press.
    PlacePlayerBoard(ReadMatchCard(card).userId, true);
}

void CPlayerPanels::RefreshPlayerDetail() {
    if (!IsBoardShown() || shownUserId_ < 0) return;
    // The request goes through the root frame's panels, or this object without one, but the user
    // id is the one shown here.
    CGameFrame* root = App() != nullptr ? App()->GetGameFrame() : nullptr;
    (root != nullptr ? root->PlayerPanels() : *this).RequestUserCard(shownUserId_, false);
}

bool CPlayerPanels::OnEvent(const EngineMessage& message) {
    // Can be null; each case that uses it provides for that.
    const auto* input = reinterpret_cast<const InputState*>(message.param2);
    switch (message.code) {
        case FRAME_CMD_OPEN_SHOWN_CLOTHES: frame_.OpenShopPage(shownClothes_); return true;
        case FRAME_CMD_PLAYER_BOARD_PRESSED:
            ShowPlayerCardAt(static_cast<int>(message.param1), input != nullptr ? input->x : 0,
                             input != nullptr ? input->y : 0);
            return true;
        case FRAME_CMD_PLAYER_BOARD_RPRESSED:
            // A right press on the board itself is left alone, because the board's own right-click
            // event already sends the close command.
            if (input == nullptr || board_ == nullptr || input->hovered != board_->GetId())
                HidePlayerCard(static_cast<int>(message.param1));
            return true;
        case FRAME_CMD_DETAIL_ENTER:
            if (board_ != nullptr && !isPinned_ && kind_ == BoardKind::MatchCard) {
                // The pointer may come back during the fade-out; that is cancelled before the
                // board is faded in again to full.
                frame_.CancelObjectActions(board_->GetId());
                frame_.FadeAction(board_, kFadeStep, 1.0, kFadeIntervalMs, nullptr);
            }
            return true;
        case FRAME_CMD_DETAIL_LEAVE: {
            if (board_ == nullptr || isPinned_ || kind_ != BoardKind::MatchCard) return true;
            InputState now;
            if (input == nullptr) input = frame_.GetInputState(&now);
            // The pointer can leave the canvas for a button lying over it while still within the
            // board's area, so the card is faded only when the position is really outside. A
            // message without input uses the current pointer state.
            if (input != nullptr && board_->HitTest(input->x, input->y)) return true;
            HidePlayerCard(shownUserId_);
            return true;
        }
        case FRAME_CMD_DETAIL_CLOSE:
            // ShowPlayerBoardAt does not touch this flag, so if it stayed set the next card opened
            // there would ignore hovering.
            isPinned_ = false;
            HidePlayerCard(shownUserId_);
            return true;
        default: return false;
    }
}

std::string GetAvatarPath(int character, int type) {
    // Uses the root frame's panels and so shares their cache; the result is empty while there is
    // no app or root frame.
    CGameFrame* root = GetGameApp() != nullptr ? GetGameApp()->GetGameFrame() : nullptr;
    return root != nullptr ? root->PlayerPanels().GetAvatarImage(character, type) : std::string();
}
