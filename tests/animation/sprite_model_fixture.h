// Sprite models on a real device, with the resource manager and a fresh working folder: models
// made through the factory from MODEL elements built in code, textures filled texel by texel or
// written as PNG files under "assets/", and drawn pictures read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "foundation/xml_node.h"
#include "media/sprite.h"
#include "tests/media/sprite_fixture.h"
#include "tests/media/texture_fixture.h"

class SpriteModelTest : public TextureTest {
public:
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    static constexpr DWORD kRed = SpriteTest::kRed;
    static constexpr DWORD kGreen = SpriteTest::kGreen;
    static constexpr DWORD kBlue = SpriteTest::kBlue;
    static constexpr DWORD kWhite = SpriteTest::kWhite;

    // A model of that type made by the animator's factory, added to it and loaded from a MODEL
    // element with the attributes.
    template <typename T>
    T* Load(const std::string& type, const std::string& id, const Attributes& attributes) {
        TXmlNode element("MODEL");
        element.SetAttribute("type", type);
        element.SetAttribute("id", id);
        for (const auto& [name, value] : attributes) element.SetAttribute(name, value);
        element.Finalize();
        CHandle* model = animator_.AddModel(animator_.CreateModel(type, id));
        EXPECT_NE(model, nullptr);
        if (model == nullptr) return nullptr;
        model->LoadXml(element);
        T* typed = DynamicCast<T>(model);
        EXPECT_NE(typed, nullptr);
        return typed;
    }

    // A PNG of one colour (RGBA bytes) under the working folder.
    void WriteSolidPng(const std::string& relative, int width, int height, std::uint32_t argb) {
        Pixels rgba;
        for (int i = 0; i < width * height; ++i)
            rgba.insert(rgba.end(), {static_cast<unsigned char>(argb >> 16), static_cast<unsigned char>(argb >> 8),
                                     static_cast<unsigned char>(argb), static_cast<unsigned char>(argb >> 24)});
        Write(relative, EncodePng(rgba, width, height));
    }

    // Clears to black, sets pixel transforms, draws and returns the picture.
    std::vector<DWORD> Drawn(const std::function<void()>& draw) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        SetPixelTransforms();
        draw();
        return TargetPixels();
    }

    static DWORD Pixel(const std::vector<DWORD>& pixels, int x, int y) { return pixels[y * kWidth + x]; }
    static int Red(DWORD argb) { return static_cast<int>((argb >> 16) & 0xFF); }
    static int Green(DWORD argb) { return static_cast<int>((argb >> 8) & 0xFF); }
    static int Blue(DWORD argb) { return static_cast<int>(argb & 0xFF); }

    static const TVertex* Screen(const TSprite* sprite) { return sprite->GetVertexBuffer()->GetVertices(); }

protected:
    void TearDown() override {
        animator_.Clear();
        TextureTest::TearDown();
    }

    CAnimator animator_;
};
