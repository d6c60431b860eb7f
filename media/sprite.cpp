/*
 * Builds a textured quad in two stages and draws it. RebuildQuad turns picture size, centre and
 * source rectangle into local vertices through GetQuadLayout and WriteQuad; UpdateVertices then
 * carries them through the matrix into the vertex buffer that Draw and HitTest use. WriteQuad also
 * copies the local quad untransformed, so a rebuild must be followed by UpdateVertices before the
 * sprite stands at its position. The tiled sprite replaces only the first stage and adds a scroll
 * that lives in the screen vertices alone.
 */
#include "media/sprite.h"

#include <cmath>
#include <utility>

#include "foundation/geometry.h"
#include "foundation/renderer.h"
#include "foundation/screen_size.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"

namespace {

constexpr int kQuadVertices = 4;

// The logical screen width that a tiled sprite always spans.
constexpr float kTiledWidth = kScreenWidth;

}  // namespace

// All four corners start at the origin, so the quad has no area until the first RebuildQuad.
TSprite::TSprite() : local_(new TVertex[kQuadVertices]), buffer_(new TVertexBuffer(kQuadVertices)) {
    const TColor white(255, 255, 255, 255);
    local_[0] = TVertex(0, 0, 0, white, 0, 1);
    local_[1] = TVertex(0, 0, 0, white, 0, 0);
    local_[2] = TVertex(0, 0, 0, white, 1, 1);
    local_[3] = TVertex(0, 0, 0, white, 1, 0);
    screen_ = buffer_->GetVertices();
    if (screen_ != nullptr) {
        for (int i = 0; i < kQuadVertices; ++i) screen_[i] = local_[i];
    }
}

// Leaves local_ and screen_ null, which is why the methods that write vertices test each of them
// first.
TSprite::TSprite(SNoBuffer) {}

TSprite::~TSprite() = default;

// For example, 0.5 gives 127, 1.5 gives 382 and wraps to 126, and -0.5 gives -127 and wraps to
// 129. NaN and infinity give 0.
std::uint8_t TSprite::ToByte(float value) {
    // Truncated toward zero, then wrapped like a byte store; out-of-range floats are wrapped
    // before the conversion to int so that none is undefined.
    const double scaled = std::trunc(static_cast<double>(value) * 255.0);
    if (!std::isfinite(scaled)) return 0;
    return static_cast<std::uint8_t>(static_cast<int>(std::fmod(scaled, 256.0)));
}

// screen_ points into the buffer's memory, so it must be fetched anew with each buffer. The new
// vertices are not filled here, and count must be at least 4 wherever the four-vertex loops of
// this class run.
void TSprite::ResetBuffer(int count) {
    buffer_ = std::make_unique<TVertexBuffer>(count);
    screen_ = buffer_->GetVertices();
}

void TSprite::SetAlpha(float alpha) {
    if (alpha > 1.0f) alpha = 1.0f;
    const TColor color(255, 255, 255, ToByte(alpha));
    for (int i = 0; i < kQuadVertices; ++i) {
        if (local_) local_[i].color = color;
        if (screen_ != nullptr) screen_[i].color = color;
    }
    alpha_ = alpha;
}

void TSprite::SetTexture(const TSafePointer<TTexture*>& texture) {
    int oldWidth = 0, oldHeight = 0;
    // The old size is read before the assignment replaces the texture. Without an old texture it
    // stays 0 x 0, so a first texture of any real size builds the quad.
    if (TTexture* old = texture_.Get()) {
        oldWidth = old->GetWidth();
        oldHeight = old->GetHeight();
    }
    texture_ = texture;
    TTexture* current = texture_.Get();
    if (current == nullptr) return;
    const int width = current->GetWidth();
    const int height = current->GetHeight();
    if (width != oldWidth || height != oldHeight) {
        RebuildQuad();
        UpdateVertices();
    }
}

void TSprite::SetTexture(const std::string& name) {
    TAssetMap* map = GetAssetMap();
    SetTexture(map != nullptr ? map->GetTexture(name) : TSafePointer<TTexture*>());
}

void TSprite::SetSourceRect(int left, int top, int right, int bottom) {
    sourceRect_ = TRect(left, top, right, bottom);
    flags_ |= kSourceRectSet;
    if (texture_.IsValid()) {
        RebuildQuad();
        UpdateVertices();
    }
}

void TSprite::SetCenter(float x, float y) {
    center_ = TVec2(x, y);
    flags_ |= kCenterSet;
    if (texture_.IsValid()) {
        RebuildQuad();
        UpdateVertices();
    }
}

int TSprite::GetWidth() const {
    TTexture* texture = texture_.Get();
    if (texture == nullptr) return 0;
    return HasFlags(kSourceRectSet) ? sourceRect_.Width() : texture->GetWidth();
}

