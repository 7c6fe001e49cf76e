// The tournament's panels on the lab's client in match mode: the null
// backend, the manual clock and the plain look of the stand-in skin. The
// match's answers and notifications go in through the application and the
// dispatch as the connection hands them on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/MessageQueueObject.h"
#include "engine/controls/NumberDisplay.h"
#include "engine/controls/SpriteFontText.h"
#include "frame/GameApp.h"
#include "frame/GameNotifyHandler.h"
#include "frame/MatchRecords.h"
#include "frame/ui/MatchPanel.h"
#include "platform/Gbk.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

// Trace lines are UTF-8; the literals here are GBK like the client's texts.
std::string Gbk(const std::string& utf8) { return platform::Utf8ToGbk(utf8, platform::Unmappable::Question); }

// Writes the value in the host's byte order and grows the body when it is too short, filling the
// gap with zeros. Put at offset 96 into an empty body leaves 100 bytes. memcpy makes unaligned
// offsets fine.
void Put(std::vector<uint8_t>& body, size_t offset, int32_t value) {
    if (body.size() < offset + 4) body.resize(offset + 4);
    std::memcpy(body.data() + offset, &value, 4);
}
// Makes room for a closing NUL but does not write it. The terminator is the zero already there, so
// a body filled with other bytes would leave the text open-ended.
void PutText(std::vector<uint8_t>& body, size_t offset, const std::string& gbk) {
    if (body.size() < offset + gbk.size() + 1) body.resize(offset + gbk.size() + 1);
    std::memcpy(body.data() + offset, gbk.data(), gbk.size());
}

// Tests name just the fields they care about and must do so in declaration order, as designated
// initializers require.
struct Login {
    int seconds = 3600;
    // Tests of rounds, tables left and results log in with 500 instead.
    int state = 0;
    int fee = 500;
    // 1 shows the fee in 两, 2 shows it in 通宝, and 3 shows no fee text.
    int feeKind = 1;
    int signUps = 12;
    int rankLevel = 4;
    int rankPoints = 30;
    // The total to reach, not the remainder: with 30 points held, the welcome message asks for 70.
    int pointsForNext = 100;
};

// Each test gets a started client. Input goes in through LogIn, Notify or the app's answer
// methods, time moves only by s_->Wait, and results are read from the panel state or the trace. s_
// is declared last so that the session is destroyed before the two temporary directories.
class MatchPanelTest : public ::testing::Test {
protected:
    // A failed ASSERT only leaves the function it stands in, so the macro is needed to carry the
    // failure out of Restart.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Restart()); }
    // A new client in place of the one that may have closed; the new
    // session is built before the old one goes.
    void Restart() {
        framelab::Options options;
        options.programDir = TRVK_PLAIN_SKIN_HOME;
        options.isNullBackend = true;
        options.isMatch = true;
        auto next = std::make_unique<framelab::Session>(options);
        std::string error;
        ASSERT_TRUE(next->Start(error)) << error;
        s_ = std::move(next);
        ASSERT_NE(Frame().GetMatchPanel(), nullptr);
        // Drops the lines written during start-up, so that a test's counts cover only what it
        // caused itself.
        s_->TakeTrace();
    }

