// The card layer's notification handler with a recording view and game
// state: what reaches the view, what is refused, and the last-notification
// record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cardgame/CardGameApp.h"
#include "cardgame/CardNotifyHandler.h"
#include "frame/GameState.h"
#include "kpl/KplLog.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/cardgame/RecordingCore.h"

namespace {

using cardgame_test::Words;

// Answers queries with fixed values and keeps just two effects of a notification: the status word
// and the chairs marked ready. The tests read both fields directly after a call.
class RecordingState : public IGameState {
public:
    bool IsRunning() override { return false; }
    int GetStatusValue() override { return 0; }
    bool IsChairReady(int) override { return false; }
    uint32_t GetStatus() override { return status; }
    void SetStatus(uint32_t value) override { status = value; }
    int32_t GetRecordField32() override { return 0; }
    int32_t GetBaseSilver() override { return 0; }
    int32_t GetRecordField40() override { return 0; }
    int GetCurrentChair() override { return 0; }
    int GetBankerChair() override { return 0; }
    void ClearTableRecord() override {}
    void SetInfoValue(int) override {}
    // Reads the chair from bytes 12 to 15, the fourth 32-bit word, so the body must hold at least
    // 16 bytes. Words({1001, 3, 5, 3}) therefore records chair 3. memcpy is used because the body
    // pointer need not be aligned for an int32_t.
    void SetChairReady(const uint8_t* body) override {
        int32_t chair = 0;
        std::memcpy(&chair, body + 12, 4);
        readyChairs.push_back(chair);
    }

    uint32_t status = 0;
    std::vector<int> readyChairs;
};

class CardApp : public CCardGameApp {
public:
    // Own chair 2 is what makes a shown-cards message for chair 1 somebody else's and one for
    // chair 2 ours.
    CardApp() : CCardGameApp("trvk", 31203, 21, 0) { chairNo_ = 2; }
    int GetChairCount() override { return 4; }
    IGameState* GetGameState() override { return &state; }
    int GetRejectKanPaiAsk() override { return isRejecting; }

    RecordingState state;
    int isRejecting = 0;
};

// Turns each callback into one string in a single list, so one comparison checks which callbacks
// ran, in which order and with what values.
class View : public ICardTableView {
public:
    void OnPlayerStarted(int chair) override { calls.push_back("started " + std::to_string(chair)); }
    void ShowWaitingState() override { calls.push_back("waiting"); }
    void OnTrumpSet(const TrumpSetNotice& trump) override { calls.push_back("trump " + std::to_string(trump.count)); }
    // Writes the count and then four card slots whatever the count is, so a slot that no card
    // arrived for shows up as -1 instead of going unnoticed.
    void OnCardsPlayed(const ThrowMessage& play) override {
        std::string call = "played " + std::to_string(play.play.count);
        for (int i = 0; i < 4; ++i) call += " " + std::to_string(play.play.cards[i]);
        calls.push_back(call);
    }
    // The "a" and "b" prefixes are the only difference between the two game data callbacks; they
    // show which sub-id range the handler chose.
    void OnGameDataA(int32_t subId, const uint8_t*, size_t length) override {
        calls.push_back("a " + std::to_string(subId) + " " + std::to_string(length));
    }
    void OnGameDataB(int32_t subId, const uint8_t*, size_t length) override {
        calls.push_back("b " + std::to_string(subId) + " " + std::to_string(length));
    }
    void OnCardViewAsked(int userId) override { calls.push_back("asked " + std::to_string(userId)); }
    void OnCardsShown(const uint8_t*, size_t length) override { calls.push_back("shown " + std::to_string(length)); }
    void OnGameNotification(uint32_t id, const uint8_t*, size_t) override {
        calls.push_back("replay " + std::to_string(id));
    }

    std::vector<std::string> calls;
};

class CardNotifyTest : public ::testing::Test {
protected:
    CardNotifyTest() {
        KplLogInit(nullptr, 0);
        handler_.SetView(&view_);
    }
    // Passes size() as the length, since a body of packed words contains zero bytes and could not
    // be measured as a C string.
    void Notify(uint32_t id, const std::string& body) {
        handler_.OnNotify(id, reinterpret_cast<const uint8_t*>(body.data()), body.size());
    }
    // Counts matching lines, not matches: a line that holds the text twice adds one. Files without
    // the .log extension are skipped.
    int LogLinesWith(const std::string& text) {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(programDir_.Path())) {
            if (entry.path().extension() != ".log") continue;
            std::ifstream log(entry.path());
            for (std::string line; std::getline(log, line);) count += line.find(text) != std::string::npos;
        }
        return count;
    }

    // Declared first, so the directory exists before the constructor body starts the log and is
    // removed after the other members are gone. app_ must likewise stay above handler_, which is
    // built from it.
    testing_support::ScopedProgramDir programDir_;
    CardApp app_;
    View view_;
    CCardNotifyHandler handler_{app_};
};

