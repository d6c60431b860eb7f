// D3DX 9 over the Direct3D 9 stand-in: texture creation from image files, the render-to-surface
// object and the line object. Only what the engine calls is declared.
#pragma once

#include "platform/d3d9.h"

#define D3DXERR_INVALIDDATA (static_cast<HRESULT>(0x88760B59u))

#define D3DX_DEFAULT (static_cast<UINT>(-1))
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

// A texture from a PNG or JPEG image in memory, recognised by its content (anything else:
// D3DXERR_INVALIDDATA). The texture is managed, one level, of the image's own size (D3DX would
// stretch a side that is not a power of two to one; texture coordinates 0 to 1 cover the image
// either way). An image with alpha (an alpha channel, a transparent colour key or palette
// entry) becomes A8R8G8B8, any other X8R8G8B8.
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture);
// The same from a file; the path goes through the file layer (Windows separators and letter
// case accepted). A file that cannot be read: D3DERR_NOTFOUND.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR path, IDirect3DTexture9** texture);
// IDirect3DDevice9::CreateTexture with D3DX's defaults: a size of 0 or D3DX_DEFAULT becomes 256,
// format D3DFMT_UNKNOWN becomes A8R8G8B8. One level is made whatever levels asks for.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);
HRESULT D3DXCreateRenderToSurface(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format,
                                  BOOL depth_stencil, D3DFORMAT depth_stencil_format,
                                  ID3DXRenderToSurface** render_to_surface);
HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line);
