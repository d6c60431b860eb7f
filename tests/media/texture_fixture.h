// Textures on a real device: the renderer on a hidden window, the resource manager, and a fresh
// working folder for "assets/"; helpers that write PNG pictures and read texels back.
#pragma once

#include <gtest/gtest.h>
#include <lodepng.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/texture.h"
#include "platform/win32_files.h"
#include "tests/foundation/renderer_fixture.h"
#include "tests/support/game_folder_test.h"
#include "tests/support/test_environment.h"

class TextureTest : public RendererTest, public testing_support::InGameFolder {
public:
    using Pixels = std::vector<unsigned char>;

    // A picture whose every pixel differs: red = 10 x, green = 10 y, blue 200, alpha 255.
    static Pixels Pattern(int width, int height) {
        Pixels rgba;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                rgba.insert(rgba.end(), {static_cast<unsigned char>(10 * x), static_cast<unsigned char>(10 * y), 200, 255});
        return rgba;
    }
    // The ARGB texel that Pattern puts at (x, y).
    static DWORD PatternTexel(int x, int y) {
        return 0xFF0000C8u | (DWORD((10 * x) & 0xFF) << 16) | (DWORD((10 * y) & 0xFF) << 8);
    }

    // A PNG of one colour: opaque, or with the colour's own alpha byte.
    static std::string SolidPng(int width, int height, DWORD argb, bool opaque = true) {
        Pixels rgba;
        for (int i = 0; i < width * height; ++i)
            rgba.insert(rgba.end(), {static_cast<unsigned char>(argb >> 16), static_cast<unsigned char>(argb >> 8),
                                     static_cast<unsigned char>(argb),
                                     static_cast<unsigned char>(opaque ? 255 : argb >> 24)});
        return EncodePng(rgba, width, height);
    }

    static std::string EncodePng(const Pixels& rgba, int width, int height, LodePNGColorType type = LCT_RGBA) {
        std::vector<unsigned char> png;
        if (type == LCT_RGBA) {
            lodepng::encode(png, rgba, static_cast<unsigned>(width), static_cast<unsigned>(height));
        } else {
            Pixels rgb;
            for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
            lodepng::encode(png, rgb, static_cast<unsigned>(width), static_cast<unsigned>(height), LCT_RGB);
        }
        return std::string(png.begin(), png.end());
    }

protected:
    void SetUp() override {
        RendererTest::SetUp();
        CreateResourceManager();
        map_ = GetAssetMap();
    }
    void TearDown() override {
        DestroyResourceManager();
        RendererTest::TearDown();
    }

    // The texture drawn on a cleared target as a 60 x 30 quad at (100, 100) with coordinates
    // 0..1, point-sampled and unblended; the target's pixels.
    std::vector<DWORD> DrawQuadThrough(const TSafePointer<TTexture*>& texture) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        SetPixelTransforms();
        renderer_->SetFilter(0);
        renderer_->SetBlend(0);
        TVertexBuffer buffer(4);
        PutQuad(buffer, 0, 100, 100, 160, 130, 0xFFFFFFFFu);
        texture.Get()->Bind();
        buffer.Draw(1, 0, 2);
        device_->SetTexture(0, nullptr);
        return TargetPixels();
    }

    void WritePattern(const std::string& relative, int width, int height) {
        Write(relative, EncodePng(Pattern(width, height), width, height));
    }

    // The texels of level 0 as ARGB words, top row first.
    static std::vector<DWORD> Texels(TTexture* texture) {
        if (texture == nullptr || texture->GetDeviceTexture() == nullptr) return {};
        return TexturePixels(texture);
    }
    static D3DSURFACE_DESC LevelOf(TTexture* texture) {
        D3DSURFACE_DESC description{};
        texture->GetDeviceTexture()->GetLevelDesc(0, &description);
        return description;
    }

    TAssetMap* map_ = nullptr;
};
