/*
 * Defines the callable OpenGL entries, fills them from the current context and holds one error
 * record for them all. LoadFunctions must run before an entry is called, since each starts with a
 * null pointer. With checking on, an entry passes its name to CheckAfter, and TakeFirstError later
 * hands out the record and empties it.
 */
#include "platform/d3d9_gl.h"

#include <SDL.h>

namespace d3d9gl {

PFNGLGETERRORPROC glGetError = nullptr;

#if defined(NDEBUG)
bool check_errors = false;
#else
bool check_errors = true;
#endif

#define D3D9_GL_DEFINE(type, name) Entry<type> name{nullptr, #name};
D3D9_GL_FUNCTIONS(D3D9_GL_DEFINE)
D3D9_GL_OPTIONAL_FUNCTIONS(D3D9_GL_DEFINE)
#undef D3D9_GL_DEFINE

namespace {

// Null means no error is held. Only the pointer is kept, so the name must outlive it, as the #name
// literals do.
const char* first_call = nullptr;
GLenum first_error = GL_NO_ERROR;

}  // namespace

void CheckAfter(const char* call) {
    // Several error flags may be set at once; each read clears one.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        // Later errors are still read, to clear their flags, but dropped until TakeFirstError
        // empties the record.
        if (first_call == nullptr) {
            first_call = call;
            first_error = error;
        }
    }
}

bool TakeFirstError(const char** call, GLenum* error) {
    if (first_call == nullptr) return false;
    *call = first_call;
    *error = first_error;
    first_call = nullptr;
    first_error = GL_NO_ERROR;
    return true;
}

bool LoadFunctions() {
    glGetError = reinterpret_cast<PFNGLGETERRORPROC>(SDL_GL_GetProcAddress("glGetError"));
    bool complete = glGetError != nullptr;
#define D3D9_GL_LOAD(type, name)                                               \
    name.function = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));      \
    if (name.function == nullptr) complete = false;
    D3D9_GL_FUNCTIONS(D3D9_GL_LOAD)
#undef D3D9_GL_LOAD
#define D3D9_GL_LOAD_OPTIONAL(type, name) name.function = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));
    D3D9_GL_OPTIONAL_FUNCTIONS(D3D9_GL_LOAD_OPTIONAL)
#undef D3D9_GL_LOAD_OPTIONAL
    // A driver may hand out an entry point it does not support: the version or the extension
    // must say so too.
    if (glClipControl.function != nullptr && !SDL_GL_ExtensionSupported("GL_ARB_clip_control")) {
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        // 4.5 and 5.0 keep the pointer; 4.4 and 3.3 lose it, so HasClipControl needs only a null
        // test.
        if (major < 4 || (major == 4 && minor < 5)) glClipControl.function = nullptr;
    }
    return complete;
}

bool HasClipControl() { return glClipControl.function != nullptr; }

}  // namespace d3d9gl
