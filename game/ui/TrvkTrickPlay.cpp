// Trick play in the table view: the own turn's checks of the selection
// against the rule object, the play sent and its refusal answered, every
// chair's play shown from the play queue one at a time, the trick's close
// with its point cards and +N digits, the hint and the clock's end.
//
// The queue: each delivered record holds it until its display is over, so
// no two plays are ever shown at once. A plain play releases it when its
// cards are laid out, a refused throw when its cards go back (1500 ms
// later), a play that closes a trick when the +N digits of its points end,
// or at once when nothing more is shown (the last trick).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/EngineMessage.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/MessageQueueObject.h"
#include "engine/controls/NumberDisplay.h"
#include "frame/PlatformUtils.h"
#include "game/TrvkApp.h"
#include "game/TrvkGameData.h"
#include "game/TrvkRules.h"
#include "game/TrvkThrow.h"
#include "game/ui/TrvkCardSprite.h"
#include "game/ui/TrvkGameStart.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkTableView.h"
#include "rules/CardCodes.h"
#include "rules/PlayTypes.h"

namespace {

constexpr int kSettingBoardHeight = 50016;
constexpr int kSettingCardHeight = 50019;
constexpr int kNoteWidth = 100;
constexpr int kNoteHeight = 40;
constexpr uint32_t kNoteFontMode = 2;
constexpr uint32_t kNoteColourKey = 0xFF00FF;
constexpr int kSendOk = 10;
// Fives, tens and kings of a refused five-ten-king show in that order.
constexpr int kFiveTenKingKeys[] = {200, 201, 202};

// The queue's payload is released with free, so unique_ptr needs this deleter; its default one
// would call delete on the block.
struct MallocFree {
    void operator()(void* p) const { std::free(p); }
};

// Straight-line distance in pixels: from (0, 0) to (30, 40) it is 50. The flights in AnimateThrow
// take their speed from it.
double CardDistance(int x0, int y0, int x1, int y1) {
    return std::hypot(static_cast<double>(x1 - x0), static_cast<double>(y1 - y0));
}

}  // namespace

// --- helpers ---

// Only the display: starting and stopping the clock's ticks (and with them
// automatic play) is the turn clock's own business.
void CTrvkTableView::ShowTurnClock(bool shown) {
    if (clock_ == nullptr) return;
    if (shown) {
        clock_->Show();
    } else {
        clock_->Hide();
    }
    clock_->Redraw();
}

int CTrvkTableView::TrumpSuit() { return CurrentTrump().suit; }
int CTrvkTableView::TrumpRank() { return CurrentTrump().rank; }

// A watcher never has an own turn, even when the current chair is the one being watched, so the
// checks built on this also keep watchers from sending plays.
bool CTrvkTableView::IsOwnTurn() {
    CTrvkGameData* data = GameData();
    return data != nullptr && !IsLookOn() && data->GetCurrentChair() == OwnChair();
}

// Two tests are needed because AnimateThrow leaves playsInTrick at its last value when a trick
// closes and only sets trickChairs[0] to -1. Without the second test the winner would be treated
// as a follower. With no game data the answer is true.
bool CTrvkTableView::IsLeading() {
    CTrvkGameData* data = GameData();
    if (data == nullptr) return true;
    const TrvkTableInfo& t = data->GetTableRecord();
    return t.playsInTrick <= 0 || t.trickChairs[0] == -1;
}

// Finds the sprite that owns a state record by comparing addresses, not contents, so the pointer
// must refer to a sprite's own fields; a copy of them gives null.
CTrvkCardSprite* CTrvkTableView::SpriteOf(const CardSpriteState* fields) const {
    if (fields == nullptr) return nullptr;
    for (CTrvkCardSprite* card : cards_) {
        if (card != nullptr && &card->TrvkFields() == fields) return card;
    }
    return nullptr;
}

namespace {

// The first n collected codes as a hand-length list, -1 padded; their number.
int PadToHand(const int* codes, int n, int* out) {
    // The clamp keeps a longer list from overrunning out, which has room for kHandCards codes. The
    // returned number is the clamped one, so it matches what was copied.
    n = std::clamp(n, 0, kHandCards);
    FillInvalidCards(out, kHandCards);
    std::copy_n(codes, n, out);
    return n;
}

}  // namespace

// The caller's array must hold kHandCards entries; all of them are written, with -1 after the real
// cards. The return value is the number of real cards.
int CTrvkTableView::OwnHandList(int* hand) {
    int codes[kCardListLength];
    return PadToHand(codes, GetHandCards(codes), hand);
}

int CTrvkTableView::OwnSelectionList(int* selection) {
    int codes[kCardListLength];
    return PadToHand(codes, GetSelectedCards(codes), selection);
}

// The queue is created on first use. The pointer stays null if creation fails, so callers test it
// before posting.
MessageQueueObject* CTrvkTableView::PlayQueue() {
    if (playQueue_ == nullptr) playQueue_ = AddObject(std::make_unique<MessageQueueObject>());
    return playQueue_;
}

void CTrvkTableView::ReleasePlayQueue() {
    // Whoever releases ends the delivered entry's hold, so a later end of its
    // display cannot release a second time.
    trickHoldsQueue_ = false;
    if (playQueue_ != nullptr) playQueue_->DispatchNext();
}

// The side panel holds the score bar and gives its slots in scene
// coordinates; the bar itself knows only its own canvas.
ITrvkScoreSlots* CTrvkTableView::ScoreSlots() {
    // Null comes back both when there is no app and when its subsystem does not offer the slots;
    // FlyScore then replaces the flight with a plain pause.
    CTrvkApp* app = TrvkApp();
    return app != nullptr ? dynamic_cast<ITrvkScoreSlots*>(app->GetSubSystem()) : nullptr;
}

// --- the play queue ---

void CTrvkTableView::OnCardsPlayed(const ThrowMessage& play) {
    // The whole-hand flags take effect on arrival, ahead of the play's own turn in the queue,
    // because CheckPlaySelection reads them from the table record.
    if (CTrvkGameData* data = GameData()) {
        std::copy_n(play.wholeHandFlags, kTrvkChairs, data->GetTableRecord().wholeHandFlags);
    }
    if (MessageQueueObject* queue = PlayQueue()) queue->Post(GetId(), TRVK_EVENT_CARDS_PLAYED, &play, sizeof play);
}

