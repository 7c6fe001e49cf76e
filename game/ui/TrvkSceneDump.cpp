/*
 * Turns the live table scene into text by reading sprites and controls through the table view,
 * plus a few values from the app object. DumpTrvkScene writes into one stream in a fixed order:
 * geometry, cards, boards, buttons, named objects, digits, bubbles, bidding, counter, result
 * texts, and last the extras that its caller collected. CardLine returns a finished line,
 * BoardLine writes one to the stream, and Place adds only a fragment to a line which its caller
 * has opened and must end. A missing board, button or named object leaves its line out, so readers
 * should go by the names and numbers in a line, not by its position.
 */
#include "game/ui/TrvkSceneDump.h"

#include "game/ui/TrvkCardCounter.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <utility>

#include "engine/CanvasObject.h"
#include "engine/ObjectModule.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/NumberDisplay.h"
#include "game/TrvkApp.h"
#include "game/ui/TrvkCardCounter.h"
#include "game/ui/TrvkCardPlacement.h"
#include "game/ui/TrvkCardSprite.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkTableView.h"

namespace {

// The pictures and displays that are no buttons, by object name.
constexpr const char* kNamedObjects[] = {
    "slogan",          "waitsolo",      "digit_yellow",     "digit_Clock", "digit_turnScore",
    "GameInfoBoard",   "GameInfoDigits", "StatusPicture", "AutoPlayAnimation", "ResultBox",   "bit_BkgPattern",
    "BidPanel",        "BuryCount",
    "结果框确定",      "结果框关闭",
    "bottomLost",      "bottomDbl",      "bottomGain",       "bottomGainDigits",
};

// Cuts toward zero, so 12.9 gives 12 and -0.5 gives 0; the value has to fit an int.
int Whole(double v) { return static_cast<int>(v); }

// Mixes two sources: image and tint are worked out afresh by DescribeCard from the card's fields,
// while frame, position, angle and alpha are read from the sprite itself. A sprite that lags
// behind its state therefore shows up as a mismatch within one line. The card is dereferenced at
// once and must not be null.
std::string CardLine(const char* set, int i, CTrvkCardSprite* card, const CardTableGeometry& table) {
    const TrvkCardState& f = card->TrvkFields();
    // A copy, because the card's own sizes replace the table's for this one description and the
    // caller's geometry has to stay as it is for the next card.
    CardTableGeometry sized = table;
    sized.sizes = card->Sizes();
    const CardLook look = DescribeCard(sized, f);
    const SpriteObject* body = card->Body();
    char tint[16];
    // Padded to six hex digits, so 0xFF prints as 0000FF. The buffer also has room for the eight
    // digits of a full 32-bit value and the closing zero.
    std::snprintf(tint, sizeof tint, "%06X", look.tint);
    std::ostringstream line;
    line << "card set=" << set << " n=" << i << " code=" << f.code << " state=" << f.state << " owner=" << f.ownerChair
         << " seat=" << f.seat << " index=" << f.index << " rows=" << f.rowCount << " faceUp=" << f.faceUp
         << " selected=" << f.selected << " newCard=" << f.newCard << " reviewLit=" << f.reviewLit
         << " dragMarked=" << f.dragMarked << " hoverLit=" << f.hoverLit << " inFlight=" << f.inFlight
         << " mark=" << f.markFlag << " shown=" << (card->IsShown() ? 1 : 0) << " image=" << CardImageName(look.image)
         << " frame=" << (body != nullptr ? body->GetFrame() : -1) << " x=" << Whole(card->GetX())
         << " y=" << Whole(card->GetY()) << " angle=" << Whole(body != nullptr ? body->GetAngle() : 0)
         << " z=" << Whole(card->SceneObject::GetZ()) << " alpha=" << card->GetAlpha() << " tint=" << tint
         << " w=" << Whole(card->GetWidth());
    // Optional keys at the end of the line: a card with no mark, or with a hidden one, has no
    // markX and markY at all.
    if (card->Mark() != nullptr && card->Mark()->IsShown()) {
        line << " markX=" << Whole(card->Mark()->GetX()) << " markY=" << Whole(card->Mark()->GetY());
    }
    return line.str() + "\n";
}

// Centre, size and whether it shows.
void Place(std::ostream& out, const SceneObject& object) {
    // Starts with a space and writes no line end, so the caller puts the kind and name before it
    // and may add more keys after it.
    out << " shown=" << (object.IsShown() ? 1 : 0) << " x=" << Whole(object.GetX()) << " y=" << Whole(object.GetY())
        << " w=" << Whole(object.GetWidth()) << " h=" << Whole(object.GetHeight()) << " alpha=" << object.GetAlpha()
        << " layer=" << object.GetLayer();
}

// Ends its own line, unlike Place. Without a canvas the position keys are left out, but the flags,
// bid, points and name are still written.
void BoardLine(std::ostream& out, int seat, CTrvkPlayerBoard& board, CTrvkApp& app) {
    const int chair = board.GetChair();
    out << "board seat=" << seat << " chair=" << chair;
    const SceneObject* body = board.GetBoardCanvas();
    if (body != nullptr) {
        Place(out, *body);
        out << " angle=" << Whole(body->GetAngle());
    }
    out << " banker=" << board.GetBankerFlag() << " offline=" << board.GetOfflineFlag()
        << " autoPlay=" << board.GetAutoPlayFlag() << " character=" << (board.IsCharacterShown() ? 1 : 0);
    // The position follows only when the mark is on the screen; otherwise the line says ready=0
    // and has no readyX or readyY.
    if (const SpriteObject* ready = board.GetReadyMark(); ready != nullptr && ready->IsShown()) {
        out << " ready=1 readyX=" << Whole(ready->GetX()) << " readyY=" << Whole(ready->GetY());
    } else {
        out << " ready=0";
    }
    // The auction's marks: a bid's value or the pass.
    const NumberDisplay* bid = board.GetBidNumber();
    // The && tests bind tighter than the ?:, so the value is read only when the label shows and
    // the number display exists. A 0 stands for no visible bid.
    out << " bid=" << (board.GetBidLabel() != nullptr && board.GetBidLabel()->IsShown() && bid != nullptr ? bid->GetValue() : 0)
        << " pass=" << (board.GetPassLabel() != nullptr && board.GetPassLabel()->IsShown() ? 1 : 0);
    // The caught points as the display shows them now (it counts up to a new total).
    const NumberDisplay* points = board.GetPointsDisplay();
    // A hidden or missing display gives 0, the same as a shown total of 0.
    out << " points=" << (points != nullptr && points->IsShown() ? points->GetValue() : 0);
    // Last: the name may hold spaces.
    out << " name=" << (chair >= 0 && board.IsShown() ? app.GetChairUserName(chair) : std::string()) << "\n";
}

}  // namespace

