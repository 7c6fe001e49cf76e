// Captures (in the loopback server's capture layout) written from a script
// of notifications, replayed into the game's handler: the game data's state
// after each notification against its golden.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/game/GameTestSupport.h"
#include "tools/tableserver/trvk/TrvkFlowOutputs.h"

namespace {

using game_test::GameFixture;

const std::string kCaptureDir = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/captures/";

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The view of a replay: it prints the status it finds when the deal starts,
// then sets 0x21 as the table view does.
class ReplayView : public game_test::RecordingView {
public:
    std::vector<std::string>* lines = nullptr;
    void OnGameStart() override {
        char line[64];
        std::snprintf(line, sizeof line, "view-start status=0x%x", data->GetStatus());
        lines->push_back(line);
        RecordingView::OnGameStart();
    }
};

std::string StateLine(uint32_t id, CTrvkGameData& data) {
    const TrvkTableInfo& record = data.GetTableRecord();
    char line[256];
    std::snprintf(line, sizeof line,
                  "%u status=0x%x banker=%d current=%d suit=%d value=%d caller=%d count=%d levels=%d,%d,%d,%d base=%d",
                  id, data.GetStatus(), data.GetBankerChair(), data.GetCurrentChair(), data.GetTrumpSuit(),
                  data.GetTrumpValue(), data.GetCallerChair(), data.GetCallCount(), data.GetChairLevel(0),
                  data.GetChairLevel(1), data.GetChairLevel(2), data.GetChairLevel(3), record.header.silverUnit);
    return line;
}

class ReplayTest : public GameFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReplayTest, EachNotificationLeavesTheGoldenState) {
    std::vector<std::string> lines;
    ReplayView view;
    view.data = &app_.GameData();
    view.lines = &lines;
    app_.Handler().SetTrvkView(&view);

    bool isComplete = false;
    const auto messages = tableserver::ReadCapture(ReadFile(kCaptureDir + GetParam() + ".cap"), &isComplete);
    ASSERT_TRUE(isComplete);
    for (const auto& m : messages) {
        Notify(static_cast<uint32_t>(m.id), std::string(m.body.begin(), m.body.end()));
        lines.push_back(StateLine(static_cast<uint32_t>(m.id), app_.GameData()));
    }
    std::string printed;
    for (const std::string& line : lines) printed += line + "\n";
    EXPECT_EQ(printed, ReadFile(kCaptureDir + GetParam() + ".state"));
}

INSTANTIATE_TEST_SUITE_P(Captures, ReplayTest, ::testing::Values("called_game", "nobody_calls", "auction"));

}  // namespace
