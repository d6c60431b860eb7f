// The Direct3D object and the device: presentation, loss and reset, states and the draw path.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/d3d9_internal.h"
#include "platform/d3d9_test_hooks.h"
#include "platform/sdl_bridge.h"

using namespace d3d9gl;

namespace d3d9impl {

namespace {

// Vertices the stream buffer holds before it is renewed; a multiple of the vertex size, so
// every draw starts on a whole vertex.
constexpr GLsizeiptr kStreamVertices = 65536;

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Rows of a times columns of b. With Direct3D's row vectors this product applies a first and b
// second, so the order of the arguments matters: ApplyState passes the view and then the
// projection.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

// A factor that is not listed becomes GL_ONE. D3DBLEND_ONE takes that path too.
GLenum BlendFactor(DWORD factor) {
    switch (factor) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        default: return GL_ONE;
    }
}

// OpenGL primitive and vertex count of a Direct3D primitive range; false for an unknown type.
bool PrimitiveShape(D3DPRIMITIVETYPE type, UINT primitives, GLenum* mode, std::uint64_t* vertices) {
    // Widened before multiplying so that DrawPrimitive's bounds check sees the true count. In 32
    // bits, 1431655766 triangles would wrap to 2 vertices and pass.
    const std::uint64_t n = primitives;
    switch (type) {
        case D3DPT_POINTLIST: *mode = GL_POINTS; *vertices = n; return true;
        case D3DPT_LINELIST: *mode = GL_LINES; *vertices = 2 * n; return true;
        // Strips share vertices, so zero primitives still report one vertex here and two for a
        // triangle strip. A caller must therefore test the primitive count, not the vertex count,
        // to find an empty draw.
        case D3DPT_LINESTRIP: *mode = GL_LINE_STRIP; *vertices = n + 1; return true;
        case D3DPT_TRIANGLELIST: *mode = GL_TRIANGLES; *vertices = 3 * n; return true;
        case D3DPT_TRIANGLESTRIP: *mode = GL_TRIANGLE_STRIP; *vertices = n + 2; return true;
    }
    return false;
}

bool IsColorFormat(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

}  // namespace

// Direct3D's own starting values, used both by Initialise and by a successful Reset. After a reset
// the caller therefore has to set its states, transforms, texture, vertex buffer and vertex format
// again before drawing.
DeviceState DeviceState::Defaults() {
    DeviceState s{};
    s.lighting = TRUE;
    s.cull_mode = D3DCULL_CCW;
    s.alpha_blend = FALSE;
    s.separate_alpha_blend = FALSE;
    s.src_blend = D3DBLEND_ONE;
    s.dest_blend = D3DBLEND_ZERO;
    s.src_blend_alpha = D3DBLEND_ONE;
    s.dest_blend_alpha = D3DBLEND_ZERO;
    s.clip_plane_enable = 0;
    s.color_op = D3DTOP_MODULATE;
    s.color_arg1 = D3DTA_TEXTURE;
    s.color_arg2 = D3DTA_CURRENT;
    s.alpha_op = D3DTOP_SELECTARG1;
    s.alpha_arg1 = D3DTA_TEXTURE;
    s.alpha_arg2 = D3DTA_CURRENT;
    s.texture_transform_flags = D3DTTFF_DISABLE;
    s.mag_filter = D3DTEXF_POINT;
    s.min_filter = D3DTEXF_POINT;
    s.mip_filter = D3DTEXF_NONE;
    s.world = s.view = s.projection = s.texture0 = Identity();
    return s;
}

// ---- Direct3D object -------------------------------------------------------------------------

ULONG Direct3D::AddRef() { return ++refs_; }

// The count is copied to a local because the object, and refs_ with it, is gone after the delete.
ULONG Direct3D::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Each device holds a reference to this object, so this runs after the last device has destroyed
// its context. SDL counts subsystem initialisations; the quit here balances the one made in
// Direct3DCreate9.
Direct3D::~Direct3D() {
    // SDL frees every cursor when its video subsystem ends; the cursor functions let go of theirs
    // first, while they are still valid.
    ReleaseSdlCursors();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (adapter != D3DADAPTER_DEFAULT || mode == nullptr) return D3DERR_INVALIDCALL;
    SDL_DisplayMode current{};
    // SDL's display 0 serves as the default adapter. The format answered below is fixed and does
    // not follow the desktop's real pixel format, and a refresh rate of 0 means that SDL does not
    // know it.
    if (SDL_GetCurrentDisplayMode(0, &current) != 0) return D3DERR_NOTAVAILABLE;
    mode->Width = static_cast<UINT>(current.w);
    mode->Height = static_cast<UINT>(current.h);
    mode->RefreshRate = static_cast<UINT>(current.refresh_rate);
    mode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus_window, DWORD,
                               D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
    if (device != nullptr) *device = nullptr;
    if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL || parameters == nullptr ||
        device == nullptr)
        return D3DERR_INVALIDCALL;
    // The window named in the parameters wins; the focus window is used when none is named. Either
    // one must belong to an SDL window, or the call fails before a device is made.
    HWND window = parameters->hDeviceWindow != nullptr ? parameters->hDeviceWindow : focus_window;
    SDL_Window* sdl_window = SdlWindowFromHwnd(window);
    if (sdl_window == nullptr) return D3DERR_INVALIDCALL;
    return Device::Create(this, sdl_window, parameters, device);
}

// ---- Device: life ----------------------------------------------------------------------------

Device::Device(Direct3D* direct3d, SDL_Window* window)
    : direct3d_(direct3d), window_(window), window_id_(SDL_GetWindowID(window)),
      back_buffer_(this, nullptr) {
    // Keeps the Direct3D object, and with it SDL's video subsystem, alive until the last line of
    // the destructor.
    direct3d_->AddRef();
}

