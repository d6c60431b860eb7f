#include "media/back_sprite.h"

#include <cstdlib>

#include "foundation/geometry.h"
#include "foundation/random.h"

namespace {

// Atlas batch textures are 1024 pixels on each side.
constexpr float kAtlasSize = 1024.0f;

// The half of the logical screen width on either side of the position.
constexpr int kHalfScreen = 640;

TRect ItemRect(const TAtlasItem* item) { return item != nullptr ? item->rect : TRect(0, 0, 0, 0); }

// Inside the quad of four strip-ordered vertices from `first`, taken as 0, 1, 3, 2.
bool InsideQuad(const TVertex* v, int first, float x, float y) {
    const float xs[4] = {v[first].x, v[first + 1].x, v[first + 3].x, v[first + 2].x};
    const float ys[4] = {v[first].y, v[first + 1].y, v[first + 3].y, v[first + 2].y};
    return IsPointInPolygon(4, xs, ys, x, y);
}

}  // namespace

TBackSprite::TBackSprite() : TSprite(SNoBuffer{}) { Build(); }

TBackSprite::TBackSprite(const TAtlasItem* front, const TAtlasItem* back)
    : TSprite(SNoBuffer{}), hasItems_(true), frontItem_(front), backItem_(back) {
    if (front != nullptr) texture_ = front->texture;
    if (back != nullptr) backTexture_ = back->texture;
    Build();
}

void TBackSprite::Build() {
    local_.reset(new TVertex[kVertices]);
    ResetBuffer(kVertices);
    const TColor white(255, 255, 255, 255);
    TVertex* v = local_.get();
    if (hasItems_) {
        const TRect f = ItemRect(frontItem_);
        const TRect b = ItemRect(backItem_);
        const float hw = static_cast<float>(f.Width()) / 2.0f, hh = static_cast<float>(f.Height()) / 2.0f;
        const float uL = static_cast<float>(f.left) / kAtlasSize, vT = static_cast<float>(f.top) / kAtlasSize;
        const float uR = static_cast<float>(f.right) / kAtlasSize, vB = static_cast<float>(f.bottom) / kAtlasSize;
        v[0] = TVertex(-hw, hh, 0, white, uL, vB);
        v[1] = TVertex(-hw, -hh, 0, white, uL, vT);
        v[2] = TVertex(hw, hh, 0, white, uR, vB);
        v[3] = TVertex(hw, -hh, 0, white, uR, vT);
        // The back picture lies turned in its texture: its quad is h2 wide and w2 tall, and the
        // top edge of its atlas region runs up the quad's left side.
        const float bw = static_cast<float>(b.Height()) / 2.0f, bh = static_cast<float>(b.Width()) / 2.0f;
        const float UL = static_cast<float>(b.left) / kAtlasSize, VT = static_cast<float>(b.top) / kAtlasSize;
        const float UR = static_cast<float>(b.right) / kAtlasSize, VB = static_cast<float>(b.bottom) / kAtlasSize;
        v[4] = TVertex(-bw, bh, 0, white, UL, VT);
        v[5] = TVertex(-bw, -bh, 0, white, UR, VT);
        v[6] = TVertex(bw, bh, 0, white, UL, VB);
        v[7] = TVertex(bw, -bh, 0, white, UR, VB);
    } else {
        for (int first = 0; first < kVertices; first += 4) {
            v[first + 0] = TVertex(-512, 384, 0, white, 0, 1);
            v[first + 1] = TVertex(-512, -384, 0, white, 0, 0);
            v[first + 2] = TVertex(512, 384, 0, white, 1, 1);
            v[first + 3] = TVertex(512, -384, 0, white, 1, 0);
        }
    }
    if (screen_ != nullptr) {
        for (int i = 0; i < kVertices; ++i) screen_[i] = local_[i];
    }
}

void TBackSprite::SetTextures(const TSafePointer<TTexture*>& front, const TSafePointer<TTexture*>& back) {
    texture_ = front;
    backTexture_ = back;
}

void TBackSprite::InsetRightTexels() {
    constexpr float kInset = 1.0f / 2048.0f;
    for (int i = 2; i <= 3; ++i) {
        local_[i].u -= kInset;
        if (screen_ != nullptr) screen_[i].u -= kInset;
    }
}

