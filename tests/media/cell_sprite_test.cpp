// The cell-grid sprite on the real device: grid points in their places, shared vertices that
// follow a moved or recoloured point, regridding, alpha, and the bent mesh drawn.
#include "media/cell_sprite.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/media/sprite_fixture.h"

namespace {

// The vertices of the local array whose position differs between two screen copies.
std::set<int> Moved(const std::vector<TVertex>& before, const TVertex* after) {
    std::set<int> moved;
    for (std::size_t k = 0; k < before.size(); ++k) {
        if (before[k].x != after[k].x || before[k].y != after[k].y) moved.insert(static_cast<int>(k));
    }
    return moved;
}

std::vector<TVertex> Copy(const TVertex* v, int count) { return std::vector<TVertex>(v, v + count); }

}  // namespace

TEST_F(SpriteTest, GridPointsSitOnTruncatedCellEdgesCentredOnThePosition) {
    auto texture = Solid(101, 51, kWhite);
    TCellSprite sprite;
    EXPECT_EQ(sprite.GetPoints(), nullptr);
    sprite.SetTexture(texture.get());  // no grid yet: nothing to rebuild
    EXPECT_FALSE(sprite.Draw());
    sprite.SetGrid(2, 2);
    sprite.RebuildQuad();
    sprite.SetPosition(300, 200);
    sprite.UpdateVertices();

    TSpriteCell** points = sprite.GetPoints();
    ASSERT_NE(points, nullptr);
    const float xs[3] = {-50, 0, 51}, ys[3] = {-25, 0, 26};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(points[i][j].position.x, xs[j]) << i << "," << j;
            EXPECT_EQ(points[i][j].position.y, ys[i]) << i << "," << j;
            EXPECT_EQ(points[i][j].restPosition.x, xs[j]);
            EXPECT_EQ(points[i][j].GetColor().GetArgb(), 0xFFFFFFFFu);
        }
    }
    // Cell (1, 0), the bottom-left one: texels (0, 25)-(50, 51); its vertices in screen space.
    const TVertex* cell = Screen(sprite) + 2 * 6;
    EXPECT_FLOAT_EQ(cell[0].x, 250);  // bottom-left at point (2, 0)
    EXPECT_FLOAT_EQ(cell[0].y, 226);
    EXPECT_FLOAT_EQ(cell[5].x, 300);  // top-right at point (1, 1)
    EXPECT_FLOAT_EQ(cell[5].y, 200);
    EXPECT_FLOAT_EQ(cell[1].u, 0.0f);
    EXPECT_FLOAT_EQ(cell[1].v, 25.0f / 51.0f);
    EXPECT_FLOAT_EQ(cell[2].u, 50.0f / 101.0f);
    EXPECT_FLOAT_EQ(cell[2].v, 1.0f);
    EXPECT_EQ(sprite.GetGridSize().x, 2.0f);

    // The centre is ignored: the grid stays centred on the position.
    sprite.SetCenter(0, 0);
    EXPECT_EQ(points[0][0].position.x, -50);
    EXPECT_FLOAT_EQ(Screen(sprite)[1].x, 250);

    // A source rectangle sets the grid's size and texels.
    sprite.SetSourceRect(20, 10, 60, 30);
    EXPECT_EQ(points[2][2].position.x, 20);
    EXPECT_FLOAT_EQ(Screen(sprite)[1].u, 20.0f / 101.0f);
    EXPECT_FLOAT_EQ(Screen(sprite)[1].v, 10.0f / 51.0f);
}