    CGameFrame& Frame() { return *s_->Frame(); }
    CGameApp& App() { return s_->Application(); }
    // Refers into the current session. After Restart it has to be fetched again, since the old
    // session's objects are gone.
    MatchPanelState& M() { return *Frame().GetMatchPanel(); }
    Rect MainRect() {
        Rect r;
        Frame().GetMainGame()->GetRect(&r);
        return r;
    }
    void Notify(uint32_t id, const std::vector<uint8_t>& body) {
        App().GetNotifyHandler()->OnNotify(id, body.data(), body.size());
    }
    // Builds the login reply as a 260-byte player record followed by 68 bytes of match data, 328
    // in all. The rank level and points sit in the record at 96 and 100, while the kExtra offsets
    // count from 260.
    void LogIn(const Login& in) {
        std::vector<uint8_t> reply(260 + 68);
        Put(reply, 0, framelab::kLabUserId);
        Put(reply, 96, in.rankLevel);
        Put(reply, 100, in.rankPoints);
        Put(reply, 260 + match::kExtraState, in.state);
        Put(reply, 260 + match::kExtraSecondsToStart, in.seconds);
        Put(reply, 260 + match::kExtraFee, in.fee);
        Put(reply, 260 + match::kExtraFeeKind, in.feeKind);
        Put(reply, 260 + match::kExtraSignUpCount, in.signUps);
        Put(reply, 260 + match::kExtraPointsForNextRank, in.pointsForNext);
        App().OnMatchLoginOk(reply.data(), reply.size());
    }
    // Empties the whole trace, including the lines that do not match the prefix. A test that wants
    // several kinds of line from one stretch must call Lines("") once and count in the result. The
    // prefix is compared before the conversion to GBK, so it should be plain ASCII.
    std::vector<std::string> Lines(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& line : s_->TakeTrace())
            if (line.rfind(prefix, 0) == 0) out.push_back(Gbk(line));
        return out;
    }
    // Counts matching lines, not occurrences: a line holding the needle twice counts once.
    static int Count(const std::vector<std::string>& lines, const std::string& needle) {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.find(needle) != std::string::npos; }));
    }
    // Compares image descriptors, not pixels or frame numbers. The null check keeps a picture
    // missing from the skin from matching a sprite that has no picture either.
    bool ShowsPicture(SpriteObject* sprite, const char* name) {
        ImageRef shown, wanted;
        sprite->GetImageRef(shown);
        Frame().GetImage(&wanted, name, 0);
        return wanted.descriptor != nullptr && shown.descriptor == wanted.descriptor && sprite->IsShown();
    }

    // The lobby's key, without which no text reaches the lobby.
    void LoadLobbyKey() {
        config_.Write("kpl.ini", "[LOBBY]\nKey=000102030405060708090a0b0c0d0e0f\n");
        std::filesystem::permissions(config_.Path() + "kpl.ini",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        ASSERT_TRUE(App().GetLobbyKey().Load(config_.Path() + "kpl.ini"));
    }

    testing_support::ScopedProgramDir dir_;
    testing_support::TempDir config_;
    std::unique_ptr<framelab::Session> s_;
};

// Leading zero parts are dropped, but zeros after the first shown part stay. 90060 is 86400 + 3600
// + 60, hence one day, one hour, one minute and 0秒, while 0 still shows its seconds.
TEST(MatchCountdownText, ShowsPartsFromTheFirstNonZeroOne) {
    const struct {
        int seconds;
        const char* text;
    } cases[] = {
        {90060, "比赛倒计时:1天1小时1分0秒"}, {86400, "比赛倒计时:1天0小时0分0秒"}, {3599, "比赛倒计时:59分59秒"},
        {3600, "比赛倒计时:1小时0分0秒"},     {59, "比赛倒计时:59秒"},               {0, "比赛倒计时:0秒"},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchCountdownText(c.seconds), c.text) << c.seconds;
}

TEST_F(MatchPanelTest, CountdownStepsEachSecondAndBarsTheGiveUpInTheLastMinute) {
    // The login takes the first step itself: 90061 is shown as 90060 at once.
    LogIn({.seconds = 90061});
    EXPECT_EQ(M().countdownShown, "比赛倒计时:1天1小时1分0秒");
    EXPECT_TRUE(M().countdownText->IsShown());
    EXPECT_TRUE(M().giveUpButton->IsShown());
    // One step falls due in this time, with 100 ms to spare, leaving 90059.
    s_->Wait(1100);
    EXPECT_EQ(M().countdownShown, "比赛倒计时:1天1小时0分59秒");
    EXPECT_EQ(App().GetMatchSecondsToStart(), 90059);

    // Each glyph is the frame of its place in the glyph set; the second 时 wins.
    const ImageRef* colon = M().countdownText->FindGlyph(static_cast<uint8_t>(':'));
    ASSERT_NE(colon, nullptr);
    EXPECT_EQ(colon->frame, 5);
    const std::string shi = "时";
    // A double-byte character is looked up by its lead byte in the high half and its trail byte in
    // the low half. The uint8_t casts keep bytes above 0x7F from being sign-extended into the key.
    const ImageRef* glyph = M().countdownText->FindGlyph(static_cast<uint16_t>(uint8_t(shi[0]) << 8 | uint8_t(shi[1])));
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->frame, 7);
    const ImageRef* nine = M().countdownText->FindGlyph(static_cast<uint8_t>('9'));
    ASSERT_NE(nine, nullptr);
    // The digits have a strip of their own, so this 9 is a different picture from frame 9 of the
    // character set, which is 秒.
    EXPECT_EQ(nine->frame, 9);

    // The give-up button sits in the table's bottom-left corner before the start.
    const Rect r = MainRect();
    EXPECT_EQ(M().giveUpButton->GetLeft(), r.left);
    EXPECT_EQ(M().giveUpButton->GetBottom(), r.bottom);
}