int TSprite::GetHeight() const {
    TTexture* texture = texture_.Get();
    if (texture == nullptr) return 0;
    return HasFlags(kSourceRectSet) ? sourceRect_.Height() : texture->GetHeight();
}

TRect TSprite::GetSourceRect() const {
    TTexture* texture = texture_.Get();
    if (texture == nullptr) return TRect(0, 0, 0, 0);
    if (HasFlags(kSourceRectSet)) return sourceRect_;
    const int width = texture->GetWidth();
    return TRect(0, 0, width, texture_.Get()->GetHeight());
}

bool TSprite::GetQuadLayout(SQuadLayout* layout) const {
    if (!texture_.IsValid()) return false;
    layout->width = GetWidth();
    layout->height = GetHeight();
    layout->offsetX = 0.0f;
    layout->offsetY = 0.0f;
    // The quad is otherwise centred on the origin. With a picture 100 wide, centre x 0 gives
    // offset 50 and a quad from 0 to 100; centre x 100 gives -50 and a quad from -100 to 0.
    if (HasFlags(kCenterSet)) {
        layout->offsetX = static_cast<float>(layout->width) * 0.5f - center_.x;
        layout->offsetY = static_cast<float>(layout->height) * 0.5f - center_.y;
    }
    // Fetch through the pointer just before each size query (the last-fetched rule).
    const float tw = static_cast<float>(texture_.Get()->GetWidth());
    const float th = static_cast<float>(texture_.Get()->GetHeight());
    TTexture* texture = texture_.Get();
    // A texture without size would divide by zero below. In a 256 x 128 texture, the source
    // rectangle (64, 32, 128, 96) becomes u 0.25 to 0.5 and v 0.25 to 0.75.
    if (tw <= 0.0f || th <= 0.0f) {
        layout->uv = TRectF(0.0f, 0.0f, 1.0f, 1.0f);
    } else if (HasFlags(kSourceRectSet)) {
        layout->uv = TRectF(static_cast<float>(sourceRect_.left) / tw, static_cast<float>(sourceRect_.top) / th,
                            static_cast<float>(sourceRect_.right) / tw, static_cast<float>(sourceRect_.bottom) / th);
    } else if (texture->GetUsage() == TTexture::kManaged) {
        // A managed picture is sampled half a texel inside its edges.
        layout->uv = TRectF(0.5f / tw, 0.5f / th, 1.0f - 0.5f / tw, 1.0f - 0.5f / th);
    } else {
        layout->uv = TRectF(0.0f, 0.0f, 1.0f, 1.0f);
    }
    return true;
}

void TSprite::WriteQuad(float left, float top, float right, float bottom, const TRectF& uv) {
    if (!local_) return;
    // Opacity comes from alpha_, not from the tint's own alpha, so an alpha given to SetColor
    // lasts only until the next rebuild.
    const TColor color(color_.r, color_.g, color_.b, ToByte(alpha_));
    local_[0] = TVertex(left, bottom, 0, color, uv.left, uv.bottom);
    local_[1] = TVertex(left, top, 0, color, uv.left, uv.top);
    local_[2] = TVertex(right, bottom, 0, color, uv.right, uv.bottom);
    local_[3] = TVertex(right, top, 0, color, uv.right, uv.top);
    if (screen_ != nullptr) {
        for (int i = 0; i < kQuadVertices; ++i) screen_[i] = local_[i];
    }
}

void TSprite::RebuildQuad() {
    SQuadLayout layout;
    if (!GetQuadLayout(&layout)) return;
    // Whole-pixel halves: an odd side gives a quad one pixel smaller than the picture.
    const float hw = static_cast<float>(layout.width / 2);
    const float hh = static_cast<float>(layout.height / 2);
    WriteQuad(layout.offsetX - hw, layout.offsetY - hh, layout.offsetX + hw, layout.offsetY + hh, layout.uv);
}

void TSprite::UpdateVertices() {
    if (!local_) return;
    matrix_ = TMatrix();
    // Done before the screen test, so GetMatrix follows the sprite even when there is no vertex
    // memory.
    matrix_.SetTransform(scale_.x, scale_.y, angle_, position_.x, position_.y);
    if (screen_ == nullptr) return;
    const bool snap = HasFlags(kPixelSnap);
    for (int i = 0; i < kQuadVertices; ++i) {
        TVec4 p = matrix_.Transform(TVec4(local_[i].x, local_[i].y, 0.0f, 1.0f));
        // Snapping comes after the transform, on final coordinates, and goes toward zero: 10.7
        // becomes 10 and -10.7 becomes -10.
        if (snap) {
            p.x = std::trunc(p.x);
            p.y = std::trunc(p.y);
            p.z = std::trunc(p.z);
        }
        screen_[i] = TVertex(p.x, p.y, p.z, local_[i].color, local_[i].u, local_[i].v);
    }
}

