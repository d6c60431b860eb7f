/*
 * Builds quads in strip order and then limits, averages or shifts them corner by corner, without
 * requiring the corners to form a rectangle.
 */
#include "foundation/quad.h"

TQuad::TQuad(float left, float top, float right, float bottom) {
    corners[0] = TVec2(left, top);
    corners[1] = TVec2(left, bottom);
    corners[2] = TVec2(right, top);
    corners[3] = TVec2(right, bottom);
}

TQuad::TQuad(const TVec2& topLeft, const TVec2& topRight, const TVec2& bottomLeft,
             const TVec2& bottomRight) {
    corners[0] = topLeft;
    // The arguments come in reading order, so the third one goes to slot 1 and the second to slot
    // 2.
    corners[1] = bottomLeft;
    corners[2] = topRight;
    corners[3] = bottomRight;
}

void TQuad::Clamp(float minX, float minY, float maxX, float maxY) {
    for (TVec2& c : corners) {
        if (c.x < minX) c.x = minX;
        if (c.x > maxX) c.x = maxX;
        if (c.y < minY) c.y = minY;
        if (c.y > maxY) c.y = maxY;
    }
}

// Corners 0 and 3 end one diagonal: (0, 0) and (10, 4) give (5, 2).
TVec2 TQuad::GetCenter() const { return (corners[0] + corners[3]) * 0.5f; }

TQuad TQuad::operator+(const TVec2& offset) const {
    TQuad result = *this;
    for (TVec2& c : result.corners) c += offset;
    return result;
}

TQuad TQuad::operator-(const TVec2& offset) const {
    TQuad result = *this;
    for (TVec2& c : result.corners) c -= offset;
    return result;
}