// The dump lists each shown glyph text's frames: the characters' places in
// the glyph set, a gap for a character the set lacks.
TEST_F(MatchPanelTest, DumpListsTheGlyphFramesOfEachText) {
    // Shown as 59分59秒, because the login already takes one second off.
    LogIn({.seconds = 3600});
    std::vector<uint8_t> left(28);
    Put(left, match::kTablesLeftCount, 3);
    Put(left, match::kTablesLeftPromoted, 2);
    // The login above left the state at 0. The tables-left text depends on it:
    // TablesLeftTextAndPicture shows that the text stays unchanged in state 600.
    App().SetMatchState(500);
    Notify(211220, left);
    testing_support::TempDir out;
    ASSERT_TRUE(s_->Dump(out.Path() + "match.png"));
    // The dump puts its object listing beside the picture, under the picture's name with .objects
    // added.
    std::ifstream objects(out.Path() + "match.png.objects");
    std::string text((std::istreambuf_iterator<char>(objects)), std::istreambuf_iterator<char>());
    // 比赛倒计时:59分59秒 in the countdown's set 比赛倒计时:天时分秒小 (the later 时 wins),
    // the digits from their own strip.
    EXPECT_NE(text.find(" frames 0 1 2 3 7 5 5 9 8 5 9 9\n"), std::string::npos) << text;
    // " 还有3桌游戏中，前2名晋级" in 还有桌游戏中前名晋级，: the leading space is a gap.
    EXPECT_NE(text.find("MatchText tablesLeft"), std::string::npos) << text;
    // Read in order: the gap, 还 0, 有 1, the digit 3, 桌 2, 游戏中 3 4 5, the comma 10, 前 6, the digit
    // 2, 名 7, 晋级 8 9. Digits and characters share the number range because each frame counts
    // within its own picture.
    EXPECT_NE(text.find(" frames gap 0 1 3 2 3 4 5 10 6 2 7 8 9\n"), std::string::npos) << text;
}

TEST_F(MatchPanelTest, LastMinuteAndZeroCountdowns) {
    // The step taken at login leaves 59 seconds, which is already inside the last minute, so the
    // give-up button is gone without any waiting.
    LogIn({.seconds = 60});
    EXPECT_EQ(M().countdownShown, "比赛倒计时:59秒");
    EXPECT_FALSE(M().giveUpButton->IsShown());
    // A later login (a sign-up answer) keeps the give-up away.
    LogIn({.seconds = 30});
    EXPECT_FALSE(M().giveUpButton->IsShown());
    s_->Wait(40 * 1000);
    // The last step stops the countdown and hides its text.
    EXPECT_FALSE(M().countdownText->IsShown());
    // Ten seconds were waited beyond the end, and the count stays at 0 instead of going negative.
    EXPECT_EQ(App().GetMatchSecondsToStart(), 0);
}

// A login with zero seconds has its own text, 0时0分0秒, where MatchCountdownText(0) would give 0秒.
TEST_F(MatchPanelTest, ZeroSecondsShowsTheEmptyClockWithoutRepeating) {
    LogIn({.seconds = 0});
    EXPECT_EQ(M().countdownShown, "比赛倒计时:0时0分0秒");
    // 0 means that no repeating action was scheduled.
    EXPECT_EQ(M().countdownAction, 0u);
    s_->TakeTrace();
    s_->Wait(3000);
    EXPECT_EQ(Count(Lines("event GameFrame"), " 80000045 "), 0);
}

TEST_F(MatchPanelTest, LoginClearsTheChatThenWelcomesWithThePointsStillNeeded) {
    LogIn({.signUps = 12, .rankLevel = 4, .rankPoints = 30, .pointsForNext = 100});
    const std::vector<std::string> lines = Lines("");
    // Gives the index of the first line holding the needle, or lines.size() when there is none. A
    // missing line therefore fails a comparison only when it is on the left-hand side. That is why
    // the last one, the welcome, is first asserted to exist before it is used as an index.
    const auto at = [&](const std::string& needle) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(needle) != std::string::npos; }) -
               lines.begin();
    };
    EXPECT_LT(at("event MainGame 80000030"), at("event MainGame 80000028 12"));
    EXPECT_LT(at("event MainGame 80000028 12"), at("event SubSystem 80000030"));
    EXPECT_LT(at("event SubSystem 80000028 12"), at("event SubSystem 80000083"));
    const auto welcome = at("chat  <z=vm系统通知>");
    ASSERT_LT(welcome, static_cast<long>(lines.size()));
    EXPECT_LT(at("event SubSystem 80000083"), welcome);
    // 70 is the 100 points needed less the 30 already held.
    EXPECT_EQ(lines[welcome], "chat  <z=vm系统通知><c=527845> 欢迎加入比赛,您还需要获得:\r\n<c=16711680>70段位分"
                              "<c=527845>升入<z=bit_Duan,5><m=zxf加油>\r\n");
}

