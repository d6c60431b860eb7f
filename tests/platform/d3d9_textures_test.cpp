// Textures and surfaces: creation rules, locking, descriptions, reference counts.
#include "tests/platform/d3d9_fixture.h"

// The texture is 4 texels wide at 4 bytes each, so a row takes 16 bytes and texel (x, y) is word y
// * 4 + x of the pixels read back.
TEST_F(D3D9Test, LockRectHandsOutRowsWithTheirPitchAndUploadsOnUnlock) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 16);
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    auto* bytes = static_cast<unsigned char*>(locked.pBits);
    // Texel (1, 1): bytes B, G, R, A.
    bytes[locked.Pitch + 4 + 0] = 0x11;
    bytes[locked.Pitch + 4 + 1] = 0x22;
    bytes[locked.Pitch + 4 + 2] = 0x33;
    bytes[locked.Pitch + 4 + 3] = 0x44;
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    // The first unlock ended the only lock, so a second one has nothing to end and is refused.
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    // The bytes were written lowest address first, and a little-endian word reads them in reverse:
    // 11 22 33 44 becomes 0x44332211.
    EXPECT_EQ(TexturePixels(texture)[4 + 1], 0x44332211u);

    // A rectangle lock points at the rectangle's first texel and keeps the whole row pitch.
    const RECT area{2, 1, 4, 2};
    // The right and bottom edges of a rectangle are exclusive, so this one holds the texels (2, 1)
    // and (3, 1). The write through pBits therefore lands in column 2 of row 1, index 4 + 2.
    ASSERT_EQ(texture->LockRect(0, &locked, &area, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 16);
    *static_cast<DWORD*>(locked.pBits) = 0xFF0000FFu;
    texture->UnlockRect(0);
    EXPECT_EQ(TexturePixels(texture)[4 + 2], 0xFF0000FFu);
    // A right edge of 5 passes the width of 4, and the whole lock is refused rather than cut to
    // fit.
    const RECT outside{2, 1, 5, 2};
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);

    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    // The texture was created with one level, so level 0 is the last valid index.
    EXPECT_EQ(texture->GetLevelDesc(1, &desc), D3DERR_INVALIDCALL);
    texture->Release();
}

TEST_F(D3D9Test, RenderTargetsRefuseLockRectAndDynamicTexturesAccept) {
    struct Case {
        DWORD usage;
        D3DPOOL pool;
        HRESULT lock;
    };
    // In the default pool the dynamic usage is what makes a texture lockable; a managed texture
    // needs no usage flag for it.
    const Case cases[] = {
        {D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {0, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, D3D_OK},
        {0, D3DPOOL_MANAGED, D3D_OK},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device_->CreateTexture(8, 8, 1, c.usage, D3DFMT_A8R8G8B8, c.pool, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), c.lock) << c.usage << " " << c.pool;
        if (c.lock == D3D_OK) {
            // 8 texels of 4 bytes.
            EXPECT_EQ(locked.Pitch, 32);
            texture->UnlockRect(0);
        }
        texture->Release();
    }
}

