// The root scene, the splitter and the main-game base, run in the lab's
// client on the null backend and the manual clock with the plain look of the
// stand-in skin, whose colours follow the names (skin/frame-manifest.txt).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/CanvasObject.h"
#include "engine/ImageDescriptor.h"
#include "engine/ResourceKey.h"
#include "engine/ResourceModule.h"
#include "frame/GameApp.h"
#include "frame/GameState.h"
#include "platform/Gbk.h"
#include "platform/Window.h"
#include "platform/WindowNull.h"
#include "platform/WindowSurface.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

// Cuts the compiler's path for this file at the last "/tests/frame/", so
// /src/tests/frame/GameFrameTest.cpp gives /src. The build has to pass the source by a path with
// forward slashes and some folder before tests; otherwise ReadManifest finds no file.
std::string SourceDir() {
    const std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/frame/"));
}

// The sources' narrow literals are GBK; the manifest and the trace are UTF-8.
std::string Gbk(const std::string& utf8) { return platform::Utf8ToGbk(utf8, platform::Unmappable::Question); }
// Used on expected strings that hold Chinese text, because trace lines are compared in UTF-8 while
// the literals beside them are GBK.
std::string Utf8(const std::string& gbk) { return platform::GbkToUtf8(gbk); }

// The plain look's colour of an image's frame 0, as (R, G, B). Canvases
// blend at 255/256, so a drawn colour may be one or two below the rule's.
struct Rgb {
    int r, g, b;
    // Equality within two steps a channel, so (32, 175, 74) equals kMissingGreen. The != that
    // EXPECT_NE needs is derived from this operator, so "not equal" means that at least one
    // channel is off by three or more.
    friend bool operator==(const Rgb& a, const Rgb& b) {
        return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
    }
};
// Lets a failed colour check print its numbers; the test library finds it because it stands in the
// same namespace as Rgb.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Takes the CRC-32 of the name's GBK bytes and maps its three upper bytes to red, green and blue
// as 96 + byte / 2. A byte of 0x00 gives 96 and 0xFF gives 223, so each channel stays within
// 96..223. The same name in UTF-8 would hash to another colour, so manifest names go through Gbk
// first.
Rgb PlainColour(const std::string& gbk) {
    const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(gbk.data()), uInt(gbk.size())));
    return {int(96 + ((crc >> 24) & 0xFF) / 2), int(96 + ((crc >> 16) & 0xFF) / 2), int(96 + ((crc >> 8) & 0xFF) / 2)};
}

// Red 34 and blue 76 lie well below the 96 where PlainColour starts, so no plain image can be
// taken for a missing one, even with the tolerance.
constexpr Rgb kMissingGreen{34, 177, 76};

struct Entry {
    std::string package, name, kind;
    int width = 0, height = 0, frames = 1;
};

// Splits each line at white space into package, name, kind and frame count, skipping empty lines
// and those that start with #. A file that can't be opened gives an empty list, not an error, so
// the caller has to check the count.
std::vector<Entry> ReadManifest() {
    std::ifstream in(SourceDir() + "/skin/frame-manifest.txt");
    std::vector<Entry> entries;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        Entry e;
        // When the fourth word is absent the read leaves frames at its default of 1.
        words >> e.package >> e.name >> e.kind >> e.frames;
        // A kind such as 14x8 is a size and splits into 14 and 8. The word "text" also has an x in
        // it, and without the exclusion stoi would throw on "te". A tone has no x and keeps 0 by
        // 0.
        if (const size_t x = e.kind.find('x'); x != std::string::npos && e.kind != "text") {
            e.width = std::stoi(e.kind.substr(0, x));
            e.height = std::stoi(e.kind.substr(x + 1));
        }
        entries.push_back(e);
    }
    return entries;
}

class FrameTest : public ::testing::Test {
protected:
    // A session on the null backend; the plain skin unless another folder is named.
    std::unique_ptr<framelab::Session> Open(int workWidth = 1280, int workHeight = 800,
                                            const std::string& programDir = TRVK_PLAIN_SKIN_HOME,
                                            framelab::Options options = {}) {
        // These four fields are overwritten whatever the caller put in options; the caller's other
        // switches pass through.
        options.programDir = programDir;
        options.workWidth = workWidth;
        options.workHeight = workHeight;
        options.isNullBackend = true;
        auto session = std::make_unique<framelab::Session>(options);
        std::string error;
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        // After a failed start the caller still gets the session, and its later checks fail as
        // well.
        EXPECT_TRUE(session->Start(error)) << error;
        return session;
    }

