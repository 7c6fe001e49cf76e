/*
 * Routes engine events, card input and button commands to the table's operations, and implements
 * those that need nothing game-specific: selecting and throwing cards, sorting codes, lighting and
 * unlighting cards, and the rising score. OnEvent is the entry: two code ranges go to OnCardEvent
 * and OnButtonCommand, other codes are matched singly, and the rest fall to CMainGame. Many
 * handlers are virtual and empty here, so control then passes to the derived view. The shared
 * state is the card fields behind Cards() and PoolCards(); selection, marks and sorting work on
 * those fields, and a redraw makes mark changes visible.
 */
#include "cardgame/ui/CardTableView.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "cardgame/CardConnection.h"
#include "cardgame/CardGameApp.h"
#include "cardgame/ui/CardSprite.h"
#include "cardgame/ui/SeatMap.h"
#include "engine/CanvasObject.h"
#include "engine/EngineMessage.h"
#include "engine/InputModule.h"
#include "engine/Rect.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/NumberDisplay.h"
#include "engine/controls/TooltipControl.h"
#include "frame/GameApp.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/SoundButton.h"
#include "platform/Cursor.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "rules/CardCodes.h"

namespace {

constexpr int kLargeLayoutWidth = 1400;
constexpr int kWideScreenWidth = 1601;
constexpr uint32_t kNumberFontMode = 2;
constexpr uint32_t kScoreFontMode = 16;
constexpr int kScoreCanvasWidth = 100;
constexpr int kScoreCanvasHeight = 40;
constexpr int kScoreRise = 60;
constexpr double kScoreSpeed = 5.0;
constexpr double kScoreFadeStep = -0.1;
constexpr uint32_t kTransparent = 0xFF00FF;
constexpr double kPatternZ = -999990;
constexpr int kPopupWidth = 135;
constexpr int kPopupHeight = 270;
constexpr int kPopupOffset = 67;
constexpr uint32_t kPopupLinks = 0x13C0EB;

// Messages carry pointers as integers. This is right only for codes whose param2 is an input
// record; others, such as the card-view answer, put a plain number there.
const InputState* InputOf(const EngineMessage& message) { return reinterpret_cast<const InputState*>(message.param2); }
// The cast is unchecked, so param1 must be zero or the address of a CCardSprite. Zero comes back
// as null, which the callers test for.
CardSpriteState* CardOf(const EngineMessage& message) {
    auto* sprite = reinterpret_cast<CCardSprite*>(message.param1);
    return sprite != nullptr ? &sprite->Fields() : nullptr;
}

}  // namespace

// The member's own initialiser leaves the seats at zero; this gives each of them the 40 seconds a
// seat starts with.
CCardTableView::CCardTableView() { std::fill(std::begin(seatSeconds_), std::end(seatSeconds_), kSeatSeconds); }

CGameApp* CCardTableView::App() { return ::GetGameApp(); }
int CCardTableView::OwnChair() { return App() != nullptr ? App()->GetChairNo() : -1; }
// With no application the user counts as looking on, so the operations that test this refuse to
// act instead of playing for an unknown chair.
bool CCardTableView::IsLookOn() { return App() == nullptr || App()->IsLookOn() != 0; }
bool CCardTableView::HasPlayerLeft() {
    // An application of another type yields null here and counts as nobody having left.
    auto* app = dynamic_cast<CCardGameApp*>(App());
    return app != nullptr && app->IsPlayerLeft() != 0;
}

int CCardTableView::ChairToSeat(int chair) {
    // The :: is needed: inside the class the plain name finds the one-argument member and hides
    // the free function. The own chair is an input, so a seat number must not be kept across a
    // change of the user's chair.
    return App() != nullptr ? ::ChairToSeat(chair, OwnChair(), App()->GetChairCount()) : -1;
}
int CCardTableView::SeatToChair(int seat) {
    return App() != nullptr ? ::SeatToChair(seat, OwnChair(), App()->GetChairCount()) : -1;
}
// Unlike the two conversions above, this and PrevChair need an application to exist.
int CCardTableView::NextChair(int chair) { return ::NextChair(chair, App()->GetChairCount()); }
int CCardTableView::PrevChair(int chair) { return ::PrevChair(chair, App()->GetChairCount()); }

