// Direct3D 9 over OpenGL 3.3 core (with the upper-left clip origin of 4.5 where the driver has it).
//
// Only the types, constants and calls the engine uses are declared, with our own declarations.
// The device draws with one small shader pair that reproduces the fixed-function states the
// engine sets, and follows Direct3D 9's rasterisation rules rather than OpenGL's: pixel centres
// at integer coordinates, y down in every render target (a back buffer of the window's size is
// the window's own framebuffer, drawn into flipped by the upper-left clip origin; one of another
// size, or on a driver without that origin, is an off-screen surface that Present stretches into
// the window), user clip planes in world space, D3DCOLOR vertex colours, X8R8G8B8 surfaces whose
// alpha reads as 1.
// The interfaces are COM-style: reference-counted objects with AddRef and Release; QueryInterface
// and the rest of IUnknown are not reproduced. Every call must come from the thread that created
// the device (the engine's main thread).
// Not reproduced anywhere: depth and stencil buffers (no surface has one; depth testing is never
// enabled), lighting, mip-map chains beyond level 0, multisampling, shaders of the application,
// hardware vertex processing differences (vertex buffers are always read from their system copy).
#pragma once

#include "platform/win32_types.h"

// ---- Result codes --------------------------------------------------------------------------
#define D3D_OK S_OK
#define D3DERR_NOTFOUND (static_cast<HRESULT>(0x88760866u))
#define D3DERR_DEVICELOST (static_cast<HRESULT>(0x88760868u))
#define D3DERR_DEVICENOTRESET (static_cast<HRESULT>(0x88760869u))
#define D3DERR_NOTAVAILABLE (static_cast<HRESULT>(0x8876086Au))
#define D3DERR_INVALIDCALL (static_cast<HRESULT>(0x8876086Cu))
#define D3DERR_OUTOFVIDEOMEMORY (static_cast<HRESULT>(0x8876017Cu))
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000Eu))

#define D3D_SDK_VERSION 32
#define D3DADAPTER_DEFAULT 0u

// ---- Basic types ---------------------------------------------------------------------------
// A colour as one word 0xAARRGGBB; in memory (little-endian) its bytes are B, G, R, A.
using D3DCOLOR = DWORD;
#define D3DCOLOR_ARGB(a, r, g, b)                                                         \
    (static_cast<D3DCOLOR>((((a) & 0xff) << 24) | (((r) & 0xff) << 16) | (((g) & 0xff) << 8) | \
                           ((b) & 0xff)))

// A 4x4 matrix in Direct3D's convention: row vectors times the matrix, translation in row 4.
struct D3DMATRIX {
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};

struct D3DRECT {
    LONG x1, y1, x2, y2;
};

// Only the 32-bit colour formats the engine uses are reproduced, and D16 as a depth format
// name (accepted by the render-to-surface object, which makes no depth buffer).
enum D3DFORMAT : DWORD {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_D16 = 80,
};

enum D3DPOOL : DWORD {
    D3DPOOL_DEFAULT = 0,  // lives on the device: released before Reset
    D3DPOOL_MANAGED = 1,  // kept in system memory as well: survives Reset
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_SCRATCH = 3,
};

enum D3DRESOURCETYPE : DWORD {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VERTEXBUFFER = 6,
};

enum D3DMULTISAMPLE_TYPE : DWORD { D3DMULTISAMPLE_NONE = 0 };

enum D3DSWAPEFFECT : DWORD {
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
};

enum D3DDEVTYPE : DWORD { D3DDEVTYPE_HAL = 1 };

#define D3DUSAGE_RENDERTARGET 0x00000001u
#define D3DUSAGE_WRITEONLY 0x00000008u
#define D3DUSAGE_DYNAMIC 0x00000200u

#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020u
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040u
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080u

#define D3DPRESENT_INTERVAL_DEFAULT 0x00000000u
#define D3DPRESENT_INTERVAL_ONE 0x00000001u
#define D3DPRESENT_INTERVAL_IMMEDIATE 0x80000000u

#define D3DCLEAR_TARGET 0x00000001u
#define D3DCLEAR_ZBUFFER 0x00000002u
#define D3DCLEAR_STENCIL 0x00000004u

#define D3DLOCK_READONLY 0x00000010u
#define D3DLOCK_NOOVERWRITE 0x00001000u
#define D3DLOCK_DISCARD 0x00002000u

// Vertex format bits. The device draws one format only: D3DFVF_XYZ | D3DFVF_DIFFUSE |
// D3DFVF_TEX1 (0x142), a 24-byte vertex of x, y, z floats, a D3DCOLOR, u, v floats.
#define D3DFVF_XYZ 0x002u
#define D3DFVF_DIFFUSE 0x040u
#define D3DFVF_TEX1 0x100u

