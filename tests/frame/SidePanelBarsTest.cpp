// The detail board, the user list and the advert bar in the lab's client on
// the null backend, the manual clock and the plain look of the stand-in skin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/controls/ButtonControl.h"
#include "frame/GameApp.h"
#include "frame/ui/AdvertBar.h"
#include "frame/ui/PlayerPanels.h"
#include "frame/ui/UserList.h"
#include "frame/ui/UserListBarSlots.h"
#include "frame/ui/UserPopupMenu.h"
#include "tests/frame/SidePanelUsers.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

// The web view's stand-in: it records what the bar asks.
class RecordingPage final : public IAdvertPageView {
public:
    // The bar takes ownership of the page, so the borrowed log is how its calls get back to the
    // test, in the order they were made.
    explicit RecordingPage(std::vector<std::string>& log) : log_(log) {}
    void SetFilterEnabled(bool on) override { log_.push_back(std::string("filter ") + (on ? "on" : "off")); }
    void SetAllowedHostFile(const std::string&) override { log_.push_back("hosts"); }
    void Navigate(const std::string& url) override { log_.push_back("navigate " + url); }
    // Records a width and height, not a right and bottom edge: the bar from 994 to 1276 gives
    // "282" as the third number.
    void Place(int l, int t, int w, int h) override {
        log_.push_back("place " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(w) + " " +
                       std::to_string(h));
    }
    void SetShown(bool on) override { log_.push_back(on ? "show" : "hide"); }
    void Reload() override { log_.push_back("reload"); }
    // Answers that no element was clicked; the tests look at the recorded request alone.
    bool ClickElementByText(const std::string& text) override {
        log_.push_back("click " + text);
        return false;
    }

private:
    std::vector<std::string>& log_;
};

// Starts a fresh session for each test. Tests drive the frame with messages built by At, move the
// clock with Wait, and read what was sent out through Lines.
class SidePanelBarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        framelab::Options options;
        options.programDir = TRVK_PLAIN_SKIN_HOME;
        options.isNullBackend = true;
        // Read once, while the session is being set up, so a derived fixture has to choose its
        // options in its constructor; a change in the test body comes too late.
        options.gameOptions = gameOptions_;
        s_ = std::make_unique<framelab::Session>(options);
        std::string error;
        ASSERT_TRUE(s_->Start(error)) << error;
        // Drops the lines traced during start-up, so that a test sees just what it caused itself.
        s_->TakeTrace();
    }

    CGameFrame& Frame() { return *s_->Frame(); }
    CGameApp& App() { return s_->Application(); }
    UserRecord& Seat(int chair, int userId, const char* name) { return side_panel_users::Seat(App(), chair, userId, name); }
    UserRecord& Watch(int slot, int userId, const char* name, int chair) {
        return side_panel_users::Watch(App(), slot, userId, name, chair);
    }
    // Takes the whole trace and keeps the lines that begin with the prefix. The other lines are
    // gone afterwards, so two prefixes can't be checked for the same step with two calls.
    std::vector<std::string> Lines(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& line : s_->TakeTrace())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
    // An engine message carrying an input state at (x, y).
    EngineMessage At(uint32_t target, uint32_t code, uintptr_t p1, int x, int y) {
        // The message carries just the address of this member, so the state has to outlive the
        // call. Each use overwrites the previous one: handle one message before building the next.
        input_ = InputState{};
        input_.x = x;
        input_.y = y;
        return EngineMessage(target, code, p1, reinterpret_cast<uintptr_t>(&input_));
    }

    int gameOptions_ = 0;
    InputState input_;
    std::unique_ptr<framelab::Session> s_;
};