// The server's sign-up count reaches the scenes as the number, as the login's does.
TEST_F(MatchPanelTest, SignUpCountNotificationPassesItsFirstWord) {
    std::vector<uint8_t> body(8);
    Put(body, 0, 17);
    Notify(211242, body);
    // Three bytes cannot hold the count, so this one must be dropped. The comparison with the full
    // event list below would show any event it caused.
    Notify(211242, std::vector<uint8_t>(3, 9));
    const std::vector<std::string> lines = Lines("event ");
    // The number goes to the main game first and then to the side scene, once each.
    EXPECT_EQ(lines, (std::vector<std::string>{"event MainGame 80000028 17 0", "event SubSystem 80000028 17 0"}));
}

TEST_F(MatchPanelTest, NotSignedUpShowsTheButtonUnderTheAnimationAndTheFeeBesideIt) {
    const struct {
        int kind;
        const char* fee;
    } cases[] = {{1, "报名费500两\r\n"}, {2, "报名费500通宝\r\n"}, {3, ""}};
    // The same session logs in again for each fee kind, so a text left over from the previous kind
    // would show up here.
    for (const auto& c : cases) {
        LogIn({.fee = 500, .feeKind = c.kind});
        App().OnMatchNotSignedUp();
        SpriteObject* wait = M().waitAnimation;
        ButtonControl* button = M().signUpButton;
        EXPECT_TRUE(ShowsPicture(wait, "animation_NoSignUp"));
        EXPECT_TRUE(button->IsShown());
        EXPECT_EQ(button->GetX(), wait->GetX());
        // Y is the button's centre, so adding its full height leaves a gap of half a button below
        // the animation.
        EXPECT_EQ(button->GetY(), wait->GetBottom() + button->GetHeight());
        EXPECT_EQ(M().feeShown, c.fee) << c.kind;
        SpriteFontText* fee = M().feeText;
        // X is the text's centre: half its width plus 10 leaves 10 pixels between the two edges,
        // whatever the fee's length.
        EXPECT_EQ(fee->GetX(), button->GetRight() + fee->GetWidth() / 2 + 10);
        EXPECT_EQ(fee->GetY(), button->GetY());
    }
}

TEST_F(MatchPanelTest, SignUpAndGiveUpRestFiveSeconds) {
    LogIn({});
    App().OnMatchNotSignedUp();
    for (ButtonControl* button : {M().signUpButton, M().giveUpButton}) {
        const std::string request = button == M().signUpButton ? "request MatchSignUp" : "request MatchGiveUp";
        s_->TakeTrace();
        button->SendClick();
        // Falls within the rest started by the first click and must send nothing.
        button->SendClick();
        EXPECT_EQ(Count(Lines("request "), request), 1);
        // The rest runs from the engine's next tick on.
        s_->Wait(4900);
        // Still 100 ms short of five seconds. The click is swallowed and must not restart the
        // rest, or the one 200 ms later would be swallowed too.
        button->SendClick();
        EXPECT_EQ(Count(Lines("request "), request), 0);
        s_->Wait(200);
        button->SendClick();
        EXPECT_EQ(Count(Lines("request "), request), 1);
    }
}

TEST_F(MatchPanelTest, SignUpAnswersShowTheNoticeAndEnterTheMatchAgain) {
    LogIn({});
    App().OnMatchNotSignedUp();
    s_->TakeTrace();
    // Sixteen zero bytes are enough here; what is tested is the reaction to the id.
    Notify(211203, std::vector<uint8_t>(16));
    EXPECT_FALSE(M().signUpButton->IsShown());
    EXPECT_FALSE(M().feeText->IsShown());
    EXPECT_FALSE(M().countdownText->IsShown());
    // Taken once for both counts, because reading the trace empties it.
    std::vector<std::string> lines = Lines("");
    EXPECT_EQ(Count(lines, "sound snd_dang"), 1);
    EXPECT_EQ(Count(lines, "request EnterMatch"), 1);
    Notify(211204, std::vector<uint8_t>(16));
    EXPECT_EQ(Count(Lines("request "), "request EnterMatch"), 1);
}