struct D3DDISPLAYMODE {
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

// Parameters of CreateDevice and Reset. Reproduced: back-buffer size (0 in windowed mode means
// the window's client size, written back like Direct3D does), format, count (1 to 3; the stand-in
// always keeps one back buffer), windowed or full screen, refresh rate (passed to the display
// mode), presentation interval (DEFAULT and ONE wait for the retrace, IMMEDIATE does not).
// Accepted and ignored: swap effect, multisampling, automatic depth-stencil, flags.
struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    UINT Width;
    UINT Height;
};

struct D3DLOCKED_RECT {
    INT Pitch;
    void* pBits;
};

// ---- States --------------------------------------------------------------------------------
// Render states the engine sets. Others are accepted and ignored. D3DRS_LIGHTING is stored
// only: vertices are always drawn unlit, with their own diffuse colour.
enum D3DRENDERSTATETYPE : DWORD {
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_LIGHTING = 137,
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_SEPARATEALPHABLENDENABLE = 206,
    D3DRS_SRCBLENDALPHA = 207,
    D3DRS_DESTBLENDALPHA = 208,
};

// Blend factors; the blend operation is always ADD.
enum D3DBLEND : DWORD {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
};

// Culling by winding on the screen (y down), as Direct3D counts it.
enum D3DCULL : DWORD {
    D3DCULL_NONE = 1,
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
};

// Texture stage 0 only. Colour and alpha are each op(arg1, arg2) with the ops DISABLE (the
// diffuse colour), SELECTARG1, SELECTARG2 and MODULATE (any other op draws as MODULATE) and the
// arguments DIFFUSE, CURRENT (the diffuse colour at stage 0) and TEXTURE. With no texture set,
// TEXTURE reads as opaque white. Texture transform flags: DISABLE, or COUNT2 with the texture
// matrix applied to (u, v, 1, 0), so a 2D translation sits in the matrix's third row.
enum D3DTEXTURESTAGESTATETYPE : DWORD {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
};

enum D3DTEXTUREOP : DWORD {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
};

#define D3DTA_DIFFUSE 0x00000000u
#define D3DTA_CURRENT 0x00000001u
#define D3DTA_TEXTURE 0x00000002u

enum D3DTEXTURETRANSFORMFLAGS : DWORD {
    D3DTTFF_DISABLE = 0,
    D3DTTFF_COUNT2 = 2,
};

// Sampler 0 only: magnification and minification filter (NONE and POINT sample the nearest
// texel, LINEAR filters). Addressing is not a state here: a draw whose texture coordinates all
// lie inside 0..1 samples clamped to the texture's edge (so a magnified picture never blends in
// texels of its opposite edge, as Direct3D's default WRAP would), and a draw with coordinates
// outside that range (a repeated picture) wraps, as with WRAP.
enum D3DSAMPLERSTATETYPE : DWORD {
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
};

enum D3DTEXTUREFILTERTYPE : DWORD {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
};

enum D3DTRANSFORMSTATETYPE : DWORD {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_WORLD = 256,
};

enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
};

// Number of user clip planes the device offers (D3DRS_CLIPPLANEENABLE bits 0 to 5).
#define D3D9_MAX_USER_CLIP_PLANES 6u

// ---- Interfaces ----------------------------------------------------------------------------
struct IDirect3DDevice9;

// A surface: level 0 of a texture, or the device's back buffer. Its references are those of
// the texture it belongs to (as in Direct3D); the back buffer lives as long as the device.
struct IDirect3DSurface9 {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;

protected:
    ~IDirect3DSurface9() = default;
};

// A 2D texture with one level. Managed and dynamic textures keep a system copy that LockRect
// hands out (pitch = width × 4); a render target (D3DUSAGE_RENDERTARGET, default pool) and any
// other default-pool texture that is not dynamic refuse LockRect with D3DERR_INVALIDCALL.
// A managed texture is uploaded at UnlockRect; a dynamic one drawn into (render-to-surface) is
// read back at its next LockRect.
struct IDirect3DTexture9 {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Level 0 only; other levels: D3DERR_INVALIDCALL.
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    // The level-0 surface, with a reference added to the texture.
    virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;
    // Locks level 0, or a rectangle of it (the pointer then addresses the rectangle's first
    // texel). Flags: D3DLOCK_READONLY skips the upload at unlock; the others are ignored.
    // Locking twice, or an unlockable texture: D3DERR_INVALIDCALL.
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;

protected:
    ~IDirect3DTexture9() = default;
};

