#pragma once
// The card-game family's table scene, "MainGame": its card sprites, the
// seat mapping, the large-layout rule, the creation helpers of its children,
// and the dispatch of engine events, card input and button commands to the
// table operations. The game's view derives from it and supplies the cards,
// the geometry and the game's operations; the operations the family's other
// games use and this game never reaches stay empty slots here.
//
// Thread rule: main thread, inside the engine lock.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cardgame/CardTableView.h"
#include "cardgame/ui/CardHand.h"
#include "engine/Rect.h"
#include "frame/ui/MainGame.h"

class ButtonControl;
class CanvasObject;
class CCardSprite;
class CGameApp;
class CPlayerBoard;
class NumberDisplay;
class SpriteObject;

// Engine events the view handles (param1 and param2 as each operation says).
inline constexpr uint32_t TABLE_EVENT_ARRANGE = 80000002;
inline constexpr uint32_t TABLE_EVENT_REARRANGE = 80000003;
inline constexpr uint32_t TABLE_EVENT_START = 80000004;
inline constexpr uint32_t TABLE_EVENT_CARD_VIEW_ANSWER = 80000007;
inline constexpr uint32_t TABLE_EVENT_START_PROMPT = 80000011;
inline constexpr uint32_t TABLE_EVENT_REFRESH_BOARDS = 80000012;
inline constexpr uint32_t TABLE_EVENT_SIT_DOWN = 80000014;
inline constexpr uint32_t TABLE_EVENT_LOOK_ON_ENTER = 80000015;
inline constexpr uint32_t TABLE_EVENT_STAND_UP = 80000016;
inline constexpr uint32_t TABLE_EVENT_LOOK_ON_LEAVE = 80000017;
inline constexpr uint32_t TABLE_EVENT_ARRANGE_BOARDS = 80000018;
inline constexpr uint32_t TABLE_EVENT_BOARDS_SORTED = 80000022;
inline constexpr uint32_t TABLE_EVENT_BIND_OWN_BOARD = 80000030;
inline constexpr uint32_t TABLE_EVENT_REFRESH_OWN_BOARD = 80000052;
inline constexpr uint32_t TABLE_EVENT_STOP_CLOCK = 80000053;
inline constexpr uint32_t TABLE_EVENT_GAME_OWN = 80000084;
inline constexpr uint32_t TABLE_EVENT_SOUND_SETTING = 80000085;
inline constexpr uint32_t TABLE_EVENT_TABLE_RULE = 80000101;
inline constexpr uint32_t TABLE_EVENT_STATE_QUERY = 80000102;
inline constexpr uint32_t TABLE_EVENT_CLOCK_TICK = 80000107;
inline constexpr uint32_t TABLE_EVENT_DEAL_START = 80000108;
inline constexpr uint32_t TABLE_EVENT_DEAL_STEP = 80000109;
inline constexpr uint32_t TABLE_EVENT_DEAL_END = 80000110;
inline constexpr uint32_t TABLE_EVENT_BID_TURN = 80000111;
inline constexpr uint32_t TABLE_EVENT_TRUMP_TURN = 80000112;
inline constexpr uint32_t TABLE_EVENT_BANKER_PHASE = 80000113;
inline constexpr uint32_t TABLE_EVENT_PLAY_TURN = 80000114;
inline constexpr uint32_t TABLE_EVENT_SCORE_DIGITS_DONE = 80000121;
inline constexpr uint32_t TABLE_EVENT_VIEW_BOTTOM_END = 80000122;
inline constexpr uint32_t TABLE_EVENT_LAST_TRICK_END = 80000123;
inline constexpr uint32_t TABLE_EVENT_VIEW_POINTS_END = 80000124;
inline constexpr uint32_t TABLE_EVENT_DRAG_BID_BOX = 80000127;
inline constexpr uint32_t TABLE_EVENT_DRAG_TRUMP_BOX = 80000128;
inline constexpr uint32_t TABLE_EVENT_DRAG_TRUMP_PANEL = 80000129;
inline constexpr uint32_t TABLE_EVENT_DRAG_RESULT_BOX = 80000130;
inline constexpr uint32_t TABLE_EVENT_ROUND_RESET = 80000131;
inline constexpr uint32_t TABLE_EVENT_TABLE_PRESS = 80000132;
inline constexpr uint32_t TABLE_EVENT_SHOW_POPUP = 80000133;
inline constexpr uint32_t TABLE_EVENT_HIDE_POPUP = 80000134;
inline constexpr uint32_t TABLE_EVENT_AUTO_PLAY = 80000185;

