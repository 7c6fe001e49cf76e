// The card-view exchange and the start notice in the lab rig on the manual
// clock, from both sides: the look-on user's ask button with its 15-second
// wait, the player's question box and answer, the shown hand (its count
// bounded by the list and the body) and a refusal that hides it again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/controls/ButtonControl.h"
#include "game/TrvkGameData.h"
#include "cardgame/ui/PlayerBoard.h"
#include "game/ui/TrvkCardSprite.h"
#include "game/ui/TrvkTableView.h"
#include "platform/MessageBox.h"
#include "tests/engine/tools/ZentrixLabFixture.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"
#include "tests/game/CardImages.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game_test::kOwnChair;
using game_test::kOwnUser;

constexpr int kPlayerUser = 502;  // the player at the own (watched) chair, seen by a look-on user
constexpr int kAskerUser = 2001;  // a look-on user, seen by the player

// Gives the tests setters for the inherited state that decides who may ask: the look-on flag and
// the room's options.
class CardViewApp final : public game_test::TestTrvkApp {
public:
    void SetLookOn(int on) { isLookOn_ = on; }
    void SetGameOptions(int options) { roomInfo_.gameOptions = options; }
    static void Name(UserRecord& user, int id, const char* name) {
        user.userId = id;
        // snprintf cuts a long name to the record's buffer and still ends it with a null.
        std::snprintf(user.userName, sizeof user.userName, "%s", name);
    }
};

// Stands in for the table view with its outgoing side replaced: chat lines, asks and answers are
// stored instead of sent, while the view's own decisions run unchanged.
class CardView final : public CTrvkTableView {
public:
    explicit CardView(CGameApp& app) : app_(app) {}
    void AddChatText(const char* text) override { chat.emplace_back(text); }

    std::vector<std::string> chat;
    int asks = 0;
    std::vector<std::pair<int, int>> answers;  // asking user, allow

protected:
    CGameApp* App() override { return &app_; }
    // Counts the ask, then returns 0 whatever the count is; the comma expression does both.
    int SendCardViewAsk() override { return ++asks, 0; }
    bool SendCardViewAnswer(int askingUserId, int allow) override {
        answers.emplace_back(askingUserId, allow);
        return true;
    }

private:
    CGameApp& app_;
};

// A shown hand as the server sends it: a first word, the chair, the count
// it claims, then the codes it carries.
std::vector<uint8_t> ShownBody(int chair, int count, const std::vector<int32_t>& codes) {
    // The claimed count is written as given and need not match the number of codes, which lets a
    // test send a body that contradicts itself. Three codes make 6 words, or 24 bytes.
    std::vector<int32_t> words{0, chair, count};
    words.insert(words.end(), codes.begin(), codes.end());
    std::vector<uint8_t> body(words.size() * 4);
    std::memcpy(body.data(), words.data(), body.size());
    return body;
}

