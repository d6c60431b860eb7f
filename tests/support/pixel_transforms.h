// The renderer's transforms for drawing in logical pixels, for the tests and the benchmarks.
#pragma once

#include "foundation/matrix.h"
#include "foundation/renderer.h"

namespace testing_support {

// Puts logical pixel (x, y), y down, onto a target of this size, with this world transform.
inline void SetPixelProjection(int width, int height, const TMatrix& world = TMatrix()) {
    TMatrix projection;
    projection.m[0] = 2.0f / static_cast<float>(width);
    projection.m[5] = -2.0f / static_cast<float>(height);
    projection.m[10] = -1.0f;
    projection.m[12] = -1.0f;
    projection.m[13] = 1.0f;
    GetRenderer()->SetTransforms(projection, TMatrix(), world);
}

// The world transform of the windows: the half-pixel shift that puts pixel centres on texel
// centres.
inline TMatrix HalfPixelShift() {
    TMatrix world;
    world.SetTransformUniform(1.0f, 0.0f, -0.5f, -0.5f);
    return world;
}

}  // namespace testing_support
