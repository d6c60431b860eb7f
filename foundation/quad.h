// TQuad: four corners in triangle-strip order, used for clip regions, sprite outlines and
// hit areas.
#pragma once

#include "foundation/vector.h"

struct TQuad {
    // 0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right.
    TVec2 corners[4];

    TQuad() = default;
    TQuad(float left, float top, float right, float bottom);
    // The corners in reading order: top-left, top-right, bottom-left, bottom-right.
    TQuad(const TVec2& topLeft, const TVec2& topRight, const TVec2& bottomLeft,
          const TVec2& bottomRight);

    // Every corner's x is raised to minX when below it, then lowered to maxX when above it;
    // y likewise. With minX > maxX every x ends at maxX.
    void Clamp(float minX, float minY, float maxX, float maxY);
    // Midpoint of corners 0 and 3.
    TVec2 GetCenter() const;

    TQuad operator+(const TVec2& offset) const;
    TQuad operator-(const TVec2& offset) const;
};