TEST_F(SidePanelBarsTest, TheDetailBoardOpensFadesAndPins) {
    CPlayerPanels& panels = Frame().PlayerPanels();
    // Without a lobby answer nothing is shown: a press asks the lobby.
    Frame().OnEvent(At(Frame().GetId(), FRAME_CMD_PLAYER_BOARD_PRESSED, 2002, 800, 300));
    // The last number is the id of the pressed user, taken from the message's first parameter.
    EXPECT_EQ(Lines("lobby post"), std::vector<std::string>{"lobby post 37128 0 2002"});

    UserRecord user{};
    user.userId = 2002;
    CopyTextField(user.userName, sizeof user.userName, "张三");
    // Plays the part of the lobby's answer. The record is handed over first, and the board is then
    // opened at the cursor for the same user id.
    Frame().ShowPlayerDetailFromRecord(&user);
    Frame().ShowPlayerBoardAt(2002, 800, 300);
    CanvasObject* board = panels.GetBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->IsShown());
    EXPECT_EQ(panels.GetShownUserId(), 2002);
    EXPECT_LE(board->GetRight(), 801) << "the right half opens the board to the left of the cursor";
    ASSERT_NE(panels.GetShopButton(), nullptr);
    // For a lobby record the shop button stands at the middle of the board's width; the match card
    // further down puts it 75 from the left edge instead.
    EXPECT_NEAR(panels.GetShopButton()->GetX(), board->GetLeft() + board->GetWidth() / 2, 1.0);

    // A right press on another player's board leaves it; on this one it fades out.
    Frame().OnEvent(At(Frame().GetId(), FRAME_CMD_PLAYER_BOARD_RPRESSED, 3003, 0, 0));
    // The same wait is used for the board that stays and for the one that fades, so full alpha
    // here shows that no fade was begun.
    s_->Wait(500);
    EXPECT_TRUE(board->IsShown());
    EXPECT_DOUBLE_EQ(board->GetAlpha(), 1.0);
    Frame().OnEvent(At(Frame().GetId(), FRAME_CMD_PLAYER_BOARD_RPRESSED, 2002, 0, 0));
    s_->Wait(500);
    EXPECT_FALSE(board->IsShown());

    // The refresh asks again only while a user is shown.
    Frame().RefreshPlayerDetail();
    EXPECT_TRUE(Lines("lobby post").empty());

    // A match notice pins the board at the table's right edge; leaving does not hide it.
    uint8_t card[kMatchCardBytes] = {};
    const int32_t id = 4004;
    // The user id fills the card's first four bytes and the name the 32 bytes from offset 20.
    // Copying bytes avoids any demand on the array's alignment.
    std::memcpy(card, &id, 4);
    std::memset(card + 20, 'N', 32);  // a name without its NUL
    Frame().OnMatchNotice(card);
    EXPECT_TRUE(panels.IsPinned());
    EXPECT_TRUE(board->IsShown());
    EXPECT_EQ(panels.GetShownUserId(), 4004);
    EXPECT_NEAR(board->GetRight(), GetMainGameRect().right, 1.0);
    Frame().OnEvent(At(Frame().GetId(), FRAME_CMD_DETAIL_LEAVE, 0, 0, 0));
    s_->Wait(500);
    EXPECT_TRUE(board->IsShown());
    EXPECT_NEAR(panels.GetShopButton()->GetX(), board->GetLeft() + 75, 1.0) << "a match card's shop button";
    // The close command ends both the pin and the showing, where the leave event just before it
    // changed neither.
    Frame().OnEvent(EngineMessage(Frame().GetId(), FRAME_CMD_DETAIL_CLOSE));
    s_->Wait(500);
    EXPECT_FALSE(panels.IsPinned());
    EXPECT_FALSE(board->IsShown());
}