TEST_F(D3D9Test, CreateTextureRefusesWhatDirect3DRefuses) {
    struct Case {
        UINT width, height;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
    };
    // One reason to refuse per row: a width of zero, a depth format in the managed pool, a render
    // target in the managed pool, a dynamic texture in the managed pool, and a width of 1048576
    // texels, beyond what the device takes.
    const Case cases[] = {
        {0, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {8, 8, 0, D3DFMT_D16, D3DPOOL_MANAGED},
        {8, 8, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {8, 8, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {1u << 20, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
    };
    for (const Case& c : cases) {
        // The pointer starts as a non-null dummy, so the null check below proves that the failing
        // call cleared it instead of leaving it alone.
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
        EXPECT_EQ(device_->CreateTexture(c.width, c.height, 1, c.usage, c.format, c.pool, &texture, nullptr),
                  D3DERR_INVALIDCALL)
            << c.width << " " << c.format;
        EXPECT_EQ(texture, nullptr);
    }
}

// An X8R8G8B8 texture samples with alpha 1 whatever its alpha bytes hold.
TEST_F(D3D9Test, X8R8G8B8TexturesSampleOpaque) {
    // The texel's top byte is 0. Were it read as alpha, the blend would leave the black background
    // untouched; green at full strength shows that it was taken as 1.
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0x0000FF00u}, D3DFMT_X8R8G8B8);
    ASSERT_NE(texture, nullptr);
    device_->SetTexture(0, texture);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // Half a pixel to each side of (0, 0) covers just the first pixel, the one read below.
    DrawQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFFu);  // blended with SRCALPHA / INVSRCALPHA
    EXPECT_EQ(TargetPixels()[0], 0xFF00FF00u);
    texture->Release();
}

// A picture stretched with linear filtering keeps its own colour at its edges (clamped: the
// top row blends in nothing of the bottom row); a draw whose coordinates leave 0..1 repeats it.
TEST_F(D3D9Test, StretchedPicturesClampAtTheirEdgesAndCoordinatesBeyondOneRepeat) {
    constexpr DWORD kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;
    IDirect3DTexture9* texture = MakeTexture(2, 2, {kRed, kRed, kBlue, kBlue});
    ASSERT_NE(texture, nullptr);
    device_->SetTexture(0, texture);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // The top row samples at v = 0.5 / 16, which is 0.0625 texels down and so above the first
    // texel's centre at 0.5. Clamping gives pure red there; repeating would mix in about 44
    // percent of the blue row from the other side.
    DrawQuad(-0.5f, -0.5f, kWidth - 0.5f, kHeight - 0.5f, 0xFFFFFFFFu);
    std::vector<DWORD> pixels = TargetPixels();
    for (int x : {0, 15, 31}) {
        EXPECT_EQ(pixels[x], kRed) << x;
        EXPECT_EQ(pixels[(kHeight - 1) * kWidth + x], kBlue) << x;
    }

    // Twice across, point sampled: left, right, left, right texel in quarters of the width.
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    const DWORD kGreen = 0xFF00FF00u;
    // Point sampling returns whole texel colours, so the stripes can be compared exactly, without
    // blended values at their borders.
    IDirect3DTexture9* stripes = MakeTexture(2, 1, {kRed, kGreen});
    ASSERT_NE(stripes, nullptr);
    device_->SetTexture(0, stripes);
    // u runs from 0 to 2 over 32 pixels, so the picture fits twice and each texel is 8 pixels
    // wide.
    PutQuad(0, -0.5f, -0.5f, kWidth - 0.5f, kHeight - 0.5f, 0xFFFFFFFFu, 0, 0, 2, 1);
    Draw(D3DPT_TRIANGLESTRIP, 0, 2);
    pixels = TargetPixels();
    const DWORD expected[4] = {kRed, kGreen, kRed, kGreen};
    // The probes sit in row 8 at columns 4, 12, 20 and 28, well inside the stripes. Column 20
    // samples u = 20.5 / 16 = 1.28, which repeats to 0.28, the left texel again; a clamped lookup
    // would give green.
    for (int quarter = 0; quarter < 4; ++quarter) EXPECT_EQ(pixels[8 * kWidth + quarter * 8 + 4], expected[quarter]) << quarter;
    device_->SetTexture(0, nullptr);
    texture->Release();
    stripes->Release();
}

TEST_F(D3D9Test, SurfacesShareTheirTexturesReferences) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                     nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    // Texture and surface share one count: creating the texture makes it 1, this call makes it 2,
    // and the AddRef below reports 3.
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    EXPECT_EQ(texture->AddRef(), 3u);
    EXPECT_EQ(texture->Release(), 2u);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Height, 4u);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(texture->Release(), 1u);  // the surface still holds it
    // The last reference goes through the surface, and the count of 0 shows that the pair is
    // released together.
    EXPECT_EQ(surface->Release(), 0u);

    // A device lives as long as its resources.
    IDirect3DTexture9* managed = MakeTexture(1, 1, {0u});
    // The device has no call that reads its count, so a paired AddRef and Release is used, and
    // Release reports what remains.
    device_->AddRef();
    EXPECT_EQ(device_->Release(), 3u);  // the test's reference, the vertex buffer's, the texture's
    managed->Release();
}

TEST_F(D3D9Test, SetRenderTargetTakesOnlyRenderTargetSurfaces) {
    IDirect3DTexture9* dynamic = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dynamic, nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    // A dynamic texture hands out its surface as usual; it is the missing render target usage that
    // makes SetRenderTarget refuse it.
    dynamic->GetSurfaceLevel(0, &surface);
    EXPECT_EQ(device_->SetRenderTarget(0, surface), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    // Neither refused call may have changed the target. The texture is 8 wide and the back buffer
    // 32, so the width tells them apart.
    IDirect3DSurface9* current = nullptr;
    device_->GetRenderTarget(0, &current);
    D3DSURFACE_DESC desc{};
    current->GetDesc(&desc);
    EXPECT_EQ(desc.Width, static_cast<UINT>(kWidth));  // still the back buffer
    current->Release();
    surface->Release();
    dynamic->Release();
}