// The window must have been created with SDL_WINDOW_OPENGL. A failure in Initialise is undone by
// releasing the half-built device, so the destructor has to cope with any step not having run: it
// tests the context for null and the object names for 0.
HRESULT Device::Create(Direct3D* direct3d, SDL_Window* window, D3DPRESENT_PARAMETERS* parameters,
                       IDirect3DDevice9** result) {
    if (result != nullptr) *result = nullptr;
    if (direct3d == nullptr || window == nullptr || parameters == nullptr || result == nullptr ||
        (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0)
        return D3DERR_INVALIDCALL;
    auto* device = new Device(direct3d, window);
    const HRESULT hr = device->Initialise(parameters);
    if (FAILED(hr)) {
        device->Release();
        return hr;
    }
    *result = device;
    return D3D_OK;
}

// The order matters throughout. SDL reads the version and profile attributes when it creates the
// context, OpenGL functions can be loaded once that context is current, and the shaders need those
// functions. ApplyPresentation comes last because it checks sizes against max_texture_size_ and
// may allocate the back buffer.
HRESULT Device::Initialise(D3DPRESENT_PARAMETERS* parameters) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr || !MakeCurrent()) return D3DERR_NOTAVAILABLE;
    if (!LoadFunctions() || !shader_.Build() || !modulate_shader_.Build(true)) return D3DERR_NOTAVAILABLE;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size_);

    // A core profile cannot draw without a vertex array object. The attribute pointers below are
    // recorded in it together with the buffer bound at that moment, so both are bound first. The
    // draw path does not bind them again and relies on their staying bound.
    glGenVertexArrays(1, &vertex_array_);
    glBindVertexArray(vertex_array_);
    glGenBuffers(1, &stream_buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, stream_buffer_);
    // A size in bytes. The null data pointer below reserves the storage without filling it; the
    // draws upload their vertices piece by piece.
    stream_capacity_ = kStreamVertices * kVertexSize;
    glBufferData(GL_ARRAY_BUFFER, stream_capacity_, nullptr, GL_STREAM_DRAW);
    // The colour is a D3DCOLOR: bytes B, G, R, A, which the BGRA size hands over as RGBA.
    glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, kVertexSize, nullptr);
    // The offsets follow the vertex layout: three position floats fill bytes 0 to 11, the colour
    // bytes 12 to 15, and the texture coordinates start at byte 16, where UseAddressingFor reads
    // them as well. GL_TRUE scales colour bytes from 0..255 to 0..1.
    glVertexAttribPointer(kColorAttribute, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, kVertexSize,
                          reinterpret_cast<const void*>(12));
    glVertexAttribPointer(kTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, kVertexSize,
                          reinterpret_cast<const void*>(16));
    glEnableVertexAttribArray(kPositionAttribute);
    glEnableVertexAttribArray(kColorAttribute);
    glEnableVertexAttribArray(kTexCoordAttribute);

    // A sampler uniform belongs to one program, so each program is made current in turn to be
    // given texture unit 0. The general program is left current, and active_shader_ must name the
    // program in use because ApplyState sends uniforms through it.
    glUseProgram(modulate_shader_.program);
    glUniform1i(modulate_shader_.sampler, 0);
    glUseProgram(shader_.program);
    glUniform1i(shader_.sampler, 0);
    active_shader_ = &shader_;
    glActiveTexture(GL_TEXTURE0);
    glGenSamplers(1, &sampler_);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Mirrors the sampler object's wrap mode so that UseAddressingFor can skip needless changes.
    // The flag and the two wrap parameters must change together.
    sampler_repeats_ = true;
    glBindSampler(0, sampler_);
    glFrontFace(GL_CCW);
    // Clip distances stay enabled, and the plane enable bits reach the shader as its clip_mask
    // uniform. A vertex shader used here must write every one of these distances, because an
    // enabled distance left unwritten is undefined.
    for (GLenum i = 0; i < D3D9_MAX_USER_CLIP_PLANES; ++i) glEnable(GL_CLIP_DISTANCE0 + i);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    state_ = DeviceState::Defaults();
    // Makes the first draw or clear send every state, since OpenGL's starting values are not
    // Direct3D's.
    dirty_ = kDirtyAll;
    return ApplyPresentation(parameters);
}

Device::~Device() {
    batch_.clear();  // nothing drawn now would ever be shown
    // OpenGL names can be deleted only while their context is current. When the window has already
    // gone this block is skipped, and the objects go with the context below.
    if (context_ != nullptr && MakeCurrent()) {
        if (frame_fence_ != nullptr) glDeleteSync(frame_fence_);
        // Freed by hand because members are destroyed after this body has run, when there is no
        // context left to delete their storage in.
        back_buffer_.Free();
        shader_.Destroy();
        modulate_shader_.Destroy();
        if (sampler_ != 0) glDeleteSamplers(1, &sampler_);
        if (stream_buffer_ != 0) glDeleteBuffers(1, &stream_buffer_);
        if (vertex_array_ != 0) glDeleteVertexArrays(1, &vertex_array_);
    }
    // Like Direct3D, a full-screen device gives the display back when it goes.
    if (fullscreen_ && WindowAlive()) SDL_SetWindowFullscreen(window_, 0);
    if (context_ != nullptr) {
        // The context is detached from the thread before it is deleted. A failure is reported and
        // the teardown goes on.
        if (SDL_GL_MakeCurrent(nullptr, nullptr) != 0)
            std::fprintf(stderr, "Direct3D stand-in: the OpenGL context could not be released: %s\n", SDL_GetError());
        SDL_GL_DeleteContext(context_);
    }
    // Must stay last: dropping the final reference ends SDL's video subsystem, which the window
    // and context calls above still need.
    direct3d_->Release();
}

ULONG Device::AddRef() { return ++refs_; }

ULONG Device::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Looks the window up by its id and only compares the pointer, because window_ may dangle once the
// application has destroyed the window. SDL then answers null for the id, and the comparison
// fails.
bool Device::WindowAlive() const { return SDL_GetWindowFromID(window_id_) == window_; }

// Every path that calls OpenGL goes through here first and gives up on false. When the context is
// already current no SDL switch is made, but the window is still checked, since it can vanish
// while its context stays current.
bool Device::MakeCurrent() {
    if (context_ == nullptr) return false;
    if (SDL_GL_GetCurrentContext() == context_) return WindowAlive();
    // Once the window is gone there is nothing to make current: OpenGL must not be called.
    if (!WindowAlive()) return false;
    if (SDL_GL_MakeCurrent(window_, context_) == 0) return true;
    std::fprintf(stderr, "Direct3D stand-in: the OpenGL context could not be made current: %s\n", SDL_GetError());
    return false;
}