class UserListBarTest : public SidePanelBarsTest {
protected:
    // The users are seated before the bar is built, because the first row test reads the rows
    // without calling FillRows. Columns are likewise added before Create. A test that changes a
    // user afterwards has to call FillRows before it reads the rows.
    void SetUp() override {
        SidePanelBarsTest::SetUp();
        Seat(0, 2002, "张三");
        Watch(0, 3003, "看客", 2);
        bar_ = Frame().GetSubSystem()->AddObject(std::make_unique<CUserListBar>());
        ASSERT_NE(bar_, nullptr);
        for (const UserListColumn& c : DefaultUserListColumns(false)) bar_->AddColumnEntry(c);
        bar_->Create();
        const Rect place{994, 192, 1276, 376};
        bar_->SetRect(&place);
        ASSERT_NE(bar_->GetBlock(), nullptr);
        // The block reaches the chat input and the clipboard through these links, so plain strings
        // can take their place. Appended text accumulates, while the clipboard keeps just the last
        // copy.
        bar_->GetBlock()->Links().appendToInput = [this](const std::string& s) { input_text_ += s; };
        bar_->GetBlock()->Links().setClipboard = [this](const std::string& s) {
            clipboard_ = s;
            return isClipboardReachable_;
        };
    }
    CUserListBlock& Block() { return *bar_->GetBlock(); }
    // The window point of a row's middle.
    int RowY(int row) { return static_cast<int>(Block().GetCanvas()->GetTop()) + row * Block().GetRowHeight() + 5; }

    CUserListBar* bar_ = nullptr;
    std::string input_text_;
    std::string clipboard_;
    bool isClipboardReachable_ = true;
};

TEST_F(UserListBarTest, RowsHeaderAndScrollBars) {
    EXPECT_EQ(Frame().FindObjectByName("UserListBar"), bar_);
    // Three users fill rows 0 to 2 and four empty rows make up the seven. Seated players come
    // first, in chair order, and watchers follow them.
    ASSERT_EQ(Block().GetRowCount(), 7);
    EXPECT_EQ(Block().GetRowUserId(0), 2002);
    EXPECT_EQ(Block().GetRowUserId(1), framelab::kLabUserId);
    EXPECT_EQ(Block().GetRowUserId(2), 3003);
    EXPECT_EQ(Block().GetRowName(9), "") << "outside the rows";
    EXPECT_EQ(bar_->GetTotalWidth(), 418) << "wider than the bar: a horizontal scroll range";
    ASSERT_NE(bar_->GetHorizontalBar(), nullptr);
    EXPECT_GT(bar_->GetHorizontalBar()->GetRange(), 0);
    EXPECT_EQ(Block().HitRow(1000, RowY(2)), 2);
    // A y of 100 lies above the bar, whose top is at 192, so no row is hit.
    EXPECT_EQ(Block().HitRow(1000, 100), -1);

    bar_->ScrollRightStep();
    // One step is 10 units. The canvas and the header both move left by the same amount, which
    // keeps the titles over their columns.
    EXPECT_DOUBLE_EQ(bar_->GetHorizontalBar()->GetPosition(), 10);
    EXPECT_NEAR(Block().GetCanvas()->GetLeft(), 994 - 10, 1.0) << "the rows follow the bar";
    EXPECT_NEAR(bar_->GetHeader()->GetLeft(), 994 - 10, 1.0) << "and the header too";
    bar_->ScrollLeftStep();
    // The first step back already reaches 0; the second checks that the position does not go below
    // it.
    bar_->ScrollLeftStep();
    EXPECT_DOUBLE_EQ(bar_->GetHorizontalBar()->GetPosition(), 0);
}


TEST_F(UserListBarTest, UnterminatedTextsStayInsideTheirFields) {
    // Every text field full, no NUL anywhere: the sanitizers see a read past one.
    UserRecord& user = Seat(1, 5005, "");
    std::memset(user.userName, 'n', sizeof user.userName);
    std::memset(user.nickname, 'k', sizeof user.nickname);
    std::memset(user.levelTitle, 't', sizeof user.levelTitle);
    UserRecord& watcher = Watch(1, 6006, "", 1);
    std::memset(watcher.userName, 'w', sizeof watcher.userName);
    std::memset(watcher.levelTitle, 't', sizeof watcher.levelTitle);
    // The records were changed directly after the bar was built, so the rows have to be collected
    // again. Chair 1 follows chair 0, which makes user 5005 row 1.
    bar_->FillRows();
    EXPECT_EQ(Block().GetRowName(1), std::string(32, 'n'));
    EXPECT_EQ(Block().GetRowLevel(1), std::string(16, 't'));
    // The watched column shows the name of the user on the watched chair, here chair 1, cut to
    // eight letters with two dots added.
    EXPECT_EQ(UserListCellText(App(), watcher, kColumnWatched), std::string(8, 'n') + "..");
    Frame().ShowPlayerDetailFromRecord(&user);
    EXPECT_EQ(Frame().PlayerPanels().GetShownUserId(), 5005);
    // The menu builds its texts from the same full fields, so opening it on this row covers
    // another path that could read past them.
    Block().OnEvent(At(Block().GetId(), USERLIST_MSG_RIGHT_DOWN, 0, 1000, RowY(1)));
    EXPECT_EQ(Block().GetMenu()->GetItem(0)->GetText(), std::string(32, 'n'));
    EXPECT_EQ(Block().GetMenu()->GetItem(4)->GetText(), "级别：" + std::string(16, 't'));
}