void TSprite::ApplyBlendAndFilter(int blendMode) {
    TRenderer* renderer = GetRenderer();
    if (renderer == nullptr) return;
    renderer->SetBlend(blendMode);
    // Exact comparisons: any nonzero angle, and also a scale of -1, selects the linear filter.
    const bool transformed = angle_ != 0.0f || scale_.x != 1.0f || scale_.y != 1.0f;
    renderer->SetFilter(transformed ? 1 : linearFilter_);
}

bool TSprite::Draw() {
    TTexture* texture = texture_.Get();
    if (texture == nullptr || !texture->HasFlags(TTexture::kLoaded) || !buffer_) return false;
    ApplyBlendAndFilter(blendMode_);
    texture_.Get()->Bind();
    // Read again after Bind, so a texture that lost the flag while binding is not drawn.
    if (!texture->HasFlags(TTexture::kLoaded)) return false;
    return buffer_->Draw(1, 0, 2);
}

bool TSprite::HitTest(TPoint point, bool precise) {
    if (screen_ == nullptr) return false;
    // Walks the outline: bottom-left, top-left, top-right, bottom-right. The buffer's own order
    // would cross over itself and make a bow-tie. The corners are those of the last
    // UpdateVertices, so a later SetPosition does not count yet.
    static constexpr int kOrder[4] = {0, 1, 3, 2};
    float xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
        xs[i] = screen_[kOrder[i]].x;
        ys[i] = screen_[kOrder[i]].y;
    }
    if (!IsPointInPolygon(4, xs, ys, static_cast<float>(point.x), static_cast<float>(point.y))) return false;
    return !precise || TestAlphaAt(point, 255);
}

bool TSprite::TestAlphaAt(TPoint point, int threshold) {
    if (screen_ == nullptr || !texture_.IsValid()) return false;
    // The source rectangle's default (0, 0, 1, 1) puts an unset one at the texture's corner.
    const float x = static_cast<float>(sourceRect_.left) + (static_cast<float>(point.x) - screen_[1].x);
    const float y = static_cast<float>(sourceRect_.top) + (static_cast<float>(point.y) - screen_[1].y);
    return texture_.Get()->GetAlphaAt(x, y) >= threshold;
}

void TSprite::SetColor(float r, float g, float b, float a) {
    color_ = TColor(ToByte(r), ToByte(g), ToByte(b), ToByte(a));
    for (int i = 0; i < kQuadVertices; ++i) {
        if (local_) local_[i].color = color_;
        if (screen_ != nullptr) screen_[i].color = color_;
    }
}

void TSprite::SetFlip(bool flipX, bool flipY) {
    if (local_) {
        // Each swap pairs diagonal corners, which works because both left corners share one u and
        // both right corners the other; the same holds for v by rows. Comparing with the flags
        // keeps a repeated call from mirroring back, so the flags may change only after the swaps.
        if (flipX != HasFlags(kFlipX)) {
            std::swap(local_[0].u, local_[3].u);
            std::swap(local_[1].u, local_[2].u);
        }
        if (flipY != HasFlags(kFlipY)) {
            std::swap(local_[0].v, local_[1].v);
            std::swap(local_[2].v, local_[3].v);
        }
    }
    if (flipX) flags_ |= kFlipX; else flags_ &= ~kFlipX;
    if (flipY) flags_ |= kFlipY; else flags_ &= ~kFlipY;
    UpdateVertices();
}

void TTiledSprite::RebuildQuad() {
    SQuadLayout layout;
    // A width of 0 would make the division below fail.
    if (!GetQuadLayout(&layout) || layout.width <= 0) return;
    // The quad spans the logical screen width; the texture repeats m times across it.
    const float repeat = kTiledWidth / static_cast<float>(layout.width);
    const float hw = static_cast<float>(layout.width) * repeat / 2.0f;
    const float hh = static_cast<float>(layout.height / 2);
    TRectF uv = layout.uv;
    // On a screen 1280 wide, a picture 256 wide repeats 5 times: the half width is 640 and a right
    // edge of 1 becomes 5.
    uv.right *= repeat;
    WriteQuad(layout.offsetX - hw, layout.offsetY - hh, layout.offsetX + hw, layout.offsetY + hh, uv);
}

void TTiledSprite::SetScrollX(float offset) {
    const int width = GetWidth();
    if (width <= 0 || screen_ == nullptr || !local_) return;
    const float w = static_cast<float>(width);
    // Five widths are five whole repeats, so dropping them leaves the image unchanged and keeps
    // the coordinates small. With width 256 the period is 1280: offset 3000 becomes 440, and u
    // shifts by 1.71875. A negative offset keeps its sign.
    offset -= w * 5.0f * std::trunc(offset / (w * 5.0f));
    // Starts from the local u each time, so calls replace the scroll instead of adding to it.
    for (int i = 0; i < 4; ++i) screen_[i].u = local_[i].u + offset / w;
}
