// Table notices and the card-view exchange: a look-on user asks the player
// he watches to show his hand; the player answers in a question box; the
// answer is printed on both sides and, when allowed, the server sends the
// hand, which lies face up on the watched chair for the look-on user only.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cardgame/CardConnection.h"
#include "cardgame/ui/CardSprite.h"
#include "cardgame/ui/PlayerBoard.h"
#include "cardgame/ui/CardTableView.h"
#include "engine/EngineMessage.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/NumberDisplay.h"
#include "frame/GameApp.h"
#include "frame/GameState.h"
#include "frame/LobbyRecords.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/PlayerPanels.h"
#include "frame/ui/SystemRequestBoxes.h"

namespace {

constexpr uint32_t kStartedColour = 8421504;
constexpr uint32_t kCardViewColour = 2906200;
// Milliseconds, so a look-on user can ask again after 15 seconds.
constexpr uint32_t kAskAgainMs = 15000;
constexpr double kQuestionBoxZ = 90000;
constexpr int kSmallPicture = 1;  // "32x32.png"
constexpr int32_t kPlayerBackSubId = 19840324;
constexpr int32_t kAutoPlayOnSubId = 19840329;
constexpr int32_t kAutoPlayOffSubId = 19840330;
constexpr int32_t kShowCardsSubId = 19840341;
constexpr uint32_t kNoticeColourSetting = 50014;
// The shown hand: a first word, the chair, the count, then the codes.
constexpr size_t kShownChairOffset = 4;
constexpr size_t kShownCountOffset = 8;
// Code i lies at 12 + 4 * i, so the third code starts at byte 20.
constexpr size_t kShownCodesOffset = 12;

// The format with its %d and %s filled, however long the names.
template <typename... Args>
std::string Printf(const char* format, Args... args) {
    // The first call writes nothing and returns the length; the second fills a buffer of that
    // length plus the terminating zero, which the last resize cuts off. The arguments go through C
    // varargs, so strings must be passed as char pointers, not as std::string.
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0) return {};
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<size_t>(n));
    return text;
}

// Copies with memcpy because a word in the body need not be aligned. A null body or one too short
// gives 0, which a caller cannot tell from a real 0 and must rule out by length where that
// matters.
int32_t WordAt(const uint8_t* body, size_t length, size_t offset) {
    int32_t word = 0;
    if (body != nullptr && length >= offset + sizeof word) std::memcpy(&word, body + offset, sizeof word);
    return word;
}

}  // namespace

void CCardTableView::OnPlayerStarted(int chair) {
    CGameApp* app = App();
    // A match table prints no such line, and neither does the user's own chair.
    if (app == nullptr || app->IsMatch() != 0 || chair == OwnChair()) return;
    AddChatText(Printf("<c=%d> %s 已经开始\r\n", static_cast<int>(kStartedColour), app->GetChairUserTitle(chair).c_str())
                    .c_str());
}

void CCardTableView::OnGameDataA(int32_t subId, const uint8_t* payload, size_t length) {
    // WordAt would turn a shorter payload into chair 0, so it is refused first.
    if (length < sizeof(int32_t)) return;
    const int chair = WordAt(payload, length, 0);
    switch (subId) {
        case kAutoPlayOnSubId: ShowAutoPlayOn(chair); return;
        case kAutoPlayOffSubId: ShowAutoPlayOff(chair); return;
        case kPlayerBackSubId: break;
        default: return;
    }
    CPlayerBoard* board = GetChairBoard(chair);
    CGameApp* app = App();
    // A player whose board shows no offline mark never left.
    if (board == nullptr || app == nullptr || board->GetOfflineFlag() == 0) return;
    AddChatText(Printf(" <z=vm系统通知> <c=%d>%s重新回到了游戏!\r\n", static_cast<int>(GetIntSetting(kNoticeColourSetting)),
                       app->GetChairUserName(chair).c_str())
                    .c_str());
    board->ShowOffline(0);
    if (clock_ == nullptr) return;
    clock_->Show();
    IGameState* state = app->GetGameState();
    // The clock gets a new value only when the returning player is the one to move. The first four
    // bytes of his chair block are read as the seconds; without a block the clock keeps the value
    // it had.
    if (state != nullptr && state->GetCurrentChair() == chair) {
        if (const void* block = GetChairBlock(chair)) {
            int32_t seconds = 0;
            std::memcpy(&seconds, block, sizeof seconds);
            clock_->SetValue(seconds);
        }
    }
    clock_->Redraw();
}