void CTrvkTableView::OnCardsPlayedB(const ThrowMessage& play) {
    // A refusal goes through the same queue as the plays, so it is shown in the order it arrived
    // and cannot overtake a play still on display.
    if (MessageQueueObject* queue = PlayQueue()) queue->Post(GetId(), TRVK_EVENT_THROW_REFUSED, &play, sizeof play);
}

void CTrvkTableView::OnDeliveredPlay(const EngineMessage& message) {
    // The queue's copy is ours from here.
    const std::unique_ptr<void, MallocFree> payload(reinterpret_cast<void*>(message.param1));
    const size_t length = static_cast<size_t>(message.param2);
    ThrowMessage record;
    // Bytes a short message does not cover stay 0xFF, which reads as -1 in the signed fields. A
    // missing chair or position then fails the range checks later on instead of passing as chair
    // 0.
    std::memset(&record, 0xFF, sizeof record);
    if (payload != nullptr) std::memcpy(&record, payload.get(), std::min(length, sizeof record));
    // The count has to be limited by the bytes really received before the next statement uses it,
    // since it serves as an offset into the cards and as the length of the rest to fill.
    record.play.count = ClampPlayCount(record.play.count, std::min(length, sizeof record));
    // Codes past the count are not the play's.
    FillInvalidCards(record.play.cards + record.play.count, kPlayCards - record.play.count);
    // This path returns without releasing the queue. The hold ends when the
    // TRVK_EVENT_RETURN_SHOWN event started by OnThrowRefused arrives, or inside OnThrowRefused
    // itself if the chair is bad.
    if (message.code == TRVK_EVENT_THROW_REFUSED) {
        ShowTurnClock(false);
        OnThrowRefused(record);
        return;
    }
    // The result is true only for a play that closes a trick while the own hand still has cards;
    // OnScoreDigitsDone then releases the queue. In every other case the next record may be
    // delivered at once.
    trickHoldsQueue_ = AnimateThrow(record);
    if (!trickHoldsQueue_) ReleasePlayQueue();
}

// Returns 1 for an event handled here and 0 for one that is not a trick event, so the caller can
// tell whether to go on looking for a handler.
int CTrvkTableView::OnTrickEvent(const EngineMessage& message) {
    switch (message.code) {
        case TRVK_EVENT_THROW_REFUSED:
        case TRVK_EVENT_CARDS_PLAYED: OnDeliveredPlay(message); return 1;
        // The cards must be back in the hand before the release, because the next delivered play
        // looks for its sprites among those in hand.
        case TRVK_EVENT_RETURN_SHOWN:
            ReturnShownCards(static_cast<int>(message.param1), static_cast<int>(message.param2));
            ReleasePlayQueue();
            return 1;
        // Arrives at the end of FlyScore's group with the winner and the points. The flying copies
        // are hidden first, then the trick is laid aside if cards remain in hand, and last the
        // digits start, whose end releases the queue.
        case TRVK_EVENT_TRICK_POINTS: {
            ShowTurnClock(false);
            HideFlyingCards();
            if (CountChairCards(-1, SPRITE_IN_HAND) > 0) CollectTrickCards();
            AddTrickPoints(static_cast<int>(message.param1), static_cast<int>(message.param2));
            return 1;
        }
        case TABLE_EVENT_SCORE_DIGITS_DONE: OnScoreDigitsDone(); return 1;
        case TRVK_EVENT_FORCED_THROW: OnForcedThrow(); return 1;
        case TRVK_EVENT_LAST_PLAY: OnLastPlay(); return 1;
        case TRVK_EVENT_POINT_LANDED: OnPointCardLanded(static_cast<int>(message.param1)); return 1;
        default: return 0;
    }
}

// Runs at the end of any score digits, not just a trick's. While cards remain, the clock and
// buttons that the trick's close had put away come back for the next turn; with none left the
// clock is hidden and set to 0.
void CTrvkTableView::OnScoreDigitsDone() {
    if (CountChairCards(-1, SPRITE_IN_HAND) > 0) {
        ShowTurnClock(true);
        ShowTurnButtons();
    } else {
        ShowTurnClock(false);
        if (clock_ != nullptr) clock_->SetValue(0);
    }
    // Only the trick's close waits for its digits; other digits release nothing.
    if (trickHoldsQueue_) {
        // The moment is reported before the release, as the release lets the next play start
        // changing the table.
        OnTrickMoment("trick");
        ReleasePlayQueue();
    }
}

// --- the own turn ---

void CTrvkTableView::NoteOwnTurn() {
    // The first own turn of a game is the one with the whole hand; a later
    // turn with fewer cards makes the next game's first turn new again.
    if (CountChairCards(OwnChair(), SPRITE_IN_HAND) < kHandCards) {
        ownTurnSeen_ = false;
        return;
    }
    // The buttons can be shown several times during one turn; this keeps the moment from being
    // reported again.
    if (ownTurnSeen_) return;
    ownTurnSeen_ = true;
    OnTrickMoment("own-turn");
}

// Acts on a plan worked out from replay, watching, turn, status and the reminder setting. The
// window flash is handled before the button test, so a plan may flash without offering a play
// button. The throw button is shown before the reminder.
void CTrvkTableView::ShowTrickTurnButtons() {
    CTrvkGameData* data = GameData();
    CTrvkApp* app = TrvkApp();
    if (data == nullptr || app == nullptr) return;
    const TrvkTurnPlan plan = PlanTrvkTurnButtons(app->IsReplayMode() != 0, IsLookOn(), data->GetCurrentChair() == OwnChair(),
                                                  data->GetStatus(), app->GetHaveRemindBtn() != 0);
    if (plan.flash) FlashMainWindow(app->GetMainWindow());
    if (plan.buttons != TrvkTurnButtons::Throw && plan.buttons != TrvkTurnButtons::ThrowAndRemind) return;
    NoteOwnTurn();
    ShowThrowButton();
    if (plan.buttons == TrvkTurnButtons::ThrowAndRemind) ShowRemindButton();
}