void CCardTableView::SetRect(const Rect* rect) {
    if (auto* app = dynamic_cast<CCardGameApp*>(App()); app != nullptr && rect != nullptr) {
        // The limit is exclusive: a view from 100 to 1500 is 1400 wide and keeps the normal
        // layout, one pixel more makes it large. The flag is set before the base takes the
        // rectangle, so whatever that call sets off already finds the layout of the new width.
        app->SetLargeLayout(rect->right - rect->left > kLargeLayoutWidth ? 1 : 0);
    }
    CMainGame::SetRect(rect);
}

// --- creation helpers ---

void CCardTableView::CreateClock() {
    // Ownership moves into AddObject; clock_ is only a borrowed pointer and must not be deleted
    // here. The same holds for the other objects made this way.
    clock_ = AddObject(std::make_unique<NumberDisplay>());
    if (clock_ == nullptr) return;
    clock_->CreateDigits("digit_Clock", kNumberFontMode);
    clock_->SetZ(kClockZ);
    clock_->Hide();
}

void CCardTableView::CreateTableImages() {
    // One reference is refilled by each GetImage below, so each picture is handed on before the
    // next is fetched.
    ImageRef image;
    pattern_ = CreateSprite(GetImage(&image, "bit_BkgPattern", 0));
    if (pattern_ != nullptr) {
        // The far negative value puts the pattern at the opposite end of the z order from the
        // buttons at 10000 and the clock at 10500.
        pattern_->SetZ(kPatternZ);
        pattern_->Show();
    }
    digitPen_ = AddObject(std::make_unique<NumberDisplay>());
    if (digitPen_ != nullptr) {
        digitPen_->CreateDigits("digit_Pen", kNumberFontMode);
        // The signs are added as glyphs of their own, from indices 10 and 11 of the same image.
        // digitPen2_ gets none, so text with a sign belongs to digitPen_.
        digitPen_->AddGlyph("+", *GetImage(&image, "digit_Pen", 10));
        digitPen_->AddGlyph("-", *GetImage(&image, "digit_Pen", 11));
        digitPen_->SetZ(kClockZ);
        digitPen_->SetName("DigitPen");
    }
    digitPen2_ = AddObject(std::make_unique<NumberDisplay>());
    if (digitPen2_ != nullptr) {
        digitPen2_->CreateDigits("digit_Pen2", kNumberFontMode);
        digitPen2_->SetZ(kClockZ);
        digitPen2_->SetName("DigitPen2");
    }
    slogan_ = CreateSprite(GetImage(&image, "slogan", 0));
    // This goes by the width of the screen, not of the view as SetRect does: 1600 takes the normal
    // picture, 1601 the enlarged one.
    const char* shuffle = GetScreenWidth() >= kWideScreenWidth ? "放大版_animation_shuffle" : "animation_shuffle";
    shuffle_ = CreateSprite(GetImage(&image, shuffle, 0));
}

uint32_t CCardTableView::CreateHandArea() {
    SceneObject* area = CreateObject();
    // Zero tells the caller that no area was made; handAreaId_ then keeps its former value.
    if (area == nullptr) return 0;
    area->Hide();
    SetInputListener(area->GetId());
    // The right button is bound to two messages and the left to one: a right press can clear the
    // selection and end automatic play, a left press can only do the latter.
    const EngineMessage anywhere(GetId(), CARD_EVENT_RIGHT_PRESS_ANYWHERE);
    const EngineMessage tablePress(GetId(), TABLE_EVENT_TABLE_PRESS);
    BindGlobalEvent(INPUT_RIGHT_DOWN, &anywhere);
    BindGlobalEvent(INPUT_RIGHT_DOWN, &tablePress);
    BindGlobalEvent(INPUT_LEFT_DOWN, &tablePress);
    handAreaId_ = area->GetId();
    return handAreaId_;
}

ButtonControl* CCardTableView::CreateImageButton(const char* image, uint32_t click, const char* tooltip, int handCursor,
                                                 const char* /*hoverImage*/, const char* /*pressImage*/) {
    ButtonControl* button = AddSoundButton(*this, image, click);
    if (button == nullptr) return nullptr;
    button->SetZ(kButtonZ);
    button->SetHandCursor(handCursor);
    button->SetName(image);
    // Null and empty text both mean no tooltip. If the tooltip can't be created, the button is
    // still returned and works without it.
    if (tooltip != nullptr && *tooltip != '\0') {
        if (auto* tip = AddObject(std::make_unique<TooltipControl>())) tip->AttachTo(button, tooltip, kTooltipWidth);
    }
    return button;
}