TEST_F(MatchPanelTest, TerminalStatesShowTheirPictureAndCloseAfterFifteenSeconds) {
    // The order of the rows matters. The checks after the loop look at the session left by the
    // last row, so OnMatchQuit, the one case that keeps the client open, has to stay at the end.
    const struct {
        void (CGameApp::*answer)();
        const char* picture;
        bool closes;
    } cases[] = {
        {&CGameApp::OnMatchEliminated, "bit_Washout", true},
        {&CGameApp::OnMatchAlreadyStarted, "bit_MatchStarted", true},
        {&CGameApp::OnMatchEnded, "bit_MatchEnd", true},
        {&CGameApp::OnMatchCancelled, "bit_SystemCancel", true},
        {&CGameApp::OnMatchAwaitingCheck, "bit_WaitSignUpCheck", true},
        {&CGameApp::OnMatchRejected, "bit_SystemRejected", true},
        {&CGameApp::OnMatchTooLate, "bit_MatchLate", true},
        {&CGameApp::OnMatchQuit, "bit_SelfCancel", false},
    };
    for (const auto& c : cases) {
        // The previous case may have closed its client, so each case needs a new one.
        ASSERT_NO_FATAL_FAILURE(Restart());
        // Ten minutes are far more than the 15.1 seconds waited, so a hidden countdown at the end
        // means it was stopped, not that it ran out.
        LogIn({.seconds = 600});
        (App().*c.answer)();
        EXPECT_TRUE(ShowsPicture(M().waitAnimation, c.picture)) << c.picture;
        s_->TakeTrace();
        s_->Wait(14900);
        EXPECT_EQ(Count(Lines("event GameFrame"), " 80000091 "), 0) << c.picture;
        // Brings the wait to 15.1 seconds, just past the close, after 14.9 seconds had shown
        // nothing.
        s_->Wait(200);
        EXPECT_EQ(Count(Lines("event GameFrame"), " 80000091 "), c.closes ? 1 : 0) << c.picture;
        EXPECT_EQ(s_->HasEnded(), c.closes) << c.picture;
    }
    // The self-cancelled entry is back at the sign-up, its countdown stopped.
    EXPECT_TRUE(M().signUpButton->IsShown());
    EXPECT_FALSE(M().countdownText->IsShown());
}

TEST_F(MatchPanelTest, BeginRaisesPlaysTheStartFadesThenQueriesTheMatch) {
    LogIn({});
    s_->TakeTrace();
    Notify(211199, std::vector<uint8_t>(16));
    s_->Wait(5);
    std::vector<std::string> lines = Lines("");
    EXPECT_EQ(Count(lines, "window raise"), 1);
    EXPECT_EQ(Count(lines, "event SubSystem 80000025"), 1);
    EXPECT_EQ(Count(lines, "sound Snd_GameStart"), 1);
    SpriteObject* picture = M().matchPicture;
    ASSERT_NE(picture, nullptr);
    const Rect r = MainRect();
    EXPECT_EQ(picture->GetX(), r.left + (r.right - r.left) / 2);
    EXPECT_EQ(picture->GetY(), r.top + (r.bottom - r.top) / 3);
    // Lies between the dimmer at 50000 and the result dialog at 60000.
    EXPECT_DOUBLE_EQ(picture->GetZ(), 52000);
    EXPECT_FALSE(M().giveUpButton->IsShown());
    EXPECT_FALSE(M().waitAnimation->IsShown());
    // The picture plays once, then the fade takes 50 steps of 30 ms, then
    // the query goes out once.
    const uint32_t played = picture->GetTotalDuration();
    EXPECT_GT(played, 0u);
    // The fade lasts 50 × 30 = 1500 ms, so this stops shortly before its end: the picture is
    // almost gone, but the query must not be out yet. The next 300 ms carry it past the end.
    s_->Wait(played + 1400);
    EXPECT_EQ(Count(Lines("request "), "SendMatchQuery"), 0);
    EXPECT_LT(picture->GetAlpha(), 0.2);
    s_->Wait(300);
    EXPECT_EQ(Count(Lines("request "), "SendMatchQuery"), 1);
    s_->Wait(100);
    EXPECT_TRUE(M().waitAnimation->IsShown());
}

