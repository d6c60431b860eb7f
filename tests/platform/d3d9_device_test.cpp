// The device drawing for real into an offscreen window: states, rasterisation rules,
// presentation, render targets, loss and reset.
#include "tests/platform/d3d9_fixture.h"

namespace {

constexpr DWORD kBlack = 0xFF000000u;

DWORD At(const std::vector<DWORD>& pixels, int width, int x, int y) { return pixels[y * width + x]; }

// Count of pixels that differ from `background`.
int Covered(const std::vector<DWORD>& pixels, DWORD background) {
    int count = 0;
    for (DWORD p : pixels) count += p != background;
    return count;
}

int Channel(DWORD argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

}  // namespace

TEST_F(D3D9Test, CreationFillsTheWindowedParametersAndClearsToOpaqueBlack) {
    EXPECT_EQ(presentation_.BackBufferWidth, static_cast<UINT>(kWidth));
    EXPECT_EQ(presentation_.BackBufferHeight, static_cast<UINT>(kHeight));
    EXPECT_EQ(presentation_.BackBufferCount, 1u);

    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456u, 1.0f, 0), D3D_OK);
    std::vector<DWORD> pixels = TargetPixels();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    EXPECT_EQ(Covered(pixels, 0xFF123456u), 0);

    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Covered(TargetPixels(), kBlack), 0);

    D3DDISPLAYMODE mode{};
    ASSERT_EQ(direct3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    EXPECT_GT(mode.Width, 0u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
}

TEST_F(D3D9Test, CreateDeviceThroughAHandleWithoutAnSdlWindowFails) {
    D3DPRESENT_PARAMETERS p = WindowedParameters();
    IDirect3DDevice9* other = reinterpret_cast<IDirect3DDevice9*>(1);
    EXPECT_EQ(direct3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &other),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
}

// Direct3D 9 puts pixel centres at integer coordinates: a quad shifted by -0.5, as the engine
// shifts render-to-texture drawing, covers exactly its pixel, and so does a small quad around a
// centre that OpenGL's half-integer centres would miss.
TEST_F(D3D9Test, PixelCentresLieOnIntegerCoordinates) {
    struct Case {
        float x0, y0, x1, y1;
        int px, py;
    };
    const Case cases[] = {
        {4.5f, 2.5f, 5.5f, 3.5f, 5, 3},
        {1.6f, 1.6f, 2.4f, 2.4f, 2, 2},
        {9.0f, 6.0f, 10.0f, 7.0f, 9, 6},
    };
    for (const Case& c : cases) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        ASSERT_EQ(DrawQuad(c.x0, c.y0, c.x1, c.y1, 0xFFFFFFFFu), D3D_OK);
        std::vector<DWORD> pixels = TargetPixels();
        EXPECT_EQ(Covered(pixels, kBlack), 1) << c.x0 << "," << c.y0;
        EXPECT_EQ(At(pixels, kWidth, c.px, c.py), 0xFFFFFFFFu) << c.x0 << "," << c.y0;
    }
}

TEST_F(D3D9Test, BackBufferIsStoredTopDownAndFlippedOnlyWhenPresented) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    DrawQuad(0, 0, kWidth, 2, 0xFFFF0000u);  // the top two rows red
    std::vector<DWORD> pixels = TargetPixels();
    EXPECT_EQ(At(pixels, kWidth, 3, 0), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, kWidth, 3, kHeight - 1), kBlack);

    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<DWORD> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(D3D9ReadPresentedPixels(device_, &shown, &width, &height));
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    EXPECT_EQ(shown[3] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(shown[(kHeight - 1) * kWidth + 3] & 0xFFFFFFu, 0u);
}