void CTrvkTableView::ShowThrowButton() {
    ButtonControl* button = buttons_.throwCards;
    if (button == nullptr || !IsOwnTurn()) return;
    // The button starts disabled and CheckSelection enables it if the cards already selected form
    // a legal play, so it cannot appear enabled with a state left from an earlier turn.
    button->SetEnabled(0);
    button->Show();
    button->Redraw();
    CheckSelection();
    PlacePlayButtons();
}

void CTrvkTableView::ShowRemindButton() {
    ButtonControl* button = buttons_.remind;
    // A leader gets no reminder button, although the setting may be on.
    if (button == nullptr || IsLeading() || !IsOwnTurn()) return;
    button->SetEnabled(1);
    button->Show();
    button->Redraw();
    PlacePlayButtons();
}

// Works out both places together from the bottom centre of the view, the board and card heights
// and the throw button's height. Whether room is kept for the reminder depends on the app's
// setting and not on the button being visible.
void CTrvkTableView::PlacePlayButtons() {
    CTrvkApp* app = TrvkApp();
    const bool remind = app != nullptr && app->GetHaveRemindBtn() != 0;
    const int height = buttons_.throwCards != nullptr ? buttons_.throwCards->GetHeight() : 0;
    // The leading :: is required: inside the class the plain name means this method, which hides
    // the free function of the same name.
    const PlayButtonPlaces places =
        ::PlacePlayButtons(geometry_.left + geometry_.width / 2, geometry_.top + geometry_.height,
                           GetIntSetting(kSettingBoardHeight), GetIntSetting(kSettingCardHeight), height,
                           IsLeading(), remind);
    if (buttons_.throwCards != nullptr) {
        buttons_.throwCards->MoveTo(places.throwX, places.y);
        buttons_.throwCards->Redraw();
    }
    if (buttons_.remind != nullptr) {
        buttons_.remind->MoveTo(places.remindX, places.y);
        buttons_.remind->Redraw();
    }
}

void CTrvkTableView::HidePlayButtons() {
    for (ButtonControl* button : {buttons_.throwCards, buttons_.remind}) {
        if (button == nullptr) continue;
        button->Hide();
        button->Redraw();
    }
}

// Sends the check to the phase the table is in. The bottom phase is tested first and wins if both
// bits are set; with neither bit the buttons are left as they are. The return value says only that
// there is game data, not that the selection is legal.
int CTrvkTableView::CheckSelection() {
    CTrvkGameData* data = GameData();
    if (data == nullptr) return 0;
    const uint32_t status = data->GetStatus();
    if ((status & TABLE_STATUS_BOTTOM) != 0) {
        CheckBankerTurn();
    } else if ((status & TABLE_STATUS_THROW) != 0) {
        CheckPlaySelection();
    }
    return 1;
}

// Decides whether the throw button may be pressed. A leader needs a selection the rules recognise
// as a play; a follower needs as many cards as the lead and a legal follow.
void CTrvkTableView::CheckPlaySelection() {
    CTrvkGameData* data = GameData();
    if (data == nullptr || !IsOwnTurn()) return;
    int hand[kHandCards], selection[kHandCards];
    const int handCount = OwnHandList(hand);
    const int n = OwnSelectionList(selection);
    // Disabled first, so each path below that returns or finds no legal play leaves the button
    // off.
    EnableButton(buttons_.throwCards, false);
    const TrvkTableInfo& table = data->GetTableRecord();
    CTrvkTable& rules = GetTrvkRules();
    const int suit = TrumpSuit(), rank = TrumpRank();
    if (IsLeading()) {
        // Leaving here on an empty selection also keeps an empty hand from counting as a whole
        // hand, since 0 selected would equal 0 held.
        if (n == 0) return;
        // A hand the server marked as one play may be led whole whatever its shape.
        const bool wholeHand = n == handCount && table.wholeHandFlags[std::clamp(OwnChair(), 0, kTrvkChairs - 1)] != 0;
        EnableButton(buttons_.throwCards, wholeHand || rules.GetThrowType(hand, selection, kHandCards, suit, rank) != 0);
        return;
    }
    // Slot 0 holds the lead because AnimateThrow files each play under its position in the trick.
    const PlayRecord& lead = table.plays[0];
    const int leadCount = CountValidCards(lead.cards, kPlayCards);
    // Legality is asked only when the counts match: against a lead of 4 cards, a selection of 3 or
    // 5 leaves the button disabled without calling the rules.
    if (n > 0 && n == leadCount) {
        const int key = rules.GetPlayKey(lead.cards, kHandCards, suit, rank);
        EnableButton(buttons_.throwCards,
                     rules.IsLegalFollow(hand, kHandCards, selection, n, key, n, lead.cards, suit, rank) != 0);
    }
    // Reached by followers whatever the selection, so the note keeps up as cards are picked and
    // put back.
    ShowFollowCountHint();
}

void CTrvkTableView::ClearFollowNote() {
    if (followNote_ != nullptr) {
        followNote_->Hide();
        followNote_->Redraw();
    }
    if (followDigits_ != nullptr) followDigits_->Hide();
}