    // Reads one pixel of the last presented picture. Pixels are four bytes in the order B, G, R,
    // and rows are pitchBytes apart, which need not be width * 4. A point outside the picture
    // gives (-1, -1, -1), which matches no colour used here.
    static Rgb Pixel(framelab::Session& s, int x, int y) {
        // Every read moves the manual clock on by 20 ms, so timers and animations run a little
        // between two pixel checks.
        s.Wait(20);
        platform::WindowSurface surface;
        EXPECT_TRUE(s.Window()->ReadPresented(surface));
        const platform::FrameView v = surface.View();
        if (x < 0 || y < 0 || x >= v.width || y >= v.height) return {-1, -1, -1};
        const uint8_t* p = v.pixels + size_t(y) * v.pitchBytes + size_t(x) * 4;
        return {p[2], p[1], p[0]};
    }
    static Rect MainRect(framelab::Session& s) {
        Rect r;
        s.Frame()->GetMainGame()->GetRect(&r);
        return r;
    }
    static Rect SideRect(framelab::Session& s) {
        Rect r;
        s.Frame()->GetSubSystem()->GetRect(&r);
        return r;
    }
    // Takes the whole trace and returns the lines that begin with the prefix; the others are lost.
    // Two calls with different prefixes can't both look at the same events, and a test that needs
    // several kinds has to filter a single TakeTrace itself.
    static std::vector<std::string> Lines(framelab::Session& s, const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& line : s.TakeTrace())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }

    testing_support::ScopedProgramDir dir_;  // the logs go to a temporary folder
};

TEST_F(FrameTest, EveryManifestNameIsFoundAtItsSizeAndFrameCount) {
    framelab::Options everyPackage;  // the card counter's and the replay's load only when enabled
    everyPackage.isCardCounterEnabled = everyPackage.isReplayMode = true;
    auto s = Open(1280, 800, TRVK_PLAIN_SKIN_HOME, everyPackage);
    ResourceModule* resources = s->Resources();
    const std::vector<Entry> entries = ReadManifest();
    // Without this floor a manifest that was not found would leave the loop with nothing to check,
    // and the test would pass.
    ASSERT_GT(entries.size(), 200u);
    for (const Entry& e : entries) {
        SCOPED_TRACE(Gbk(e.package + " " + e.name));
        const std::string gbk = Gbk(e.name);
        // Sounds and texts are resources found by their name with .sound or .text added; neither
        // has a size or frames to compare.
        if (e.kind == "tone") {
            EXPECT_TRUE(resources->Contains(MakeResourceKey(gbk + ".sound")));
        } else if (e.kind == "text") {
            EXPECT_NE(s->Frame()->GetResourceData((gbk + ".text").c_str()), nullptr);
        } else if (e.package == "loose") {
            // Loose files lie in the skin folder itself and are looked up on disk. Their names use
            // backslashes, which are turned so that the path opens on other systems too.
            std::string path = e.name;
            std::replace(path.begin(), path.end(), '\\', '/');
            EXPECT_TRUE(std::ifstream(std::string(TRVK_PLAIN_SKIN_HOME) + path).good());
        } else {
            ImageRef image;
            // The qualified name calls CGameFrame's own GetImage even where the session's frame
            // has an override.
            s->Frame()->CGameFrame::GetImage(&image, gbk.c_str(), 0);
            // ASSERT, since the descriptor is read below; the first image that is missing ends the
            // test and leaves later entries unchecked.
            ASSERT_NE(image.descriptor, nullptr);
            EXPECT_EQ(image.width, e.width);
            EXPECT_EQ(image.height, e.height);
            EXPECT_EQ(image.descriptor->frameCount, e.frames);
        }
    }
}

TEST_F(FrameTest, TheCardCounterAndReplayPackagesLoadOnlyWhenEnabled) {
    auto s = Open();
    ImageRef image;
    // The default options leave both packages out. The images are missing here while the manifest
    // test above, with both switches on, covers every name.
    for (const char* name : {"cardmaster_small", "bit_cardmaster"})
        EXPECT_EQ(s->Frame()->CGameFrame::GetImage(&image, name, 0)->descriptor, nullptr) << name;
}

TEST_F(FrameTest, TheMaximisedLayoutPlacesEveryRegion) {
    framelab::Options bars;  // the real side panel, whose bars cover it: the pattern shows beside the table
    bars.isBarsPanel = true;
    auto s = Open(1280, 800, TRVK_PLAIN_SKIN_HOME, bars);
    // From the right: 1280 less a border of 4 is 1276, less the panel's 282 is 994, less 8 for the
    // splitter is 986. The top bar takes 25 and the bottom border 4 of the 800, which leaves 25 to
    // 796.
    EXPECT_EQ(MainRect(*s), (Rect{4, 25, 986, 796}));
    EXPECT_EQ(SideRect(*s), (Rect{994, 25, 1276, 796}));
    // One point inside each region, where nothing else covers it. The name both selects the image
    // and feeds PlainColour's CRC, so its spelling must stay exactly as the skin has it,
    // TablePatten included.
    const struct {
        const char* name;
        int x, y;
    } samples[] = {
        {"Frame_Top", 240, 21},     {"FramePatternMiddle", 655, 21}, {"btnFrameClose", 1270, 18},
        {"btnFrameFit", 1248, 18},  {"btnFrameMin", 1226, 18},       {"btnHelp2", 1200, 18},
        {"btnSet2", 1160, 18},      {"btnShop2", 1120, 18},          {"Frame_Left", 1, 400},
        {"Frame_Right", 1278, 400}, {"Frame_Bottom", 640, 798},      {"左右分隔条_bg", 990, 179},
        {"箭头右", 991, 431},       {"TableHalo", 688, 603},         {"TableCornerLT", 34, 55},
        {"TableCornerRT", 976, 55}, {"TableCornerLB", 34, 786},      {"TableCornerRB", 976, 786},
        {"TablePatten", 60, 400},
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        EXPECT_EQ(Pixel(*s, sample.x, sample.y), PlainColour(sample.name));
    }
}

