/*
 * Draws a textured rectangle as a grid whose corners can be moved and tinted one by one. SetGrid
 * allocates six vertices per cell and gives each corner pointers to the vertices that meet there;
 * RebuildQuad then writes places, colours and texture coordinates into the local array.
 * UpdateVertices carries the local array through the sprite's matrix into the screen array before
 * Draw. A corner moved in between reaches its screen vertices directly, through the matrix as the
 * last UpdateVertices left it.
 */
#include "media/cell_sprite.h"

#include <algorithm>
#include <cmath>
#include <limits>

void TSpriteCell::Refresh() {
    for (TVertex* v : localVertices) {
        v->x = position.x;
        v->y = position.y;
        v->z = 0.0f;
        v->color = color;
    }
    // The screen vertices take just the colour here, because their position has to pass through
    // the matrix first, which TransformPoints does.
    for (TVertex* v : screenVertices) v->color = color;
}

void TSpriteCell::TransformPoints() {
    if (matrix == nullptr) return;
    // Without a screen array SetGrid links local vertices only; the count is then 0 and nothing is
    // transformed.
    const std::size_t count = std::min(localVertices.size(), screenVertices.size());
    for (std::size_t k = 0; k < count; ++k) {
        const TVertex* local = localVertices[k];
        const TVec4 p = matrix->Transform(TVec4(local->x, local->y, 0.0f, 1.0f));
        screenVertices[k]->x = p.x;
        screenVertices[k]->y = p.y;
        screenVertices[k]->z = p.z;
    }
}

void TSpriteCell::CellPointSet(float x, float y) {
    position = TVec2(x, y);
    restPosition = position;
    Refresh();
    TransformPoints();
}

void TSpriteCell::SetColor(TColor newColor) {
    color = newColor;
    restColor = newColor;
    Refresh();
}

TCellSprite::TCellSprite() : TSprite(SNoBuffer{}) {}

void TCellSprite::SetGrid(int cellsX, int cellsY) {
    // A grid whose vertex count does not fit an int is refused like an empty one.
    if (cellsX < 1 || cellsY < 1) return;
    // The cast comes before the multiplication, so the product cannot overflow an int: 20000 x
    // 20000 cells would need 2,400,000,000 vertices, above the limit of 2,147,483,647, and are
    // refused.
    if (static_cast<long long>(cellsX) * cellsY * 6 > std::numeric_limits<int>::max()) return;
    // The points hold raw pointers into the vertex arrays, so they are dropped before the arrays
    // are.
    rows_.clear();
    points_.clear();
    buffer_.reset();
    screen_ = nullptr;
    local_.reset();

    cellsX_ = cellsX;
    cellsY_ = cellsY;
    const int count = VertexCount();
    local_.reset(new TVertex[count]());
    ResetBuffer(count);

    points_.assign(static_cast<std::size_t>(cellsY + 1), std::vector<TSpriteCell>(static_cast<std::size_t>(cellsX + 1)));
    for (auto& row : points_) {
        for (TSpriteCell& point : row) point.matrix = &matrix_;
        rows_.push_back(row.data());
    }
    // The six vertices of cell (i, j) and the points they meet at: bottom-left, top-left,
    // bottom-right (triangle one), bottom-right, top-left, top-right (triangle two).
    static constexpr int kRow[6] = {1, 0, 1, 1, 0, 0};
    static constexpr int kColumn[6] = {0, 0, 1, 1, 0, 1};
    for (int i = 0; i < cellsY; ++i) {
        for (int j = 0; j < cellsX; ++j) {
            const int first = (i * cellsX + j) * 6;
            for (int k = 0; k < 6; ++k) {
                // In a 2 x 2 grid the middle point (1, 1) collects six vertices: two each from
                // cells (0, 0) and (1, 1), one each from (0, 1) and (1, 0).
                TSpriteCell& point = points_[i + kRow[k]][j + kColumn[k]];
                point.localVertices.push_back(&local_[first + k]);
                if (screen_ != nullptr) point.screenVertices.push_back(&screen_[first + k]);
            }
        }
    }
}

