// Geometry helpers: point in polygon, vector angle, the plane through a line, and radians to
// whole degrees.
#pragma once

#include "foundation/vector.h"

// Even-odd rule over n vertices. A point on a left or bottom edge is outside, on a right or
// top edge inside; horizontal edges never count. n <= 0 (or a missing array) gives false.
bool IsPointInPolygon(int n, const float* xs, const float* ys, float x, float y);

// The angle of the vector in (0, 2*pi], growing clockwise on the screen (y grows downward).
// (1, 0) gives 2*pi, (0, 1) pi/2. The vector is normalised first, so one shorter than 1 is used
// as it is.
float GetVectorAngle(TVec2 v);

// The clip plane (a, b, c, d) through the line from (x0, y0) to (x1, y1), oriented so that the
// inside point is on its non-negative side. A line through the origin (or two equal points)
// gives (0, 0, 0, 1), a plane that keeps everything.
TVec4 MakeLinePlane(float x0, float y0, float x1, float y1, float insideX, float insideY);

// Rounded whole degrees, wrapped into 0..359.
int RadiansToDegrees(float angle);
