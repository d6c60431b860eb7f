// Fog on the real device: layer speeds and alphas by layer count, the faded border and the
// scrolling texture by pixels, and the loader that fills in defaults for a placed rectangle.
#include "ambient/fog.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/vertex_buffer.h"
#include "foundation/xml_node.h"
#include "tests/animation/sprite_model_fixture.h"

namespace {

using FogTest = SpriteModelTest;

// The alpha of the first inner corner (vertex 2 of the first triangle) of every layer.
std::vector<int> InnerAlphas(const CFog& fog) {
    std::vector<int> alphas;
    for (const auto& layer : fog.GetLayers()) alphas.push_back(layer->buffer->GetVertices()[2].color.a);
    return alphas;
}

std::vector<float> Speeds(const CFog& fog) {
    std::vector<float> speeds;
    for (const auto& layer : fog.GetLayers()) speeds.push_back(layer->du != 0.0f ? layer->du : layer->dv);
    return speeds;
}

}  // namespace

TEST_F(FogTest, LayerCountSetsTheSpeedsAndHalvesTheInnerAlpha) {
    WriteSolidPng("assets/images/effects/fog.png", 32, 32, kWhite);
    struct Case {
        const char* layers;
        std::vector<float> speeds;
        std::vector<int> alphas;
    } cases[] = {
        {"3", {0.01f, 0.03f, 0.09f}, {255, 127, 63}},
        {"2", {0.01f, 0.07f}, {255, 127}},
        {"4", {0.01f, 0.01f, 0.01f, 0.01f}, {255, 127, 63, 31}},
        {"0", {}, {}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layers);
        auto* fog = Load<CFog>("fog", "fog", {{"texture", "fog.png"}, {"layers", c.layers}, {"speed", "100"},
                                              {"trans", "1"}, {"dir", "up"}, {"w", "100"}, {"h", "100"}});
        ASSERT_NE(fog, nullptr);
        EXPECT_EQ(InnerAlphas(*fog), c.alphas);
        const auto speeds = Speeds(*fog);
        ASSERT_EQ(speeds.size(), c.speeds.size());
        for (std::size_t i = 0; i < speeds.size(); ++i) EXPECT_NEAR(speeds[i], c.speeds[i], 1e-6f);
    }
}

