/*
 * Draws a stretchable box as nine textured rectangles. LoadXml turns pixel marks into source
 * rectangles, Rebuild lays them round the current size and position, PutQuad writes each as six
 * vertices, and Render submits the buffer. Source rectangles are fractions of the texture, so they
 * serve directly as texture coordinates and, multiplied by the texture size, as border widths in
 * pixels. Render draws whatever the buffer holds, so a changed handle shows only after the next
 * Update.
 */
#include "ambient/talk_bubble.h"

#include <cstdint>
#include <cstdlib>

#include "animation/animator.h"
#include "foundation/renderer.h"
#include "foundation/vertex_buffer.h"
#include "foundation/xml_node.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/texture.h"

namespace {

constexpr int kTriangleList = 0;
// Nine quads of two triangles each; must agree with kVertices, which is 18 x 3 = 54.
constexpr int kTriangles = 18;

float Number(const TXmlNode& node, const char* name) {
    return static_cast<float>(std::atof(node.GetAttribute(name).c_str()));
}

}  // namespace

CTalkBubble::CTalkBubble(CAnimator* animator, const std::string& id)
    : CAnimModel(animator, id), buffer_(std::make_unique<TVertexBuffer>(kVertices)) {
    pos_.SetValue(TVec2(400.0f, 300.0f));
    anglePers_.Set(0.5f);
    AddChild(&pos_);
    AddChild(&size_);
    AddChild(&dir_);
    AddChild(&anglePers_);
    AddChild(&trans_);
    // All corners start at the origin with zero alpha, so a draw before the first rebuild covers
    // no area.
    if (TVertex* vertices = buffer_->GetVertices())
        for (int i = 0; i < kVertices; ++i) vertices[i] = TVertex(0, 0, 0, TColor(255, 255, 255, 0), 0, 0);
}

// Defined here because TVertexBuffer is only declared in the header, and unique_ptr needs the full
// type to delete it.
CTalkBubble::~CTalkBubble() = default;

void CTalkBubble::LoadXml(TXmlNode& node) {
    CAnimator* animator = GetAnimator();
    // The animator's own asset map comes first; the result of GetAssetMap() is the fallback.
    TAssetMap* map = animator != nullptr && animator->GetAssetMap() != nullptr ? animator->GetAssetMap() : GetAssetMap();
    const std::string name = node.GetAttribute("tex");
    texture_ = map != nullptr && !name.empty() ? map->GetTexture(name) : TSafePointer<TTexture*>();
    trans_.Set(Number(node, "trans"));

    // Without a texture there is nothing to measure against: the pieces stay empty.
    const TTexture* texture = texture_.Get();
    const float width = texture != nullptr ? static_cast<float>(texture->GetWidth()) : 0.0f;
    const float height = texture != nullptr ? static_cast<float>(texture->GetHeight()) : 0.0f;
    if (width > 0.0f && height > 0.0f) {
        // A mark at pixel 32 of a texture 256 wide becomes 0.125. The "out" marks bound the whole
        // picture and the "cent" marks the stretchable middle; the gap between them is the border.
        const float lo = Number(node, "left_out") / width, lc = Number(node, "left_cent") / width;
        const float rc = Number(node, "right_cent") / width, ro = Number(node, "right_out") / width;
        const float to = Number(node, "top_out") / height, tc = Number(node, "top_cent") / height;
        const float bc = Number(node, "bottom_cent") / height, bo = Number(node, "bottom_out") / height;
        const float at = Number(node, "angle_top") / height, ab = Number(node, "angle_bottom") / height;
        const float al = Number(node, "angle_left") / width;
        pieces_[kTopEdge] = TFloatRect(lc, to, rc - lc, tc - to);
        pieces_[kBottomEdge] = TFloatRect(lc, bc, rc - lc, bo - bc);
        // The left column above the pointer piece.
        pieces_[kLeftEdge] = TFloatRect(lo, tc, lc - lo, at - tc);
        // Runs the full height between the centre marks, unlike the left column, which stops at
        // the pointer's top.
        pieces_[kRightEdge] = TFloatRect(rc, tc, ro - rc, bc - tc);
        pieces_[kTopLeft] = TFloatRect(lo, to, lc - lo, tc - to);
        pieces_[kTopRight] = TFloatRect(rc, to, ro - rc, tc - to);
        pieces_[kBottomLeft] = TFloatRect(lo, bc, lc - lo, bo - bc);
        pieces_[kBottomRight] = TFloatRect(rc, bc, ro - rc, bo - bc);
        pieces_[kCentre] = TFloatRect(lc, tc, rc - lc, bc - tc);
        // Kept for the pointer, which is not drawn.
        pieces_[kPointer] = TFloatRect(al, at, lc - al, ab - at);
        // Mirrored by starting at the right side with a negative width, so the texture is read
        // from right to left.
        pieces_[kMirroredPointer] = TFloatRect(lc, at, -(lc - al), ab - at);
    }
    Update(0.0f);
}

void CTalkBubble::Update(float) {
    const TVec2 size = size_.GetValue();
    const TVec2 pos = pos_.GetValue();
    const float trans = trans_.Get();
    // Exact comparison is enough: the remembered values are copies of what the handles held at the
    // last rebuild, so untouched handles compare equal.
    if (size.x == lastSize_.x && size.y == lastSize_.y && pos.x == lastPos_.x && pos.y == lastPos_.y &&
        trans == lastTrans_)
        return;
    Rebuild();
}