TEST_F(FrameTest, WorkAreaWidthsGiveTheSidePanelAndFittedWidths) {
    // 1280 and 1279 stand on either side of a step: one pixel less of work area changes the fitted
    // width from 1050 to 800 and the panel from 282 to 284.
    const struct {
        int work, side, fitted;
    } cases[] = {{1280, 282, 1050}, {1279, 284, 800}, {1024, 250, 800}, {1366, 282, 1050}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.work);
        // The session ends with each pass, before the next one opens, because sessions have to put
        // their clocks back in turn.
        auto s = Open(c.work, 768);
        EXPECT_EQ(s->Frame()->GetDefaultSidePanelWidth(), c.side);
        EXPECT_EQ(s->Frame()->GetFittedWidth(), c.fitted);
        // Equal to the default width as long as the splitter is open. On an 800 wide work area it
        // is 0, as the collapse test below shows.
        EXPECT_EQ(s->Frame()->GetVisibleSidePanelWidth(), c.side);
    }
}

TEST_F(FrameTest, LayoutSettingsAreWrittenAtCreation) {
    auto s = Open();
    const std::pair<uint32_t, int> expected[] = {{FRAME_PROP_TAB_HEIGHT, 28},
                                                 {FRAME_PROP_HEADER_ROW_HEIGHT, 22},
                                                 {FRAME_PROP_SCORE_ROW_HEIGHT, 26},
                                                 {FRAME_PROP_SCORE_COLUMN_WIDTH, 70},
                                                 {FRAME_PROP_BOX_COUNTER, 1},
                                                 {FRAME_PROP_OWN_NAME_COLOR, 0x147800},
                                                 {FRAME_PROP_OTHER_NAME_COLOR, 0xE6641E}};
    for (const auto& [id, value] : expected) EXPECT_EQ(s->Frame()->GetIntSetting(id), value) << id;
    ImageRef back;
    // The expected bar height is taken from the image the frame itself finds, so the setting is
    // tied to the skin; the 16 below then pins the plain skin's value.
    s->Frame()->CGameFrame::GetImage(&back, "ScrollBar_HorzBack", 0);
    ASSERT_NE(back.descriptor, nullptr);
    EXPECT_EQ(s->Frame()->GetIntSetting(FRAME_PROP_SCROLLBAR_HEIGHT), back.height) << "the landed image's height";
    EXPECT_EQ(back.height, 16);
}

TEST_F(FrameTest, ADoubleClickOnTheTopBarShrinksToTheFittedSize) {
    auto s = Open();
    // Drops the lines written while starting, so that the next Lines call sees what the double
    // click caused.
    s->TakeTrace();
    s->Move(640, 12);
    s->DoubleClick();
    // The fitted size is 1050 x 600 placed at (100, 100), hence the right edge at 1150 and the
    // bottom at 700.
    EXPECT_EQ(Lines(*s, "window"), std::vector<std::string>{"window place 1 (100,100,1150,700)"});
    EXPECT_EQ(s->Window()->ScreenRect(), (platform::IntRect{100, 100, 1150, 700}));
    // The same sum as when maximised, with a panel of 250: 1050 - 4 = 1046, 1046 - 250 = 796, 796
    // - 8 = 788, and 600 - 4 = 596 for the bottom.
    EXPECT_EQ(MainRect(*s), (Rect{4, 25, 788, 596}));
    EXPECT_EQ(SideRect(*s), (Rect{796, 25, 1046, 596}));
    // The sum is 1018, which is 32 from the right edge, just as btnFrameFit at 1248 is in the 1280
    // layout. The button keeps its place and changes its picture with the window's state.
    EXPECT_EQ(Pixel(*s, 1050 - 4 - 22 - 11 + 5, 18), PlainColour("btnFrameMax")) << "the fit button's picture";
    s->DoubleClick();
    EXPECT_TRUE(Lines(*s, "window").empty()) << "the base only shrinks";
}

TEST_F(FrameTest, DraggingAMaximisedWindowShrinksItFirstThenMovesWithTheCursor) {
    auto s = Open();
    s->TakeTrace();
    s->Move(640, 12);
    s->Down();
    s->Move(700, 12);
    // 230 and 200 are what the window loses, 1280 - 1050 and 800 - 600. The share left of the
    // cursor is 230 x 700 / 1280 = 125.78, cut to 125, and the share above it is 3, so the cursor
    // keeps its relative place in the bar. Adding 1050 and 600 gives 1175 and 603.
    EXPECT_EQ(s->Window()->ScreenRect(), (platform::IntRect{125, 3, 1175, 603})) << "230 x 700 / 1280, 200 x 12 / 800";
    s->Move(760, 12);
    // The cursor went 60 further, and 125 + 60 = 185: after the first step the window follows one
    // to one.
    EXPECT_EQ(s->Window()->ScreenRect().left, 185);
    s->Up();
    s->Move(500, 12);  // no drag after the release
    EXPECT_EQ(s->Window()->ScreenRect().left, 185);
}

