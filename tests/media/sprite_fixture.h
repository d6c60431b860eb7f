// The renderer fixture with helpers for sprite tests: textures filled texel by texel, drawing a
// sprite onto a cleared back buffer, and reading vertices.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "media/sprite.h"
#include "media/texture.h"
#include "tests/foundation/renderer_fixture.h"

class SpriteTest : public RendererTest {
public:
    static constexpr DWORD kRed = 0xFFFF0000u;
    static constexpr DWORD kGreen = 0xFF00FF00u;
    static constexpr DWORD kBlue = 0xFF0000FFu;
    static constexpr DWORD kWhite = 0xFFFFFFFFu;

    // A texture of that size and kind whose texel (x, y) is argb(x, y).
    static std::unique_ptr<TTexture> MakeTexture(int width, int height, int kind,
                                                 const std::function<DWORD(int, int)>& argb) {
        auto texture = std::make_unique<TTexture>(width, height, kind);
        IDirect3DTexture9* device = texture->GetDeviceTexture();
        EXPECT_NE(device, nullptr);
        if (device == nullptr) return texture;
        D3DLOCKED_RECT locked;
        EXPECT_EQ(device->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<DWORD*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (int x = 0; x < width; ++x) row[x] = argb(x, y);
        }
        device->UnlockRect(0);
        return texture;
    }
    static std::unique_ptr<TTexture> Solid(int width, int height, DWORD argb, int kind = TTexture::kDynamic) {
        return MakeTexture(width, height, kind, [argb](int, int) { return argb; });
    }
    // Red top-left, green top-right, blue bottom-left, white bottom-right.
    static std::unique_ptr<TTexture> Quadrants(int width, int height, int kind = TTexture::kDynamic) {
        return MakeTexture(width, height, kind, [width, height](int x, int y) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
        });
    }

    // Clears the back buffer to black, draws through `draw` with pixel transforms and returns
    // the picture.
    std::vector<DWORD> DrawnPixels(const std::function<bool()>& draw, bool expectDrawn = true) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        SetPixelTransforms();
        EXPECT_EQ(draw(), expectDrawn);
        return TargetPixels();
    }

    static DWORD Pixel(const std::vector<DWORD>& pixels, int x, int y) { return pixels[y * kWidth + x]; }

    // The screen vertices of a sprite.
    static const TVertex* Screen(const TSprite& sprite) { return sprite.GetVertexBuffer()->GetVertices(); }
};
