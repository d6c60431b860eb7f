// D3DX over the device: textures from PNG and JPEG data, render-to-surface, the line object.
#include <lodepng.h>

#include <cstdlib>
#include <string>

#include "platform/d3dx9_objects.h"
#include "platform/d3dx9_textures.h"
#include "tests/platform/d3d9_fixture.h"
#include "tests/support/test_environment.h"

namespace {

// A PNG of a 2×1 image in the given LodePNG colour type, from RGBA pixels.
std::string EncodePng(const std::vector<unsigned char>& rgba, unsigned width, unsigned height,
                      LodePNGColorType type) {
    unsigned char* out = nullptr;
    size_t size = 0;
    std::vector<unsigned char> raw;
    // The channel count also picks what is kept of each RGBA pixel: RGBA copies 4 bytes, RGB drops
    // alpha, and any other type keeps the red byte alone. The pixel 10 20 30 80 in hex therefore
    // becomes a grey of 10. Types that need more than one byte per pixel, other than these two,
    // would leave the data too short.
    const unsigned channels = type == LCT_RGBA ? 4 : type == LCT_RGB ? 3 : 1;
    for (size_t i = 0; i < rgba.size(); i += 4)
        for (unsigned c = 0; c < channels; ++c) raw.push_back(rgba[i + c]);
    // The encoder is told the sizes but not the length of the data, so `rgba` must hold width ×
    // height × 4 bytes. The last argument is the bit depth of a channel.
    lodepng_encode_memory(&out, &size, raw.data(), width, height, type, 8);
    std::string bytes(reinterpret_cast<char*>(out), size);
    // LodePNG allocates the output with malloc by default, so it is copied into the string first
    // and then given to free.
    std::free(out);
    return bytes;
}

// Reads one texel of level 0, which must have a 32-bit format. A failed lock returns 0, the same
// value as a transparent black texel.
DWORD Texel(IDirect3DTexture9* texture, int x, int y) {
    D3DLOCKED_RECT locked{};
    if (texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return 0;
    // Pitch is the distance between rows in bytes and may exceed width × 4, so the offset is
    // worked out on a char pointer before the cast.
    const DWORD texel = *reinterpret_cast<const DWORD*>(static_cast<const char*>(locked.pBits) + y * locked.Pitch + x * 4);
    texture->UnlockRect(0);
    return texel;
}

D3DFORMAT FormatOf(IDirect3DTexture9* texture) {
    // Zeroed first, so a description that is not filled in reads as D3DFMT_UNKNOWN.
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    return desc.Format;
}

}  // namespace

TEST_F(D3D9Test, PngBecomesA8R8G8B8WithAlphaAndX8R8G8B8Without) {
    const std::vector<unsigned char> rgba = {0x10, 0x20, 0x30, 0x80, 0xFF, 0x00, 0x00, 0xFF};
    struct Case {
        LodePNGColorType type;
        D3DFORMAT format;
        DWORD first;
    };
    // `first` is the left pixel as ARGB. Bytes 10 20 30 80 give 0x80102030 with alpha; without it
    // the colour is taken as opaque, and the grey file repeats its single value 10 in all three
    // colours.
    const Case cases[] = {
        {LCT_RGBA, D3DFMT_A8R8G8B8, 0x80102030u},
        {LCT_RGB, D3DFMT_X8R8G8B8, 0xFF102030u},
        {LCT_GREY, D3DFMT_X8R8G8B8, 0xFF101010u},
    };
    for (const Case& c : cases) {
        const std::string png = EncodePng(rgba, 2, 1, c.type);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileInMemory(device_, png.data(), static_cast<UINT>(png.size()), &texture),
                  D3D_OK)
            << c.type;
        EXPECT_EQ(FormatOf(texture), c.format) << c.type;
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, 2u);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        // The top byte of an X8R8G8B8 texel has no meaning, so it is forced to FF before the
        // comparison. For A8R8G8B8 nothing is forced, and alpha 0x80 must match exactly.
        EXPECT_EQ(Texel(texture, 0, 0) | (c.format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u), c.first) << c.type;
        texture->Release();
    }
}