// --- dispatch ---

int CCardTableView::OnEvent(const EngineMessage& message) {
    const uint32_t code = message.code;
    // The ranges are tested before the switch, so a case for a code inside them would never be
    // reached. 80000166 goes to OnButtonCommand, while 80000185 lies past the last button,
    // 80000182, and reaches its own case.
    if (code >= CARD_EVENT_PRESS && code <= CARD_EVENT_FLIGHT_END) return OnCardEvent(message);
    if (code >= CARD_BUTTON_FIRST && code <= CARD_BUTTON_LAST) return OnButtonCommand(message);
    switch (code) {
        case TABLE_EVENT_ARRANGE: ArrangeTable(); break;
        case TABLE_EVENT_REARRANGE: RearrangeTable(); break;
        case TABLE_EVENT_START: OnStartButton(); break;
        case TABLE_EVENT_CARD_VIEW_ANSWER:
            // Both parameters are plain numbers for this code: the asking user's id and the
            // answer.
            AnswerCardViewRequest(static_cast<int>(message.param1), static_cast<int>(message.param2));
            break;
        case TABLE_EVENT_START_PROMPT: ShowStartPrompt(); break;
        case TABLE_EVENT_REFRESH_BOARDS: RefreshPlayerBoards(); break;
        case TABLE_EVENT_SIT_DOWN: OnPlayerSitDown(message.param1); break;
        case TABLE_EVENT_LOOK_ON_ENTER: OnLookOnEnter(message.param1); break;
        case TABLE_EVENT_STAND_UP: OnPlayerStandUp(message.param1); break;
        case TABLE_EVENT_LOOK_ON_LEAVE: OnLookOnLeave(message.param1); break;
        case TABLE_EVENT_ARRANGE_BOARDS: ArrangePlayerBoards(); break;
        case TABLE_EVENT_BOARDS_SORTED: OnRefreshBoards(); break;
        case TABLE_EVENT_BIND_OWN_BOARD: BindOwnBoard(); break;
        case TABLE_EVENT_REFRESH_OWN_BOARD: RefreshOwnBoard(); break;
        case TABLE_EVENT_STOP_CLOCK: StopClock(); break;
        // Taken without any action and answered with 1, so a derived view that wants this event
        // must handle it before calling this method.
        case TABLE_EVENT_GAME_OWN: break;
        case TABLE_EVENT_SOUND_SETTING: ApplySoundSetting(); break;
        case TABLE_EVENT_TABLE_RULE: OnTableRuleEvent(); break;
        case TABLE_EVENT_STATE_QUERY: SendStateQuery(); break;
        case TABLE_EVENT_CLOCK_TICK: OnClockTick(); break;
        case TABLE_EVENT_DEAL_START: OnDealStart(); break;
        case TABLE_EVENT_DEAL_STEP: OnDealStep(); break;
        case TABLE_EVENT_DEAL_END: OnDealEnd(); break;
        case TABLE_EVENT_BID_TURN: ShowBidBoxTurn(); break;
        case TABLE_EVENT_TRUMP_TURN: ShowTrumpBoxTurn(); break;
        case TABLE_EVENT_BANKER_PHASE: OnBankerPhase(); break;
        case TABLE_EVENT_PLAY_TURN: OnPlayTurn(); break;
        // The names of the next three methods don't follow their events: the first turns down the
        // buried cards on view, the second unlights the last trick, the third the pool.
        case TABLE_EVENT_VIEW_BOTTOM_END: ClearHandMarks(); break;
        case TABLE_EVENT_LAST_TRICK_END: ClearBottomMarks(); break;
        case TABLE_EVENT_VIEW_POINTS_END: ClearPlayedMarks(); break;
        case TABLE_EVENT_DRAG_BID_BOX: DragBox(bidBox_, message); break;
        case TABLE_EVENT_DRAG_TRUMP_BOX: DragBox(trumpBox_, message); break;
        case TABLE_EVENT_DRAG_TRUMP_PANEL: break;  // the game's panel moves itself
        case TABLE_EVENT_DRAG_RESULT_BOX: DragBox(resultBox_, message); break;
        case TABLE_EVENT_ROUND_RESET: OnRoundReset(); break;
        case TABLE_EVENT_TABLE_PRESS:
            // A press on the bare table ends automatic play. The input is global and also arrives
            // for presses on objects; without the hovered test, a press on the auto-play button
            // could toggle here as well as through its own command.
            if (const InputState* input = InputOf(message); autoPlay_ != 0 && input != nullptr && input->hovered == 0) {
                const Rect area = GetMainGameRect();
                // Left and top edges belong to the area, right and bottom don't: between 0 and
                // 800, x 799 counts and 800 doesn't.
                if (input->x >= area.left && input->x < area.right && input->y >= area.top && input->y < area.bottom) {
                    ToggleAutoPlay();
                }
            }
            break;
        case TABLE_EVENT_SHOW_POPUP:
        case TABLE_EVENT_HIDE_POPUP: return OnPopupEvent(message);
        case TABLE_EVENT_AUTO_PLAY: return OnAutoPlayEvent(message);
        // The end of the score digits, 80000121, isn't listed above and so passes to the base
        // unless a derived view takes it first.
        default: return CMainGame::OnEvent(message);
    }
    return 1;
}

