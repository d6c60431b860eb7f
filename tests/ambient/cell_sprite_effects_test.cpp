// The cell-sprite effects made directly on the real device: the wiping surface's brush, progress,
// saved figures, automatic finish on a driven clock and glow; the layered surface's mirrored
// layers; the plant's travelling wave; the light band's alphas and wrap; the frame's tables.
#include "ambient/cell_sprite_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "media/atlas.h"
#include "media/cell_sprite.h"
#include "platform/crt.h"
#include "tests/animation/sprite_model_fixture.h"

namespace {

class CellSpriteEffectsTest : public SpriteModelTest {
protected:
    void TearDown() override {
        SetProcessClockForTesting({});
        SpriteModelTest::TearDown();
    }

    // A model of type T made directly, added to the animator and loaded from a MODEL element.
    template <typename T>
    T* Make(const Attributes& attributes) {
        TXmlNode element("MODEL");
        for (const auto& [name, value] : attributes) element.SetAttribute(name, value);
        element.Finalize();
        auto* model = animator_.AddModel(std::make_unique<T>(&animator_, "effect"));
        model->LoadXml(element);
        return model;
    }

    static std::vector<int> Rect(const TRect& r) { return {r.left, r.top, r.right, r.bottom}; }

    static int AlphaAt(const CCellSpriteModel& model, int row, int column) {
        return model.GetPoints()[row][column].GetColor().a;
    }
};

}  // namespace

TEST_F(CellSpriteEffectsTest, BrushingWipesTheSurfaceUntilItIsDone) {
    WriteSolidPng("assets/images/effects/dirt.png", 40, 40, kWhite);
    // A 4 x 4 grid of 5 x 5 points 10 pixels apart, centred on (200, 200); wiping lowers alpha.
    auto* cleaner = Make<CCleaner>({{"texture", "dirt.png"}, {"x", "200"}, {"y", "200"}, {"auto_load", "true"},
                                    {"cells_x", "4"}, {"cells_y", "4"}, {"radius", "12"}});
    ASSERT_NE(cleaner->GetPoints(), nullptr);
    EXPECT_FALSE(cleaner->IsUp());
    EXPECT_FLOAT_EQ(cleaner->GetPrecision(), 0.8f);
    EXPECT_EQ(cleaner->GetVisibleCount(), 25);
    EXPECT_FLOAT_EQ(cleaner->GetSum(), 25.0f);
    EXPECT_FLOAT_EQ(cleaner->GetProgress(), 0.0f);
    EXPECT_FALSE(cleaner->IsDone());

    // At the centre: the centre point (distance 0) takes the whole strength, its four
    // neighbours (distance 10) ((12 - 10) / 12)^2 of it, the diagonal ones (14.1) nothing.
    cleaner->Brush(TVec2(200.0f, 200.0f), 144.0f);
    EXPECT_EQ(AlphaAt(*cleaner, 2, 2), 255 - 144);
    EXPECT_EQ(AlphaAt(*cleaner, 1, 2), 255 - 4);
    EXPECT_EQ(AlphaAt(*cleaner, 2, 3), 255 - 4);
    EXPECT_EQ(AlphaAt(*cleaner, 1, 1), 255);
    EXPECT_NEAR(cleaner->GetSum(), 25.0f - (144.0f + 16.0f) / 255.0f, 1e-4f);
    // Alphas stop at 0, and a point at 0 is marked once.
    cleaner->Brush(TVec2(200.0f, 200.0f), 1000.0f);
    cleaner->Brush(TVec2(200.0f, 200.0f), 1000.0f);
    EXPECT_EQ(AlphaAt(*cleaner, 2, 2), 0);
    EXPECT_EQ(cleaner->GetMarkCount(), 1);

    // The wiped middle lets the black through; the untouched corner stays white.
    auto pixels = Drawn([&] { animator_.Render(); });
    EXPECT_LT(Red(Pixel(pixels, 200, 200)), 0x20);
    EXPECT_EQ(Pixel(pixels, 182, 182), kWhite);

    // Wiped everywhere: sum 0 < 0.2 x 25, progress past 1.
    for (int y = 180; y <= 220; y += 10)
        for (int x = 180; x <= 220; x += 10) cleaner->Brush(TVec2(static_cast<float>(x), static_cast<float>(y)), 1000.0f);
    EXPECT_TRUE(cleaner->IsDone());
    EXPECT_FLOAT_EQ(cleaner->GetProgress(), 1.0f + 0.2f * 25.0f / (0.8f * 25.0f));
    std::map<std::string, std::string> saved;
    cleaner->SaveToMap(saved);
    EXPECT_EQ(saved["mark"], "25");
    EXPECT_EQ(saved["sum"], "0.000000");
}

