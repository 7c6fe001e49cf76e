/*
 * Draws a bar of cards with one row for each suit and their point total in the bottom right
 * corner. The slots hold the shared state: ComputeSlotPositions sets where each one lies, while
 * card, used and shown say what it holds and whether that card has landed. AddCard only reserves a
 * slot, ShowCard makes a reserved card visible, and SetCards replaces the whole content at once.
 * Repainting goes background, cards, total, because each step paints over the one before. OnCreate
 * makes the canvas and the digits, and the painting methods give up early without a canvas.
 */
#include "game/ui/TrvkScoreBar.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/controls/NumberDisplay.h"
#include "frame/GameApp.h"
#include "game/TrvkApp.h"
#include "game/ui/TrvkCardPlacement.h"
#include "platform/Window.h"
#include "rules/CardCodes.h"

namespace {

// Used both to create the canvas and as its fill colour before clearing, so the two uses have to
// keep the same value.
constexpr uint32_t kColourKey = 0xFF00FF;
constexpr uint32_t kDigitFlags = 16;
constexpr uint32_t kDigitLinks = 0x1BC0EB;
constexpr const char* kBackImage = "scorebar_bk";
constexpr const char* kPatternImage = "scorebar_pattern";
// Only the width of this picture is used, to space the columns; it is never drawn here.
constexpr const char* kSpacingBack = "牌背面82x110";
constexpr const char* kLabelImage = "score_庄闲";
constexpr const char* kUnitImage = "score_分";
// The index is shared with digits_ and with the result of ChooseDigits, so the order here must
// match kGreen, kYellow and kRed.
constexpr const char* kDigitImages[3] = {"digit_green", "digit_yellow", "digit_red"};
constexpr int kCountIntervalMs = 100;
constexpr int kLastColumn = kScoreBarColumns - 1;

// The row of a card: spades on top, diamonds at the bottom; none (-1) for a
// joker or a code of no suit.
int RowOf(int card) {
    // Sorted out before the suit lookup, so GetCardSuit never gets a negative code.
    if (card < 0) return -1;
    const int suit = GetCardSuit(card);
    return suit >= 0 && suit < kScoreBarRows ? kScoreBarRows - 1 - suit : -1;
}

// Used to reserve width for the total: 95 needs 2 digits, 100 needs 3. Anything from 1000 up
// counts as 4.
int DigitCount(int total) { return total >= 1000 ? 4 : total >= 100 ? 3 : total >= 10 ? 2 : 1; }

}  // namespace

// The limits belong to the smaller picture: 1000 still gives 71x96, 1001 gives 82x110, and 1601
// gives 98x132.
const char* ScoreBarFaceImage(int tableWidth) {
    if (tableWidth <= 1000) return "牌正面71x96";
    if (tableWidth <= 1600) return "牌正面82x110";
    return "牌正面98x132";
}

int CTrvkScoreBar::OnCreate() {
    // The base class runs first, and its result is returned even if no canvas can be made.
    const int created = CScoreBar::OnCreate();
    SetName(kScoreBarName);
    ImageRef back;
    GetImage(&back, kBackImage, 0);
    // At least 1 by 1, so a backdrop without a size does not ask for an empty canvas;
    // RedrawBackground later fits it to the bar.
    canvas_ = CreateCanvas(std::max(1, back.width), std::max(1, back.height), kColourKey);
    if (canvas_ == nullptr) return created;
    canvas_->MoveTo(GetX(), GetY());
    canvas_->SetZ(GetZ());
    canvas_->Show();
    canvas_->Clear();
    if (back.descriptor != nullptr) canvas_->DrawImage(&back, 0, 0, -1, -1, 0, 1.0);
    ImageRef zhuang, xian, fen;
    GetImage(&zhuang, kLabelImage, 0);
    GetImage(&xian, kLabelImage, 1);
    GetImage(&fen, kUnitImage, 0);
    for (size_t i = 0; i < digits_.size(); ++i) {
        // AddObject takes over the display through the unique_ptr; digits_ keeps plain pointers
        // and must not delete them.
        NumberDisplay* digits = AddObject(std::make_unique<NumberDisplay>());
        digits_[i] = digits;
        if (digits == nullptr) continue;
        digits->CreateDigits(kDigitImages[i], kDigitFlags);
        digits->SetZ(canvas_->GetZ());
        digits->AddGlyph("庄", zhuang);
        digits->AddGlyph("闲", xian);
        digits->AddGlyph("分", fen);
        digits->Redraw();
        canvas_->AttachChild(digits, kDigitLinks);
        // All displays start at 0 and hidden; ShowTotal brings out one of them once there are
        // points.
        digits->SetValue(0);
        digits->Hide();
    }
    return created;
}