// Shows how far the selection is from the lead's card count. The note and its digits are built on
// the first call and kept; if the canvas cannot be created the method leaves and the next call
// tries again.
void CTrvkTableView::ShowFollowCountHint() {
    if (!IsOwnTurn()) return;
    if (followNote_ == nullptr) {
        followNote_ = CreateCanvas(kNoteWidth, kNoteHeight, kNoteColourKey);
        if (followNote_ == nullptr) return;
        followNote_->SetAlwaysOnTop();
        followDigits_ = AddObject(std::make_unique<NumberDisplay>());
        if (followDigits_ != nullptr) {
            followDigits_->CreateDigits("digit_green", kNoteFontMode);
            // Each glyph is registered under its own character and drawn from an image named after
            // it, so 多 uses sz_bottom_多. These let SetText mix the words with the digits.
            for (const char* glyph : {"多", "缺", "张"}) {
                ImageRef image;
                const std::string name = std::string("sz_bottom_") + glyph;
                followDigits_->AddGlyph(glyph, *GetImage(&image, name.c_str(), 0));
            }
            followNote_->AttachChild(followDigits_, LINK_WIDGET_BODY);
        }
    }
    // followCount_ is the lead's card count, stored by AnimateThrow when the own turn comes. An
    // empty text means there is nothing to say, and the note is taken away.
    const std::string text = FollowCountText(followCount_, CountSelected());
    if (text.empty()) {
        ClearFollowNote();
        return;
    }
    ImageRef bury;
    GetImage(&bury, "btnSetBottom", 0);
    CTrvkApp* app = TrvkApp();
    const int remindShift = app != nullptr && app->GetHaveRemindBtn() != 0 ? 60 : 0;
    // The note sits right of the centre, clear of the button, and 60 further when the reminder is
    // in use. With left 0, width 1000, an image 100 wide and the reminder on, x is 500 + 50 + 50 +
    // 60 = 660.
    const int x = geometry_.left + geometry_.width / 2 + bury.width / 2 + 50 + remindShift;
    // Counted up from the bottom edge past the cards and the board: with top 0, height 800, image
    // height 40, cards 120 and board 100, y is 800 - 20 - 120 - 100 - 40 = 520.
    const int y = geometry_.top + geometry_.height - bury.height / 2 - GetIntSetting(kSettingCardHeight) -
                  GetIntSetting(kSettingBoardHeight) - 40;
    followNote_->Clear();
    followNote_->MoveTo(x, y);
    if (followDigits_ != nullptr) {
        followDigits_->SetText(text.c_str());
        // With the note's size of 100 by 40 this comes to x and y - 10. The offsets depend on
        // kNoteWidth and kNoteHeight, so changing the size moves the digits too.
        followDigits_->MoveTo(x - kNoteWidth / 2 + 50, y - kNoteHeight / 2 + 10);
        followDigits_->Show();
    }
    followNote_->Show();
    followNote_->Redraw();
}

// Selects the own cards of the led suit class when there are no more of them than the lead has
// cards. Against a lead of 4, holding 3 such cards selects all 3 and leaves one to choose; holding
// 5 selects none, as the choice is then the player's.
void CTrvkTableView::PreselectLeadSuit(const PlayRecord& lead) {
    const int first = FirstValidCard(lead.cards, kPlayCards);
    if (first < 0) return;
    CTrvkTable& rules = GetTrvkRules();
    const int suit = TrumpSuit(), rank = TrumpRank();
    // The class comes from the rule object with the current trump, not from the card's printed
    // suit, so the led card and the hand cards are compared on the same terms.
    const int led = rules.SuitClassOfCard(first, suit, rank);
    std::vector<CardSpriteState*> same;
    for (CardSpriteState* card : Cards()) {
        if (IsOwnHandCard(*card, OwnChair()) && card->HasCard() && rules.SuitClassOfCard(card->code, suit, rank) == led) {
            same.push_back(card);
        }
    }
    if (same.empty() || static_cast<int>(same.size()) > CountValidCards(lead.cards, kPlayCards)) return;
    for (CardSpriteState* card : same) card->selected = 1;
    RedrawCards();
    PlaySound("Snd_hit", 0, nullptr);
}

// --- sending ---

int CTrvkTableView::SendThrowRequest(ThrowMessage& record, int32_t* forced) {
    // Without an app the result is the ordinary send failure. Only the result and the forced cards
    // reach the caller; the local text goes no further.
    CTrvkApp* app = TrvkApp();
    if (app == nullptr) return kThrowSendFailed;
    std::string text;
    return app->Connection().SendThrowChecked(text, record, forced);
}

// Builds and sends one play and returns the result for the caller to report. Success hides the
// buttons, which also keeps OnPlayOvertime from sending again. A refused mixed throw for which
// cards are named starts a delayed second send of those cards.
int CTrvkTableView::SendThrow(const int* cards, int count) {
    if (cards == nullptr || count <= 0) return kThrowSendFailed;
    ThrowMessage record;
    std::memset(&record, 0, sizeof record);
    if (!FillThrowPlay(record, cards, std::min(count, kPlayCards), TrumpSuit(), TrumpRank())) return kThrowSendFailed;
    int32_t forced[kHandCards];
    // Filled with invalid codes beforehand, so that counting the valid ones afterwards tells
    // whether any forced cards were given.
    FillInvalidCards(forced, kHandCards);
    const int result = SendThrowRequest(record, forced);
    if (result == kSendOk) {
        HidePlayButtons();
        return result;
    }
    if (result != kMixedThrowRefused || CountValidCards(forced, kHandCards) == 0) return result;
    PlaySound("Snd_failed", 0, nullptr);
    // The forced cards are answered once: a refusal of them, or one that
    // comes while they wait, is only reported.
    if (sendingForced_ || forcedActionId_ != 0) return result;
    // Copied to a member because the local array is gone by the time the delayed event runs
    // OnForcedThrow.
    std::copy_n(forced, kHandCards, forcedCards_);
    const EngineMessage later(GetId(), TRVK_EVENT_FORCED_THROW);
    forcedActionId_ = DelayAction(kTrvkForcedThrowDelayMs, &later);
    return result;
}

void CTrvkTableView::OnForcedThrow() {
    // Zero means no forced throw is waiting. It is cleared before the turn check, so that a turn
    // that has passed meanwhile does not block the forced throw of a later one.
    forcedActionId_ = 0;
    if (!IsOwnTurn()) return;
    DeselectAllCards();
    SetCardsSelected(forcedCards_, kHandCards);
    RedrawCards();
    int cards[kHandCards];
    // What is sent is the selection read back from the hand, so a forced code with no matching
    // card there is not sent.
    const int n = OwnSelectionList(cards);
    // The waiting id is already 0 here, so this flag alone stops SendThrow from scheduling another
    // forced throw when this one is refused too, which could repeat without end.
    sendingForced_ = true;
    const int result = SendThrow(cards, n);
    sendingForced_ = false;
    if (const std::optional<std::string> notice = ThrowFailureText(result)) AddChatText(notice->c_str());
}