// Puts the window in the mode of the parameters and makes the back buffer to match.
HRESULT Device::ApplyPresentation(D3DPRESENT_PARAMETERS* parameters) {
    // Works on a copy, so a failed call leaves the caller's parameters as they were. On success
    // they are written back with the size, format and buffer count that were filled in.
    D3DPRESENT_PARAMETERS p = *parameters;
    if (p.BackBufferCount > 3) return D3DERR_INVALIDCALL;
    if (p.BackBufferFormat != D3DFMT_UNKNOWN && !IsColorFormat(p.BackBufferFormat))
        return D3DERR_INVALIDCALL;
    if (!WindowAlive()) return D3DERR_INVALIDCALL;
    const bool fullscreen = p.Windowed == FALSE;
    if (fullscreen) {
        // Full screen needs an explicit size and format. Only a windowed device may leave them
        // zero or unknown to have them filled in.
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0 || p.BackBufferFormat == D3DFMT_UNKNOWN)
            return D3DERR_INVALIDCALL;
        SDL_DisplayMode wanted{SDL_PIXELFORMAT_RGB888, static_cast<int>(p.BackBufferWidth),
                               static_cast<int>(p.BackBufferHeight),
                               static_cast<int>(p.FullScreen_RefreshRateInHz), nullptr};
        SDL_DisplayMode closest{};
        // SDL answers a negative index on an error; display 0 is used then.
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
        // The closest mode may be larger than the one asked for, and null means that every mode is
        // too small. The back buffer keeps the requested size either way, and Present stretches it
        // when the drawable differs.
        if (SDL_GetClosestDisplayMode(display, &wanted, &closest) == nullptr) return D3DERR_INVALIDCALL;
        SDL_SetWindowDisplayMode(window_, &closest);
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN);
    } else {
        if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) SDL_SetWindowFullscreen(window_, 0);
        int width = 0, height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        // Only the missing values come from the window: a width of 800 and a height of 0 in a 640
        // by 480 window give 800 by 480. The lower limit of 1 keeps a collapsed window from asking
        // for an empty buffer.
        if (p.BackBufferWidth == 0) p.BackBufferWidth = static_cast<UINT>(std::max(width, 1));
        if (p.BackBufferHeight == 0) p.BackBufferHeight = static_cast<UINT>(std::max(height, 1));
        if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;
    // The back buffer may have to live in a texture, so the texture size limit holds even when it
    // would fit the window directly.
    if (p.BackBufferWidth > static_cast<UINT>(max_texture_size_) ||
        p.BackBufferHeight > static_cast<UINT>(max_texture_size_))
        return D3DERR_INVALIDCALL;

    const D3DSURFACE_DESC desc{p.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET,
                               D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0,
                               p.BackBufferWidth, p.BackBufferHeight};
    // Comes after the window has changed mode, because the choice between the window's framebuffer
    // and off-screen storage depends on the drawable size at this moment.
    if (!PlaceBackBuffer(desc)) return D3DERR_OUTOFVIDEOMEMORY;
    // The retrace wait is asked for; whether the driver grants it is kept for the frame pacing.
    const bool wait = p.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE;
    const int set = SDL_GL_SetSwapInterval(wait ? 1 : 0);
    // All three must hold: a wait was asked for, SDL accepted the interval, and the interval read
    // back is not 0. A driver may accept the call and still not wait.
    waits_for_retrace_ = wait && set == 0 && SDL_GL_GetSwapInterval() != 0;
    fullscreen_ = fullscreen;
    presentation_ = p;
    *parameters = p;
    // Direct3D binds the back buffer as render target after creation and after a reset, so a
    // texture target chosen earlier is dropped here.
    target_ = &back_buffer_;
    dirty_ |= kDirtyTarget;
    return D3D_OK;
}

// Chooses where drawing to the back buffer goes: straight into the window when the drawable has
// exactly its size, else into a texture that Present stretches. A 640 by 480 buffer in a 640 by
// 480 drawable goes straight to the window; once the window grows to 800 by 600 it moves
// off-screen. Storage that already matches is kept, and false means that the off-screen allocation
// failed.
bool Device::PlaceBackBuffer(const D3DSURFACE_DESC& wanted) {
    const D3DSURFACE_DESC desc = wanted;  // the back buffer's own description may be passed
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    // Without the upper-left clip origin the window could only be drawn mirrored, with pixel
    // centres on edges falling to the other side: the back buffer then stays off-screen.
    if (HasClipControl() && desc.Width == static_cast<UINT>(width) && desc.Height == static_cast<UINT>(height)) {
        const D3DSURFACE_DESC& old = back_buffer_.desc();
        // UseWindow is skipped when nothing differs, because Present comes through here after
        // every frame.
        if (!back_buffer_.InWindow() || old.Width != desc.Width || old.Height != desc.Height ||
            old.Format != desc.Format)
            back_buffer_.UseWindow(desc);
        return true;
    }
    const D3DSURFACE_DESC& old = back_buffer_.desc();
    if (back_buffer_.texture() != 0 && old.Width == desc.Width && old.Height == desc.Height &&
        old.Format == desc.Format)
        return true;
    return back_buffer_.Allocate(desc, nullptr);
}

// ---- Device: presentation and loss -------------------------------------------------------

bool Device::WindowAway() const {
    // Set by ForceLoss to imitate a minimised window. Otherwise only a full-screen device counts
    // as away; a minimised windowed device keeps working.
    if (forced_away_) return true;
    return fullscreen_ && WindowAlive() && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
}

// Loss is sticky: once lost_ is set, only a successful Reset clears it, even if the window comes
// back by itself. Besides the window being away, a mismatch between the window's real full-screen
// state and the device's own also counts, as when something else switched the window's mode.
void Device::CheckLoss() {
    if (lost_) return;
    const bool window_fullscreen =
        WindowAlive() && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    if (WindowAway() || window_fullscreen != fullscreen_) lost_ = true;
}

// With window_away true the device reports D3DERR_DEVICELOST and Reset refuses. Calling it again
// with false moves on to D3DERR_DEVICENOTRESET, from where Reset can succeed.
void Device::ForceLoss(bool window_away) {
    lost_ = true;
    forced_away_ = window_away;
}

// Leads the caller through recovery in two steps: D3DERR_DEVICELOST means wait, since the window
// is still away, and D3DERR_DEVICENOTRESET means that Reset may be called now.
HRESULT Device::TestCooperativeLevel() {
    CheckLoss();
    if (!lost_) return D3D_OK;
    return WindowAway() ? D3DERR_DEVICELOST : D3DERR_DEVICENOTRESET;
}

HRESULT Device::Present(const RECT* source, const RECT* dest, HWND override_window,
                        const void* dirty_region) {
    // Presenting part of the buffer, or into another window, is refused rather than approximated.
    if (source != nullptr || dest != nullptr || override_window != nullptr || dirty_region != nullptr)
        return D3DERR_INVALIDCALL;
    if (!WindowAlive()) return D3DERR_INVALIDCALL;
    CheckLoss();
    if (lost_) return D3DERR_DEVICELOST;
    // Gathered draws have not reached the back buffer yet. They must get there before the blit and
    // the swap, or they would appear one frame late.
    FlushBatch();
    // Without its context nothing can be shown; the frame is skipped as on a lost device.
    if (!MakeCurrent()) return D3DERR_DEVICELOST;
    // Waits for the frame presented before this one, so at most one finished frame is still queued
    // when the next is handed over.
    WaitForFrameInFlight();
    if (!back_buffer_.InWindow()) {
        // Off-screen (another size than the window's, or no upper-left clip origin): stretched
        // into the window. It is stored top row first; the window's framebuffer wants the bottom
        // row first.
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window_, &width, &height);
        const GLint source_width = static_cast<GLint>(back_buffer_.desc().Width);
        const GLint source_height = static_cast<GLint>(back_buffer_.desc().Height);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, back_buffer_.Framebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The destination rows run from height to 0, which turns the picture over: source row 0,
        // the top, lands on the window's highest row. Nearest filtering keeps pixels exact at
        // equal sizes, and linear filtering is used when the picture is stretched.
        glBlitFramebuffer(0, 0, source_width, source_height, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                          source_width == width && source_height == height ? GL_NEAREST : GL_LINEAR);
    }
    SDL_GL_SwapWindow(window_);
    // Placed after the swap, this fence is signalled when the GPU has finished the frame's
    // commands. The next Present waits on it.
    frame_fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The blit may have changed the framebuffer binding and the colour mask, and the call below
    // may move the back buffer to other storage. The next draw therefore has to set up its target
    // again, even if the target itself is unchanged.
    dirty_ |= kDirtyTarget;
    // The window may have changed size since the last frame: the next one is drawn where it fits.
    // A failed move leaves the back buffer where it was.
    PlaceBackBuffer(back_buffer_.desc());
    return D3D_OK;
}