TEST_F(MatchPanelTest, MatchOverCancelsAStartStillRunning) {
    LogIn({});
    Notify(211199, std::vector<uint8_t>(16));
    s_->Wait(300);
    s_->TakeTrace();
    // The end of the match arrives 300 ms into the start sequence. The sequence would otherwise
    // finish with a match query, which must not go out any more.
    Notify(211190, std::vector<uint8_t>(40));
    s_->Wait(3000);
    const std::vector<std::string> lines = Lines("");
    EXPECT_EQ(Count(lines, "SendMatchQuery"), 0);
    EXPECT_EQ(Count(lines, "sound Snd_GameWin"), 1);
    EXPECT_FALSE(M().waitAnimation->IsShown());
}

TEST_F(MatchPanelTest, RoundBannerShowsTwoSecondsThenAsksForATable) {
    LogIn({.state = 500});
    std::vector<uint8_t> state(244);
    // The remaining words of the 244-byte table state stay zero; only the round is needed for the
    // banner.
    Put(state, match::kTableStateRound, 2);
    s_->TakeTrace();
    Notify(211150, state);
    EXPECT_EQ(M().roundShown, "定局淘汰第2轮");
    EXPECT_TRUE(M().roundText->IsShown());
    EXPECT_EQ(Count(Lines("event MainGame"), " 80000002 "), 1);
    s_->Wait(2100);
    EXPECT_FALSE(M().roundText->IsShown());
    // Together with the 2.1 seconds above this makes 15.1 seconds since the notification. Exactly
    // one table request may have gone out by then.
    s_->Wait(13000);
    EXPECT_EQ(Count(Lines("request "), "SendTableRequest"), 1);
}

TEST_F(MatchPanelTest, TablesLeftTextAndPicture) {
    LogIn({.state = 500});
    // Sends one 28-byte tables-left notification. PutText lengthens the body when the text does
    // not fit.
    const auto left = [&](int flag, int tables, int promoted, const std::string& text) {
        std::vector<uint8_t> body(28);
        Put(body, match::kTablesLeftFlag, flag);
        Put(body, match::kTablesLeftCount, tables);
        Put(body, match::kTablesLeftPromoted, promoted);
        if (!text.empty()) PutText(body, match::kTablesLeftText, text);
        Notify(211220, body);
    };
    left(0, 3, 0, "");
    EXPECT_EQ(M().tablesLeftShown, "还有3桌游戏中");
    // With promoted places the text gains a second part and a leading space; without them it has
    // neither.
    left(0, 3, 2, "");
    EXPECT_EQ(M().tablesLeftShown, " 还有3桌游戏中，前2名晋级");
    // Zero tables leave the earlier text standing, even though a promoted count came along.
    left(0, 0, 5, "");
    EXPECT_EQ(M().tablesLeftShown, " 还有3桌游戏中，前2名晋级");
    s_->TakeTrace();
    // With flag 0 the text is a chat message.
    left(0, 0, 0, "第一桌结束");
    EXPECT_EQ(Count(Lines("chat "), "chat  <z=vm系统通知><c=255> 第一桌结束"), 1);
    // With flag 1 the same field holds a picture name, which the wait animation takes over.
    left(1, 0, 0, "bit_MatchStarted");
    EXPECT_TRUE(ShowsPicture(M().waitAnimation, "bit_MatchStarted"));
    const Rect r = MainRect();
    EXPECT_EQ(M().waitAnimation->GetX(), r.left + (r.right - r.left) / 2);
    // In this state the count of 7 must not replace the text shown before.
    App().SetMatchState(600);
    left(0, 7, 0, "");
    EXPECT_EQ(M().tablesLeftShown, " 还有3桌游戏中，前2名晋级");
}

// Builds a result for one user. The award id decides which button the dialog offers: nonzero the
// award, 0 the exchange. The last three words are the new rank level, points and target that end
// up in the user's player record.
std::vector<uint8_t> Result(int userId, int awardId) {
    std::vector<uint8_t> body(match::kResultBytes);
    Put(body, match::kResultUserId, userId);
    Put(body, match::kResultOwnState, 3);
    Put(body, match::kResultRank, 3);
    Put(body, match::kResultRankPoints, 10);
    Put(body, match::kResultTickets, 2);
    Put(body, match::kResultSilver, 500);
    Put(body, match::kResultAwardId, awardId);
    PutText(body, match::kResultPrizeText, "奖品");
    Put(body, match::kResultRankLevel, 6);
    Put(body, match::kResultRankPointsTotal, 140);
    Put(body, match::kResultPointsForNextRank, 200);
    return body;
}