// Plays out the whole remaining hand when AnimateThrow has found that the own play ends the last
// trick. If the turn has gone by the time the delay is over, for instance because the player threw
// by hand, nothing is sent.
void CTrvkTableView::OnLastPlay() {
    lastPlayActionId_ = 0;
    if (!IsOwnTurn()) return;
    for (CardSpriteState* card : Cards()) {
        if (IsOwnHandCard(*card, OwnChair())) card->selected = 1;
    }
    RedrawCards();
    ShowTurnButtons();
    int cards[kHandCards];
    const int n = OwnHandList(cards);
    if (const std::optional<std::string> notice = ThrowFailureText(SendThrow(cards, n))) AddChatText(notice->c_str());
}

// --- a refused throw shown to the table ---

void CTrvkTableView::OnThrowRefused(const ThrowMessage& record) {
    // Lays the refused cards out on the table, then starts the delay after which ReturnShownCards
    // puts them back. The table record is left alone, since the throw does not count as a play.
    const int chair = record.chair;
    const int n = record.play.count;
    // With no chair there is no display and no return event, so the queue must be released here or
    // it would stay held.
    if (chair < 0 || chair >= kTrvkChairs) {
        ReleasePlayQueue();
        return;
    }
    const int suit = TrumpSuit(), rank = TrumpRank();
    CTrvkTable& rules = GetTrvkRules();
    int cards[kPlayCards], keys[kPlayCards];
    std::copy_n(record.play.cards, kPlayCards, cards);
    int counts[kKindCount] = {};
    CountCardKinds(cards, n, counts, kKindCount);
    const bool fiveTenKing = rules.IsFiveTenKing(counts, suit, rank) != 0;
    for (int i = 0; i < n; ++i) {
        keys[i] = GetCardDisplayKey(&cards[i], &rank, &suit);
        const int value = GetCardValue(cards[i]);
        // Values: 4 the five, 9 the ten, 12 the king.
        if (fiveTenKing && GetCardSuit(cards[i]) < 4 && (value == 4 || value == 9 || value == 12)) {
            // The fixed key replaces one that can depend on suit and trump: two fives of different
            // suits both get 200, a ten gets 201 and a king 202, so equal ranks stay together.
            keys[i] = kFiveTenKingKeys[value == 4 ? 0 : value == 9 ? 1 : 2];
        }
    }
    SortCardsByKeyDesc(cards, keys, n);
    for (int i = 0; i < n; ++i) {
        if (cards[i] < 0) continue;
        CTrvkCardSprite* sprite = SpriteOf(FindChairSprite(chair, cards[i]));
        // Only a card still in the hand is turned over; one already on the table keeps its place.
        if (sprite == nullptr || sprite->TrvkFields().state != SPRITE_IN_HAND) continue;
        TrvkCardState& f = sprite->TrvkFields();
        // The code is written even though the card was found by it, because another chair's hand
        // sprites can lack one: ReturnShownCards resets them without putting the code back.
        f.code = cards[i];
        f.seat = ChairToSeat(chair);
        f.ownerChair = chair;
        f.rowCount = n;
        f.index = i;
        f.state = SPRITE_SHOWN;
        f.faceUp = 1;
        f.selected = 0;
        f.inFlight = 0;
        sprite->Refresh();
    }
    PlaceHandCards(chair);
    if (chair == OwnChair()) ArrangeHand(0);
    // Chair and count travel as unsigned parameters and are cast back in OnTrickEvent. The count
    // is kept from going negative because ReturnShownCards ignores a negative one.
    const EngineMessage back(GetId(), TRVK_EVENT_RETURN_SHOWN, static_cast<uintptr_t>(chair),
                             static_cast<uintptr_t>(std::max(n, 0)));
    BeginGroup();
    SoundAction("Snd_failed", 0, nullptr);
    DelayAction(kTrvkRefusedShowMs, &back);
    EndGroup();
}

// Puts all shown cards of the chair back in its hand; count is tested for its sign but does not
// limit how many return.
void CTrvkTableView::ReturnShownCards(int chair, int count) {
    if (chair < 0 || chair >= kTrvkChairs || count < 0) return;
    // The own hand stays readable for the player, and for a watcher only if the chair is marked.
    // Otherwise the cards go back without code or face.
    const bool keepCodes = chair == OwnChair() && (!IsLookOn() || IsChairMarked(chair) != 0);
    for (CTrvkCardSprite* sprite : cards_) {
        if (sprite == nullptr) continue;
        TrvkCardState& f = sprite->TrvkFields();
        if (f.state != SPRITE_SHOWN || f.ownerChair != chair) continue;
        // Saved before Reset clears the record, so that it can be restored for a readable hand.
        const int code = f.code;
        f.Reset();
        if (keepCodes) {
            f.code = code;
            f.faceUp = 1;
        }
        f.seat = ChairToSeat(chair);
        f.ownerChair = chair;
        f.state = SPRITE_IN_HAND;
        f.inFlight = 0;
        sprite->Refresh();
    }
    PlaceHandCards(chair);
    // The returned cards take their places in the hand's order again.
    if (keepCodes) ArrangeHandBySuit(FindTrumpCard(TrumpSuit(), TrumpRank()));
}

// --- a play shown to the table ---

void CTrvkTableView::ResetShownCards() {
    // Frees the cards on the table for use again. Those laid aside as the last trick have another
    // state and are not touched.
    for (CTrvkCardSprite* sprite : cards_) {
        if (sprite == nullptr || sprite->TrvkFields().state != SPRITE_SHOWN) continue;
        sprite->TrvkFields().state = SPRITE_FREE;
        sprite->Refresh();
    }
}

// The record is ignored: every play makes the same sound.
void CTrvkTableView::PlayThrowSoundEx(const ThrowMessage& /*record*/) { PlaySound("Snd_Throw", 0, nullptr); }

