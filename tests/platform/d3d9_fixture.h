// A real device on a hidden offscreen window, with the engine's fixed states, and helpers to
// draw quads and read pixels back.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d9_device.h"
#include "platform/d3d9_test_hooks.h"

// The layout has to agree with the format code and the stride of 24 that Draw passes: 12 bytes of
// position, 4 of colour and 8 of texture coordinates. A field added here would shift everything
// the device reads after it.
struct TestVertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};
static_assert(sizeof(TestVertex) == 24);

class D3D9Test : public ::testing::Test {
protected:
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 16;

    // A failed ASSERT leaves SetUp at once. gtest then skips the test body but still runs
    // TearDown, so the pointers start as null and are checked there before each release.
    void SetUp() override {
        direct3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(direct3d_, nullptr);
        window_ = SDL_CreateWindow("d3d9 test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        presentation_ = WindowedParameters();
        ASSERT_EQ(D3D9CreateDeviceOnWindow(direct3d_, window_, &presentation_, &device_), D3D_OK);
        ApplyEngineStates();
        ASSERT_EQ(device_->CreateVertexBuffer(64 * sizeof(TestVertex), 0, 0x142, D3DPOOL_MANAGED, &buffer_, nullptr),
                  D3D_OK);
        void* data = nullptr;
        ASSERT_EQ(buffer_->Lock(0, 0, &data, 0), D3D_OK);
        // PutQuad writes through this pointer after the Unlock, so the fixture depends on the
        // buffer keeping its memory at one address for its whole life.
        vertices_ = static_cast<TestVertex*>(data);
        buffer_->Unlock();
    }

    void TearDown() override {
        // The buffer holds a reference to the device, so it has to go first. The device's count
        // then reaches 0 only if the test gave back its own textures and surfaces; a leaked one
        // fails the check below.
        if (buffer_ != nullptr) buffer_->Release();
        if (device_ != nullptr) {
            EXPECT_EQ(device_->Release(), 0u);
        }
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        if (direct3d_ != nullptr) direct3d_->Release();
    }

    static D3DPRESENT_PARAMETERS WindowedParameters() {
        // The back buffer size stays 0, which for a windowed device means the client area of the
        // window, here 32 by 16.
        D3DPRESENT_PARAMETERS p{};
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.Windowed = TRUE;
        return p;
    }

    // The fixed states the renderer applies after creating or resetting the device.
    void ApplyEngineStates() {
        // With lighting on, the device would compute the diffuse colour from lights and materials
        // instead of using the one in the vertex.
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
        device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // Alpha has factors of its own so that coverage adds up. Source alpha 0.5 over a target
        // alpha of 0 leaves 0.5; with the colour factors it would be 0.5 * 0.5 = 0.25.
        device_->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
        device_->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_INVSRCALPHA);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        SetPixelProjection(kWidth, kHeight);
    }

    static D3DMATRIX Identity() {
        D3DMATRIX m{};
        m._11 = m._22 = m._33 = m._44 = 1.0f;
        return m;
    }

    // Pixel (x, y) of a target of this size, y down, as the engine's render-to-texture
    // projection maps it.
    void SetPixelProjection(int width, int height) {
        // For a width of 32, x = 0 maps to -1, 16 to 0 and 32 to 1; y is negated so that row 0 is
        // at the top. Direct3D 9 puts pixel centres on whole coordinates, so a quad that covers
        // exactly pixel 0 runs from -0.5 to 0.5. After switching to a target of another size, call
        // this again with that size.
        D3DMATRIX projection = Identity();
        projection._11 = 2.0f / static_cast<float>(width);
        projection._22 = -2.0f / static_cast<float>(height);
        projection._33 = -1.0f;
        projection._41 = -1.0f;
        projection._42 = 1.0f;
        D3DMATRIX identity = Identity();
        device_->SetTransform(D3DTS_PROJECTION, &projection);
        device_->SetTransform(D3DTS_VIEW, &identity);
        device_->SetTransform(D3DTS_WORLD, &identity);
    }

    // Four vertices in strip order at vertices_[first]: top-left, bottom-left, top-right, bottom-right.
    void PutQuad(int first, float x0, float y0, float x1, float y1, D3DCOLOR color, float u0 = 0, float v0 = 0,
                 float u1 = 1, float v1 = 1) {
        // The buffer has room for 64 vertices and nothing checks the index, so `first` may be 60
        // at most.
        vertices_[first + 0] = {x0, y0, 0, color, u0, v0};
        vertices_[first + 1] = {x0, y1, 0, color, u0, v1};
        vertices_[first + 2] = {x1, y0, 0, color, u1, v0};
        vertices_[first + 3] = {x1, y1, 0, color, u1, v1};
    }

    // Draws vertices_ from `first` as the engine's vertex buffers do, inside a scene of its own.
    HRESULT Draw(D3DPRIMITIVETYPE type, UINT first, UINT count) {
        // `first` counts vertices but `count` counts primitives: a quad in strip order is 2
        // triangles, not 4 vertices. The scene is closed even when the draw fails, and the draw's
        // own result is returned.
        device_->BeginScene();
        device_->SetStreamSource(0, buffer_, 0, 24);
        device_->SetFVF(0x142);
        const HRESULT hr = device_->DrawPrimitive(type, first, count);
        device_->EndScene();
        return hr;
    }

    HRESULT DrawQuad(float x0, float y0, float x1, float y1, D3DCOLOR color) {
        PutQuad(0, x0, y0, x1, y1, color);
        return Draw(D3DPT_TRIANGLESTRIP, 0, 2);
    }

    // A managed texture filled with ARGB words, row after row.
    IDirect3DTexture9* MakeTexture(UINT width, UINT height, const std::vector<DWORD>& argb,
                                   D3DFORMAT format = D3DFMT_A8R8G8B8) {
        IDirect3DTexture9* texture = nullptr;
        if (device_->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr) != D3D_OK)
            return nullptr;
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        // Rows are copied one at a time because the locked pitch may be larger than the row. The 4
        // bytes per texel restrict `format` to 32-bit formats, and `argb` must hold width * height
        // words.
        for (UINT y = 0; y < height; ++y)
            std::memcpy(static_cast<char*>(locked.pBits) + y * locked.Pitch, &argb[y * width], width * 4);
        texture->UnlockRect(0);
        return texture;
    }

    std::vector<DWORD> Pixels(IDirect3DSurface9* surface) {
        std::vector<DWORD> pixels;
        // Pixel (x, y) ends up at index y * width + x. A failed read marks the test as failed but
        // does not stop it.
        EXPECT_TRUE(D3D9ReadSurfacePixels(surface, &pixels));
        return pixels;
    }

    std::vector<DWORD> TexturePixels(IDirect3DTexture9* texture) {
        IDirect3DSurface9* surface = nullptr;
        // GetSurfaceLevel adds a reference, which is given back below so that reading pixels
        // leaves the counts as they were.
        texture->GetSurfaceLevel(0, &surface);
        std::vector<DWORD> pixels = Pixels(surface);
        surface->Release();
        return pixels;
    }

    // The current render target's pixels (the back buffer unless a test switched).
    std::vector<DWORD> TargetPixels() {
        IDirect3DSurface9* surface = nullptr;
        device_->GetRenderTarget(0, &surface);
        std::vector<DWORD> pixels = Pixels(surface);
        surface->Release();
        return pixels;
    }

    IDirect3D9* direct3d_ = nullptr;
    SDL_Window* window_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    IDirect3DVertexBuffer9* buffer_ = nullptr;
    TestVertex* vertices_ = nullptr;
    D3DPRESENT_PARAMETERS presentation_{};
};