// Without this wait a frame loop faster than the drawing would queue frames without bound.
void Device::WaitForFrameInFlight() {
    // No fence is pending before the first Present or just after a Reset. The flush flag in the
    // wait below makes sure that the fence has been sent to the GPU; without it the wait could run
    // to its time limit.
    if (frame_fence_ == nullptr) return;
    // A frame takes milliseconds; a second means the driver is stuck, and the loop goes on.
    glClientWaitSync(frame_fence_, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000u);
    glDeleteSync(frame_fence_);
    frame_fence_ = nullptr;
}

// The refusals come first, while the presentation is untouched; then the pending batch is drawn
// with the old settings, and then the new presentation is applied. Apart from null parameters,
// each failure leaves lost_ set, and only the end of a successful reset clears it.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* parameters) {
    if (parameters == nullptr) return D3DERR_INVALIDCALL;
    if (WindowAway()) {
        lost_ = true;
        return D3DERR_DEVICELOST;
    }
    // As Direct3D: every default-pool object must be gone, and a failed reset leaves the device lost.
    if (default_pool_objects_ > 0) {
        lost_ = true;
        return D3DERR_INVALIDCALL;
    }
    FlushBatch();
    if (!MakeCurrent()) {
        lost_ = true;
        return D3DERR_DEVICELOST;
    }
    // The old frame needs no wait, so its fence is dropped. Otherwise the first Present after the
    // reset would wait on a frame from before it.
    if (frame_fence_ != nullptr) {
        glDeleteSync(frame_fence_);
        frame_fence_ = nullptr;
    }
    const HRESULT hr = ApplyPresentation(parameters);
    if (FAILED(hr)) {
        lost_ = true;
        return hr;
    }
    // Reached only on success: a failed reset keeps the old states. An open scene is forgotten as
    // well, so the caller starts again with BeginScene.
    state_ = DeviceState::Defaults();
    dirty_ = kDirtyAll;
    in_scene_ = false;
    lost_ = false;
    forced_away_ = false;
    return D3D_OK;
}

// ---- Device: scenes and clearing ----------------------------------------------------------

HRESULT Device::BeginScene() {
    // The flag enforces pairing alone: a second BeginScene or a lone EndScene fails. The draw
    // calls below do not test it.
    if (in_scene_) return D3DERR_INVALIDCALL;
    in_scene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!in_scene_) return D3DERR_INVALIDCALL;
    in_scene_ = false;
    return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float, DWORD) {
    // Only the whole target can be cleared. A call without D3DCLEAR_TARGET succeeds and does
    // nothing, and the depth and stencil values are ignored.
    if (count != 0 || rects != nullptr) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_TARGET) == 0) return D3D_OK;
    // Draws made before the clear must reach the target first. Left in the batch, they would be
    // drawn on top of the cleared picture.
    FlushBatch();
    if (!MakeCurrent()) return D3DERR_INVALIDCALL;
    ApplyState();
    // A target without alpha is cleared with all four channels written and alpha 1: under a
    // colour mask the driver would clear by drawing a quad over the whole target.
    const bool opaque = target_->desc().Format == D3DFMT_X8R8G8B8;
    if (opaque) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Takes the channels out of a 0xAARRGGBB colour and scales them to 0..1: 0xFFFF8000 gives red
    // 1, green 128 / 255 or about 0.502, and blue 0.
    glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(color & 0xFF) / 255.0f,
                 opaque ? 1.0f : static_cast<float>((color >> 24) & 0xFF) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Puts back the mask that ApplyState set for a target without alpha. The dirty bits are
    // already clear, so no later draw would restore it.
    if (opaque) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    if (target_->owner() != nullptr) target_->owner()->MarkDrawnInto();
    return D3D_OK;
}

// ---- Device: states ----------------------------------------------------------------------

namespace {

// An equal value leaves the dirty bits alone. That matters for speed: StreamAndDraw ends the batch
// whenever a bit is set, so setting the same state again before every draw must not count as a
// change.
void Store(DWORD* field, DWORD value, std::uint32_t bit, std::uint32_t* dirty) {
    if (*field == value) return;
    *field = value;
    *dirty |= bit;
}

}  // namespace

// The setters record values and dirty bits and make no OpenGL call. Draws already in the batch
// depend on this: OpenGL still holds the state they were made with until the next draw flushes
// them and then calls ApplyState. A new state that affects drawing needs a field, a dirty bit and
// a matching block there.
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    switch (state) {
        // Stored without a dirty bit, because ApplyState sends nothing for lighting. Changing it
        // therefore does not split a batch.
        case D3DRS_LIGHTING: state_.lighting = value; break;
        case D3DRS_CULLMODE: Store(&state_.cull_mode, value, kDirtyCull, &dirty_); break;
        case D3DRS_ALPHABLENDENABLE: Store(&state_.alpha_blend, value, kDirtyBlend, &dirty_); break;
        case D3DRS_SEPARATEALPHABLENDENABLE:
            Store(&state_.separate_alpha_blend, value, kDirtyBlend, &dirty_);
            break;
        case D3DRS_SRCBLEND: Store(&state_.src_blend, value, kDirtyBlend, &dirty_); break;
        case D3DRS_DESTBLEND: Store(&state_.dest_blend, value, kDirtyBlend, &dirty_); break;
        case D3DRS_SRCBLENDALPHA: Store(&state_.src_blend_alpha, value, kDirtyBlend, &dirty_); break;
        case D3DRS_DESTBLENDALPHA: Store(&state_.dest_blend_alpha, value, kDirtyBlend, &dirty_); break;
        case D3DRS_CLIPPLANEENABLE:
            Store(&state_.clip_plane_enable, value, kDirtyClipEnable, &dirty_);
            break;
        default: break;  // accepted and ignored, as the header says
    }
    return D3D_OK;
}

