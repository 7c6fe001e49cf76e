/*
 * Turns an object's position, size and angle into the rectangle it may cover, and decides whether
 * a given rectangle touches it. Every result goes through TruncToInt, so extreme coordinates
 * saturate instead of overflowing. RectMeetsObject starts from BoundingRect: an unturned object
 * needs only a rectangle intersection, while a turned one has its bounds' corners moved by
 * RotatePoint and the two outlines compared edge by edge. Cross and Dot are the arithmetic under
 * those edge tests.
 */
#include "engine/Geometry.h"

#include <array>
#include <cmath>
#include <limits>

int32_t TruncToInt(double v) {
    // NaN fails both comparisons below and would reach the cast, where converting it is undefined,
    // so it is caught first.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);  // conversion truncates toward zero
}

Rect BoundingRect(const DrawState& s) {
    Rect r;
    if (s.angle == 0.0) {
        // (trunc(w) + 1) / 2 with integer division: an odd size puts the extra
        // pixel on the left and top.
        const int64_t halfW = (static_cast<int64_t>(TruncToInt(s.width)) + 1) / 2;
        // Width 5 at x 10 gives a half of (5 + 1) / 2 = 3, so the object spans 7 to 12; width 4
        // gives 2 and spans 8 to 12.
        const int64_t halfH = (static_cast<int64_t>(TruncToInt(s.height)) + 1) / 2;
        r.left = TruncToInt(s.x - static_cast<double>(halfW));
        r.top = TruncToInt(s.y - static_cast<double>(halfH));
        // Measured from the truncated left edge, not from the centre, so a fractional position
        // does not change a whole-number width: x 10.5 with width 5 gives 7 to 12.
        r.right = TruncToInt(r.left + s.width);
        r.bottom = TruncToInt(r.top + s.height);
        return r;
    }
    double radius = 0.0;
    if (s.width > 0.0 && s.height > 0.0) {
        // Half the diagonal, so the result holds for every angle: a 3 x 4 object has radius 2.5,
        // and at x 10 it spans 7 to 12 after truncation.
        radius = std::sqrt((s.width * 0.5) * (s.width * 0.5) + (s.height * 0.5) * (s.height * 0.5));
    }
    r.left = TruncToInt(s.x - radius);
    r.top = TruncToInt(s.y - radius);
    r.right = TruncToInt(s.x + radius);
    r.bottom = TruncToInt(s.y + radius);
    return r;
}

bool SameGeometry(const DrawState& a, const DrawState& b) {
    // Exact comparison without a tolerance; a NaN in any field makes even a state and itself
    // differ.
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.angle == b.angle;
}

double Cross(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
}

double Dot(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cx - ax) + (by - ay) * (cy - ay);
}

namespace {

// 2.5 becomes 3 and -2.5 becomes -3, so offsets on opposite sides of a centre round symmetrically.
int32_t RoundHalfAway(double v) { return v > 0.0 ? TruncToInt(v + 0.5) : TruncToInt(v - 0.5); }

struct Segment {
    Point a;
    Point b;
};

// Orientation as -1, 0 or 1, treating magnitudes below 1e-7 as collinear.
int Orientation(const Point& a, const Point& b, const Point& c) {
    const double v = Cross(a.x, a.y, b.x, b.y, c.x, c.y);
    if (std::fabs(v) < 1e-7) return 0;
    return v > 0.0 ? 1 : -1;
}

// p lies between a and b on their line: (a - p) . (b - p) is not positive.
bool BetweenOnLine(const Point& p, const Point& a, const Point& b) {
    const double d = Dot(p.x, p.y, a.x, a.y, b.x, b.y);
    // The product is 0 when p is an end point, so touching an end counts as between.
    return std::fabs(d) < 1e-7 || d < 0.0;
}

bool SegmentsMeet(const Segment& s, const Segment& t) {
    const int o1 = Orientation(t.a, t.b, s.a);
    const int o2 = Orientation(t.a, t.b, s.b);
    const int o3 = Orientation(s.a, s.b, t.a);
    const int o4 = Orientation(s.a, s.b, t.b);
    // A proper crossing: each segment has its ends on opposite sides of the other's line. The
    // checks after it handle an end that lies on the other segment, including overlapping
    // collinear segments.
    if (o1 * o2 < 0 && o3 * o4 < 0) return true;
    if (o1 == 0 && BetweenOnLine(s.a, t.a, t.b)) return true;
    if (o2 == 0 && BetweenOnLine(s.b, t.a, t.b)) return true;
    if (o3 == 0 && BetweenOnLine(t.a, s.a, s.b)) return true;
    if (o4 == 0 && BetweenOnLine(t.b, s.a, s.b)) return true;
    return false;
}

// The corners must come in order around the outline; the last edge closes it.
std::array<Segment, 4> Edges(const std::array<Point, 4>& c) {
    return {Segment{c[0], c[1]}, Segment{c[1], c[2]}, Segment{c[2], c[3]}, Segment{c[3], c[0]}};
}

}  // namespace