TEST_F(SpriteTest, MovingOrRecolouringAPointTouchesExactlyTheVerticesThatMeetThere) {
    auto texture = Solid(64, 64, kWhite);
    TCellSprite sprite;
    sprite.SetTexture(texture.get());
    sprite.SetGrid(2, 2);
    sprite.RebuildQuad();
    sprite.SetPosition(100, 100);
    sprite.UpdateVertices();
    const std::vector<TVertex> before = Copy(Screen(sprite), 24);

    TSpriteCell& centre = sprite.GetPoints()[1][1];
    centre.CellPointSet(5, -3);
    // Top-left cell 2 and 3, top-right cell 0, bottom-left cell 5, bottom-right cell 1 and 4.
    EXPECT_EQ(Moved(before, Screen(sprite)), (std::set<int>{2, 3, 6, 17, 19, 22}));
    EXPECT_FLOAT_EQ(Screen(sprite)[19].x, 105);
    EXPECT_FLOAT_EQ(Screen(sprite)[19].y, 97);
    EXPECT_EQ(centre.restPosition.x, 5);

    // A corner point has one vertex, an edge point three.
    EXPECT_EQ(sprite.GetPoints()[0][0].localVertices.size(), 2u);  // both triangles of cell 0
    EXPECT_EQ(sprite.GetPoints()[2][2].localVertices.size(), 2u);
    EXPECT_EQ(sprite.GetPoints()[0][2].localVertices.size(), 1u);
    EXPECT_EQ(sprite.GetPoints()[0][1].localVertices.size(), 3u);
    EXPECT_EQ(centre.screenVertices.size(), 6u);

    // A colour reaches the same six vertices, and a moved position waits for Refresh and
    // TransformPoints.
    centre.SetColor(TColor(255, 0, 0, 128));
    for (int k : {2, 3, 6, 17, 19, 22}) EXPECT_EQ(Screen(sprite)[k].color.GetArgb(), 0x80FF0000u) << k;
    EXPECT_EQ(Screen(sprite)[0].color.GetArgb(), 0xFFFFFFFFu);
    centre.position = TVec2(0, 0);
    EXPECT_FLOAT_EQ(Screen(sprite)[19].x, 105);
    centre.Refresh();
    centre.TransformPoints();
    EXPECT_FLOAT_EQ(Screen(sprite)[19].x, 100);
    EXPECT_EQ(centre.restPosition.x, 5);

    // Alpha fades every point and keeps its colour; a rebuild resets places and colours.
    sprite.SetAlpha(0.5f);
    EXPECT_EQ(centre.GetColor().GetArgb(), 0x7FFF0000u);
    EXPECT_EQ(sprite.GetPoints()[2][0].GetColor().GetArgb(), 0x7FFFFFFFu);
    EXPECT_EQ(Screen(sprite)[22].color.GetArgb(), 0x7FFF0000u);
    sprite.RebuildQuad();
    EXPECT_EQ(centre.GetColor().GetArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(centre.position.x, 0);
}

TEST_F(SpriteTest, ANewGridReplacesTheOldOneWhole) {
    auto texture = Solid(60, 40, kWhite);
    TCellSprite sprite;
    sprite.SetTexture(texture.get());
    sprite.SetGrid(1, 4);
    sprite.RebuildQuad();
    EXPECT_EQ(sprite.GetVertexBuffer()->GetCount(), 24);
    EXPECT_FLOAT_EQ(sprite.GetPoints()[4][1].position.y, 20);

    sprite.SetGrid(3, 2);
    EXPECT_EQ(sprite.GetGridSize().x, 3.0f);
    EXPECT_EQ(sprite.GetGridSize().y, 2.0f);
    EXPECT_EQ(sprite.GetVertexBuffer()->GetCount(), 36);
    sprite.RebuildQuad();
    sprite.SetPosition(100, 100);
    sprite.UpdateVertices();
    TSpriteCell** points = sprite.GetPoints();
    EXPECT_FLOAT_EQ(points[2][3].position.x, 30);
    EXPECT_FLOAT_EQ(points[2][3].position.y, 20);
    const std::vector<DWORD> drawn = DrawnPixels([&] { return sprite.Draw(); });
    ExpectRect(drawn, kWidth, 70, 80, 130, 120, kWhite);

    // A size below one cell, or too large to count its vertices, is refused and keeps the grid.
    sprite.SetGrid(0, 2);
    sprite.SetGrid(1 << 16, 1 << 16);
    EXPECT_EQ(sprite.GetGridSize().x, 3.0f);
    EXPECT_EQ(sprite.GetVertexBuffer()->GetCount(), 36);
}

TEST_F(SpriteTest, TheBentMeshIsDrawnWithEveryCellSamplingItsOwnTexels) {
    auto texture = Quadrants(64, 64);
    TCellSprite sprite;
    sprite.SetTexture(texture.get());
    sprite.SetGrid(2, 2);
    sprite.RebuildQuad();
    sprite.SetPosition(300, 300);
    sprite.UpdateVertices();
    const std::vector<DWORD> flat = DrawnPixels([&] { return sprite.Draw(); });
    ExpectRect(flat, kWidth, 268, 268, 300, 300, kRed);
    ExpectRect(flat, kWidth, 300, 268, 332, 300, kGreen);
    ExpectRect(flat, kWidth, 268, 300, 300, 332, kBlue);
    ExpectRect(flat, kWidth, 300, 300, 332, 332, kWhite);

    // The centre point pulled down and right: the red cell reaches into what was white, and the
    // white cell shrinks toward the far corner.
    sprite.GetPoints()[1][1].CellPointSet(16, 16);
    const std::vector<DWORD> bent = DrawnPixels([&] { return sprite.Draw(); });
    EXPECT_EQ(Pixel(bent, 310, 306), kRed);
    EXPECT_EQ(Pixel(bent, 325, 320), kWhite);
    EXPECT_EQ(Pixel(bent, 285, 290), kRed);
    EXPECT_EQ(Pixel(bent, 331, 328), kWhite);
    EXPECT_EQ(Pixel(flat, 310, 306), kWhite);
    EXPECT_EQ(Pixel(bent, 267, 300), kBlack);

    // Without a texture nothing is drawn.
    TCellSprite bare;
    bare.SetGrid(2, 2);
    bare.RebuildQuad();
    EXPECT_FALSE(bare.Draw());
}
