// The objects behind the Direct3D 9 interfaces, shared by the device, resource and D3DX
// sources of the stand-in (inside the platform layer only).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/d3d9_device.h"
#include "platform/d3d9_gl.h"
#include "platform/d3d9_shader.h"

namespace d3d9impl {

class Device;
class Texture;

constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr UINT kVertexSize = 24;

// A surface that can be drawn into: level 0 of a texture, or the back buffer (owner null).
// Textures are stored top row first, as Direct3D lays them out. The back buffer is either the
// window's own framebuffer (when it has the window's size and the driver has the upper-left
// clip origin), stored bottom row first, or an off-screen texture that Present copies into the
// window.
class Surface final : public IDirect3DSurface9 {
public:
    Surface(Device* device, Texture* owner) : device_(device), owner_(owner) {}

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;

    Device* device() const { return device_; }
    Texture* owner() const { return owner_; }
    const D3DSURFACE_DESC& desc() const { return desc_; }
    GLuint texture() const { return texture_; }
    // The framebuffer object that draws into this surface, made on first use; 0 (the window's)
    // for a back buffer in the window.
    GLuint Framebuffer();
    // Stored bottom row first: the window's framebuffer.
    bool InWindow() const { return in_window_; }
    bool HasStorage() const { return in_window_ || texture_ != 0; }

    // Storage for a surface of this size and format; the old storage is freed first.
    bool Allocate(const D3DSURFACE_DESC& desc, const void* pixels);
    // The back buffer only: this size and format, drawn straight into the window's framebuffer.
    void UseWindow(const D3DSURFACE_DESC& desc);
    void Free();

private:
    Device* device_;
    Texture* owner_;
    D3DSURFACE_DESC desc_{};
    GLuint texture_ = 0;
    GLuint framebuffer_ = 0;
    bool in_window_ = false;
    ULONG refs_ = 1;  // back buffer only
};

class Texture final : public IDirect3DTexture9 {
public:
    static HRESULT Create(Device* device, UINT width, UINT height, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, Texture** result);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    Surface& surface() { return surface_; }
    const D3DSURFACE_DESC& desc() const { return surface_.desc(); }
    GLuint gl_texture() const { return surface_.texture(); }
    // Called when the device has drawn into the texture: its system copy is out of date.
    void MarkDrawnInto() { drawn_into_ = true; }

private:
    explicit Texture(Device* device) : device_(device), surface_(device, this) {}
    ~Texture() = default;
    bool Lockable() const;

    Device* device_;
    Surface surface_;
    ULONG refs_ = 1;
    std::vector<std::uint8_t> system_copy_;  // lockable textures only
    bool locked_ = false;
    bool lock_read_only_ = false;
    LONG lock_top_ = 0;
    LONG lock_bottom_ = 0;
    bool drawn_into_ = false;
};

class VertexBuffer final : public IDirect3DVertexBuffer9 {
public:
    VertexBuffer(Device* device, UINT length, D3DPOOL pool);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;

    const std::uint8_t* data() const { return data_.data(); }
    UINT length() const { return static_cast<UINT>(data_.size()); }

private:
    ~VertexBuffer() = default;

    Device* device_;
    D3DPOOL pool_;
    ULONG refs_ = 1;
    std::vector<std::uint8_t> data_;
};

// Every state the draw path reads. Copyable, so that D3DX objects can put their own states in
// place and restore the device's afterwards.
struct DeviceState {
    DWORD lighting;
    DWORD cull_mode;
    DWORD alpha_blend;
    DWORD separate_alpha_blend;
    DWORD src_blend, dest_blend, src_blend_alpha, dest_blend_alpha;
    DWORD clip_plane_enable;
    DWORD color_op, color_arg1, color_arg2;
    DWORD alpha_op, alpha_arg1, alpha_arg2;
    DWORD texture_transform_flags;
    DWORD mag_filter, min_filter, mip_filter;
    D3DMATRIX world, view, projection, texture0;
    float clip_planes[D3D9_MAX_USER_CLIP_PLANES][4];
    Texture* texture;
    VertexBuffer* stream;
    UINT stream_offset;
    UINT stream_stride;
    DWORD fvf;

