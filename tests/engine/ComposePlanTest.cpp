// The planned frame against the plain one: restore every dirty rectangle,
// draw every node whole, publish the dirty rectangles, upload the whole
// frame. Random scenes of opaque backgrounds, cards with clear corners,
// glass, keyed and paletted images, row copies that write alpha 0, scaled,
// turned, clipped and faded nodes, canvases, over cleared, painted and
// hand-filled backgrounds, several frames each.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "engine/FramePlan.h"
#include "engine/GdiPaintModule.h"
#include "engine/MemoryPool.h"
#include "tests/fixtures/display/DisplayFixtures.h"

namespace {

constexpr int kW = 64, kH = 48;

using Pixels = std::vector<uint8_t>;

// Makes an image of two frames stacked one below the other, 2 * h rows in all. The alpha pattern
// is chosen by kind, independently of flags, so an image can hold varied alpha while its flags
// don't ask for blending.
ImageDescriptor TrueColour(int w, int h, uint32_t flags, std::mt19937& random, int kind) {
    ImageDescriptor d;
    d.width = uint16_t(w);
    d.height = uint16_t(h);
    d.frameCount = 2;
    d.flags = flags;
    d.byteSize = uint32_t(w * h * 2 * 4);
    d.pixels = std::make_unique<uint8_t[]>(d.byteSize);
    for (int y = 0; y < 2 * h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = d.pixels.get() + 4 * (y * w + x);
            p[0] = uint8_t(random());
            p[1] = uint8_t(x * 9 + y);
            p[2] = uint8_t(random() % 7 == 0 ? 0 : random());
            // Distance to the nearest edge of the pixel's own frame; y % h starts it afresh for
            // the second one. For a card the outermost ring is clear, the next is half clear and
            // the rest is opaque, so a 17 x 23 card has an opaque core of 13 x 19.
            const int edge = std::min({x, y % h, w - 1 - x, h - 1 - y % h});
            switch (kind) {
                case 0: p[3] = 255; break;                                         // opaque
                case 1: p[3] = edge == 0 ? 0 : edge == 1 ? 128 : 255; break;       // card
                case 2: p[3] = uint8_t(random() % 3 == 0 ? 0 : 100); break;        // glass
                default: p[3] = uint8_t(random() % 4 == 0 ? 0 : random()); break;  // anything
            }
        }
    }
    d.framesPerRow = 1;
    return d;
}

class ComposePlanTest : public ::testing::Test {
protected:
    // Fills the module with one texture per kind of image and keeps a handle to two frames of
    // each, then adds the canvas as the last handle. The ten textures give handles 0 to 19 and the
    // canvas gets 20; the random scenes rely on it being last.
    ComposePlanTest() {
        paint_.Resize(kW, kH);
        std::mt19937 random(31337);
        // name, size, flags, alpha kind
        struct Made {
            const char* name;
            int w, h;
            uint32_t flags;
            int kind;
        };
        const Made made[] = {
            {"table", kW, kH, 0, 0},         {"half", 40, 30, 0, 0},
            {"card", 17, 23, IMG_ALPHA, 1},  {"wide", 30, 12, IMG_ALPHA, 1},
            {"glass", 20, 14, IMG_ALPHA, 2}, {"noise", 12, 9, IMG_ALPHA, 3},
            {"undraws", 25, 15, 0, 3},       {"keyed", 14, 10, IMG_TRANSPARENT, 3},
            {"solid", 22, 18, IMG_ALPHA, 0},
        };
        for (const Made& m : made) {
            ImageDescriptor d = TrueColour(m.w, m.h, m.flags, random, m.kind);
            paint_.AddTexture(MakeResourceKey(std::string(m.name) + ".imge"), &d);
            names_.push_back(m.name);
        }
        ImageDescriptor paletted = display_test::MakePalettedImage(15, 11);
        paint_.AddTexture(MakeResourceKey("pal.imge"), &paletted);
        names_.push_back("pal");
        for (const std::string& name : names_) {
            for (int frame = 0; frame < 2; ++frame) {
                handles_.emplace_back();
                ImageRef ref;
                paint_.GetImage(&ref, name, frame);
                handles_.back().SetImageRef(ref);
            }
        }
        // A canvas: its own descriptor, id 1, drawn into between frames.
        canvas_ = TrueColour(16, 16, IMG_ALPHA | IMG_TRANSPARENT, random, 0);
        canvas_.id = 1;
        // The pixel block still has room for two frames, but only the first 16 x 16 are in use.
        canvas_.frameCount = 1;
        ImageRef ref;
        ref.serial = 1;
        ref.descriptor = &canvas_;
        ref.width = ref.height = 16;
        ref.blendColor = kNoMatte;
        handles_.emplace_back();
        handles_.back().SetImageRef(ref);
    }