// Takes a delivered play into the table record, moves its cards from hand to table and prepares
// the next turn. It returns true when the queue must stay held for the trick's points. The record
// is updated before the sprites because the button and hint methods called later read it.
bool CTrvkTableView::AnimateThrow(ThrowMessage& record) {
    CTrvkGameData* data = GameData();
    if (data == nullptr) return false;
    TrvkTableInfo& table = data->GetTableRecord();
    const int suit = TrumpSuit(), rank = TrumpRank();
    CTrvkTable& rules = GetTrvkRules();
    PlayRecord& play = record.play;
    const int n = play.count;
    int keys[kPlayCards];
    for (int i = 0; i < n; ++i) keys[i] = GetCardDisplayKey(&play.cards[i], &rank, &suit);
    // Sorted in place, so the stored play and the sprites' indices share one order;
    // CollectTrickCards later relies on it when it rebuilds the row.
    SortCardsByKeyDesc(play.cards, keys, n);

    // A record with a bad position is refused whole, before it clears the lead.
    const int players = App() != nullptr ? std::clamp(App()->GetChairCount(), 0, kTrvkChairs) : kTrvkChairs;
    const int p = record.playIndex;
    if (p < 0 || p >= players || record.chair < 0 || record.chair >= kTrvkChairs) {
        char text[64];
        std::snprintf(text, sizeof text, "错误的出牌序位 throwcnt=%d\r\n", p);
        AddChatText(text);
        return false;
    }
    // Comes after the position check, so a rejected record does not reach the card counter.
    FeedCardCounterPlay(record.chair, play.cards, n);
    // Clearing the lead mark makes IsLeading true for the next turn, although playsInTrick is set
    // to the full count below.
    if (record.trickClosed != 0) {
        table.trickChairs[0] = -1;
        table.leadKey = -1;
    }
    // The first play of a trick clears the previous one: its shown cards are freed and the point
    // totals emptied. This must precede the card loop, which calls AddCaughtPoints for the new
    // cards.
    if (p == 0) {
        table.leadKey = rules.GetPlayKey(play.cards, kPlayCards, suit, rank);
        ResetShownCards();
        table.trickPoints = 0;
        table.trickPointCount = 0;
        FillInvalidCards(table.trickPointCards, kPointCards);
        if (turnScore_ != nullptr) {
            turnScore_->SetValue(0);
            turnScore_->Hide();
            turnScore_->Redraw();
        }
    }
    // A completing play's lead mark stays cleared: the next play leads.
    if (!(p == 0 && record.trickClosed != 0)) table.trickChairs[p] = record.chair;
    PlayRecord& slot = table.plays[p];
    slot.type = play.type;
    slot.kind = play.kind;
    slot.key = play.key;
    slot.count = n;
    // The slot is emptied before the copy, so codes of a longer play from an earlier trick do not
    // remain and the lead's valid cards can be counted.
    FillInvalidCards(slot.cards, kPlayCards);
    std::copy_n(play.cards, n, slot.cards);
    table.playsInTrick = p + 1;

    HidePlayButtons();
    PlayThrowSoundEx(record);
    const bool animated = IsAnimatedPlay(play.type, n);
    struct Flight {
        CTrvkCardSprite* sprite;
        int fromX, fromY;
        int order;
    };
    std::vector<Flight> flights;
    for (int i = 0; i < n; ++i) {
        const int code = play.cards[i];
        if (code < 0) continue;
        // Points are counted for each valid code before the sprite is looked up, so a card with no
        // sprite in hand still counts.
        AddCaughtPoints(code);
        CardSpriteState* found = FindChairSprite(record.chair, code);
        CTrvkCardSprite* sprite = found != nullptr && found->state == SPRITE_IN_HAND ? SpriteOf(found) : nullptr;
        if (sprite == nullptr) continue;
        TrvkCardState& f = sprite->TrvkFields();
        if (animated) {
            // The start is recorded here because the Refresh below already moves the sprite to its
            // place on the table.
            flights.push_back({sprite, static_cast<int>(sprite->GetX()), static_cast<int>(sprite->GetY()), i});
        }
        f.code = code;
        f.seat = ChairToSeat(record.chair);
        f.ownerChair = record.chair;
        f.rowCount = n;
        f.index = i;
        f.state = SPRITE_SHOWN;
        f.faceUp = 1;
        f.selected = 0;
        f.inFlight = animated ? 1 : 0;
        sprite->Refresh();
    }
    PlaceHandCards(record.chair);
    if (record.chair == OwnChair()) ArrangeHandBySuit(FindTrumpCard(suit, rank));
    // A shown card's refresh puts it at its place at once; the flights start
    // from the hand after the redraws above, one interval apart.
    const uint32_t step = GetMinActionInterval();
    // For a card 401 pixels away the speed is floor(400 / 4) = 100: four steps cover 400 and the
    // fifth covers the last pixel. Under 5 pixels the division gives less than 1, so the lower
    // limit of 1 keeps the card moving.
    for (const Flight& flight : flights) {
        const TrvkCardState& f = flight.sprite->TrvkFields();
        flight.sprite->MoveTo(flight.fromX, flight.fromY);
        flight.sprite->Redraw();
        // A whole quarter of the distance a step, kept short of it so that the
        // last pixels take a fifth step: the first step is taken at once, so
        // every card lands 4 intervals after its start.
        const double speed = std::max(1.0, std::floor((CardDistance(flight.fromX, flight.fromY, f.x, f.y) - 1.0) / 4.0));
        const EngineMessage landed(flight.sprite->GetId(), CARD_EVENT_FLIGHT_END);
        BeginGroup();
        // Card 0 starts at once and card 3 after three intervals. NextGroup puts the move behind
        // the delay; the order is the card's place in the play, so a skipped card leaves its gap
        // in the timing.
        if (flight.order > 0) {
            DelayAction(static_cast<uint32_t>(flight.order) * step, nullptr);
            NextGroup();
        }
        MoveAction(flight.sprite, f.x, f.y, speed, 0.0, speed, &landed);
        EndGroup();
    }

    // In a closed trick this chair is also the winner, and is passed to FlyScore as such.
    const int next = record.nextChair;
    if (record.trickClosed != 0) {
        ShowTurnClock(false);
        MoveClockToChair(next, record.clockSeconds);
        // The closed trick is copied because the next lead starts overwriting table.plays, while
        // the points and the laid-aside cards are still taken from it.
        std::copy_n(table.plays, kTrvkChairs, lastTrick_);
        // With cards left, the points are shown and the queue stays held. After the last trick
        // there is nothing to wait for, so the moment is reported here and the queue is released
        // at once.
        if (CountChairCards(OwnChair(), SPRITE_IN_HAND) > 0) {
            FlyScore(next, record.points);
            return true;
        }
        OnTrickMoment("trick");
        return false;
    }
    ShowTurnClock(true);
    MoveClockToChair(next, record.clockSeconds);
    if (next != OwnChair() || IsLookOn()) {
        ShowTurnButtons();
        return false;
    }
    if (CountChairCards(OwnChair(), SPRITE_IN_HAND) == 0) return false;
    // The next chair has no cards left only if it has already played to this final trick, which
    // makes the own play the one that closes it.
    if (CountChairCards(NextChair(OwnChair()), SPRITE_IN_HAND) == 0) {
        // The own play closes the last trick: it plays itself a moment later,
        // with the clock still ticking.
        CancelAction(lastPlayActionId_);
        const EngineMessage last(GetId(), TRVK_EVENT_LAST_PLAY);
        lastPlayActionId_ = DelayAction(kTrvkLastPlayDelayMs, &last);
        return false;
    }
    // From here the own chair is a follower, as a closed trick has returned above. The count must
    // be set before the hint is drawn, since ShowFollowCountHint reads it.
    followCount_ = CountValidCards(table.plays[0].cards, kPlayCards);
    ShowFollowCountHint();
    PreselectLeadSuit(table.plays[0]);
    ShowTurnButtons();
    return false;
}