// Only stage 0 exists. Unlike render states, a type that is not listed is an error here rather
// than being ignored.
HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage != 0) return D3DERR_INVALIDCALL;
    switch (type) {
        case D3DTSS_COLOROP: Store(&state_.color_op, value, kDirtyStage, &dirty_); break;
        case D3DTSS_COLORARG1: Store(&state_.color_arg1, value, kDirtyStage, &dirty_); break;
        case D3DTSS_COLORARG2: Store(&state_.color_arg2, value, kDirtyStage, &dirty_); break;
        case D3DTSS_ALPHAOP: Store(&state_.alpha_op, value, kDirtyStage, &dirty_); break;
        case D3DTSS_ALPHAARG1: Store(&state_.alpha_arg1, value, kDirtyStage, &dirty_); break;
        case D3DTSS_ALPHAARG2: Store(&state_.alpha_arg2, value, kDirtyStage, &dirty_); break;
        case D3DTSS_TEXTURETRANSFORMFLAGS:
            Store(&state_.texture_transform_flags, value, kDirtyTextureMatrix, &dirty_);
            break;
        default: return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (sampler != 0) return D3DERR_INVALIDCALL;
    switch (type) {
        case D3DSAMP_MAGFILTER: Store(&state_.mag_filter, value, kDirtySampler, &dirty_); break;
        case D3DSAMP_MINFILTER: Store(&state_.min_filter, value, kDirtySampler, &dirty_); break;
        // Kept as a value only. CreateTexture refuses more than one level and ApplyState does not
        // read this field, so no dirty bit is needed.
        case D3DSAMP_MIPFILTER: state_.mip_filter = value; break;
        default: return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE which, const D3DMATRIX* matrix) {
    if (matrix == nullptr) return D3DERR_INVALIDCALL;
    D3DMATRIX* field = nullptr;
    std::uint32_t bit = 0;
    switch (which) {
        case D3DTS_WORLD: field = &state_.world; bit = kDirtyWorld; break;
        case D3DTS_VIEW: field = &state_.view; bit = kDirtyViewProjection; break;
        case D3DTS_PROJECTION: field = &state_.projection; bit = kDirtyViewProjection; break;
        case D3DTS_TEXTURE0: field = &state_.texture0; bit = kDirtyTextureMatrix; break;
        default: return D3DERR_INVALIDCALL;
    }
    // Compares bytes, not numbers, so 0.0 and -0.0 count as different, which costs no more than
    // one extra upload. View and projection share a dirty bit because they are sent as one
    // product.
    if (std::memcmp(field, matrix, sizeof(D3DMATRIX)) != 0) {
        *field = *matrix;
        dirty_ |= bit;
    }
    return D3D_OK;
}

HRESULT Device::SetClipPlane(DWORD index, const float* plane) {
    if (index >= D3D9_MAX_USER_CLIP_PLANES || plane == nullptr) return D3DERR_INVALIDCALL;
    // The plane is stored whether or not it is enabled; D3DRS_CLIPPLANEENABLE carries the enable
    // bits separately. The caller must supply four floats.
    if (std::memcmp(state_.clip_planes[index], plane, 4 * sizeof(float)) != 0) {
        std::memcpy(state_.clip_planes[index], plane, 4 * sizeof(float));
        dirty_ |= kDirtyClipPlanes;
    }
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DTexture9* texture) {
    if (stage != 0) return D3DERR_INVALIDCALL;
    Texture* t = texture != nullptr ? FromInterface(texture) : nullptr;
    if (t != state_.texture) {
        // A bare pointer: no reference is taken here. Forget clears it, in this state and in the
        // saved ones, so it must be called before a texture is destroyed.
        state_.texture = t;
        dirty_ |= kDirtyTexture;
    }
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    // The stride must be that of the one vertex layout the attribute pointers describe. A null
    // buffer unbinds the stream, whatever the stride. No dirty bit is set because DrawPrimitive
    // reads the stream afresh on each call.
    if (stream != 0 || (buffer != nullptr && stride != kVertexSize)) return D3DERR_INVALIDCALL;
    state_.stream = static_cast<VertexBuffer*>(buffer);
    state_.stream_offset = offset;
    state_.stream_stride = stride;
    return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
    if (fvf != kVertexFormat) return D3DERR_INVALIDCALL;
    state_.fvf = fvf;
    return D3D_OK;
}

// ---- Device: render targets --------------------------------------------------------------

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    if (index != 0 || surface == nullptr) return D3DERR_INVALIDCALL;
    // The caller receives its own reference and must release it.
    target_->AddRef();
    *surface = target_;
    return D3D_OK;
}

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    if (index != 0 || surface == nullptr) return D3DERR_INVALIDCALL;
    Surface* s = FromInterface(surface);
    // A surface of another device, or one not created as a render target, is refused. As with
    // SetTexture no reference is taken; Forget moves the device back to its back buffer when the
    // target's texture goes.
    if (s->device() != this || (s->desc().Usage & D3DUSAGE_RENDERTARGET) == 0) return D3DERR_INVALIDCALL;
    BindTarget(s);
    return D3D_OK;
}

// The pending batch needs no flush here. OpenGL still has the old framebuffer bound, and the dirty
// bit makes the next draw flush into it before ApplyState binds the new one.
void Device::BindTarget(Surface* surface) {
    if (target_ == surface) return;
    target_ = surface;
    dirty_ |= kDirtyTarget;
}

// The device does not own these states but writes through the pointers in Forget, so each must be
// removed before its memory goes away.
void Device::AddSavedState(DeviceState* state) { saved_states_.push_back(state); }

void Device::RemoveSavedState(DeviceState* state) {
    // The erase takes out every entry for this state, and one that was never added is no error.
    saved_states_.erase(std::remove(saved_states_.begin(), saved_states_.end(), state),
                        saved_states_.end());
}

void Device::Forget(Texture* texture) {
    // Must come first: draws in the batch may still sample this texture or draw into it, so they
    // have to run while it exists.
    FlushBatch();
    if (state_.texture == texture) {
        state_.texture = nullptr;
        dirty_ |= kDirtyTexture;
    }
    for (DeviceState* saved : saved_states_)
        if (saved->texture == texture) saved->texture = nullptr;
    // A texture being drawn into cannot stay bound as the target, so drawing goes back to the back
    // buffer.
    if (target_ == &texture->surface()) BindTarget(&back_buffer_);
}

// Needs no flush, unlike the texture case: vertices are copied out of the buffer when a draw is
// made, so the batch holds nothing that points into it.
void Device::Forget(VertexBuffer* buffer) {
    if (state_.stream == buffer) state_.stream = nullptr;
    for (DeviceState* saved : saved_states_)
        if (saved->stream == buffer) saved->stream = nullptr;
}

// ---- Device: drawing ---------------------------------------------------------------------

void Device::ApplyBlend() {
    if (state_.alpha_blend == FALSE) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    // Without separate alpha blending the alpha channel uses the colour factors, as in Direct3D.
    // The separate factors stay stored and take effect when the state is switched on.
    const bool separate = state_.separate_alpha_blend != FALSE;
    glBlendFuncSeparate(BlendFactor(state_.src_blend), BlendFactor(state_.dest_blend),
                        BlendFactor(separate ? state_.src_blend_alpha : state_.src_blend),
                        BlendFactor(separate ? state_.dest_blend_alpha : state_.dest_blend));
}