// Game-data sub-ids of automatic play; the payload is the chair.
inline constexpr int32_t CARD_SUB_AUTOPLAY_ON = 19840329;
inline constexpr int32_t CARD_SUB_AUTOPLAY_OFF = 19840330;
// How long after the confirmed end of automatic play it stays locked.
inline constexpr uint32_t kAutoPlayRelockMs = 5000;
inline constexpr uint32_t kClockTickMs = 1000;

// The global inputs the hand area binds: right and left button down.
inline constexpr uint32_t INPUT_RIGHT_DOWN = 19840332;
inline constexpr uint32_t INPUT_LEFT_DOWN = 19840328;

inline constexpr uint32_t CARD_BUTTON_FIRST = 80000147;
inline constexpr uint32_t CARD_BUTTON_LOWER_BID = 80000147;
inline constexpr uint32_t CARD_BUTTON_RAISE_BID = 80000148;
inline constexpr uint32_t CARD_BUTTON_SUBMIT_BID = 80000149;
inline constexpr uint32_t CARD_BUTTON_PASS_BID = 80000150;
inline constexpr uint32_t CARD_BUTTON_TRUMP_SPADES = 80000151;
inline constexpr uint32_t CARD_BUTTON_TRUMP_HEARTS = 80000152;
inline constexpr uint32_t CARD_BUTTON_TRUMP_CLUBS = 80000153;
inline constexpr uint32_t CARD_BUTTON_TRUMP_DIAMONDS = 80000154;
inline constexpr uint32_t CARD_BUTTON_CONFIRM_TRUMP = 80000155;
inline constexpr uint32_t CARD_BUTTON_SET_BOTTOM = 80000163;
inline constexpr uint32_t CARD_BUTTON_EXCHANGE = 80000164;
inline constexpr uint32_t CARD_BUTTON_NOT_EXCHANGE = 80000165;
inline constexpr uint32_t CARD_BUTTON_THROW = 80000166;
inline constexpr uint32_t CARD_BUTTON_REMIND = 80000167;
inline constexpr uint32_t CARD_BUTTON_ASK_CARD_VIEW = 80000168;
inline constexpr uint32_t CARD_BUTTON_ASK_CARD_VIEW2 = 80000169;
inline constexpr uint32_t CARD_BUTTON_CHECK_RESULT = 80000170;
inline constexpr uint32_t CARD_BUTTON_CLOSE_RESULT = 80000171;
inline constexpr uint32_t CARD_BUTTON_CONTINUE = 80000172;
inline constexpr uint32_t CARD_BUTTON_VIEW_BOTTOM = 80000173;
inline constexpr uint32_t CARD_BUTTON_LAST_TRICK = 80000174;
inline constexpr uint32_t CARD_BUTTON_VIEW_POINTS = 80000175;
inline constexpr uint32_t CARD_BUTTON_AUTO_PLAY = 80000176;
inline constexpr uint32_t CARD_BUTTON_CLOSE = 80000177;
inline constexpr uint32_t CARD_BUTTON_SCORE_CALL = 80000178;  // + 1, 2 or 3: the value
inline constexpr uint32_t CARD_BUTTON_SCORE_PASS = 80000182;
inline constexpr uint32_t CARD_BUTTON_LAST = 80000182;

// What SendThrow answers when the send failed, or the server refused a mixed throw.
inline constexpr int kThrowSendFailed = 10100;
inline constexpr int kMixedThrowRefused = 222075;

// The chat notice for a throw's result (GBK), none for the results the
// trick play handles.
std::optional<std::string> ThrowFailureText(int result);

