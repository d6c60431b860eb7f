// Cell sprite models on the real device: the grid size from the element, the alpha map sampled
// from the picture, building at load or at Reload, a grid driven by an animator, and the flex
// sprite that stays where its sprite began.
#include "animation/cell_sprite_models.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "media/cell_sprite.h"
#include "tests/animation/sprite_model_fixture.h"

namespace {

// The alpha-map alpha of every grid point, row by row.
std::vector<int> AlphaMap(const CCellSpriteModel& model) {
    std::vector<int> alphas;
    TSpriteCell** points = model.GetPoints();
    if (points == nullptr) return alphas;
    const TVec2 grid = model.GetCellSprite()->GetGridSize();
    for (int i = 0; i <= static_cast<int>(grid.y); ++i)
        for (int j = 0; j <= static_cast<int>(grid.x); ++j) alphas.push_back(points[i][j].alphaMapColor.a);
    return alphas;
}

}  // namespace

TEST_F(SpriteModelTest, TheGridSizeComesFromTheElementOrTheMapWithTwoByDefault) {
    auto texture = SpriteTest::Solid(40, 40, kWhite);
    struct Case {
        const char *cellsX, *cellsY;
        int x, y;
    } cases[] = {{"", "", 2, 2}, {"3.7", "1", 3, 1}, {"5", "", 5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cellsX) + "x" + c.cellsY);
        auto* model = Load<CCellSpriteModel>("cell_sprite", "cells",
                                             {{"cells_x", c.cellsX}, {"cells_y", c.cellsY}, {"auto_load", "true"}});
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(model->IsAutoLoad());
        EXPECT_EQ(model->GetCellsX(), c.x);
        EXPECT_EQ(model->GetCellsY(), c.y);
        EXPECT_FLOAT_EQ(model->GetCellSprite()->GetGridSize().x, static_cast<float>(c.x));
        EXPECT_FLOAT_EQ(model->GetCellSprite()->GetGridSize().y, static_cast<float>(c.y));
        EXPECT_EQ(model->GetPoints(), model->GetCellSprite()->GetPoints());
        EXPECT_EQ(model->GetCellSprite()->GetVertexBuffer()->GetCount(), c.x * c.y * 6);
    }

    auto* mapped = Load<CCellSpriteModel>("cell_sprite", "mapped", {});
    mapped->SetTexture(texture.get());
    mapped->ReadCellsMap({{"id", "branch"}, {"cells_x", "3"}});
    EXPECT_EQ(mapped->GetCellsId(), "branch");
    EXPECT_EQ(mapped->GetCellsX(), 3);
    EXPECT_EQ(mapped->GetCellsY(), 2);
    // Rebuilt: the points sit on the grid, centred on the sprite's position.
    EXPECT_FLOAT_EQ(mapped->GetPoints()[0][0].position.x, -20.0f);
    EXPECT_FLOAT_EQ(mapped->GetPoints()[2][3].position.y, 20.0f);

    // A size of 0 is refused by the sprite: the grid it had stays and nothing is read outside it.
    mapped->ReadCellsMap({{"cells_x", "0"}, {"cells_y", "0"}});
    EXPECT_FLOAT_EQ(mapped->GetCellSprite()->GetGridSize().x, 3.0f);
    EXPECT_EQ(AlphaMap(*mapped).size(), 12u);
}

TEST_F(SpriteModelTest, TheAlphaMapSamplesThePictureAtOneMoreThanTheCellCount) {
    // 100 x 60, opaque only on the texels a 4 x 2 grid samples (x = 0, 20, .. 80; y = 0, 20, 40),
    // except the column x = 80.
    auto texture = SpriteTest::MakeTexture(100, 60, TTexture::kDynamic, [](int x, int y) {
        return x % 20 == 0 && y % 20 == 0 && x != 80 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    });
    auto* model = Load<CCellSpriteModel>("cell_sprite", "cells", {{"cells_x", "4"}, {"cells_y", "2"}});
    ASSERT_NE(model, nullptr);
    model->SetTexture(texture.get());
    model->Reload();
    const std::vector<int> expected = {255, 255, 255, 255, 0, 255, 255, 255, 255, 0, 255, 255, 255, 255, 0};
    EXPECT_EQ(AlphaMap(*model), expected);

    // A source rectangle moves the samples with it: (20, 0)-(100, 60) over 4 x 2 samples x = 20, 36,
    // 52, 68, 84 of which only 20 is opaque.
    model->SetSourceRect(20, 0, 100, 60);
    model->ReadCellsMap({{"cells_x", "4"}, {"cells_y", "2"}});
    EXPECT_EQ(AlphaMap(*model), (std::vector<int>{255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0}));
}