void CCardTableView::DragBox(SceneObject* box, const EngineMessage& message) {
    const InputState* input = InputOf(message);
    // A box pointer stays null until the box is created, so a drag for a box that doesn't exist is
    // dropped.
    if (box == nullptr || input == nullptr) return;
    // The record gives an offset, not a position, so each message moves the box on from where it
    // lies.
    box->MoveBy(input->dx, input->dy);
    box->Redraw();
}

int CCardTableView::OnPopupEvent(const EngineMessage& message) {
    if (message.code == TABLE_EVENT_HIDE_POPUP) {
        if (popup_ != nullptr) {
            popup_->Hide();
            popup_->Redraw();
        }
        return 1;
    }
    // The popup takes its place and z from the result box and is attached to it, so without that
    // box there is nothing to show. The event still counts as handled.
    if (resultBox_ == nullptr) return 1;
    // Created at the first showing and then reused; hiding keeps the object.
    if (popup_ == nullptr) {
        popup_ = CreateCanvas(kPopupWidth, kPopupHeight, kTransparent);
        if (popup_ == nullptr) return 1;
        // 67 is half the popup's width of 135, rounded down, which sets it against the left side
        // of the box. With the box at x 500 and 300 wide, the popup goes to 500 - 150 - 67 = 283.
        // This runs only at creation; later moves are left to the attachment.
        popup_->MoveTo(resultBox_->GetX() - resultBox_->GetWidth() / 2 - kPopupOffset, resultBox_->GetY());
        popup_->SetZ(resultBox_->GetZ());
        popup_->Redraw();
        resultBox_->AttachChild(popup_, kPopupLinks);
    }
    // The character picture itself comes with the result box.
    popup_->Clear();
    popup_->Show();
    popup_->Redraw();
    return 1;
}

int CCardTableView::OnAutoPlayEvent(const EngineMessage& /*message*/) {
    ToggleAutoPlay();
    return 1;
}

void CCardTableView::SetHandCursor(bool hand) {
    InputModule* input = GetInputModule();
    platform::Cursor* system = input != nullptr ? input->GetSystemCursor() : nullptr;
    // Without an input module or a system cursor the shape is left as it is.
    if (system == nullptr) return;
    SetCursor(system->SystemShape(hand ? platform::SystemCursor::Hand : platform::SystemCursor::Arrow));
}

