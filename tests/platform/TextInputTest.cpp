#include "platform/TextInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/WindowBackend.h"

namespace {

using platform::IntRect;

// Rectangles are logged as x, y, width, height, while IntRect holds edges: {10, 20, 11, 34}
// becomes 10,20,1,14.
const std::vector<std::string> kFocusCaretLoss = {
    "SDL_StartTextInput",          "SDL_SetTextInputRect 10,20,1,14",
    "SDL_GetModState KMOD_CTRL=1", "SDL_SetTextInputRect 17,20,1,14",
    "SDL_StopTextInput",
};

// What an editing box asks for: focus, caret, a Ctrl key check, caret move, focus loss.
void RunBoxSession(platform::TextInput& input, bool& sawControl) {
    input.StartTextInput();
    input.SetTextInputRect(IntRect{10, 20, 11, 34});
    sawControl = input.IsControlDown();
    input.SetTextInputRect(IntRect{17, 20, 18, 34});
    input.StopTextInput();
}

TEST(TextInput, RecordingStandInLogsEveryCallAndAnswersTheGivenCtrlState) {
    platform::RecordingTextInput input;
    std::vector<std::string> sunk;
    input.SetCallSink([&](const std::string& line) { sunk.push_back(line); });
    input.SetControlDown(true);
    bool sawControl = false;
    input.StartTextInput();
    EXPECT_TRUE(input.IsActive());
    input.StopTextInput();
    EXPECT_FALSE(input.IsActive());
    // The start and stop above were logged too, so both logs are emptied before the session.
    input.ClearCalls();
    sunk.clear();

    RunBoxSession(input, sawControl);
    EXPECT_TRUE(sawControl);
    EXPECT_EQ(sunk, kFocusCaretLoss);
    // Entry 2, the Ctrl query, goes to the sink but is left out of Calls().
    const std::vector<std::string> recorded = {kFocusCaretLoss[0], kFocusCaretLoss[1], kFocusCaretLoss[3],
                                               kFocusCaretLoss[4]};
    EXPECT_EQ(input.Calls(), recorded) << "the stand-in records what reaches the system";
}

TEST(TextInput, SdlTextInputSwitchesSdlsTextInputAndReadsCtrl) {
    // The dummy driver needs no display; it must be chosen before the backend starts SDL's video.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto backend = platform::CreateSdlWindowBackend();
    ASSERT_NE(backend, nullptr);
    auto input = platform::CreateSdlTextInput();
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_IME_SHOW_UI), "1");
    std::vector<std::string> sunk;
    input->SetCallSink([&](const std::string& line) { sunk.push_back(line); });

    // Sets the modifier state directly, with no key event needed.
    SDL_SetModState(KMOD_LCTRL);
    input->StartTextInput();
    EXPECT_EQ(SDL_IsTextInputActive(), SDL_TRUE);
    input->SetTextInputRect(IntRect{10, 20, 11, 34});
    EXPECT_TRUE(input->IsControlDown());
    input->SetTextInputRect(IntRect{17, 20, 18, 34});
    input->StopTextInput();
    EXPECT_EQ(SDL_IsTextInputActive(), SDL_FALSE);
    EXPECT_EQ(sunk, kFocusCaretLoss);

    // Comes after the log is compared, since this query would add another line to it.
    SDL_SetModState(KMOD_NONE);
    EXPECT_FALSE(input->IsControlDown());
}

}  // namespace
