/*
 * Builds the replay control bar, passes its buttons on to the replay player and paces playback by
 * the recorded step times. CreateReplayPanel finds or makes the panel, and OnCreate lays out the
 * board. A button click reaches OnEvent as a code; the handler acts on the player, then Refresh
 * brings buttons, bar and time text in line. While playing, PlayOn plays the steps already due and
 * leaves one delayed kTimedStep message, whose arrival starts the next round. isPlaying_, pending_
 * and referenceMs_ belong together: code that stops or moves playback must deal with the pending
 * delay too.
 */
#include "frame/ui/ReplayPanel.h"

#include <algorithm>
#include <cstring>

#include "engine/CanvasObject.h"
#include "engine/EngineLog.h"
#include "engine/ImageRef.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/ProgressBar.h"
#include "engine/controls/ScrollBarControl.h"
#include "frame/GameApp.h"
#include "frame/PlatformUtils.h"
#include "platform/FileNames.h"

namespace {

constexpr uint32_t kTransparent = 0xFF00FF;
constexpr uint32_t kLinks = LINK_WIDGET_BODY;
constexpr int kMargin = 8;     // between the board's edge and its controls
constexpr int kGap = 6;        // between two controls of a row
constexpr int kTimeHeight = 14;
constexpr int kTimeFontSize = 10;
constexpr int kTipFontSize = 12;
constexpr int kTipHeight = 18;
constexpr int kTipPadding = 8;
constexpr int kBottomMargin = 10;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kTipFill = 0xFFFFE1;
// Exactly the buttons OnCreate adds: play, stop, reset, previous, next and the file chooser.
// AddControl returns null once the array is full, so a seventh button needs a larger value here.
constexpr int kMaxControls = 6;

// A player button: its hover shows the caption through the panel.
class ReplayButton final : public ButtonControl {
public:
    void SetPanel(uint32_t panel) { panel_ = panel; }
    void OnMouseEnter() override {
        ButtonControl::OnMouseEnter();
        // The button sends its own address, which ShowTip uses to look up the caption in
        // controls_.
        SendEvent(EngineMessage(panel_, replaypanel::kShowTip, reinterpret_cast<uintptr_t>(this)));
    }
    void OnMouseLeave() override {
        ButtonControl::OnMouseLeave();
        SendEvent(EngineMessage(panel_, replaypanel::kHideTip));
    }

private:
    uint32_t panel_ = 0;
};

// At least 1, so that an image without a size still gives a canvas that can be created and laid
// out.
int ImageWidth(const ImageRef& image) { return std::max<int>(image.width, 1); }
int ImageHeight(const ImageRef& image) { return std::max<int>(image.height, 1); }

}  // namespace

// What the panel remembers of a button. The pointer does not own it: AddObject took the
// unique_ptr. An empty caption means no tip.
struct CReplayPanel::Control {
    std::string name;
    std::string caption;
    ButtonControl* button = nullptr;
};

CReplayPanel::CReplayPanel(ReplayVariant variant)
    : player_(std::make_unique<CReplayPlayer>(variant)), controls_(std::make_unique<Control[]>(kMaxControls)) {}

// Defined here because Control is complete only in this file, and destroying the array of controls
// needs the complete type.
CReplayPanel::~CReplayPanel() = default;

// Needs board_, since the button takes its z from the board and is attached to it. The click
// message carries `code` to this panel's own OnEvent. A button is recorded only after it was made,
// so GetButton never returns a half-built one.
ButtonControl* CReplayPanel::AddControl(const char* name, const char* caption, uint32_t code) {
    if (controlCount_ >= kMaxControls || board_ == nullptr) return nullptr;
    auto* button = AddObject(std::make_unique<ReplayButton>());
    if (button == nullptr) return nullptr;
    ImageRef image;
    GetImage(&image, name, 0);
    const EngineMessage click(GetId(), code);
    button->Create(&image, &click, 0, OBJ_PIXEL_HIT);
    button->SetPanel(GetId());
    button->SetName(name);
    button->SetStateSound(BTN_SOUND_ENTER, "SndTouchButton");
    button->SetStateSound(BTN_SOUND_PRESS, "SndHitButton");
    button->SetAlwaysOnTop();
    button->SetZ(board_->GetZ() + 0.1);
    board_->AttachChild(button, kLinks);
    controls_[controlCount_++] = Control{name, caption, button};
    return button;
}