    // Points into handles_, so that vector must not grow once nodes exist; it is filled in the
    // constructor only.
    struct Node {
        ImageFrameHandle* handle;
        DrawState state;
    };

    // Builds the linked list that the module composes, taking the nodes from pool_. They are
    // linked in the order of the vector, which is the drawing order: later nodes lie on top.
    std::unique_ptr<DrawList> List(const std::vector<Rect>& rects, const std::vector<Node>& nodes) {
        auto list = std::make_unique<DrawList>(kW / 2, kH / 2, &pool_);
        list->rects = rects;
        DrawNode** tail = &list->first;
        for (const Node& n : nodes) {
            auto* node = new (pool_.Alloc(sizeof(DrawNode))) DrawNode{};
            node->state = n.state;
            node->image = n.handle;
            *tail = node;
            // tail is the address of the link to fill next, so the first node needs no special
            // case and an empty vector leaves first as it was.
            tail = &node->next;
        }
        return list;
    }

    // The frame as every node drawn whole would give it.
    void ComposeReference(std::vector<Rect> rects, const std::vector<Node>& nodes) {
        const Pixels& background = paint_.GetBackgroundBuffer();
        for (Rect& r : rects) {
            // Test rectangles may hang over the edges or lie wholly outside, so they are cut to
            // the frame first.
            r = Rect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, kW), std::min(r.bottom, kH)};
            // A rectangle from -8 to -3 is cut to left 0 and right -3. Pulling left back to -3
            // makes the width 0; a negative one would become a huge length in Copy's size_t cast.
            r.left = std::min(r.left, r.right);
            r.top = std::min(r.top, r.bottom);
            Copy(background, compose_, r);
        }
        // Draws the nodes whole, also outside the dirty rectangles. What lands there isn't
        // published, and it is wiped when a later rectangle restores those pixels.
        BlitTarget target{compose_.data(), kW, kH, 4, kNoMatte};
        for (const Node& n : nodes) {
            const ImageRef& ref = n.handle->Ref();
            DrawParams params;
            paint_.BuildDrawParams(n.state, params);
            const int32_t frame = NormaliseFrame(ref.frame, ref.descriptor->frameCount);
            // The frames are stacked vertically, so frame n starts n times the image height below
            // the reference's own y.
            DrawImageToTarget(target, params, *ref.descriptor, ref.x, ref.y + ref.descriptor->height * frame, ref.width,
                              ref.height, n.state.alpha, ref.blendColor);
        }
        for (const Rect& r : rects) Copy(compose_, present_, r);
    }
    static void Copy(const Pixels& from, Pixels& to, const Rect& r) {
        for (int y = r.top; y < r.bottom; ++y) {
            std::memcpy(to.data() + (y * kW + r.left) * 4, from.data() + (y * kW + r.left) * 4,
                        size_t(r.right - r.left) * 4);
        }
    }

    testing_support::ScopedManualClock clock_;
    display_test::PaintRig rig_;
    // Taken from rig_, so it has to be declared after it.
    GdiPaintModule& paint_ = *rig_.module;
    MemoryPool pool_{sizeof(DrawNode), 64};
    std::vector<std::string> names_;
    std::vector<ImageFrameHandle> handles_;
    ImageDescriptor canvas_;
    Pixels compose_ = Pixels(kW * kH * 4, 0);
    Pixels present_ = Pixels(kW * kH * 4, 0);
};