TEST_F(FrameTest, NarrowWorkAreasCollapseTheSplitter) {
    {
        auto s = Open(1024, 768);
        // Maximised at 1024 the panel is still open; the shrink to 800 is what folds it.
        EXPECT_EQ(s->Frame()->GetVisibleSidePanelWidth(), 250);
        s->Move(500, 12);
        s->DoubleClick();
        EXPECT_EQ(s->Window()->ScreenRect(), (platform::IntRect{100, 100, 900, 700}));
        EXPECT_TRUE(s->Frame()->GetSplitter()->IsCollapsed());
        // The folded panel starts at the window's own width, so it lies wholly outside the
        // picture. The table ends at 800 - 4 - 8 = 788.
        EXPECT_EQ(SideRect(*s).left, 800);
        EXPECT_EQ(MainRect(*s).right, 788);
    }
    {
        auto s = Open(1279, 768);
        // Called directly and not by a double click. The work area of 1279 has a fitted width of
        // 800, which is the limit itself, so the limit counts as narrow.
        s->Frame()->ToggleMaximize();
        EXPECT_TRUE(s->Frame()->GetSplitter()->IsCollapsed()) << "800 <= 800";
    }
    {
        auto s = Open(800, 600);
        EXPECT_TRUE(s->Frame()->GetSplitter()->IsCollapsed()) << "at creation";
        EXPECT_EQ(s->Frame()->GetVisibleSidePanelWidth(), 0);
    }
}

TEST_F(FrameTest, TheMinimiseButtonMinimisesOnce) {
    auto s = Open();
    s->TakeTrace();
    // A point within the button that the layout test samples at (1226, 18). Comparing the full
    // list of window lines also shows that the click places or moves nothing.
    s->Move(1221, 13);
    s->Down();
    s->Up();
    EXPECT_EQ(Lines(*s, "window"), std::vector<std::string>{"window minimise 1"});
    EXPECT_TRUE(s->Window()->IsMinimised());
}

TEST_F(FrameTest, TheSplitterArrowFoldsAndRestoresTheSidePanel) {
    auto s = Open();
    CSplitterBar* bar = s->Frame()->GetSplitter();
    s->TakeTrace();
    // Moving onto the arrow switches it to frame 1 and plays the touch sound. Taking the sounds
    // here leaves the next check with the click's alone.
    s->Move(990, 411);
    EXPECT_EQ(bar->GetArrowFrame(), 1);
    EXPECT_EQ(Lines(*s, "sound"), std::vector<std::string>{"sound SndTouchButton"});
    s->Down();
    s->Up();
    EXPECT_EQ(Lines(*s, "sound"), std::vector<std::string>{"sound SndHitButton"});
    // Folding puts the panel's left edge at the window's width of 1280, and the table grows to
    // 1280 - 4 - 8 = 1268.
    EXPECT_EQ(SideRect(*s).left, 1280);
    EXPECT_EQ(MainRect(*s).right, 1268);
    // Folding shifts everything right by the panel's 282: the arrow from 991 to 1273, the bar from
    // 990 to 1272, the table's corner from 976 to 1258. The arrow also changes to the picture that
    // points left.
    EXPECT_EQ(Pixel(*s, 1273, 431), PlainColour("箭头左"));
    EXPECT_EQ(Pixel(*s, 1272, 179), PlainColour("左右分隔条_bg"));
    EXPECT_EQ(Pixel(*s, 1258, 55), PlainColour("TableCornerRT")) << "the table is painted again";
    // The cursor first goes to the bar away from the arrow, then onto the arrow at its new place,
    // so that the click follows a fresh entry.
    s->Move(1272, 300);
    s->Move(1272, 411);
    s->Down();
    s->Up();
    EXPECT_EQ(SideRect(*s), (Rect{994, 25, 1276, 796}));
    EXPECT_EQ(Pixel(*s, 991, 431), PlainColour("箭头右"));

    bar->SetCollapsed(1);  // the flag alone: nothing moves until the next click or draw
    EXPECT_EQ(SideRect(*s).left, 994);
    EXPECT_EQ(Pixel(*s, 991, 431), PlainColour("箭头右"));
}

TEST_F(FrameTest, WithoutSkinsTheFrameComesUpInTheMissingImageGreen) {
    testing_support::TempDir empty;
    auto s = Open(1280, 800, empty.Path());
    // Points on the three borders and the top bar, among them the innermost row and column, y 24
    // and x 2, which the checks below pair with the next pixel inwards to fix the thickness.
    for (const auto& [x, y] : {std::pair{1, 400}, {1278, 400}, {640, 798}, {640, 12}, {640, 24}, {2, 400}})
        EXPECT_EQ(Pixel(*s, x, y), kMissingGreen) << x << "," << y;
    EXPECT_NE(Pixel(*s, 640, 25), kMissingGreen) << "the top bar is 25 high";
    EXPECT_NE(Pixel(*s, 3, 400), kMissingGreen) << "the borders are 3 wide";
    // The bottom border covers 797 to 799, so 796 is the first row above it.
    EXPECT_NE(Pixel(*s, 640, 796), kMissingGreen);
    const CanvasObject* arrow = s->Frame()->GetSplitter()->GetArrow();
    // With no image to take a size from, the arrow still has 6 x 85, so the splitter can be hit
    // without a skin.
    EXPECT_EQ(arrow->GetWidth(), 6);
    EXPECT_EQ(arrow->GetHeight(), 85);
    // The trace of the start (taken by Open's caller here) names what was missing.
    framelab::Session& session = *s;
    // Laying out again looks the images up once more, which puts their names in the trace for the
    // check below.
    session.Frame()->OnLayout();
    // Searched by name and not compared as a list, since an empty folder leaves many more images
    // missing than these five.
    const std::vector<std::string> missing = Lines(session, "missing image");
    for (const char* name : {"Frame_Top", "TablePatten", "TableHalo", "左右分隔条_bg", "箭头右"})
        EXPECT_NE(std::find(missing.begin(), missing.end(), "missing image " + Utf8(name)), missing.end()) << name;
}

