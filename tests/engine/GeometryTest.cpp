/*
 * Pins down the integer geometry used for placing and hit-testing objects, whose position is a
 * centre in doubles while rectangles have whole-pixel edges. The tests cover truncation, odd
 * sizes, saturation, rotation and the overlap of a rectangle with a turned outline. Most
 * expectations sit in labelled tables, and SCOPED_TRACE names the failing row. Right and bottom
 * edges are exclusive throughout, and y grows downward.
 */
#include "engine/Geometry.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Rect,
// outside the anonymous one; otherwise failures would print raw bytes.
void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace {

DrawState State(double x, double y, double width, double height, double angle = 0.0) {
    DrawState s;
    s.x = x;
    s.y = y;
    s.width = width;
    s.height = height;
    s.angle = angle;
    return s;
}

TEST(Geometry, BoundingRect) {
    struct Case {
        const char* label;
        DrawState state;
        Rect expected;
    };
    // The centre is truncated first, then the size laid around it. Width 51 at 100 gives left 100
    // - 26 = 74 and right 74 + 51 = 125. A turned 60 x 80 object has a half diagonal of 50, hence
    // 50..150 at any angle. In the last row the left edge stops at INT32_MIN and the right edge is
    // still left + 10.
    const Case cases[] = {
        {"even size", State(100, 100, 50, 30), {75, 85, 125, 115}},
        {"odd size puts the extra pixel left and top", State(100, 100, 51, 31), {74, 84, 125, 115}},
        {"fractional centre truncates", State(100.9, 100.9, 50, 30), {75, 85, 125, 115}},
        {"negative centre truncates toward zero", State(-10.5, -10.5, 10, 10), {-15, -15, -5, -5}},
        {"turned: square around the circle", State(100, 100, 60, 80, 45), {50, 50, 150, 150}},
        {"turned with width 0 is empty at the centre", State(100.7, 50.2, 0, 80, 30), {100, 50, 100, 50}},
        {"turned with negative height is empty", State(10, 20, 60, -1, 30), {10, 20, 10, 20}},
        {"parked far off the view saturates", State(-1e12, 5, 10, 10), {INT32_MIN, 0, INT32_MIN + 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(BoundingRect(c.state), c.expected);
    }
}

TEST(Geometry, SameGeometryIgnoresEverythingButPlaceSizeAndAngle) {
    DrawState a = State(1, 2, 3, 4, 5);
    DrawState b = a;
    b.alpha = 0.5;
    b.z = 9;
    b.visible = 1;
    EXPECT_TRUE(SameGeometry(a, b));
    // Size and place still agree, so the angle alone must make the comparison fail.
    b.angle = 6;
    EXPECT_FALSE(SameGeometry(a, b));
}

TEST(Geometry, CrossAndDot) {
    EXPECT_DOUBLE_EQ(Cross(0, 0, 10, 0, 0, 10), 100.0);  // c left of a->b in these axes
    EXPECT_DOUBLE_EQ(Cross(0, 0, 10, 0, 5, 0), 0.0);     // collinear
    EXPECT_DOUBLE_EQ(Dot(0, 0, 10, 0, 0, 10), 0.0);      // perpendicular
    // Both products are taken from the first point: (3, 4) with itself is 9 + 16 = 25.
    EXPECT_DOUBLE_EQ(Dot(1, 1, 4, 5, 4, 5), 25.0);
}

TEST(Geometry, RotatePoint) {
    EXPECT_EQ(RotatePoint(7, 9, 100, 100, 0.0, RotateDirection::Forward), (Point{7, 9}));
    // A quarter turn forward moves a point right of the centre to above it
    // (y grows downward); back turns the other way.
    EXPECT_EQ(RotatePoint(110, 100, 100, 100, 90, RotateDirection::Forward), (Point{100, 90}));
    EXPECT_EQ(RotatePoint(110, 100, 100, 100, 90, RotateDirection::Back), (Point{100, 110}));
    // Rounding is half away from zero on both sides of the centre.
    EXPECT_EQ(RotatePoint(103, 100, 100, 100, 60, RotateDirection::Forward), (Point{102, 97}));
    // The offset from the centre is rounded, not the final coordinate: x is -1.5, which becomes -2
    // and gives 98, whereas rounding 98.5 itself would give 99.
    EXPECT_EQ(RotatePoint(97, 100, 100, 100, 60, RotateDirection::Forward), (Point{98, 103}));
    for (double angle : {15.0, 45.0, 90.0, 170.0, -30.0}) {
        SCOPED_TRACE(angle);
        const Point there = RotatePoint(130, 80, 100, 100, angle, RotateDirection::Forward);
        const Point back = RotatePoint(there.x, there.y, 100, 100, angle, RotateDirection::Back);
        // Each turn rounds to whole pixels, so a round trip may miss the start by one.
        EXPECT_NEAR(back.x, 130, 1);
        EXPECT_NEAR(back.y, 80, 1);
    }
}

TEST(Geometry, RectMeetsObject) {
    // A 20 x 20 square at (100, 100) turned 45 degrees: its bounding square is
    // (85, 85, 114, 114) and the outline is that square turned, a diamond
    // reaching about 20.5 px from the centre along the axes.
    const DrawState turned = State(100, 100, 20, 20, 45);
    struct Case {
        const char* label;
        Rect rect;
        DrawState state;
        bool expected;
    };
    // For the turned rows, compare |dx| + |dy| from the centre with about 20.5. The corner (88,
    // 88) gives 12 + 12 = 24 and lies outside, though the bounding square contains it; (107, 98)
    // gives 7 + 2 = 9 and lies inside.
    const Case cases[] = {
        {"unturned overlap", {120, 110, 130, 120}, State(100, 100, 50, 30), true},
        {"unturned touching edge is apart", {125, 85, 130, 115}, State(100, 100, 50, 30), false},
        {"unturned far away", {0, 0, 10, 10}, State(100, 100, 50, 30), false},
        {"turned: rect holds the centre", {99, 99, 101, 101}, turned, true},
        {"turned: rect wholly inside the outline", {104, 95, 107, 98}, turned, true},
        {"turned: rect crosses the outline's corner", {118, 99, 125, 101}, turned, true},
        {"turned: inside the bounding square but outside the outline", {86, 86, 88, 88}, turned, false},
        {"turned: far away", {200, 200, 210, 210}, turned, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(RectMeetsObject(c.rect, c.state), c.expected);
    }
}

}  // namespace
