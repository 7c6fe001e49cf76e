#pragma once
// Shared by the game suites: the game's application seated as user 1001 at
// chair 2 of table 5, room 3, in a program folder of its own; a table view
// that records each call it gets; and the daily log's lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "game/TrvkApp.h"
#include "kpl/KplLog.h"
#include "platform/Paths.h"
#include "rules/CardCodes.h"
#include "rules/TrvkRecords.h"
#include "tests/fixtures/TempDir.h"

namespace game_test {

inline constexpr int kOwnUser = 1001;
inline constexpr int kOwnChair = 2;

class TestTrvkApp : public CTrvkApp {
public:
    TestTrvkApp() {
        userId_ = kOwnUser;
        chairNo_ = kOwnChair;
        tableInfo_.tableNo = 5;
        roomInfo_.roomId = 3;
    }
    void SetMatch(int isMatch) { isMatch_ = isMatch; }
    int workAreaWidth = 1920;

protected:
    int GetWorkAreaWidth() override { return workAreaWidth; }
};

// Each call the handler makes on the view, as one short line.
class RecordingView : public ITrvkTableView {
public:
    std::vector<std::string> calls;
    CTrvkGameData* data = nullptr;  // the view's start of the deal sets 0x21 here

    void OnPlayerStarted(int chair) override { Add("started " + std::to_string(chair)); }
    void OnPlayerOffline(int userId) override { Add("offline " + std::to_string(userId)); }
    void ShowWaitingState() override { Add("waiting"); }
    void OnAuctionBid(const BidMessage& bid) override {
        Add("bid " + std::to_string(bid.chair) + " " + std::to_string(bid.pass) + " " + std::to_string(bid.value));
    }
    void OnAuctionOver() override { Add("auction-over"); }
    void OnTrumpCalled(const TrumpCallMessage& call) override { Add("trump-called " + std::to_string(call.chair)); }
    void OnTrumpSet(const TrumpSetNotice& trump) override { Add("trump-set " + std::to_string(trump.count)); }
    void OnBottomBuried() override { Add("bottom-buried"); }
    void OnCardsPlayed(const ThrowMessage& play) override {
        Add("played " + std::to_string(play.chair) + " " + std::to_string(play.play.count));
    }
    void OnCardsPlayedB(const ThrowMessage& play) override { Add("played-b " + std::to_string(play.play.count)); }
    void OnGameDataA(int32_t subId, const uint8_t*, size_t length) override {
        Add("data-a " + std::to_string(subId) + " " + std::to_string(length));
    }
    void OnGameDataB(int32_t subId, const uint8_t*, size_t length) override {
        Add("data-b " + std::to_string(subId) + " " + std::to_string(length));
    }
    void OnCardViewAsked(int userId) override { Add("view-asked " + std::to_string(userId)); }
    void OnCardViewAnswer(const CardViewAnswer& answer) override {
        Add("view-answer " + std::to_string(answer.isAllowed));
    }
    void OnCardsShown(const uint8_t*, size_t length) override { Add("shown " + std::to_string(length)); }
    void OnGameStart() override {
        Add("game-start");
        if (data != nullptr) data->SetStatus(TABLE_STATUS_CALL_TRUMP | TABLE_STATUS_PLAYING);
    }
    void OnGameResult(const TrvkResultInfo&) override { Add("result"); }
    void ResetTable() override { Add("reset"); }
    void RefreshPlayerBoards() override { Add("boards"); }
    void OnTrumpCallShown(const DealCallMessage& call) override { Add("call-shown " + std::to_string(call.chair)); }
    void OnTrumpTurned(const TrumpTurnedNotice& turned) override { Add("turned " + std::to_string(turned.caller)); }
    void OnQuickChat(const uint8_t*, size_t) override { Add("quick-chat"); }
    void RefreshScores() override { Add("scores"); }
    void HideScoreBar() override { Add("hide-scores"); }
    void RaiseMainWindow() override { Add("raise"); }

private:
    void Add(std::string call) { calls.push_back(std::move(call)); }
};

// The code of the n-th card of the suit and value among the four decks, -1
// when there is none.
inline int CardOf(int suit, int value, int n = 0) {
    for (int code = 0; code < kTrvkCards; ++code) {
        if (GetCardSuit(code) == suit && GetCardValue(code) == value && n-- == 0) return code;
    }
    return -1;
}

// The ticks at which a recording view got the event code, from its
// (code, tick) pairs.
inline std::vector<uint32_t> TicksOf(const std::vector<std::pair<uint32_t, uint32_t>>& events, uint32_t code) {
    std::vector<uint32_t> ticks;
    for (const auto& [c, tick] : events) {
        if (c == code) ticks.push_back(tick);
    }
    return ticks;
}

// The lines of every daily log in the folder.
inline std::vector<std::string> LogLines(const std::string& dir) {
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".log") continue;
        std::ifstream log(entry.path());
        for (std::string line; std::getline(log, line);) lines.push_back(line);
    }
    return lines;
}

inline int CountLinesWith(const std::string& dir, const std::string& text) {
    int count = 0;
    for (const std::string& line : LogLines(dir)) count += line.find(text) != std::string::npos;
    return count;
}

// The application in a fresh program and settings folder, its handler
// talking to a recording view; logs go to the program folder.
class GameFixture : public ::testing::Test {
protected:
    GameFixture() {
        platform::SetConfigDirOverride(programDir_.Path() + "config/");
        KplLogInit(nullptr, 0);
        view_.data = &app_.GameData();
        app_.Handler().SetTrvkView(&view_);
    }
    ~GameFixture() override { platform::SetConfigDirOverride(""); }

    void Notify(uint32_t id, const std::string& body) {
        app_.Handler().OnNotify(id, reinterpret_cast<const uint8_t*>(body.data()), body.size());
    }
    const std::string& Dir() const { return programDir_.Path(); }

    testing_support::ScopedProgramDir programDir_;
    TestTrvkApp app_;
    RecordingView view_;
};

}  // namespace game_test
