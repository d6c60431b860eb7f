// D3DX 9 over the Direct3D 9 stand-in: texture creation, from PNG and JPEG images or with
// D3DX's defaults. Only what the engine calls is declared.
#pragma once

#include <vector>

#include "platform/d3d9_device.h"

#define D3DXERR_INVALIDDATA (static_cast<HRESULT>(0x88760B59u))

#define D3DX_DEFAULT (static_cast<UINT>(-1))

// A texture from a PNG or JPEG image in memory, recognised by its content (anything else:
// D3DXERR_INVALIDDATA). The texture is managed, one level, of the image's own size (D3DX would
// stretch a side that is not a power of two to one; texture coordinates 0 to 1 cover the image
// either way). An image with alpha (an alpha channel, a transparent colour key or palette
// entry) becomes A8R8G8B8, any other X8R8G8B8.
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture);
// Not in D3DX: the two halves of D3DXCreateTextureFromFileInMemory, so that images can be
// decoded ahead on another thread and only made into textures on the device's thread; the two in
// turn give exactly the texture of the whole call. The image in Direct3D's memory order: bytes B,
// G, R, A per texel, rows top first; has_alpha picks A8R8G8B8 over X8R8G8B8.
struct D3DXDecodedImage {
    UINT width = 0;
    UINT height = 0;
    bool has_alpha = false;
    std::vector<unsigned char> bgra;
};
// Decodes a PNG or JPEG image whose sides are at most max_side (else D3DXERR_INVALIDDATA, as
// for data that is no such image). Touches no device: safe on any thread.
HRESULT D3DXDecodeImageInMemory(const void* data, UINT size, UINT max_side, D3DXDecodedImage* image);
// A managed one-level texture of the image; an image larger than the device's textures (or
// empty) gives D3DXERR_INVALIDDATA.
HRESULT D3DXCreateTextureFromDecodedImage(IDirect3DDevice9* device, const D3DXDecodedImage& image,
                                          IDirect3DTexture9** texture);
// The same from a file; the path goes through the file layer (Windows separators and letter
// case accepted). A file that cannot be read: D3DERR_NOTFOUND.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR path, IDirect3DTexture9** texture);
// IDirect3DDevice9::CreateTexture with D3DX's defaults: a size of 0 or D3DX_DEFAULT becomes 256,
// format D3DFMT_UNKNOWN becomes A8R8G8B8. One level is made whatever levels asks for.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);
