// The replay player's controls on the lab's client in replay mode: the board
// and buttons from the replay package, playback paced by the manual clock,
// the steps, reset and the seek of the progress bar, the captions on hover
// and a file picked through the chooser.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/ProgressBar.h"
#include "frame/ReplayFile.h"
#include "frame/ui/ReplayPanel.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

// The recording: steps at these times; the pause before the fourth is
// longer than the player waits.
constexpr uint32_t kTimes[] = {0, 100, 300, 15300, 15400};
constexpr uint32_t kIds[] = {211040, 222150, 222170, 222170, 211080};

std::string RecordingBytes() {
    std::vector<uint8_t> body(kReplayGameRecordBytes + 4 * kReplaySeatRecordBytes, 0);
    body[8] = 4;  // chairs
    for (size_t i = 0; i < std::size(kTimes); ++i) {
        const uint32_t head[] = {kTimes[i], kIds[i], static_cast<uint32_t>(i + 1)};
        for (uint32_t word : head)
            for (int b = 0; b < 4; ++b) body.push_back(static_cast<uint8_t>(word >> (8 * b)));
        body.insert(body.end(), i + 1, static_cast<uint8_t>(i));
    }
    ReplayHeaderFields fields;
    fields.codeName = "frame-lab";
    fields.versionMajor = 21;
    fields.stepCount = static_cast<int32_t>(std::size(kTimes));
    fields.lastStepMs = static_cast<int32_t>(kTimes[std::size(kTimes) - 1]);
    fields.userId = framelab::kLabUserId;
    fields.chair = 2;
    const std::vector<uint8_t> file = BuildReplayFile(ReplayVariant::Table, fields, body);
    return std::string(file.begin(), file.end());
}

class ReplayPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        framelab::Options options;
        options.programDir = TRVK_PLAIN_SKIN_HOME;
        options.isNullBackend = true;
        options.isReplayMode = true;
        s_ = std::make_unique<framelab::Session>(options);
        std::string error;
        ASSERT_TRUE(s_->Start(error)) << error;
        ASSERT_NE(s_->MainGame(), nullptr);
        s_->MainGame()->CreateReplayPlayer();
        panel_ = dynamic_cast<CReplayPanel*>(s_->MainGame()->FindObjectByName("ReplayPlayer"));
        ASSERT_NE(panel_, nullptr);
        panel_->Player().onNotify = [this](uint32_t id, const uint8_t*, size_t length) {
            played_.push_back(id * 10 + static_cast<uint32_t>(length));
        };
        panel_->Player().onMessage = [](const std::string&, int) {};
        dir_.Write("game.vmrep", RecordingBytes());
        s_->Wait(20);
        (void)s_->TakeTrace();
    }
    // What each played step was: id and body length, in playing order.
    static std::vector<uint32_t> Steps(size_t from, size_t to) {
        std::vector<uint32_t> steps;
        for (size_t i = from; i < to; ++i) steps.push_back(kIds[i] * 10 + static_cast<uint32_t>(i + 1));
        return steps;
    }
    ButtonControl* Button(const char* name) const { return panel_->GetButton(name); }
    bool IsEnabled(const char* name) const { return Button(name) != nullptr && Button(name)->IsInputEnabled(); }
    void Click(const SceneObject& object) {
        s_->Move(static_cast<int>(object.GetX()), static_cast<int>(object.GetY()));
        s_->Down();
        s_->Up();
        s_->Wait(5);
    }
    void Load() { ASSERT_TRUE(panel_->Load(dir_.Path() + "game.vmrep")); }

    std::unique_ptr<framelab::Session> s_;
    CReplayPanel* panel_ = nullptr;
    testing_support::TempDir dir_;
    std::vector<uint32_t> played_;
};