int CCardTableView::OnCardEvent(const EngineMessage& message) {
    // Both pointers are read for every code, though not each case uses both; a case must test the
    // ones it needs.
    CardSpriteState* card = CardOf(message);
    const InputState* input = InputOf(message);
    const int own = OwnChair();
    switch (message.code) {
        // Press and drag share drag_, which carries the state from one message to the next. The
        // release then toggles through Cards().
        case CARD_EVENT_PRESS: return card != nullptr && PressCard(drag_, *card, own, IsLookOn()) ? 1 : 0;
        case CARD_EVENT_RELEASE:
            if (card == nullptr || IsLookOn() || !IsOwnHandCard(*card, own)) return 0;
            ToggleCardSelection();
            return 1;
        // No test is needed here, since OnThrowButton makes its own, including the state of the
        // throw button.
        case CARD_EVENT_RIGHT_PRESS: OnThrowButton(); return 1;
        case CARD_EVENT_DRAG:
            if (card == nullptr || input == nullptr) return 0;
            return DragOverCards(drag_, Cards(), *card, input->x, OwnCardWidth(), own, IsLookOn()) ? 1 : 0;
        case CARD_EVENT_RIGHT_PRESS_ANYWHERE:
            // This global press also arrives when the cursor is over a card, where a right press
            // means a throw. Only a press over nothing may clear the selection, or the cards about
            // to be thrown would be dropped.
            if (input != nullptr && input->hovered == 0) {
                DeselectAllCards();
                // DeselectAllCards changes only the fields, so the check has to follow it to see
                // the empty selection.
                CheckSelection();
            }
            return 1;
        case CARD_EVENT_ENTER:
            SetHandCursor(true);
            return card != nullptr && HoverCard(Cards(), *card, own, GetTime()) ? 1 : 0;
        case CARD_EVENT_LEAVE:
            SetHandCursor(false);
            if (card != nullptr) card->hoverLit = 0;
            return 1;
        default: return 1;
    }
}

int CCardTableView::OnButtonCommand(const EngineMessage& message) {
    const uint32_t code = message.code;
    switch (code) {
        case CARD_BUTTON_LOWER_BID: LowerBid(); break;
        case CARD_BUTTON_RAISE_BID: RaiseBid(); break;
        case CARD_BUTTON_SUBMIT_BID: SubmitBid(); break;
        case CARD_BUTTON_PASS_BID: PassBid(); break;
        case CARD_BUTTON_TRUMP_SPADES: OnTrumpSpades(); break;
        case CARD_BUTTON_TRUMP_HEARTS: OnTrumpHearts(); break;
        case CARD_BUTTON_TRUMP_CLUBS: OnTrumpClubs(); break;
        case CARD_BUTTON_TRUMP_DIAMONDS: OnTrumpDiamonds(); break;
        case CARD_BUTTON_CONFIRM_TRUMP: ConfirmTrump(); break;
        case CARD_BUTTON_SET_BOTTOM: OnSetBottomButton(); break;
        case CARD_BUTTON_EXCHANGE: OnExchangeButton(); break;
        case CARD_BUTTON_NOT_EXCHANGE: OnNotExchangeButton(); break;
        case CARD_BUTTON_THROW:
            // A throw or a reminder asked for by button takes play back from the automatic mode
            // first, then acts.
            StopAutoPlay();
            OnThrowButton();
            break;
        case CARD_BUTTON_REMIND:
            StopAutoPlay();
            OnRemindButton();
            break;
        case CARD_BUTTON_ASK_CARD_VIEW:
        case CARD_BUTTON_ASK_CARD_VIEW2: OnAskCardViewButton(); break;
        case CARD_BUTTON_CHECK_RESULT: OnCheckResultButton(); break;
        case CARD_BUTTON_CLOSE_RESULT: CloseResult(); break;
        case CARD_BUTTON_CONTINUE: CloseResultAndWait(); break;
        case CARD_BUTTON_VIEW_BOTTOM: OnViewBottomButton(); break;
        case CARD_BUTTON_LAST_TRICK: OnLastTrickButton(); break;
        case CARD_BUTTON_VIEW_POINTS: OnViewScoreButton(); break;
        case CARD_BUTTON_AUTO_PLAY: ToggleAutoPlay(); break;
        case CARD_BUTTON_CLOSE:
            if (platform::Window* window = App() != nullptr ? App()->GetMainWindow() : nullptr) {
                (void)window->Post(platform::WM_CLOSE, 0, 0);
            }
            break;
        case CARD_BUTTON_SCORE_CALL + 1:
        case CARD_BUTTON_SCORE_CALL + 2:
        // The bid is the distance from the base code: 80000180 - 80000178 = 2. The base code
        // itself is no bid and ends in the default case.
        case CARD_BUTTON_SCORE_CALL + 3: SendBidValue(0, static_cast<int>(code - CARD_BUTTON_SCORE_CALL)); break;
        case CARD_BUTTON_SCORE_PASS: SendBidValue(1, 0); break;
        default: break;  // the family's boxes this game does not build
    }
    return 1;
}

