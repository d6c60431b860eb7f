#include "platform/d3d9_shader.h"

#include <cstdio>

using namespace d3d9gl;

namespace d3d9impl {

namespace {

// Direct3D matrices are uploaded as they lie in memory, so GLSL sees each one transposed:
// M_gl * v equals the row vector v times the Direct3D matrix.
// Every OpenGL clip distance stays enabled and a plane that is off yields a distance of 1: some
// drivers do not follow a change of the enables alone.
// Direct3D's rasterisation is reproduced at the end of the vertex stage: pixel centres at
// integer coordinates (a shift of half a pixel), y down in the target (render targets and the
// back buffer are all stored top row first) and clip-space depth 0..w mapped to -w..w.
const char* const kVertexSource = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_texcoord;
uniform mat4 u_world;
uniform mat4 u_view_projection;
uniform mat4 u_texture_matrix;
uniform int u_texture_transform;
uniform vec4 u_clip_planes[6];
uniform int u_clip_mask;
uniform vec2 u_pixel_offset;
out vec4 v_color;
out vec2 v_texcoord;
out float gl_ClipDistance[6];
void main() {
    vec4 world = u_world * vec4(a_position, 1.0);
    for (int i = 0; i < 6; ++i)
        gl_ClipDistance[i] = (u_clip_mask & (1 << i)) != 0 ? dot(u_clip_planes[i], world) : 1.0;
    vec4 clip = u_view_projection * world;
    gl_Position = vec4(clip.x + u_pixel_offset.x * clip.w, -clip.y + u_pixel_offset.y * clip.w,
                       2.0 * clip.z - clip.w, clip.w);
    v_color = a_color;
    v_texcoord = u_texture_transform != 0 ? (u_texture_matrix * vec4(a_texcoord, 1.0, 0.0)).xy
                                          : a_texcoord;
}
)";

// Texture stage 0: op(arg1, arg2) for colour and for alpha. Ops: 1 DISABLE, 2 SELECTARG1,
// 3 SELECTARG2, anything else MODULATE. Arguments: 2 TEXTURE, else the diffuse colour.
const char* const kFragmentSource = R"(#version 330 core
in vec4 v_color;
in vec2 v_texcoord;
uniform sampler2D u_sampler;
uniform int u_has_texture;
uniform ivec4 u_color_stage;
uniform ivec4 u_alpha_stage;
out vec4 o_color;
// Without branches (a software rasteriser runs every branch for every pixel): each argument
// blends diffuse and texel by whether it selects the texture, and the op picks one of the
// four results by weights that are 0 or 1.
vec4 Combine(ivec4 stage, vec4 texel) {
    vec4 a1 = mix(v_color, texel, float((stage.y & 15) == 2));
    vec4 a2 = mix(v_color, texel, float((stage.z & 15) == 2));
    float disable = float(stage.x == 1);
    float select1 = float(stage.x == 2);
    float select2 = float(stage.x == 3);
    float modulate = 1.0 - disable - select1 - select2;
    return disable * v_color + select1 * a1 + select2 * a2 + modulate * (a1 * a2);
}
void main() {
    vec4 texel = mix(vec4(1.0), texture(u_sampler, v_texcoord), float(u_has_texture != 0));
    o_color = vec4(Combine(u_color_stage, texel).rgb, Combine(u_alpha_stage, texel).a);
}
)";

// The state the engine draws with nearly always: texture times diffuse colour, for colour and
// for alpha. A software rasteriser pays for every instruction per pixel, so it gets its own.
const char* const kModulateFragmentSource = R"(#version 330 core
in vec4 v_color;
in vec2 v_texcoord;
uniform sampler2D u_sampler;
out vec4 o_color;
void main() {
    o_color = texture(u_sampler, v_texcoord) * v_color;
}
)";

GLuint Compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "Direct3D stand-in: shader compilation failed: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

bool ShaderProgram::Build(bool modulateOnly) {
    GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexSource);
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, modulateOnly ? kModulateFragmentSource : kFragmentSource);
    if (vertex == 0 || fragment == 0) {
        if (vertex != 0) glDeleteShader(vertex);
        if (fragment != 0) glDeleteShader(fragment);
        return false;
    }
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        std::fprintf(stderr, "Direct3D stand-in: shader link failed: %s\n", log);
        Destroy();
        return false;
    }
    world = glGetUniformLocation(program, "u_world");
    view_projection = glGetUniformLocation(program, "u_view_projection");
    texture_matrix = glGetUniformLocation(program, "u_texture_matrix");
    texture_transform = glGetUniformLocation(program, "u_texture_transform");
    clip_planes = glGetUniformLocation(program, "u_clip_planes");
    clip_mask = glGetUniformLocation(program, "u_clip_mask");
    pixel_offset = glGetUniformLocation(program, "u_pixel_offset");
    has_texture = glGetUniformLocation(program, "u_has_texture");
    color_stage = glGetUniformLocation(program, "u_color_stage");
    alpha_stage = glGetUniformLocation(program, "u_alpha_stage");
    sampler = glGetUniformLocation(program, "u_sampler");
    return true;
}

void ShaderProgram::Destroy() {
    if (program != 0) glDeleteProgram(program);
    program = 0;
}

}  // namespace d3d9impl
