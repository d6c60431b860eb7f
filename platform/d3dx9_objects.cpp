// The D3DX render-to-surface object and the line object.
#include <vector>

#include "platform/d3d9_internal.h"
#include "platform/d3dx9_objects.h"

using d3d9impl::Device;
using d3d9impl::DeviceState;
using d3d9impl::Surface;

namespace {

class RenderToSurface final : public ID3DXRenderToSurface {
public:
    RenderToSurface(Device* device, UINT width, UINT height, D3DFORMAT format)
        : device_(device), width_(width), height_(height), format_(format) {
        device_->AddRef();
        device_->AddDefaultPoolObject();
    }

    ULONG AddRef() override { return ++refs_; }

    ULONG Release() override {
        const ULONG left = --refs_;
        if (left != 0) return left;
        // Released in mid-scene, the object ends the scene first, so the previous target returns
        // and both surface references are dropped while the device is still held.
        if (begun_) EndScene(D3DX_FILTER_NONE);
        Device* device = device_;
        device->RemoveDefaultPoolObject();
        delete this;
        device->Release();
        return 0;
    }

    HRESULT BeginScene(IDirect3DSurface9* surface, const D3DVIEWPORT9* viewport) override {
        if (begun_ || surface == nullptr || viewport != nullptr) return D3DERR_INVALIDCALL;
        Surface* s = d3d9impl::FromInterface(surface);
        const D3DSURFACE_DESC& desc = s->desc();
        // The size and format must equal those given at creation, and the surface must come from
        // the same device, since its OpenGL objects are used through that device.
        if (s->device() != device_ || desc.Width != width_ || desc.Height != height_ || desc.Format != format_)
            return D3DERR_INVALIDCALL;
        // Both surfaces are held until EndScene, so neither can go away under the scene.
        saved_ = device_->target();
        saved_->AddRef();
        surface_ = s;
        surface_->AddRef();
        device_->BindTarget(surface_);
        device_->BeginScene();
        begun_ = true;
        return D3D_OK;
    }

    HRESULT EndScene(DWORD) override {
        if (!begun_) return D3DERR_INVALIDCALL;
        // The caller's own scene bracketing may already have ended the device scene.
        device_->EndScene();
        // The old target is bound again before either reference is dropped: releasing surface_ may
        // destroy its texture, which must no longer be the target by then.
        device_->BindTarget(saved_);
        saved_->Release();
        surface_->Release();
        saved_ = nullptr;
        surface_ = nullptr;
        begun_ = false;
        return D3D_OK;
    }

private:
    // Private, so that the object can only be destroyed through Release.
    ~RenderToSurface() = default;

    Device* device_;
    UINT width_;
    UINT height_;
    D3DFORMAT format_;
    ULONG refs_ = 1;
    bool begun_ = false;
    // Both surfaces are set, and referenced, only between BeginScene and EndScene.
    Surface* saved_ = nullptr;
    Surface* surface_ = nullptr;
};

class Line final : public ID3DXLine {
public:
    explicit Line(Device* device) : device_(device) {
        device_->AddRef();
        device_->AddDefaultPoolObject();
        vertices_.reserve(16);
    }

    ULONG AddRef() override { return ++refs_; }

    ULONG Release() override {
        const ULONG left = --refs_;
        if (left != 0) return left;
        // Puts the device's states back while the device is still referenced and saved_ still
        // exists.
        if (begun_) End();
        Device* device = device_;
        device->RemoveDefaultPoolObject();
        delete this;
        device->Release();
        return 0;
    }