// A back buffer of the window's size is the window's own framebuffer: a frame shows there as
// it is drawn, with no copy. When the window changes size, the next frames go to an off-screen
// back buffer of the old size, still read the right way up.
TEST_F(D3D9Test, ABackBufferOfTheWindowsSizeIsDrawnStraightIntoTheWindow) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    DrawQuad(0, 0, kWidth, 2, 0xFFFF0000u);
    std::vector<DWORD> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(D3D9ReadPresentedPixels(device_, &shown, &width, &height));
    EXPECT_EQ(shown[3] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(shown[(kHeight - 1) * kWidth + 3] & 0xFFFFFFu, 0u);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    SDL_SetWindowSize(window_, 2 * kWidth, 2 * kHeight);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    DrawQuad(0, kHeight - 2, kWidth, kHeight, 0xFF00FF00u);  // the bottom two rows green
    const std::vector<DWORD> pixels = TargetPixels();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    EXPECT_EQ(At(pixels, kWidth, 3, kHeight - 1), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, kWidth, 3, 0), kBlack);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// A back buffer of another size than the window is drawn off-screen and stretched into the
// window by Present, the right way up both when read and when shown.
TEST_F(D3D9Test, ABackBufferOfAnotherSizeIsDrawnOffScreenAndStretchedByPresent) {
    D3DPRESENT_PARAMETERS p = WindowedParameters();
    p.BackBufferWidth = 2 * kWidth;
    p.BackBufferHeight = 2 * kHeight;
    D3D9ForceDeviceLoss(device_, false);
    ASSERT_EQ(device_->Reset(&p), D3D_OK);
    ApplyEngineStates();
    SetPixelProjection(2 * kWidth, 2 * kHeight);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    DrawQuad(0, 0, 2 * kWidth, 4, 0xFFFF0000u);  // the top four rows: two rows of the window
    const std::vector<DWORD> pixels = TargetPixels();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(4 * kWidth * kHeight));
    EXPECT_EQ(At(pixels, 2 * kWidth, 5, 3), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 2 * kWidth, 5, 4), kBlack);
    EXPECT_EQ(At(pixels, 2 * kWidth, 5, 2 * kHeight - 1), kBlack);

    std::vector<DWORD> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(D3D9ReadPresentedPixels(device_, &shown, &width, &height));
    EXPECT_NE(shown[3] & 0xFFFFFFu, 0xFF0000u);  // nothing reaches the window before Present
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_TRUE(D3D9ReadPresentedPixels(device_, &shown, &width, &height));
    ASSERT_EQ(width, kWidth);
    EXPECT_EQ(shown[3] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(shown[kWidth + 3] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(shown[(kHeight - 1) * kWidth + 3] & 0xFFFFFFu, 0u);
}

// A target without alpha keeps alpha 1 through a clear whose colour has alpha 0: blending by the
// destination's alpha then keeps the cleared colour.
TEST_F(D3D9Test, ClearingATargetWithoutAlphaLeavesItsAlphaAtOne) {
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target,
                                     nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    target->GetSurfaceLevel(0, &surface);
    device_->SetRenderTarget(0, surface);
    SetPixelProjection(4, 4);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF0000u, 1.0f, 0);
    device_->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_DESTALPHA);
    DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFF0000FFu);
    EXPECT_EQ(Pixels(surface)[5], 0xFFFF0000u);
    surface->Release();
    target->Release();
}

TEST_F(D3D9Test, ModulatesTextureAndDiffuseColourAndAlpha) {
    IDirect3DTexture9* texture = MakeTexture(2, 2, std::vector<DWORD>(4, 0x80FF8040u));
    ASSERT_NE(texture, nullptr);
    device_->SetTexture(0, texture);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                     nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    target->GetSurfaceLevel(0, &surface);
    device_->SetRenderTarget(0, surface);
    SetPixelProjection(4, 4);
    DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0x80808080u);  // half of everything, alpha too
    std::vector<DWORD> pixels = Pixels(surface);
    EXPECT_NEAR(Channel(pixels[5], 24), 0x40, 1);
    EXPECT_NEAR(Channel(pixels[5], 16), 0x80, 1);
    EXPECT_NEAR(Channel(pixels[5], 8), 0x40, 1);
    EXPECT_NEAR(Channel(pixels[5], 0), 0x20, 1);

    // Without a texture the diffuse colour is drawn as it is.
    device_->SetTexture(0, nullptr);
    DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0xC0102030u);
    EXPECT_EQ(Pixels(surface)[5], 0xC0102030u);
    surface->Release();
    target->Release();
    texture->Release();
}