TEST_F(UserListBarTest, ClicksMenuAndCommands) {
    // A left click mentions the user in the chat input, escaped.
    Seat(0, 2002, "<c=255>x");
    bar_->FillRows();
    Block().OnEvent(At(Block().GetId(), USERLIST_MSG_LEFT_DOWN, 0, 1000, RowY(0)));
    // Each angle bracket gets a # in front, so the name can't act as a colour tag in the chat, and
    // a full-width comma closes the mention.
    EXPECT_EQ(input_text_, "#<c=255#>x，");
    EXPECT_EQ(Block().GetSelectedRow(), 0);

    // A right click on an empty row opens no menu; on a user it does, inside the panel.
    CUserPopupMenu* menu = Block().GetMenu();
    ASSERT_NE(menu, nullptr);
    Block().OnEvent(At(Block().GetId(), USERLIST_MSG_RIGHT_DOWN, 0, 1000, RowY(5)));
    EXPECT_FALSE(menu->IsShown());
    // The click is 21 units from the bar's right edge and the menu's items are 162 wide, so a menu
    // opened at the cursor would stick out. It has to be moved back inside the panel.
    Block().OnEvent(At(Block().GetId(), USERLIST_MSG_RIGHT_DOWN, 0, 1255, RowY(2)));
    ASSERT_TRUE(menu->IsShown());
    const Rect panel = GetSubSystemRect();
    EXPECT_LE(menu->GetRight(), panel.right + 1);
    EXPECT_LE(menu->GetBottom(), panel.bottom + 1);
    EXPECT_EQ(menu->GetItemWidth(), 162);
    EXPECT_EQ(menu->GetItem(0)->GetText(), "看客");
    EXPECT_EQ(menu->GetItem(5)->GetText(), "允许旁观看牌");
    EXPECT_FALSE(menu->GetItem(5)->IsInputEnabled()) << "no game is played";
    EXPECT_FALSE(menu->GetItem(6)->IsInputEnabled()) << "a watcher has no chair";

    // Copying the name; a clipboard out of reach changes nothing else.
    Block().OnEvent(EngineMessage(Block().GetId(), USERLIST_MSG_COPY_NAME));
    EXPECT_EQ(clipboard_, "看客");
    EXPECT_FALSE(menu->IsShown());

    // Details go to the lobby.
    s_->TakeTrace();
    // The menu is closed by now, yet the block still remembers its user, so 3003 is the id that is
    // posted.
    Block().OnEvent(EngineMessage(Block().GetId(), USERLIST_MSG_SHOW_DETAIL));
    EXPECT_EQ(Lines("lobby post"), std::vector<std::string>{"lobby post 37128 0 3003"});

    // 80000056 empties the permission set.
    bar_->OnEvent(EngineMessage(bar_->GetId(), USERLIST_EVENT_CLEAR_CARD_VIEW));
    EXPECT_FALSE(Block().IsCardViewAllowed(3003));
}

