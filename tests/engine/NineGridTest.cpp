/*
 * Checks how an image is split into nine parts around its transparent middle, and how the frame
 * widget uses such images. The scan tests paint alpha values into an in-memory plane and pass the
 * scan a reader callback; BordersOf turns the resulting parts into border widths, and
 * LayOutNineGrid puts those borders around a client area of another size. The widget tests start
 * from a frame that is already shown and settled. Rectangles are half-open: right and bottom lie
 * just outside.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/controls/NineGridScan.h"

namespace {

// An alpha plane whose reads outside the image fail the test.
class AlphaPlane {
public:
    AlphaPlane(int32_t width, int32_t height, uint8_t fill)
        : width_(width), height_(height), a_(size_t(width) * height, fill) {}
    // The area is half-open and is not checked here, so callers keep it within the plane.
    void Clear(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) a_[size_t(y) * width_ + x] = 0;
    }
    // The callback holds a pointer to this plane, so the plane has to outlive it and must not be
    // moved meanwhile.
    NineGridAlpha Reader() {
        return [this](int32_t x, int32_t y) -> uint32_t {
            if (x < 0 || y < 0 || x >= width_ || y >= height_) {
                ADD_FAILURE() << "read outside the image at (" << x << ", " << y << ")";
                ++outside;
                return 0;
            }
            return a_[size_t(y) * width_ + x];
        };
    }
    Rect Bounds() const { return Rect{0, 0, width_, height_}; }
    int outside = 0;

private:
    int32_t width_, height_;
    std::vector<uint8_t> a_;
};

TEST(NineGridScanTest, FrameWithTransparentMiddle) {
    // 60 x 40, transparent columns 10-49 and rows 20-31.
    AlphaPlane plane(60, 40, 255);
    plane.Clear(10, 20, 50, 32);
    const NineGridParts parts = ScanNineGrid(plane.Bounds(), plane.Reader());
    EXPECT_EQ(parts[0], (Rect{0, 0, 10, 20}));
    EXPECT_EQ(parts[4], (Rect{10, 20, 50, 32}));
    EXPECT_EQ(parts[8], (Rect{50, 32, 60, 40}));
    // Left 10, top 20, right 60 - 50 = 10 and bottom 40 - 32 = 8.
    EXPECT_EQ(BordersOf(parts), (NineGridBorders{10, 20, 10, 8}));

    // Borders keep their size while the centre takes the 200 x 100 asked for, so the whole becomes
    // 10 + 200 + 10 = 220 wide and 20 + 100 + 8 = 128 high.
    const NineGridParts dest = LayOutNineGrid(BordersOf(parts), 200, 100);
    EXPECT_EQ(dest[4], (Rect{10, 20, 210, 120}));
    EXPECT_EQ(dest[8], (Rect{210, 120, 220, 128}));
    EXPECT_EQ(dest[1], (Rect{10, 0, 210, 20}));
}

// Images whose pixels give the scan nothing to stop on, and one of no pixels:
// every read stays inside and the parts tile the image.
TEST(NineGridScanTest, DegenerateImagesStayInside) {
    struct Case {
        const char* label;
        int32_t width, height;
        uint8_t fill;
        Rect centre;
    };
    // An opaque image splits at its integer halves with an empty centre: 7 x 1 gives x 3 and y 0.
    const Case cases[] = {
        {"fully transparent", 30, 20, 0, Rect{0, 0, 30, 20}},
        {"fully opaque: split at the centre point", 30, 20, 255, Rect{15, 10, 15, 10}},
        {"one pixel, transparent", 1, 1, 0, Rect{0, 0, 1, 1}},
        {"one row, opaque", 7, 1, 255, Rect{3, 0, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AlphaPlane plane(c.width, c.height, c.fill);
        const NineGridParts parts = ScanNineGrid(plane.Bounds(), plane.Reader());
        EXPECT_EQ(plane.outside, 0);
        EXPECT_EQ(parts[4], c.centre);
        EXPECT_EQ(parts[0].left, 0);
        EXPECT_EQ(parts[0].top, 0);
        EXPECT_EQ(parts[8].right, c.width);
        EXPECT_EQ(parts[8].bottom, c.height);
        // The part areas have to add up to the image: the opaque 30 x 20 case gives four corners
        // of 15 x 10, or 600.
        int64_t area = 0;
        for (const Rect& r : parts) area += int64_t(r.right - r.left) * (r.bottom - r.top);
        EXPECT_EQ(area, int64_t(c.width) * c.height);
    }
}

TEST(NineGridScanTest, EmptyImageReadsNothing) {
    const NineGridParts parts = ScanNineGrid(Rect{5, 5, 5, 5}, [](int32_t, int32_t) -> uint32_t {
        ADD_FAILURE() << "an empty image has no pixel to read";
        return 0;
    });
    for (const Rect& r : parts) EXPECT_TRUE(r.IsEmpty());
    EXPECT_EQ(BordersOf(parts), NineGridBorders{});
}

TEST(NineGridScanTest, ImageInsideALargerPicture) {
    // The frame image at (100, 50) of its picture: parts keep picture coordinates.
    AlphaPlane plane(200, 100, 255);
    plane.Clear(104, 56, 156, 90);
    const NineGridParts parts = ScanNineGrid(Rect{100, 50, 160, 100}, plane.Reader());
    EXPECT_EQ(parts[4], (Rect{104, 56, 156, 90}));
    // Borders are widths, not picture coordinates: 104 - 100, 56 - 50, 160 - 156 and 100 - 90.
    EXPECT_EQ(BordersOf(parts), (NineGridBorders{4, 6, 4, 10}));
}

}  // namespace

#include "engine/CanvasObject.h"
#include "engine/controls/NineGridFrame.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

class NineGridFrameTest : public WidgetTest {
protected:
    NineGridFrameTest() {
        image_ = rig_.AddImage("frame", lab::MakeFrameTemplate());
        frame_ = rig_.scene->AddObject(std::make_unique<NineGridFrame>());
        frame_->CreateWithColor(&image_, 0x0000ff, 200, 100);
        frame_->MoveTo(300, 300);
        frame_->Show();
        frame_->Redraw();
        Settle();
    }
    // A member rather than a local, so the address given to CreateWithColor stays valid throughout
    // the test body.
    ImageRef image_;
    NineGridFrame* frame_ = nullptr;
};

TEST_F(NineGridFrameTest, ClientSizeGivesTheOuterSizeAndClientRect) {
    EXPECT_EQ(frame_->GetWidth(), 220.0);
    EXPECT_EQ(frame_->GetHeight(), 128.0);
    EXPECT_EQ(frame_->GetClientRect(), (Rect{10, 20, 210, 120}));
    CanvasObject* canvas = frame_->GetFrameCanvas();
    EXPECT_EQ(canvas->GetImageWidth(), 220);
    // Border pixels come from the image, the client area is filled up to its last pixel.
    EXPECT_NE(canvas->GetPixelAlpha(0, 0), 0u);
    EXPECT_EQ(canvas->GetPixel(10, 20), 0x0000ffu);
    // The last client pixel is 10 + 200 - 1 = 209 across and 20 + 100 - 1 = 119 down.
    EXPECT_EQ(canvas->GetPixel(209, 119), 0x0000ffu);
    EXPECT_EQ(frame_->GetTitleCanvas()->GetWidth(), 200.0);
}

TEST_F(NineGridFrameTest, AnotherFrameImageKeepsTheOuterSize) {
    ImageDescriptor thin = display_test::MakeImage(30, 30);
    // Byte 3 of each four-byte pixel is its alpha. Clearing 2 to 27 leaves borders of 2, so the
    // client ends at 220 - 2 = 218 and 128 - 2 = 126.
    for (uint32_t y = 2; y < 28; ++y)
        for (uint32_t x = 2; x < 28; ++x) thin.pixels[4 * (x + 30 * y) + 3] = 0;
    const ImageRef other = rig_.AddImage("thin", thin);
    frame_->SetFrameImage(&other);
    EXPECT_EQ(frame_->GetWidth(), 220.0);
    EXPECT_EQ(frame_->GetHeight(), 128.0);
    EXPECT_EQ(frame_->GetClientRect(), (Rect{2, 2, 218, 126}));
}

TEST_F(NineGridFrameTest, ContentIsSizedToTheClientAndASecondDestroysTheFirst) {
    SceneObject* client = frame_->GetClientCanvas();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(frame_->GetClientCanvas(), client);
    EXPECT_EQ(client->GetWidth(), 200.0);
    // Positions are centres: border 10 plus half of 200 is 110, and border 20 plus half of 100 is
    // 70.
    EXPECT_EQ(client->GetX(), frame_->GetLeft() + 110);
    EXPECT_EQ(client->GetY(), frame_->GetTop() + 70);
    // Taken now because client must not be dereferenced once SetContent has replaced it.
    const uint32_t firstId = client->GetId();
    SceneObject* second = rig_.scene->CreateObject();
    frame_->SetContent(second);
    rig_.Wait(20);
    EXPECT_EQ(rig_.objects->FindObjectById(firstId), nullptr);
    frame_->Draw();
    EXPECT_EQ(second->GetWidth(), 200.0);
    EXPECT_EQ(second->GetHeight(), 100.0);
}

}  // namespace
