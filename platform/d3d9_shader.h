// The shader programs of the Direct3D stand-in: one that reproduces the fixed-function vertex
// transform, user clip planes and texture stage 0 the engine uses, and one with the same vertex
// stage for the texture-times-diffuse state it draws with nearly always (inside the platform
// layer only).
#pragma once

#include "platform/d3d9_gl.h"

namespace d3d9impl {

// Vertex attribute locations of the 24-byte vertex.
constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kColorAttribute = 1;
constexpr GLuint kTexCoordAttribute = 2;

struct ShaderProgram {
    GLuint program = 0;
    GLint world = -1;            // mat4: the world matrix (Direct3D layout, read transposed)
    GLint view_projection = -1;  // mat4: view × projection
    GLint texture_matrix = -1;   // mat4: the stage-0 texture matrix
    GLint texture_transform = -1;  // int: 1 when the texture matrix applies (COUNT2)
    GLint clip_planes = -1;      // vec4[6]: user clip planes in world space
    GLint clip_mask = -1;        // int: D3DRS_CLIPPLANEENABLE
    GLint pixel_offset = -1;     // vec2: half a pixel in clip units, x and y of the target
    GLint has_texture = -1;      // int: 1 when a texture is bound
    GLint color_stage = -1;      // ivec4: colour op, arg1, arg2, unused
    GLint alpha_stage = -1;      // ivec4: alpha op, arg1, arg2, unused
    GLint sampler = -1;

    // Compiles and links; false (and nothing kept) when the driver refuses. The modulate-only
    // program serves the one stage-0 state it reproduces (texture × diffuse for colour and
    // alpha, a texture bound); its stage and has-texture uniforms do not exist (location -1).
    bool Build(bool modulateOnly = false);
    void Destroy();
};

}  // namespace d3d9impl
