#include "cardgame/ui/CardTableView.h"

#include "cardgame/CardGameApp.h"
#include "cardgame/ui/CardSprite.h"
#include "cardgame/ui/SeatMap.h"
#include "engine/EngineMessage.h"
#include "engine/InputModule.h"
#include "engine/Rect.h"
#include "frame/GameApp.h"
#include "platform/Cursor.h"

namespace {

constexpr int kLargeLayoutWidth = 1400;

const InputState* InputOf(const EngineMessage& message) { return reinterpret_cast<const InputState*>(message.param2); }
CardSpriteState* CardOf(const EngineMessage& message) {
    auto* sprite = reinterpret_cast<CCardSprite*>(message.param1);
    return sprite != nullptr ? &sprite->Fields() : nullptr;
}

}  // namespace

CGameApp* CCardTableView::App() { return GetGameApp(); }
int CCardTableView::OwnChair() { return App() != nullptr ? App()->GetChairNo() : -1; }
bool CCardTableView::IsLookOn() { return App() == nullptr || App()->IsLookOn() != 0; }

int CCardTableView::ChairToSeat(int chair) {
    return App() != nullptr ? ::ChairToSeat(chair, OwnChair(), App()->GetChairCount()) : -1;
}
int CCardTableView::SeatToChair(int seat) {
    return App() != nullptr ? ::SeatToChair(seat, OwnChair(), App()->GetChairCount()) : -1;
}
int CCardTableView::NextChair(int chair) { return ::NextChair(chair, App()->GetChairCount()); }
int CCardTableView::PrevChair(int chair) { return ::PrevChair(chair, App()->GetChairCount()); }

void CCardTableView::SetRect(const Rect* rect) {
    if (auto* app = dynamic_cast<CCardGameApp*>(App()); app != nullptr && rect != nullptr) {
        app->SetLargeLayout(rect->right - rect->left > kLargeLayoutWidth ? 1 : 0);
    }
    CMainGame::SetRect(rect);
}

int CCardTableView::OnEvent(const EngineMessage& message) {
    if (message.code >= CARD_EVENT_PRESS && message.code <= CARD_EVENT_FLIGHT_END) return OnCardEvent(message);
    if (message.code >= CARD_BUTTON_FIRST && message.code <= CARD_BUTTON_LAST) return OnButtonCommand(message);
    return CMainGame::OnEvent(message);
}

void CCardTableView::SetHandCursor(bool hand) {
    InputModule* input = GetInputModule();
    platform::Cursor* system = input != nullptr ? input->GetSystemCursor() : nullptr;
    if (system == nullptr) return;
    SetCursor(system->SystemShape(hand ? platform::SystemCursor::Hand : platform::SystemCursor::Arrow));
}

int CCardTableView::OnCardEvent(const EngineMessage& message) {
    CardSpriteState* card = CardOf(message);
    const InputState* input = InputOf(message);
    const int own = OwnChair();
    switch (message.code) {
        case CARD_EVENT_PRESS: return card != nullptr && PressCard(drag_, *card, own, IsLookOn()) ? 1 : 0;
        case CARD_EVENT_RELEASE:
            if (card == nullptr || IsLookOn() || !IsOwnHandCard(*card, own)) return 0;
            ToggleCardSelection(Cards(), own, GetTime());
            PlaySound("Snd_HitCard", 0, nullptr);
            CheckSelection();
            return 1;
        case CARD_EVENT_RIGHT_PRESS: OnThrowButton(); return 1;
        case CARD_EVENT_DRAG:
            if (card == nullptr || input == nullptr) return 0;
            return DragOverCards(drag_, Cards(), *card, input->x, OwnCardWidth(), own, IsLookOn()) ? 1 : 0;
        case CARD_EVENT_RIGHT_PRESS_ANYWHERE:
            if (input != nullptr && input->hovered == 0) {
                DeselectAllCards(Cards(), own);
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
    switch (message.code) {
        case CARD_BUTTON_THROW:
            StopAutoPlay();
            OnThrowButton();
            break;
        case CARD_BUTTON_LAST_TRICK: OnLastTrickButton(); break;
        case CARD_BUTTON_VIEW_POINTS: OnViewScoreButton(); break;
        default: break;  // the family's boxes this game does not build
    }
    return 1;
}

void CCardTableView::OnThrowButton() {
    if (HasPlayerLeft() || IsLookOn() || !IsThrowButtonReady()) return;
    int cards[kCardListLength];
    int count = 0;
    for (const CardSpriteState* card : Cards()) {
        if (count < kCardListLength && IsOwnHandCard(*card, OwnChair()) && card->selected && card->code != -1) {
            cards[count++] = card->code;
        }
    }
    if (count == 0) return;
    if (const std::optional<std::string> notice = ThrowFailureText(SendThrow(cards, count))) {
        AddChatText(notice->c_str());
    }
}

void CCardTableView::AddChatText(const char* text) {
    if (App() != nullptr) App()->AddChatText(text);
}

std::optional<std::string> ThrowFailureText(int result) {
    if (result == kThrowSendFailed) return " <z=vm系统通知> <c=255>出牌 失败<>\r\n";
    if (result == kMixedThrowRefused) return " <z=vm系统通知> <c=255>甩牌失败 出小<>\r\n";
    return std::nullopt;
}