TEST_F(D3D9Test, JpegIsDecodedFromAFileWithAWindowsPath) {
    testing_support::TempDir folder;
    testing_support::WriteFile(folder.Path() / "Images" / "Red_Blue.jpg",
                               testing_support::ReadFile(testing_support::TestDataPath("d3d9/red_blue.jpg")));
    // Both the separators and the letter case differ from the file just written, so on a
    // case-sensitive file system the load succeeds only if the path is resolved with both
    // differences allowed for.
    const std::string path = folder.Str() + "\\images\\red_blue.JPG";
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &texture), D3D_OK);
    EXPECT_EQ(FormatOf(texture), D3DFMT_X8R8G8B8);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Height, 8u);
    // One texel well inside each side is sampled, red on the left and blue on the right. JPEG is
    // lossy, so the channels are held to bounds rather than exact values.
    const DWORD left = Texel(texture, 2, 4);
    const DWORD right = Texel(texture, 13, 4);
    EXPECT_GT((left >> 16) & 0xFF, 0xF0u);
    EXPECT_LT(left & 0xFF, 0x10u);
    EXPECT_GT(right & 0xFF, 0xF0u);
    EXPECT_LT((right >> 16) & 0xFF, 0x10u);
    texture->Release();
}

TEST_F(D3D9Test, UnreadableImagesFail) {
    const std::string png = EncodePng({1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, LCT_RGBA);
    const std::string jpeg = testing_support::ReadFile(testing_support::TestDataPath("d3d9/red_blue.jpg"));
    std::string bitmap(62, '\0');  // a format D3DX would read, but not reproduced
    bitmap[0] = 'B';
    bitmap[1] = 'M';
    const std::string inputs[] = {
        "not an image at all",
        png.substr(0, png.size() / 2),    // truncated PNG
        jpeg.substr(0, 40),               // truncated JPEG
        bitmap,
    };
    for (const std::string& input : inputs) {
        // Starts as a non-null dummy so that the null check below proves the failing call cleared
        // the output itself.
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
        EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device_, input.data(), static_cast<UINT>(input.size()), &texture),
                  D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture, nullptr);
    }
    IDirect3DTexture9* texture = nullptr;
    // A missing file has its own error, distinct from the one for data that cannot be decoded.
    EXPECT_EQ(D3DXCreateTextureFromFileA(device_, "/no/such/picture.png", &texture), D3DERR_NOTFOUND);
    EXPECT_EQ(texture, nullptr);
}

// The two halves of the creation from memory: an image decoded on its own becomes the same
// texture; sides above the given limit, or above the device's, and empty images are refused.
TEST_F(D3D9Test, AnImageDecodedApartMakesTheSameTextureAndOversizedOnesAreRefused) {
    const std::string png = EncodePng({1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, LCT_RGBA);
    D3DXDecodedImage image;
    // The limit is inclusive: a side of 2 passes a limit of 2, while the same image is refused
    // below with a limit of 1.
    ASSERT_EQ(D3DXDecodeImageInMemory(png.data(), static_cast<UINT>(png.size()), 2, &image), D3D_OK);
    // Decoding swaps red and blue: RGBA 1 2 3 4 becomes 3 2 1 4, the byte order of an A8R8G8B8
    // texel in memory.
    EXPECT_EQ(image.bgra, (std::vector<unsigned char>{3, 2, 1, 4, 7, 6, 5, 8}));
    EXPECT_TRUE(image.has_alpha);
    D3DXDecodedImage small;
    EXPECT_EQ(D3DXDecodeImageInMemory(png.data(), static_cast<UINT>(png.size()), 1, &small), D3DXERR_INVALIDDATA);

    IDirect3DTexture9* apart = nullptr;
    IDirect3DTexture9* whole = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromDecodedImage(device_, image, &apart), D3D_OK);
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(device_, png.data(), static_cast<UINT>(png.size()), &whole), D3D_OK);
    for (IDirect3DTexture9* texture : {apart, whole}) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const auto* texels = static_cast<const unsigned char*>(locked.pBits);
        // The image is a single row of two texels, so 8 bytes cover it and the pitch plays no
        // part.
        EXPECT_EQ(std::vector<unsigned char>(texels, texels + 8), image.bgra);
        texture->UnlockRect(0);
        texture->Release();
    }

    D3DXDecodedImage huge;
    huge.width = 1u << 20;
    huge.height = 1;
    // The buffer gets the full size for its width, so the refusal comes from the width and not
    // from missing pixels.
    huge.bgra.resize(static_cast<std::size_t>(huge.width) * 4);
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(D3DXCreateTextureFromDecodedImage(device_, huge, &texture), D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(D3DXCreateTextureFromDecodedImage(device_, D3DXDecodedImage(), &texture), D3DXERR_INVALIDDATA);
}