namespace {

// Multiplication gives the same result either way round, so both argument orders match. The
// default second argument, D3DTA_CURRENT, does not match, so a device with default stage states
// uses the general program.
bool IsTextureTimesDiffuse(DWORD op, DWORD arg1, DWORD arg2) {
    return op == D3DTOP_MODULATE && ((arg1 == D3DTA_TEXTURE && arg2 == D3DTA_DIFFUSE) ||
                                     (arg1 == D3DTA_DIFFUSE && arg2 == D3DTA_TEXTURE));
}

}  // namespace

// Sends what changed since the last draw; nothing at all when no state changed.
void Device::ApplyState() {
    if (dirty_ == 0) return;
    // Must run before the other blocks: a program switch marks every state dirty, and the blocks
    // below then fill the new program's uniforms. The multiplying program is chosen only when a
    // texture is bound and both colour and alpha are texture times diffuse; every other
    // combination uses the general one.
    if (dirty_ & (kDirtyStage | kDirtyTexture)) {
        // Each program keeps its own uniforms: a switch sends them all again.
        const bool modulate = state_.texture != nullptr &&
                              IsTextureTimesDiffuse(state_.color_op, state_.color_arg1, state_.color_arg2) &&
                              IsTextureTimesDiffuse(state_.alpha_op, state_.alpha_arg1, state_.alpha_arg2);
        ShaderProgram* wanted = modulate ? &modulate_shader_ : &shader_;
        if (wanted != active_shader_) {
            active_shader_ = wanted;
            glUseProgram(wanted->program);
            dirty_ = kDirtyAll;
        }
    }
    if (dirty_ & kDirtyTarget) {
        const GLuint framebuffer = target_->Framebuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        const D3DSURFACE_DESC& desc = target_->desc();
        glViewport(0, 0, static_cast<GLsizei>(desc.Width), static_cast<GLsizei>(desc.Height));
        // An X8R8G8B8 target keeps its alpha at 1, so DESTALPHA reads 1 as in Direct3D.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, desc.Format == D3DFMT_A8R8G8B8 ? GL_TRUE : GL_FALSE);
        // Clip space is 2 units wide, so 1 / Width is half a pixel: on a target 640 wide a pixel
        // spans 2 / 640 and the offset is 1 / 640. Direct3D 9 puts pixel centres on whole
        // coordinates while OpenGL puts them at halves. The offset depends on the target's size,
        // hence its place in this block.
        glUniform2f(active_shader_->pixel_offset, 1.0f / static_cast<float>(desc.Width),
                    1.0f / static_cast<float>(desc.Height));
        // Textures are stored top row first, the window's framebuffer bottom row first. The
        // upper-left clip origin flips y on the way into the window and keeps the winding and the
        // fill rule of y-down drawing, so pixel centres on edges fall as they do in textures.
        if (HasClipControl())
            glClipControl(target_->InWindow() ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    }
    if (dirty_ & kDirtyBlend) ApplyBlend();
    if (dirty_ & kDirtyCull) {
        // The target is stored y down, so Direct3D's clockwise is OpenGL's counter-clockwise.
        if (state_.cull_mode == D3DCULL_CW || state_.cull_mode == D3DCULL_CCW) {
            glEnable(GL_CULL_FACE);
            glCullFace(state_.cull_mode == D3DCULL_CW ? GL_FRONT : GL_BACK);
        } else {
            glDisable(GL_CULL_FACE);
        }
    }
    if (dirty_ & kDirtyClipEnable) glUniform1i(active_shader_->clip_mask, static_cast<GLint>(state_.clip_plane_enable));
    if (dirty_ & kDirtyClipPlanes)
        glUniform4fv(active_shader_->clip_planes, D3D9_MAX_USER_CLIP_PLANES, &state_.clip_planes[0][0]);
    // Sent without transposing. Direct3D stores matrices by rows for row vectors and OpenGL reads
    // them by columns for column vectors, so the two differences cancel out and the shader
    // multiplies matrix by vector.
    if (dirty_ & kDirtyWorld) glUniformMatrix4fv(active_shader_->world, 1, GL_FALSE, &state_.world.m[0][0]);
    if (dirty_ & kDirtyViewProjection) {
        const D3DMATRIX view_projection = Multiply(state_.view, state_.projection);
        glUniformMatrix4fv(active_shader_->view_projection, 1, GL_FALSE, &view_projection.m[0][0]);
    }
    if (dirty_ & kDirtyTextureMatrix) {
        glUniformMatrix4fv(active_shader_->texture_matrix, 1, GL_FALSE, &state_.texture0.m[0][0]);
        // Any value other than D3DTTFF_DISABLE switches the transform on; the value itself is not
        // passed to the shader.
        glUniform1i(active_shader_->texture_transform, state_.texture_transform_flags != D3DTTFF_DISABLE);
    }
    if (dirty_ & kDirtyStage) {
        // The numeric Direct3D operation and argument values are passed on, so the shaders must
        // use the same numbers. The fourth component is padding.
        glUniform4i(active_shader_->color_stage, static_cast<GLint>(state_.color_op),
                    static_cast<GLint>(state_.color_arg1), static_cast<GLint>(state_.color_arg2), 0);
        glUniform4i(active_shader_->alpha_stage, static_cast<GLint>(state_.alpha_op),
                    static_cast<GLint>(state_.alpha_arg1), static_cast<GLint>(state_.alpha_arg2), 0);
    }
    if (dirty_ & kDirtySampler) {
        // Every filter other than linear, D3DTEXF_NONE included, becomes nearest.
        glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER,
                            state_.mag_filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER,
                            state_.min_filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    }
    if (dirty_ & kDirtyTexture) {
        // Texture 0 unbinds the last one, and has_texture tells the shader that there is nothing
        // to sample.
        glBindTexture(GL_TEXTURE_2D, state_.texture != nullptr ? state_.texture->gl_texture() : 0);
        glUniform1i(active_shader_->has_texture, state_.texture != nullptr);
    }
    dirty_ = 0;
}

// Gathers a draw into the batch when it can run with the previous ones (no state changed in
// between, and a list of the same kind), else sends the batch and starts a new one. Line strips
// and other kinds that cannot be joined are drawn at once.
void Device::StreamAndDraw(GLenum mode, const void* vertices, UINT vertex_count) {
    // Comes before the batch test because it may itself flush and change the wrap mode. Without a
    // texture the coordinates have no effect, so the scan is skipped.
    if (state_.texture != nullptr) UseAddressingFor(vertices, vertex_count);
    // Triangle strips are unrolled into separate triangles by AppendToBatch, so strips and
    // triangle lists can share one batch.
    const GLenum joined = mode == GL_TRIANGLE_STRIP ? GL_TRIANGLES : mode;
    const bool joinable = joined == GL_TRIANGLES || joined == GL_POINTS || joined == GL_LINES;
    // Flushing before ApplyState is essential: the gathered vertices belong to the state OpenGL
    // still holds. A draw that cannot be joined flushes as well, which keeps draws in the order
    // they were made.
    if (dirty_ != 0 || !joinable || joined != batch_mode_) {
        FlushBatch();
        ApplyState();
    }
    if (target_->owner() != nullptr) target_->owner()->MarkDrawnInto();
    if (joinable) {
        AppendToBatch(mode, static_cast<const unsigned char*>(vertices), vertex_count);
        // Set after FlushBatch has drawn the previous batch, which needed the old mode.
        batch_mode_ = joined;
        return;
    }
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(vertex_count) * kVertexSize;
    // When the rest of the buffer is too small, new storage is taken and writing starts again at
    // 0. With room for 65536 vertices and 65000 used, a draw of 1000 renews the buffer. A draw
    // larger than the whole buffer raises the capacity for good.
    if (stream_position_ + bytes > stream_capacity_) {
        if (bytes > stream_capacity_) stream_capacity_ = bytes;
        glBufferData(GL_ARRAY_BUFFER, stream_capacity_, nullptr, GL_STREAM_DRAW);
        stream_position_ = 0;
    }
    glBufferSubData(GL_ARRAY_BUFFER, stream_position_, bytes, vertices);
    // The division is exact, because each upload is a whole number of vertices and the position
    // starts at 0.
    glDrawArrays(mode, static_cast<GLint>(stream_position_ / kVertexSize), static_cast<GLsizei>(vertex_count));
    stream_position_ += bytes;
}

void Device::UseAddressingFor(const void* vertices, UINT vertex_count) {
    // Coordinates computed in floats may stray past 0 or 1 by a rounding error.
    constexpr float kSlack = 1.0f / 65536.0f;
    bool repeats = false;
    const unsigned char* bytes = static_cast<const unsigned char*>(vertices);
    for (UINT i = 0; i < vertex_count && !repeats; ++i) {
        float uv[2];
        // Copied out because the vertices arrive as plain bytes with no promise of float
        // alignment. The scan stops at the first coordinate outside the range. With the slack,
        // 1.00001 still counts as inside and 1.0001 as repeating.
        std::memcpy(uv, bytes + static_cast<std::size_t>(i) * kVertexSize + 16, sizeof uv);
        repeats = uv[0] < -kSlack || uv[0] > 1.0f + kSlack || uv[1] < -kSlack || uv[1] > 1.0f + kSlack;
    }
    if (repeats == sampler_repeats_) return;
    // The gathered draws must run with the old wrap mode before the sampler changes. Clamping
    // whenever nothing repeats keeps linear filtering from mixing in texels of the opposite edge.
    FlushBatch();
    const GLint mode = repeats ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, mode);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, mode);
    sampler_repeats_ = repeats;
}

