// The OpenGL 3.3 core functions the Direct3D stand-in calls, loaded through
// SDL_GL_GetProcAddress once a context exists (inside the platform layer only).
//
// Each function is called through a small entry object. While error checking is on (always in
// builds without NDEBUG, and wherever a test program turns it on) every call is followed by
// glGetError, and the first error is kept with the name of the call that raised it, for the
// test that caused it to fail on. A call whose error is an expected answer (an allocation that
// may fail) goes through Unchecked and reads glGetError itself.
#pragma once

#include <GL/glcorearb.h>

#include <type_traits>

#define D3D9_GL_FUNCTIONS(X)                                                        \
    X(PFNGLGETSTRINGPROC, glGetString)                                              \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                          \
    X(PFNGLENABLEPROC, glEnable)                                                    \
    X(PFNGLDISABLEPROC, glDisable)                                                  \
    X(PFNGLVIEWPORTPROC, glViewport)                                                \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                            \
    X(PFNGLCLEARPROC, glClear)                                                      \
    X(PFNGLCOLORMASKPROC, glColorMask)                                              \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                              \
    X(PFNGLCULLFACEPROC, glCullFace)                                                \
    X(PFNGLFRONTFACEPROC, glFrontFace)                                              \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                          \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                          \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                    \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                          \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                      \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                            \
    X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                                      \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                      \
    X(PFNGLGETTEXIMAGEPROC, glGetTexImage)                                          \
    X(PFNGLGENSAMPLERSPROC, glGenSamplers)                                          \
    X(PFNGLDELETESAMPLERSPROC, glDeleteSamplers)                                    \
    X(PFNGLBINDSAMPLERPROC, glBindSampler)                                          \
    X(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri)                              \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                  \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                            \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                  \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                        \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                    \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                  \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                            \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                            \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                      \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                            \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                            \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                      \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                  \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                            \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                  \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                  \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                          \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                        \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                        \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                      \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                          \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                        \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                      \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                        \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                          \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                        \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                              \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                      \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                            \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                            \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                              \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                              \
    X(PFNGLUNIFORM4IPROC, glUniform4i)                                              \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                            \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                            \
    X(PFNGLFENCESYNCPROC, glFenceSync)                                              \
    X(PFNGLCLIENTWAITSYNCPROC, glClientWaitSync)                                    \
    X(PFNGLDELETESYNCPROC, glDeleteSync)

// Functions the stand-in does without when the driver lacks them (null entries then).
#define D3D9_GL_OPTIONAL_FUNCTIONS(X) X(PFNGLCLIPCONTROLPROC, glClipControl)

namespace d3d9gl {

// Read directly, never checked: it is the check.
extern PFNGLGETERRORPROC glGetError;

// Whether calls are followed by glGetError.
extern bool check_errors;
// Reads every pending error after the named call; keeps the first one seen.
void CheckAfter(const char* call);

template <typename Function>
struct Entry;

template <typename Result, typename... Args>
struct Entry<Result (*)(Args...)> {
    Result (*function)(Args...) = nullptr;
    const char* name;

    Result operator()(Args... args) const {
        if constexpr (std::is_void_v<Result>) {
            function(args...);
            if (check_errors) CheckAfter(name);
        } else {
            Result result = function(args...);
            if (check_errors) CheckAfter(name);
            return result;
        }
    }
    Result Unchecked(Args... args) const { return function(args...); }
};

#define D3D9_GL_DECLARE(type, name) extern Entry<type> name;
D3D9_GL_FUNCTIONS(D3D9_GL_DECLARE)
D3D9_GL_OPTIONAL_FUNCTIONS(D3D9_GL_DECLARE)
#undef D3D9_GL_DECLARE

// Loads every function of both lists with the current context; false when one of the first
// list is missing.
bool LoadFunctions();
// The upper-left clip origin (OpenGL 4.5 or ARB_clip_control) is there.
bool HasClipControl();

// The first error kept since the last call, with its call's name; false when there was none.
bool TakeFirstError(const char** call, GLenum* error);

}  // namespace d3d9gl