    // Direct3D 9's defaults, those of a new or reset device.
    static DeviceState Defaults();
};

// What has changed since the draw path last sent the states to OpenGL.
enum DirtyBits : std::uint32_t {
    kDirtyBlend = 1u << 0,
    kDirtyCull = 1u << 1,
    kDirtyClipEnable = 1u << 2,
    kDirtyClipPlanes = 1u << 3,
    kDirtyWorld = 1u << 4,
    kDirtyViewProjection = 1u << 5,
    kDirtyTextureMatrix = 1u << 6,
    kDirtyStage = 1u << 7,
    kDirtySampler = 1u << 8,
    kDirtyTexture = 1u << 9,
    kDirtyTarget = 1u << 10,
    kDirtyAll = 0xFFFFFFFFu,
};

class Direct3D;

class Device final : public IDirect3DDevice9 {
public:
    static HRESULT Create(Direct3D* direct3d, SDL_Window* window, D3DPRESENT_PARAMETERS* parameters,
                          IDirect3DDevice9** result);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT TestCooperativeLevel() override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND override_window,
                    const void* dirty_region) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetClipPlane(DWORD index, const float* plane) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE* shared) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                            UINT stride) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) override;

    // ---- Inside the stand-in ----
    // Makes the device's OpenGL context current (cheap when it already is).
    // Makes the device's context current; false once its window is gone, and then no OpenGL
    // call may be made (the objects go with the context).
    bool MakeCurrent();
    // Sends the gathered draws; every operation that touches OpenGL other than a draw calls it
    // first, so the gathered draws run in the state and order they were issued in.
    void FlushBatch();
    GLint max_texture_size() const { return max_texture_size_; }
    // Bookkeeping of the objects that must be gone before Reset.
    void AddDefaultPoolObject() { ++default_pool_objects_; }
    void RemoveDefaultPoolObject() { --default_pool_objects_; }
    // A texture or buffer is being destroyed: forget every binding to it.
    void Forget(Texture* texture);
    void Forget(VertexBuffer* buffer);
    // Any surface becomes the render target (the render-to-surface object draws into
    // dynamic textures this way).
    void BindTarget(Surface* surface);
    Surface* target() const { return target_; }
    DeviceState& state() { return state_; }
    // After a change of state() made from outside the Set... calls.
    void InvalidateState() { dirty_ = kDirtyAll; }
    // OpenGL bindings changed behind the draw path (texture uploads, framebuffer creation).
    void SetDirty(std::uint32_t bits) { dirty_ |= bits; }
    // States saved by D3DX objects; a destroyed texture or buffer is cleared from them too.
    void AddSavedState(DeviceState* state);
    void RemoveSavedState(DeviceState* state);
    // Draws vertices of the 24-byte format held by the caller.
    HRESULT DrawVertices(D3DPRIMITIVETYPE type, const void* vertices, UINT vertex_count);
    // Pixels of a surface as ARGB words, top row first.
    bool ReadPixels(Surface* surface, std::vector<DWORD>* pixels);
    // Pixels last presented in the window, top row first.
    bool ReadPresented(std::vector<DWORD>* pixels, int* width, int* height);
    bool ReadPresentedPixel(int x, int y, DWORD* argb);
    void ForceLoss(bool window_away);
    bool WaitsForRetrace() const { return waits_for_retrace_; }

private:
    // Puts the back buffer in the window when their sizes agree, else in an off-screen texture.
    bool PlaceBackBuffer(const D3DSURFACE_DESC& desc);
    void WaitForFrameInFlight();
    Device(Direct3D* direct3d, SDL_Window* window);
    ~Device();
    HRESULT Initialise(D3DPRESENT_PARAMETERS* parameters);
    HRESULT ApplyPresentation(D3DPRESENT_PARAMETERS* parameters);
    bool WindowAlive() const;
    bool WindowAway() const;
    void CheckLoss();
    void ApplyState();
    void ApplyBlend();
    void StreamAndDraw(GLenum mode, const void* vertices, UINT vertex_count);
    void AppendToBatch(GLenum mode, const unsigned char* vertices, UINT vertex_count);
    // Repeats the texture for a draw whose texture coordinates leave 0..1, else clamps to the
    // texture's edge; sends the batch first when the addressing changes.
    void UseAddressingFor(const void* vertices, UINT vertex_count);

    Direct3D* direct3d_;
    SDL_Window* window_;
    Uint32 window_id_;
    SDL_GLContext context_ = nullptr;
    ULONG refs_ = 1;
    D3DPRESENT_PARAMETERS presentation_{};
    bool fullscreen_ = false;
    bool waits_for_retrace_ = false;
    bool lost_ = false;
    bool forced_away_ = false;
    bool in_scene_ = false;
    int default_pool_objects_ = 0;
    GLint max_texture_size_ = 0;

    Surface back_buffer_;
    Surface* target_ = nullptr;
    DeviceState state_{};
    std::uint32_t dirty_ = kDirtyAll;
    std::vector<DeviceState*> saved_states_;

    ShaderProgram shader_;
    ShaderProgram modulate_shader_;
    ShaderProgram* active_shader_ = &shader_;
    GLuint vertex_array_ = 0;
    GLuint stream_buffer_ = 0;
    GLsizeiptr stream_capacity_ = 0;
    GLsizeiptr stream_position_ = 0;
    // Draws that share every state are gathered here and sent as one OpenGL draw (strips become
    // triangle lists on the way) when the state changes or anything else touches OpenGL.
    std::vector<unsigned char> batch_;
    GLenum batch_mode_ = 0;
    GLuint sampler_ = 0;
    // The sampler's addressing: true while it repeats the texture, false while it clamps to the
    // edge (see UseAddressingFor).
    bool sampler_repeats_ = true;
    // Set after the last swap; the next Present waits for it, so at most one frame is in flight.
    GLsync frame_fence_ = nullptr;
};

class Direct3D final : public IDirect3D9 {
public:
    Direct3D() = default;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus_window, DWORD behavior,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

private:
    ~Direct3D();
    ULONG refs_ = 1;
};

inline Device* FromInterface(IDirect3DDevice9* device) { return static_cast<Device*>(device); }
inline Surface* FromInterface(IDirect3DSurface9* surface) { return static_cast<Surface*>(surface); }
inline Texture* FromInterface(IDirect3DTexture9* texture) { return static_cast<Texture*>(texture); }

}  // namespace d3d9impl