int CReplayPanel::OnCreate() {
    ControlObject::OnCreate();
    ImageRef image;
    GetImage(&image, "Rep_bitBoard", 0);
    const int w = ImageWidth(image), h = ImageHeight(image);
    board_ = CreateCanvas(w, h, kTransparent);
    // Without a board there is nothing to attach controls to. The panel stays with null members,
    // which is why the other methods test them before use.
    if (board_ == nullptr) return 1;
    board_->SetName("Rep_bitBoard");
    board_->DrawImage(&image, 0, 0, image.width, image.height, 0, 1.0);
    board_->SetAlwaysOnTop();
    board_->SetZ(kZ);
    SetBody(board_, kLinks);
    // The layout uses the board's present place. The controls are attached to the board, so
    // CreateReplayPanel can move the whole bar afterwards.
    const double left = board_->GetLeft(), top = board_->GetTop();

    // The button row along the bottom: play (or stop), reset, the two steps
    // from the left, the file chooser at the right.
    ButtonControl* play = AddControl("Rep_btnPlay", "播放", replaypanel::kPlayOrStop);
    // Same code as play: OnEvent decides by isPlaying_ which of the two was meant. Stop is left
    // out of the row below because it takes play's place.
    ButtonControl* stop = AddControl("Rep_btnStop", "停止", replaypanel::kPlayOrStop);
    ButtonControl* row[] = {play, AddControl("Rep_btnReset", "", replaypanel::kReset),
                            AddControl("Rep_btnPreStep", "上一步", replaypanel::kPreviousStep),
                            AddControl("Rep_btnNextStep", "下一步", replaypanel::kNextStep)};
    double x = left + kMargin;
    for (ButtonControl* button : row) {
        if (button == nullptr) continue;
        // MoveTo takes the centre, hence the half sizes. With a 30 pixel wide first button, its
        // centre is at left + 23 and the next one starts at left + 44. A button that could not be
        // made leaves no hole.
        button->MoveTo(x + button->GetWidth() / 2, top + h - kMargin - button->GetHeight() / 2);
        x += button->GetWidth() + kGap;
    }
    if (stop != nullptr && play != nullptr) stop->MoveTo(play->GetX(), play->GetY());
    if (ButtonControl* open = AddControl("Rep_btnOpenFile", "选择录像", replaypanel::kChooseFile)) {
        open->MoveTo(left + w - kMargin - open->GetWidth() / 2, top + h - kMargin - open->GetHeight() / 2);
    }

    // The progress bar along the top, the time text right of it.
    ImageRef background, fill, head;
    GetImage(&background, "Rep_Rrogressbar", 0);
    GetImage(&fill, "Rep_RrogressbarFill", 0);
    GetImage(&head, "Rep_RrogressbarHead", 0);
    progress_ = AddObject(std::make_unique<ProgressBar>());
    if (progress_ != nullptr) {
        progress_->SetName("Rep_Rrogressbar");
        progress_->Create(background, fill, 0.0);
        progress_->SetHead(head, GetId());
        progress_->SetDraggable(1);
        progress_->SetAlwaysOnTop();
        progress_->SetZ(board_->GetZ() + 0.1);
        if (SceneObject* body = progress_->GetBody()) {
            body->MoveTo(left + kMargin + body->GetWidth() / 2, top + kMargin + ImageHeight(head) / 2);
            board_->AttachChild(progress_, kLinks);
        }
    }
    // Without a progress bar the time text starts at the left margin and takes the whole width.
    const double timeLeft = progress_ != nullptr ? progress_->GetRight() + kGap : left + kMargin;
    const int timeWidth = std::max(static_cast<int>(left + w - kMargin - timeLeft), 1);
    time_ = CreateCanvas(timeWidth, kTimeHeight, kTransparent);
    if (time_ != nullptr) {
        time_->SetFont(kTimeFontSize, 400, "宋体");
        time_->SetTextColor(kWhite, 1.0);
        time_->SetAlwaysOnTop();
        time_->SetZ(board_->GetZ() + 0.2);
        time_->MoveTo(timeLeft + timeWidth / 2.0, progress_ != nullptr ? progress_->GetY() : top + kMargin);
        board_->AttachChild(time_, kLinks);
    }
    // One pixel wide for now: ShowTip sizes it to the caption and places it by the button each
    // time, so it is not attached to the board.
    tipCanvas_ = CreateCanvas(1, kTipHeight, kTransparent);
    if (tipCanvas_ != nullptr) {
        tipCanvas_->SetAlwaysOnTop();
        tipCanvas_->SetZ(board_->GetZ() + 0.3);
        tipCanvas_->Hide();
    }
    if (stop != nullptr) stop->Hide();
    Refresh();
    return 1;
}

ButtonControl* CReplayPanel::GetButton(const std::string& name) const {
    for (int i = 0; i < controlCount_; ++i)
        if (controls_[i].name == name) return controls_[i].button;
    return nullptr;
}