Point RotatePoint(int32_t px, int32_t py, int32_t cx, int32_t cy, double angle, RotateDirection direction) {
    if (angle == 0.0) return Point{px, py};
    const double radians = angle * kDegreesToRadians;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double dx = static_cast<double>(px) - cx;
    // Screen y grows downwards, so dy is flipped to point up and the result is subtracted from cy
    // again. Forward by 90 degrees takes (10, 0) about (0, 0) to (0, -10); Back takes it to (0,
    // 10).
    const double dy = static_cast<double>(cy) - py;
    if (direction == RotateDirection::Back) {
        return Point{TruncToInt(cx + static_cast<double>(RoundHalfAway(dx * c + dy * s))),
                     TruncToInt(cy - static_cast<double>(RoundHalfAway(dy * c - dx * s)))};
    }
    return Point{TruncToInt(cx + static_cast<double>(RoundHalfAway(dx * c - dy * s))),
                 TruncToInt(cy - static_cast<double>(RoundHalfAway(dy * c + dx * s)))};
}

bool RectMeetsObject(const Rect& rect, const DrawState& state) {
    const Rect bounds = BoundingRect(state);
    if (state.angle == 0.0) {
        Rect common;
        return IntersectRect(common, rect, bounds);
    }
    const int32_t cx = TruncToInt(state.x);
    const int32_t cy = TruncToInt(state.y);
    const auto turn = [&](int32_t x, int32_t y) {
        return RotatePoint(x, y, cx, cy, state.angle, RotateDirection::Forward);
    };
    const std::array<Point, 4> outline = {turn(bounds.left, bounds.top), turn(bounds.left, bounds.bottom),
                                          turn(bounds.right, bounds.bottom), turn(bounds.right, bounds.top)};
    const std::array<Point, 4> corners = {Point{rect.left, rect.top}, Point{rect.left, rect.bottom},
                                          Point{rect.right, rect.bottom}, Point{rect.right, rect.top}};
    for (const Segment& e : Edges(corners)) {
        for (const Segment& o : Edges(outline)) {
            if (SegmentsMeet(e, o)) return true;
        }
    }
    // With no edges meeting, the shapes are either apart or one encloses the other, so one point
    // of each is enough: the object's centre against rect, then rect's centre, turned back,
    // against the unturned bounds.
    if (rect.Contains(cx, cy)) return true;
    // Integer division toward zero, as C's int division does.
    const int32_t rcx = static_cast<int32_t>((static_cast<int64_t>(rect.left) + rect.right + 1) / 2);
    const int32_t rcy = static_cast<int32_t>((static_cast<int64_t>(rect.top) + rect.bottom + 1) / 2);
    const Point back = RotatePoint(rcx, rcy, cx, cy, state.angle, RotateDirection::Back);
    return bounds.Contains(back.x, back.y);
}
