#pragma once
// The card-game family's table scene, "MainGame": its card sprites, the
// seat mapping, the large-layout rule, and the dispatch of card input and
// button commands to the table operations. The game's view derives from it
// and supplies the cards, the geometry and the game's operations.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cardgame/CardTableView.h"
#include "cardgame/ui/CardHand.h"
#include "frame/ui/MainGame.h"

class CCardSprite;
class CGameApp;

inline constexpr uint32_t CARD_BUTTON_FIRST = 80000147;
inline constexpr uint32_t CARD_BUTTON_LAST = 80000182;
inline constexpr uint32_t CARD_BUTTON_THROW = 80000166;
inline constexpr uint32_t CARD_BUTTON_LAST_TRICK = 80000174;
inline constexpr uint32_t CARD_BUTTON_VIEW_POINTS = 80000175;

// What SendThrow answers when the send failed, or the server refused a mixed throw.
inline constexpr int kThrowSendFailed = 10100;
inline constexpr int kMixedThrowRefused = 222075;

// The chat notice for a throw's result (GBK), none for the results the
// trick play handles.
std::optional<std::string> ThrowFailureText(int result);

class CCardTableView : public CMainGame, public ICardTableView {
public:
    CCardTableView() = default;
    ~CCardTableView() override = default;

    int OnEvent(const EngineMessage& message) override;
    // Sets the application's large layout for a view wider than 1400 pixels.
    void SetRect(const Rect* rect) override;

    virtual int OnCardEvent(const EngineMessage& message);
    virtual int OnButtonCommand(const EngineMessage& message);
    // Plays the selected own cards: nothing for a player who left, a look-on
    // user, or a hidden or disabled throw button.
    virtual void OnThrowButton();
    // The game's send; its answer picks the notice.
    virtual int SendThrow(const int* /*cards*/, int /*count*/) { return 0; }
    virtual void StopAutoPlay() {}
    virtual int CheckSelection() { return 0; }
    virtual void OnLastTrickButton() {}
    virtual void OnViewScoreButton() {}
    // Whether the throw button is shown and enabled; the game's buttons answer.
    virtual bool IsThrowButtonReady() { return false; }
    virtual bool HasPlayerLeft() { return false; }
    // The application's chat box.
    virtual void AddChatText(const char* text);

    // The view's card sprites in array order; the game fills them.
    virtual CardList Cards() { return cardFields_; }
    // The width of an own card, by which a drag finds the card under the cursor.
    virtual int OwnCardWidth() { return 0; }

    int ChairToSeat(int chair);
    int SeatToChair(int seat);
    int NextChair(int chair);
    int PrevChair(int chair);

protected:
    virtual CGameApp* App();
    int OwnChair();
    bool IsLookOn();
    // Registers a card: its fields join Cards() in the order added.
    void AddCardFields(CardSpriteState* fields) { cardFields_.push_back(fields); }

private:
    void SetHandCursor(bool hand);

    std::vector<CardSpriteState*> cardFields_;  // the sprites' own, which the engine owns
    DragSelection drag_;
};