// --- the trick's points ---

void CTrvkTableView::FlyScore(int winner, int points) {
    // Queues the display of a closed trick's points. Every path ends with the counted event, which
    // adds the points and starts the digits; without it the play queue would stay held.
    CTrvkGameData* data = GameData();
    const EngineMessage counted(GetId(), TRVK_EVENT_TRICK_POINTS, static_cast<uintptr_t>(winner),
                                static_cast<uintptr_t>(points));
    BeginGroup();
    // A trick without points gets only a short pause before the count.
    if (points < 1 || data == nullptr) {
        DelayAction(kTrvkBankerSidePauseMs, nullptr);
    } else {
        for (const PlayRecord& play : lastTrick_) {
            for (int i = 0; i < std::clamp(play.count, 0, kPlayCards); ++i) {
                if (play.cards[i] >= 0 && GetCardPoints(play.cards[i]) > 0) AddPlayedCard(winner, play.cards[i]);
            }
        }
        SortPlayedCards(winner);
        RedrawCards();
        ITrvkScoreSlots* slots = ScoreSlots();
        // Cards fly to the score slots only when the winner is not on the banker's side; a
        // banker-side win, or missing slots, gets the pause instead.
        if (GetTrvkRules().IsPartner(winner, data->GetBankerChair()) != 0 || slots == nullptr) {
            DelayAction(kTrvkBankerSidePauseMs, nullptr);
        } else {
            HideFlyingCards();
            struct Flight {
                CTrvkCardSprite* sprite;
                CardSpriteState* source;
                CardPoint target;
            };
            std::vector<Flight> flights;
            for (const PlayRecord& play : lastTrick_) {
                for (int i = 0; i < std::clamp(play.count, 0, kPlayCards); ++i) {
                    const int code = play.cards[i];
                    // The pool limits the flights: shown_ is indexed by their number, so point
                    // cards beyond its size do not fly. They are still counted, as the points come
                    // from the message.
                    if (code < 0 || GetCardPoints(code) <= 0 || flights.size() >= kTrvkPoolSprites) continue;
                    CardPoint target;
                    CardSpriteState* source = FindSprite(code);
                    CTrvkCardSprite* sprite = shown_[flights.size()];
                    // A skipped card does not use up a pool sprite, because the index grows only
                    // when a flight is added. This keeps flight k on shown_[k].
                    if (source == nullptr || sprite == nullptr || slots->GetScoreSlotPosition(code, &target) == 0) {
                        continue;
                    }
                    TrvkCardState& f = sprite->TrvkFields();
                    f.code = code;
                    // The copy takes over the source's place in the row, so after its refresh it
                    // lies over the card it stands for and the flight seems to start there.
                    f.index = source->index;
                    f.rowCount = source->rowCount;
                    f.ownerChair = source->ownerChair;
                    f.seat = source->seat;
                    f.state = SPRITE_SHOWN;
                    f.faceUp = 1;
                    f.inFlight = 0;
                    sprite->Refresh();
                    flights.push_back({sprite, source, target});
                }
            }
            DelayAction(kTrvkFlyStartMs, nullptr);
            // The moves belong to the group after the pause, so they start together once it is
            // over.
            NextGroup();
            for (size_t k = 0; k < flights.size(); ++k) {
                const Flight& flight = flights[k];
                if (flight.source->state != SPRITE_SHOWN) continue;
                flight.sprite->TrvkFields().inFlight = 1;
                CancelObjectActions(flight.sprite->GetId());
                // k serves as the index into shown_ when OnPointCardLanded receives the event.
                const EngineMessage landed(GetId(), TRVK_EVENT_POINT_LANDED, k);
                SoundAction("Snd_flyscore", 0, nullptr);
                MoveAction(flight.sprite, flight.target.x, flight.target.y, kTrvkFlySpeed, 0.0, kTrvkFlySpeed, &landed);
            }
        }
    }
    // The count is placed in a group of its own so that it follows the pause or the flights queued
    // before it.
    NextGroup();
    DelayAction(GetMinActionInterval(), &counted);
    EndGroup();
}

// Replaces the landed copy by the card in the score bar. The code is still there after hiding,
// because only the state and the flight flag are changed.
void CTrvkTableView::OnPointCardLanded(int flyIndex) {
    if (flyIndex < 0 || flyIndex >= kTrvkPoolSprites || shown_[flyIndex] == nullptr) return;
    CTrvkCardSprite* sprite = shown_[flyIndex];
    TrvkCardState& f = sprite->TrvkFields();
    f.inFlight = 0;
    f.state = SPRITE_HIDDEN;
    sprite->Refresh();
    if (ITrvkScoreSlots* slots = ScoreSlots(); slots != nullptr && f.HasCard()) slots->ShowScoreCard(f.code);
}

// Used before new flights and again before the points are counted, so a copy that did not fly or
// land does not stay on the table.
void CTrvkTableView::HideFlyingCards() {
    for (CTrvkCardSprite* sprite : shown_) {
        if (sprite == nullptr) continue;
        sprite->TrvkFields().state = SPRITE_HIDDEN;
        sprite->TrvkFields().inFlight = 0;
        sprite->Refresh();
    }
}