bool CReplayPanel::Load(const std::string& path) {
    // Stops first, so that a step still waiting from the old recording cannot run against the new
    // one. After a failed load playback therefore stays stopped.
    StopPlaying();
    if (!player_->LoadFromFile(path)) return false;
    Refresh();
    return true;
}

void CReplayPanel::StartPlaying() {
    if (!player_->IsLoaded()) return;
    isPlaying_ = true;
    // The buttons are swapped before PlayOn, because a recording with no further step makes PlayOn
    // call StopPlaying, which swaps them back.
    if (ButtonControl* play = GetButton("Rep_btnPlay")) play->Hide();
    if (ButtonControl* stop = GetButton("Rep_btnStop")) stop->Show();
    // Taken before the first step is played: the waits are counted from this time.
    referenceMs_ = player_->ElapsedMs();
    PlayOn(player_->PlayStep());
}

// May be called when nothing is playing. Play comes back only on a shown panel; otherwise loading
// a file into a hidden panel would bring up a lone button.
void CReplayPanel::StopPlaying() {
    if (pending_ != 0) CancelAction(pending_);
    pending_ = 0;
    isPlaying_ = false;
    if (ButtonControl* stop = GetButton("Rep_btnStop")) stop->Hide();
    if (ButtonControl* play = GetButton("Rep_btnPlay"); play != nullptr && IsShown()) play->Show();
}

// nextMs is the recorded time of the next step, -1 when there is none. With referenceMs_ at 1000,
// a step at 1000 is played at once and one at 4000 waits 3000 ms. One at 25000 waits only the
// maximum pause, yet referenceMs_ still becomes 25000, so the time cut off is not made up later.
void CReplayPanel::PlayOn(int64_t nextMs) {
    while (nextMs != -1 && nextMs <= referenceMs_) nextMs = player_->PlayStep();
    if (nextMs == -1) {
        StopPlaying();
        return;
    }
    if (pending_ != 0) CancelAction(pending_);
    // The loop above has left nextMs greater than referenceMs_, so this unsigned difference cannot
    // wrap.
    const uint32_t wait = std::min<uint32_t>(static_cast<uint32_t>(nextMs) - referenceMs_, CReplayPlayer::kMaxPauseMs);
    const EngineMessage due(GetId(), replaypanel::kTimedStep);
    pending_ = DelayAction(wait, &due);
    referenceMs_ = static_cast<uint32_t>(nextMs);
}

void CReplayPanel::Refresh() {
    const CReplayPlayer::ButtonStates states = player_->GetButtonStates();
    // Play and stop share one state, as they share one place. The file chooser is not listed and
    // so stays enabled.
    const std::pair<const char*, bool> enabled[] = {{"Rep_btnPlay", states.play},
                                                    {"Rep_btnStop", states.play},
                                                    {"Rep_btnReset", states.reset},
                                                    {"Rep_btnPreStep", states.previous},
                                                    {"Rep_btnNextStep", states.next}};
    for (const auto& [name, isEnabled] : enabled)
        if (ButtonControl* button = GetButton(name)) button->SetEnabled(isEnabled ? 1 : 0);
    // While the user drags the head, playback must not pull it back.
    if (progress_ != nullptr && !progress_->IsDragging()) progress_->SetPosition(player_->Progress());
    DrawTime();
}

void CReplayPanel::DrawTime() {
    // Set even without a canvas, so GetTimeText stays current.
    timeText_ = FormatDuration(player_->ElapsedMs()) + "/" + FormatDuration(player_->LengthMs());
    if (time_ == nullptr) return;
    time_->Clear();
    time_->DrawText(0, 0, timeText_);
    time_->Redraw();
    if (board_ != nullptr) board_->Redraw();
}

void CReplayPanel::ShowTip(const ButtonControl* button) {
    // Hiding first means that a null button, or one without a caption, leaves no old tip on
    // screen.
    HideTip();
    for (int i = 0; i < controlCount_ && button != nullptr; ++i) {
        // The reset button has no caption, so no tip.
        if (controls_[i].button != button || controls_[i].caption.empty()) continue;
        tip_ = controls_[i].caption;
        if (tipCanvas_ == nullptr) return;
        // Counts bytes at half the font size, which suits text with two bytes to a full-width
        // character: four bytes give 4 * 12 / 2 + 2 * 8 = 40 pixels.
        const int width = static_cast<int>(std::strlen(tip_.c_str())) * kTipFontSize / 2 + 2 * kTipPadding;
        tipCanvas_->Resize(width, kTipHeight);
        tipCanvas_->SetSize(width, kTipHeight);
        tipCanvas_->SetFillColor(kTipFill);
        tipCanvas_->Clear();
        tipCanvas_->DrawBorder(0, 1);
        tipCanvas_->SetFont(kTipFontSize, 400, "宋体");
        tipCanvas_->SetTextColor(0, 1.0);
        tipCanvas_->DrawTextCentered(width / 2, kTipHeight / 2, tip_);
        // Above the button, its left edge at the button's.
        tipCanvas_->MoveTo(button->GetLeft() + width / 2.0, button->GetTop() - kTipHeight / 2.0 - 2);
        tipCanvas_->Show();
        tipCanvas_->Redraw();
        return;
    }
}

