// TRenderState: one saved state of the renderer's stack: the scene flags, the three transforms,
// the clip quad, the texture filter and the blend mode.
#pragma once

#include <cstdint>

#include "foundation/matrix.h"
#include "foundation/quad.h"

struct TRenderState {
    bool inScene = false;          // a device scene is open
    bool renderToTexture = false;  // drawing goes into a texture
    bool snapshot = false;         // a snapshot capture is running
    // The tag given to BeginSceneOnce when the scene was opened; handed back only when a popped
    // state re-opens a scene.
    std::int32_t sceneTag = 0;
    TMatrix projection;
    TMatrix view;
    TMatrix world;
    TQuad clipQuad;  // in world coordinates
    // 0 point, 1 linear; -1 until first set.
    std::int32_t filter = -1;
    // 0 alpha blending, 1 additive; -1 until first set.
    std::int32_t blend = -1;
};
