/*
 * Independent helpers for points, lines and angles in the plane; they share no state.
 */
#include "foundation/geometry.h"

#include <algorithm>
#include <cmath>

#include "foundation/utilities.h"

bool IsPointInPolygon(int n, const float* xs, const float* ys, float x, float y) {
    if (n <= 0 || xs == nullptr || ys == nullptr) return false;
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        // Half-open in y, so a vertex shared by two edges counts once: at y = 10, an edge from 0
        // to 10 misses and one from 10 to 20 counts. Horizontal edges never span, so the division
        // below is never by zero.
        const bool spans = (ys[i] <= y && y < ys[j]) || (ys[j] <= y && y < ys[i]);
        if (spans && x > xs[i] + (xs[j] - xs[i]) * (y - ys[i]) / (ys[j] - ys[i])) {
            inside = !inside;
        }
    }
    return inside;
}

float GetVectorAngle(TVec2 v) {
    v.Normalize();
    // Rounding in the normalisation must not push acos outside its domain.
    const float ax = std::min(AbsF(v.x), 1.0f);
    if (v.x > 0.0f) {
        if (v.y > 0.0f) return std::acos(ax);
        return static_cast<float>(6.2831853 - std::acos(ax));
    }
    // The acos of |x| is a first-quadrant angle and the signs choose the quadrant: (-1, 1) gives
    // pi/4, so the result is 3*pi/4.
    if (v.y > 0.0f) return static_cast<float>(3.14159265 - std::acos(ax));
    return static_cast<float>(std::acos(ax) + 3.14159265);
}

TVec4 MakeLinePlane(float x0, float y0, float x1, float y1, float insideX, float insideY) {
    const float c = x1 * y0 - x0 * y1;
    if (c == 0.0f) return TVec4(0.0f, 0.0f, 0.0f, 1.0f);
    // Scaled so that both end points evaluate to 0 and the origin to -1: for (0, 2) to (4, 2), c
    // is 8 and the plane is (0, 0.5, 0, -1).
    TVec4 p((y0 - y1) / c, (x1 - x0) / c, 0.0f, -1.0f);
    if (p.x * insideX + p.y * insideY + p.w < 0.0f) p = p * -1.0f;
    return p;
}

int RadiansToDegrees(float angle) {
    // Truncated toward zero, then wrapped; the remainder keeps huge or invalid angles from
    // overflowing the integer.
    double n = std::trunc(angle * 180 / 3.14159265 + 0.5);
    if (!std::isfinite(n)) return 0;
    n = std::fmod(n, 360.0);
    // fmod keeps the sign, so -90 becomes 270.
    if (n < 0) n += 360.0;
    return static_cast<int>(n);
}