// The view's buttons; the game's CreateButtons fills them.
struct CardTableButtons {
    ButtonControl* start = nullptr;        // "btn_StartGame"
    ButtonControl* setBottom = nullptr;    // "btnSetBottom"
    ButtonControl* exchange = nullptr;     // "btnExchange"
    ButtonControl* notExchange = nullptr;  // "btnNotExchange"
    ButtonControl* throwCards = nullptr;   // "btnThrow"
    ButtonControl* remind = nullptr;       // "btnRemind"
    ButtonControl* autoPlay = nullptr;     // "btn_AutoPlay"
    ButtonControl* checkResult = nullptr;  // "btn_CheckResult"
    ButtonControl* askCardView = nullptr;  // "btn_AskCardView"
    ButtonControl* viewBottom = nullptr;   // "btn_KanDi"
    ButtonControl* lastTrick = nullptr;    // "btn_LastThrow"
    ButtonControl* viewPoints = nullptr;   // "btn_KanFen"
    ButtonControl* bidSubmit = nullptr;
    ButtonControl* bidPass = nullptr;
    ButtonControl* callSuits[4] = {};   // spades, hearts, clubs, diamonds
    ButtonControl* trumpSuits[4] = {};  // the same order
};

class CCardTableView : public CMainGame, public virtual ICardTableView {
public:
    static constexpr int kMaxCardSprites = 324;
    static constexpr int kMaxPoolSprites = 72;
    static constexpr int kMaxBoards = 8;
    static constexpr int kSeatSeconds = 40;
    static constexpr int kCallSeconds = 30;
    static constexpr int kAutoActionThreshold = 2;
    static constexpr int kClockZ = 10500;
    static constexpr int kButtonZ = 10000;
    static constexpr int kTooltipWidth = 120;
    static constexpr uint32_t kLastTrickMs = 3000;  // the family's; the game keeps its own
    static constexpr uint32_t kViewPointsMs = 4000;

    CCardTableView();
    ~CCardTableView() override = default;

    int OnEvent(const EngineMessage& message) override;
    // Sets the application's large layout for a view wider than 1400 pixels.
    void SetRect(const Rect* rect) override;