TVec2 CTalkBubble::GetTextureSize() const {
    const TTexture* texture = texture_.Get();
    if (texture == nullptr) return TVec2();
    return TVec2(static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
}

void CTalkBubble::Rebuild() {
    TVec2 size = size_.GetValue();
    if (size.x < 0.0f || size.y < 0.0f) {
        if (size.x < 0.0f) size.x = 0.0f;
        if (size.y < 0.0f) size.y = 0.0f;
        // Written back so that the handle equals lastSize_ afterwards. If -5 stayed in it, every
        // later Update would find a difference and rebuild.
        size_.SetValue(size);
    }
    const TVec2 pos = pos_.GetValue();
    const TVec2 texture = GetTextureSize();
    // Inner box first, then the outer one beyond it: pos.x 400 and size.x 200 give 300 to 500, and
    // a left border of 0.125 in a texture 256 wide puts the outer left at 268.
    const float l = pos.x - size.x / 2.0f, r = pos.x + size.x / 2.0f;
    const float t = pos.y - size.y / 2.0f, b = pos.y + size.y / 2.0f;
    const float ol = l - pieces_[kLeftEdge].width * texture.x;
    const float orr = r + pieces_[kRightEdge].width * texture.x;
    const float ot = t - pieces_[kTopEdge].height * texture.y;
    const float ob = b + pieces_[kBottomEdge].height * texture.y;

    // Slots go corners, edges, centre, which is not the order of EPiece. Neighbouring quads share
    // their edge values, so they meet without gaps. All nine slots must be filled, since Render
    // draws the whole buffer.
    PutQuad(0, ol, ot, l - ol, t - ot, pieces_[kTopLeft]);
    PutQuad(1, r, ot, orr - r, t - ot, pieces_[kTopRight]);
    PutQuad(2, r, b, orr - r, ob - b, pieces_[kBottomRight]);
    PutQuad(3, ol, b, l - ol, ob - b, pieces_[kBottomLeft]);
    PutQuad(4, l, ot, r - l, t - ot, pieces_[kTopEdge]);
    PutQuad(5, l, b, r - l, ob - b, pieces_[kBottomEdge]);
    PutQuad(6, ol, t, l - ol, b - t, pieces_[kLeftEdge]);
    PutQuad(7, r, t, orr - r, b - t, pieces_[kRightEdge]);
    PutQuad(8, l, t, r - l, b - t, pieces_[kCentre]);

    lastSize_ = size;
    lastPos_ = pos;
    lastTrans_ = trans_.Get();
    ++rebuilds_;
}

void CTalkBubble::PutQuad(int quad, float x, float y, float width, float height, const TFloatRect& source) {
    TVertex* v = buffer_->GetVertices();
    if (v == nullptr) return;
    // Six vertices per quad: quad 8 takes 48 to 53, the end of the buffer.
    v += quad * 6;
    // Expects an opacity from 0 to 1; 0.5 becomes 127, as the fraction is cut off.
    const auto alpha = static_cast<std::uint8_t>(static_cast<int>(trans_.Get() * 255.0f));
    const TColor color(255, 255, 255, alpha);
    const float left = x, top = y, right = x + width, bottom = y + height;
    const float u0 = source.x, v0 = source.y, u1 = source.GetRight(), v1 = source.GetBottom();
    // Two triangles along the diagonal from bottom left to top right. Those two corners are
    // written twice because the list has no indices, and both triangles run in the same direction.
    v[0] = TVertex(left, bottom, 0.0f, color, u0, v1);
    v[1] = TVertex(left, top, 0.0f, color, u0, v0);
    v[2] = TVertex(right, top, 0.0f, color, u1, v0);
    v[3] = TVertex(right, top, 0.0f, color, u1, v0);
    v[4] = TVertex(right, bottom, 0.0f, color, u1, v1);
    v[5] = TVertex(left, bottom, 0.0f, color, u0, v1);
}

void CTalkBubble::Render() {
    TTexture* texture = texture_.Get();
    TRenderer* renderer = GetRenderer();
    if (texture == nullptr || renderer == nullptr) return;
    texture->Bind();
    renderer->SetFilter(0);
    renderer->SetBlend(0);
    buffer_->Draw(kTriangleList, 0, kTriangles);
}

TVec2 CTalkBubble::GetFullSize() const {
    const TVec2 size = size_.GetValue();
    const TVec2 texture = GetTextureSize();
    // Adds the borders as Rebuild does: 200 inside with two borders of 32 gives 264. It reads the
    // handle, so a new size counts even before Update.
    return TVec2(size.x + (pieces_[kLeftEdge].width + pieces_[kRightEdge].width) * texture.x,
                 size.y + (pieces_[kTopEdge].height + pieces_[kBottomEdge].height) * texture.y);
}

TRect CTalkBubble::GetScreenRect() const {
    const TVec2 full = GetFullSize();
    const TVec2 pos = pos_.GetValue();
    return TRect(static_cast<int>(pos.x - full.x / 2.0f), static_cast<int>(pos.y - full.y / 2.0f),
                 static_cast<int>(pos.x + full.x / 2.0f), static_cast<int>(pos.y + full.y / 2.0f));
}
