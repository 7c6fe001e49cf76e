/*
 * Tests the services an EngineObject offers to objects built on it: settings, events to a sink,
 * images, direct painting, sprites, canvases, packages and cursors. Each call goes through the
 * object to the core and on to a module, so the fixture loads real modules and checks the result
 * at the module, in the run log or on the created object. The cursor test builds its own core,
 * because it needs an input module with a window behind it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/CanvasObject.h"
#include "engine/EngineObject.h"
#include "engine/GdiPaintModule.h"
#include "engine/InputModule.h"
#include "engine/ObjectModule.h"
#include "engine/RecordingMusicModule.h"
#include "engine/SpriteObject.h"
#include "platform/CursorFile.h"
#include "tests/engine/EngineRecorders.h"
#include "tests/fixtures/PackageFixtures.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/display/DisplayFixtures.h"

namespace {

using testing_support::ScopedManualClock;

// Records what reaches the frame buffer directly.
class DirectPaintProbe : public GdiPaintModule {
public:
    // Stores width and height in the right and bottom fields as they come, not as edges: x 3 with
    // width 5 is recorded as 5, not 8. The call is then passed on, so painting still happens.
    void PaintDirect(const ImageRef* ref, int32_t x, int32_t y, int32_t width, int32_t height, double angle) override {
        last = {x, y, width, height};
        GdiPaintModule::PaintDirect(ref, x, y, width, height, angle);
    }
    Rect last;
};

// A core with resource, object and paint modules, and one plain EngineObject as the caller. Input
// and music modules are left out, and a test below relies on their absence.
class EngineObjectTest : public ::testing::Test {
protected:
    // Init comes before any module is loaded. Each raw pointer is taken before its module is moved
    // into the core. The 64 x 48 frame is the screen size the paint test expects.
    EngineObjectTest() {
        core_.Init(nullptr);
        auto res = std::make_unique<ResourceModule>();
        resources_ = res.get();
        core_.LoadModule(std::move(res), true, false);
        auto objects = std::make_unique<ObjectModule>();
        objects_ = objects.get();
        core_.LoadModule(std::move(objects), true, false);
        auto paint = std::make_unique<DirectPaintProbe>();
        paint_ = paint.get();
        core_.LoadModule(std::move(paint), true, false);
        paint_->Resize(64, 48);
        me_ = objects_->Register(std::make_unique<EngineObject>(), nullptr);
    }
    // Reads the file anew on each call, so comparing two results shows what was logged in between.
    // A log that does not exist yet reads as empty text.
    std::string RunLog() const {
        std::ifstream in(dir_.Path() + "GameRun.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    testing_support::ScopedProgramDir dir_;
    ScopedManualClock clock_;
    engine_test::Trace trace_;  // before the core: objects log into it as they go
    GameCore core_;
    // Borrowed pointers: the modules were handed to the core and the object to the object module.
    ResourceModule* resources_ = nullptr;
    ObjectModule* objects_ = nullptr;
    DirectPaintProbe* paint_ = nullptr;
    EngineObject* me_ = nullptr;
};

// Two different failures can be told apart: -2 means there is no core to ask, -1 that the core has
// no value under this key.
TEST_F(EngineObjectTest, SettingsWithoutACoreAndUnsetKeys) {
    EngineObject loose;
    EXPECT_EQ(loose.GetIntSetting(3), -2);
    EXPECT_EQ(loose.GetStringSetting(3), nullptr);
    loose.SetIntSetting(3, 9);  // nothing to store it in, and no fault
    EXPECT_EQ(me_->GetIntSetting(123456), -1);
    me_->SetIntSetting(123456, 7);
    EXPECT_EQ(me_->GetIntSetting(123456), 7);
    me_->SetStringSetting(123457, "abc");
    EXPECT_STREQ(me_->GetStringSetting(123457), "abc");
}

// One setting names the receiving object and the other the event code. With object 0 the event is
// dropped; with a real id the sink gets code 555 and both parameters unchanged.
TEST_F(EngineObjectTest, EventSinkSendsOnlyWhileBothSettingsAreSet) {
    engine_test::Trace& trace = trace_;
    auto* sink = objects_->Register(std::make_unique<engine_test::RecordingObject>(trace, "sink"), nullptr);
    me_->SetIntSetting(ZSET_EVENT_SINK_OBJECT, 0);
    me_->SetIntSetting(ZSET_EVENT_SINK_CODE, 555);
    me_->SendToEventSink(1, 2);
    EXPECT_TRUE(trace.Lines().empty());
    me_->SetIntSetting(ZSET_EVENT_SINK_OBJECT, static_cast<int32_t>(sink->GetId()));
    me_->SendToEventSink(1, 2);
    ASSERT_EQ(trace.Lines().size(), 1u);
    EXPECT_EQ(trace.Lines()[0], "sink OnEvent 555 1 2");
}

// The image has 3 frames, so frame 5 wraps to 5 % 3 = 2 and is still usable, but the log names the
// number asked for. The image is found without its extension.
TEST_F(EngineObjectTest, ImageFrameOutOfRangeIsLoggedAndWrapped) {
    const ImageDescriptor d = display_test::MakeImage(4, 4, 3);
    resources_->AddData("cards.pps", display_test::PpsBytes(d));
    ImageRef ref;
    me_->GetImage(&ref, "cards", 5);
    ASSERT_NE(ref.descriptor, nullptr);
    EXPECT_EQ(ref.frame, 2);
    EXPECT_NE(RunLog().find("res \"cards\" invalid frame(5)!"), std::string::npos);
    // The same ref is used again, so a failed lookup must clear the descriptor left over from
    // "cards".
    me_->GetImage(&ref, "nothing", 0);
    EXPECT_EQ(ref.descriptor, nullptr);
    EXPECT_NE(RunLog().find("res \"nothing\" does not exists!"), std::string::npos);
}

// Width and height fall back separately: 5 by -1 keeps the width and takes the screen height,
// giving 5 by 48.
TEST_F(EngineObjectTest, PaintDirectWithoutASizeCoversTheScreen) {
    const ImageDescriptor d = display_test::MakeImage(4, 4);
    resources_->AddData("dot.pps", display_test::PpsBytes(d));
    ImageRef ref;
    me_->GetImage(&ref, "dot", 0);
    me_->PaintDirect(&ref, 3, 4, 0, 0, 0.0);
    EXPECT_EQ(paint_->last.right, 64);
    EXPECT_EQ(paint_->last.bottom, 48);
    me_->PaintDirect(&ref, 3, 4, 5, -1, 0.0);
    EXPECT_EQ(paint_->last.right, 5);
    EXPECT_EQ(paint_->last.bottom, 48);
    EXPECT_EQ(me_->GetScreenWidth(), 64);
    EXPECT_EQ(me_->GetScreenHeight(), 48);
}

TEST_F(EngineObjectTest, ModulesObjectsAndResources) {
    EXPECT_EQ(me_->GetObjectModule(), objects_);
    // Compares bare addresses, so that the declared types of the two pointers do not matter.
    EXPECT_EQ(static_cast<void*>(me_->GetPaintModule()), static_cast<void*>(paint_));
    EXPECT_EQ(me_->GetResourceModule(), resources_);
    EXPECT_EQ(me_->GetMusicModule(), nullptr);
    EXPECT_EQ(me_->GetInputModule(), nullptr);
    // Taken beforehand, so the comparison below proves that the call added exactly one line. The
    // stamp in it is the manual clock's starting time.
    const std::string logBefore = RunLog();
    EXPECT_EQ(me_->PlaySound("a.wav", 1, nullptr), 0u);  // no music module: nothing to reach
    EXPECT_EQ(RunLog(), logBefore + "2024/01/01     00:00:00     PlaySound \"a.wav\": no music module\r\n");

    const ImageDescriptor d = display_test::MakeImage(6, 5);
    resources_->AddData("face.pps", display_test::PpsBytes(d));
    ImageRef ref;
    me_->GetImage(&ref, "face", 0);
    SpriteObject* sprite = me_->CreateSprite(&ref);
    ASSERT_NE(sprite, nullptr);
    EXPECT_NE(sprite->GetId(), 0u);
    EXPECT_EQ(sprite->GetWidth(), 6.0);
    EXPECT_EQ(sprite->GetHeight(), 5.0);
    sprite->SetName("face-sprite");
    EXPECT_EQ(me_->FindObjectByName("face-sprite"), sprite);
    EXPECT_EQ(me_->FindObjectById(sprite->GetId()), sprite);
    // Copied first, because the sprite must not be touched once it has been destroyed.
    const uint32_t id = sprite->GetId();
    me_->DestroyObject(sprite, 0);
    EXPECT_EQ(me_->FindObjectById(id), nullptr);

    resources_->AddData("raw.pps", std::vector<uint8_t>{1, 2, 3});  // recorded as "raw.imge"
    const uint8_t* raw = me_->GetResourceData("raw.imge");
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw[2], 3);
    EXPECT_EQ(me_->GetResourceData("raw"), nullptr);  // no extension is added

    const std::string out = dir_.Path() + "face-copy.pps";
    EXPECT_EQ(me_->SaveImageAsPps("face", out.c_str()), 1);
    EXPECT_TRUE(std::ifstream(out).good());
    // A name that was not recorded answers 0 instead of 1.
    EXPECT_EQ(me_->SaveImageAsPps("absent", out.c_str()), 0);
}

TEST_F(EngineObjectTest, PackagesFromMemoryTravelWithTheirSize) {
    // Real package bytes from a fixture holding three records. The first call passes just 100 of
    // them, which LoadPackageMemory can tell only from the size argument.
    const std::vector<uint8_t> good =
        testing_support::ReadFileBytes(testing_support::PackageFixturesDir() + "three.zxr");
    ASSERT_FALSE(good.empty());
    const size_t before = resources_->RecordCount();
    // The answer says nothing (the module answers counts): what was recorded does.
    (void)me_->LoadPackageMemory(good.data(), 100);  // ends inside its directory
    // A cut-off package must add nothing at all, not the part that could still be read.
    EXPECT_EQ(resources_->RecordCount(), before);
    (void)me_->LoadPackageMemory(good.data(), good.size());
    EXPECT_EQ(resources_->RecordCount(), before + 3);
}

TEST_F(EngineObjectTest, OutlineIsTheBoxMeanOfTheSpritesAlpha) {
    // A 10 x 10 opaque sprite with one transparent pixel in its last row.
    ImageDescriptor d = display_test::MakeImage(10, 10);
    // Four bytes per pixel with alpha last: row 9, column 3 of a 10-wide image is pixel 93, so its
    // alpha is byte 4 * 93 + 3 = 375.
    d.pixels[4 * (3 + 10 * 9) + 3] = 0;
    resources_->AddData("solid.pps", display_test::PpsBytes(d));
    ImageRef ref;
    me_->GetImage(&ref, "solid", 0);
    SpriteObject* sprite = me_->CreateSprite(&ref);
    sprite->MoveTo(100, 50);
    sprite->Show();
    CanvasObject* shadow = me_->CreateOutlineSprite(sprite);
    ASSERT_NE(shadow, nullptr);
    // The outline is one pixel larger on each side, 10 + 2, so the blurred edge has room.
    EXPECT_EQ(shadow->GetImageWidth(), 12);
    EXPECT_EQ(shadow->GetImageHeight(), 12);
    // The small step in z keeps the outline right next to its sprite in the drawing order without
    // sharing its value.
    EXPECT_DOUBLE_EQ(shadow->GetZ(), sprite->GetZ() - 0.0000001);
    EXPECT_EQ(sprite->GetChildLinkFlags(shadow->GetId()), LINK_WIDGET_BODY);
    EXPECT_TRUE(shadow->IsShown());
    // Independently: the alpha grid, then each cell's plain 3 x 3 mean.
    int grid[12][12] = {};
    // Shifts the sprite by the one-pixel margin, so the transparent pixel at row 9, column 3 lands
    // in grid[10][4].
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) grid[r + 1][c + 1] = (r == 9 && c == 3) ? 0 : 255;
    for (int r = 0; r < 12; ++r) {
        for (int c = 0; c < 12; ++c) {
            // n counts just the neighbours inside the grid: 4 in a corner, 6 on an edge, 9
            // elsewhere. Corner (0, 0) has one opaque neighbour, so 255 / 4 gives 63 in whole
            // numbers.
            int sum = 0, n = 0;
            for (int y = r - 1; y <= r + 1; ++y)
                for (int x = c - 1; x <= c + 1; ++x)
                    if (y >= 0 && y < 12 && x >= 0 && x < 12) sum += grid[y][x], ++n;
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            // The canvas takes the column first, while the grid is indexed by row first.
            EXPECT_EQ(shadow->GetPixelAlpha(c, r), static_cast<uint32_t>(sum / n));
            // The colour is 0 everywhere; the shape lives in the alpha alone.
            EXPECT_EQ(shadow->GetPixel(c, r), 0u);
        }
    }
}

// Both canvases must point to the object module's renderer instead of having one each.
TEST_F(EngineObjectTest, CanvasesShareTheModulesRenderer) {
    CanvasObject* a = me_->CreateCanvas(8, 8, 0x8000);
    CanvasObject* b = me_->CreateCanvas(4, 4, 0xff00ff);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetTextRenderer(), objects_->GetTextRenderer());
    EXPECT_EQ(b->GetTextRenderer(), a->GetTextRenderer());
    EXPECT_NE(a->GetId(), 0u);
    // The last pixel of the 8 x 8 canvas, which shows that the fill reaches the far corner.
    EXPECT_EQ(a->GetPixel(7, 7), 0x8000u);
}

// Finds the cursor fixtures beside this folder by cutting __FILE__ at its last "/engine/", so the
// path must contain that folder.
std::string CursorFixture(const std::string& name) {
    const std::string here = __FILE__;
    return here.substr(0, here.rfind("/engine/")) + "/fixtures/cursors/" + name;
}

// The rig outlives the core, whose input module holds its window.
TEST(EngineObjectCursor, CursorFilesReachTheWindowAsColourCursors) {
    testing_support::ScopedProgramDir dir;
    ScopedManualClock clock;
    display_test::NullWindowRig rig;
    GameCore core;
    core.Init(nullptr);
    auto module = std::make_unique<InputModule>(rig.window.get());
    InputModule* input = module.get();
    core.LoadModule(std::move(module), true, false);
    auto module2 = std::make_unique<ObjectModule>();
    ObjectModule* objects = module2.get();
    core.LoadModule(std::move(module2), true, false);
    EngineObject* me = objects->Register(std::make_unique<EngineObject>(), nullptr);
    // Forgets the window calls made during setup, so the list compared below can be exact.
    rig.null->ClearCalls();

    // Names are matched in any case, with either separator.
    std::string cur = CursorFixture("arrow32.cur");
    // Replaces the last slash and the name, giving a path with mixed separators and other letter
    // case than the file on disk.
    cur.replace(cur.rfind('/'), std::string::npos, "\\ARROW32.Cur");
    me->SetCursorFromFile(cur.c_str());
    const platform::CursorShape* arrow = input->GetCursor();
    me->SetCursorFromFile(CursorFixture("frames.ani").c_str());
    const platform::CursorShape* animated = input->GetCursor();
    me->SetCursorFromFile(cur.c_str());  // made once per file
    // The same pointer as the first time, so the shape was kept and not rebuilt.
    EXPECT_EQ(input->GetCursor(), arrow);
    EXPECT_NE(animated, arrow);
    // Two shapes are made but three are set. Another "cursor-color" entry before the last line
    // would mean that the first file had been loaded again.
    EXPECT_EQ(rig.null->Calls(), (std::vector<std::string>{"cursor-color 4x3 hot 1,2", "cursor-set color 4x3 hot 1,2",
                                                           "cursor-color 3x2 hot 2,0", "cursor-set color 3x2 hot 2,0",
                                                           "cursor-set color 4x3 hot 1,2"}));
    const auto& made = rig.null->ColorCursors();
    // Checked with ASSERT because the pixel comparisons below index both entries.
    ASSERT_EQ(made.size(), 2u);
    // The 32-bit file keeps its alpha; the animated file's first frame has its masked pixel cleared.
    EXPECT_EQ(made[0].pixels, (std::vector<uint32_t>{0xffff0000, 0xff00ff00, 0x800000ff, 0x00000000,  //
                                                     0xff1e140a, 0xff3c3228, 0xff5a5046, 0x40030201,  //
                                                     0xffffffff, 0xff000000, 0xff808080, 0x09090909}));
    // The third pixel is the masked one: it is zero in alpha as well as in colour.
    EXPECT_EQ(made[1].pixels, (std::vector<uint32_t>{0xffff0000, 0xff00ff00, 0, 0xff000000, 0xffffffff, 0xff000000}));

    // A file that is no cursor, or none at all, leaves the cursor shown as it was.
    rig.null->ClearCalls();
    // The script exists but is no cursor, and the second file does not exist; both take the same
    // way out, with a log line and no call to the window.
    me->SetCursorFromFile(CursorFixture("make_cursors.py").c_str());
    me->SetCursorFromFile(CursorFixture("absent.cur").c_str());
    EXPECT_EQ(input->GetCursor(), arrow);
    EXPECT_TRUE(rig.null->Calls().empty());
    // This test does not use the fixture, so it reads the run log itself.
    std::ifstream in(dir.Path() + "GameRun.log", std::ios::binary);
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("make_cursors.py\" cannot be loaded!"), std::string::npos);
    EXPECT_NE(log.str().find("absent.cur\" cannot be loaded!"), std::string::npos);
}

}  // namespace