// Normal and additive blending into an A8R8G8B8 target; the alpha channel follows the
// separate alpha factors (ONE, INVSRCALPHA), not the colour factors.
TEST_F(D3D9Test, BlendsWithSeparateAlphaFactors) {
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                     nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    target->GetSurfaceLevel(0, &surface);
    device_->SetRenderTarget(0, surface);
    SetPixelProjection(4, 4);
    struct Case {
        DWORD dest_blend;
        DWORD red, alpha;
    };
    // Destination red 0x80 at alpha 0x80; source red 0xFF at alpha 0x80.
    const Case cases[] = {
        {D3DBLEND_INVSRCALPHA, 0xFF * 0x80 / 255 + 0x80 * (255 - 0x80) / 255, 0x80 + 0x80 * (255 - 0x80) / 255},
        {D3DBLEND_ONE, 0xFF, 0x80 + 0x80 * (255 - 0x80) / 255},
    };
    for (const Case& c : cases) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80800000u, 1.0f, 0);
        device_->SetRenderState(D3DRS_DESTBLEND, c.dest_blend);
        DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0x80FF0000u);
        const DWORD p = Pixels(surface)[5];
        EXPECT_NEAR(Channel(p, 16), static_cast<int>(c.red), 2) << c.dest_blend;
        EXPECT_NEAR(Channel(p, 24), static_cast<int>(c.alpha), 2) << c.dest_blend;
    }
    surface->Release();
    target->Release();
}

// A 2×1 texture, black then white, stretched over 8 pixels: point sampling gives two hard
// halves, linear sampling a ramp.
TEST_F(D3D9Test, SamplesWithPointOrLinearFiltering) {
    IDirect3DTexture9* texture = MakeTexture(2, 1, {0xFF000000u, 0xFFFFFFFFu});
    device_->SetTexture(0, texture);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    auto row = [&](DWORD filter) {
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        DrawQuad(-0.5f, -0.5f, 7.5f, 0.5f, 0xFFFFFFFFu);
        std::vector<DWORD> pixels = TargetPixels();
        std::vector<int> red;
        for (int x = 0; x < 8; ++x) red.push_back(Channel(pixels[x], 16));
        return red;
    };
    const std::vector<int> point = row(D3DTEXF_POINT);
    EXPECT_EQ(point, (std::vector<int>{0, 0, 0, 0, 255, 255, 255, 255}));
    const std::vector<int> none = row(D3DTEXF_NONE);
    EXPECT_EQ(none, point);
    const std::vector<int> linear = row(D3DTEXF_LINEAR);
    EXPECT_LT(linear[2], linear[3]);
    EXPECT_LT(linear[3], linear[4]);
    EXPECT_LT(linear[4], linear[5]);
    EXPECT_GT(linear[3], 0);
    EXPECT_LT(linear[4], 255);
    texture->Release();
}

// The texture matrix applies to (u, v, 1, 0): the translation of a 2D transform sits in the
// third row. Here it picks the right half of a 2×1 texture.
TEST_F(D3D9Test, TextureTransformMovesCoordinatesIn2D) {
    IDirect3DTexture9* texture = MakeTexture(2, 1, {0xFF0000FFu, 0xFF00FF00u});
    device_->SetTexture(0, texture);
    D3DMATRIX matrix = Identity();
    matrix._11 = 0.5f;
    matrix._31 = 0.5f;
    device_->SetTransform(D3DTS_TEXTURE0, &matrix);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    DrawQuad(-0.5f, -0.5f, 3.5f, 0.5f, 0xFFFFFFFFu);
    std::vector<DWORD> pixels = TargetPixels();
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixels[x], 0xFF00FF00u) << x;

    device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    DrawQuad(-0.5f, -0.5f, 3.5f, 0.5f, 0xFFFFFFFFu);
    EXPECT_EQ(TargetPixels()[0], 0xFF0000FFu);
    texture->Release();
}

