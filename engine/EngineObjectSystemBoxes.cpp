// EngineObject's ready-made system displays: the centred message box for a
// multi-line text, the notice board, the details box and the statistics
// overlay. They are built from the engine's own widgets and canvases, looked
// up by name where one object is reused.
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/EngineObject.h"
#include "engine/GameCore.h"
#include "engine/MemoryPool.h"
#include "engine/ObjectModule.h"
#include "engine/PaintModule.h"
#include "engine/TimedActions.h"
#include "engine/controls/MessageBoxObject.h"
#include "engine/controls/TextButton.h"

namespace {

// Looked up by these exact names: the board's has a hyphen, the overlay's an underscore.
constexpr const char* kBoardName = "object-systemboard";
constexpr const char* kNoteName = "object_systemnote";
// As a COLORREF, with red in the low byte, this is green 128 with no red or blue.
constexpr uint32_t kDarkGreen = 0x8000;

void SetBoxFont(CanvasObject& canvas, uint32_t colour) {
    canvas.SetTextColor(colour, 1.0);
    canvas.SetFont(15, 400, "宋体");
}

// Splits at each '\n' and keeps empty lines, so "a\n\nb" gives "a", "" and "b", and an empty text
// gives one empty line; the result always has at least one entry. The views point into the
// caller's characters, which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t from = 0;
    while (true) {
        const size_t at = text.find('\n', from);
        lines.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        // After a trailing '\n' this equals the text's length, which substr accepts, so the loop
        // adds a last empty line and ends.
        from = at + 1;
    }
    return lines;
}

// The statistics overlay's refresh: never finishes, so it runs until the
// overlay's actions are cancelled.
int RefreshNote(SceneObject* object, void*, GameCore*, uint32_t) {
    auto* canvas = dynamic_cast<CanvasObject*>(object);
    ObjectModule* objects = object != nullptr ? object->GetObjectModule() : nullptr;
    if (canvas == nullptr || objects == nullptr) return 0;
    auto* paint = dynamic_cast<PaintModule*>(object->GetCore()->FindModule(ZENTRIX_MODULE_PAINT));
    char line[64];
    // The canvas keeps its pixels between refreshes, so the old figures must be wiped before the
    // new ones are drawn at the same places.
    canvas->Clear();
    canvas->BringToFront();
    std::snprintf(line, sizeof line, "实体:%ld", static_cast<long>(objects->GetObjectCount()));
    canvas->DrawText(0, 0, line);
    std::snprintf(line, sizeof line, "事件:%ld", static_cast<long>(objects->GetActionCount()));
    canvas->DrawText(0, 20, line);
    std::snprintf(line, sizeof line, "FPS :%0.1f", paint != nullptr ? paint->GetFps() : 0.0);
    canvas->DrawText(0, 40, line);
    canvas->Redraw();
    return 0;
}

}  // namespace