TEST_F(FrameTest, RelaysReachTheScenesInOrder) {
    auto s = Open();
    UserRecord user{};
    // A pattern that isn't zero, so that the clearing by OnLookOnLeave can be told from a record
    // that was never filled.
    std::memset(&user, 0x5A, sizeof user);
    // OnLookOnLeave has to stay last, because it zeroes the record the other cases share and the
    // check after the loop reads it. Usually the main game hears an event before the side panel,
    // but a change of names goes the other way round. Events that change who sits at the table end
    // with 80000019, sent to the side panel alone.
    const struct {
        const char* label;
        std::function<void(CGameFrame&)> call;
        std::vector<std::string> events;
    } cases[] = {
        {"OnEnterWaiting", [](CGameFrame& f) { f.OnEnterWaiting(); }, {"MainGame 80000011", "SubSystem 80000011"}},
        {"OnEnterResume", [](CGameFrame& f) { f.OnEnterResume(); }, {"MainGame 80000012", "SubSystem 80000012"}},
        {"OnEnterRunning", [](CGameFrame& f) { f.OnEnterRunning(); }, {"MainGame 80000013", "SubSystem 80000013"}},
        {"OnPlayerEnter",
         [&](CGameFrame& f) { f.OnPlayerEnter(&user); },
         {"MainGame 80000014", "SubSystem 80000014", "SubSystem 80000019"}},
        {"OnLookOnEnter",
         [&](CGameFrame& f) { f.OnLookOnEnter(&user); },
         {"MainGame 80000015", "SubSystem 80000015", "SubSystem 80000019"}},
        {"OnPlayerLeave",
         [&](CGameFrame& f) { f.OnPlayerLeave(&user); },
         {"MainGame 80000016", "SubSystem 80000016", "SubSystem 80000019"}},
        {"OnPlayersListed",
         [](CGameFrame& f) { f.OnPlayersListed(); },
         {"MainGame 80000018", "SubSystem 80000018", "SubSystem 80000019"}},
        {"OnTableUsersChanged",
         [](CGameFrame& f) { f.OnTableUsersChanged(); },
         {"MainGame 80000020", "SubSystem 80000020", "SubSystem 80000019"}},
        {"OnUserSilverChanged",
         [&](CGameFrame& f) { f.OnUserSilverChanged(&user); },
         {"MainGame 80000021", "SubSystem 80000021"}},
        {"OnUserInfoChanged", [&](CGameFrame& f) { f.OnUserInfoChanged(&user); }, {"SubSystem 80000104"}},
        {"OnUserNamesChanged",
         [&](CGameFrame& f) { f.OnUserNamesChanged(&user); },
         {"SubSystem 80000062", "MainGame 80000062"}},
        {"NotifyMainGameReset", [](CGameFrame& f) { f.NotifyMainGameReset(); }, {"MainGame 80000003"}},
        {"OnLookOnLeave",
         [&](CGameFrame& f) { f.OnLookOnLeave(&user); },
         {"MainGame 80000017", "SubSystem 80000017", "SubSystem 80000019"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        s->TakeTrace();
        c.call(*s->Frame());
        std::vector<std::string> events;
        // Keeps the receiver and the code and cuts the parameters. In "event MainGame 80000011
        // ..." the receiver starts at 6, its space is at 14 and the next at 23, so 17 characters
        // remain. With no third space the rest of the line is taken.
        for (const std::string& line : Lines(*s, "event "))
            events.push_back(line.substr(6, line.find(' ', line.find(' ', 6) + 1) - 6));
        EXPECT_EQ(events, c.events);
    }
    EXPECT_TRUE(std::all_of(reinterpret_cast<uint8_t*>(&user), reinterpret_cast<uint8_t*>(&user) + sizeof user,
                            [](uint8_t b) { return b == 0; }))
        << "the look-on leave clears the caller's 320 bytes";
}

// Sees the record at the moment 80000019 arrives.
class RecordProbe : public PanelObject {
public:
    // Keeps the pointer that the leave event carries, then reads the first byte through it when
    // 80000019 comes. It doesn't own the record, which must still exist at that moment; here both
    // events arrive inside OnLookOnLeave, while the caller's record lives.
    int OnEvent(const EngineMessage& m) override {
        if (m.code == FRAME_EVENT_LOOKON_LEAVE) record = reinterpret_cast<const uint8_t*>(m.param1);
        if (m.code == FRAME_EVENT_USERS_CHANGED && record != nullptr) firstByteAtUsersChanged = record[0];
        return 1;
    }
    const uint8_t* record = nullptr;
    // A byte read from the record is 0 to 255, so -1 can mean nothing but that 80000019 never
    // followed a leave.
    int firstByteAtUsersChanged = -1;
};

TEST_F(FrameTest, TheLookOnLeaveZeroesTheRecordBeforeUsersChangedAndOnlyWithASidePanel) {
    auto s = Open();
    // The frame takes ownership of the probe; the pointer kept here is for looking and must not be
    // deleted.
    auto* probe = s->Frame()->AddObject(std::make_unique<RecordProbe>());
    s->Frame()->SetSubSystem(probe);
    UserRecord user{};
    std::memset(&user, 0x5A, sizeof user);
    s->Frame()->OnLookOnLeave(&user);
    // 0x5A here would mean that the record was cleared after the event or not at all.
    EXPECT_EQ(probe->firstByteAtUsersChanged, 0);

    // The record is filled again because the first call zeroed it. With no side panel the clearing
    // is skipped along with the events.
    s->Frame()->SetSubSystem(nullptr);
    std::memset(&user, 0x5A, sizeof user);
    s->Frame()->OnLookOnLeave(&user);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&user)[0], 0x5A) << "kept without a side panel";
}