// A vertex buffer kept in system memory. The pointer that Lock returns stays valid for the
// buffer's life and may be written without locking: every draw reads the vertices it draws from
// this memory at the time of the draw. Unlock does nothing else.
struct IDirect3DVertexBuffer9 {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // offset and size in bytes; size 0 locks from offset to the end. A range outside the
    // buffer: D3DERR_INVALIDCALL.
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;

protected:
    ~IDirect3DVertexBuffer9() = default;
};

// The device. Reproduced as Direct3D 9 does it:
//   - every resource holds a reference on the device, so the device lives until the last one
//     goes; SetTexture and SetRenderTarget keep no reference (releasing a bound texture unbinds
//     it, releasing the current render target makes the back buffer current again);
//   - BeginScene inside a scene and EndScene outside one answer D3DERR_INVALIDCALL and change
//     nothing; drawing and clearing work inside or outside a scene;
//   - device loss: a full-screen device is lost when its window leaves full screen or is
//     minimised, a windowed one when its window goes full screen without a Reset; Present then
//     answers D3DERR_DEVICELOST, TestCooperativeLevel D3DERR_DEVICELOST while the window is away
//     and D3DERR_DEVICENOTRESET once it is back, until Reset succeeds;
//   - Reset fails with D3DERR_INVALIDCALL (and leaves the device lost) while any default-pool
//     resource, render-to-surface object or line object is alive; it restores every state to
//     its default and makes the back buffer the render target. Managed resources survive.
struct IDirect3DDevice9 {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

    virtual HRESULT TestCooperativeLevel() = 0;
    // Shows the back buffer in the window, stretched to the window's drawable size when the sizes
    // differ. At most one frame is in flight: Present first waits until the previous frame has
    // been drawn. The rectangles, override window and dirty region must be null, and the window
    // must still exist (else D3DERR_INVALIDCALL). As with D3DSWAPEFFECT_DISCARD, the back
    // buffer's content after Present is undefined.
    virtual HRESULT Present(const RECT* source, const RECT* dest, HWND override_window,
                            const void* dirty_region) = 0;
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;

    // Clears the whole render target (count 0 and no rectangles: others answer
    // D3DERR_INVALIDCALL); an X8R8G8B8 target gets alpha 1 whatever the colour's alpha. Depth
    // and stencil flags are ignored: there is no depth buffer.
    virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;

    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    // Plane (a, b, c, d) in world space; a point (x, y, z) is kept where a·x + b·y + c·z + d ≥ 0.
    virtual HRESULT SetClipPlane(DWORD index, const float* plane) = 0;

    // Usage is ignored; fvf must be 0 or 0x142. Managed or default pool.
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, HANDLE* shared) = 0;
    // Stream 0 only, stride 24.
    virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                    UINT stride) = 0;
    // 0x142 only; others: D3DERR_INVALIDCALL.
    virtual HRESULT SetFVF(DWORD fvf) = 0;
    // Triangle lists and strips, point lists (one pixel each), line lists and strips, from
    // stream 0. A range beyond the end of the buffer draws nothing and answers
    // D3DERR_INVALIDCALL.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) = 0;

    // A8R8G8B8 or X8R8G8B8; levels 0 or 1 (one level is made either way). Usage
    // D3DUSAGE_RENDERTARGET or D3DUSAGE_DYNAMIC need the default pool; pools managed or default.
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) = 0;
    // Index 0 only; the surface comes with a reference added.
    virtual HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) = 0;
    // Index 0 only; the back buffer or a render-target texture's surface (other surfaces:
    // D3DERR_INVALIDCALL).
    virtual HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) = 0;
    // Stage 0 only; null unbinds.
    virtual HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) = 0;

protected:
    ~IDirect3DDevice9() = default;
};

// The Direct3D object: adapter 0 only (the SDL display 0).
struct IDirect3D9 {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // The display's current mode; Format is always D3DFMT_X8R8G8B8.
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
    // Draws into the SDL window of the focus window (or of parameters->hDeviceWindow when set),
    // which must have been made by the window layer with OpenGL. A full-screen device puts
    // that window in full screen at the back-buffer size. The behaviour flags are accepted and
    // change nothing.
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus_window, DWORD behavior,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) = 0;

protected:
    ~IDirect3D9() = default;
};

// The Direct3D object, or null when sdk_version is not D3D_SDK_VERSION or SDL's video
// cannot start.
IDirect3D9* Direct3DCreate9(UINT sdk_version);

// Not in Direct3D 9, whose Present always honours the presentation interval: TRUE when the
// device's Present really waits for the vertical retrace. FALSE for the immediate interval, when
// the OpenGL driver refused the swap interval (as software renderers on X do), and for null; the
// main loop then paces itself.
BOOL D3D9PresentWaitsForRetrace(IDirect3DDevice9* device);