TEST_F(ReplayPanelTest, BuildsTheBoardAndFollowsTheFilePickedThroughTheChooser) {
    for (const std::string& line : s_->TakeTraceLines("missing")) ADD_FAILURE() << line;
    CanvasObject* board = panel_->GetBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->IsShown());
    EXPECT_EQ(panel_->FindObjectByName("Rep_bitBoard"), board);
    const char* names[] = {"Rep_btnPlay", "Rep_btnReset", "Rep_btnPreStep", "Rep_btnNextStep", "Rep_btnOpenFile"};
    double right = board->GetLeft();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ButtonControl* button = Button(name);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->IsShown());
        // On the board, left to right, none over another.
        EXPECT_GE(button->GetLeft(), right);
        EXPECT_LE(button->GetRight(), board->GetRight());
        EXPECT_GE(button->GetTop(), board->GetTop());
        EXPECT_LE(button->GetBottom(), board->GetBottom());
        right = button->GetRight();
    }
    ButtonControl* stop = Button("Rep_btnStop");
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->IsShown());
    EXPECT_EQ(stop->GetX(), Button("Rep_btnPlay")->GetX());
    ProgressBar* bar = panel_->GetProgressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_GE(bar->GetLeft(), board->GetLeft());
    EXPECT_LE(bar->GetBottom(), Button("Rep_btnPlay")->GetTop());
    EXPECT_EQ(panel_->GetTimeText(), "00:00/00:00");

    // Nothing to play yet: only the chooser works.
    for (const char* name : {"Rep_btnPlay", "Rep_btnReset", "Rep_btnPreStep", "Rep_btnNextStep"})
        EXPECT_FALSE(IsEnabled(name)) << name;
    EXPECT_TRUE(IsEnabled("Rep_btnOpenFile"));

    dir_.Write("zenity", "#!/bin/sh\necho '" + dir_.Path() + "game.vmrep'\n");
    ::chmod((dir_.Path() + "zenity").c_str(), 0700);
    const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir_.Path() + ":" + oldPath).c_str(), 1);
    Click(*Button("Rep_btnOpenFile"));
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(panel_->Player().IsLoaded());
    EXPECT_TRUE(played_.empty());
    EXPECT_TRUE(IsEnabled("Rep_btnPlay"));
    EXPECT_TRUE(IsEnabled("Rep_btnReset"));
    EXPECT_FALSE(IsEnabled("Rep_btnPreStep"));
    EXPECT_TRUE(IsEnabled("Rep_btnNextStep"));
    EXPECT_EQ(panel_->GetTimeText(), "00:00/00:15");
}

TEST_F(ReplayPanelTest, PlaysAtTheRecordingsPaceAndCutsALongPauseToTenSeconds) {
    Load();
    Click(*Button("Rep_btnPlay"));
    EXPECT_TRUE(panel_->IsPlaying());
    EXPECT_TRUE(Button("Rep_btnStop")->IsShown());
    EXPECT_FALSE(Button("Rep_btnPlay")->IsShown());
    EXPECT_EQ(played_, Steps(0, 1));  // the first step at once
    // The steps lie 100 and 200 ms apart; an engine delay ends on a turn
    // of the engine, so each check leaves a turn or two of slack.
    s_->Wait(80);
    EXPECT_EQ(played_, Steps(0, 1));
    s_->Wait(80);
    EXPECT_EQ(played_, Steps(0, 2));
    s_->Wait(140);
    EXPECT_EQ(played_, Steps(0, 2));
    s_->Wait(100);
    EXPECT_EQ(played_, Steps(0, 3));
    // Fifteen seconds in the recording, ten on the screen.
    s_->Wait(9900);
    EXPECT_EQ(played_, Steps(0, 3));
    s_->Wait(120);
    EXPECT_EQ(played_, Steps(0, 4));
    s_->Wait(140);
    EXPECT_EQ(played_, Steps(0, 5));
    // The end: play is offered again, nothing is left to step to.
    EXPECT_FALSE(panel_->IsPlaying());
    EXPECT_TRUE(Button("Rep_btnPlay")->IsShown());
    EXPECT_FALSE(Button("Rep_btnStop")->IsShown());
    EXPECT_FALSE(IsEnabled("Rep_btnNextStep"));
    EXPECT_TRUE(IsEnabled("Rep_btnPreStep"));
    EXPECT_EQ(panel_->GetTimeText(), "00:15/00:15");
    EXPECT_DOUBLE_EQ(panel_->GetProgressBar()->GetPosition(), 1.0);
}

