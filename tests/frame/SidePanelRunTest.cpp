// The lab's real side panel as the window shows it: the user list, the
// advert bar and the detail board against their golden dumps (texts and the
// frame dump's pixels, written once from this client and looked at), the
// advert page through the web view behind the allowed-host filter, and the
// copied name through the platform's clipboard.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "frame/GameApp.h"
#include "frame/ui/AdvertBar.h"
#include "frame/ui/AdvertWebPage.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/PlayerPanelCard.h"
#include "frame/ui/PlayerPanels.h"
#include "frame/ui/UserList.h"
#include "frame/ui/UserListBarSlots.h"
#include "frame/ui/UserListRows.h"
#include "frame/ui/UserPopupMenu.h"
#include "platform/Clipboard.h"
#include "platform/Gbk.h"
#include "platform/ImageDecode.h"
#include "platform/Paths.h"
#include "platform/WindowBackend.h"
#include "platform/WindowSurface.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/FrameGolden.h"
#include "tests/frame/SidePanelUsers.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

// AllowHosts writes this text into kpl.ini and also hands it to domain_dat.sh, so the host file
// and the client's configured key agree. A change here reaches both sides together.
const char kKeyHex[] = "00112233445566778899aabbccddeeff";

// Each test calls Open first, which fills a temporary program folder, starts the session and looks
// up the bars. SeatTable then gives the panel its users, and the test compares a text dump and
// pixels through ExpectGolden or reads the session's trace. A test that needs AllowHosts or
// settings must prepare them before the session starts.
class SidePanelRunTest : public ::testing::Test {
protected:
    // The session ends while the config override still points at config_ and the temporary folders
    // still exist. Members are destroyed only after TearDown, so without this reset the client
    // would outlive its override.
    void TearDown() override {
        s_.reset();
        platform::SetConfigDirOverride("");
    }
    // The lab with its bars; `ini` is the program's own settings file.
    void Open(const std::string& ini = "") {
        // The shared folders are linked into a temporary program folder, which lets a test put its
        // own frame-lab.ini beside them and leaves the skin home as it is. Creating a link that
        // already exists throws, so each call of Open needs a fresh program_.
        std::filesystem::path home(TRVK_PLAIN_SKIN_HOME);
        for (const char* part : {"skins", "fonts", "Share"})
            std::filesystem::create_directory_symlink(home / part, program_->Path() + part);
        if (!ini.empty()) program_->Write("frame-lab.ini", ini);
        platform::SetConfigDirOverride(config_.Path());
        framelab::Options options;
        options.programDir = program_->Path();
        options.isNullBackend = true;
        options.isBarsPanel = true;
        s_ = std::make_unique<framelab::Session>(options);
        std::string error;
        // A failed ASSERT returns from Open alone. Callers therefore wrap the call in
        // ASSERT_NO_FATAL_FAILURE, or they would go on with null bar pointers.
        ASSERT_TRUE(s_->Start(error)) << error;
        side_ = dynamic_cast<CBarsSubSystem*>(s_->Frame()->GetSubSystem());
        ASSERT_NE(side_, nullptr);
        users_ = dynamic_cast<CUserListBar*>(side_->FindBar(kUserListBarName));
        advert_ = dynamic_cast<CAdvertBar*>(side_->FindBar(kAdvertBarName));
        ASSERT_NE(users_, nullptr);
        ASSERT_NE(advert_, nullptr);
        // Block() dereferences this pointer without a test of its own, so it is settled here once
        // for the helpers built on it.
        ASSERT_NE(users_->GetBlock(), nullptr);
    }
    // The allowed-host file under the fixture key, where the lobby's folder is.
    void AllowHosts(const std::string& hosts) {
        // ExePath needs just the folder here: no lobby.exe is created, and the Share/advert folder
        // made below lies beside the named path.
        config_.Write("wkrn.ini", "[SYSTEM]\r\nExePath=" + root_.Path() + "lobby.exe\r\n");
        config_.Write("kpl.ini", std::string("[WEB]\nDomainKey=") + kKeyHex + "\n");
        ::chmod((config_.Path() + "kpl.ini").c_str(), 0600);
        std::filesystem::create_directories(root_.Path() + "Share/advert");
        // The script is found next to this source file through __FILE__, so the source tree has to
        // be present where the test runs.
        const std::string here = __FILE__;
        const std::string command = here.substr(0, here.rfind('/')) + "/domain_dat.sh " + kKeyHex + " " +
                                    root_.Path() + "Share/advert/domain.dat " + hosts;
        // A script that exits with an error stops the set-up here; otherwise a missing host file
        // could look like a verdict of the filter.
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    CGameApp& App() { return s_->Application(); }
    CUserListBlock& Block() { return *users_->GetBlock(); }
    // Seating clears the chair's whole record before it sets id, name and chair, so scores and
    // titles have to be filled in afterwards through the returned reference.
    UserRecord& Seat(int chair, int userId, const char* name) { return side_panel_users::Seat(App(), chair, userId, name); }
    // The table of the golden runs: the own user (chair 2), 张三 at chair 0
    // and a watcher of the own chair.
    void SeatTable() {
        // Chair 2 and chair 0 get different scores, one of them negative, and different titles, so
        // swapped rows or a lost sign show in the dump.
        UserRecord& own = Seat(2, framelab::kLabUserId, "P1001");
        own.score = 120;
        own.silver = 3000;
        CopyTextField(own.levelTitle, sizeof own.levelTitle, "秀才");
        UserRecord& other = Seat(0, 2002, "张三");
        other.score = -35;
        other.silver = 880;
        other.gamesWon = 3;
        other.gamesLost = 1;
        CopyTextField(other.levelTitle, sizeof other.levelTitle, "举人");
        side_panel_users::Watch(App(), 0, 3003, "看客", 2);
        // Rows are filled after the last record is complete, since the records are written
        // directly and nothing here tells the list about them.
        users_->FillRows();
    }
    // Aims five pixels below the row's top edge. With rows 30 high, row 2 is hit at the canvas top
    // + 65.
    int RowY(int row) { return static_cast<int>(Block().GetCanvas()->GetTop()) + row * Block().GetRowHeight() + 5; }
    // The message carries a pointer to input_, a member, so the state is still there after At
    // returns. The next call overwrites it, so deliver one message before building another.
    EngineMessage At(uint32_t target, uint32_t code, int x, int y) {
        input_ = InputState{};
        input_.x = x;
        input_.y = y;
        return EngineMessage(target, code, 0, reinterpret_cast<uintptr_t>(&input_));
    }
    static Rect RectOf(const PanelObject& panel) {
        Rect r;
        panel.GetRect(&r);
        return r;
    }
    // Writes left, top and size instead of the four edges: {994, 25, 1276, 196} becomes "994 25
    // 282x171".
    static std::string Place(const Rect& r) {
        return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
               std::to_string(r.bottom - r.top);
    }

    // The frame dump's pixels inside r against goldens/<name>.png, and the
    // text against goldens/<name>.txt. Missing goldens are written here (the
    // working folder) for a look, and the test fails.
    void ExpectGolden(const std::string& name, const std::string& text, const Rect& r) {
        frame_test::ExpectFrameGolden(*s_, program_->Path(), name, text, r.left, r.top, r.right - r.left,
                                      r.bottom - r.top);
    }

    // Held by pointer because the web page test swaps the folder between two sessions. It is
    // declared before s_, so on destruction the session goes before its folder.
    std::unique_ptr<testing_support::TempDir> program_ = std::make_unique<testing_support::TempDir>();
    testing_support::TempDir config_, root_;
    std::unique_ptr<framelab::Session> s_;
    // These three point into the running session and own nothing. They dangle once s_ is reset,
    // until Open looks them up again.
    CBarsSubSystem* side_ = nullptr;
    CUserListBar* users_ = nullptr;
    CAdvertBar* advert_ = nullptr;
    InputState input_;
};

TEST_F(SidePanelRunTest, TheUserListMatchesItsGoldenDump) {
    ASSERT_NO_FATAL_FAILURE(Open());
    SeatTable();
    std::ostringstream text;
    // Geometry comes first in the dump, so a list that moved or changed its row height shows as a
    // readable text difference besides the pixels.
    text << "UserListBar " << Place(RectOf(*users_)) << " total " << users_->GetTotalWidth() << " header "
         << users_->GetHeaderHeight() << " rows from " << static_cast<int>(Block().GetCanvas()->GetTop()) << " by "
         << Block().GetRowHeight() << "\n";
    for (const UserListColumn& column : users_->GetColumns())
        text << "column " << column.id << " " << column.width << " " << platform::GbkToUtf8(column.title) << "\n";
    for (int i = 0; i < Block().GetRowCount(); ++i) {
        const UserListRecord& row = Block().GetRow(i);
        text << "row " << i << " user " << row.user.userId << " stripe " << row.stripe;
        // Name cells come from the block by row index, the others from UserListCellText by column
        // id. Both are converted from GBK, which makes the golden text UTF-8.
        for (const UserListColumn& column : users_->GetColumns())
            text << " | "
                 << platform::GbkToUtf8(column.id == kColumnName ? Block().GetRowName(i)
                                                                 : UserListCellText(App(), row.user, column.id));
        text << "\n";
    }
    ExpectGolden("userlist-table", text.str(), RectOf(*users_));
}

TEST_F(SidePanelRunTest, TheAdvertBarsScoreTabMatchesItsGoldenDump) {
    ASSERT_NO_FATAL_FAILURE(Open());
    SeatTable();
    for (int round = 1; round <= 3; ++round) {
        // Each round sums to zero: round 2 gives 20, 0, -20, 0. The four values left out of the
        // braces are zero as well.
        const int32_t values[8] = {round * 10, 0, -round * 10, 0};
        App().AddRoundResult(values);
    }
    // The rounds go straight into the application, so the tab is refreshed before its layout is
    // read and its pixels are compared.
    advert_->RefreshScoreTab();
    ASSERT_TRUE(advert_->IsScoreTabShown());
    std::ostringstream text;
    const ScoreTableLayout& layout = advert_->GetScoreLayout();
    text << "AdvertBar " << Place(RectOf(*advert_)) << " columns " << layout.columns << " table " << layout.width
         << "x" << layout.height << "\n";
    for (const ScoreTableText& t : layout.texts)
        text << (t.isHeader ? "title " : "text ") << t.x << " " << t.y << (t.isCentred ? " centred " : " ")
             << platform::GbkToUtf8(t.text) << "\n";
    ExpectGolden("advertbar-scores", text.str(), RectOf(*advert_));
}

TEST_F(SidePanelRunTest, TheDetailBoardMatchesItsGoldenDump) {
    ASSERT_NO_FATAL_FAILURE(Open());
    SeatTable();
    const UserRecord& user = App().ChairUser(0);
    s_->Frame()->ShowPlayerDetailFromRecord(&user);
    // The record is handed over first and the board is then shown for the same user id, so its
    // texts belong to the user dumped below.
    s_->Frame()->ShowPlayerBoardAt(user.userId, 800, 300);
    s_->Wait(500);  // the fade in
    CPlayerPanels& panels = s_->Frame()->PlayerPanels();
    CanvasObject* board = panels.GetBoard();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(board->IsShown());
    // A board still fading would blend with the scene behind it and spoil the pixel comparison, so
    // full opacity is required first.
    ASSERT_DOUBLE_EQ(board->GetAlpha(), 1.0);
    const Rect r{static_cast<int>(board->GetLeft()), static_cast<int>(board->GetTop()),
                 static_cast<int>(board->GetRight()), static_cast<int>(board->GetBottom())};
    std::ostringstream text;
    text << "PlayerBoard " << Place(r) << " user " << panels.GetShownUserId() << "\n";
    // Colours are printed in hex. The stream keeps that base, so it is set back to decimal before
    // the next text's coordinates.
    for (const BoardText& t : UserRecordTexts(user, App().IsSilverRoom()))
        text << "text " << t.x << " " << t.y << " " << t.size << " " << t.weight << " " << std::hex << t.colour
             << std::dec << " " << platform::GbkToUtf8(t.text) << "\n";
    ExpectGolden("playerboard-lobbycard", text.str(), r);
}

// The bar asks for its page at once, behind the score tab; the page turns up
// with the tab and keeps its address. Another host is cancelled by the filter
// and the view stays where it was.
TEST_F(SidePanelRunTest, TheAdvertPageGoesThroughTheWebViewBehindTheHostFilter) {
    struct Case {
        const char* url;
        bool isAllowed;
    };
    // The two addresses differ in their host alone, so a different outcome can come only from the
    // host list.
    for (const Case& c : {Case{"http://ads.example.test/advert/window/7/zx.htm", true},
                          Case{"http://elsewhere.example.org/advert/window/7/zx.htm", false}}) {
        SCOPED_TRACE(c.url);
        ASSERT_NO_FATAL_FAILURE(AllowHosts("ads.example.test"));
        ASSERT_NO_FATAL_FAILURE(Open(std::string("[ADVERT]\r\nWWW3=") + c.url + "\r\n"));
        auto* page = dynamic_cast<CAdvertWebPage*>(advert_->GetPage());
        ASSERT_NE(page, nullptr);
        // Taking the page lines also removes them from the trace, so the later checks see just
        // what happened since.
        const std::vector<std::string> asked = s_->TakeTraceLines("page ");
        const std::string wanted = std::string(c.isAllowed ? "page navigate " : "page cancel ") + c.url;
        EXPECT_NE(std::find(asked.begin(), asked.end(), wanted), asked.end()) << ::testing::PrintToString(asked);
        EXPECT_EQ(page->CurrentUrl(), c.isAllowed ? c.url : "");
        EXPECT_FALSE(page->IsVisible()) << "behind the score tab";

        s_->Move(100, 100);  // away from the bar
        // The wait runs 100 ms past ten seconds, by which time the bar must have left the score
        // tab for the page.
        s_->Wait(10100);
        EXPECT_FALSE(advert_->IsScoreTabShown());
        EXPECT_TRUE(page->IsVisible());
        EXPECT_EQ(page->CurrentUrl(), c.isAllowed ? c.url : "");
        const std::vector<std::string> shown = s_->TakeTraceLines("page ");
        EXPECT_NE(std::find(shown.begin(), shown.end(), "page show"), shown.end()) << ::testing::PrintToString(shown);
        advert_->ClickPageButton("刷新排名");
        EXPECT_EQ(s_->TakeTraceLines("page "), std::vector<std::string>{"page click " + platform::GbkToUtf8("刷新排名") + " 0"})
            << "the stand-in has no elements";
        // The session is ended before its program folder is replaced, as the assignment deletes
        // the old one. The second case needs an empty folder for the links Open creates.
        s_.reset();
        program_ = std::make_unique<testing_support::TempDir>();
    }
}

// "复制玩家名" through the platform's clipboard (SDL's dummy video keeps it in
// the process): the desktop reads the name back as the GBK it was.
TEST_F(SidePanelRunTest, CopyingANameReachesThePlatformClipboard) {
    ASSERT_NO_FATAL_FAILURE(Open());
    SeatTable();
    // SDL picks its video driver when video is initialised, so the variable has to be set before
    // the backend is created.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const std::unique_ptr<platform::WindowBackend> video = platform::CreateSdlWindowBackend();
    ASSERT_NE(video, nullptr);
    // Puts a different text on the clipboard first, so a copy that does nothing cannot pass on an
    // earlier content.
    ASSERT_TRUE(platform::SetClipboardText("x"));
    // The row is searched by user id, so the test does not depend on the list's sort order. -1
    // means the user is not listed and fails the check below.
    const int row = [&] {
        for (int i = 0; i < Block().GetRowCount(); ++i)
            if (Block().GetRowUserId(i) == 2002) return i;
        return -1;
    }();
    ASSERT_GE(row, 0);
    // The right press names the row and opens the menu; the copy message that follows carries no
    // row of its own.
    Block().OnEvent(At(Block().GetId(), USERLIST_MSG_RIGHT_DOWN, 1000, RowY(row)));
    ASSERT_TRUE(Block().GetMenu()->IsShown());
    Block().OnEvent(EngineMessage(Block().GetId(), USERLIST_MSG_COPY_NAME));
    const std::optional<std::string> copied = platform::GetClipboardText();
    ASSERT_TRUE(copied.has_value());
    // The four bytes are two double-byte GBK characters, D5C5 and C8FD. UTF-8 would need six bytes
    // for the same name.
    EXPECT_EQ(*copied, std::string("\xd5\xc5\xc8\xfd", 4));
    EXPECT_FALSE(Block().GetMenu()->IsShown());
}

}  // namespace
