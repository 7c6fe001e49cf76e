#pragma once
// Geometry of turned scene objects: the area an object may cover, point
// rotation, and whether a dirty rectangle must redraw an object. Used by hit
// testing and by the draw list. Angles are degrees.
#include <cstdint>

#include "engine/DrawState.h"
#include "engine/Rect.h"

// Degrees to radians. Deliberately 3.14159 / 180, not the exact value: every
// hit test and redraw decision in the engine uses the same factor.
inline constexpr double kDegreesToRadians = 0.01745327777777778;

// The turning sense of RotatePoint.
enum class RotateDirection {
    Back = 0,     // into the object's unturned frame (hit tests)
    Forward = 1,  // the sense in which objects are drawn turned
};

// Truncates toward zero, saturating at the 32-bit range (NaN gives 0), so
// objects parked far off the view cannot overflow a rectangle.
int32_t TruncToInt(double v);

// The rectangle an object covers: exact for an unturned object; for a turned
// one the square around the circle it turns within (empty at its centre when
// the width or height is not positive).
Rect BoundingRect(const DrawState& state);

// Same position, size and angle.
bool SameGeometry(const DrawState& a, const DrawState& b);

// (b - a) x (c - a), the orientation of c against the line a-b.
double Cross(double ax, double ay, double bx, double by, double cx, double cy);
// (b - a) . (c - a).
double Dot(double ax, double ay, double bx, double by, double cx, double cy);

// Turns point p about centre c by angle degrees, rounding half away from zero.
// An angle of 0 returns p unchanged.
Point RotatePoint(int32_t px, int32_t py, int32_t cx, int32_t cy, double angle, RotateDirection direction);

// Whether redrawing rect must redraw the object: exact for an unturned object,
// conservative (the turned bounding square) for a turned one.
bool RectMeetsObject(const Rect& rect, const DrawState& state);