void CTrvkScoreBar::OnLayout() {
    // The slot positions have to be new before DrawCards reads them, and the total comes last so
    // that its box lies over the cards.
    RedrawBackground();
    ComputeSlotPositions();
    DrawCards();
    ShowTotal();
}

void CTrvkScoreBar::RedrawBackground() {
    if (canvas_ == nullptr) return;
    const int width = static_cast<int>(GetWidth()), height = static_cast<int>(GetHeight()) - 2;
    if (width <= 0 || height <= 0) return;
    // The image's pixels and the object's size on the scene are set separately: Resize here,
    // SetSize below.
    if (canvas_->GetImageWidth() != width || canvas_->GetImageHeight() != height) canvas_->Resize(width, height);
    // The digits are linked to the canvas with its scale: a resized canvas
    // would stretch them by its own change (the first layout from the
    // backdrop's 32 x 64 stretched a total ten times over the user list).
    // They keep the size their glyphs give them.
    const double oldWidth = canvas_->GetWidth(), oldHeight = canvas_->GetHeight();
    // The old size had to be read before this call. Going from 32 to 320 wide stretches the linked
    // digits tenfold, and scaling them by 32 / 320 = 0.1 brings them back.
    canvas_->SetSize(width, height);
    if (oldWidth > 0 && oldHeight > 0 && (oldWidth != width || oldHeight != height)) {
        for (NumberDisplay* digits : digits_)
            if (digits != nullptr) digits->Scale(oldWidth / width, oldHeight / height);
    }
    canvas_->SetFillColor(kColourKey);
    canvas_->Clear();
    ImageRef back, pattern;
    // The tiles hold pointers to back and pattern, so both must live until DrawImages has
    // returned.
    std::vector<CanvasObject::ImagePlacement> tiles;
    // The size test keeps the loops moving: with a width or height of 0 they would never end.
    // Tiles may run past the edge: a 32 by 64 picture on 100 by 130 takes 4 columns and 3 rows.
    if (GetImage(&back, kBackImage, 0)->descriptor != nullptr && back.width > 0 && back.height > 0) {
        for (int y = 0; y < height; y += back.height)
            for (int x = 0; x < width; x += back.width) tiles.push_back({&back, x, y});
    }
    if (GetImage(&pattern, kPatternImage, 0)->descriptor != nullptr)
        tiles.push_back({&pattern, (width - pattern.width) / 2, (static_cast<int>(GetHeight()) - pattern.height) / 2});
    canvas_->DrawImages(tiles.data(), tiles.size());
    canvas_->MoveTo(GetX(), GetY());
    canvas_->Redraw();
}

// Writes only x and y, so a new layout keeps the cards and their landed state.
void CTrvkScoreBar::ComputeSlotPositions() {
    ImageRef back;
    GetImage(&back, kSpacingBack, 0);
    const int cw = back.descriptor != nullptr ? back.width : 0;
    // Shares what one full card and 2 pixels leave over among the gaps between columns: with a
    // width of 500, a card of 82 and 8 gaps, (500 - 82 - 2) / 8 = 52.
    int step = (static_cast<int>(GetWidth()) - cw - 2) / kLastColumn;
    // Keeps neighbours overlapping: a step of 90 for cards 82 wide becomes 41.
    if (step >= cw) step = cw / 2;
    const int rowHeight = (static_cast<int>(GetHeight()) - 2) / kScoreBarRows;
    for (int r = 0; r < kScoreBarRows; ++r) {
        for (int c = 0; c < kScoreBarColumns; ++c) {
            ScoreSlot& slot = slots_[static_cast<size_t>(r * kScoreBarColumns + c)];
            slot.x = c * step;
            slot.y = r * rowHeight;
        }
    }
}