TEST_F(ReplayPanelTest, StopCancelsTheWaitingStepAndPlayGoesOnFromThere) {
    Load();
    Click(*Button("Rep_btnPlay"));
    s_->Wait(150);
    ASSERT_EQ(played_, Steps(0, 2));
    Click(*Button("Rep_btnStop"));
    EXPECT_FALSE(panel_->IsPlaying());
    s_->Wait(20000);
    EXPECT_EQ(played_, Steps(0, 2));
    // Playing again plays the next step at once.
    Click(*Button("Rep_btnPlay"));
    EXPECT_EQ(played_, Steps(0, 3));
    EXPECT_TRUE(panel_->IsPlaying());
}

TEST_F(ReplayPanelTest, StepsResetAndTheProgressBarSeek) {
    Load();
    for (int i = 0; i < 3; ++i) Click(*Button("Rep_btnNextStep"));
    EXPECT_EQ(played_, Steps(0, 3));
    EXPECT_TRUE(IsEnabled("Rep_btnPreStep"));
    played_.clear();
    Click(*Button("Rep_btnPreStep"));  // back to the second step: steps 0 and 1 again
    EXPECT_EQ(played_, Steps(0, 2));
    EXPECT_EQ(panel_->Player().Cursor(), 2u);

    played_.clear();
    Click(*Button("Rep_btnReset"));  // the table again, then its first step
    EXPECT_EQ(played_, Steps(0, 1));
    EXPECT_EQ(panel_->Player().Cursor(), 1u);

    // A press at the bar's middle seeks to half the recording (7.7 s): the
    // steps before it, from where the player stands; seeking back from the
    // end rewinds to the start first.
    played_.clear();
    ProgressBar* bar = panel_->GetProgressBar();
    s_->Move(static_cast<int>((bar->GetLeft() + bar->GetRight()) / 2), static_cast<int>(bar->GetY()));
    s_->Down();
    s_->Up();
    s_->Wait(5);
    EXPECT_EQ(played_, Steps(1, 3));
    EXPECT_EQ(panel_->Player().Cursor(), 3u);
    EXPECT_EQ(panel_->GetTimeText(), "00:00/00:15");
    EXPECT_NEAR(bar->GetPosition(), 300.0 / 15400.0, 1e-9);
    while (panel_->Player().PlayStep() != -1) {
    }
    played_.clear();
    s_->Down();
    s_->Up();
    s_->Wait(5);
    EXPECT_EQ(played_, Steps(0, 3));
}

TEST_F(ReplayPanelTest, HoveringAButtonShowsItsCaption) {
    Load();
    struct Case {
        const char* button;
        const char* caption;  // empty: no tip
    } cases[] = {{"Rep_btnPlay", "播放"}, {"Rep_btnNextStep", "下一步"}, {"Rep_btnOpenFile", "选择录像"},
                 {"Rep_btnReset", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const ButtonControl* button = Button(c.button);
        s_->Move(static_cast<int>(button->GetX()), static_cast<int>(button->GetY()));
        s_->Wait(5);
        EXPECT_EQ(panel_->GetTip(), c.caption);
        s_->Move(static_cast<int>(button->GetX()), static_cast<int>(panel_->GetBoard()->GetTop()) - 40);
        s_->Wait(5);
        EXPECT_EQ(panel_->GetTip(), "");
    }
    Click(*Button("Rep_btnPlay"));
    s_->Move(static_cast<int>(Button("Rep_btnStop")->GetX()) + 1, static_cast<int>(Button("Rep_btnStop")->GetY()));
    s_->Wait(5);
    EXPECT_EQ(panel_->GetTip(), "停止");
}

// Outside replay mode an application that does not record gets no player.
TEST(ReplayPanelOffTest, NoPanelWhenTheApplicationNeitherRecordsNorPlays) {
    framelab::Options options;
    options.programDir = TRVK_PLAIN_SKIN_HOME;
    options.isNullBackend = true;
    framelab::Session session(options);
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    ASSERT_NE(session.MainGame(), nullptr);
    session.MainGame()->CreateReplayPlayer();
    EXPECT_EQ(session.MainGame()->FindObjectByName("ReplayPlayer"), nullptr);
}

}  // namespace