void CCardTableView::SendBidValue(int passFlag, int value) {
    // A missing application, a missing connection and one of another type all end as null, and no
    // bid is sent.
    auto* connection = App() != nullptr ? dynamic_cast<CCardConnection*>(App()->GetConnection()) : nullptr;
    if (connection != nullptr) connection->SendBid(passFlag, value);
}

// --- hand and throw ---

bool CCardTableView::IsThrowButtonReady() {
    ButtonControl* button = buttons_.throwCards;
    // The button also serves as the permission to throw: a right press on a card reaches
    // OnThrowButton without touching it, so hiding or disabling it blocks both ways.
    return button != nullptr && button->IsShown() && button->IsInputEnabled();
}

void CCardTableView::OnThrowButton() {
    if (HasPlayerLeft() || IsLookOn() || !IsThrowButtonReady()) return;
    int cards[kCardListLength];
    int count = 0;
    for (const CardSpriteState* card : Cards()) {
        // The count is tested first to keep the write inside the array. Code -1 marks a card
        // without a usable code, which must not be sent. The codes go out in the order of Cards(),
        // not sorted as GetSelectedCards gives them.
        if (count < kCardListLength && IsOwnHandCard(*card, OwnChair()) && card->selected && card->code != -1) {
            cards[count++] = card->code;
        }
    }
    if (count == 0) return;
    // Only two results have a text; with any other the chat stays silent.
    if (const std::optional<std::string> notice = ThrowFailureText(SendThrow(cards, count))) {
        AddChatText(notice->c_str());
    }
}

void CCardTableView::OnSetBottomButton() {
    if (HasPlayerLeft() || IsLookOn()) return;
    int cards[kCardListLength];
    (void)GetSelectedCards(cards);
    (void)GetBottomCardCount();
}

void CCardTableView::ToggleCardSelection() {
    ::ToggleCardSelection(Cards(), OwnChair(), GetTime());
    PlaySound("Snd_HitCard", 0, nullptr);
    // Runs after the toggle, so that it judges the new selection.
    CheckSelection();
}

void CCardTableView::DeselectAllCards() { ::DeselectAllCards(Cards(), OwnChair()); }

void CCardTableView::SetCardsSelected(const int* codes, int n) {
    // The clamp makes a negative n select nothing and cuts a larger one at kCardListLength. Cards
    // already selected stay so; the codes are added to them.
    for (int i = 0; i < std::clamp(n, 0, kCardListLength); ++i) {
        if (codes[i] == -1) continue;
        if (CardSpriteState* card = FindChairSprite(OwnChair(), codes[i])) card->selected = 1;
    }
}

// Selects the own cards whose kind is held exactly n times, on top of what is already selected.
// With two cards of one kind and three of another, n = 2 takes the first two and none of the
// three.
int CCardTableView::SelectCardsByCount(int n) {
    int counts[kCardListLength] = {};
    GetHandCounts(counts, kCardListLength);
    for (CardSpriteState* card : Cards()) {
        if (!IsOwnHandCard(*card, OwnChair())) continue;
        const int kind = GetCardKindIndex(card->code);
        // Kind 0 is left out, and the upper bound keeps the index inside counts.
        if (kind > 0 && kind < kCardListLength && counts[kind] == n) card->selected = 1;
    }
    return CheckSelection();
}

namespace {

// Own codes of the cards that pass, by index from highest to lowest.
template <typename Pass>
int CollectOwnCodes(CardList cards, int ownChair, int* out, Pass pass) {
    // keys runs parallel to out: both are written at the same n, and only the second write
    // advances it. Codes 12, 30 and 7 with indices 5, 20 and 9 come out as 30, 7, 12. The caller's
    // array needs room for kCardListLength entries.
    int keys[kCardListLength];
    int n = 0;
    for (const CardSpriteState* card : cards) {
        if (n < kCardListLength && IsOwnHandCard(*card, ownChair) && pass(*card)) {
            out[n] = card->code;
            keys[n++] = card->index;
        }
    }
    SortCardsByKeyDesc(out, keys, n);
    return n;
}

}  // namespace

int CCardTableView::GetSelectedCards(int* out) {
    return CollectOwnCodes(Cards(), OwnChair(), out,
                           [](const CardSpriteState& card) { return card.selected != 0 && card.code != -1; });
}