void TBackSprite::SetAlpha(float alpha) {
    const TColor color(255, 255, 255, ToByte(alpha));
    for (int i = 0; i < kVertices; ++i) {
        local_[i].color = color;
        if (screen_ != nullptr) screen_[i].color = color;
    }
    alpha_ = alpha;
}

void TBackSprite::UpdateVertices() {
    if (!local_) return;
    // Offsets along the sprite's own x axis: the front quad's left edge and the back quad's right
    // edge lie half a screen left and right of the position.
    float fx = -128.0f, bx = 128.0f;
    if (hasItems_) {
        fx = static_cast<float>(ItemRect(frontItem_).Width() / 2 - kHalfScreen);
        bx = static_cast<float>(kHalfScreen - ItemRect(backItem_).Height() / 2);
    }
    TMatrix turn;
    turn.SetTransform(scale_.x, scale_.y, angle_, 0.0f, 0.0f);
    const TVec4 f = turn.Transform(TVec4(fx, 0.0f, 0.0f, 1.0f));
    const TVec4 b = turn.Transform(TVec4(bx, 0.0f, 0.0f, 1.0f));
    TMatrix front, back;
    front.SetTransform(scale_.x, scale_.y, angle_, position_.x + f.x, position_.y);
    back.SetTransform(scale_.x, scale_.y, angle_, position_.x + b.x, position_.y);
    matrix_ = front;
    if (screen_ == nullptr) return;
    for (int i = 0; i < kVertices; ++i) {
        const TMatrix& m = i < 4 ? front : back;
        const TVec4 p = m.Transform(TVec4(local_[i].x, local_[i].y, 0.0f, 1.0f));
        screen_[i].x = p.x;
        screen_[i].y = p.y;
        screen_[i].z = p.z;
        screen_[i].color = local_[i].color;
    }
}

bool TBackSprite::Draw() {
    if (!texture_.IsValid() || !buffer_) return false;
    ApplyBlendAndFilter(0);
    if (TTexture* back = backTexture_.Get()) {
        back->Bind();
        // The back quad is drawn only beyond the front quad's right edge: where both cover the
        // screen (the itemless form overlaps by 768 columns) a translucent picture would be
        // blended twice and show lighter than the rest.
        TVertex saved[4];
        const bool trimmed = TrimBackOverlap(saved);
        buffer_->Draw(1, 4, 2);
        if (trimmed)
            for (int i = 0; i < 4; ++i) screen_[4 + i] = saved[i];
    }
    texture_.Get()->Bind();
    return buffer_->Draw(1, 0, 2);
}

bool TBackSprite::TrimBackOverlap(TVertex (&saved)[4]) {
    if (screen_ == nullptr) return false;
    TVertex* s = screen_;
    // How far along the back quad's top edge (5 to 7) the front quad's right edge (3) lies.
    const float ex = s[7].x - s[5].x, ey = s[7].y - s[5].y;
    const float length = ex * ex + ey * ey;
    if (length <= 0.0f) return false;
    const float t = ((s[3].x - s[5].x) * ex + (s[3].y - s[5].y) * ey) / length;
    if (t <= 0.0f || t >= 1.0f) return false;
    for (int i = 0; i < 4; ++i) saved[i] = s[4 + i];
    // The left corners (4 bottom, 5 top) move towards the right ones (6, 7) with their texture
    // coordinates, so the part that stays shows the same texels as before.
    auto move = [t](TVertex& left, const TVertex& right) {
        left.x += (right.x - left.x) * t;
        left.y += (right.y - left.y) * t;
        left.u += (right.u - left.u) * t;
        left.v += (right.v - left.v) * t;
    };
    move(s[4], saved[2]);
    move(s[5], saved[3]);
    return true;
}

bool TBackSprite::HitTest(TPoint point, bool /*precise*/) {
    if (screen_ == nullptr) return false;
    const float x = static_cast<float>(point.x), y = static_cast<float>(point.y);
    return InsideQuad(screen_, 0, x, y) != InsideQuad(screen_, 4, x, y);
}