    // The records the game keeps; the family's base has none.
    virtual const void* GetTrickRecord() { return nullptr; }
    virtual const void* GetChairBlock(int /*chair*/) { return nullptr; }
    virtual const int* GetBottomCards(int /*count*/) { return nullptr; }
    virtual int GetCardSpriteCount() { return kMaxCardSprites; }
    virtual int GetPlayedSpriteCount() { return 0; }
    virtual int GetBottomCardCount() { return 32; }
    // The replay recorder's feed; this game makes no recorder.
    virtual void RecordNotification(uint32_t /*id*/, const uint8_t* /*body*/, size_t /*length*/) {}
    virtual void ReplayNotification(uint32_t /*id*/, const uint8_t* /*body*/, size_t /*length*/) {}
    virtual void OnReplaySaved() {}
    virtual CGameApp* GetGameApp() { return App(); }
    virtual void BindOwnBoard() {}
    virtual void ShowStartPrompt() {}
    virtual void RefreshPlayerBoards() {}
    virtual void OnPlayerSitDown(uintptr_t /*user*/) {}
    virtual void OnPlayerStandUp(uintptr_t /*user*/) {}
    virtual void OnLookOnEnter(uintptr_t /*user*/) {}
    virtual void OnLookOnLeave(uintptr_t /*user*/) {}
    virtual void ArrangePlayerBoards() {}
    virtual int OnCardEvent(const EngineMessage& message);
    virtual int OnButtonCommand(const EngineMessage& message);
    virtual int OnAutoPlayEvent(const EngineMessage& message);
    virtual void CreatePlayerBoards() {}
    virtual void CreateCardSprites() {}
    // An invisible object made the input listener, with the table's global
    // presses bound to the view; its id.
    virtual uint32_t CreateHandArea();
    virtual void CreateButtons() {}
    virtual void CreateClock();
    virtual void CreateTableImages();
    // A button of the named image with the state sounds, z 10000 and the
    // click message to the view; a tooltip when text is given.
    virtual ButtonControl* CreateImageButton(const char* image, uint32_t click, const char* tooltip, int handCursor,
                                             const char* hoverImage, const char* pressImage);
    virtual SceneObject* CreateTextControl() { return nullptr; }
    virtual void OnStartButton() {}
    // Collects the banker's selection and the bottom count; the game buries.
    virtual void OnSetBottomButton();
    virtual void OnExchangeButton() {}
    virtual void OnNotExchangeButton() {}
    // Plays the selected own cards: nothing for a player who left, a look-on
    // user, or a hidden or disabled throw button.
    virtual void OnThrowButton();
    virtual void OnRemindButton() {}
    virtual void OnAskCardViewButton() {}
    virtual void AnswerCardViewRequest(int /*askingUserId*/, int /*allow*/) {}
    virtual void OnTableRuleEvent() {}
    virtual void RaiseBid() {}
    virtual void LowerBid() {}
    virtual void SubmitBid() {}
    virtual void PassBid() {}
    virtual void PreviewTrumpSuit(int /*suit*/) {}
    virtual void OnCallSpades() {}
    virtual void OnCallHearts() {}
    virtual void OnCallClubs() {}
    virtual void OnCallDiamonds() {}
    virtual void SelectTrumpSuit(int suit) { chosenSuit_ = suit; }
    virtual void OnTrumpSpades() { SelectTrumpSuit(3); }
    virtual void OnTrumpHearts() { SelectTrumpSuit(2); }
    virtual void OnTrumpClubs() { SelectTrumpSuit(1); }
    virtual void OnTrumpDiamonds() { SelectTrumpSuit(0); }
    virtual void ConfirmTrump() {}
    virtual void ToggleAutoPlay();
    virtual void StopAutoPlay();
    // The flag, the frame's animation (not in replay mode) and the button's picture.
    virtual void SetAutoPlayState(int on);
    virtual void OnClockTick() {}
    virtual void ApplySoundSetting() {}
    virtual void OnCheckResultButton() {}
    virtual void OnViewBottomButton() {}
    virtual void OnViewScoreButton() {}
    virtual void OnLastTrickButton() {}
    // OnPlayerStarted to OnCardsShown: the notification operations of
    // ICardTableView, with OnGameStart beside them.
    virtual void OnGameStart() {}
    virtual void SendGameData(int32_t /*subId*/, const void* /*data*/, int /*length*/) {}
    // The server's confirmations: the own chair's flag and notice, every chair's mark.
    virtual void ShowAutoPlayOn(int chair);
    virtual void ShowAutoPlayOff(int chair);
    virtual void ResetTable() {}
    virtual void ShowStartButton() {}
    virtual void ShowSlogan() {}
    virtual void BeginDeal() { PlayShuffle(); }
    virtual void PlayShuffle() {}
    virtual void OnDealStart() {}
    virtual void OnDealStep() {}
    virtual void OnDealEnd() {}
    virtual void OnPlayTurn() {}
    virtual void CreateBidBox() {}
    virtual void ShowBidMessage() {}
    virtual Rect GetBidDigitRect() { return {}; }
    virtual Rect GetBidTextRect() { return {}; }
    virtual Rect GetBidLineRect() { return {}; }
    virtual Rect GetBidCellRect(int /*cell*/) { return {}; }
    virtual Rect GetBidValueRect() { return {}; }
    virtual Rect GetBidOkRect() { return {}; }
    virtual Rect GetBidLeftRect() { return {}; }
    virtual Rect GetBidRightRect() { return {}; }
    virtual int GetBidStep() { return 1; }
    virtual void RepaintBidBoxArea(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) {}
    virtual void EnableBidButtons() {}
    virtual void DisableBidButtons() {}
    virtual int HasCardCode(int code) { return cardCodes_.count(code) != 0 ? 1 : 0; }
    virtual void DrawBidValue() {}
    virtual void ClearCardCodes() { cardCodes_.clear(); }
    virtual void AddCardCode(int code, int value) { cardCodes_[code] = value; }
    virtual void ResetCallButtons() {}
    virtual void CreateTrumpBox() {}
    virtual Rect GetTrumpButtonRect(int /*suit*/) { return {}; }
    virtual Rect GetTrumpPreviewRect() { return {}; }
    virtual void RepaintTrumpBoxArea() {}
    virtual void DrawTrumpCount() {}
    virtual void ResetTrumpButtons() {}
    virtual int CountHeldCard(int /*code*/) { return 0; }
    virtual void CheckBankerTurn() {}
    virtual void ApplyCardList(const int* /*codes*/, int /*n*/) {}
    virtual void ShowBuryCount() {}
    virtual void OnBottomTaken() {}
    virtual void ShowBidBoxTurn() {}
    virtual void ShowTrumpBoxTurn() {}
    virtual void OnBankerPhase() {}
    virtual void ReservedSlot1() {}
    virtual void ShowResult() {}
    // The bid of a score-call button through the application's connection.
    virtual void SendBidValue(int passFlag, int value);
    virtual void OnBottomReceived() {}
    virtual void ReservedSlot2() {}
    virtual void ReservedSlot3() {}
    virtual void ReservedSlot4() {}
    // The game's send; its answer picks the notice.
    virtual int SendThrow(const int* /*cards*/, int /*count*/) { return 0; }
    virtual void PlayThrowSound(int /*playType*/) {}
    virtual void PlayThrowEffect(int /*playType*/) {}
    virtual void ReservedSlot5() {}
    // "+points" rises from the kind's place and fades; 80000121 (param1 the
    // kind) follows in either case.
    virtual void ShowScoreDigits(int kind, int points);
    virtual void GetEffectPosition(int /*kind*/, int& x, int& y) { x = y = 0; }
    virtual void AddPlayedCard(int chair, int code);
    virtual void HidePlayedCards() {}
    virtual void PlacePlayedCards(int /*chair*/) {}
    virtual void SortPlayedCards(int chair);
    virtual void UnmarkCards() {}
    // The ends of the view-bottom, last-trick and view-points displays.
    virtual void ClearHandMarks();
    virtual void ClearBottomMarks();
    virtual void ClearPlayedMarks();
    virtual void OnRoundReset() {}
    virtual void MarkBanker() {}
    virtual void MarkBankerSide() {}
    virtual void CloseResult() {}
    virtual void CloseResultAndWait() {}
    virtual void OnRefreshBoards() {}
    virtual void RefreshOwnBoard() {}
    virtual void ShowWaitSolo() {}
    virtual void HideWaitSolo() {}
    virtual void PlaceWaitSolo() {}
    virtual int GetSeat(int chair) { return ChairToSeat(chair); }
    virtual void PlaceHandCards(int /*chair*/) {}
    virtual void PlaceBoardCards(int /*seat*/) {}
    virtual void SortChairHand(int /*chair*/) {}
    virtual void ArrangeHand(int /*type*/) {}
    virtual void ArrangeHandBySuit(int /*card*/) {}
    virtual int GetCardDisplayOrder(int /*card*/, int /*trumpSuit*/, int /*trumpRank*/) { return 0; }
    virtual void ToggleCardSelection();
    virtual void DeselectAllCards();
    virtual void SelectRelatedCards(const CardSpriteState* /*card*/) {}
    virtual int SelectCallableCards(int /*suit*/) { return 0; }
    virtual void SelectCardsByRule() {}
    virtual CardSpriteState* GetNearestCard(int /*x*/) { return nullptr; }
    virtual int GetHandEndPosition() { return 0; }
    virtual int SuggestPlay() { return 1; }
    virtual int CountOwnCardsOfSuit(int /*suit*/) { return 0; }
    virtual int CanBeatTrick() { return 0; }
    // One repeating 1000 ms tick (80000107) at most; both switch automatic
    // play off without a request.
    virtual void StartClock();
    virtual void StopClock();
    virtual void ShowGameButtons() {}
    virtual void ShowTurnButtons() {}
    virtual void HidePlayButtons() {}
    virtual void OnOvertime() {}
    virtual void CreateGameInfoBoard() {}
    virtual void CreateMatchInfoBox() {}
    virtual void ShowStatusText() {}
    virtual void AutoAction() {}
    virtual void SetCardsSelected(const int* codes, int n);
    virtual int SelectCardsByCount(int n);
    virtual void SelectHint() {}
    virtual void AskHint() {}
    virtual void HideShownCards() {}
    virtual void AutoSelectFollow() {}
    virtual int CheckSelection() { return 0; }
    virtual int CheckThrow() { return 0; }
    virtual int CheckFollow() { return 0; }
    // The server's list against the chair's hand: a mismatch goes to a
    // message box and changes nothing; else the sorted codes lie face up on
    // the chair's cards. Returns 1 when they matched.
    virtual int CheckHandCount(int chair, const int* cards, int n);
    virtual CardSpriteState* FindSprite(int code) { return ::FindSprite(Cards(), code); }
    virtual CardSpriteState* FindChairSprite(int chair, int code) { return ::FindChairSprite(Cards(), chair, code); }
    virtual CardSpriteState* FindChairSpriteByIndex(int chair, int index) {
        return ::FindChairSpriteByIndex(Cards(), chair, index);
    }
    virtual int HasMarkedCard();
    // The family's: bid turn only on the side flag; the game drops that test.
    virtual uint32_t GetTurnEvent(uint32_t tableStatus);
    virtual int GetTurnSeconds() { return 0; }
    virtual int IsChairMarked(int chair);
    virtual int IsOwnMarked() { return ::IsOwnMarked(Cards(), OwnChair()); }
    virtual int IsCardSelected(int /*code*/) { return 0; }
    virtual int IsRankSelected(int /*rank*/) { return 0; }
    virtual int IsCardOfSuit(int /*code*/, int /*suit*/, int /*mode*/) { return 0; }
    virtual int CountHandCardsOfSuit(int /*suit*/) { return 0; }
    virtual int CountCardsOfSuit(int /*suit*/) { return 0; }
    virtual int CollectCallCards(int* /*out*/, int /*suit*/) { return 0; }
    virtual int FindTrumpCard(int /*suit*/, int /*value*/) { return -1; }
    virtual int IsTrumpRankCard(int /*code*/) { return 0; }
    virtual int IsCallable(int /*suit*/) { return 0; }
    virtual int CollectSelected(int* out) { return GetSelectedCards(out); }
    virtual int IsBottomSelectionComplete() { return CountSelected() == GetBottomCardCount() ? 1 : 0; }
    virtual int CountChairCards(int chair, int state) { return ::CountChairCards(Cards(), chair, state); }
    virtual int CanSeeChairCards(int /*chair*/) { return 0; }
    virtual int CountSelected() { return ::CountSelected(Cards(), OwnChair()); }
    // Own codes by index from highest to lowest, into kCardListLength entries.
    virtual int GetSelectedCards(int* out);
    virtual int GetSelectedPlayType() { return 0; }
    virtual int GetHandCards(int* out);
    virtual int GetHandCounts(int* counts, int n) { return ::GetHandCounts(Cards(), OwnChair(), counts, n); }
    virtual int CountKinds() { return 0; }
    virtual int SortByDisplayOrder(int* cards, int n);
    virtual void InitLayoutSettings() {}
    virtual int SeatToChair(int seat);
    virtual int ChairToSeat(int chair);
    virtual int PrevSeat(int seat) { return PrevChair(seat); }
    virtual int NextSeat(int seat) { return NextChair(seat); }
    virtual int PrevChair(int chair);
    virtual int NextChair(int chair);
    virtual void PlaceStartButton() {}
    virtual void PlaceSlogan() {}
    virtual int IsBoardShown(int /*seat*/) { return 0; }
    virtual void MoveClockToChair(int /*chair*/, int /*seconds*/) {}