// A world-space plane x·1 + 0·y − 8 ≥ 0 keeps only the right part of a quad; the world
// transform moves the geometry but not the plane.
TEST_F(D3D9Test, ClipPlaneCutsAQuadInWorldSpace) {
    const float plane[4] = {1.0f, 0.0f, 0.0f, -8.0f};
    ASSERT_EQ(device_->SetClipPlane(0, plane), D3D_OK);
    device_->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    DrawQuad(-0.5f, -0.5f, 15.5f, 3.5f, 0xFFFFFFFFu);
    std::vector<DWORD> pixels = TargetPixels();
    EXPECT_EQ(At(pixels, kWidth, 7, 1), kBlack);
    EXPECT_EQ(At(pixels, kWidth, 8, 1), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, kWidth, 15, 1), 0xFFFFFFFFu);

    D3DMATRIX world = Identity();
    world._41 = 4.0f;  // the quad now spans 3.5 .. 19.5; the cut stays at x = 8
    device_->SetTransform(D3DTS_WORLD, &world);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    DrawQuad(-0.5f, -0.5f, 15.5f, 3.5f, 0xFFFFFFFFu);
    pixels = TargetPixels();
    EXPECT_EQ(At(pixels, kWidth, 7, 1), kBlack);
    EXPECT_EQ(At(pixels, kWidth, 8, 1), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, kWidth, 19, 1), 0xFFFFFFFFu);

    device_->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    DrawQuad(-0.5f, -0.5f, 15.5f, 3.5f, 0xFFFFFFFFu);
    pixels = TargetPixels();
    EXPECT_EQ(At(pixels, kWidth, 4, 1), 0xFFFFFFFFu);
}

TEST_F(D3D9Test, DrawsListsStripsAndPointsAndRefusesRangesBeyondTheBuffer) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    // A triangle list of one quad (two triangles) over pixels 0..1 × 0..1.
    vertices_[0] = {-0.5f, -0.5f, 0, 0xFFFFFFFFu, 0, 0};
    vertices_[1] = {-0.5f, 1.5f, 0, 0xFFFFFFFFu, 0, 0};
    vertices_[2] = {1.5f, -0.5f, 0, 0xFFFFFFFFu, 0, 0};
    vertices_[3] = {1.5f, -0.5f, 0, 0xFFFFFFFFu, 0, 0};
    vertices_[4] = {-0.5f, 1.5f, 0, 0xFFFFFFFFu, 0, 0};
    vertices_[5] = {1.5f, 1.5f, 0, 0xFFFFFFFFu, 0, 0};
    EXPECT_EQ(Draw(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    EXPECT_EQ(Covered(TargetPixels(), kBlack), 4);

    // Six points at pixel centres.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    for (int i = 0; i < 6; ++i) vertices_[10 + i] = {static_cast<float>(3 * i + 1), 5.0f, 0, 0xFF00FF00u, 0, 0};
    EXPECT_EQ(Draw(D3DPT_POINTLIST, 10, 6), D3D_OK);
    std::vector<DWORD> pixels = TargetPixels();
    EXPECT_EQ(Covered(pixels, kBlack), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(At(pixels, kWidth, 3 * i + 1, 5), 0xFF00FF00u) << i;

    // A strip whose last vertex would lie past the 64-vertex buffer draws nothing.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    EXPECT_EQ(Draw(D3DPT_TRIANGLESTRIP, 62, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(Covered(TargetPixels(), kBlack), 0);
    EXPECT_EQ(device_->SetFVF(0x102), D3DERR_INVALIDCALL);
}

// Vertices written through the pointer kept from the buffer's lock take effect at the next draw.
TEST_F(D3D9Test, VerticesWrittenWithoutLockingAreDrawn) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    DrawQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFF0000u);
    DrawQuad(1.5f, -0.5f, 2.5f, 0.5f, 0xFF0000FFu);  // same buffer, rewritten in place
    std::vector<DWORD> pixels = TargetPixels();
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[2], 0xFF0000FFu);
}

TEST_F(D3D9Test, CullModeFollowsDirect3DWinding) {
    // Top-left, top-right, bottom-left: clockwise on a y-down screen.
    vertices_[0] = {-0.5f, -0.5f, 0, 0xFFFFFFFFu, 0, 0};
    vertices_[1] = {3.5f, -0.5f, 0, 0xFFFFFFFFu, 0, 0};
    vertices_[2] = {-0.5f, 3.5f, 0, 0xFFFFFFFFu, 0, 0};
    struct Case {
        DWORD cull;
        bool drawn;
    };
    for (const Case c : {Case{D3DCULL_NONE, true}, Case{D3DCULL_CCW, true}, Case{D3DCULL_CW, false}}) {
        device_->SetRenderState(D3DRS_CULLMODE, c.cull);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        Draw(D3DPT_TRIANGLELIST, 0, 1);
        EXPECT_EQ(TargetPixels()[0] != kBlack, c.drawn) << c.cull;
    }
}