void TCellSprite::RebuildQuad() {
    if (points_.empty()) return;
    const TRect source = GetSourceRect();
    const int width = source.Width(), height = source.Height();
    // Integer division drops the half: a source 101 wide in two cells gives x0 = -50 and cw =
    // 50.5, so the columns stand at -50, 0 and 51.
    const int x0 = -width / 2, y0 = -height / 2;
    const float cw = static_cast<float>(width) / static_cast<float>(cellsX_);
    const float ch = static_cast<float>(height) / static_cast<float>(cellsY_);
    const TColor white(255, 255, 255, 255);
    for (int i = 0; i <= cellsY_; ++i) {
        for (int j = 0; j <= cellsX_; ++j) {
            TSpriteCell& point = points_[i][j];
            point.CellPointSet(std::trunc(static_cast<float>(j) * cw) + static_cast<float>(x0),
                               std::trunc(static_cast<float>(i) * ch) + static_cast<float>(y0));
            point.SetColor(white);
        }
    }
    float tw = 0.0f, th = 0.0f;
    if (TTexture* texture = texture_.Get()) {
        tw = static_cast<float>(texture->GetWidth());
        th = static_cast<float>(texture_.Get()->GetHeight());
    }
    for (int i = 0; i < cellsY_; ++i) {
        for (int j = 0; j < cellsX_; ++j) {
            // The edges are truncated in the same way as the corner places above, so each cell
            // shows as many texels as it is wide: 50 and 51 in a source of 101.
            const float left = std::trunc(static_cast<float>(j) * cw) + static_cast<float>(source.left);
            const float top = std::trunc(static_cast<float>(i) * ch) + static_cast<float>(source.top);
            const float right = std::trunc(cw * static_cast<float>(j + 1)) + static_cast<float>(source.left);
            const float bottom = std::trunc(ch * static_cast<float>(i + 1)) + static_cast<float>(source.top);
            TRectF uv;
            if (tw > 0.0f && th > 0.0f) uv = TRectF(left / tw, top / th, right / tw, bottom / th);
            const float us[6] = {uv.left, uv.left, uv.right, uv.right, uv.left, uv.right};
            const float vs[6] = {uv.bottom, uv.top, uv.bottom, uv.bottom, uv.top, uv.top};
            TVertex* cell = &local_[(i * cellsX_ + j) * 6];
            for (int k = 0; k < 6; ++k) {
                cell[k].u = us[k];
                cell[k].v = vs[k];
                cell[k].color = white;
            }
        }
    }
}

void TCellSprite::UpdateVertices() {
    if (!local_) return;
    // The matrix is renewed even without a screen array, because the points keep its address for
    // TransformPoints.
    matrix_ = TMatrix();
    matrix_.SetTransform(scale_.x, scale_.y, angle_, position_.x, position_.y);
    if (screen_ == nullptr) return;
    const int count = VertexCount();
    for (int k = 0; k < count; ++k) {
        const TVertex& local = local_[k];
        const TVec4 p = matrix_.Transform(TVec4(local.x, local.y, 0.0f, 1.0f));
        // RebuildQuad writes texture coordinates to the local array alone; this pass brings them
        // to the screen vertices.
        screen_[k] = TVertex(p.x, p.y, p.z, local.color, local.u, local.v);
    }
}

bool TCellSprite::Draw() {
    if (!texture_.IsValid() || !buffer_) return false;
    ApplyBlendAndFilter(blendMode_);
    texture_.Get()->Bind();
    return buffer_->Draw(0, 0, cellsX_ * cellsY_ * 2);
}

void TCellSprite::SetAlpha(float alpha) {
    if (alpha > 1.0f) alpha = 1.0f;
    alpha_ = alpha;
    const std::uint8_t byte = ToByte(alpha);
    for (auto& row : points_) {
        for (TSpriteCell& point : row) {
            // Going through SetColor makes the new alpha part of the rest colour too.
            TColor color = point.GetColor();
            color.a = byte;
            point.SetColor(color);
        }
    }
}