std::string EscapeDumpText(const std::string& text) {
    std::string out;
    // Works byte by byte, which suits GBK: its second bytes start at 0x40, so a 0x0D or 0x0A is
    // never half of a character. The four bytes a, CR, LF, b become six: a, \, r, \, n, b. The
    // arms are all std::string so that the nested conditional has one type.
    for (char c : text) out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

std::string DumpTrvkScene(CTrvkTableView& view, CTrvkApp& app, const TrvkSceneExtras& extras) {
    const CardTableGeometry& t = view.Geometry();
    std::ostringstream out;
    // std::hex stays in force on the stream until changed, so std::dec must follow the status;
    // without it the chair and all later integers would come out in hex.
    out << "table left=" << t.left << " top=" << t.top << " width=" << t.width << " height=" << t.height
        << " small=" << (t.smallWorkArea ? 1 : 0) << " banker=" << t.bankerChair << " large=" << app.IsLargeLayout()
        << " own=" << t.sizes.ownWidth << "x" << t.sizes.ownHeight << " other=" << t.sizes.otherWidth << "x"
        << t.sizes.otherHeight << " status=0x" << std::hex << app.GameData().GetStatus() << std::dec
        << " chair=" << app.GetChairNo() << " lookOn=" << app.IsLookOn() << " remind=" << app.GetHaveRemindBtn()
        << " smallNow=" << (app.IsSmallWorkArea() ? 1 : 0) << "\n";
    // The three sets differ only in the set= word and number their cards from 0 each, so a card is
    // identified by set and n together.
    for (int i = 0; i < kTrvkCardSprites; ++i) out << CardLine("card", i, view.Card(i), t);
    for (int i = 0; i < kTrvkPoolSprites; ++i) out << CardLine("pool", i, view.Pool(i), t);
    for (int i = 0; i < kTrvkPoolSprites; ++i) out << CardLine("shown", i, view.Shown(i), t);
    for (int seat = 0; seat < 4; ++seat) {
        // A seat without a board is skipped; the seat number in the line keeps the others
        // identifiable.
        if (CTrvkPlayerBoard* board = view.Board(seat)) BoardLine(out, seat, *board, app);
    }
    const CardTableButtons& b = view.Buttons();
    // The printed names come from this table, not from the buttons, so a changed entry changes the
    // dump's text and nothing in the scene. CallButton counts up from diamonds at 0 to spades at
    // 3, while the list runs from spades down.
    const std::pair<const char*, ButtonControl*> buttons[] = {
        {"btn_StartGame", b.start},     {"btnSetBottom", b.setBottom},       {"btnExchange", b.exchange},
        {"btnNotExchange", b.notExchange}, {"btnThrow", b.throwCards},       {"btnRemind", b.remind},
        {"btn_AutoPlay", b.autoPlay},   {"btn_CheckResult", b.checkResult},  {"btn_AskCardView", b.askCardView},
        {"btn_KanDi", b.viewBottom},    {"btn_LastThrow", b.lastTrick},      {"btn_KanFen", b.viewPoints},
        {"叫分框叫档", b.bidSubmit},    {"叫分框不叫", b.bidPass},           {"BidLevel0", view.BidLevelButton(0)},
        {"BidLevel1", view.BidLevelButton(1)}, {"BidLevel2", view.BidLevelButton(2)}, {"BidLevel3", view.BidLevelButton(3)},
        {"BidLevel4", view.BidLevelButton(4)}, {"BidLevel5", view.BidLevelButton(5)}, {"BidLevel6", view.BidLevelButton(6)},
        {"BidLevel7", view.BidLevelButton(7)}, {"BidLevel8", view.BidLevelButton(8)},
        {"定主黑桃", view.CallButton(3)}, {"定主红桃", view.CallButton(2)}, {"定主草花", view.CallButton(1)},
        {"定主方块", view.CallButton(0)},
        {"btn_Cardmaster", view.CardCounterButton()},
    };
    for (const auto& [name, button] : buttons) {
        if (button == nullptr) continue;
        out << "button " << name;
        Place(out, *button);
        out << " z=" << Whole(button->GetZ()) << " enabled=" << (button->IsInputEnabled() ? 1 : 0);
        // In the module's drawing order: on the screen, not only marked shown.
        ObjectModule* objects = view.GetObjectModule();
        // The body is what the module's drawing order is asked for, by its id; without a module or
        // a body the button counts as not drawn.
        const SceneObject* body = button->GetBody();
        out << " drawn=" << (objects != nullptr && body != nullptr && objects->GetDrawIndex(body->GetId()) >= 0 ? 1 : 0);
        // What a press at the centre would reach: the button, or what covers it.
        const SceneObject* hit =
            objects != nullptr ? objects->HitTest(Whole(button->GetX()), Whole(button->GetY())) : nullptr;
        // The order of the tests matters: null first, since the later ones use hit, then the
        // button or its body, as either one may be what the hit test returns. "none" also covers a
        // view with no object module.
        const char* hitName = hit == nullptr                                ? "none"
                              : hit == button || hit == button->GetBody()   ? "self"
                              : hit->GetName() != nullptr                   ? hit->GetName()
                                                                            : "unnamed";
        out << " hit=" << hitName << "\n";
    }
    for (const char* name : kNamedObjects) {
        // Looked up by name on every dump, so an object that does not exist at the moment simply
        // has no line.
        SceneObject* object = view.FindObjectByName(name);
        if (object == nullptr) continue;
        out << "object " << name;
        Place(out, *object);
        out << " z=" << Whole(object->GetZ());
        // Written only for objects with an image of their own; a missing drawn key means that the
        // question was not asked, not that the object is undrawn.
        if (ObjectModule* objects = view.GetObjectModule(); objects != nullptr && object->GetImageHandle() != nullptr)
            out << " drawn=" << (objects->GetDrawIndex(object->GetId()) >= 0 ? 1 : 0);
        // Tells number displays from plain pictures at run time, so only the former get a value.
        if (const auto* digits = dynamic_cast<const NumberDisplay*>(object)) out << " value=" << digits->GetValue();
        out << "\n";
    }
    // The same names stand in kNamedObjects, so a display may appear twice: as an "object" line
    // found by name and here as a "digits" line reached through the view's own pointer.
    if (NumberDisplay* score = view.TurnScore()) {
        out << "digits digit_turnScore shown=" << (score->IsShown() ? 1 : 0) << " value=" << score->GetValue() << "\n";
    }
    if (NumberDisplay* clock = view.Clock()) {
        out << "digits digit_Clock";
        Place(out, *clock);
        out << " value=" << clock->GetValue() << " ticks=" << view.ClockTicksSinceSet() << "\n";
    }
    for (int seat = 0; seat < 4; ++seat) {
        const CTrvkPlayerBoard* board = view.Board(seat);
        // A seat needs both a board and a bubble to get a line; a bubble that exists but is hidden
        // is listed with shown=0.
        if (board == nullptr || board->GetBubble() == nullptr) continue;
        out << "bubble seat=" << seat << " shown=" << (board->GetBubble()->IsShown() ? 1 : 0)
            << " faces=" << board->GetBubbleFaces().size() << "\n";
    }
    // The panel's level numbers as they show (the enabled or the disabled
    // look; "-" for neither) and the colour of its message line.
    out << "bid value=" << view.BidValue() << " bury=" << view.BuryCountText() << " levels=";
    // One entry for each level in index order, so the place in the list is the level. If only the
    // first shows, with 5, the list starts 5,-,- and goes on with dashes. The enabled look wins
    // should both be visible.
    for (int i = 0; i < kTrvkBidLevels; ++i) {
        const NumberDisplay* enabled = view.BidLevelDigits(i, 0);
        const NumberDisplay* disabled = view.BidLevelDigits(i, 1);
        const NumberDisplay* shown = enabled != nullptr && enabled->IsShown()     ? enabled
                                     : disabled != nullptr && disabled->IsShown() ? disabled
                                                                                  : nullptr;
        out << (i != 0 ? "," : "");
        if (shown != nullptr) {
            out << shown->GetValue();
        } else {
            out << "-";
        }
    }
    out << " colour=" << view.BidPanelTextColour() << "\n";
    // On a line of its own, where the text can run to the end and its spaces cannot be taken for
    // further keys.
    out << "bidtext " << view.BidPanelText() << "\n";
    if (const CCardCounterPanel* counter = view.CardCounter()) {
        const ButtonControl* button = view.CardCounterButton();
        out << "counter button=" << (button != nullptr && button->IsShown() ? 1 : 0)
            << " shown=" << (counter->IsShown() ? 1 : 0) << " remaining=" << counter->RemainingCount() << " played=";
        for (int chair = 0; chair < kCounterChairs; ++chair) {
            const auto& list = counter->Played(chair);
            // Negative entries are not counted as played: a list of 12, -1, 7 gives 2.
            out << (chair > 0 ? "," : "") << std::count_if(list.begin(), list.end(), [](int c) { return c >= 0; });
        }
        // The title is worked out from the remaining count here, not read back from the panel.
        out << " title=" << CardCounterTitle(counter->RemainingCount()) << "\n";
    }
    // What the result box drew last, in box coordinates.
    for (const TrvkBoxText& text : view.ResultTexts()) {
        out << "resulttext x=" << text.x << " y=" << text.y << " colour=" << text.colour << " weight=" << text.weight
            << " text=" << text.text << "\n";
    }
    // The chat line is written even when empty, whereas chatbox depends on its flag, so an empty
    // chat box differs from none.
    out << "chat " << EscapeDumpText(extras.chat) << "\n";
    if (extras.hasChatBox) out << "chatbox " << EscapeDumpText(extras.chatBox) << "\n";
    // Both strings go in as they are and must bring their own kinds and line ends; an empty one
    // adds nothing.
    out << extras.sidePanel << extras.infoBoxes;
    for (const std::string& run : extras.chatRuns) out << "chatrun " << EscapeDumpText(run) << "\n";
    for (const std::string& sound : extras.sounds) out << "sound " << sound << "\n";
    if (extras.hasScoreBar) {
        out << "scorebar total=" << extras.scoreBarTotal << " cards=";
        // A bar with no cards still gets its line, with nothing after "cards=".
        for (size_t i = 0; i < extras.scoreBarCards.size(); ++i) out << (i != 0 ? "," : "") << extras.scoreBarCards[i];
        out << "\n";
    }
    if (extras.hasWindow) {
        const platform::IntRect& w = extras.window;
        // Four edges, not a size: the width is right minus left.
        out << "window left=" << w.left << " top=" << w.top << " right=" << w.right << " bottom=" << w.bottom << "\n";
    }
    return out.str();
}