void Device::AppendToBatch(GLenum mode, const unsigned char* vertices, UINT vertex_count) {
    // Lists are already separate primitives and are copied as they are; another list can follow
    // directly.
    if (mode != GL_TRIANGLE_STRIP) {
        batch_.insert(batch_.end(), vertices, vertices + static_cast<std::size_t>(vertex_count) * kVertexSize);
        return;
    }
    // Strip triangle i is (i, i+1, i+2), with the first two swapped on odd i so that every
    // triangle keeps the strip's winding (culling sees the same faces).
    for (UINT i = 0; i + 2 < vertex_count; ++i) {
        // A strip of vertices 0, 1, 2, 3 becomes (0, 1, 2) and (2, 1, 3). A strip of n vertices
        // yields n - 2 triangles, and one with fewer than three yields nothing.
        const UINT order[3] = {(i & 1) ? i + 1 : i, (i & 1) ? i : i + 1, i + 2};
        for (UINT index : order) {
            const unsigned char* vertex = vertices + static_cast<std::size_t>(index) * kVertexSize;
            batch_.insert(batch_.end(), vertex, vertex + kVertexSize);
        }
    }
}

// Draws the gathered vertices with whatever state OpenGL holds, so it must run before that state
// is touched. An empty batch returns before any context call, which lets callers flush without
// checking first.
void Device::FlushBatch() {
    if (batch_.empty()) return;
    if (!MakeCurrent()) {
        // Without a context these vertices can never be drawn. Keeping them would let them turn up
        // in a later frame.
        batch_.clear();
        return;
    }
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(batch_.size());
    if (stream_position_ + bytes > stream_capacity_) {
        // Renew the buffer rather than wait for draws that still read it.
        if (bytes > stream_capacity_) stream_capacity_ = bytes;
        glBufferData(GL_ARRAY_BUFFER, stream_capacity_, nullptr, GL_STREAM_DRAW);
        stream_position_ = 0;
    }
    glBufferSubData(GL_ARRAY_BUFFER, stream_position_, bytes, batch_.data());
    // Starts at the vertex where this upload was placed. Earlier parts of the buffer may still be
    // in use by the GPU and are not overwritten.
    glDrawArrays(batch_mode_, static_cast<GLint>(stream_position_ / kVertexSize),
                 static_cast<GLsizei>(batch_.size() / kVertexSize));
    stream_position_ += bytes;
    batch_.clear();  // keeps its capacity: no allocation once the largest batch was seen
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) {
    GLenum mode = 0;
    std::uint64_t vertex_count = 0;
    if (!PrimitiveShape(type, primitive_count, &mode, &vertex_count)) return D3DERR_INVALIDCALL;
    const VertexBuffer* stream = state_.stream;
    if (stream == nullptr || state_.fvf != kVertexFormat) return D3DERR_INVALIDCALL;
    // Calculated in 64 bits so that a huge start vertex cannot wrap back into the buffer. Two
    // listed triangles from vertex 10 with offset 0 use vertices 10 to 15, so the buffer must hold
    // at least 16.
    const std::uint64_t begin = state_.stream_offset + std::uint64_t{start_vertex} * kVertexSize;
    if (begin + vertex_count * kVertexSize > stream->length()) return D3DERR_INVALIDCALL;
    // Tested after the range check, so an empty draw with an invalid start still fails. It must
    // also return here, since a strip of no primitives has a vertex count above 0.
    if (primitive_count == 0) return D3D_OK;
    if (!MakeCurrent()) return D3DERR_INVALIDCALL;
    // The vertices are copied before this returns, so the caller may refill the buffer at once
    // without disturbing the draw.
    StreamAndDraw(mode, stream->data() + begin, static_cast<UINT>(vertex_count));
    return D3D_OK;
}

// Takes a vertex count instead of a primitive count, so PrimitiveShape is asked only for the mode.
// The memory must hold vertex_count whole vertices. For a list the count must be a whole number of
// primitives, because leftover vertices would join with those of the next draw in the batch.
HRESULT Device::DrawVertices(D3DPRIMITIVETYPE type, const void* vertices, UINT vertex_count) {
    GLenum mode = 0;
    std::uint64_t ignored = 0;
    if (vertices == nullptr || !PrimitiveShape(type, 0, &mode, &ignored)) return D3DERR_INVALIDCALL;
    if (vertex_count == 0) return D3D_OK;
    if (!MakeCurrent()) return D3DERR_INVALIDCALL;
    StreamAndDraw(mode, vertices, vertex_count);
    return D3D_OK;
}

