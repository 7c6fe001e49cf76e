/*
 * Checks the wait dialog and its turning bar in memory: band colours, timers, skins and the
 * painted frame. The bar tests compare colours with hand-worked values and with pixels on a
 * surface. The dialog tests share a fixture with a manual clock and a message queue, so time
 * passes in two steps: advance the clock, then pump the queue, and only then look at the state.
 * The last test compares a whole frame with a stored picture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "frame/CommWaitDlg.h"
#include "platform/Font.h"
#include "platform/ImageDecode.h"
#include "platform/MessageQueue.h"
#include "tests/fixtures/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Red takes the low byte, green the next and blue the third, so Rgb(10, 20, 30) is 0x1E140A.
constexpr COLORREF Rgb(int r, int g, int b) {
    return static_cast<COLORREF>(r) | static_cast<COLORREF>(g) << 8 | static_cast<COLORREF>(b) << 16;
}

std::vector<COLORREF> Bands(const CWaitBar& bar) {
    std::vector<COLORREF> out;
    for (int i = 0; i < CWaitBar::kBands; ++i) out.push_back(bar.Band(i));
    return out;
}

// The pixel at (x, y) as a COLORREF.
COLORREF PixelAt(const platform::WindowSurface& s, int x, int y) {
    // Rows lie PitchBytes() apart and a pixel is 4 bytes, stored blue, green, red; the fourth byte
    // is left out of the comparison.
    const uint8_t* p = s.Pixels() + static_cast<size_t>(y) * s.PitchBytes() + static_cast<size_t>(x) * 4;
    return Rgb(p[2], p[1], p[0]);
}

TEST(WaitBarTest, BandColoursFadeFromTheForegroundTowardTheBackground) {
    struct Case {
        const char* label;
        COLORREF foreground, background;
        std::vector<COLORREF> bands;
    };
    // Band 3 holds the pure foreground, and each band away from it moves one truncated third of
    // the difference toward the background. In the mixed case band 0 is three steps off: red 200 -
    // 3 x 33 = 101, green 9 + 3 x 30 = 99, so neither quite reaches the background's 100.
    const Case cases[] = {
        {"the skin's defaults",
         CWaitBar::kDefaultForeground,
         CWaitBar::kDefaultBackground,
         {Rgb(115, 148, 65), Rgb(92, 122, 52), Rgb(69, 96, 39), Rgb(46, 70, 26), Rgb(69, 96, 39), Rgb(92, 122, 52)}},
        {"equal colours", Rgb(10, 20, 30), Rgb(10, 20, 30), std::vector<COLORREF>(6, Rgb(10, 20, 30))},
        // Red brighter than the background, green darker, blue equal: each
        // channel on its own; steps truncate toward zero (100 / 3 = 33, -91 / 3 = -30).
        {"mixed channels",
         Rgb(200, 9, 50),
         Rgb(100, 100, 50),
         {Rgb(101, 99, 50), Rgb(134, 69, 50), Rgb(167, 39, 50), Rgb(200, 9, 50), Rgb(167, 39, 50), Rgb(134, 69, 50)}},
    };
    platform::MessageQueue queue;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CWaitBar bar(queue);
        bar.SetColors(c.foreground, c.background);
        EXPECT_EQ(Bands(bar), c.bands);
    }
}

TEST(WaitBarTest, TurnsRightByOneAndPaintsSixBandsAcrossTheBar) {
    platform::MessageQueue queue;
    CWaitBar bar(queue);
    bar.SetColors(CWaitBar::kDefaultForeground, CWaitBar::kDefaultBackground);
    std::vector<COLORREF> before = Bands(bar);
    EXPECT_EQ(bar.Turn(), 1);
    // Rotating through reverse iterators moves the last element to the front: colours 0 1 2 3 4 5
    // are expected as 5 0 1 2 3 4.
    std::rotate(before.rbegin(), before.rbegin() + 1, before.rend());
    EXPECT_EQ(Bands(bar), before);

    platform::WindowSurface surface(CCommWaitDlg::kWidth, CCommWaitDlg::kHeight);
    bar.Paint(surface, CCommWaitDlg::kBarRect);
    const int left = CCommWaitDlg::kBarRect.left;
    for (int i = 0; i < CWaitBar::kBands; ++i) {
        SCOPED_TRACE(i);
        // The first and last columns of each band are read, on two different rows: band 1 runs
        // from left + 49 to left + 97.
        EXPECT_EQ(PixelAt(surface, left + 49 * i, 48), bar.Band(i)) << "band i starts at 49 x i";
        EXPECT_EQ(PixelAt(surface, left + 49 * i + 48, 61), bar.Band(i));
    }
    EXPECT_EQ(PixelAt(surface, CCommWaitDlg::kBarRect.right - 1, 50), bar.Band(5)) << "band 5 reaches the edge";
    EXPECT_EQ(PixelAt(surface, CCommWaitDlg::kBarRect.right, 50), 0u) << "nothing past the bar";
}

class WaitDialogTest : public ::testing::Test {
protected:
    // Turns the dialog's timers on the manual clock; returns how many fired.
    int Pump(CCommWaitDlg& dialog) {
        // The loop ends once Peek() finds the queue empty; a message that OnTimer() turns down is
        // dropped and not counted.
        int fired = 0;
        platform::Message message;
        while (queue_.Peek(message)) fired += dialog.OnTimer(message) ? 1 : 0;
        return fired;
    }
    std::unique_ptr<CCommWaitDlg> Make() {
        return std::make_unique<CCommWaitDlg>(queue_, WaitDialogOutput::kMemoryOnly, platform::CreateStubGlyphSource());
    }

    // Declared before the queue, so the manual clock is in place when the queue is built and
    // outlives it.
    testing_support::ScopedManualClock clock_;
    platform::MessageQueue queue_;
};

TEST_F(WaitDialogTest, ATextWithoutSecondsStaysUntilHidden) {
    auto dialog = Make();
    dialog->ShowText("a", 0);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(dialog->HasHideTimer());
    for (int i = 0; i < 50; ++i) {
        clock_->AdvanceMs(CCommWaitDlg::kBarIntervalMs);
        Pump(*dialog);
    }
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->Bar().Turns(), 50) << "the bar turns every 200 ms while shown";
    dialog->Hide();
    // Five bar intervals pass here, so a bar timer left running would show up as extra turns.
    clock_->AdvanceMs(1000);
    Pump(*dialog);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->Bar().Turns(), 50) << "and stops when hidden";
}

TEST_F(WaitDialogTest, ASecondTextReplacesTheFirstAndKeepsTheRunningHideTimer) {
    auto dialog = Make();
    dialog->ShowText("first", 3);
    clock_->AdvanceMs(2000);
    Pump(*dialog);
    // Zero seconds leaves the first timer alone: the dialog is still up at 2999 ms and gone at
    // 3000 ms.
    dialog->ShowText("second", 0);
    EXPECT_EQ(dialog->Text(), "second");
    clock_->AdvanceMs(999);
    Pump(*dialog);
    EXPECT_TRUE(dialog->IsShown());
    clock_->AdvanceMs(1);
    Pump(*dialog);
    EXPECT_FALSE(dialog->IsShown()) << "the first text's 3 s end the second";
    EXPECT_FALSE(dialog->HasHideTimer());

    dialog->ShowText("third", 3);
    clock_->AdvanceMs(2000);
    Pump(*dialog);
    dialog->ShowText("fourth", 2);  // a new period restarts it
    // At 3500 ms the third text's 3 s are over, yet the dialog stays: the new 2 s count from 2000
    // ms and end at 4000 ms.
    clock_->AdvanceMs(1500);
    Pump(*dialog);
    EXPECT_TRUE(dialog->IsShown());
    clock_->AdvanceMs(500);
    Pump(*dialog);
    EXPECT_FALSE(dialog->IsShown());
}

TEST_F(WaitDialogTest, AMissingSkinGivesTheButtonFaceAndTheDefaultColours) {
    testing_support::TempDir dir;
    dir.Write("skin.ini", "[BitmapResource]\nCommDlgBK=missing.bmp\n");
    for (const std::string& skin : {std::string(), dir.Path() + "none.ini", dir.Path() + "skin.ini"}) {
        SCOPED_TRACE(skin);
        auto dialog = Make();
        dialog->OnLoadSkin(skin);
        EXPECT_FALSE(dialog->HasBitmap());
        EXPECT_EQ(PixelAt(dialog->Frame(), 2, 2), CCommWaitDlg::kButtonFace);
        EXPECT_EQ(dialog->Bar().Band(3), CWaitBar::kDefaultForeground);
        EXPECT_EQ(dialog->Bar().Background(), CWaitBar::kDefaultBackground);
    }
}

// A 2 x 1 24-bit BMP: red on the left, blue on the right.
std::string TwoPixelBmp() {
    // The file size of 62 is 54 bytes of headers plus one 8-byte row: two pixels take 6 bytes, and
    // BMP rows are padded to a multiple of 4.
    const uint8_t bytes[] = {'B', 'M', 62,  0,   0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                             40,  0,   0,   0,   2, 0, 0, 0, 1, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0,
                             8,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0,  // info header
                             0,   0,   255, 255, 0, 0, 0, 0};  // B G R, B G R, padding
    // The length is passed because the data holds zero bytes; without it the string would end
    // after three bytes.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST_F(WaitDialogTest, TheSkinsBitmapIsStretchedOverTheDialogAndItsColoursTakeTheBar) {
    testing_support::TempDir dir;
    fs::create_directories(dir.Path() + "img");
    dir.Write("img/bk.bmp", TwoPixelBmp());
    dir.Write("skin.ini",
              "[BitmapResource]\nCommDlgBK=IMG\\BK.bmp\n[CommColors]\nWaitBarfg=10 20 30\nWaitBarbg=40 50 60\n");
    auto dialog = Make();
    dialog->OnLoadSkin(dir.Path() + "skin.ini");
    ASSERT_TRUE(dialog->HasBitmap());
    EXPECT_EQ(PixelAt(dialog->Frame(), 0, 0), Rgb(255, 0, 0));
    EXPECT_EQ(PixelAt(dialog->Frame(), 155, 67), Rgb(255, 0, 0)) << "the left half is the left pixel";
    // The two source pixels cover 156 columns each, so the colour changes between x = 155 and x =
    // 156.
    EXPECT_EQ(PixelAt(dialog->Frame(), 156, 0), Rgb(0, 0, 255));
    EXPECT_EQ(dialog->Bar().Band(3), Rgb(10, 20, 30));
    EXPECT_EQ(dialog->Bar().Background(), Rgb(40, 50, 60));

    dir.Write("escape.ini", "[BitmapResource]\nCommDlgBK=..\\img\\bk.bmp\n");
    // Loading into the same dialog also shows that the bitmap of the previous skin is dropped.
    dialog->OnLoadSkin(dir.Path() + "escape.ini");
    EXPECT_FALSE(dialog->HasBitmap()) << "the bitmap stays inside the skin's folder";
}

// The golden was written from this dialog once and looked at: the text in
// 12-pixel 宋体 at (26, 18) on the button face, the bar in the default colours.
TEST_F(WaitDialogTest, TheConnectingTextMatchesItsGolden) {
    // Built directly, since Make() would pass in the stub glyph source and the golden holds the
    // text in a real font.
    CCommWaitDlg dialog(queue_, WaitDialogOutput::kMemoryOnly);
    dialog.ShowText("正在连接游戏服务器......", 0);
    const std::string golden =
        fs::path(__FILE__).parent_path().string() + "/../fixtures/goldens/frame/wait_connecting.png";
    std::ifstream in(golden, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::DecodedImage image;
    // A golden that can't be opened reads as zero bytes. The current frame is then saved for a
    // look, and the test fails instead of accepting it as the new golden.
    if (bytes.empty()) {
        (void)platform::SaveFramePng(dialog.Frame().View(), "wait_connecting.png", platform::PngAlpha::Opaque);
        FAIL() << "no golden at " << golden << "; the frame is in wait_connecting.png";
    }
    ASSERT_EQ(platform::DecodePngImage(bytes.data(), bytes.size(), image), platform::ImageDecodeError::None);
    ASSERT_EQ(image.width, CCommWaitDlg::kWidth);
    ASSERT_EQ(image.height, CCommWaitDlg::kHeight);
    const std::vector<uint8_t> shown(dialog.Frame().Pixels(), dialog.Frame().Pixels() + dialog.Frame().SizeBytes());
    EXPECT_TRUE(shown == image.frames[0].pixels);
    const platform::WindowSurface& frame = dialog.Frame();
    // Counting pixels that differ from the background guards against a golden and a frame that
    // match because both lack the text.
    int inked = 0;
    for (int y = CCommWaitDlg::kTextRect.top; y < CCommWaitDlg::kTextRect.top + 12; ++y) {
        for (int x = CCommWaitDlg::kTextRect.left; x < CCommWaitDlg::kTextRect.right; ++x) {
            inked += PixelAt(frame, x, y) != CCommWaitDlg::kButtonFace ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 100) << "the text is drawn";
    EXPECT_EQ(PixelAt(frame, 20, 20), CCommWaitDlg::kButtonFace) << "nothing left of the text area";
}

}  // namespace