int CCardTableView::GetHandCards(int* out) {
    // Codes of -1 are kept here, unlike in GetSelectedCards, so the result counts cards that have
    // no usable code too.
    return CollectOwnCodes(Cards(), OwnChair(), out, [](const CardSpriteState&) { return true; });
}

CardKey CCardTableView::DisplayKey(int trumpRank) {
    auto* app = dynamic_cast<CCardGameApp*>(App());
    const int suit = app != nullptr ? app->GetTrumpSuit() : -1;
    // The trump suit is fixed when the key is made, so a key must be made anew after the suit
    // changes. It also holds this view and must not outlive it. The order comes from the virtual
    // GetCardDisplayOrder, whose version in this class gives 0 for each card.
    return [this, suit, trumpRank](int code) { return GetCardDisplayOrder(code, suit, trumpRank); };
}

int CCardTableView::SortByDisplayOrder(int* cards, int n) {
    auto* app = dynamic_cast<CCardGameApp*>(App());
    // Rank 0 is used when the application isn't a card-game one.
    return ::SortByDisplayOrder(cards, n, DisplayKey(app != nullptr ? app->GetTrumpRank() : 0));
}

int CCardTableView::CheckHandCount(int chair, const int* cards, int n) {
    auto* app = dynamic_cast<CCardGameApp*>(App());
    const HandCheck check =
        ::CheckHandCount(Cards(), chair, cards, n, DisplayKey(app != nullptr ? app->GetTrumpRank() : 0));
    if (!check.matches) {
        platform::ShowMessageBox(FormatHandMismatch(check), "", platform::MB_OK);
        return 0;
    }
    return 1;
}

int CCardTableView::HasMarkedCard() {
    // Only a look-on user can get 1: the question is whether the watched hand has a card lying
    // face up. One such card is enough.
    if (!IsLookOn()) return 0;
    for (const CardSpriteState* card : Cards()) {
        if (card->state == SPRITE_IN_HAND && card->ownerChair == OwnChair() && card->HasCard() && card->faceUp) {
            return 1;
        }
    }
    return 0;
}

int CCardTableView::IsChairMarked(int chair) {
    // Without an application there are no chairs, so the range test below turns every chair down.
    const int boards = App() != nullptr ? App()->GetChairCount() : 0;
    if (chair < 0 || chair >= boards) return 0;
    for (const CardSpriteState* card : Cards()) {
        // The first hand card found speaks for the whole hand; the others aren't looked at, unlike
        // in HasMarkedCard.
        if (card->state == SPRITE_IN_HAND && card->ownerChair == chair) return card->faceUp;
    }
    return 0;
}

uint32_t CCardTableView::GetTurnEvent(uint32_t tableStatus) {
    constexpr uint32_t kSideFlag = 0x40000;
    // The order of the tests decides when several bits are set. 0x40010 is a bid turn, but 0x10
    // alone matches nothing and gives 0. 0x2 is a trump turn only without the side flag, 0x20 with
    // or without it. 0x140 gives the banker phase, because 0x40 is tested before 0x100.
    if ((tableStatus & 0x10) != 0 && (tableStatus & kSideFlag) != 0) return TABLE_EVENT_BID_TURN;
    if (((tableStatus & 0x2) != 0 && (tableStatus & kSideFlag) == 0) || (tableStatus & 0x20) != 0) {
        return TABLE_EVENT_TRUMP_TURN;
    }
    if ((tableStatus & 0x40) != 0) return TABLE_EVENT_BANKER_PHASE;
    if ((tableStatus & 0x100) != 0) return TABLE_EVENT_PLAY_TURN;
    return 0;
}

// --- pool and timed displays ---

void CCardTableView::AddPlayedCard(int chair, int code) {
    ::AddPlayedCard(PoolCards(), chair, ChairToSeat(chair), code);
}

// The suit comes from the application, but the rank is always 1 here, whereas SortByDisplayOrder
// asks for the current rank.
void CCardTableView::SortPlayedCards(int chair) { ::SortPlayedCards(PoolCards(), chair, DisplayKey(1)); }

void CCardTableView::EnableButton(ButtonControl* button, bool on) {
    if (button == nullptr) return;
    button->SetEnabled(on ? 1 : 0);
    button->Redraw();
}