void CCardTableView::OnGameDataB(int32_t subId, const uint8_t* payload, size_t length) {
    if (subId == kShowCardsSubId) OnCardsShown(payload, length);
}

int CCardTableView::SendCardViewAsk() {
    // The cast gives null for a missing connection and for one of another kind, and both are
    // reported as a failed send.
    auto* connection = App() != nullptr ? dynamic_cast<CCardConnection*>(App()->GetConnection()) : nullptr;
    return connection != nullptr ? connection->AskCardView() : RC_SEND_FAILED;
}

bool CCardTableView::SendCardViewAnswer(int askingUserId, int allow) {
    CGameConnection* connection = App() != nullptr ? App()->GetConnection() : nullptr;
    return connection != nullptr && connection->AnswerCardView(askingUserId, allow);
}

void CCardTableView::OnAskCardViewButton() {
    CGameApp* app = App();
    // Asking makes sense for a look-on user alone; rooms with random seats refuse it, and the next
    // test also requires a running game.
    if (app == nullptr || app->IsLookOn() == 0 || app->IsRandomSeatRoom()) return;
    IGameState* state = app->GetGameState();
    if (state == nullptr || !state->IsRunning()) return;
    (void)SendCardViewAsk();
    PlaySound("SndHitButton", 1, nullptr);
    // Whatever the answer, the button comes back after the wait; a press
    // before that is refused by the disabled button itself.
    if (ButtonControl* button = buttons_.askCardView) {
        button->SetEnabled(0);
        // An enable still pending from an earlier press would end this wait too soon, so the
        // button's actions are cancelled before the new delay is queued.
        CancelObjectActions(button->GetId());
        // Addressed to the button itself, so it is enabled again without a handler in this view.
        const EngineMessage enable(button->GetId(), EVT_ENABLED);
        (void)DelayAction(kAskAgainMs, &enable);
        button->Redraw();
    }
    AddChatText(Printf(" <c=%d>请求%s给我看牌\r\n", static_cast<int>(kCardViewColour),
                       app->GetChairUserTitle(OwnChair()).c_str())
                    .c_str());
}

void CCardTableView::OnCardViewAsked(int askingUserId) {
    CGameApp* app = App();
    const UserRecord* asker = app != nullptr ? app->FindUser(askingUserId) : nullptr;
    // An asker who is not among the known users gets no box, since its name and picture come from
    // his record.
    if (asker == nullptr) return;
    CGameFrame* frame = app->GetGameFrame();
    // The frame shows it as its popup; a table without the frame (the lab)
    // keeps it among its own objects.
    PanelObject& owner = frame != nullptr ? static_cast<PanelObject&>(*frame) : static_cast<PanelObject&>(*this);
    // The owner takes the box over through the unique_ptr; the pointer kept here is for setting it
    // up and showing it.
    auto* box = owner.AddObject(std::make_unique<CViewCardsRequestBox>());
    if (box == nullptr) return;
    box->SetName("ViewCardsRequestBox");
    const std::string picture = GetAvatarPath(asker->character, kSmallPicture);
    // Both buttons send the same event to this view, with the asker's id first and 1 or 0 second,
    // the two values AnswerCardViewRequest takes.
    const EngineMessage allow(GetId(), TABLE_EVENT_CARD_VIEW_ANSWER, static_cast<uintptr_t>(askingUserId), 1);
    const EngineMessage refuse(GetId(), TABLE_EVENT_CARD_VIEW_ANSWER, static_cast<uintptr_t>(askingUserId), 0);
    box->SetupRequest(app->GetUserName(askingUserId).c_str(), picture.empty() ? nullptr : picture.c_str(), &allow,
                      &refuse);
    // Named so that a scripted test can press them.
    if (ButtonControl* ok = box->GetOkButton()) ok->SetName("ViewCardsAllow");
    if (ButtonControl* cancel = box->GetCancelButton()) cancel->SetName("ViewCardsRefuse");
    box->SetDraggable(1);
    box->SetZ(kQuestionBoxZ);
    box->Redraw();
    PlaySound("SndHi", 1, nullptr);
    if (frame != nullptr) {
        frame->ShowPopupBox(box);
    } else {
        box->Show();
        box->Redraw();
    }
}