// Lays the closed trick aside as the last trick. The older one must be freed first, as both use
// the same state and could not be told apart afterwards.
void CTrvkTableView::CollectTrickCards() {
    for (CTrvkCardSprite* sprite : cards_) {
        if (sprite == nullptr || sprite->TrvkFields().state != SPRITE_LAST_TRICK) continue;
        sprite->TrvkFields().state = SPRITE_FREE;
        sprite->Refresh();
    }
    for (const PlayRecord& play : lastTrick_) {
        const int n = std::clamp(play.count, 0, kPlayCards);
        for (int i = 0; i < n; ++i) {
            for (CTrvkCardSprite* sprite : cards_) {
                if (sprite == nullptr) continue;
                TrvkCardState& f = sprite->TrvkFields();
                if (f.state != SPRITE_SHOWN || f.code != play.cards[i] || play.cards[i] < 0) continue;
                // Changing the state also marks the sprite as used: when two equal cards were
                // played, the second finds this one no longer shown and takes the other sprite.
                f.state = SPRITE_LAST_TRICK;
                f.index = i;
                f.rowCount = n;
                f.markFlag = 0;
                f.reviewLit = 0;
                sprite->Refresh();
                break;
            }
        }
    }
}

// Adds the points to the table record and to the winner's board, which keep separate totals. The
// digits are started even if the chair or the data is invalid, because their end is what releases
// the queue.
void CTrvkTableView::AddTrickPoints(int chair, int points) {
    CTrvkGameData* data = GameData();
    if (data != nullptr && chair >= 0 && chair < kTrvkChairs) {
        data->GetTableRecord().chairBlocks[chair].points += points;
        if (CTrvkPlayerBoard* board = Board(ChairToSeat(chair))) board->AddPoints(points);
    }
    if (turnScore_ != nullptr) {
        turnScore_->SetValue(0);
        turnScore_->Hide();
        turnScore_->Redraw();
    }
    ShowScoreDigits(ChairToSeat(chair), points);
}

void CTrvkTableView::GetEffectPosition(int seat, int& x, int& y) {
    EffectLayout layout;
    layout.width = geometry_.width;
    layout.height = geometry_.height;
    layout.players = App() != nullptr ? App()->GetChairCount() : kTrvkChairs;
    layout.boardHeight = GetIntSetting(kSettingBoardHeight);
    layout.cardHeight = GetIntSetting(kSettingCardHeight);
    // Three players need an extra side offset. With a card back 96 high, a board of 60 and a label
    // 80 wide it is 96 + 60 + 40 + 40 + 10 = 246.
    if (layout.players == 3) {
        ImageRef back, label;
        GetImage(&back, geometry_.width > 1400 ? "牌背面71x96" : "牌背面50x68", 0);
        GetImage(&label, "文字—叫分", 0);
        layout.sideOffset = back.height + smallBoardHeight_ + 40 + label.width / 2 + 10;
    }
    const CardPoint point = GetEffectPoint(layout, seat);
    x = geometry_.left + point.x;
    y = geometry_.top + point.y;
}

// --- hint and the clock's end ---

int CTrvkTableView::GetHandEndPosition() {
    CardSpriteState* last = nullptr;
    for (CardSpriteState* card : Cards()) {
        if (IsOwnHandCard(*card, OwnChair()) && (last == nullptr || card->index > last->index)) last = card;
    }
    if (last == nullptr) return 0;
    last->selected = 1;
    return 1;
}

// Asks the rules for a legal follow and selects it. It returns 0 and selects nothing if there is
// no data or no suggestion. It does not clear an earlier selection, so both callers deselect
// first.
int CTrvkTableView::SuggestPlay() {
    CTrvkGameData* data = GameData();
    if (data == nullptr) return 0;
    const TrvkTableInfo& table = data->GetTableRecord();
    int hand[kHandCards], hint[kHandCards];
    OwnHandList(hand);
    FillInvalidCards(hint, kHandCards);
    const PlayRecord& lead = table.plays[0];
    const int n = CountValidCards(lead.cards, kPlayCards);
    const int suit = TrumpSuit(), rank = TrumpRank();
    CTrvkTable& rules = GetTrvkRules();
    const int key = rules.GetPlayKey(lead.cards, kHandCards, suit, rank);
    if (rules.SuggestFollow(hand, kHandCards, hint, key, n, lead.cards, suit, rank) == 0) return 0;
    SetCardsSelected(hint, kHandCards);
    return 1;
}

void CTrvkTableView::OnRemindButton() {
    CTrvkApp* app = TrvkApp();
    ButtonControl* button = buttons_.remind;
    if (app == nullptr || app->GetHaveRemindBtn() == 0 || IsLookOn() || button == nullptr || !button->IsShown() ||
        !button->IsInputEnabled()) {
        return;
    }
    DeselectAllCards();
    if (IsLeading()) {
        GetHandEndPosition();
    } else {
        SuggestPlay();
    }
    RedrawCards();
    // Needed after the selection was changed by code, so that the throw button matches the
    // suggested cards.
    CheckSelection();
}

// Plays for the player when the clock runs out, then turns automatic play on. A hidden throw
// button means the play was already sent or is not due, so nothing is done.
void CTrvkTableView::OnPlayOvertime() {
    ButtonControl* button = buttons_.throwCards;
    if (!IsOwnTurn() || button == nullptr || !button->IsShown()) return;
    DeselectAllCards();
    if (IsLeading()) {
        CTrvkTable& rules = GetTrvkRules();
        const int code = PickOvertimeLead(Cards(), OwnChair(), [&rules](int c) { return rules.GetCardDisplayOrder(c); });
        // A negative code means no card was found to lead, and the selection stays empty.
        if (code >= 0) SetCardsSelected(&code, 1);
    } else {
        SuggestPlay();
    }
    RedrawCards();
    // Must come before OnThrowButton, so that the button's state belongs to the new selection and
    // not to the one just cleared.
    CheckSelection();
    OnThrowButton();
    // The call is a toggle, so the test is needed: without it automatic play that is already on
    // would be switched off.
    if (IsAutoPlay() == 0) ToggleAutoPlay();
}