TEST_F(FogTest, DirectionsMoveTheTextureCoordinatesAndUnknownWordsStandStill) {
    WriteSolidPng("assets/images/effects/fog.png", 32, 32, kWhite);
    struct Case {
        const char* dir;
        float du, dv;
    } cases[] = {{"up", 0, 0.5f}, {"down", 0, -0.5f}, {"left", 0.5f, 0}, {"right", -0.5f, 0}, {"north", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        auto* fog = Load<CFog>("fog", "fog", {{"texture", "fog.png"}, {"layers", "1"}, {"speed", "5000"},
                                              {"trans", "1"}, {"dir", c.dir}, {"w", "10"}, {"h", "10"}});
        ASSERT_NE(fog, nullptr);
        const TVertex before = fog->GetLayers()[0]->buffer->GetVertices()[5];
        fog->Update(2.0f);
        const TVertex after = fog->GetLayers()[0]->buffer->GetVertices()[5];
        EXPECT_FLOAT_EQ(after.u - before.u, 2.0f * c.du);
        EXPECT_FLOAT_EQ(after.v - before.v, 2.0f * c.dv);
    }
}

TEST_F(FogTest, TheBorderFadesToNothingAroundTheInnerOpacity) {
    WriteSolidPng("assets/images/effects/fog.png", 32, 32, kWhite);
    // 400 x 200 centred on (640, 384): the inner area starts a quarter in on each side.
    auto* fog = Load<CFog>("fog", "fog", {{"texture", "fog.png"}, {"layers", "1"}, {"trans", "0.5"}, {"x", "640"},
                                          {"y", "384"}, {"w", "400"}, {"h", "200"}, {"border_x", "0.25"},
                                          {"border_y", "0.25"}, {"r", "255"}});
    ASSERT_NE(fog, nullptr);
    const auto pixels = Drawn([&] { animator_.Render(); });
    EXPECT_NEAR(Red(Pixel(pixels, 640, 384)), 127, 2);  // inner area: alpha 127 of red over black
    EXPECT_NEAR(Red(Pixel(pixels, 545, 384)), 127, 3);  // just inside the inner edge
    EXPECT_NEAR(Red(Pixel(pixels, 490, 384)), 63, 6);   // half way across the left border
    EXPECT_LT(Red(Pixel(pixels, 442, 384)), 8);         // near the outer edge
    EXPECT_EQ(Green(Pixel(pixels, 640, 384)), 0);       // no "g": black fog colour channel
    EXPECT_EQ(Pixel(pixels, 420, 384), kBlack);         // outside
    EXPECT_EQ(Pixel(pixels, 640, 270), kBlack);
}

TEST_F(FogTest, TheTextureScrollsAndRepeatsWhileNothingDrawsWithoutTextureOrLayers) {
    // Left half red, right half green; no border, so the whole rectangle shows the inner alpha.
    Pixels halves;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            halves.insert(halves.end(), {static_cast<unsigned char>(x < 16 ? 255 : 0),
                                         static_cast<unsigned char>(x < 16 ? 0 : 255), 0, 255});
    Write("assets/images/effects/halves.png", EncodePng(halves, 32, 32));
    auto* fog = Load<CFog>("fog", "fog", {{"texture", "halves.png"}, {"layers", "1"}, {"trans", "1"}, {"x", "200"},
                                          {"y", "200"}, {"w", "200"}, {"h", "100"}, {"speed", "2500"},
                                          {"dir", "right"}, {"r", "255"}, {"g", "255"}, {"b", "255"}});
    ASSERT_NE(fog, nullptr);
    auto pixels = Drawn([&] { animator_.Render(); });
    EXPECT_EQ(Pixel(pixels, 150, 200), kRed);
    EXPECT_EQ(Pixel(pixels, 250, 200), kGreen);
    // "right" moves u down by 0.25 a second: two seconds shift the picture by half its width.
    animator_.Update(1.0f);
    animator_.Update(1.0f);
    pixels = Drawn([&] { animator_.Render(); });
    EXPECT_EQ(Pixel(pixels, 150, 200), kGreen);
    EXPECT_EQ(Pixel(pixels, 250, 200), kRed);

    animator_.Clear();
    Load<CFog>("fog", "bare", {{"layers", "1"}, {"trans", "1"}, {"x", "200"}, {"y", "200"}, {"w", "200"},
                               {"h", "100"}, {"r", "255"}});
    Load<CFog>("fog", "none", {{"texture", "halves.png"}, {"trans", "1"}, {"x", "200"}, {"y", "200"},
                               {"w", "200"}, {"h", "100"}, {"r", "255"}});
    pixels = Drawn([&] { animator_.Render(); });
    EXPECT_EQ(Pixel(pixels, 200, 200), kBlack);
}

TEST_F(FogTest, ThePlacedLoaderFillsInDefaultsAndRunsFromTheCorner) {
    WriteSolidPng("assets/images/effects/fog.png", 32, 32, kWhite);
    CFog fog(&animator_, "placed");
    fog.SetRect(TRect(100, 50, 300, 150));
    TXmlNode element("FOG");
    element.Finalize();
    fog.LoadXmlWithDefaults(element);
    // Two layers at 85 / 10000 and seven times that, moving left to right ("right": u falls).
    ASSERT_EQ(fog.GetLayers().size(), 2u);
    EXPECT_NEAR(fog.GetLayers()[0]->du, -0.0085f, 1e-6f);
    EXPECT_NEAR(fog.GetLayers()[1]->du, -0.0595f, 1e-6f);
    EXPECT_EQ(InnerAlphas(fog), (std::vector<int>{255, 127}));
    const TVertex* v = fog.GetLayers()[0]->buffer->GetVertices();
    EXPECT_FLOAT_EQ(v[0].x, 100.0f);  // outer top-left at the rectangle's corner
    EXPECT_FLOAT_EQ(v[0].y, 50.0f);
    EXPECT_FLOAT_EQ(v[2].x, 100.0f + 200.0f * 0.35f);  // inner top-left
    EXPECT_FLOAT_EQ(v[2].u, 0.35f);
    EXPECT_EQ(v[2].color.r, 255);
    EXPECT_EQ(v[2].color.b, 255);

    const auto pixels = Drawn([&] { fog.Render(); });
    EXPECT_EQ(Pixel(pixels, 200, 100), kWhite);
    EXPECT_EQ(Pixel(pixels, 320, 100), kBlack);
}
