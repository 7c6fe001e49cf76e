/*
 * Shows a received chat line as a bubble on the speaker's board, with a voice if it matches a
 * stock phrase, and passes score requests on. The score objects are looked up by name on each
 * call, so a request does nothing while they are absent.
 */
#include <optional>
#include <string>

#include "cardgame/ui/CardSubSystem.h"
#include "frame/GameApp.h"
#include "game/TrvkVoices.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkScoreBar.h"
#include "game/ui/TrvkTableView.h"

namespace {

CCardSubSystem* SidePanel(EngineObject& view) {
    // A missing object and one of another type both give null here, so callers test only once.
    return dynamic_cast<CCardSubSystem*>(view.FindObjectByName("SubSystem"));
}

}  // namespace

void CTrvkTableView::OnQuickChat(const uint8_t* body, size_t length) {
    const std::optional<ChatLine> line = ReadChatLine(body, length);
    CGameApp* app = App();
    if (!line || line->kind != kChatKindLine || app == nullptr) return;
    const UserRecord* speaker = app->FindUser(line->userId);
    if (speaker == nullptr || speaker->isLookOn != 0) return;
    const std::string text = ChatDisplayText(line->text);
    const int phrase = FindQuickChatPhrase(text);
    const int chair = app->GetUserChair(line->userId);
    // Checked before the chair is used for the voice and the seat: -1 or 4 stops here.
    if (chair < 0 || chair >= 4) return;
    // A negative index means no phrase matched: no voice plays, but the bubble still shows the
    // text.
    if (phrase >= 0) {
        const bool isFemale = app->GetChairUser(chair).serverValue68 != 0;
        PlaySound(QuickChatVoice(phrase, isFemale).c_str(), 1, nullptr);
    }
    if (CTrvkPlayerBoard* board = Board(ChairToSeat(chair))) board->ShowChatBubble(text.c_str());
    TakeSnapshot("chat");
}

void CTrvkTableView::RefreshScores() {
    if (CCardSubSystem* panel = SidePanel(*this)) panel->RefreshScores();
}

void CTrvkTableView::HideScoreBar() {
    if (CCardSubSystem* panel = SidePanel(*this)) panel->HideScoreBar();
}

void CTrvkTableView::ClearScoreBar() {
    if (auto* bar = dynamic_cast<CTrvkScoreBar*>(FindObjectByName(kScoreBarName))) bar->Clear();
}