TEST_F(SpriteModelTest, WithoutAutoLoadTheGridWaitsForOneReload) {
    auto texture = SpriteTest::Solid(40, 40, kRed);
    auto* model = Load<CCellSpriteModel>("cell_sprite", "cells", {{"x", "100"}, {"y", "100"}, {"cells_x", "2"}});
    ASSERT_NE(model, nullptr);
    model->SetTexture(texture.get());
    EXPECT_EQ(model->GetPoints(), nullptr);
    EXPECT_EQ(Pixel(Drawn([&] { animator_.Render(); }), 100, 100), kBlack);

    model->Reload();
    ASSERT_NE(model->GetPoints(), nullptr);
    animator_.Update(0.0f);
    const auto pixels = Drawn([&] { animator_.Render(); });
    EXPECT_EQ(Pixel(pixels, 85, 85), kRed);
    EXPECT_EQ(Pixel(pixels, 115, 115), kRed);
    EXPECT_EQ(Pixel(pixels, 125, 100), kBlack);

    // The copy is gone: a second Reload leaves a moved point where it is.
    model->GetPoints()[1][1].CellPointSet(5.0f, 7.0f);
    model->Reload();
    EXPECT_FLOAT_EQ(model->GetPoints()[1][1].position.x, 5.0f);
    EXPECT_FLOAT_EQ(model->GetPoints()[1][1].position.y, 7.0f);
}

TEST_F(SpriteModelTest, AnAnimatorSlidesAndFadesACellGridWhileAFlexSpriteStaysAtTheOrigin) {
    WriteSolidPng("assets/images/grid.png", 40, 20, 0xFFFF0000u);
    Write("assets/cells.xml", testing_support::ReadFile(testing_support::TestDataPath("animation/cell_grid.xml")));
    animator_.LoadFromFile("cells.xml", false);
    auto* grid = DynamicCast<CCellSpriteModel>(animator_.GetModel("grid"));
    auto* flex = DynamicCast<CFlexSprite>(animator_.GetModel("flex"));
    ASSERT_TRUE(grid && flex);
    EXPECT_EQ(grid->GetCellsX(), 4);
    EXPECT_FLOAT_EQ(flex->GetCellSprite()->GetGridSize().x, 2.0f);

    animator_.SetAnimation("slide");
    animator_.Update(1.0f);
    animator_.UpdateModels(0.0f);
    // Every vertex of the grid moved with the position; every point took the fade.
    const TVertex* v = grid->GetCellSprite()->GetVertexBuffer()->GetVertices();
    EXPECT_FLOAT_EQ(v[1].x, 380.0f);  // top-left corner of the first cell
    EXPECT_FLOAT_EQ(v[1].y, 290.0f);
    const int last = 4 * 2 * 6 - 1;  // top-right corner of the last cell
    EXPECT_FLOAT_EQ(v[last].x, 420.0f);
    EXPECT_FLOAT_EQ(v[last].y, 300.0f);
    EXPECT_EQ(grid->GetPoints()[2][4].color.a, 127);

    const auto pixels = Drawn([&] { animator_.Render(); });
    EXPECT_NEAR(Red(Pixel(pixels, 400, 300)), 127, 2);
    EXPECT_NEAR(Red(Pixel(pixels, 418, 308)), 127, 2);
    EXPECT_EQ(Pixel(pixels, 200, 200), kBlack);
    EXPECT_EQ(Pixel(pixels, 425, 300), kBlack);
    // The flex sprite's handle moved, its picture did not: centred on (0, 0), opaque.
    EXPECT_FLOAT_EQ(flex->GetPos().GetValue().x, 700.0f);
    EXPECT_EQ(Pixel(pixels, 5, 5), kRed);
    EXPECT_EQ(Pixel(pixels, 25, 5), kBlack);
    EXPECT_EQ(Pixel(pixels, 700, 500), kBlack);
}