TEST_F(CellSpriteEffectsTest, AMapReadsTheFlagsAndDefaultsAndFlatModeSpreadsFromAnEdge) {
    WriteSolidPng("assets/images/effects/dirt.png", 40, 40, kWhite);
    auto* cleaner = Make<CCleaner>({{"texture", "dirt.png"}, {"x", "200"}, {"y", "200"}});
    cleaner->ReadCellsMap({{"up", "true"}, {"done", "false"}, {"shining", "true"}, {"sum", "3.5"}, {"mark", "7"},
                           {"task_trans", "51"}, {"mode", "flat"}, {"cells_x", "4"}, {"cells_y", "4"}});
    EXPECT_TRUE(cleaner->IsUp());
    EXPECT_TRUE(cleaner->HasFlag("shining"));
    EXPECT_FALSE(cleaner->HasFlag("done"));
    EXPECT_EQ(cleaner->GetSavedSum(), "3.5");
    EXPECT_EQ(cleaner->GetSavedMark(), "7");
    EXPECT_FLOAT_EQ(cleaner->GetPrecision(), 0.85f);
    EXPECT_FLOAT_EQ(cleaner->GetTaskPrecision(), 0.85f * 51.0f / 255.0f);
    EXPECT_FLOAT_EQ(cleaner->GetRadius(), 20.0f);
    EXPECT_TRUE(cleaner->IsAuto());
    // Raising alpha: every point starts transparent.
    EXPECT_EQ(AlphaAt(*cleaner, 0, 0), 0);
    EXPECT_FLOAT_EQ(cleaner->GetSum(), 0.0f);

    // Flat mode, rows 10 pixels apart from y 180: a row in reach is wiped only next to a wiped
    // row, and the top and bottom rows start the spread.
    cleaner->ReadCellsMap({{"up", "true"}, {"mode", "flat"}, {"radius", "5"}, {"cells_x", "4"}, {"cells_y", "4"}});
    cleaner->Brush(TVec2(200.0f, 210.0f), 1.0f);  // only row 3 (y 210) in reach, no wiped neighbour
    EXPECT_EQ(AlphaAt(*cleaner, 3, 0), 0);
    cleaner->Brush(TVec2(200.0f, 180.0f), 1.0f);  // the top row
    EXPECT_EQ(AlphaAt(*cleaner, 0, 4), 255);
    EXPECT_EQ(AlphaAt(*cleaner, 1, 0), 0);
    cleaner->Brush(TVec2(200.0f, 190.0f), 1.0f);  // row 1 next to the wiped top row
    EXPECT_EQ(AlphaAt(*cleaner, 1, 2), 255);
    EXPECT_EQ(AlphaAt(*cleaner, 2, 2), 0);
}

TEST_F(CellSpriteEffectsTest, EndingTheWipingFinishesItOverOneSecondOfTheClock) {
    std::uint32_t now = 5000;
    SetProcessClockForTesting([&now] { return now; });
    WriteSolidPng("assets/images/effects/dirt.png", 40, 40, kWhite);
    auto* cleaner = Make<CCleaner>({{"texture", "dirt.png"}, {"auto_load", "true"}, {"radius", "30"}});
    cleaner->EndWiping();
    cleaner->EndWiping();  // halves the radius once
    EXPECT_FLOAT_EQ(cleaner->GetRadius(), 15.0f);
    now += 100;
    animator_.Update(0.1f);
    EXPECT_EQ(AlphaAt(*cleaner, 0, 0), 255 - 50);
    now += 200;
    animator_.Update(0.2f);
    EXPECT_EQ(AlphaAt(*cleaner, 0, 0), 255 - 50 - 150);
    now += 700;  // a second since the end: no more fading
    animator_.Update(0.7f);
    EXPECT_EQ(AlphaAt(*cleaner, 0, 0), 255 - 200);

    // With "auto" off nothing fades.
    auto* manual = Make<CCleaner>({{"texture", "dirt.png"}, {"auto_load", "true"}});
    manual->ReadCellsMap({{"auto", "false"}});
    manual->EndWiping();
    now += 100;
    animator_.Update(0.1f);
    EXPECT_EQ(AlphaAt(*manual, 0, 0), 255);
}