TEST_F(MatchPanelTest, ResultsComeOneAtATimeAfterTheEnd) {
    ASSERT_NO_FATAL_FAILURE(LoadLobbyKey());
    LogIn({.state = 500});
    s_->TakeTrace();
    Notify(211190, std::vector<uint8_t>(40));
    Notify(211191, Result(framelab::kLabUserId, 7));
    // The result waits in the queue instead of opening the dialog inside the notification; the
    // engine takes it out in the wait that follows.
    EXPECT_EQ(M().queue->GetQueuedCount(), 1u);
    s_->Wait(10);
    EXPECT_EQ(M().queue->GetQueuedCount(), 0u);
    s_->Wait(100);
    const std::vector<std::string> lines = Lines("");
    const auto at = [&](const std::string& needle) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(needle) != std::string::npos; }) -
               lines.begin();
    };
    ASSERT_LT(at("sound Snd_GameWin"), static_cast<long>(lines.size()));
    EXPECT_LT(at("event GameFrame 80000027"), at("event GameFrame 80000029"));
    ASSERT_NE(M().resultDialog, nullptr);
    CanvasObject& dialog = *M().resultDialog;
    EXPECT_TRUE(dialog.IsShown());
    const Rect r = MainRect();
    EXPECT_EQ(dialog.GetX(), r.left + (r.right - r.left) / 2);
    // Multiplies before dividing, so that the integer division rounds only once.
    EXPECT_EQ(dialog.GetY(), r.top + 3 * (r.bottom - r.top) / 5);
    EXPECT_DOUBLE_EQ(dialog.GetZ(), 60000);
    ASSERT_NE(M().dimmer, nullptr);
    EXPECT_TRUE(M().dimmer->IsShown());
    EXPECT_DOUBLE_EQ(M().dimmer->GetZ(), 50000);
    EXPECT_DOUBLE_EQ(M().dimmer->GetAlpha(), 0.7);
    EXPECT_EQ(M().rankDigits->GetX() - dialog.GetLeft(), 170);
    EXPECT_EQ(M().rankDigits->GetY() - dialog.GetTop(), 30);
    ASSERT_NE(M().awardButton, nullptr);
    EXPECT_TRUE(M().awardButton->IsShown());
    // The exchange button may not have been created at all, so null counts as not offered.
    EXPECT_TRUE(M().exchangeButton == nullptr || !M().exchangeButton->IsShown());
    EXPECT_EQ(M().closeButton->GetX(), dialog.GetRight() - 20);
    EXPECT_EQ(M().closeButton->GetY(), dialog.GetTop() + 20);
    EXPECT_EQ(M().awardButton->GetY(), dialog.GetBottom() - M().awardButton->GetHeight() / 2 - 10);
    EXPECT_EQ(App().GetOwnMatchRank(), 3);

    // The user's player record takes the new rank level, points and target.
    const TableStatePlayer* own = App().FindTablePlayer(framelab::kLabUserId);
    ASSERT_NE(own, nullptr);
    // The record is a plain byte array, so the words are copied out. Offsets 96 and 100 are the
    // ones LogIn fills for the level and the points; the target is at 264.
    int32_t words[3];
    std::memcpy(&words[0], own->bytes + 96, 4);
    std::memcpy(&words[1], own->bytes + 100, 4);
    std::memcpy(&words[2], own->bytes + 264, 4);
    EXPECT_EQ(words[0], 6);
    EXPECT_EQ(words[1], 140);
    EXPECT_EQ(words[2], 200);

    // A second result while the dialog shows keeps it, and its award.
    Notify(211191, Result(framelab::kLabUserId, 9));
    s_->Wait(50);
    s_->TakeTrace();
    M().awardButton->SendClick();
    // The id is still 7 from the first result, not 9 from the second.
    EXPECT_EQ(Count(Lines("lobby text"), "&act=lj&awardid=7 1"), 1);
    Frame().HideMatchEndText();
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_FALSE(M().dimmer->IsShown());

    // Closing works although the dialog was hidden just before: the click still ends the client.
    M().closeButton->SendClick();
    EXPECT_EQ(Count(Lines("event GameFrame"), " 80000091 "), 1);
    s_->Wait(50);
    EXPECT_TRUE(s_->HasEnded());
}