void CCardTableView::ClearHandMarks() {
    for (CardSpriteState* card : Cards()) {
        // The state test confines this to the buried cards on view; cards face up in a hand stay
        // as they are.
        if (card->state == SPRITE_BURIED_VIEW) card->faceUp = 0;
    }
    RedrawCards();
    EnableButton(buttons_.viewBottom, true);
}

void CCardTableView::ClearBottomMarks() {
    UnlightCards(Cards(), SPRITE_LAST_TRICK);
    RedrawCards();
    // Either of the two displays, last trick or points, enables both buttons when it ends, so a
    // change to one ending must be matched in the other.
    EnableButton(buttons_.lastTrick, true);
    EnableButton(buttons_.viewPoints, true);
}

void CCardTableView::ClearPlayedMarks() {
    UnlightCards(PoolCards(), SPRITE_POOL);
    RedrawCards();
    EnableButton(buttons_.viewPoints, true);
    EnableButton(buttons_.lastTrick, true);
}

void CCardTableView::ShowScoreDigits(int kind, int points) {
    const EngineMessage done(GetId(), TABLE_EVENT_SCORE_DIGITS_DONE, static_cast<uintptr_t>(kind));
    // With nothing to show, the closing message is still sent after the shortest interval, so
    // whatever waits for it goes on.
    if (points < 1) {
        DelayAction(GetMinActionInterval(), &done);
        return;
    }
    // Canvas and digits are made at the first score and reused, which is why position, alpha and
    // text are set again on each call.
    if (scoreCanvas_ == nullptr) {
        scoreCanvas_ = CreateCanvas(kScoreCanvasWidth, kScoreCanvasHeight, kTransparent);
        if (scoreCanvas_ == nullptr) return;
        scoreCanvas_->SetAlwaysOnTop();
        scoreDigits_ = AddObject(std::make_unique<NumberDisplay>());
        if (scoreDigits_ != nullptr) {
            scoreDigits_->CreateDigits("digitScore", kScoreFontMode);
            ImageRef plus;
            scoreDigits_->AddGlyph("+", *GetImage(&plus, "digitPlus", 0));
            // Attached as a child, so the digits go with the canvas instead of needing actions of
            // their own.
            scoreCanvas_->AttachChild(scoreDigits_, LINK_WIDGET_BODY);
        }
    }
    int x = 0, y = 0;
    GetEffectPosition(kind, x, y);
    char text[16];
    // The largest int gives "+2147483647", 11 characters and the terminator, so 16 are enough.
    std::snprintf(text, sizeof text, "+%d", points);
    // An earlier score may still be rising or fading; its actions would go on working on the
    // reused canvas if they weren't cancelled before the new start.
    CancelObjectActions(scoreCanvas_->GetId());
    scoreCanvas_->Clear();
    scoreCanvas_->MoveTo(x, y);
    if (scoreDigits_ != nullptr) {
        scoreDigits_->SetText(text);
        scoreDigits_->MoveTo(x, y);
        scoreDigits_->Show();
    }
    // The previous fade has run the alpha down, so it must be put back to full or the new score
    // would stay invisible.
    scoreCanvas_->SetAlpha(1.0);
    scoreCanvas_->Show();
    scoreCanvas_->Redraw();
    BeginGroup();
    SoundAction("Snd_WinScore", 0, nullptr);
    // The sound and the rise share the first group; from y 300 the canvas goes up to 240. The fade
    // forms the next group and carries the closing message, so that message belongs to the last
    // step.
    MoveAction(scoreCanvas_, x, y - kScoreRise, kScoreSpeed, 0.0, 0.0, nullptr);
    NextGroup();
    FadeAction(scoreCanvas_, kScoreFadeStep, 0.0, 0, &done);
    EndGroup();
}

void CCardTableView::AddChatText(const char* text) {
    if (App() != nullptr) App()->AddChatText(text);
}

std::optional<std::string> ThrowFailureText(int result) {
    if (result == kThrowSendFailed) return " <z=vm系统通知> <c=255>出牌 失败<>\r\n";
    if (result == kMixedThrowRefused) return " <z=vm系统通知> <c=255>甩牌失败 出小<>\r\n";
    // Any other result, including the 0 that SendThrow returns in this class, means no notice.
    return std::nullopt;
}