// Finds the leftmost free slot in the card's row without reserving it, so a second call before
// AddCard gives the same slot. Returns -1 for a card with no row or for a full row, and then
// leaves at untouched.
int CTrvkScoreBar::FindFreeSlot(int card, ScorePoint* at) {
    const int row = RowOf(card);
    if (row < 0) return -1;
    for (int c = 0; c < kScoreBarColumns; ++c) {
        const int index = row * kScoreBarColumns + c;
        const ScoreSlot& slot = slots_[static_cast<size_t>(index)];
        if (slot.used != 0) continue;
        if (at != nullptr) *at = {slot.x, slot.y};
        return index;
    }
    return -1;
}

// Returns 1 if the card got a slot and 0 if it was refused. Equal cards are not merged; each takes
// a slot of its own.
int CTrvkScoreBar::AddCard(int card, ScorePoint* at) {
    const int index = FindFreeSlot(card, at);
    if (index < 0) return 0;
    ScoreSlot& slot = slots_[static_cast<size_t>(index)];
    slot.card = card;
    slot.used = 1;
    // Reserved but not landed: neither drawn nor counted until ShowCard or SetCards sets this.
    slot.shown = 0;
    ++count_;
    return 1;
}

void CTrvkScoreBar::SetCards(const int* cards, int n) {
    // Empties the slots but leaves their positions, which come from the last layout.
    for (ScoreSlot& slot : slots_) slot.card = -1, slot.used = 0, slot.shown = 0;
    count_ = 0;
    if (cards == nullptr) n = 0;
    for (int i = 0; i < n; ++i) (void)AddCard(cards[i], nullptr);
    // Every card placed lands at once (the refused ones took no slot).
    for (ScoreSlot& slot : slots_)
        if (slot.used != 0) slot.shown = 1;
    RedrawBackground();
    DrawCards();
    ShowTotal();
}

void CTrvkScoreBar::ShowCard(int card) {
    if (canvas_ == nullptr || card < 0) return;
    // Takes the first matching slot still waiting, so two equal cards need two calls; a card that
    // was never added changes nothing.
    const auto landing = std::find_if(slots_.begin(), slots_.end(), [card](const ScoreSlot& slot) {
        return slot.card == card && slot.used != 0 && slot.shown == 0;
    });
    if (landing == slots_.end()) return;
    landing->shown = 1;
    // The background has to be painted anew, or the old total box would stay under the new one.
    RedrawBackground();
    DrawCards();
    ShowTotal();
}

int CTrvkScoreBar::MainWindowWidth() {
    CGameApp* app = GetGameApp();
    const platform::Window* window = app != nullptr ? app->GetMainWindow() : nullptr;
    return window != nullptr ? window->ScreenRect().Width() : GetScreenWidth();
}

void CTrvkScoreBar::DrawCards() {
    if (canvas_ == nullptr) return;
    // The table's width is taken as the window less this bar: 1300 - 200 = 1100 picks the 82x110
    // faces.
    const char* face = ScoreBarFaceImage(MainWindowWidth() - static_cast<int>(GetWidth()));
    // placed points into images, so both are fixed arrays that outlive the DrawImages call. n
    // moves on only after a face was found; a failed lookup leaves its entry to the next card.
    std::array<ImageRef, kScoreBarSlots> images{};
    std::array<CanvasObject::ImagePlacement, kScoreBarSlots> placed{};
    size_t n = 0;
    for (const ScoreSlot& slot : slots_) {
        if (slot.card < 0 || slot.used == 0 || slot.shown == 0) continue;
        if (GetImage(&images[n], face, GetImageIndex(slot.card))->descriptor == nullptr) continue;
        placed[n] = {&images[n], slot.x, slot.y};
        ++n;
    }
    canvas_->DrawImages(placed.data(), n);
    canvas_->Redraw();
}

int CTrvkScoreBar::GetTotalPoints() {
    int total = 0;
    // The same test as in DrawCards, so a reserved card adds its points only when it lands.
    for (const ScoreSlot& slot : slots_)
        if (slot.card >= 0 && slot.used != 0 && slot.shown != 0) total += GetCardPoints(slot.card);
    return total >= 1000 ? kMaxTotal : total;
}

