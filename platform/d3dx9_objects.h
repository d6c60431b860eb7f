// D3DX 9 over the Direct3D 9 stand-in: the render-to-surface object and the line object. Only
// what the engine calls is declared.
#pragma once

#include "platform/d3d9_device.h"

#define D3DX_FILTER_NONE 0x00000001u

struct D3DXVECTOR2 {
    float x;
    float y;
};

// The viewport argument of ID3DXRenderToSurface::BeginScene.
struct D3DVIEWPORT9 {
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    float MinZ;
    float MaxZ;
};

// Renders into a surface that need not be a render target (a dynamic texture's level 0).
// BeginScene makes the surface the render target and begins a device scene; EndScene ends the
// device scene and puts the previous render target back. The surface must have the width,
// height and format the object was made with. Only a null viewport (the whole surface) is
// reproduced; the depth-stencil request is accepted without making a depth buffer, and the
// mip filter of EndScene is ignored (textures have one level). The object counts as a
// default-pool resource: Reset fails while it lives.
struct ID3DXRenderToSurface {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // A surface of another size or format, a viewport, or a scene already begun:
    // D3DERR_INVALIDCALL.
    virtual HRESULT BeginScene(IDirect3DSurface9* surface, const D3DVIEWPORT9* viewport) = 0;
    // Without a begun scene: D3DERR_INVALIDCALL.
    virtual HRESULT EndScene(DWORD mip_filter) = 0;

protected:
    ~ID3DXRenderToSurface() = default;
};

// Draws 1-pixel lines in render-target pixels (pixel centres at integer coordinates), whatever
// the device's transforms, clip planes, texture and blend states: Begin puts its own in place
// (alpha blending, no texture, no clipping) and End restores the device's. Widths, patterns and
// antialiasing are not reproduced. The object counts as a default-pool resource: Reset fails
// while it lives.
struct ID3DXLine {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Begin twice: D3DERR_INVALIDCALL.
    virtual HRESULT Begin() = 0;
    // A strip through the points (count at least 2) in colour; also valid without Begin, which
    // it then brackets itself.
    virtual HRESULT Draw(const D3DXVECTOR2* points, DWORD count, D3DCOLOR color) = 0;
    // Without Begin: D3DERR_INVALIDCALL.
    virtual HRESULT End() = 0;

protected:
    ~ID3DXLine() = default;
};

HRESULT D3DXCreateRenderToSurface(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format,
                                  BOOL depth_stencil, D3DFORMAT depth_stencil_format,
                                  ID3DXRenderToSurface** render_to_surface);
HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line);