bool THogSprite::IsSplit() const { return buffer_ && screen_ != nullptr && buffer_->GetCount() == kSplitVertices; }

void THogSprite::BuildSplitMesh() {
    if (screen_ == nullptr || IsSplit()) return;
    constexpr float t = 0.25f;
    const TVertex bl = screen_[0], tl = screen_[1], br = screen_[2], tr = screen_[3];
    const TColor white(255, 255, 255, 255);
    const TVertex a(bl.x, tl.y + (bl.y - tl.y) * t, 0.0f, white, bl.u, tl.v + (bl.v - tl.v) * t);
    const TVertex b(br.x, tr.y + (br.y - tr.y) * t, 0.0f, white, br.u, tr.v + (br.v - tr.v) * t);
    ResetBuffer(kSplitVertices);
    if (screen_ == nullptr) return;
    screen_[0] = br;
    screen_[1] = bl;
    screen_[2] = b;
    screen_[3] = a;
    screen_[4] = tr;
    screen_[5] = tl;
    // The top edge is transparent: the band fades from opaque at the band line to nothing.
    screen_[4].color.a = 0;
    screen_[5].color.a = 0;
    savedTopLeft_ = tl;
    savedTopRight_ = tr;
    bandHeight_ = a.y - tl.y;
    bandV_ = a.v - tl.v;
}

void THogSprite::SetProgress(float p) {
    if (p > 1.0f || !IsSplit()) return;
    TVertex* s = screen_;
    s[4].y = savedTopLeft_.y + p * (s[0].y - savedTopLeft_.y);
    s[4].v = savedTopLeft_.v + p * (s[0].v - savedTopLeft_.v);
    s[5].y = savedTopRight_.y + p * (s[1].y - savedTopRight_.y);
    s[5].v = savedTopRight_.v + p * (s[1].v - savedTopRight_.v);
    s[2].y = s[4].y + bandHeight_;
    s[2].v = s[4].v + bandV_;
    s[3].y = s[5].y + bandHeight_;
    s[3].v = s[5].v + bandV_;
    // Once the band line has passed the bottom edge it stays there.
    if (s[0].y < s[2].y) {
        s[2].y = s[0].y;
        s[2].v = s[0].v;
        s[3].y = s[1].y;
        s[3].v = s[1].v;
    }
}

void THogSprite::Update(float /*dt*/) {
    if (!texture_.IsValid() || mode_ != kSplitMode) return;
    if (progress_ > 1.0f) progress_ = 1.0f;
    SetProgress(progress_);
}

bool THogSprite::Draw() {
    if (mode_ == kQuadMode) return TSprite::Draw();
    if (!texture_.IsValid() || !buffer_) return false;
    ApplyBlendAndFilter(blendMode_);
    texture_.Get()->Bind();
    return buffer_->Draw(1, 0, 4);
}

TVec2 THogSprite::GetAnchorPoint() const {
    if (screen_ == nullptr) return TVec2(0.0f, 0.0f);
    return TVec2((screen_[0].x + screen_[1].x) / 2.0f, screen_[1].y);
}

TVec2 THogSprite::GetRandomPoint() const {
    if (!IsSplit()) {
        // Before the split there is no band: the fallback beside the quad's top-left corner.
        if (screen_ == nullptr) return TVec2(-1.0f, -1.0f);
        return TVec2(screen_[1].x - 1.0f, screen_[1].y - 1.0f);
    }
    const TVertex* s = screen_;
    const float width = s[0].x - s[1].x;
    const float height = s[3].y - s[5].y;
    for (int attempt = 0; attempt < 50; ++attempt) {
        const float dx = RandomUnit() * width;
        const float dy = RandomUnit() * height;
        TTexture* texture = texture_.Get();
        if (texture == nullptr) continue;
        const float u = s[1].u + (width != 0.0f ? (s[0].u - s[1].u) * dx / width : 0.0f);
        const float v = s[5].v + (height != 0.0f ? (s[3].v - s[5].v) * dy / height : 0.0f);
        if (texture->GetAlphaAt(u, v) > 10) return TVec2(s[1].x + dx, s[5].y + dy);
    }
    return TVec2(s[1].x - 1.0f, s[5].y - 1.0f);
}