// Drawing into a render-target texture with the engine's half-pixel world shift, then drawing
// that texture onto the back buffer, lands texel for pixel.
TEST_F(D3D9Test, RenderToTextureThenDrawnToTheScreen) {
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                     nullptr),
              D3D_OK);
    IDirect3DSurface9* saved = nullptr;
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(0, &saved), D3D_OK);
    target->GetSurfaceLevel(0, &surface);
    ASSERT_EQ(device_->SetRenderTarget(0, surface), D3D_OK);
    SetPixelProjection(8, 4);
    D3DMATRIX shift = Identity();
    shift._41 = -0.5f;
    shift._42 = -0.5f;
    device_->SetTransform(D3DTS_WORLD, &shift);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    DrawQuad(1, 1, 2, 2, 0xFFFF0000u);  // texel (1, 1)
    DrawQuad(6, 3, 8, 4, 0xFF00FF00u);  // texels (6, 3) and (7, 3)
    std::vector<DWORD> texels = Pixels(surface);
    EXPECT_EQ(Covered(texels, 0u), 3);
    EXPECT_EQ(texels[1 * 8 + 1], 0xFFFF0000u);
    EXPECT_EQ(texels[3 * 8 + 7], 0xFF00FF00u);

    ASSERT_EQ(device_->SetRenderTarget(0, saved), D3D_OK);
    saved->Release();
    surface->Release();
    SetPixelProjection(kWidth, kHeight);
    device_->SetTransform(D3DTS_WORLD, &shift);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    device_->SetTexture(0, target);
    DrawQuad(10, 5, 18, 9, 0xFFFFFFFFu);
    std::vector<DWORD> pixels = TargetPixels();
    EXPECT_EQ(Covered(pixels, kBlack), 3);
    EXPECT_EQ(At(pixels, kWidth, 11, 6), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, kWidth, 16, 8), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, kWidth, 17, 8), 0xFF00FF00u);
    target->Release();
}

TEST_F(D3D9Test, ScenesRefuseNestingWithoutStoppingTheDrawing) {
    EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
    // A draw outside any scene still draws.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    PutQuad(0, -0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFFu);
    device_->SetStreamSource(0, buffer_, 0, 24);
    device_->SetFVF(0x142);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(TargetPixels()[0], 0xFFFFFFFFu);
}

// ---- Loss and reset ------------------------------------------------------------------------

TEST_F(D3D9Test, ForcedLossIsReportedUntilReset) {
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    D3D9ForceDeviceLoss(device_, true);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS p = WindowedParameters();
    EXPECT_EQ(device_->Reset(&p), D3DERR_DEVICELOST);

    D3D9ForceDeviceLoss(device_, false);  // the window is back
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    ASSERT_EQ(device_->Reset(&p), D3D_OK);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(D3D9Test, ResetIsRefusedWhileADefaultPoolTextureLives) {
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                     nullptr),
              D3D_OK);
    IDirect3DTexture9* dynamic = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dynamic,
                                     nullptr),
              D3D_OK);
    D3D9ForceDeviceLoss(device_, false);
    D3DPRESENT_PARAMETERS p = WindowedParameters();
    EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    target->Release();
    EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
    dynamic->Release();
    EXPECT_EQ(device_->Reset(&p), D3D_OK);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
}