// The dimmer is drawn over the table and takes the pointer: a button on the
// table that a click reaches before the result gets nothing once it shows.
TEST_F(MatchPanelTest, ClicksUnderTheDimmerReachNothing) {
    ASSERT_NO_FATAL_FAILURE(LoadLobbyKey());
    LogIn({.state = 500});
    std::string out;
    ASSERT_TRUE(s_->Step({"tablebutton", "200", "150"}, out)) << out;
    s_->Wait(100);  // a new object takes the pointer from the next frame on
    // A full click needs the pointer moved there first, then down and up. The trace is emptied
    // beforehand so that only this click's events count.
    const auto click = [&] {
        s_->TakeTrace();
        for (const std::vector<std::string>& step : {std::vector<std::string>{"move", "200", "150"},
                                                     {"down"}, {"up"}})
            EXPECT_TRUE(s_->Step(step, out)) << out;
        return Count(Lines("event MainGame"), " 81000003 ");
    };
    // Proves that the button reacts without the dimmer; otherwise the 0 further down would say
    // nothing.
    ASSERT_EQ(click(), 1) << "the lab's table button answers a click";
    Notify(211191, Result(framelab::kLabUserId, 7));
    s_->Wait(100);
    ASSERT_NE(M().dimmer, nullptr);
    ASSERT_TRUE(M().dimmer->IsShown());
    EXPECT_TRUE(M().dimmer->HitTest(200, 150));
    EXPECT_EQ(click(), 0);
    // Drawn: the table under it is darkened.
    EXPECT_EQ(M().dimmer->GetPixelAlpha(10, 10), 255);
}

TEST_F(MatchPanelTest, ResultWithoutAnAwardOffersTheExchange) {
    ASSERT_NO_FATAL_FAILURE(LoadLobbyKey());
    LogIn({.state = 500});
    Notify(211191, Result(framelab::kLabUserId, 0));
    s_->Wait(50);
    ASSERT_NE(M().exchangeButton, nullptr);
    EXPECT_TRUE(M().exchangeButton->IsShown());
    // The reverse of the award case: here the award button may be missing or hidden.
    EXPECT_TRUE(M().awardButton == nullptr || !M().awardButton->IsShown());
    s_->TakeTrace();
    M().exchangeButton->SendClick();
    EXPECT_EQ(Count(Lines("lobby text"), "&act=dj 1"), 1);
}

// Every match body cut at each length, texts without their NUL: nothing is
// read past what came (the sanitizer build checks the reads).
TEST_F(MatchPanelTest, TruncatedBodiesAreHandled) {
    LogIn({.state = 500});
    // Filled with a nonzero byte so that the text has no terminator anywhere in the body.
    std::vector<uint8_t> tablesLeft(64, 'x');
    Put(tablesLeft, match::kTablesLeftCount, 2);
    std::vector<uint8_t> result = Result(framelab::kLabUserId, 7);
    // Fills the whole prize field, so that its text has to be ended by the field's limit and not
    // by a NUL.
    std::fill(result.begin() + match::kResultPrizeText, result.begin() + match::kResultPrizeTextEnd, 'y');
    std::vector<uint8_t> board(64, 'z');
    const struct {
        uint32_t id;
        std::vector<uint8_t> body;
    } cases[] = {
        {211150, std::vector<uint8_t>(244 + 288, 1)}, {211190, std::vector<uint8_t>(40, 2)},
        {211191, result},                              {211199, std::vector<uint8_t>(16, 3)},
        {211201, std::vector<uint8_t>(16, 4)},         {211203, board},
        {211204, board},                               {211205, board},
        {211206, board},                               {211220, tablesLeft},
        {211243, board},
    };
    for (const auto& c : cases) {
        // Runs from the empty body up to and including the full one.
        for (size_t n = 0; n <= c.body.size(); ++n) {
            // A new vector of exactly n bytes for each length. Passing a shorter size with the
            // full body would leave readable bytes behind the cut, and the sanitizer would miss a
            // read past it.
            const std::vector<uint8_t> cut(c.body.begin(), c.body.begin() + static_cast<long>(n));
            // An empty body is passed as a null pointer on purpose, as data() of an empty vector
            // may or may not be null.
            App().GetNotifyHandler()->OnNotify(c.id, cut.empty() ? nullptr : cut.data(), cut.size());
        }
        // Gives queued results and timers a chance to run on the cut bodies before the next id.
        s_->Wait(40);
    }
    Frame().HideMatchEndText();
    EXPECT_FALSE(M().resultDialog != nullptr && M().resultDialog->IsShown());
}

}  // namespace