TEST_F(CardNotifyTest, GameDataReachesTheViewWithOnlyThePayloadThatArrived) {
    struct Case {
        const char* label;
        std::string body;
        std::vector<std::string> calls;
    };
    // The head is five words, 20 bytes, with the sub-id in the third word and the payload length
    // in the fifth. The view gets the smaller of the named length and what arrived: 24 bytes
    // naming 100 leave 4, and 28 bytes naming 2 give 2. A negative length counts as 0 and still
    // reaches the view.
    const Case cases[] = {
        {"head names more than arrived", Words({3, 1001, 19840329, 0, 100, 2}), {"a 19840329 4"}},
        {"head names less than arrived", Words({3, 1001, 19840335, 0, 2, 2, 3}), {"b 19840335 2"}},
        {"negative length", Words({3, 1001, 19840324, 0, -5, 2}), {"a 19840324 0"}},
        {"a sub-id between the ranges", Words({3, 1001, 19840333, 0, 4, 2}), {}},
        {"ten bytes", Words({3, 1001, 19840329}).substr(0, 10), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        view_.calls.clear();
        Notify(CG_NTF_GAME_DATA, c.body);
        EXPECT_EQ(view_.calls, c.calls);
    }
    // Only the ten-byte body is refused and logged; the wrong lengths in the other rows are cut
    // down without a refusal.
    EXPECT_EQ(LogLinesWith("notify 229500 refused: 10 bytes, 20 needed"), 1);
}

TEST_F(CardNotifyTest, TheLastNotificationKeepsASubIdOnlyWhenItArrived) {
    const std::string body = Words({3, 1001, 19840329, 0, 0});
    handler_.RecordLastNotify(CG_NTF_GAME_DATA, reinterpret_cast<const uint8_t*>(body.data()), body.size());
    EXPECT_EQ(handler_.GetLastNotify().subId, 19840329u);
    EXPECT_EQ(handler_.GetLastNotify().length, 20u);
    // The sub-id occupies bytes 8 to 11, so a length of 11 cuts off its last byte and the record
    // must hold 0, not the value left from the call before.
    handler_.RecordLastNotify(CG_NTF_GAME_DATA, reinterpret_cast<const uint8_t*>(body.data()), 11);
    EXPECT_EQ(handler_.GetLastNotify().subId, 0u);
    // The same long body under another id also gives 0: the sub-id belongs to game data
    // notifications alone.
    handler_.RecordLastNotify(CG_NTF_CARDS_PLAYED, reinterpret_cast<const uint8_t*>(body.data()), body.size());
    EXPECT_EQ(handler_.GetLastNotify().subId, 0u);
}

TEST_F(CardNotifyTest, APlayShowsOnlyTheCardsThatArrived) {
    // The fixed part is padded to 112 bytes and the cards follow it, so 7 and 8 sit at 112 and
    // 116. The count is the last word of the fixed part, at 108.
    std::string play = Words({1001, 3, 5, 1}, 112) + Words({7, 8});
    std::memcpy(play.data() + 108, Words({5}).data(), 4);  // names five cards, two came
    Notify(CG_NTF_CARDS_PLAYED, play);
    // One byte less than the fixed part is refused as a whole, so the view still has a single
    // call.
    Notify(CG_NTF_CARDS_PLAYED, play.substr(0, 111));
    EXPECT_EQ(view_.calls, (std::vector<std::string>{"played 2 7 8 -1 -1"}));
    EXPECT_EQ(LogLinesWith("notify 222170 refused: 111 bytes, 112 needed"), 1);
}

TEST_F(CardNotifyTest, StartedPlayersOutsideTheTableAreDroppedBeforeTheStateChanges) {
    Notify(CG_NTF_PLAYER_STARTED, Words({1001, 3, 5, 3}));
    Notify(CG_NTF_PLAYER_STARTED, Words({1001, 3, 5, 9}));
    Notify(CG_NTF_PLAYER_STARTED, Words({1001, 3, 5, -1}));
    // Chairs 9 and -1 lie outside the four-chair table. Neither may reach the state or the view,
    // which shows that the range check runs before both.
    EXPECT_EQ(app_.state.readyChairs, std::vector<int>{3});
    EXPECT_EQ(view_.calls, std::vector<std::string>{"started 3"});
    EXPECT_EQ(LogLinesWith("notify 201160 dropped: chair 9"), 1);
}

TEST_F(CardNotifyTest, CardViewsAndWaitingFollowTheirConditions) {
    Notify(CG_NTF_VIEW_CARDS_ASKED, Words({2002}));
    // The same kind of request is now ignored, so 2003 never appears among the calls.
    app_.isRejecting = 1;
    Notify(CG_NTF_VIEW_CARDS_ASKED, Words({2003}));
    Notify(CG_NTF_VIEW_CARDS_SHOWN, Words({0, 1, 40}));  // another chair's cards
    // The second word is the chair. The view receives the complete three-word body, hence "shown
    // 12".
    Notify(CG_NTF_VIEW_CARDS_SHOWN, Words({0, 2, 40}));
    Notify(CG_NTF_TABLE_WAITING, "");
    // Once the game is playing, a waiting notification no longer reaches the view, which leaves
    // one "waiting" from the two sent.
    app_.SetGamePlaying();
    Notify(CG_NTF_TABLE_WAITING, "");
    EXPECT_EQ(view_.calls, (std::vector<std::string>{"asked 2002", "shown 12", "waiting"}));
}

TEST_F(CardNotifyTest, TheTrumpSetMovesTheStatusAndTheReplayFeedStaysOff) {
    Notify(CG_NTF_TRUMP_SET, Words({0, 1, 40, 3, 1, 2}));
    EXPECT_EQ(app_.state.status, 0x41u);
    Notify(CG_NTF_BOTTOM_BURIED, Words({1}));
    EXPECT_EQ(app_.state.status, 0x101u);
    // The status is 0x101 by now, so a short trump message that was handled anyway would show by
    // putting 0x41 back.
    Notify(CG_NTF_TRUMP_SET, Words({0, 1, 40, 3, 1}));  // 20 of 24 bytes
    EXPECT_EQ(app_.state.status, 0x101u);
    // The full trump message is the one call on record: burying the bottom and the short message
    // add nothing, and no "replay" entry appears.
    EXPECT_EQ(view_.calls, std::vector<std::string>{"trump 2"});
}

}  // namespace