// Builds 400 random scenes of up to 12 nodes and runs four frames of each, comparing both results
// after each frame. The seed is fixed, and all choices draw from one stream, so adding or removing
// a single random call changes all the scenes that follow it.
TEST_F(ComposePlanTest, PlannedFramesEqualFramesOfWholeDraws) {
    std::mt19937 random(2024);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const size_t canvasHandle = handles_.size() - 1;
    for (int scene = 0; scene < 400; ++scene) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        paint_.Resize(1, 1);
        paint_.Resize(kW, kH);
        // Matches the module's buffer, which the resize has just cleared. compose_ needs no reset,
        // because the first frame's rectangles include the whole frame and restore it all.
        std::fill(present_.begin(), present_.end(), 0);
        switch (uniform(0, 2)) {
            case 0: break;  // cleared by the resize
            case 1: paint_.PaintClear(uint32_t(random())); break;
            default: {
                BlitTarget background;
                paint_.GetBackgroundTarget(background);
                // About half of the alpha bytes become 0 and the rest are random, so the
                // background itself isn't opaque and its alpha must come through unchanged too.
                for (int i = 0; i < kW * kH * 4; ++i) {
                    background.pixels[i] = uint8_t(i % 4 == 3 && uniform(0, 1) ? 0 : random());
                }
            }
        }
        std::vector<Node> nodes;
        const int count = uniform(0, 12);
        for (int i = 0; i < count; ++i) {
            Node n{};
            // One node in ten shows the canvas; the others pick among the texture handles, which
            // end one before it.
            const size_t h = size_t(uniform(0, 9)) == 0 ? canvasHandle : size_t(uniform(0, int(handles_.size()) - 2));
            n.handle = &handles_[h];
            n.state.x = uniform(-10, kW + 10);
            n.state.y = uniform(-10, kH + 10);
            n.state.width = n.handle->GetWidth();
            n.state.height = n.handle->GetHeight();
            if (uniform(0, 5) == 0) {
                n.state.width = uniform(1, 50);
                n.state.height = uniform(1, 40);
                n.state.flags |= uniform(0, 1) ? DRAW_SMOOTH_SCALE : 0;
            }
            n.state.alpha = uniform(0, 6) == 0 ? 0.5 : 1.0;
            n.state.angle = uniform(0, 8) == 0 ? 30.0 : 0.0;
            if (uniform(0, 6) == 0) n.state.flags |= DRAW_ONTO_OPAQUE;
            if (uniform(0, 5) == 0) {
                n.state.flags |= OBJ_CLIP;
                n.state.clip = Rect{int(n.state.x) - uniform(0, 10), int(n.state.y) - uniform(0, 10), 0, 0};
                n.state.clip.right = n.state.clip.left + uniform(1, 20);
                n.state.clip.bottom = n.state.clip.top + uniform(1, 20);
            }
            n.state.visible = 1;
            nodes.push_back(n);
        }
        for (int frame = 0; frame < 4; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            std::vector<Rect> rects;
            if (frame == 0 || uniform(0, 3) == 0) rects.push_back(Rect{0, 0, kW, kH});
            for (int r = uniform(0, 3); r > 0; --r) {
                const int x = uniform(-8, kW), y = uniform(-8, kH);
                // The size may be 0 and the rectangles may overlap or pass the edges, all of which
                // the plan has to accept.
                rects.push_back(Rect{x, y, x + uniform(0, 40), y + uniform(0, 30)});
            }
            if (!nodes.empty() && frame > 0) {
                // The move adds no dirty rectangle. The node's new place may therefore show only
                // inside the rectangles that were listed, and its old picture stays on screen
                // elsewhere.
                Node& moved = nodes[size_t(uniform(0, int(nodes.size()) - 1))];
                moved.state.x += uniform(-6, 6);
                moved.state.y += uniform(-6, 6);
            }
            // Switches one canvas pixel between clear and opaque without telling the module. The
            // canvas begins fully opaque, so a plan that trusted an earlier look at its alpha
            // would hide what now shows through.
            canvas_.pixels[size_t(uniform(0, 255)) * 4 + 3] = uint8_t(uniform(0, 1) * 255);
            paint_.ComposeFrame(List(rects, nodes));
            ComposeReference(rects, nodes);  // after the frame has set the view origin
            // Asserts rather than expects, because each frame builds on the one before and a first
            // difference would spread. The bitmap is compared as well, to cover the upload after
            // the composing.
            ASSERT_EQ(paint_.GetPresentBuffer(), present_);
            ASSERT_EQ(std::memcmp(paint_.GetBitmap().Pixels(), present_.data(), present_.size()), 0);
        }
    }
}

