#pragma once
// The game's table scene, "MainGame": the 216 game cards (one per card
// code), the point-card pool of 48 and the shown cards, the own hand's
// order around the trump, the review buttons with their timed ends, the
// trick points and the trump turn-up. The boards, the deal, the bidding,
// the trick play and the result are later pieces: their slots are the
// base's until they fill them.
//
// Thread rule: main thread, inside the engine lock.
#include <cstddef>
#include <cstdint>

#include "cardgame/ui/CardTableView.h"
#include "game/TrvkTableView.h"
#include "game/ui/TrvkCardPlacement.h"
#include "game/ui/TrvkHand.h"

class CTrvkApp;
class CTrvkCardSprite;
class CTrvkGameData;
class CTrvkPlayerBoard;
class CanvasObject;
class NumberDisplay;
struct TrvkTableInfo;
struct DealCallMessage;

inline constexpr int kTrvkCardSprites = 216;
inline constexpr int kTrvkPoolSprites = 48;
// How long the review buttons light their cards.
inline constexpr uint32_t kTrvkLastTrickMs = 6000;
inline constexpr uint32_t kTrvkViewPointsMs = 4000;
// The deal and the trump calls during it (TrvkDeal.cpp, TrvkCallBox.cpp).
inline constexpr int kTrvkDealSteps = 54;
inline constexpr int kTrvkCallSprites = 4;
inline constexpr uint32_t TRVK_EVENT_DEAL_DONE = 80000194;
inline constexpr uint32_t TRVK_EVENT_CALL_BUTTON = 80000198;  // param1 the suit
// How long the calling window stays open after the deal unless a call of 4 closed it.
inline constexpr uint32_t kTrvkCallWindowMs = 4000;
// From the shuffle sound to the deal's first step.
inline constexpr uint32_t kTrvkShuffleMs = 300;

class CTrvkTableView : public CCardTableView, public ITrvkTableView {
public:
    CTrvkTableView() = default;
    ~CTrvkTableView() override;

    // The clock, the table images, the hand area, the boards, the cards and
    // the buttons, in that order.
    int OnCreate() override;
    // Sizes and places every card for the view's rectangle.
    void OnLayout() override;

    const void* GetTrickRecord() override;
    const void* GetChairBlock(int chair) override;
    int GetCardSpriteCount() override { return kTrvkCardSprites; }
    int GetPlayedSpriteCount() override { return kTrvkPoolSprites; }
    int GetBottomCardCount() override { return 0; }
    int OnCardEvent(const EngineMessage& message) override;
    void CreateCardSprites() override;
    void CreateButtons() override;
    void CreateTableImages() override;
    void OnViewScoreButton() override;
    void OnLastTrickButton() override;
    // The base part of a shown hand (the card-view requests) is a later
    // piece's; then the hand order a look-on user watching the chair sees.
    void OnCardsShown(const uint8_t* body, size_t length) override;
    virtual void OnCardsShownBase(const uint8_t* /*body*/, size_t /*length*/) {}
    void PlaceHandCards(int chair) override;
    void ArrangeHand(int type) override;
    void ArrangeHandBySuit(int card) override;
    int GetCardDisplayOrder(int card, int trumpSuit, int trumpRank) override;
    int FindTrumpCard(int suit, int value) override;
    int IsTrumpRankCard(int code) override;
    uint32_t GetTurnEvent(uint32_t tableStatus) override;
    void CheckBankerTurn() override;
    void RepaintBidBoxArea(int left, int top, int right, int bottom) override;
    void RedrawCards() override;
    int OwnCardWidth() override;


    void OnTrumpTurned(const TrumpTurnedNotice& turned) override;
    // A caught card of the trick being played; its points show on "digit_turnScore".
    virtual void AddCaughtPoints(int code);
    virtual void ShowPointDigits();

    // The game's records; null without the game's application.
    CTrvkGameData* GameData();
    CTrvkCardSprite* Card(int i) const { return cards_[i]; }
    CTrvkCardSprite* Pool(int i) const { return pool_[i]; }
    CTrvkCardSprite* Shown(int i) const { return shown_[i]; }
    NumberDisplay* TurnScore() const { return turnScore_; }
    const CardTableGeometry& Geometry() const { return geometry_; }
    uint64_t LastTrickActionId() const { return lastTrickActionId_; }
    uint64_t ViewPointsActionId() const { return viewPointsActionId_; }