class AdvertBarTest : public SidePanelBarsTest {
protected:
    // The scene owns the bar and the returned pointer is borrowed. Adding may yield null, which
    // each test asserts against first. The log already holds the calls made during creation and
    // placing, so a test that wants later calls alone clears it.
    CAdvertBar* MakeBar() {
        auto* bar = Frame().GetSubSystem()->AddObject(std::make_unique<CAdvertBar>(std::make_unique<RecordingPage>(log_)));
        if (bar == nullptr) return nullptr;
        const Rect place{994, 25, 1276, 192};
        bar->SetRect(&place);
        return bar;
    }
    bool Has(const std::string& line) { return std::find(log_.begin(), log_.end(), line) != log_.end(); }
    std::vector<std::string> log_;
};

TEST_F(AdvertBarTest, OpensOnTheScoreTabAndReturnsToThePage) {
    CAdvertBar* bar = MakeBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Frame().FindObjectByName("AdvertBar"), bar);
    EXPECT_TRUE(Has("filter on"));
    EXPECT_TRUE(bar->IsScoreTabShown());
    EXPECT_FALSE(bar->IsAdvertPageShown());
    ASSERT_NE(bar->GetScoreTabButton(), nullptr);
    EXPECT_NEAR(bar->GetScoreTabButton()->GetBottom(), 25 + 28, 1.0);
    // The page starts right under the 28-high tab, at 25 + 28 = 53. Its height is that of the
    // score table, a 22-high header and four rows of 26, plus the scroll bar.
    EXPECT_TRUE(Has("place 994 53 282 " + std::to_string(22 + 4 * 26 + Frame().GetIntSetting(FRAME_PROP_SCROLLBAR_HEIGHT))));

    s_->Move(100, 100);  // outside the bar
    // The return comes after ten seconds; the extra 100 ms carries the clock safely past that
    // point.
    s_->Wait(10100);
    EXPECT_FALSE(bar->IsScoreTabShown());
    EXPECT_TRUE(bar->IsAdvertPageShown());
    EXPECT_EQ(log_.back(), "show");

    // The score tab again, with the cursor over the bar: it stays while there.
    bar->ShowScoreTab();
    s_->Move(1100, 100);
    s_->Wait(10100);
    EXPECT_TRUE(bar->IsScoreTabShown());
    s_->Move(100, 100);
    s_->Wait(10100);
    EXPECT_FALSE(bar->IsScoreTabShown());

    // A press on the table stops the return.
    bar->OnEvent(EngineMessage(bar->GetId(), BAR_EVENT_SCORE_PRESSED));
    bar->ShowScoreTab();
    // Twice the usual delay passes, so a return that was merely postponed once would show up too.
    s_->Wait(20000);
    EXPECT_TRUE(bar->IsScoreTabShown());
}

TEST_F(AdvertBarTest, PageAddressesAndCommands) {
    CAdvertBar* bar = MakeBar();
    ASSERT_NE(bar, nullptr);
    bar->SetAdvertUrl("http://ads.example.test/advert/window/7/zx.htm");
    bar->LoadAdvertPage();
    EXPECT_TRUE(Has("navigate http://ads.example.test/advert/window/7/zx.htm"));
    log_.clear();
    // The prefix has 24 characters, so the address is 300 long. The log was cleared before, so an
    // empty log also shows that the earlier address is not loaded again in its place.
    bar->SetAdvertUrl("http://ads.example.test/" + std::string(276, 'a'));
    bar->LoadAdvertPage();
    EXPECT_TRUE(log_.empty()) << "a long address is refused, never cut";
    bar->ClickPageButton("刷新排名");
    EXPECT_TRUE(Has("click 刷新排名"));
}