// A dealt table: one opaque table, then fans of cards each hiding most of
// the one before it. Hidden work is skipped: nothing of the background is
// restored, and a card is drawn only where no later card's opaque face
// hides it.
TEST(FramePlan, OpaqueLayersHideWhatLiesBeneath) {
    const Rect frame{0, 0, 200, 100};
    std::vector<FramePlan::Layer> layers(1);
    layers[0].bounds = layers[0].cover = frame;
    layers[0].leavesDrawn = true;
    for (int i = 0; i < 6; ++i) {  // 30 wide, opaque but a 1-pixel rim, 10 apart
        FramePlan::Layer card;
        // Card 0 spans columns 10 to 39 and its face 11 to 38; card 1's face begins at 21, so 10
        // columns of each covered face stay visible.
        card.bounds = Rect{10 + 10 * i, 20, 40 + 10 * i, 60};
        card.cover = Rect{11 + 10 * i, 21, 39 + 10 * i, 59};
        card.coverNeedsDrawn = true;
        layers.push_back(card);
    }
    FramePlan plan;
    // The second rectangle lies wholly within the first, so its 50 x 50 pixels must not be counted
    // or drawn twice.
    plan.Plan({frame, Rect{0, 0, 50, 50}}, layers, false);
    EXPECT_TRUE(plan.Restore().empty());
    int64_t area = 0;
    for (const Rect& r : plan.Area()) area += int64_t(r.right - r.left) * (r.bottom - r.top);
    EXPECT_EQ(area, 200 * 100) << "overlapping rectangles are made disjoint";
    auto size = [](const Rect& r) { return r.IsEmpty() ? 0 : int64_t(r.right - r.left) * (r.bottom - r.top); };
    // Adds up one layer's pieces: either the part that is simply filled or the rest of each piece
    // around it. The fill must lie inside its piece, or the subtraction would give a wrong count.
    auto pixels = [&](size_t layer, bool filled) {
        int64_t n = 0;
        for (const FramePlan::Piece& p : plan.PiecesOf(layer)) {
            EXPECT_TRUE(p.fill.IsEmpty() || p.rect.Contains(p.fill));
            n += filled ? size(p.fill) : size(p.rect) - size(p.fill);
        }
        return n;
    };
    // The table shows outside the union of the faces [11, 89) x [21, 59).
    EXPECT_EQ(pixels(0, false) + pixels(0, true), 200 * 100 - 78 * 38);
    for (size_t card = 1; card < 6; ++card) {
        // Its face left of the next card's face, filled first, and its rim
        // but the right column, which the next face hides.
        EXPECT_EQ(pixels(card, true), 10 * 38) << card;
        // The whole card is 1200 pixels and its face 1064, which leaves a rim of 136. The next
        // face covers 38 of the right column, so 98 remain to be drawn.
        EXPECT_EQ(pixels(card, false), 30 * 40 - 28 * 38 - 38) << card;
    }
    // Nothing lies on the last card, so its full face of 28 x 38 is filled.
    EXPECT_EQ(pixels(6, true), 28 * 38);

    // Without a drawn layer beneath, the faces hide nothing (the table's
    // copy still hides the background).
    layers[0].leavesDrawn = false;
    // The same plan object is used again, so these counts also show that nothing of the first plan
    // lingers.
    plan.Plan({frame}, layers, false);
    EXPECT_TRUE(plan.Restore().empty());
    EXPECT_EQ(pixels(0, false), 200 * 100);
    // The next card no longer hides any of this one, and its face isn't filled ahead of the rest:
    // all 1200 pixels are drawn the ordinary way.
    EXPECT_EQ(pixels(1, false), 30 * 40);
    EXPECT_EQ(pixels(1, true), 0);
}

}  // namespace