void CCardTableView::AnswerCardViewRequest(int askingUserId, int allow) {
    CGameApp* app = App();
    if (app == nullptr) return;
    (void)SendCardViewAnswer(askingUserId, allow);
    // The player's own line does not wait for the server: a record with his own seat is filled in
    // and handed to OnCardViewAnswer, as if it had been received. When he is not a look-on user
    // himself, that call prints the line and stops there.
    CardViewAnswer local{};
    local.seat = {app->GetUserId(), app->GetRoomId(), app->GetTableNo(), OwnChair()};
    local.askingUserId = askingUserId;
    local.isAllowed = allow;
    OnCardViewAnswer(local);
}

void CCardTableView::OnCardViewAnswer(const CardViewAnswer& answer) {
    CGameApp* app = App();
    if (app == nullptr) return;
    AddChatText(Printf(" <c=%d>%s%s%s看牌 \r\n", static_cast<int>(kCardViewColour),
                       app->GetUserName(answer.seat.userId).c_str(), answer.isAllowed != 0 ? "允许" : "禁止",
                       app->GetUserName(answer.askingUserId).c_str())
                    .c_str());
    // The rest runs just for a look-on user whose own request was refused by the player he
    // watches, and only while HasMarkedCard reports a card. An allowed request changes nothing
    // here, because the hand arrives separately through OnCardsShown.
    if (app->IsLookOn() == 0 || answer.seat.chairNo != OwnChair() || answer.askingUserId != app->GetUserId() ||
        answer.isAllowed != 0 || HasMarkedCard() == 0) {
        return;
    }
    for (CardSpriteState* card : Cards()) {
        // Cards that are already face down or carry no code are passed over, so the loop undoes an
        // earlier showing and leaves the rest of the row alone.
        if (card->state != SPRITE_IN_HAND || card->ownerChair != OwnChair() || !card->HasCard() || !card->faceUp) {
            continue;
        }
        card->faceUp = 0;
        // Dropping the code as well makes HasCard false, so the sprite no longer holds the card it
        // showed; owner, index and state stay, and the hand keeps its length.
        card->code = -1;
    }
    RedrawCards();
}

void CCardTableView::OnCardsShown(const uint8_t* body, size_t length) {
    const int chair = WordAt(body, length, kShownChairOffset);
    // The count is the server's: a list never holds more than 64 codes, nor
    // more than the body carries.
    const size_t carried = length > kShownCodesOffset ? (length - kShownCodesOffset) / sizeof(int32_t) : 0;
    // A body of 52 bytes carries (52 - 12) / 4 = 10 codes, so a count of 13 is cut to 10, and a
    // negative count becomes 0. The result also stays within the codes array below.
    const int n = static_cast<int>(
        std::min<int64_t>({std::max<int32_t>(WordAt(body, length, kShownCountOffset), 0), kCardListLength,
                           static_cast<int64_t>(carried)}));
    int codes[kCardListLength] = {};
    for (int i = 0; i < n; ++i) codes[i] = WordAt(body, length, kShownCodesOffset + static_cast<size_t>(i) * 4);
    PlaySound("Snd_allowview", 1, nullptr);
    (void)CheckHandCount(chair, codes, n);
    PlaceHandCards(chair);
    // Once the watched hand lies open there is nothing left to ask for, so the button goes; a hand
    // shown for another chair leaves it in place.
    if (IsLookOn() && chair == OwnChair() && buttons_.askCardView != nullptr) {
        buttons_.askCardView->Hide();
        buttons_.askCardView->Redraw();
    }
}