    // --- the deal and the trump calls during it (TrvkDeal.cpp, TrvkCallBox.cpp) ---
    // 80000194 (the calling window's end) and 80000198 (a call box button).
    int OnEvent(const EngineMessage& message) override;
    void PlayShuffle() override;
    void OnDealStart() override;
    void OnDealStep() override;
    void OnDealEnd() override;
    // A deal entered under way, r the calling time left in milliseconds.
    virtual void ResumeDeal(double remainingMs);
    void ShowTrumpBoxTurn() override;
    void CreateTrumpBox() override;
    // Enables each suit the own first `dealt` cards could call now.
    virtual void UpdateCallButtons(int dealt);
    virtual void OnDealCallButton(int suit);
    void OnTrumpCallShown(const DealCallMessage& call) override;
    virtual void HideCallCards();
    // 80000194: the end of the own deal, while the table still calls.
    virtual void OnCallWindowEnd();
    // The own trump-rank cards of the suit among the first `dealt` dealt.
    int CountCallableCards(int suit, int dealt);
    // The call through the game's connection; its result code.
    virtual int SendDealCall(DealCallMessage& record);
    void SendGameData(int32_t subId, const void* data, int length) override;
    int DealStep() const { return dealStep_; }
    bool IsDealRunning() const { return dealRunning_ != 0; }
    uint32_t DealStartTick() const { return dealStartTick_; }
    CTrvkCardSprite* CallCard(int i) const { return callCards_[i]; }
    ButtonControl* CallButton(int suit) const { return callButtons_[suit]; }
    CanvasObject* CallBox() const { return trumpBox_; }
    // --- seats, boards and the start prompt (TrvkTableViewSeats.cpp) ---
    // One board per seat, made once; a board binds to the chair seated there.
    void CreatePlayerBoards() override;
    // Each chair's board shows its user, or clears when nobody sits there.
    void RefreshPlayerBoards() override;
    // Re-places every board for the view's rectangle.
    void ArrangePlayerBoards() override;
    // Clears every board but the own one, whatever the own chair.
    void OnRoundReset() override;
    // The start button and the slogan; shown by ShowStartButton.
    void CreateStartPrompt();
    // Shows the button and slogan at the layout's place; with the
    // player-left flag set they stay hidden.
    void ShowStartButton() override;
    void HideStartPrompt();
    void PlaceStartButton() override;
    void PlaceSlogan() override;
    // Hides the prompt and asks to start: 201165 in a room with options
    // 0x40 and 0x80, whose refusal only shows the button again, else 201160,
    // whose refusal text shows in a box and closes the window.
    void OnStartButton() override;
    CTrvkPlayerBoard* Board(int seat) const { return seat >= 0 && seat < 4 ? boards_[seat] : nullptr; }
    SpriteObject* Slogan() const { return slogan_; }
    // --- end of seats, boards and the start prompt ---

    // --- the game start and the sound setting (TrvkTableViewStart.cpp) ---
    // A 211040: the prompt goes, the chat line opens the game, the table is
    // reset, the status becomes 0x21 and the shuffle begins the deal.
    void OnGameStart() override;
    // Every board back to its resting state.
    void ResetTable() override;
    // The [GAMESET] SoundEffect the application loaded (on by default); the
    // settings board's own choice stays 0 until applied and would mute all.
    void ApplySoundSetting() override;
    // --- end of the game start ---

    // --- the waiting table and the test hooks (TrvkTableViewWaiting.cpp) ---
    // The table's snapshot under a phase's name ("own-turn", "trick",
    // "result" ...) when the test hooks are on (game/ui/TrvkTestHooks.h);
    // otherwise nothing. Cheap: call it where the phase is reached.
    void TakeSnapshot(const char* name);
    // Becomes the game's view for the application's notifications.
    void AttachToGame();
    // The line is kept for the hooks' dump too.
    void AddChatText(const char* text) override;
    // 80000011: every seated chair's board with its ready mark, the turn
    // buttons (the start button), the kick warning and the 30 s countdown.
    void ShowStartPrompt() override;
    // Between games the turn buttons are the start button with its slogan.
    void ShowTurnButtons() override;
    // 80000030: the own board shows the own chair.
    void BindOwnBoard() override;
    // 80000014 / 80000016 with the user record: that chair's board.
    void OnPlayerSitDown(uintptr_t user) override;
    void OnPlayerStandUp(uintptr_t user) override;
    // 201160: the chair's ready mark; for the own chair the idle timer and
    // the countdown stop; the info board is drawn again and, from the second
    // game on, the last banker is marked.
    void OnPlayerStarted(int chair) override;
    // The start countdown 90 pixels right of the start button.
    void PlaceStartCountdown();
    NumberDisplay* StartCountdown() const { return startCountdown_; }
    // The board in the top left corner: "-", and the game's facts while one runs.
    void CreateGameInfoBoard() override;
    CanvasObject* GameInfoBoard() const { return infoBoard_; }
    // --- end of the waiting table ---

protected:
    CTrvkApp* TrvkApp();
    HandTrump CurrentTrump();
    int CardSpacing();

private:
    CTrvkCardSprite* NewCard(int state);
    void DisableReviewButtons();

    CTrvkCardSprite* cards_[kTrvkCardSprites] = {};  // the engine's
    CTrvkCardSprite* pool_[kTrvkPoolSprites] = {};
    CTrvkCardSprite* shown_[kTrvkPoolSprites] = {};
    NumberDisplay* turnScore_ = nullptr;  // "digit_turnScore"
    CardTableGeometry geometry_;

    // --- the deal and the trump calls during it ---
    void CreateCallCards();
    // Every card reset into the deck's two piles, index i of 216.
    void LayDeck();
    // Step k's card for chair c (or every card of a finished deal): in its
    // hand at index k of `rowCount`, face up only for the own seated chair.
    void GiveDealtCard(CTrvkCardSprite* card, int chair, int k, int rowCount);
    void PlaceAllHands();
    // The turn event of the call box and the repeating steps still to come.
    void StartDealTimer(int steps, uint32_t interval);
    void CancelDealTimer();
    void CloseCallWindow();
    int dealStep_ = 0;
    int dealRunning_ = 0;
    uint32_t dealStartTick_ = 0;
    uint64_t dealRepeatId_ = 0;
    uint64_t callWindowId_ = 0;
    CTrvkCardSprite* callCards_[kTrvkCallSprites] = {};
    ButtonControl* callButtons_[4] = {};  // by suit: 0 diamonds .. 3 spades
    CTrvkPlayerBoard* boards_[4] = {};  // by seat; the engine's

    // --- the waiting table ---
    void CreateStartCountdown();
    NumberDisplay* startCountdown_ = nullptr;  // "digit_yellow"
    CanvasObject* infoBoard_ = nullptr;        // "GameInfoBoard"
    NumberDisplay* infoDigits_ = nullptr;
    CTrvkApp* attachedApp_ = nullptr;  // its handler sends the game's notifications here
    // --- end of the waiting table ---
};