// Creates the box at a placeholder size, measures the text with the box's own canvas, then sizes
// the canvas, draws, and places the buttons around it. Returns the fade-in action's id cut to 32
// bits, or 0 when the box cannot be made.
uint32_t EngineObject::ShowMessageText(const char* text, const EngineMessage* okEvent, const EngineMessage* cancelEvent,
                                       int seconds) {
    if (GetObjectModule() == nullptr) return 0;
    MessageBoxObject* box = AddObject(std::make_unique<MessageBoxObject>());
    if (box == nullptr) return 0;
    CanvasObject* canvas = box->Create(10, 10, okEvent, cancelEvent, seconds);
    if (canvas == nullptr) return 0;
    TextButton* ok = box->GetOkButton();
    TextButton* cancel = box->GetCancelButton();
    CanvasObject* countdown = box->GetCountdownCanvas();

    // Font and margins come before any measuring, because the heights below depend on the canvas's
    // current text settings.
    SetBoxFont(*canvas, static_cast<uint32_t>(GetIntSetting(ZSET_TEXT_COLOR)));
    canvas->SetTextMargins(10, 10);

    const std::vector<std::string_view> lines = SplitLines(text != nullptr ? text : "");
    // Total height for a given width: the wrapped height of each line plus 70, which is the 10
    // pixels above the text and 60 below it for the button row.
    auto measure = [&](int width, std::vector<int>* heights) {
        int height = 70;
        for (std::string_view line : lines) {
            const int h = canvas->MeasureTextHeight(line, width);
            if (heights != nullptr) heights->push_back(h);
            height += h;
        }
        return height;
    };
    int width = 200;
    int height = measure(width, nullptr);
    // Widens a box that is too tall for its width, in steps of 50 up to 500. A text 230 high at
    // width 200 gives 200 / 300 = 0.67, so 250 is tried; if the height then falls to 260, 0.96
    // ends the loop. The cast matters: integer division would give 0 for each width below the
    // height.
    while (static_cast<double>(width) / height < 0.8 && width < 500) {
        width += 50;
        height = measure(width, nullptr);
    }
    // Collected in a separate pass at the final width, so that heights from narrower attempts
    // don't mix in; entry i belongs to lines[i] in the drawing loop.
    std::vector<int> heights;
    measure(width, &heights);

    canvas->Resize(width, height);
    canvas->SetSize(width, height);
    canvas->SetFillColor(static_cast<uint32_t>(GetIntSetting(ZSET_FILL_COLOR)));
    canvas->Clear();
    canvas->DrawBorder(0, 2);
    canvas->DrawBorder(static_cast<uint32_t>(GetIntSetting(ZSET_BORDER_COLOR)), 1);
    int y = 10;
    for (size_t i = 0; i < lines.size(); ++i) {
        canvas->DrawTextLine(lines[i], y);
        y += heights[i];
    }

    const double half = height / 2.0;
    // The row's centre lies 20 pixels above the canvas's bottom edge, as GetY is the centre.
    const double buttonY = canvas->GetY() + half - 20;
    if (ok != nullptr && cancel == nullptr) {
        ok->MoveTo(canvas->GetX(), buttonY);
        if (countdown != nullptr) countdown->MoveTo(canvas->GetRight() - 10, buttonY);
    } else if (ok != nullptr) {
        // Each button moves out from the middle by half its own width plus 10, leaving a gap of
        // 20. An OK button 60 wide is centred 40 to the left, so its right edge is 10 short of the
        // middle.
        ok->MoveTo(canvas->GetX() - ok->GetWidth() / 2 - 10, buttonY);
        cancel->MoveTo(canvas->GetX() + cancel->GetWidth() / 2 + 10, buttonY);
        if (countdown != nullptr) countdown->MoveTo(canvas->GetRight() - 10, ok->GetTop() - countdown->GetHeight() / 2);
    } else {
        if (cancel != nullptr) cancel->MoveTo(canvas->GetX(), buttonY);
        if (countdown != nullptr) countdown->MoveTo(canvas->GetX() + countdown->GetHeight() / 2, buttonY);
    }

    box->SetZ(100000);
    // The parts were placed around the canvas's earlier position, so this move relies on them
    // following the box.
    box->MoveTo(GetScreenWidth() / 2, GetScreenHeight() / 2);
    // Transparent before Show, so that the box doesn't flash at full strength before the fade
    // starts.
    box->SetAlpha(0.0);
    box->Show();
    box->Redraw();
    return static_cast<uint32_t>(FadeAction(box, 0.1, 1.0, 0, nullptr));
}

void EngineObject::ShowSystemDetails() {
    if (GetObjectModule() == nullptr) return;
    // One details box at a time: a call while one is shown closes it instead,
    // since the box has no button or countdown of its own to end it.
    if (SceneObject* shown = FindObjectByName("object-systemdetails")) {
        if (auto* open = dynamic_cast<MessageBoxObject*>(shown)) {
            if (!open->IsClosing()) {
                open->Close();
                return;
            }
            // A box that is still closing can be found under this name. Renaming it leaves the
            // name to the new box, so that the next call finds that one.
            open->SetName("");
        }
    }
    MessageBoxObject* box = AddObject(std::make_unique<MessageBoxObject>());
    if (box == nullptr) return;
    CanvasObject* canvas = box->Create(300, 200, nullptr, nullptr, 0);
    if (canvas == nullptr) return;
    // Named once Create has succeeded, so a box without a canvas isn't taken for an open one.
    box->SetName("object-systemdetails");
    canvas->SetFillColor(kDarkGreen);
    canvas->Clear();
    canvas->DrawBorder(0, 1);
    SetBoxFont(*canvas, 0xffffff);
    ObjectModule* objects = GetObjectModule();
    PaintModule* paint = GetPaintModule();
    char line[96];
    canvas->DrawText(100, 0, "<size=20>系统详情");
    // The figures are read once, on opening; unlike the statistics overlay, this box has no
    // refresh action.
    std::snprintf(line, sizeof line, "实体:%d", static_cast<int>(objects->GetObjectCount()));
    canvas->DrawText(10, 20, line);
    std::snprintf(line, sizeof line, "事件:%d", static_cast<int>(objects->GetActionCount()));
    canvas->DrawText(10, 40, line);
    std::snprintf(line, sizeof line, "内存申请:%ld Byte", static_cast<long>(MemoryPool::ObtainedBytes()));
    canvas->DrawText(10, 60, line);
    std::snprintf(line, sizeof line, "内存使用:%ld Byte", static_cast<long>(MemoryPool::HandedOutBytes()));
    canvas->DrawText(10, 80, line);
    std::snprintf(line, sizeof line, "FPS:%.1f 帧", paint != nullptr ? paint->GetFps() : 0.0);
    canvas->DrawText(10, 100, line);
    box->MoveTo(GetScreenWidth() / 2, GetScreenHeight() / 2);
    box->SetAlpha(0.0);
    box->Show();
    box->Redraw();
    FadeAction(box, 0.1, 1.0, 0, nullptr);
}

