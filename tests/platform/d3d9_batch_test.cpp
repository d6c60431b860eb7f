// Draws that share every state are sent to OpenGL together; what they show must not change.
#include <gtest/gtest.h>

#include "tests/platform/d3d9_fixture.h"

namespace {

DWORD At(const std::vector<DWORD>& pixels, int x, int y, int width) { return pixels[y * width + x]; }

}  // namespace

TEST_F(D3D9Test, GatheredDrawsKeepTheirOrderAcrossStateChangesClearsAndTextureUpdates) {
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(0, &target), D3D_OK);
    // A quad drawn, then cleared away: the clear comes after it.
    EXPECT_EQ(DrawQuad(0, 0, 32, 16, 0xFFFFFFFFu), D3D_OK);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);

    // Two quads from the same vertex memory, rewritten between the draws: each shows what the
    // memory held when it was drawn.
    EXPECT_EQ(DrawQuad(0, 0, 8, 8, 0xFFFF0000u), D3D_OK);
    EXPECT_EQ(DrawQuad(8, 0, 16, 8, 0xFF00FF00u), D3D_OK);

    // A texture drawn, changed, drawn again: the first quad keeps the old picture.
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFF0000FFu});
    ASSERT_NE(texture, nullptr);
    device_->SetTexture(0, texture);
    EXPECT_EQ(DrawQuad(16, 0, 24, 8, 0xFFFFFFFFu), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    *static_cast<DWORD*>(locked.pBits) = 0xFFFFFF00u;
    texture->UnlockRect(0);
    EXPECT_EQ(DrawQuad(24, 0, 32, 8, 0xFFFFFFFFu), D3D_OK);
    device_->SetTexture(0, nullptr);

    // A quad, then additive blending over it: the state change comes between them.
    EXPECT_EQ(DrawQuad(0, 8, 8, 16, 0xFF400000u), D3D_OK);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    EXPECT_EQ(DrawQuad(0, 8, 8, 16, 0xFF004000u), D3D_OK);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

    EXPECT_EQ(DrawQuad(16, 8, 24, 16, 0xFF0000FFu), D3D_OK);

    const std::vector<DWORD> pixels = Pixels(target);
    EXPECT_EQ(At(pixels, 4, 4, kWidth), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 12, 4, kWidth), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 20, 4, kWidth), 0xFF0000FFu);
    EXPECT_EQ(At(pixels, 28, 4, kWidth), 0xFFFFFF00u);
    EXPECT_EQ(At(pixels, 4, 12, kWidth), 0xFF404000u);
    EXPECT_EQ(At(pixels, 12, 12, kWidth), 0xFF000000u);
    EXPECT_EQ(At(pixels, 20, 12, kWidth), 0xFF0000FFu);
    texture->Release();
    target->Release();
}

TEST_F(D3D9Test, ALongStripIsDrawnWhole) {
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(0, &target), D3D_OK);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // Six vertices, four triangles, across the whole target; with culling on, every triangle
    // of the strip keeps the same winding.
    const float xs[3] = {0, 16, 32};
    for (int i = 0; i < 3; ++i) {
        vertices_[2 * i] = {xs[i], 0, 0, 0xFFFFFFFFu, 0, 0};
        vertices_[2 * i + 1] = {xs[i], 16, 0, 0xFFFFFFFFu, 0, 1};
    }
    device_->BeginScene();
    device_->SetStreamSource(0, buffer_, 0, 24);
    device_->SetFVF(0x142);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 4), D3D_OK);
    device_->EndScene();
    const std::vector<DWORD> pixels = Pixels(target);
    int covered = 0;
    for (DWORD p : pixels) covered += p == 0xFFFFFFFFu;
    // Either all four triangles are culled or none: a mixed result means a winding was flipped.
    EXPECT_TRUE(covered == 0 || covered == kWidth * kHeight) << covered;
    target->Release();
}

TEST(D3D9Lifetime, ResourcesReleasedAfterTheirWindowIsGoneAreSafe) {
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    SDL_Window* window = SDL_CreateWindow("lifetime", 0, 0, 8, 8, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    D3DPRESENT_PARAMETERS parameters{};
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(D3D9CreateDeviceOnWindow(direct3d, window, &parameters, &device), D3D_OK);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(96, 0, 0x142, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);

    // The device is released first: the resources keep it until they go, as in Direct3D.
    EXPECT_EQ(device->Release(), 2u);
    SDL_DestroyWindow(window);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(buffer->Release(), 0u);
    direct3d->Release();
}