// Holds the application, the views and a message box handler that records requests instead of
// opening boxes. A test calls MakeView first, since view_ is null until then, and after that
// drives the view through its events or handlers.
class TrvkCardViewTest : public WidgetTest {
protected:
    TrvkCardViewTest() {
        game_test::AddCardImages(rig_);
        // The button images must be in the rig before MakeView builds a view that uses them.
        for (const char* name : {"btnThrow", "btn_LastThrow", "btn_KanFen", "btn_StartGame", "btn_AskCardView"}) {
            rig_.AddImage(name, lab::MakeButtonImage(40, 20));
        }
        app_.GameData().SetStatus(TABLE_STATUS_PLAYING);
    }
    // The views leave before the application whose handler they are attached to.
    ~TrvkCardViewTest() override {
        for (CardView* view : views_) rig_.scene->DestroyObject(view, 0);
    }
    // A look-on user (1001 "小王") watching chair 2 of "阿强", or that player
    // himself with "小王" looking on.
    void MakeView(bool isLookOn) {
        // The role and the names are set before the view is created, so it is built for the right
        // kind of user. kOwnUser is the user at this client: he sits at the own chair as a player
        // and in the first look-on place as a watcher.
        app_.SetLookOn(isLookOn ? 1 : 0);
        CardViewApp::Name(app_.ChairUser(kOwnChair), isLookOn ? kPlayerUser : kOwnUser, "阿强");
        CardViewApp::Name(app_.ChairUser(1), 501, "老李");
        CardViewApp::Name(app_.LookOnUser(0), isLookOn ? kOwnUser : kAskerUser, "小王");
        view_ = rig_.scene->AddObject(std::make_unique<CardView>(app_));
        views_.push_back(view_);
        const Rect rect{0, 0, 800, 600};
        view_->SetRect(&rect);
        Settle();
    }
    TrvkCardState& F(int i) { return view_->Card(i)->TrvkFields(); }
    // The watched chair's hand of n cards whose faces are not known.
    void DealHidden(int n) {
        // Writes the fields only; nothing is refreshed here. The code of -1 marks a card whose
        // face is unknown.
        for (int i = 0; i < n; ++i) {
            TrvkCardState& f = F(i);
            f.state = SPRITE_IN_HAND;
            f.ownerChair = kOwnChair;
            f.faceUp = 0;
            f.code = -1;
            f.index = i;
            f.rowCount = n;
        }
    }
    int FacesUp(int n) {
        int up = 0;
        // Both conditions count: a card turned up without a code is still an unknown card.
        for (int i = 0; i < n; ++i) up += F(i).faceUp != 0 && F(i).code >= 0 ? 1 : 0;
        return up;
    }
    void Show(const std::vector<uint8_t>& body) { view_->OnCardsShown(body.data(), body.size()); }
    ButtonControl* AskButton() { return view_->Buttons().askCardView; }
    int Sounds(const char* name) {
        int n = 0;
        for (const std::string& s : rig_.TakeSounds()) n += s.find(name) != std::string::npos ? 1 : 0;
        return n;
    }

    testing_support::ScopedGameCardCallbacks callbacks_;
    CardViewApp app_;
    CardView* view_ = nullptr;
    // A test may call MakeView several times, and view_ keeps only the newest. This list lets the
    // destructor remove all of them while app_ still exists.
    std::vector<CardView*> views_;  // the engine's
    std::vector<platform::MessageBoxRequest> boxes_;
    // Declared after boxes_, so it is destroyed first and can't write to a vector that is already
    // gone. Each box is answered with OK at once.
    platform::ScopedMessageBoxHandler handler_{[this](const platform::MessageBoxRequest& r) {
        boxes_.push_back(r);
        return platform::IDOK;
    }};
};

TEST_F(TrvkCardViewTest, TheAskButtonSendsOnceAndComesBack15SecondsAfterThePress) {
    MakeView(true);
    ASSERT_NE(AskButton(), nullptr);
    EXPECT_TRUE(AskButton()->IsShown());
    view_->SendEvent(EngineMessage(view_->GetId(), CARD_BUTTON_ASK_CARD_VIEW));
    EXPECT_EQ(view_->asks, 1);
    EXPECT_EQ(Sounds("SndHitButton"), 1);
    EXPECT_EQ(view_->chat, std::vector<std::string>{" <c=2906200>请求阿强给我看牌\r\n"});
    EXPECT_FALSE(AskButton()->IsInputEnabled());
    // The two waits stop at 14,990 ms and 15,010 ms, on either side of the limit. No answer
    // arrives in between, so only the timer can enable the button again.
    rig_.Wait(14990);
    EXPECT_FALSE(AskButton()->IsInputEnabled()) << "still waiting after 14.99 s";
    rig_.Wait(20);
    EXPECT_TRUE(AskButton()->IsInputEnabled()) << "usable again 15 s after the press, with no answer";
}