// The overlay is created on first use, even for a hide, and afterwards reused by name.
void EngineObject::ShowSystemNote(int show) {
    ObjectModule* objects = GetObjectModule();
    if (objects == nullptr) return;
    auto* note = dynamic_cast<CanvasObject*>(FindObjectByName(kNoteName));
    if (note == nullptr) {
        note = CreateCanvas(100, 100, 0xff00ff);
        if (note == nullptr) return;
        note->SetName(kNoteName);
        note->SetAlwaysOnTop();
        note->MoveTo(50, 50);
        note->SetTextColor(255, 1.0);
        note->SetFont(15, 400, "宋体");
    }
    // Needed on both paths: hiding must stop the running refresh, and showing twice would
    // otherwise leave two refreshes on one canvas.
    CancelObjectActions(note->GetId());
    if (show == 0) {
        note->Hide();
        note->Redraw();
        return;
    }
    note->BringToFront();
    note->Show();
    note->Redraw();
    TimedAction* refresh = objects->NewAction(note);
    if (refresh == nullptr) return;
    refresh->interval = 1000;
    refresh->step = RefreshNote;
    GetCore()->PostMessage(ZENTRIX_MODULE_OBJECT, ZMSG_ADD_ACTION, reinterpret_cast<uintptr_t>(refresh));
}

uint64_t EngineObject::ShowSystemBoard(const char* text, int seconds) {
    ObjectModule* objects = GetObjectModule();
    if (objects == nullptr) return 0;
    auto* board = dynamic_cast<CanvasObject*>(FindObjectByName(kBoardName));
    if (board == nullptr) {
        board = CreateCanvas(10, 10, 0xff00ff);
        if (board == nullptr) return 0;
        board->SetName(kBoardName);
        board->SetAlwaysOnTop();
        board->SetDraggable(1);
        SetBoxFont(*board, 0);
    }
    if (text != nullptr) {
        FontState font;
        board->GetFontState(font);
        // Estimates the width from the byte count at half the font size per byte, so a double-byte
        // character counts as one full size. At size 15, 20 bytes give 150; the board becomes 170
        // wide with its two margins of 10.
        int textWidth = static_cast<int>(std::strlen(text)) * font.size / 2;
        if (textWidth > GetScreenWidth() / 2) textWidth = GetScreenWidth() / 2;
        const int textHeight = board->MeasureTextHeight(text, textWidth);
        board->Resize(textWidth + 20, textHeight + 20);
        board->SetSize(textWidth + 20, textHeight + 20);
        board->SetFillColor(kDarkGreen);
        board->SetTextMargins(10, 10);
        board->Clear();
        board->DrawText(0, 10, text);
        board->DrawBorder(0, 2);
        board->DrawBorder(0xffffff, 1);
    }
    board->BringToFront();
    board->Show();
    // Recentres on each call, so a board the user has dragged returns to the middle.
    board->MoveTo(GetScreenWidth() / 2, GetScreenHeight() / 2);
    board->SetAlpha(0.0);
    board->Redraw();
    const uint64_t fade = FadeAction(board, 0.1, 1.0, 0, nullptr);
    if (seconds <= 0) return fade;
    // The hide delay is the board's own action, so that CloseSystemBoard's
    // cancel of the board's actions reaches it.
    TimedAction* delay = objects->NewAction(board);
    // With no record to be had, the board stays up until it is closed.
    if (delay == nullptr) return fade;
    const uint32_t ms = static_cast<uint32_t>(seconds) * 1000;
    delay->Parameters<DelayParams>()->ms = ms;
    delay->interval = ms;
    delay->step = DelayStep;
    delay->completion = EngineMessage(board->GetId(), EVT_HIDE, 0, 0);
    // Read before posting, since the record is the object module's from then on.
    const uint64_t id = delay->id;
    GetCore()->PostMessage(ZENTRIX_MODULE_OBJECT, ZMSG_ADD_ACTION, reinterpret_cast<uintptr_t>(delay));
    return id;
}

// Cancelling comes first, so that a pending hide delay can't later hide a board shown again. The
// board is hidden, not destroyed, and the next ShowSystemBoard reuses it.
void EngineObject::CloseSystemBoard() {
    SceneObject* board = FindSystemBoard();
    if (board == nullptr) return;
    CancelObjectActions(board->GetId());
    board->Hide();
    board->Redraw();
}

// Also finds a hidden board, so a non-null result doesn't mean it is on screen.
SceneObject* EngineObject::FindSystemBoard() {
    return GetObjectModule() != nullptr ? FindObjectByName(kBoardName) : nullptr;
}