    // Whether the throw button is shown and enabled.
    virtual bool IsThrowButtonReady();
    virtual bool HasPlayerLeft();
    // The application's chat box.
    virtual void AddChatText(const char* text);

    // The view's card sprites in array order, and the point-card pool.
    virtual CardList Cards() { return cardFields_; }
    virtual CardList PoolCards() { return poolFields_; }
    // The width of an own card, by which a drag finds the card under the cursor.
    virtual int OwnCardWidth() { return 0; }
    // The sprites draw themselves again from their fields; the game's do.
    virtual void RedrawCards() {}

    // --- turn clock and automatic play (CardTableClock.cpp) ---
    // 19840329 and 19840330 confirm automatic play of the payload's chair.
    void OnGameDataA(int32_t subId, const uint8_t* payload, size_t length) override;
    // The board at a seat; the game's boards.
    virtual CPlayerBoard* SeatBoard(int /*seat*/) { return nullptr; }
    uint64_t ClockActionId() const { return clockActionId_; }
    uint32_t AutoPlayOffTime() const { return autoPlayOffTime_; }
    // The picture the auto-play button was last given.
    const char* AutoPlayPicture() const { return autoPlayPicture_; }
    // --- end of turn clock and automatic play ---

    const CardTableButtons& Buttons() const { return buttons_; }
    NumberDisplay* Clock() const { return clock_; }
    int IsAutoPlay() const { return autoPlay_; }
    int ChosenSuit() const { return chosenSuit_; }
    int CallSeconds() const { return callSeconds_; }
    int SeatSeconds(int seat) const { return seatSeconds_[seat]; }
    int AutoActionThreshold() const { return autoActionThreshold_; }
    uint32_t HandAreaId() const { return handAreaId_; }
    CanvasObject* ScoreCanvas() const { return scoreCanvas_; }

protected:
    virtual CGameApp* App();
    int OwnChair();
    bool IsLookOn();
    // Registers a card: its fields join Cards() (or the pool) in the order added.
    void AddCardFields(CardSpriteState* fields) { cardFields_.push_back(fields); }
    void AddPoolFields(CardSpriteState* fields) { poolFields_.push_back(fields); }
    // Enables or disables a button that exists.
    static void EnableButton(ButtonControl* button, bool on);
    // The key of SortByDisplayOrder and SortPlayedCards.
    CardKey DisplayKey(int trumpRank);