TEST_F(AdvertBarTest, TheScoreTableScrollsByColumns) {
    Seat(0, 2002, "张三");
    for (int round = 1; round <= 35; ++round) {
        // The values are indexed by chair: chair 0 gets the round's number and the places not
        // listed are zero.
        const int32_t values[8] = {round, 0, 0, 0};
        App().AddRoundResult(values);
    }
    CAdvertBar* bar = MakeBar();
    ASSERT_NE(bar, nullptr);
    bar->OnEvent(EngineMessage(bar->GetId(), FRAME_EVENT_REFRESH_ADVERT));
    // The newest 30 of the 35 rounds and the total column make 31.
    EXPECT_EQ(bar->GetScoreLayout().columns, 31);
    EXPECT_EQ(bar->GetScrollPosition(), 0);
    bar->ScrollRight();
    // The first step goes to 100 and later ones add a column's width of 70. Going left passes the
    // same stops: 170, 100, 0.
    EXPECT_EQ(bar->GetScrollPosition(), 100);
    bar->ScrollRight();
    EXPECT_EQ(bar->GetScrollPosition(), 170);
    bar->ScrollLeft();
    EXPECT_EQ(bar->GetScrollPosition(), 100);
    bar->ScrollLeft();
    EXPECT_EQ(bar->GetScrollPosition(), 0);
    for (int i = 0; i < 40; ++i) bar->ScrollRight();
    // Forty steps would reach 100 + 39 * 70 = 2830, but the table is 2280 wide and the bar 282, so
    // the position stops at 1998.
    EXPECT_EQ(bar->GetScrollPosition(), 110 + 31 * 70 - 282) << "the right end";
    bar->RefreshScoreTab();
    EXPECT_EQ(bar->GetScrollPosition(), 0);
}

TEST_F(SidePanelBarsTest, TheSidePanelSceneStacksItsBars) {
    Seat(0, 2002, "张三");
    std::vector<std::string> log;
    // The scene makes its advert bar's page through this factory, which is how the recording page
    // gets in without a real web view.
    auto* scene = Frame().AddObject(std::make_unique<CBarsSubSystem>([&log] { return std::make_unique<RecordingPage>(log); }));
    ASSERT_NE(scene, nullptr);
    const Rect side = GetSubSystemRect();
    // Placing the scene lays out its bars, so their rectangles are read after this call.
    scene->SetRect(&side);
    auto* advert = dynamic_cast<CAdvertBar*>(scene->FindBar(kAdvertBarName));
    auto* users = dynamic_cast<CUserListBar*>(scene->FindBar(kUserListBarName));
    ASSERT_NE(advert, nullptr);
    ASSERT_NE(users, nullptr);
    Rect a, u;
    advert->GetRect(&a);
    users->GetRect(&u);
    EXPECT_EQ(a.left, side.left);
    EXPECT_EQ(a.right - a.left, side.right - side.left);
    EXPECT_EQ(u.top, a.bottom) << "the user list under the advert bar";
    EXPECT_EQ(u.right - u.left, side.right - side.left);
    EXPECT_TRUE(advert->IsScoreTabShown());
    ASSERT_NE(users->GetBlock(), nullptr);
    // Seven rows are shown even though just two users are seated, as in the bar tested alone.
    EXPECT_EQ(users->GetBlock()->GetRowCount(), 7);
    EXPECT_EQ(users->GetBlock()->GetRowUserId(0), 2002);
}

class RandomSeatAdvertBarTest : public AdvertBarTest {
protected:
    // Set in the constructor because the base SetUp, which runs after it, copies the options into
    // the session.
    RandomSeatAdvertBarTest() { gameOptions_ = 0x8; }
};

TEST_F(RandomSeatAdvertBarTest, ASeatedPlayerSeesOnlyThePage) {
    CAdvertBar* bar = MakeBar();
    ASSERT_NE(bar, nullptr);
    // In this mode the score tab is not built at all, so code that uses its button or canvas has
    // to expect null.
    EXPECT_EQ(bar->GetScoreTabButton(), nullptr);
    EXPECT_EQ(bar->GetScoreCanvas(), nullptr);
    log_.clear();
    bar->OnEvent(EngineMessage(bar->GetId(), BAR_EVENT_ADVERT_TAB));
    EXPECT_TRUE(log_.empty()) << "coming over the tab changes nothing";
    // Restoring asks the page to show itself and nothing more: it is neither placed nor loaded
    // again.
    bar->RestoreAdvertWindow();
    EXPECT_EQ(log_, std::vector<std::string>{"show"});
}

}  // namespace