    // Saves the device's states and puts those of line drawing in place.
    HRESULT Begin() override {
        if (begun_) return D3DERR_INVALIDCALL;
        saved_ = device_->state();
        // The device is given the address of saved_, not a copy, so it must be taken off again
        // before this object goes away; End does that.
        device_->AddSavedState(&saved_);
        DeviceState& s = device_->state();
        s.world = s.view = DeviceState::Defaults().world;
        s.texture = nullptr;
        s.alpha_blend = TRUE;
        s.separate_alpha_blend = FALSE;
        s.src_blend = D3DBLEND_SRCALPHA;
        s.dest_blend = D3DBLEND_INVSRCALPHA;
        s.cull_mode = D3DCULL_NONE;
        s.clip_plane_enable = 0;
        // Selecting the first argument, the diffuse colour, makes colour and alpha come straight
        // from the vertex.
        s.color_op = s.alpha_op = D3DTOP_SELECTARG1;
        s.color_arg1 = s.alpha_arg1 = D3DTA_DIFFUSE;
        s.texture_transform_flags = D3DTTFF_DISABLE;
        // The state was written directly, past the device's setters, so the device must be told
        // that what it last sent to OpenGL no longer holds.
        device_->InvalidateState();
        begun_ = true;
        return D3D_OK;
    }

    HRESULT Draw(const D3DXVECTOR2* points, DWORD count, D3DCOLOR color) override {
        if (points == nullptr || count < 2) return D3DERR_INVALIDCALL;
        // Remembers whether this call opened the bracket: a lone Draw closes it again, while one
        // inside the caller's Begin and End leaves it open.
        const bool bracket = !begun_;
        if (bracket) Begin();
        // Render-target pixels, y down: the projection of the target being drawn into now.
        const D3DSURFACE_DESC& desc = device_->target()->desc();
        D3DMATRIX projection = DeviceState::Defaults().projection;
        // On a target of 800 by 600, x = 0 maps to -1, 400 to 0 and 800 to 1, while y = 0 maps to
        // 1 and 600 to -1. It is worked out at every Draw because the target may have changed
        // since Begin.
        projection._11 = 2.0f / static_cast<float>(desc.Width);
        projection._22 = -2.0f / static_cast<float>(desc.Height);
        projection._41 = -1.0f;
        projection._42 = 1.0f;
        device_->state().projection = projection;
        device_->SetDirty(d3d9impl::kDirtyViewProjection);
        // Clearing keeps the capacity, so repeated draws reuse the same memory.
        vertices_.clear();
        for (DWORD i = 0; i < count; ++i) vertices_.push_back({points[i].x, points[i].y, 0.0f, color, 0.0f, 0.0f});
        // The last argument counts vertices, not lines: 5 points give a strip of 4 lines. The
        // result is kept so that End can run before it is returned.
        const HRESULT hr = device_->DrawVertices(D3DPT_LINESTRIP, vertices_.data(), count);
        if (bracket) End();
        return hr;
    }

    HRESULT End() override {
        if (!begun_) return D3DERR_INVALIDCALL;
        device_->RemoveSavedState(&saved_);
        // The whole state is written back, so whatever else was changed in it since Begin is
        // undone too.
        device_->state() = saved_;
        device_->InvalidateState();
        begun_ = false;
        return D3D_OK;
    }

private:
    struct Vertex {
        float x, y, z;
        D3DCOLOR color;
        float u, v;
    };
    // DrawVertices receives these as raw memory, so the struct must match the device's vertex: 12
    // bytes of position, 4 of colour and 8 of texture coordinates.
    static_assert(sizeof(Vertex) == d3d9impl::kVertexSize);

    ~Line() = default;

    Device* device_;
    ULONG refs_ = 1;
    bool begun_ = false;
    DeviceState saved_{};
    std::vector<Vertex> vertices_;
};

}  // namespace

HRESULT D3DXCreateRenderToSurface(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format, BOOL,
                                  D3DFORMAT, ID3DXRenderToSurface** render_to_surface) {
    // Cleared before the checks, so a refused call leaves the caller with null and not a stale
    // pointer.
    if (render_to_surface != nullptr) *render_to_surface = nullptr;
    if (device == nullptr || render_to_surface == nullptr || width == 0 || height == 0 ||
        (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8))
        return D3DERR_INVALIDCALL;
    *render_to_surface = new RenderToSurface(d3d9impl::FromInterface(device), width, height, format);
    return D3D_OK;
}

// The new line starts with one reference, which belongs to the caller.
HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line) {
    if (line != nullptr) *line = nullptr;
    if (device == nullptr || line == nullptr) return D3DERR_INVALIDCALL;
    *line = new Line(d3d9impl::FromInterface(device));
    return D3D_OK;
}
