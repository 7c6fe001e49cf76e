/*
 * Checks the JPEG writer, the window capture built for it and the flashing of the main window.
 * Pictures are written to a temporary directory and read back through the external djpeg program,
 * so a mistake in the writer cannot cancel itself out in a matching reader. Without djpeg on the
 * path the decoded size stays 0 and the picture tests fail. The window tests run on a null backend
 * that lists the calls made to it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "frame/PlatformUtils.h"
#include "platform/EventLoop.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessages.h"
#include "platform/WindowNull.h"
#include "platform/WindowSurface.h"
#include "tests/fixtures/TempDir.h"

namespace {

// An image as djpeg, an independent decoder, reads it back.
struct Decoded {
    int width = 0;
    int height = 0;
    // Stays empty when the pixels could not be read, even if width and height are set, so test it
    // before calling At.
    std::vector<uint8_t> rgb;  // rows from the top
    // Does no range check. At width 32 the pixel 4,27 starts at byte (27 * 32 + 4) * 3 = 2604.
    const uint8_t* At(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

Decoded DecodeWithDjpeg(const std::string& path) {
    Decoded image;
    const std::string command = "djpeg -pnm '" + path + "'";
    // The deleter closes the pipe and waits for djpeg on each of the returns below.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return image;
    int maxValue = 0;
    // P6 is the binary RGB form. If djpeg fails there is no header, and the image goes back
    // without pixels.
    if (std::fscanf(pipe.get(), "P6 %d %d %d", &image.width, &image.height, &maxValue) != 3) return image;
    std::fgetc(pipe.get());  // the one blank after the header
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    // A short read drops the pixels, so a half-decoded picture cannot pass for a whole one.
    if (std::fread(image.rgb.data(), 1, image.rgb.size(), pipe.get()) != image.rgb.size()) image.rgb.clear();
    return image;
}

void ExpectColour(const Decoded& image, int x, int y, int r, int g, int b) {
    SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
    const uint8_t* p = image.At(x, y);
    // JPEG is lossy, so a channel may be off by up to 8.
    EXPECT_NEAR(p[0], r, 8);
    EXPECT_NEAR(p[1], g, 8);
    EXPECT_NEAR(p[2], b, 8);
}

TEST(WriteJpegFileTest, BottomUpRowsReadBackTopFirst) {
    testing_support::TempDir dir;
    constexpr int kSize = 32;
    std::vector<uint8_t> rgb(kSize * kSize * 3);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            uint8_t* p = rgb.data() + (y * kSize + x) * 3;
            // The first 16 rows in memory are the bottom of the picture.
            p[0] = y < 16 ? 255 : 0;
            // Red and blue meet at row 16, a multiple of the 8-pixel JPEG block, so the two
            // colours do not blur into each other.
            p[2] = y < 16 ? 0 : 255;
        }
    }
    const std::string path = dir.Path() + "shot.jpg";
    ASSERT_TRUE(WriteJpegFile(path.c_str(), rgb.data(), kSize, kSize, 90));
    const Decoded image = DecodeWithDjpeg(path);
    ASSERT_EQ(image.width, kSize);
    ASSERT_EQ(image.height, kSize);
    ASSERT_FALSE(image.rgb.empty());
    // Picture row 4 is memory row 31 - 4 = 27, which is blue; picture row 27 is memory row 4,
    // which is red.
    ExpectColour(image, 4, 4, 0, 0, 255);
    ExpectColour(image, 4, 27, 255, 0, 0);
}

TEST(WriteJpegFileTest, RefusesANullBufferAndReportsAnUnopenableFile) {
    testing_support::TempDir dir;
    const std::string path = dir.Path() + "x.jpg";
    std::vector<std::string> boxes;
    // Collects the text instead of showing a box, which would wait for a user.
    platform::ScopedMessageBoxHandler handler([&](const platform::MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return platform::IDOK;
    });
    EXPECT_FALSE(WriteJpegFile(path.c_str(), nullptr, 4, 4, 90));
    EXPECT_FALSE(dir.Exists("x.jpg"));
    // A null buffer is refused silently; the box is kept for a file that cannot be opened.
    EXPECT_TRUE(boxes.empty());

    const std::vector<uint8_t> rgb(4 * 4 * 3, 0x80);
    // The directory is never created, so opening the file for writing fails.
    const std::string unopenable = dir.Path() + "missing/x.jpg";
    EXPECT_FALSE(WriteJpegFile(unopenable.c_str(), rgb.data(), 4, 4, 90));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "JpegFile :\nCan't open " + unopenable + "\n");
}

class CaptureScreenTest : public ::testing::Test {
protected:
    CaptureScreenTest() {
        auto backend = std::make_unique<platform::NullWindowBackend>();
        // Kept because the backend moves into the loop on the next line; use it only while loop_
        // lives.
        null_ = backend.get();
        loop_ = std::make_unique<platform::EventLoop>(std::move(backend), queue_);
        platform::WindowCreateInfo info;
        info.style = platform::WS_POPUP | platform::WS_VISIBLE;
        info.rect = {0, 0, 40, 24};
        window_ = loop_->CreateWindow(
            info, [](platform::Window& w, platform::Message& m) { return platform::DefaultWindowProc(w, m); });
    }

    testing_support::ScopedManualClock clock_;
    testing_support::TempDir dir_;
    platform::MessageQueue queue_;
    platform::NullWindowBackend* null_ = nullptr;
    std::unique_ptr<platform::EventLoop> loop_;
    // Declared last and so destroyed first, before the loop that created it and the queue.
    std::unique_ptr<platform::Window> window_;
};

TEST_F(CaptureScreenTest, SavesTheWindowsOwnFrame) {
    platform::WindowSurface frame(40, 24);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 40; ++x) {
            uint8_t* p = frame.Pixels() + (y * 40 + x) * 4;  // B, G, R, A from the top
            const bool isTop = y < 12;
            // The three channels differ within each half, and the halves differ from each other,
            // so swapped channels or a flipped picture would show.
            p[0] = isTop ? 0x20 : 0xF0;
            p[1] = isTop ? 0x80 : 0x10;
            p[2] = isTop ? 0xE0 : 0x30;
            p[3] = 0xFF;
        }
    }
    // The capture takes the presented frame, so this has to come first.
    window_->Present(frame);
    const std::string path = dir_.Path() + "capture.jpg";
    ASSERT_TRUE(CaptureScreen(window_.get(), path.c_str(), 75));
    const Decoded image = DecodeWithDjpeg(path);
    ASSERT_EQ(image.width, 40);
    ASSERT_EQ(image.height, 24);
    ASSERT_FALSE(image.rgb.empty());
    // Expected values are in R, G, B order, the reverse of the bytes written above.
    ExpectColour(image, 5, 3, 0xE0, 0x80, 0x20);
    ExpectColour(image, 30, 20, 0x30, 0x10, 0xF0);
}

TEST_F(CaptureScreenTest, NothingPresentedOrNoWindowSavesNothing) {
    const std::string path = dir_.Path() + "none.jpg";
    // The window exists but has not presented a frame yet, which counts as a failure and creates
    // no file.
    EXPECT_FALSE(CaptureScreen(window_.get(), path.c_str(), 75));
    EXPECT_FALSE(CaptureScreen(nullptr, path.c_str(), 75));
    EXPECT_FALSE(dir_.Exists("none.jpg"));
}

TEST_F(CaptureScreenTest, FlashOnlyWhenTheWindowLacksTheFocus) {
    // Drops calls recorded while the fixture made the window, so the list holds just what follows.
    null_->ClearCalls();
    null_->SetFocusWindow(window_->NativeId());
    FlashMainWindow(window_.get());
    EXPECT_TRUE(null_->Calls().empty());
    // 0 stands for no focused window.
    null_->SetFocusWindow(0);
    FlashMainWindow(window_.get());
    FlashMainWindow(nullptr);
    // One entry for two calls: the null window adds none.
    EXPECT_EQ(null_->Calls(), std::vector<std::string>{"flash " + std::to_string(window_->NativeId())});
}

}  // namespace
