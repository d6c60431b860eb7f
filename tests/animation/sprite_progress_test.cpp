// Progress sprites and the sprite fader on the real device: the crop and the move that keep one
// edge of a bar in place, drawn and read back; the fader's diagonals, their timing and the last
// point.
#include "animation/sprite_progress.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "animation/sprite_fader.h"
#include "media/cell_sprite.h"
#include "tests/animation/sprite_model_fixture.h"

TEST_F(SpriteModelTest, AProgressBarShowsItsDegreeFromTheKeptEdge) {
    auto texture = SpriteTest::Solid(200, 40, kRed);
    struct Case {
        bool vertical;
        float degree;
        int x0, y0, x1, y1;  // the red area, empty when x0 == x1
    } cases[] = {
        {false, 0.25f, 400, 280, 450, 320},  // the left edge stays
        {false, 1.0f, 400, 280, 600, 320},
        {true, 0.5f, 400, 300, 600, 320},    // the bottom edge stays
        {true, 0.0f, 0, 0, 0, 0},            // nothing shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical " : "horizontal ") << c.degree);
        CSpriteProgress progress(&animator_, "bar", c.vertical);
        progress.SetTexture(texture.get());
        progress.GetPos().SetValue(TVec2(500.0f, 300.0f));
        progress.ResetRect();
        EXPECT_EQ(progress.GetProgressRect().right, 200);
        progress.GetDegree().Set(c.degree);
        progress.Update(0.0f);
        const std::vector<DWORD> pixels = Drawn([&] { progress.Render(); });
        if (c.x0 == c.x1) {
            EXPECT_EQ(CountInsideOutside(pixels, kWidth, 0, 0, 1, 1, kRed).second, 0);
        } else {
            ExpectRect(pixels, kWidth, c.x0, c.y0, c.x1, c.y1, kRed);
        }
        if (!c.vertical && c.degree == 0.25f) {
            EXPECT_FLOAT_EQ(progress.GetSprite()->GetPosition().x, 425.0f);
            const TRect source = progress.GetSprite()->GetSourceRect();
            EXPECT_EQ(std::vector<int>({source.left, source.top, source.right, source.bottom}),
                      std::vector<int>({0, 0, 50, 40}));
        }
    }
}

TEST_F(SpriteModelTest, AProgressBarLoadsItsDegreeAndDirectionAndCropsOnlyWithAPicture) {
    WriteSolidPng("assets/images/bar.png", 100, 20, kGreen);
    auto* bar = Load<CSpriteProgress>("sprite_progress", "bar",
                                      {{"texture", "images/bar"}, {"x", "300"}, {"y", "200"},
                                       {"degree", "0.5"}, {"vert", "true"}});
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsVertical());
    EXPECT_EQ(bar->GetSprite()->GetSourceRect().top, 10);
    ExpectRect(Drawn([&] { bar->Render(); }), kWidth, 250, 200, 350, 210, kGreen);

    // Without a picture there is nothing to crop: the base update alone runs.
    auto* empty = Load<CSpriteProgress>("sprite_progress", "empty", {{"degree", "0.5"}});
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->IsVertical());
    EXPECT_EQ(empty->GetProgressRect().Width(), 0);
}

namespace {

// The (row, column) of every point of every diagonal.
std::vector<std::vector<std::pair<int, int>>> DiagonalCells(const CSpriteFader& fader) {
    std::vector<std::vector<std::pair<int, int>>> cells;
    TSpriteCell** points = fader.GetPoints();
    for (const CSpriteFader::SDiagonal& diagonal : fader.GetDiagonals()) {
        cells.emplace_back();
        for (const CSpriteFader::SPoint& point : diagonal.points) {
            for (int i = 0; i <= 2; ++i)
                for (int j = 0; j <= 2; ++j)
                    if (&points[i][j] == point.cell) cells.back().emplace_back(i, j);
        }
    }
    return cells;
}

}  // namespace

TEST_F(SpriteModelTest, TheFaderStartsADiagonalPerIntervalAndClearsTheWholePictureTheLastPointIncluded) {
    auto texture = SpriteTest::Solid(40, 40, kWhite);
    auto* fader = Load<CSpriteFader>("sprite_fader", "fader",
                                     {{"cells_x", "2"}, {"cells_y", "2"}, {"speed_move", "2"}, {"speed_fade", "255"}});
    ASSERT_NE(fader, nullptr);
    // Without "auto_load" no grid exists at load, so no diagonals either.
    EXPECT_TRUE(fader->GetDiagonals().empty());

    fader = Load<CSpriteFader>("sprite_fader", "grid",
                               {{"cells_x", "2"}, {"cells_y", "2"}, {"auto_load", "true"}, {"speed_move", "2"},
                                {"speed_fade", "255"}});
    ASSERT_NE(fader, nullptr);
    const std::vector<std::vector<std::pair<int, int>>> expected = {
        {{0, 0}}, {{0, 1}, {1, 0}}, {{0, 2}, {1, 1}, {2, 0}}, {{1, 2}, {2, 1}}, {{2, 2}}};
    EXPECT_EQ(DiagonalCells(*fader), expected);

    // Nothing moves before Start.
    fader->Update(1.0f);
    EXPECT_FALSE(fader->GetDiagonals()[0].started);

    fader->Start();
    fader->Update(0.25f);
    fader->Update(0.25f);
    EXPECT_FALSE(fader->GetDiagonals()[0].started);
    // Half a second has passed: the first diagonal starts and fades for this step.
    fader->Update(0.25f);
    EXPECT_TRUE(fader->GetDiagonals()[0].started);
    EXPECT_FALSE(fader->GetDiagonals()[1].started);
    EXPECT_EQ(fader->GetPoints()[0][0].color.a, 191);
    EXPECT_EQ(fader->GetPoints()[1][1].color.a, 255);

    for (int i = 0; i < 40 && fader->IsRunning(); ++i) fader->Update(0.25f);
    EXPECT_TRUE(fader->IsDone());
    EXPECT_FALSE(fader->IsRunning());
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j) EXPECT_EQ(fader->GetPoints()[i][j].color.a, 0) << i << "," << j;
}