// Managed textures and vertex buffers survive a reset and draw afterwards; the reset puts
// Direct3D's default states back, so the caller applies its own again.
TEST_F(D3D9Test, ManagedResourcesSurviveAReset) {
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFF00FF00u});
    PutQuad(0, -0.5f, -0.5f, 1.5f, 1.5f, 0xFFFFFFFFu);
    D3D9ForceDeviceLoss(device_, false);
    D3DPRESENT_PARAMETERS p = WindowedParameters();
    ASSERT_EQ(device_->Reset(&p), D3D_OK);
    ApplyEngineStates();
    device_->SetTexture(0, texture);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    EXPECT_EQ(Draw(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    std::vector<DWORD> pixels = TargetPixels();
    EXPECT_EQ(pixels[0], 0xFF00FF00u);
    EXPECT_EQ(At(pixels, kWidth, 1, 1), 0xFF00FF00u);
    texture->Release();
}

// A device made windowed is lost when its window goes full screen behind its back; a reset
// into full screen, which puts the window in full screen itself, is not.
TEST_F(D3D9Test, FullScreenSwitchBehindTheDevicesBackLosesIt) {
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    D3DDISPLAYMODE mode{};
    direct3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    D3DPRESENT_PARAMETERS p{};
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.BackBufferFormat = mode.Format;
    p.Windowed = FALSE;
    p.BackBufferWidth = mode.Width;
    p.BackBufferHeight = mode.Height;
    p.BackBufferCount = 3;
    p.FullScreen_RefreshRateInHz = 60;
    ASSERT_EQ(device_->Reset(&p), D3D_OK);
    EXPECT_NE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    device_->GetRenderTarget(0, &back);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    back->Release();
    EXPECT_EQ(desc.Width, mode.Width);
    EXPECT_EQ(desc.Height, mode.Height);

    // Leaving full screen behind its back loses it again; resetting windowed restores the window.
    SDL_SetWindowFullscreen(window_, 0);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS windowed = WindowedParameters();
    ASSERT_EQ(device_->Reset(&windowed), D3D_OK);
    EXPECT_EQ(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(D3D9Test, ReleasingTheCurrentTargetOrBoundTextureLeavesTheDeviceSafe) {
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                     nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    target->GetSurfaceLevel(0, &surface);
    device_->SetRenderTarget(0, surface);
    device_->SetTexture(0, target);
    surface->Release();
    EXPECT_EQ(target->Release(), 0u);
    // The back buffer is the target again and nothing is bound: drawing still works.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    DrawQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFFu);
    std::vector<DWORD> pixels = TargetPixels();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
}

// Every OpenGL call of the stand-in is followed by an error check while checks are on (the test
// main turns them on): an error left by a call is kept with that call's name, once.
TEST_F(D3D9Test, AnOpenGLErrorIsKeptWithTheNameOfTheCallAfterWhichItWasRaised) {
    using BindTexture = void (*)(unsigned, unsigned);
    auto bind = reinterpret_cast<BindTexture>(SDL_GL_GetProcAddress("glBindTexture"));
    ASSERT_NE(bind, nullptr);
    std::string call;
    unsigned error = 0;
    EXPECT_FALSE(D3D9TakeOpenGLError(&call, &error));
    bind(0x1234, 0);  // not a texture target: GL_INVALID_ENUM, left pending in the device's context
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    ASSERT_TRUE(D3D9TakeOpenGLError(&call, &error));
    EXPECT_EQ(error, 0x0500u);  // GL_INVALID_ENUM
    EXPECT_EQ(call.rfind("gl", 0), 0u) << call;
    EXPECT_FALSE(D3D9TakeOpenGLError(&call, &error));

    // Off, nothing is kept.
    D3D9CheckOpenGLErrors(false);
    bind(0x1234, 0);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    EXPECT_FALSE(D3D9TakeOpenGLError(&call, &error));
    auto get_error = reinterpret_cast<unsigned (*)()>(SDL_GL_GetProcAddress("glGetError"));
    while (get_error() != 0) {
    }
    D3D9CheckOpenGLErrors(true);
}

// Present waits for the retrace only where it was asked for and the driver granted the swap
// interval; the immediate interval never waits.
TEST_F(D3D9Test, PresentWaitsForTheRetraceOnlyWhenAskedAndGranted) {
    EXPECT_EQ(D3D9PresentWaitsForRetrace(device_) != FALSE, SDL_GL_GetSwapInterval() != 0);
    D3DPRESENT_PARAMETERS immediate = WindowedParameters();
    immediate.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ASSERT_EQ(device_->Reset(&immediate), D3D_OK);
    EXPECT_EQ(D3D9PresentWaitsForRetrace(device_), FALSE);
    EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
    EXPECT_EQ(D3D9PresentWaitsForRetrace(nullptr), FALSE);
}