TEST_F(FrameTest, PopupBoxesStackTheirZAndSlideToTheBottomRight) {
    auto s = Open();
    // The boxes appear while the window is without the focus, the state in which the two flashes
    // counted at the end are expected.
    s->Null()->LoseFocus(s->Window()->NativeId());
    s->Wait(10);
    s->TakeTrace();
    CanvasObject* boxes[2];
    for (CanvasObject*& box : boxes) {
        box = s->Frame()->CreateCanvas(200, 100, 0x336699);
        s->Frame()->ShowPopupBox(box);
        // A box is placed by its centre: half its width of 200 and a margin of 4 off the right
        // edge give 1176. Its start at 800 + 50 puts the top edge exactly on the lower edge of the
        // screen.
        EXPECT_EQ(box->GetX(), 1280 - 100 - 4);
        EXPECT_EQ(box->GetY(), 800 + 50) << "starts below the screen";
    }
    // The second box gets a z 10 higher than the first. Both slide to the same spot, so the z
    // alone decides which one is in front.
    EXPECT_EQ(boxes[0]->GetZ(), 90020);
    EXPECT_EQ(boxes[1]->GetZ(), 90030);
    // Long enough for the slide to be over; the centre then rests at 800 - 50 - 4 = 746.
    s->Wait(3000);
    for (CanvasObject* box : boxes) {
        EXPECT_EQ(box->GetX(), 1280 - 100 - 4);
        EXPECT_EQ(box->GetY(), 800 - 50 - 4);
    }
    EXPECT_EQ(Lines(*s, "window flash").size(), 2u) << "one flash a box";
}

TEST_F(FrameTest, TheNoticeAndQuitBoardsPlaceTheirButtons) {
    auto s = Open();
    s->TakeTrace();
    s->Frame()->ShowSystemBoard("", 0, 14);
    EXPECT_EQ(Lines(*s, "sound"), std::vector<std::string>{"sound snd_dang"});
    // Board 300 x 200 centred at (main centre x 495, top 25 + 771 / 3 = 282).
    const int left = 495 - 150, top = 282 - 100;
    EXPECT_EQ(Pixel(*s, left + 250, top + 170), PlainColour("bit_systemboard"));
    EXPECT_EQ(Pixel(*s, left + 135 + 12, top + 163 + 6), PlainColour("btn_gameset_ok"));

    s.reset();  // first: sessions put their clocks back in turn
    s = Open();
    s->Frame()->ShowQuitConfirmBoard();
    // The quit board is centred in the height: (25 + 796) / 2 is 410 in whole numbers, less 100 is
    // 310. Its OK button starts at 145 and not 135, which leaves room for the cancel button at
    // 200.
    const int qLeft = 495 - 150, qTop = (25 + 796) / 2 - 100;
    EXPECT_EQ(Pixel(*s, qLeft + 23 + 220, qTop + 67 + 45), PlainColour("bit_SureQuit"));
    EXPECT_EQ(Pixel(*s, qLeft + 145 + 12, qTop + 163 + 6), PlainColour("btn_gameset_ok"));
    EXPECT_EQ(Pixel(*s, qLeft + 200 + 12, qTop + 163 + 6), PlainColour("btn_gameset_cancel"));
}