TEST_F(D3D9Test, CreateTextureWithD3DXDefaults) {
    IDirect3DTexture9* texture = nullptr;
    // D3DX_DEFAULT and 0 both stand for an unspecified side, and each becomes 256. The unknown
    // format becomes A8R8G8B8.
    ASSERT_EQ(D3DXCreateTexture(device_, D3DX_DEFAULT, 0, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 256u);
    EXPECT_EQ(desc.Height, 256u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    texture->Release();
}

// The renderer's path for a dynamic texture: end its own scene, begin the object's scene on the
// texture, clear and draw with its own scene bracketing inside, end the object's scene.
TEST_F(D3D9Test, RenderToSurfaceDrawsIntoADynamicTexture) {
    IDirect3DTexture9* dynamic = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dynamic, nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    dynamic->GetSurfaceLevel(0, &surface);
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    ID3DXRenderToSurface* render = nullptr;
    ASSERT_EQ(D3DXCreateRenderToSurface(device_, desc.Width, desc.Height, desc.Format, TRUE, D3DFMT_D16, &render),
              D3D_OK);
    D3DVIEWPORT9 viewport{0, 0, 8, 4, 0, 1};
    // Any viewport here is refused, even this one that spans the whole surface; the null viewport
    // below is accepted.
    EXPECT_EQ(render->BeginScene(surface, &viewport), D3DERR_INVALIDCALL);

    ASSERT_EQ(render->BeginScene(surface, nullptr), D3D_OK);
    // The refused second call must leave the open scene intact, since the drawing below relies on
    // it.
    EXPECT_EQ(render->BeginScene(surface, nullptr), D3DERR_INVALIDCALL);
    SetPixelProjection(8, 4);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Pixel centres lie on integers, so x from 1.5 to 3.5 holds centres 2 and 3, and y from 0.5 to
    // 1.5 holds only 1.
    DrawQuad(1.5f, 0.5f, 3.5f, 1.5f, 0xFF00FF00u);  // texels (2, 1) and (3, 1)
    ASSERT_EQ(render->EndScene(D3DX_FILTER_NONE), D3D_OK);
    EXPECT_EQ(render->EndScene(D3DX_FILTER_NONE), D3DERR_INVALIDCALL);

    IDirect3DSurface9* current = nullptr;
    // GetRenderTarget adds a reference, which has to be released or it would outlive the check.
    device_->GetRenderTarget(0, &current);
    D3DSURFACE_DESC current_desc{};
    current->GetDesc(&current_desc);
    EXPECT_EQ(current_desc.Width, static_cast<UINT>(kWidth));  // the back buffer again
    current->Release();

    std::vector<DWORD> texels = Pixels(surface);
    EXPECT_EQ(texels[1 * 8 + 2], 0xFF00FF00u);
    EXPECT_EQ(texels[1 * 8 + 3], 0xFF00FF00u);
    EXPECT_EQ(texels[0], 0u);
    // The texture's system copy follows what was drawn.
    EXPECT_EQ(Texel(dynamic, 3, 1), 0xFF00FF00u);
    // The first texel to the right of the quad, still as cleared.
    EXPECT_EQ(Texel(dynamic, 4, 1), 0u);

    // The object holds default-pool resources: Reset waits for its release.
    surface->Release();
    // The surface and texture go first, so that the render object is the only thing left to make
    // Reset fail.
    dynamic->Release();
    D3D9ForceDeviceLoss(device_, false);
    D3DPRESENT_PARAMETERS p = WindowedParameters();
    EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
    render->Release();
    EXPECT_EQ(device_->Reset(&p), D3D_OK);
}

// The caret's line: one pixel wide in target pixels, whatever transforms and clip planes the
// device has, which it finds again after End.
TEST_F(D3D9Test, LineDrawsInTargetPixelsAndRestoresTheDeviceStates) {
    D3DMATRIX world = Identity();
    world._41 = 100.0f;  // would push anything drawn with it off the target
    device_->SetTransform(D3DTS_WORLD, &world);
    // A point is kept where -x - 1000 ≥ 0, that is, only for x ≤ -1000, far from the target.
    const float plane[4] = {-1.0f, 0.0f, 0.0f, -1000.0f};  // clips everything
    device_->SetClipPlane(0, plane);
    device_->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    // A red texel is used because it would turn the white line red if the line were drawn with the
    // texture still bound.
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFFFF0000u});
    device_->SetTexture(0, texture);

    ID3DXLine* line = nullptr;
    ASSERT_EQ(D3DXCreateLine(device_, &line), D3D_OK);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    const D3DXVECTOR2 points[2] = {{5.0f, 2.0f}, {5.0f, 9.0f}};
    ASSERT_EQ(line->Begin(), D3D_OK);
    // Begin and End must pair up: a second Begin, like a second End below, is an error and does
    // not disturb the line.
    EXPECT_EQ(line->Begin(), D3DERR_INVALIDCALL);
    ASSERT_EQ(line->Draw(points, 2, 0xFFFFFFFFu), D3D_OK);
    ASSERT_EQ(line->End(), D3D_OK);
    EXPECT_EQ(line->End(), D3DERR_INVALIDCALL);

    std::vector<DWORD> pixels = TargetPixels();
    // The line runs down x = 5 from y = 2 to 9, and rows 2 to 8 must be lit. The checks after the
    // loop cover the pixel above its start and those on either side.
    for (int y = 2; y < 9; ++y) EXPECT_EQ(pixels[y * kWidth + 5], 0xFFFFFFFFu) << y;
    EXPECT_EQ(pixels[1 * kWidth + 5], 0xFF000000u);
    EXPECT_EQ(pixels[5 * kWidth + 4], 0xFF000000u);
    EXPECT_EQ(pixels[5 * kWidth + 6], 0xFF000000u);

    // The device's own states are back: its clip plane still removes a quad.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // The world shift of 100 brings x from -100.5..-90.5 to -0.5..9.5, on the target, so only the
    // clip plane can keep this quad from showing.
    DrawQuad(-100.5f, -0.5f, -90.5f, 9.5f, 0xFFFFFFFFu);
    int lit = 0;
    for (DWORD p : TargetPixels()) lit += p != 0xFF000000u;
    EXPECT_EQ(lit, 0);
    // With the plane off the same quad must appear, which shows that the zero count came from
    // clipping and that the world transform is back too.
    device_->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    DrawQuad(-100.5f, -0.5f, -90.5f, 9.5f, 0xFFFFFFFFu);  // moved onto pixels 0..9 by the world shift
    EXPECT_EQ(TargetPixels()[3 * kWidth + 2], 0xFFFF0000u);  // the texture is bound again

    // Released before a reset, as the renderer does with the caret's line.
    line->Release();
    texture->Release();
    D3D9ForceDeviceLoss(device_, false);
    D3DPRESENT_PARAMETERS p = WindowedParameters();
    EXPECT_EQ(device_->Reset(&p), D3D_OK);
}