// ---- Device: resources -------------------------------------------------------------------

HRESULT Device::CreateVertexBuffer(UINT length, DWORD, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9** buffer, HANDLE* shared) {
    if (buffer != nullptr) *buffer = nullptr;
    // Only one vertex layout is supported, so the format must be that one or 0 for none stated.
    // The usage parameter is unnamed and has no effect, and shared handles are refused.
    if (buffer == nullptr || shared != nullptr || length == 0 || (fvf != 0 && fvf != kVertexFormat) ||
        (pool != D3DPOOL_MANAGED && pool != D3DPOOL_DEFAULT))
        return D3DERR_INVALIDCALL;
    *buffer = new VertexBuffer(this, length, pool);
    return D3D_OK;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) {
    if (texture != nullptr) *texture = nullptr;
    // Levels 0 and 1 are both accepted, and neither is passed on. Longer mip chains are refused.
    if (texture == nullptr || shared != nullptr || levels > 1) return D3DERR_INVALIDCALL;
    Texture* created = nullptr;
    const HRESULT hr = Texture::Create(this, width, height, usage, format, pool, &created);
    *texture = created;
    return hr;
}

// ---- Device: read-back for tests ---------------------------------------------------------

bool Device::ReadPixels(Surface* surface, std::vector<DWORD>* pixels) {
    if (surface == nullptr || pixels == nullptr || !surface->HasStorage()) return false;
    // Brings the surface up to date: draws still in the batch would be missing from the picture.
    FlushBatch();
    if (!MakeCurrent()) return false;
    const D3DSURFACE_DESC& desc = surface->desc();
    pixels->assign(static_cast<std::size_t>(desc.Width) * desc.Height, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, surface->Framebuffer());
    // This format and type pack each pixel as 0xAARRGGBB in a DWORD, the layout of a D3DCOLOR, so
    // no conversion is needed.
    glReadPixels(0, 0, static_cast<GLsizei>(desc.Width), static_cast<GLsizei>(desc.Height), GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, pixels->data());
    if (surface->InWindow()) {
        // The window's framebuffer holds the bottom row first: rows come back the right way up.
        const auto row = static_cast<std::ptrdiff_t>(desc.Width);
        // Swaps rows in place from the outside in; with an odd height the middle row stays where
        // it is.
        for (std::ptrdiff_t top = 0, bottom = static_cast<std::ptrdiff_t>(desc.Height) - 1; top < bottom;
             ++top, --bottom)
            std::swap_ranges(pixels->begin() + top * row, pixels->begin() + (top + 1) * row,
                             pixels->begin() + bottom * row);
    }
    // The alpha byte of this format carries no meaning, so it is made 0xFF to give comparisons a
    // fixed value.
    if (desc.Format == D3DFMT_X8R8G8B8)
        for (DWORD& pixel : *pixels) pixel |= 0xFF000000u;
    // Reading has changed the framebuffer binding, so the next draw must bind its target again.
    dirty_ |= kDirtyTarget;
    return true;
}

// Reads the window's own framebuffer at its drawable size, which may differ from the back buffer's
// size, and returns the top row first.
bool Device::ReadPresented(std::vector<DWORD>* pixels, int* width, int* height) {
    if (pixels == nullptr || width == nullptr || height == nullptr || !WindowAlive()) return false;
    FlushBatch();
    if (!MakeCurrent()) return false;
    SDL_GL_GetDrawableSize(window_, width, height);
    const std::size_t row = static_cast<std::size_t>(*width);
    std::vector<DWORD> bottom_up(row * static_cast<std::size_t>(*height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(0, 0, *width, *height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bottom_up.data());
    pixels->resize(bottom_up.size());
    // Output row 0 comes from the last row read, because OpenGL delivers the bottom row first.
    for (int y = 0; y < *height; ++y)
        std::copy_n(bottom_up.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(*height - 1 - y)),
                    row, pixels->begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
    dirty_ |= kDirtyTarget;
    return true;
}

bool Device::ReadPresentedPixel(int x, int y, DWORD* argb) {
    if (argb == nullptr || !WindowAlive()) return false;
    FlushBatch();
    if (!MakeCurrent()) return false;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    // The limits are in drawable pixels, not back buffer pixels.
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Turns a row counted from the top into OpenGL's count from the bottom: in a drawable 480
    // high, y 0 reads row 479.
    glReadPixels(x, height - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
    dirty_ |= kDirtyTarget;
    return true;
}

}  // namespace d3d9impl

// ---- Entry points ----------------------------------------------------------------------------

IDirect3D9* Direct3DCreate9(UINT sdk_version) {
    // As in Direct3D, a version mismatch answers null. SDL's video subsystem is started only after
    // this check, and the object's destructor gives it back.
    if (sdk_version != D3D_SDK_VERSION) return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    return new d3d9impl::Direct3D();
}

HRESULT D3D9CreateDeviceOnWindow(IDirect3D9* direct3d, SDL_Window* window,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
    // Goes straight to the device with an SDL window, skipping the window handle lookup in
    // CreateDevice. The cast requires an object made by Direct3DCreate9.
    return d3d9impl::Device::Create(static_cast<d3d9impl::Direct3D*>(direct3d), window, parameters, device);
}

bool D3D9ReadSurfacePixels(IDirect3DSurface9* surface, std::vector<DWORD>* pixels) {
    if (surface == nullptr) return false;
    d3d9impl::Surface* s = d3d9impl::FromInterface(surface);
    // The surface leads to its own device, so the pixels are read in the context that owns them.
    return s->device()->ReadPixels(s, pixels);
}

bool D3D9ReadPresentedPixels(IDirect3DDevice9* device, std::vector<DWORD>* pixels, int* width,
                             int* height) {
    if (device == nullptr) return false;
    return d3d9impl::FromInterface(device)->ReadPresented(pixels, width, height);
}

bool D3D9ReadPresentedPixel(IDirect3DDevice9* device, int x, int y, DWORD* argb) {
    if (device == nullptr) return false;
    return d3d9impl::FromInterface(device)->ReadPresentedPixel(x, y, argb);
}

BOOL D3D9PresentWaitsForRetrace(IDirect3DDevice9* device) {
    return device != nullptr && d3d9impl::FromInterface(device)->WaitsForRetrace() ? TRUE : FALSE;
}

void D3D9ForceDeviceLoss(IDirect3DDevice9* device, bool window_away) {
    if (device != nullptr) d3d9impl::FromInterface(device)->ForceLoss(window_away);
}

void D3D9CheckOpenGLErrors(bool on) { d3d9gl::check_errors = on; }

bool D3D9TakeOpenGLError(std::string* call, unsigned* error) {
    const char* name = nullptr;
    GLenum code = GL_NO_ERROR;
    if (!d3d9gl::TakeFirstError(&name, &code)) return false;
    // Each result pointer may be null when the caller does not need that part.
    if (call != nullptr) *call = name;
    if (error != nullptr) *error = code;
    return true;
}