TEST_F(CellSpriteEffectsTest, AShiningSurfaceDrawsAnAddedGlowAndKeepsItsAlphas) {
    WriteSolidPng("assets/images/effects/dirt.png", 40, 40, 0xFF404040u);
    auto* cleaner = Make<CCleaner>({{"texture", "dirt.png"}, {"x", "200"}, {"y", "200"}, {"auto_load", "true"}});
    const auto plain = Drawn([&] { animator_.Render(); });
    EXPECT_EQ(Red(Pixel(plain, 200, 200)), 0x40);
    // Down direction: the glow alpha is shine x max(alpha, 160) = 255, added once more.
    cleaner->GetShine().Set(1.0f);
    const auto shining = Drawn([&] { animator_.Render(); });
    EXPECT_NEAR(Red(Pixel(shining, 200, 200)), 0x80, 2);
    EXPECT_EQ(AlphaAt(*cleaner, 1, 1), 255);
    // Wiped clear, the glow still draws (max(0, 160)) while the surface itself does not.
    cleaner->Brush(TVec2(200.0f, 200.0f), 1000.0f);
    const auto wiped = Drawn([&] { animator_.Render(); });
    EXPECT_NEAR(Red(Pixel(wiped, 200, 200)), 0x40 * 160 / 255, 4);
    EXPECT_EQ(AlphaAt(*cleaner, 1, 1), 0);
}

TEST_F(CellSpriteEffectsTest, TheLayeredSurfaceMirrorsItsPointsIntoTheAtlasLayers) {
    WriteSolidPng("assets/images/effects/glass.png", 40, 40, kWhite);
    WriteSolidPng("assets/images/fx/glow.png", 64, 64, kRed);
    Write("assets/images/fx/batch.xml",
          "<BATCH name=\"glow.png\" w=\"64\" h=\"64\">"
          "<ITEM id=\"glass_blur\" left=\"0\" top=\"0\" right=\"40\" bottom=\"40\"/></BATCH>");
    TAtlas* atlas = GetAtlas("assets/images/fx/");
    ASSERT_NE(atlas, nullptr);
    ASSERT_NE(atlas->FindItem("glass_blur"), nullptr);
    animator_.SetAtlas(atlas);
    auto* cleaner = Make<CLayeredCleaner>({{"texture", "glass.png"}, {"x", "200"}, {"y", "200"},
                                           {"auto_load", "true"}, {"radius", "12"}});
    ASSERT_EQ(cleaner->GetLayers().size(), 1u);  // no "glass_bubble"
    TSpriteCell** layer = cleaner->GetLayers()[0]->GetPoints();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer[1][1].GetColor().a, 255);
    cleaner->Brush(TVec2(200.0f, 200.0f), 100.0f);
    EXPECT_EQ(layer[1][1].GetColor().a, 155);
    EXPECT_EQ(layer[0][0].GetColor().a, 255);
    // Drawn added at the model's place after the surface: the red layer lifts red where the
    // surface is partly wiped, and where both are wiped the black shows.
    cleaner->Brush(TVec2(200.0f, 200.0f), 1000.0f);
    const auto pixels = Drawn([&] { animator_.Render(); });
    EXPECT_EQ(Red(Pixel(pixels, 182, 182)), 255);
    EXPECT_LT(Green(Pixel(pixels, 182, 182)), 250);
    EXPECT_LT(Red(Pixel(pixels, 200, 200)), 0x20);
}

TEST_F(CellSpriteEffectsTest, APlantWavesAlongItsRowsStrongestAtTheTop) {
    WriteSolidPng("assets/images/effects/grass.png", 20, 100, kGreen);
    auto* plant = Make<CPlant>({{"texture", "grass.png"}, {"auto_load", "true"}, {"cells_x", "1"}, {"cells_y", "4"}});
    ASSERT_TRUE(plant->IsPlaying());
    EXPECT_FLOAT_EQ(plant->GetStrength(), 100.0f / 250.0f);
    EXPECT_FLOAT_EQ(plant->GetPhaseSpeed(), 1.0f);
    EXPECT_TRUE(plant->TestAndClearReplay());
    EXPECT_FALSE(plant->TestAndClearReplay());

    animator_.Update(0.5f);
    EXPECT_FLOAT_EQ(plant->GetPhase(), 0.5f);
    TSpriteCell** points = plant->GetPoints();
    for (int i = 0; i <= 4; ++i) {
        const float expected = std::sin((0.5f + static_cast<float>(i)) * 6.2831853f / 4.0f) * 10.0f *
                               (static_cast<float>((4 - i) * (4 - i)) * 0.4f / 16.0f);
        for (int j = 0; j <= 1; ++j) {
            EXPECT_NEAR(points[i][j].position.x - points[i][j].restPosition.x, expected, 1e-4f) << i;
            EXPECT_FLOAT_EQ(points[i][j].position.y, points[i][j].restPosition.y);
        }
    }

    // Without "auto_load" the grid comes later and the plant never plays.
    auto* later = Make<CPlant>({{"texture", "grass.png"}, {"replay", "false"}});
    later->Reload();
    EXPECT_FALSE(later->IsPlaying());
    EXPECT_FALSE(later->TestAndClearReplay());
    animator_.Update(0.5f);
    EXPECT_FLOAT_EQ(later->GetPhase(), 0.0f);
}