void CReplayPanel::HideTip() {
    tip_.clear();
    if (tipCanvas_ != nullptr && tipCanvas_->IsShown()) {
        tipCanvas_->Hide();
        tipCanvas_->Redraw();
    }
}

int CReplayPanel::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case replaypanel::kPlayOrStop:
            if (isPlaying_)
                StopPlaying();
            else
                StartPlaying();
            Refresh();
            return 1;
        case replaypanel::kTimedStep:
            // The delay has fired, so its handle is spent and must not be cancelled later. A step
            // that arrives after playback stopped is not played.
            pending_ = 0;
            if (isPlaying_) PlayOn(player_->PlayStep());
            Refresh();
            return 1;
        case replaypanel::kReset:
            // Reset and the single steps end playback first; otherwise the waiting delay would
            // move the player on from the new place.
            StopPlaying();
            player_->Reset();
            Refresh();
            return 1;
        case replaypanel::kPreviousStep:
            StopPlaying();
            player_->PreviousStep();
            Refresh();
            return 1;
        case replaypanel::kNextStep:
            StopPlaying();
            player_->NextStep();
            Refresh();
            return 1;
        case replaypanel::kChooseFile: {
            const std::string folder = platform::NativePath(GetPlatformRoot() + "replays/");
            // A cancelled choice skips Load, so a running playback simply goes on.
            if (const std::optional<std::string> path = CReplayPlayer::ChooseFile(folder)) (void)Load(*path);
            Refresh();
            return 1;
        }
        case replaypanel::kShowTip: ShowTip(reinterpret_cast<const ButtonControl*>(message.param1)); return 1;
        case replaypanel::kHideTip: HideTip(); return 1;
        case EVT_VALUE_CHOSEN: {
            if (!player_->IsLoaded() || message.param1 == 0) return 1;
            // param1 points to the chosen fraction of the bar. A value of 0.25 in a recording of
            // 120000 ms seeks to 30000 ms.
            const double fraction = std::clamp(*reinterpret_cast<const double*>(message.param1), 0.0, 1.0);
            player_->SeekTo(static_cast<uint32_t>(fraction * player_->TotalMs()));
            // Playing goes on from the new place, at the recording's pace.
            if (isPlaying_) {
                if (pending_ != 0) CancelAction(pending_);
                pending_ = 0;
                referenceMs_ = player_->ElapsedMs();
                // The old delay was measured from the old place, so a new wait is started from the
                // time just sought.
                PlayOn(player_->NextStepMs());
            }
            Refresh();
            return 1;
        }
        case EVT_SCROLL_CHANGED: DrawTime(); return 1;
        default: return ControlObject::OnEvent(message);
    }
}

CReplayPanel* CreateReplayPanel(PanelObject& scene) {
    // A second call returns the existing panel untouched; variant, place and visibility are
    // settled on the first call only.
    if (auto* found = dynamic_cast<CReplayPanel*>(scene.FindObjectByName("ReplayPlayer"))) return found;
    CGameApp* app = GetGameApp();
    const ReplayVariant variant = app != nullptr && app->IsMatch() ? ReplayVariant::Match : ReplayVariant::Table;
    auto* panel = scene.AddObject(std::make_unique<CReplayPanel>(variant));
    if (panel == nullptr) return nullptr;
    panel->SetName("ReplayPlayer");
    if (CanvasObject* board = panel->GetBoard()) {
        Rect area;
        scene.GetRect(&area);
        // Centred across the scene, with the board's lower edge kBottomMargin above the scene's
        // bottom.
        board->MoveTo((area.left + area.right) / 2.0, area.bottom - board->GetHeight() / 2 - kBottomMargin);
    }
    if (app != nullptr && app->IsReplayMode() != 0) {
        panel->Show();
        // The stop button waits for playing.
        if (ButtonControl* stop = panel->GetButton("Rep_btnStop")) stop->Hide();
    } else {
        panel->Hide();
    }
    panel->Redraw();
    return panel;
}
