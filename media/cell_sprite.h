// TCellSprite: a sprite cut into a grid of cells_x x cells_y cells drawn as a triangle list, two
// triangles per cell. TSpriteCell: one shared corner of the grid; moving or recolouring it moves
// or recolours every vertex that meets there.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/color.h"
#include "foundation/matrix.h"
#include "foundation/vector.h"
#include "foundation/vertex_buffer.h"
#include "media/sprite.h"

struct TSpriteCell {
    // Current and rest local position of the point.
    TVec2 position;
    TVec2 restPosition;
    // The colour written into the point's vertices, and the copy SetColor keeps.
    TColor color{255, 255, 255, 255};
    TColor restColor{255, 255, 255, 255};
    // White with alpha 255 or 0 from the texture's opacity at the point, written by the
    // cell-sprite model.
    TColor alphaMapColor{255, 255, 255, 0};
    // The point's vertices in the local array and the same vertices in the screen array, in the
    // same order.
    std::vector<TVertex*> localVertices;
    std::vector<TVertex*> screenVertices;
    // The owning sprite's matrix (not owned).
    const TMatrix* matrix = nullptr;
    // Free for point-animating models.
    float weight = 1.0f;
    std::uint32_t words[3] = {0, 0, 0};

    // Local vertices take the position (z 0) and colour; screen vertices take the colour.
    void Refresh();
    // Screen vertex k = local vertex k x matrix.
    void TransformPoints();
    // Position and rest position := (x, y), then Refresh and TransformPoints.
    void CellPointSet(float x, float y);
    // Colour and rest colour := the colour, then Refresh.
    void SetColor(TColor color);
    TColor GetColor() const { return color; }
};

class TCellSprite : public TSprite {
public:
    // A 1 x 1 grid size with no arrays and no points; SetGrid builds them.
    TCellSprite();

    // Releases the previous grid and builds a local array and vertex buffer of
    // cells_x x cells_y x 6 vertices and (cells_y + 1) rows of (cells_x + 1) points referring to
    // them. Positions, texture coordinates and colours come with the next RebuildQuad.
    // A size below 1, or one whose vertex count does not fit an int, leaves the grid as it was.
    void SetGrid(int cellsX, int cellsY);
    // Row i, column j is the point at the top-left corner of cell (i, j); null before SetGrid.
    TSpriteCell** GetPoints() { return rows_.empty() ? nullptr : rows_.data(); }
    // (cells_x, cells_y) as floats.
    TVec2 GetGridSize() const { return TVec2(static_cast<float>(cellsX_), static_cast<float>(cellsY_)); }

    // Stores the alpha (above 1 taken as 1) and gives every point that alpha, keeping its red,
    // green and blue.
    void SetAlpha(float alpha) override;
    // The grid as a triangle list; false without a texture or before SetGrid.
    bool Draw() override;
    // Every grid vertex times SetTransform(scale, angle, position); no pixel snap.
    void UpdateVertices() override;
    // Every point back to its grid place, white; cell texture coordinates from the source
    // rectangle. The grid is always centred on the position: centre and flip are ignored.
    void RebuildQuad() override;

private:
    int VertexCount() const { return cellsX_ * cellsY_ * 6; }

    std::vector<std::vector<TSpriteCell>> points_;
    std::vector<TSpriteCell*> rows_;
    int cellsX_ = 1;
    int cellsY_ = 1;
};