TEST_F(FrameTest, ShopPagesGoToTheLobbyOrOpenDirectlyOffline) {
    framelab::Options offline;
    offline.isOffline = true;
    auto s = Open(1280, 800, TRVK_PLAIN_SKIN_HOME, offline);
    s->TakeTrace();
    s->Frame()->OpenShopPage(-1);
    // The whole trace is checked, not one prefix, so an id of -1 may neither open a page nor write
    // to the lobby.
    EXPECT_TRUE(s->TakeTrace().empty());
    s->Frame()->OpenShopPage(7);
    EXPECT_EQ(Lines(*s, "OpenUrl"), std::vector<std::string>{"OpenUrl http://shop.example.invalid/?clothesid=7 0"});
    s->Frame()->OpenShopHome();
    EXPECT_EQ(Lines(*s, "OpenUrl"), std::vector<std::string>{"OpenUrl shop.example.invalid 0"});

    testing_support::TempDir config;
    config.Write("kpl.ini", "[LOBBY]\nKey=000102030405060708090a0b0c0d0e0f\n");
    std::filesystem::permissions(config.Path() + "kpl.ini",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The offline session is still open here. As the later local, this one is destroyed first,
    // which keeps the order in which sessions put their clocks back.
    auto online = Open();
    ASSERT_TRUE(online->Application().GetLobbyKey().Load(config.Path() + "kpl.ini"));
    online->TakeTrace();
    // The same page as in the offline part, so the two results differ in the way taken: a text to
    // the lobby in place of OpenUrl.
    online->Frame()->OpenShopPage(7);
    EXPECT_EQ(Lines(*online, "lobby text"),
              std::vector<std::string>{"lobby text http://shop.example.invalid/?clothesid=7 1"});
}

TEST_F(FrameTest, ExitGameNotifiesTheLobbyOnceAndCloses) {
    auto s = Open();
    s->Frame()->ExitGame();
    // The closing is finished on the session's clock, so IsAlive is asked after a short wait.
    s->Wait(20);
    EXPECT_FALSE(s->IsAlive());
    EXPECT_EQ(s->LeaveNotices(), 1) << "the close handler does not leave again";
}

TEST_F(FrameTest, TheCloseButtonLeavesOnceAndARefusalKeepsTheWindow) {
    {
        auto s = Open();
        // A refusal text stops the exit: it is shown in a message box, the window stays and no
        // leave notice goes out.
        s->leaveRefusal = "请等待本局结束";
        s->TakeTrace();
        s->Frame()->ExitGame();
        s->Wait(20);
        EXPECT_TRUE(s->IsAlive());
        EXPECT_EQ(Lines(*s, "box"),
                  std::vector<std::string>{Utf8("box ShowMessageBox [请等待本局结束] none none 5 0 (null)")});
        EXPECT_EQ(s->LeaveNotices(), 0);
    }
    {
        auto s = Open();
        // The same exit through the mouse, on the button the layout test samples at (1270, 18),
        // without a refusal.
        s->Move(1265, 13);
        s->Down();
        s->Up();
        s->Wait(20);
        EXPECT_FALSE(s->IsAlive());
        EXPECT_EQ(s->LeaveNotices(), 1);
    }
}

TEST_F(FrameTest, ExitReasonsAndAnswersGoToTheServer) {
    auto s = Open();
    s->TakeTrace();
    // The text takes four GBK bytes and a terminator, which fits in 8. The buffer is handed over
    // with the event, and nothing here reads or frees it afterwards.
    char* reason = static_cast<char*>(std::malloc(8));
    std::strcpy(reason, "有事");
    // The frame itself stands in for the box: all that matters is a pointer that isn't null, so
    // that the reset to null shows.
    s->Frame()->SetPendingExitBox(s->Frame());
    s->Frame()->OnEvent(EngineMessage(0, FRAME_CMD_EXIT_REASON_OK, reinterpret_cast<uintptr_t>(reason), 0));
    EXPECT_EQ(s->Frame()->GetPendingExitBox(), nullptr);
    s->Frame()->OnEvent(EngineMessage(0, FRAME_CMD_ANSWER_EXIT_REQUEST, 1002, 1));
    // Keeps request and state lines in their order and cuts them at " tick", whose value depends
    // on the clock. A line without that word stays whole, because find then returns npos.
    std::vector<std::string> lines;
    for (const std::string& line : s->TakeTrace())
        if (line.rfind("request", 0) == 0 || line.rfind("state", 0) == 0)
            lines.push_back(line.substr(0, line.find(" tick")));
    EXPECT_EQ(lines,
              (std::vector<std::string>{Utf8("request SendExitRequest 有事"), "request AnswerExitRequest 1002 1"}));
    // Sending a request counts once; answering another player's request, done after it, doesn't
    // add to the count.
    EXPECT_EQ(s->GameState()->GetForceQuitCount(), 1);
    EXPECT_NE(s->GameState()->GetLastExitRequestTick(), 0u);
}

class MainGameTest : public FrameTest {
protected:
    // Both option bits are needed for the kick, which NoIdleKickWithoutSecondsOrOptions checks by
    // leaving out each in turn. The trace is emptied before the session is returned.
    std::unique_ptr<framelab::Session> OpenWithIdleKick(int seconds, int options = 0x40 | 0x80) {
        framelab::Options o;
        o.idleSeconds = seconds;
        o.gameOptions = options;
        auto s = Open(1280, 800, TRVK_PLAIN_SKIN_HOME, o);
        s->Frame()->OnEnterWaiting();  // reads the idle seconds, then relays 80000011
        s->TakeTrace();
        return s;
    }
};

TEST_F(MainGameTest, TheIdleKickAsksThePlayerToLeaveOnce) {
    auto s = OpenWithIdleKick(3);
    CMainGame* game = s->MainGame();
    EXPECT_EQ(game->GetIdleSeconds(), 3);
    game->ArmIdleTimer();
    game->ArmIdleTimer();  // replaces the first
    // Both arms happen at the same clock time, so the kick is due at 3000 ms: nothing at 2990, the
    // tip at 3010. Two timers would show two tips.
    s->Wait(2990);
    EXPECT_TRUE(Lines(*s, "box").empty());
    s->Wait(20);
    EXPECT_EQ(Lines(*s, "box"),
              std::vector<std::string>{Utf8("box ShowTip [由于您长时间没有开始游戏，系统请您离开游戏] 10 48 zxf抱歉")});
    s->Wait(4000);
    // The timer doesn't repeat: another 4000 ms without arming stays silent.
    EXPECT_TRUE(Lines(*s, "box").empty()) << "one timer";

    game->ArmIdleTimer();
    game->CancelIdleTimer();  // as a checked start does
    s->Wait(4000);
    EXPECT_TRUE(Lines(*s, "box").empty());
}

TEST_F(MainGameTest, NoIdleKickWithoutSecondsOrOptions) {
    // The seconds have to be above zero and 0x40 and 0x80 both set; each pair breaks one of these
    // conditions.
    for (const auto& [seconds, options] : {std::pair{0, 0xC0}, {-1, 0xC0}, {3, 0x40}, {3, 0x80}}) {
        SCOPED_TRACE(std::to_string(seconds) + " " + std::to_string(options));
        auto s = OpenWithIdleKick(seconds, options);
        s->MainGame()->ArmIdleTimer();
        // An id of 0 stands for no timer, so ArmIdleTimer must have returned without setting one.
        EXPECT_EQ(s->MainGame()->GetIdleTimerId(), 0u);
    }
}

TEST_F(MainGameTest, RequestsShowTheirWaitTextsForTheirDuration) {
    auto s = OpenWithIdleKick(0, 0x2);
    CMainGame* game = s->MainGame();
    // Filters one TakeTrace for all four prefixes, so the order between wait texts, requests and
    // answers can be checked, which separate Lines calls would lose.
    const auto trace = [&] {
        std::vector<std::string> lines;
        for (const std::string& line : s->TakeTrace())
            if (line.rfind("request", 0) == 0 || line.rfind("ShowWaitText", 0) == 0 || line.rfind("box", 0) == 0 ||
                line.rfind("OnAllowance", 0) == 0)
                lines.push_back(Gbk(line));  // beside the sources' GBK literals
        return lines;
    };
    s->requestText = "ok";
    // The wait text goes up with 1 before the request and down with 0 before the answer is passed
    // on, so it never covers what the answer shows.
    game->QueryAllowance(5);
    EXPECT_EQ(trace(),
              (std::vector<std::string>{"ShowWaitText 正在获取低保配置，请稍等...... 1", "request GetAllowanceConfig 5",
                                        "ShowWaitText 正在获取低保配置，请稍等...... 0", "OnAllowanceConfig 1 ok"}));
    // The two calls share the wait text and the answer handler and differ in the request they
    // send.
    game->TakeAllowance(1, 2);
    game->TakeAllowanceEx(3, 4);
    EXPECT_EQ(trace(),
              (std::vector<std::string>{"ShowWaitText 正在领取低保，请稍等...... 1", "request TakeAllowance 1 2",
                                        "ShowWaitText 正在领取低保，请稍等...... 0", "OnAllowanceTaken 1 ok 0",
                                        "ShowWaitText 正在领取低保，请稍等...... 1", "request TakeAllowance2 3 4",
                                        "ShowWaitText 正在领取低保，请稍等...... 0", "OnAllowanceTaken 1 ok 0"}));
    // On a failed request the reply's text goes to a message box in place of a handler. It holds a
    // %d with no number to go with it, and is shown as it stands.
    s->isRequestDone = false;
    s->requestText = "高于房间最高银子限制【%d两】。";
    game->TakeSilverReward(9);
    EXPECT_EQ(trace(), (std::vector<std::string>{
                           "ShowWaitText 正在领取银子奖励，请稍等...... 1", "request TakeSilverReward 9",
                           "ShowWaitText 正在领取银子奖励，请稍等...... 0",
                           "box ShowMessageBox [高于房间最高银子限制【%d两】。] none none 10 48 zxf抱歉"}));
    // A query in the background: it sends its request and shows no wait text.
    game->SendStateQuery();
    EXPECT_EQ(trace(), std::vector<std::string>{"request CheckSilver"});
}

TEST_F(MainGameTest, AQrNoticeWithAnEmptyTextCallsNothing) {
    // Counts the calls of the notice handler. The object is used bare, without a session or frame,
    // so OnEvent must get by without them for this code.
    struct Probe : CMainGame {
        void OnQrCodeNotice(const uint8_t*) override { ++calls; }
        int calls = 0;
    } probe;
    // All zero, so the text at kQrTextOffset begins with its terminator and counts as empty; the
    // event is still answered with 1.
    uint8_t body[64] = {};
    EXPECT_EQ(probe.OnEvent(EngineMessage(0, MAINGAME_EVENT_QR_NOTICE, reinterpret_cast<uintptr_t>(body), 0)), 1);
    EXPECT_EQ(probe.calls, 0);
    // The zeros after the x end the text, so one character is enough for the handler to be called.
    body[CMainGame::kQrTextOffset] = 'x';
    probe.OnEvent(EngineMessage(0, MAINGAME_EVENT_QR_NOTICE, reinterpret_cast<uintptr_t>(body), 0));
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.OnEvent(EngineMessage(0, 80000065)), 1) << "every code answers 1";
}

}  // namespace
