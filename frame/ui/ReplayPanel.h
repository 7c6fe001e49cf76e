#pragma once
// The replay player's controls on the board "Rep_bitBoard": play and stop
// (one place, one of the two shown), reset, previous and next step, the file
// chooser, the progress bar "Rep_Rrogressbar" that seeks when pressed or
// dragged, and the elapsed / total time. Hovering a button shows its caption
// in a small tip beside it.
//
// The panel owns the player (the table or the match variant, by the
// application's IsMatch) and paces playback with one engine delay at a time,
// so it follows the scene's clock: a step is played as soon as its time is
// not later than the time it waits from; a longer pause of the recording is
// cut to ten seconds.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/ControlObject.h"
#include "engine/PanelObject.h"
#include "frame/ReplayPlayer.h"

class ButtonControl;
class CanvasObject;
class ProgressBar;

namespace replaypanel {
inline constexpr uint32_t kPlayOrStop = 80000001;
inline constexpr uint32_t kTimedStep = 80000002;
inline constexpr uint32_t kReset = 80000003;
inline constexpr uint32_t kPreviousStep = 80000004;
inline constexpr uint32_t kNextStep = 80000005;
inline constexpr uint32_t kChooseFile = 80000006;
inline constexpr uint32_t kShowTip = 80000007;  // param1 the button
inline constexpr uint32_t kHideTip = 80000008;
}  // namespace replaypanel

class CReplayPanel : public ControlObject {
public:
    static constexpr double kZ = 10000;

    explicit CReplayPanel(ReplayVariant variant);
    ~CReplayPanel() override;

    // Builds the board and its controls from the replay package's images.
    int OnCreate() override;
    int OnEvent(const EngineMessage& message) override;

    CReplayPlayer& Player() { return *player_; }
    // Loads a replay file (a system path); on success playback stands at the
    // start and the controls follow.
    bool Load(const std::string& path);
    bool IsPlaying() const { return isPlaying_; }
    // "Rep_btnPlay", "Rep_btnStop", ... ; null for another name.
    ButtonControl* GetButton(const std::string& name) const;
    ProgressBar* GetProgressBar() const { return progress_; }
    CanvasObject* GetBoard() const { return board_; }
    const std::string& GetTimeText() const { return timeText_; }
    // The caption shown in the tip, empty while it is hidden.
    const std::string& GetTip() const { return tip_; }

private:
    struct Control;
    ButtonControl* AddControl(const char* name, const char* caption, uint32_t code);
    void StartPlaying();
    void StopPlaying();
    // After a step: plays on while the next step is due, else waits for it.
    void PlayOn(int64_t nextMs);
    void Refresh();
    void DrawTime();
    void ShowTip(const ButtonControl* button);
    void HideTip();

    std::unique_ptr<CReplayPlayer> player_;
    CanvasObject* board_ = nullptr;
    CanvasObject* time_ = nullptr;
    CanvasObject* tipCanvas_ = nullptr;
    ProgressBar* progress_ = nullptr;
    std::unique_ptr<Control[]> controls_;
    int controlCount_ = 0;
    std::string timeText_;
    std::string tip_;
    bool isPlaying_ = false;
    uint32_t referenceMs_ = 0;
    uint64_t pending_ = 0;
};

// The player's panel on `scene` ("ReplayPlayer", made once), at the bottom
// of the scene's centre, always on top; shown only in replay mode.
CReplayPanel* CreateReplayPanel(PanelObject& scene);
