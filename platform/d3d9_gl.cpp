#include "platform/d3d9_gl.h"

#include <SDL.h>

namespace d3d9gl {

#define D3D9_GL_DEFINE(type, name) type name = nullptr;
D3D9_GL_FUNCTIONS(D3D9_GL_DEFINE)
#undef D3D9_GL_DEFINE

bool LoadFunctions() {
    bool complete = true;
#define D3D9_GL_LOAD(type, name)                                               \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));               \
    if (name == nullptr) complete = false;
    D3D9_GL_FUNCTIONS(D3D9_GL_LOAD)
#undef D3D9_GL_LOAD
    return complete;
}

}  // namespace d3d9gl