int CTrvkScoreBar::PointThreshold() {
    auto* app = dynamic_cast<CTrvkApp*>(GetGameApp());
    // Any other kind of app, or none, gives 0, and ChooseDigits then returns kRed for every total
    // from 0 up.
    return app != nullptr ? app->GameData().GetPointThreshold() : 0;
}

int CTrvkScoreBar::ChooseDigits(int total) {
    const int threshold = PointThreshold();
    // With a threshold of 80, totals up to 39 are green, 40 to 79 yellow, and 80 or more red. An
    // odd threshold is halved downwards: 75 gives 37.
    if (total < threshold / 2) return kGreen;
    if (total < threshold) return kYellow;
    return kRed;
}

void CTrvkScoreBar::ShowTotal() {
    const int total = GetTotalPoints();
    // Comes before the canvas test, so the digits are stopped and hidden even without a canvas.
    if (total <= 0) {
        for (NumberDisplay* digits : digits_) {
            if (digits == nullptr) continue;
            digits->StopCounting();
            digits->SetValue(0);
            digits->Hide();
            digits->Redraw();
        }
        return;
    }
    if (canvas_ == nullptr) return;
    const int chosen = ChooseDigits(total);
    ImageRef digit, unit, label;
    GetImage(&digit, kDigitImages[chosen], 0);
    GetImage(&unit, kUnitImage, 0);
    GetImage(&label, kLabelImage, 1);
    // Each digit gets 3 pixels of spacing: with digits 12 wide and a unit of 16, a total of 85
    // takes 15 * 2 + 16 = 46.
    const int textW = (digit.width + 3) * DigitCount(total) + unit.width;
    const int cw = canvas_->GetImageWidth(), ch = canvas_->GetImageHeight();
    const int boxW = label.width + textW + 10, boxH = label.height + 5;
    canvas_->SetFillColor(kTotalBoxColour);
    canvas_->FillRect(cw - boxW, ch - boxH, cw, ch);
    // The fill colour stays set on the canvas, so the box colour must not be left behind for the
    // next clearing.
    canvas_->SetFillColor(kColourKey);
    for (NumberDisplay* digits : digits_)
        if (digits != nullptr) digits->Hide();
    for (size_t i = 0; i < digits_.size(); ++i) {
        NumberDisplay* digits = digits_[i];
        if (digits == nullptr) continue;
        if (static_cast<int>(i) != chosen) {
            // The hidden displays take the total at once, so when a later total changes the
            // colour, the newly chosen one already holds this value instead of an old one.
            digits->SetValue(total);
            continue;
        }
        digits->StopCounting();
        digits->SetSuffix("分");
        digits->Show();
        // Aims at the middle of the text, 5 pixels in from the right edge; 2.0 keeps the half
        // pixel of an odd width.
        digits->MoveTo(canvas_->GetRight() - 5 - textW / 2.0, canvas_->GetBottom() - unit.height / 2.0);
        digits->Redraw();
    }
    // The second argument is never 0 thanks to the + 1: a total of 85 gives 18, and one below 5
    // gives 1.
    if (NumberDisplay* counting = digits_[static_cast<size_t>(chosen)])
        counting->CountTo(total, total / 5 + 1, kCountIntervalMs, nullptr);
    // Directly left of the digits. The box is 10 wider than label and text, which leaves 5 pixels
    // on either side.
    if (label.descriptor != nullptr)
        canvas_->DrawImage(&label, cw - 5 - textW - label.width, ch - label.height - 2, -1, -1, 0, 1.0);
    canvas_->Redraw();
}

void CTrvkScoreBar::Clear() {
    std::array<int, kScoreBarSlots> empty;
    empty.fill(-1);
    // With a count of 0 the array's content is never read; SetCards empties the slots, repaints
    // the bare background and lets ShowTotal hide the digits.
    SetCards(empty.data(), 0);
    for (NumberDisplay* digits : digits_)
        if (digits != nullptr) digits->SetValue(0);
}
