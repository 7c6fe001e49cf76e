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
#include <string>
#include <vector>

#include "cardgame/ui/CardTableView.h"
#include "game/TrvkTableView.h"
#include "game/ui/TrvkCardPlacement.h"
#include "game/ui/TrvkHand.h"
#include "game/ui/TrvkLayout.h"
#include "game/ui/TrvkResult.h"
#include "game/ui/TrvkTrickPlay.h"
#include "game/ui/TrvkTurnClock.h"

class CCardCounterPanel;
class CGameSettingsBoard;
class CQrCodePanel;
class CTrvkApp;
class CTrvkCardSprite;
class CTrvkGameData;
class CTrvkPlayerBoard;
class MessageQueueObject;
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
// The level bidding: nine level buttons, values 120 to 200 in steps of 10.
inline constexpr int kTrvkBidLevels = 9;
inline constexpr int kTrvkBidStep = 80;
inline constexpr uint32_t TRVK_EVENT_BURY_TURN = 80000115;
inline constexpr uint32_t TRVK_EVENT_BID_LEVEL = 80000196;  // param1 the level button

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
    virtual void OnCardsShownBase(const uint8_t* body, size_t length);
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
    // The [GAMESET] SoundEffect (on by default), which the settings board
    // starts from and applies into.
    void ApplySoundSetting() override;
    // --- end of the game start ---

    // --- trick play (TrvkTrickPlay.cpp) ---
    // A 222170 (its whole-hand flags first copied into the table record) and
    // a 222175 wait in the view's play queue, which hands them on one at a
    // time: each holds the queue until its display ends.
    void OnCardsPlayed(const ThrowMessage& play) override;
    void OnCardsPlayedB(const ThrowMessage& play) override;
    // The play queue's deliveries, the displays' ends and the trick play's
    // delays; 1 when the event was one of them.
    int OnTrickEvent(const EngineMessage& message);
    // 10 sent, 10100 nothing to send or the send failed, 222075 refused (the
    // forced cards, if any, go out once, an engine delay later), else the
    // server's code.
    int SendThrow(const int* cards, int count) override;
    // The send through the game's connection; `forced` gets the cards a
    // refusal names (54 entries, -1 padded).
    virtual int SendThrowRequest(ThrowMessage& record, int32_t* forced);
    int CheckSelection() override;
    virtual void CheckPlaySelection();
    virtual void ShowFollowCountHint();
    virtual void OnThrowRefused(const ThrowMessage& record);
    virtual void ReturnShownCards(int chair, int count);
    // The record's cards are sorted in place. Returns whether the display
    // holds the queue beyond its own end (a trick whose points are counted).
    virtual bool AnimateThrow(ThrowMessage& record);
    virtual void ResetShownCards();
    virtual void PlayThrowSoundEx(const ThrowMessage& record);
    virtual void FlyScore(int winner, int points);
    virtual void AddTrickPoints(int chair, int points);
    virtual void CollectTrickCards();
    virtual void HideFlyingCards();
    virtual void OnPointCardLanded(int flyIndex);
    void GetEffectPosition(int seat, int& x, int& y) override;
    int GetHandEndPosition() override;
    int SuggestPlay() override;
    // The clock's end in trick play: the lowest card led or the hint
    // followed, thrown, and automatic play switched on.
    virtual void OnPlayOvertime();
    void OnRemindButton() override;
    void HidePlayButtons() override;
    // The own turn's buttons in trick play (ShowTurnButtons' trick branch).
    virtual void ShowTrickTurnButtons();
    virtual void ShowThrowButton();
    virtual void ShowRemindButton();
    virtual void PlacePlayButtons();
    // The side panel's score bar, found by its name; null without one.
    virtual ITrvkScoreSlots* ScoreSlots();
    // Hands on the next queued play (once per delivered entry).
    virtual void ReleasePlayQueue();
    MessageQueueObject* PlayQueue();
    const PlayRecord& LastTrickPlay(int position) const { return lastTrick_[position]; }
    int FollowCount() const { return followCount_; }
    CanvasObject* FollowNote() const { return followNote_; }
    NumberDisplay* FollowDigits() const { return followDigits_; }
    bool IsForcedThrowPending() const { return forcedActionId_ != 0; }
    // The moments the test hooks picture: "own-turn" at the first own turn
    // of a game (the hand still whole), "trick" when a trick's display is over.
    virtual void OnTrickMoment(const char* name) { TakeSnapshot(name); }
    // --- end of trick play ---

    // --- the game result and the result box (TrvkResultBox.cpp) ---
    // A 211080: the result waits on the event queue behind the plays before it.
    void OnGameResult(const TrvkResultInfo& result) override;
    // 80000125 from the queue; 1 when it was the result's event.
    virtual int OnResultEvent(const EngineMessage& message);
    // The chat lines, the sound, the box, and what waits for the next game.
    virtual void ShowRoundResult();
    virtual void CreateResultBox();
    // The box closes; a player between games gets the start button again.
    void CloseResult() override;
    // The result waits in the play queue behind the plays still shown; the
    // trick play's follow-count note goes with the turn buttons; the start
    // countdown beside btn_StartGame shown at the value.
    virtual MessageQueueObject* EventQueue() { return PlayQueue(); }
    virtual void ClearFollowNote();
    virtual void ShowResultCountdown(int seconds);
    // The game reset releases the queue the match-mode result held.
    void ReleaseResultHold();
    CanvasObject* ResultBox() const { return resultBox_; }
    ButtonControl* ResultConfirm() const { return resultConfirm_; }
    CanvasObject* ResultPortrait(int row) const { return row >= 0 && row < 4 ? resultPortraits_[row] : nullptr; }
    // What the box drew last, rows then summary, in box coordinates.
    const std::vector<TrvkBoxText>& ResultTexts() const { return resultTexts_; }
    bool IsResultHolding() const { return resultHold_; }
    uint64_t ResultCloseActionId() const { return resultCloseId_; }
    // --- end of the game result ---
    // --- turn clock, automatic play and table rebuild (TrvkTurnClock.cpp, TrvkRebuild.cpp) ---
    CPlayerBoard* SeatBoard(int seat) override;
    // "btn_AutoPlay", hidden until the game's buttons show it.
    void CreateTurnClock();
    // The second tick: the start countdown, the turn clock, the overtime
    // reports and the pace of automatic play.
    void OnClockTick() override;
    void AutoAction() override;
    // The clock to the chair's board with the seconds (when not negative);
    // a chair outside 0-3 centres it.
    void MoveClockToChair(int chair, int seconds) override;
    TrvkPoint GetClockPoint(int seat, bool leading);
    int GetTurnSeconds() override;
    int GetTurnSeconds(uint32_t status);
    // The clock ran out outside trick play: a pass in the auction, the
    // calling window's end in the deal; trick play is OnPlayOvertime's.
    void OnOvertime() override;
    // 80000114, trick play begins: the clock to the banker with the play
    // wait, the buttons of the turn, the automatic play's count anew.
    void OnPlayTurn() override;
    // The status picture of the table status, made on first use; hidden
    // when the trump is turned.
    void ShowStatusText() override;
    virtual void HideStatusText();
    SpriteObject* StatusPicture() const { return statusPicture_; }
    const TrvkClockTick& ClockTick() const { return clockTick_; }
    // Ticks the turn clock has been shown for since its seconds were last
    // set: what it shows is those seconds less these ticks, down to 0.
    int ClockTicksSinceSet() const { return clockTicksSinceSet_; }
    // Everything shown rebuilt from the game data's table record.
    void RefreshTable() override;
    // The pools: every pool sprite cleared, then each chair's caught point cards.
    void HidePlayedCards() override;
    virtual void PlacePlayedCards(int chair, const int32_t* cards, int count);
    // The point cards the side against the banker caught, placed in the side
    // panel's score bar, when there is one.
    void FeedScoreBar(const int32_t* cards, int count);
    // --- end of turn clock, automatic play and table rebuild ---
    // --- table notices and card-view requests (TrvkCardView.cpp) ---
    CPlayerBoard* GetChairBoard(int chair) override;
    // The base's question box, then the "view-asked" snapshot of the hooks.
    void OnCardViewAsked(int askingUserId) override;
    // "btn_AskCardView", shown to a look-on user only.
    void CreateCardViewButton();
    void PlaceCardViewButton();
    // --- end of table notices and card-view requests ---
    // --- settings board, QR panel and card counter (TrvkTableExtras.cpp) ---
    // The settings board (hidden), btn_Cardmaster with the counter, the QR panel.
    void CreateExtras();
    void PlaceExtras();
    // 80000084 opens or closes the settings board, 80000189 the counter.
    virtual int OnExtrasEvent(const EngineMessage& message);
    void ShowQrCode(const uint8_t* body, size_t length) override;
    virtual void ToggleCardCounter();
    // btn_Cardmaster goes with the game buttons: shown with them only when
    // the room allows the counter.
    virtual void ShowCardCounterButton(int show);
    // The deal's end and a rebuild: every code but the own hand remains.
    virtual void FeedCardCounterDeal();
    // One play shown on the table: its cards leave the remaining list and
    // join the chair's list.
    virtual void FeedCardCounterPlay(int chair, const int* cards, int count);
    // Clearing the table: the counter empty, redrawn and hidden.
    virtual void ResetCardCounter();
    CGameSettingsBoard* SettingsBoard() const { return settingsBoard_; }
    CQrCodePanel* QrPanel() const { return qrPanel_; }
    CCardCounterPanel* CardCounter() const { return cardCounter_; }
    ButtonControl* CardCounterButton() const { return cardCounterButton_; }
    // --- end of settings board, QR panel and card counter ---

    // --- level bidding and the banker's phase (TrvkBidPanel.cpp, TrvkBidAuction.cpp, TrvkBankerPhase.cpp) ---
    // 80000111 (the auction's turn), 80000115 (the banker's bury turn),
    // 80000196 (a level button), and in the bury turn the card input that
    // changes the selection; 0 for other codes.
    int OnBidEvent(const EngineMessage& message);
    // The clock to the turn chair with the auction wait, the passes
    // forgotten, the bid marks hidden, the panel shown.
    virtual void OnBidTurn();
    // Only the table record tells the client that the auction opened (or is
    // under way after a reconnect): a rebuild in the auction posts its turn
    // event, which opens the panel for the first bidder.
    void PostAuctionTurn();
    void CreateBidBox() override;
    void ShowBidBoxTurn() override;
    int GetBidStep() override { return kTrvkBidStep; }
    // Level buttons from `lowest` on are enabled, and `lowest` is selected.
    virtual void UpdateBidLevelButtons(int lowest);
    virtual void SelectBidLevelButton(int index);
    void RaiseBid() override;
    void LowerBid() override;
    // A line of text on the panel's message area.
    virtual void DrawBidLevel(const char* text, uint32_t colour);
    // A refused bid's message, in the same area.
    void ShowBidMessage(const char* text) override;
    // What the panel's message area shows now (the range or a message), and its colour.
    const std::string& BidPanelText() const { return bidPanelText_; }
    uint32_t BidPanelTextColour() const { return bidPanelColour_; }
    void PassBid() override;
    void OnAuctionBid(const BidMessage& bid) override;
    void OnAuctionOver() override;
    void MarkBanker() override;
    // The bidder's voice of a level 1-10; none for another level.
    virtual void PlayBidVoice(int chair, int level);
    // Places the panel and btnSetBottom for the view's rectangle.
    void PlaceBidParts();
    void OnTrumpSet(const TrumpSetNotice& trump) override;
    void MarkBankerSide() override;
    void OnBankerPhase() override;
    void OnBottomTaken() override;
    virtual void PlaceBuryButton();
    void ShowBuryCount() override;
    void OnBottomBuried() override;
    // The banker's selection changed in the bury turn: the button and the count follow.
    void UpdateBuryTurn();
    CanvasObject* BidPanel() const { return bidBox_; }
    ButtonControl* BidLevelButton(int i) const { return i >= 0 && i < kTrvkBidLevels ? levelButtons_[i] : nullptr; }
    NumberDisplay* BidLevelDigits(int i, int look) const { return levelDigits_[i][look]; }
    SpriteObject* BidHighlight() const { return bidHighlight_; }
    CanvasObject* BuryCount() const { return buryCanvas_; }
    const std::string& BuryCountText() const { return buryText_; }
    // --- end of level bidding and the banker's phase ---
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
    // --- chat bubbles, voices and the score bar (TrvkTableViewChat.cpp) ---
    // A 211200 of a seated player: its phrase spoken in the player's voice,
    // its text in the player's bubble; a look-on user's line shows neither.
    void OnQuickChat(const uint8_t* body, size_t length) override;
    // The side panel's score bar: refreshed in match mode, else hidden.
    void RefreshScores() override;
    void HideScoreBar() override;
    // A new game: the score bar, when there is one, empties.
    void ClearScoreBar();
    // --- end of chat bubbles, voices and the score bar ---

    // --- layout, the waiting picture and the boards' scores (TrvkLayout.cpp) ---
    // The first step of each layout: the text colours 50013-50015, the
    // small board height 50016 and the card sizes 50018-50021 by the
    // main-game width.
    void SetCardMetrics();
    // The pattern, shuffle, turn buttons, clock, turn score, review and
    // result buttons, info board, call box, result box, waiting picture and
    // status picture for the view's rectangle.
    void PlaceTableParts();
    // "waitsolo", made on first use; never while a game is being played.
    void ShowWaitSolo() override;
    void HideWaitSolo() override;
    void PlaceWaitSolo() override;
    SpriteObject* WaitSolo() const { return waitSolo_; }
    // 80000022: the sorted player view's values to the boards of its rows.
    void OnRefreshBoards() override;
    const TrvkBoardScore& BoardScore(int seat) const { return boardScores_[seat]; }
    // --- end of layout ---
    // --- bottom result pictures and the bury count's place (TrvkBottomResult.cpp, TrvkLayout.cpp) ---
    // "bottomLost", "bottomDbl" and the bottom-gain canvas with its points,
    // hidden: this game keeps no bottom to show a result of.
    void CreateBottomResult();
    void PlaceBottomResult();
    // The layout's place of the bury count, once it exists.
    void PlaceBuryCount();
    SpriteObject* BottomLost() const { return bottomLost_; }
    SpriteObject* BottomDouble() const { return bottomDouble_; }
    CanvasObject* BottomGain() const { return bottomGain_; }
    NumberDisplay* BottomGainDigits() const { return bottomGainDigits_; }
    NumberDisplay* BuryCountDigits() const { return buryDigits_; }
    // --- end of bottom result pictures ---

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

    // --- trick play ---
    void ShowTurnClock(bool shown);
    int TrumpSuit();
    int TrumpRank();
    bool IsOwnTurn();
    // No lead in the trick yet.
    bool IsLeading();
    CTrvkCardSprite* SpriteOf(const CardSpriteState* fields) const;
    // The own hand and selection as 54-entry lists, -1 padded; their counts.
    int OwnHandList(int* hand);
    int OwnSelectionList(int* selection);
    void PreselectLeadSuit(const PlayRecord& lead);
    void OnDeliveredPlay(const EngineMessage& message);
    void OnForcedThrow();
    void OnLastPlay();
    void OnScoreDigitsDone();
    void NoteOwnTurn();
    MessageQueueObject* playQueue_ = nullptr;  // the engine's
    CanvasObject* followNote_ = nullptr;
    NumberDisplay* followDigits_ = nullptr;
    PlayRecord lastTrick_[kTrvkChairs] = {};
    int followCount_ = 0;
    // A completing play's display lasts until its +N digits end.
    bool trickHoldsQueue_ = false;
    int32_t forcedCards_[kHandCards] = {};
    uint64_t forcedActionId_ = 0;
    bool sendingForced_ = false;
    uint64_t lastPlayActionId_ = 0;
    bool ownTurnSeen_ = false;  // the whole hand's own turn has been pictured
    // --- end of trick play ---

    // --- the game result and the result box ---
    void DrawResultRows();
    // A player's follow-up: the match pause, the clock, the countdown, the idle kick.
    void PrepareNextGame(int matchPauseSeconds);
    ButtonControl* resultConfirm_ = nullptr;  // the engine's, like the box and its close button
    CanvasObject* resultPortraits_[4] = {};
    std::vector<TrvkBoxText> resultTexts_;
    uint64_t resultCloseId_ = 0;  // a look-on user's automatic close
    int resultCloseSeconds_ = 0;
    bool resultHold_ = false;     // the match-mode result holds the queue until the game reset
    // --- end of the game result ---
    // --- turn clock, automatic play and table rebuild ---
    // The cards of the 211160's card table, each as given or hidden.
    void RebuildCards(const TrvkTableInfo& record);
    void RebuildCalls();
    void RebuildBoards(const TrvkTableInfo& record, int banker);
    SpriteObject* statusPicture_ = nullptr;
    TrvkViewClockHost clockHost_{*this};
    TrvkClockTick clockTick_{clockHost_};
    int clockTicksSinceSet_ = 0;
    // --- end of turn clock, automatic play and table rebuild ---
    // --- settings board, QR panel and card counter ---
    CGameSettingsBoard* settingsBoard_ = nullptr;  // the engine's, as are the rest
    CQrCodePanel* qrPanel_ = nullptr;
    CCardCounterPanel* cardCounter_ = nullptr;
    ButtonControl* cardCounterButton_ = nullptr;

    // --- level bidding and the banker's phase ---
    void SetBidPanelShown(bool shown);
    void HideBidMarks();
    // The range text in the colour given.
    void DrawBidRange(uint32_t colour);
    // The clock to the chair with the seconds, and shown.
    void ShowClockAt(int chair, int seconds);
    void FlashIfOwnTurn(int chair);
    bool IsBanker();
    // btnSetBottom's centre height, which the bury count is placed by.
    int SetBottomButtonY();
    void MoveBuryCount(int x, int y);
    ButtonControl* levelButtons_[kTrvkBidLevels] = {};
    NumberDisplay* levelDigits_[kTrvkBidLevels][2] = {};  // "数字1" enabled, "数字2" disabled
    SpriteObject* bidHighlight_ = nullptr;
    CanvasObject* buryCanvas_ = nullptr;
    NumberDisplay* buryDigits_ = nullptr;
    std::string buryText_;
    std::string bidPanelText_;
    uint32_t bidPanelColour_ = 0;
    uint32_t bidRandomSeed_ = 0;
    // --- end of level bidding and the banker's phase ---
    // --- layout ---
    SpriteObject* waitSolo_ = nullptr;  // the engine's
    TrvkBoardScore boardScores_[4] = {};
    // --- bottom result pictures ---
    SpriteObject* bottomLost_ = nullptr;  // the engine's, as are the rest
    SpriteObject* bottomDouble_ = nullptr;
    CanvasObject* bottomGain_ = nullptr;
    NumberDisplay* bottomGainDigits_ = nullptr;
    // --- the waiting table ---
    void CreateStartCountdown();
    NumberDisplay* startCountdown_ = nullptr;  // "digit_yellow"
    CanvasObject* infoBoard_ = nullptr;        // "GameInfoBoard"
    NumberDisplay* infoDigits_ = nullptr;
    CTrvkApp* attachedApp_ = nullptr;  // its handler sends the game's notifications here
    // --- end of the waiting table ---
};