TEST_F(CellSpriteEffectsTest, TheLightBandRunsAcrossAndStartsOver) {
    WriteSolidPng("assets/images/effects/shine.png", 80, 40, kWhite);
    auto* ray = Make<CShineRay>({{"texture", "shine.png"}, {"auto_load", "true"}, {"cells_x", "8"},
                                 {"cells_y", "3"}, {"speed", "2"}});
    EXPECT_FLOAT_EQ(ray->GetSpeed(), 8.0f);
    EXPECT_FLOAT_EQ(ray->GetAmplitude(), 255.0f);
    for (int j = 0; j <= 3; ++j)
        for (int i = 0; i <= 8; ++i) EXPECT_EQ(AlphaAt(*ray, j, i), 0);
    EXPECT_EQ(Pixel(Drawn([&] { animator_.Render(); }), 0, 0), kBlack);

    animator_.Update(0.25f);  // 20 columns a second, whatever "speed" said: position 5
    EXPECT_FLOAT_EQ(ray->GetSpeed(), 20.0f);
    EXPECT_FLOAT_EQ(ray->GetPosition(), 5.0f);
    for (int j = 0; j <= 3; ++j) {
        for (int i = 0; i <= 8; ++i) {
            const float o = 3.14159265f / 4.0f * (4.0f + i - 5.0f - (j + 1) * 3.0f / 3.0f);
            const float value = 255.0f * std::cos(o) / std::fabs(o * o * o * o + 1.0f);
            EXPECT_NEAR(AlphaAt(*ray, j, i), value > 10.0f ? static_cast<int>(value) : 0, 1) << i << "," << j;
        }
    }
    // The brightest point of the top row, column 2 (o = 0), lights the picture there.
    EXPECT_EQ(AlphaAt(*ray, 0, 2), 255);
    animator_.Update(0.5f);  // 15 is within 8 columns + 2 band widths + 1
    EXPECT_FLOAT_EQ(ray->GetPosition(), 15.0f);
    animator_.Update(0.15f);  // 18 passes 17: back to 0
    EXPECT_FLOAT_EQ(ray->GetPosition(), 0.0f);
}

TEST_F(CellSpriteEffectsTest, AFrameLaysOutItsCornersAndSideTilesAndNeverDraws) {
    auto* border = Make<CBorder>({{"w", "100"}, {"h", "60"}, {"left", "0"}, {"top", "0"}, {"right", "30"},
                                  {"bottom", "30"}, {"border_left", "10"}, {"border_top", "8"},
                                  {"border_right", "10"}, {"border_bottom", "8"}, {"border_w", "30"},
                                  {"border_h", "0"}, {"texture", "frame.png"}});
    EXPECT_EQ(border->GetSize().x, 100);
    EXPECT_EQ(border->GetTextureName(), "frame.png");
    ASSERT_EQ(border->GetCorners().size(), 4u);
    EXPECT_EQ(Rect(border->GetCorners()[3].source), (std::vector<int>{20, 22, 30, 30}));
    EXPECT_FLOAT_EQ(border->GetCorners()[3].position.x, 90.0f);
    EXPECT_FLOAT_EQ(border->GetCorners()[3].position.y, 52.0f);
    // Top and bottom: 80 pixels between the corners in tiles of 30, the last one cut to 20.
    ASSERT_EQ(border->GetTop().size(), 3u);
    EXPECT_FLOAT_EQ(border->GetTop()[2].position.x, 70.0f);
    EXPECT_EQ(Rect(border->GetTop()[2].source), (std::vector<int>{10, 0, 30, 8}));
    EXPECT_EQ(Rect(border->GetBottom()[0].source), (std::vector<int>{10, 22, 40, 30}));
    // Sides with a tile length of 0: one tile over the 44 pixels between the corners.
    ASSERT_EQ(border->GetLeft().size(), 1u);
    EXPECT_EQ(Rect(border->GetRight()[0].source), (std::vector<int>{20, 8, 30, 52}));
    EXPECT_FLOAT_EQ(border->GetRight()[0].position.x, 90.0f);

    // A tile length of 1 over a side of a million pixels keeps its first tiles only.
    auto* huge = Make<CBorder>({{"w", "99999999"}, {"border_w", "1"}});
    EXPECT_EQ(huge->GetTop().size(), static_cast<std::size_t>(CBorder::kMaxTiles));
    EXPECT_EQ(Pixel(Drawn([&] { animator_.Render(); }), 50, 30), kBlack);
}