TEST_F(TrvkCardViewTest, OnlyALookOnUserOfARunningGameOutsideRandomSeatRoomsAsks) {
    struct Case {
        const char* label;
        bool isLookOn;
        int gameOptions;
        uint32_t status;
    };
    // Each case breaks a single condition and keeps the other two as they must be for an ask:
    // looking on, no 0x8 in the options, and a game being played.
    const Case cases[] = {
        {"a player", false, 0, TABLE_STATUS_PLAYING},
        {"a random-seat room", true, 0x8, TABLE_STATUS_PLAYING},
        {"no game running", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MakeView(c.isLookOn);
        app_.SetGameOptions(c.gameOptions);
        app_.GameData().SetStatus(c.status);
        // Calls the handler directly, because the button may be hidden; the handler has to refuse
        // by itself, with no sound and no chat line.
        view_->OnAskCardViewButton();
        EXPECT_EQ(view_->asks, 0);
        EXPECT_TRUE(view_->chat.empty());
        EXPECT_EQ(Sounds("SndHitButton"), 0);
        if (!c.isLookOn) {
            EXPECT_FALSE(AskButton()->IsShown()) << "a player never sees the button";
        }
    }
}

TEST_F(TrvkCardViewTest, ThePlayerIsAskedInABoxAndHisAnswerGoesOutAndIntoHisChat) {
    MakeView(false);
    // The asker's id matches the look-on record that MakeView filled in, which is where the name
    // 小王 in the chat line comes from.
    view_->OnCardViewAsked(kAskerUser);
    EXPECT_NE(view_->FindObjectByName("ViewCardsRequestBox"), nullptr);
    EXPECT_EQ(Sounds("SndHi"), 1);
    // The box's allow button: 80000007 with the asker and 1.
    view_->SendEvent(EngineMessage(view_->GetId(), TABLE_EVENT_CARD_VIEW_ANSWER, kAskerUser, 1));
    EXPECT_EQ(view_->answers, (std::vector<std::pair<int, int>>{{kAskerUser, 1}}));
    EXPECT_EQ(view_->chat, std::vector<std::string>{" <c=2906200>阿强允许小王看牌 \r\n"});
}

TEST_F(TrvkCardViewTest, AnAskerWithoutARecordGetsNoBox) {
    MakeView(false);
    // No chair or look-on record set up by MakeView has this id, so the request is dropped without
    // a box, a sound or an answer.
    view_->OnCardViewAsked(9999);
    EXPECT_EQ(view_->FindObjectByName("ViewCardsRequestBox"), nullptr);
    EXPECT_EQ(Sounds("SndHi"), 0);
    EXPECT_TRUE(view_->answers.empty());
}

TEST_F(TrvkCardViewTest, TheShownHandLiesFaceUpForTheLookOnUserAndARefusalHidesItAgain) {
    MakeView(true);
    DealHidden(3);
    // The count equals both the codes carried and the cards in the hand, so all three are turned
    // up and no message box is raised.
    Show(ShownBody(kOwnChair, 3, {40, 7, 120}));
    EXPECT_EQ(FacesUp(3), 3);
    EXPECT_EQ(Sounds("Snd_allowview"), 1);
    EXPECT_FALSE(AskButton()->IsShown()) << "the watched hand is known";
    EXPECT_TRUE(boxes_.empty());

    // The braces set every field to zero, and the test relies on the fields it leaves alone to
    // make this answer a refusal.
    CardViewAnswer refusal{};
    refusal.seat = {kPlayerUser, 3, 5, kOwnChair};
    refusal.askingUserId = 3000;  // another watcher's refusal leaves this one's view
    view_->OnCardViewAnswer(refusal);
    EXPECT_EQ(FacesUp(3), 3);
    refusal.askingUserId = kOwnUser;
    view_->OnCardViewAnswer(refusal);
    EXPECT_EQ(FacesUp(3), 0);
    // Turning the cards down is not enough: the codes are forgotten too, so the hand is as unknown
    // as before it was shown.
    EXPECT_EQ(F(0).code, -1);
    EXPECT_EQ(view_->chat.back(), " <c=2906200>阿强禁止小王看牌 \r\n");
}

TEST_F(TrvkCardViewTest, TheShownCountIsBoundedByTheListAndByTheBody) {
    MakeView(true);
    struct Case {
        const char* label;
        int hand, claimed, carried;
    };
    // The count used is the claimed one held between 0 and the smaller of 64 and the codes in the
    // body: 1000 with 3 codes becomes 3, -5 becomes 0 although 2 codes follow, and 70 with 70
    // codes becomes 64. The hand is dealt to that size, so a wrong bound would show up as a
    // mismatch.
    const Case cases[] = {
        {"a count past the body's codes", 3, 1000, 3},
        {"a negative count", 0, -5, 2},
        {"more than the 64 codes of a list", 64, 70, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears every sprite, since the cases share one view and cards left from a larger hand
        // would still belong to the watched chair.
        for (int i = 0; i < kTrvkCardSprites; ++i) F(i).Reset();
        DealHidden(c.hand);
        std::vector<int32_t> codes;
        for (int i = 0; i < c.carried; ++i) codes.push_back(i);
        boxes_.clear();
        Show(ShownBody(kOwnChair, c.claimed, codes));
        EXPECT_TRUE(boxes_.empty()) << "the bounded count matches the hand";
        EXPECT_EQ(FacesUp(c.hand), c.hand);
    }
}

TEST_F(TrvkCardViewTest, TheGameDataSubIdShowsAHandAsTheNotificationDoes) {
    MakeView(true);
    DealHidden(2);
    const std::vector<uint8_t> body = ShownBody(kOwnChair, 2, {5, 6});
    // Sends the same body layout as Show, but through the game data entry, so the sub id's
    // dispatch is covered as well.
    view_->OnGameDataB(19840341, body.data(), body.size());
    EXPECT_EQ(FacesUp(2), 2);
}

TEST_F(TrvkCardViewTest, OnlyAnotherChairsStartIsAnnounced) {
    MakeView(false);
    view_->OnPlayerStarted(kOwnChair);
    EXPECT_TRUE(view_->chat.empty());
    view_->OnPlayerStarted(1);
    EXPECT_EQ(view_->chat, std::vector<std::string>{"<c=8421504> 老李 已经开始\r\n"});
    // The same call that has just added a line must add none in a match, so the size stays at 1.
    app_.SetMatch(1);
    view_->OnPlayerStarted(1);
    EXPECT_EQ(view_->chat.size(), 1u) << "nothing in a match";
}

}  // namespace

namespace {

TEST_F(TrvkCardViewTest, APlayerBackIsAnnouncedOnceAndLosesHisOfflineMark) {
    MakeView(false);
    CPlayerBoard* board = view_->GetChairBoard(1);
    ASSERT_NE(board, nullptr);
    const int32_t chair = 1;
    uint8_t payload[4];
    // The message body is just the chair as a 4-byte integer in the machine's own byte order.
    std::memcpy(payload, &chair, sizeof payload);
    view_->OnGameDataA(19840324, payload, sizeof payload);
    EXPECT_TRUE(view_->chat.empty()) << "a board without the offline mark: nobody left";
    // The offline mark is what makes a return worth announcing. The announcement clears it, so the
    // next return is silent until the mark is set again.
    board->ShowOffline(1);
    view_->OnGameDataA(19840324, payload, sizeof payload);
    ASSERT_EQ(view_->chat.size(), 1u);
    // The end of one tag followed by the start of a colour tag shows that the line has more than
    // one tag; the exact colours are left open.
    EXPECT_NE(view_->chat[0].find("> <c="), std::string::npos);
    EXPECT_NE(view_->chat[0].find("老李重新回到了游戏!\r\n"), std::string::npos);
    EXPECT_EQ(board->GetOfflineFlag(), 0);
    view_->OnGameDataA(19840324, payload, 3);  // too short to name a chair
    EXPECT_EQ(view_->chat.size(), 1u);
}

}  // namespace