    CardTableButtons buttons_;
    NumberDisplay* clock_ = nullptr;  // "digit_Clock"
    SpriteObject* pattern_ = nullptr;
    SpriteObject* slogan_ = nullptr;
    SpriteObject* shuffle_ = nullptr;
    NumberDisplay* digitPen_ = nullptr;
    NumberDisplay* digitPen2_ = nullptr;
    int smallBoardHeight_ = 0;  // "PlayerBoardSmall"
    uint64_t clockActionId_ = 0;
    int overtimeTicks_ = 0;
    int autoActionTicks_ = 0;
    int autoActionThreshold_ = kAutoActionThreshold;
    CanvasObject* bidBox_ = nullptr;
    int bidValue_ = 0;
    NumberDisplay* bidDigit_ = nullptr;
    int seatSeconds_[kMaxBoards] = {};
    int chosenSuit_ = -1;
    int callSeconds_ = kCallSeconds;
    CanvasObject* trumpBox_ = nullptr;
    int autoPlay_ = 0;
    uint32_t autoPlayOffTime_ = 0;
    CanvasObject* resultBox_ = nullptr;
    ButtonControl* resultClose_ = nullptr;
    CanvasObject* popup_ = nullptr;
    CanvasObject* scoreCanvas_ = nullptr;
    NumberDisplay* scoreDigits_ = nullptr;
    uint64_t lastTrickActionId_ = 0;
    uint64_t viewPointsActionId_ = 0;
    std::unordered_map<int, int> cardCodes_;
    int tableInts_[2][68] = {};

private:
    void SetHandCursor(bool hand);
    // Moves a box by the drag offset of the input record in param2.
    void DragBox(SceneObject* box, const EngineMessage& message);
    int OnPopupEvent(const EngineMessage& message);

    std::vector<CardSpriteState*> cardFields_;  // the sprites' own, which the engine owns
    std::vector<CardSpriteState*> poolFields_;
    DragSelection drag_;
    uint32_t handAreaId_ = 0;

    // --- turn clock and automatic play ---
    const char* autoPlayPicture_ = "btn_AutoPlay";
    // --- end of turn clock and automatic play ---
};
