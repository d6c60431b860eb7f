#include "media/sprite.h"

#include <cstdint>

#include "foundation/renderer.h"

TSprite::TSprite() : buffer_(new TVertexBuffer(4)) {
    const TColor white(255, 255, 255, 255);
    local_[0] = TVertex(0, 0, 0, white, 0, 1);
    local_[1] = TVertex(0, 0, 0, white, 0, 0);
    local_[2] = TVertex(0, 0, 0, white, 1, 1);
    local_[3] = TVertex(0, 0, 0, white, 1, 0);
    screen_ = buffer_->GetVertices();
    if (screen_ != nullptr) {
        for (int i = 0; i < 4; ++i) screen_[i] = local_[i];
    }
}

TSprite::~TSprite() { delete buffer_; }

void TSprite::SetTexture(const TSafePointer<TTexture*>& texture) {
    int oldWidth = 0, oldHeight = 0;
    if (TTexture* old = texture_.Get()) {
        oldWidth = old->GetWidth();
        oldHeight = old->GetHeight();
    }
    texture_ = texture;
    if (!texture_.IsValid()) return;
    if (GetWidth() != oldWidth || GetHeight() != oldHeight) {
        RebuildQuad();
        UpdateVertices();
    }
}

int TSprite::GetWidth() const {
    TTexture* texture = texture_.Get();
    return texture != nullptr ? texture->GetWidth() : 0;
}

int TSprite::GetHeight() const {
    TTexture* texture = texture_.Get();
    return texture != nullptr ? texture->GetHeight() : 0;
}

void TSprite::RebuildQuad() {
    TTexture* texture = texture_.Get();
    if (texture == nullptr) return;
    const int w = texture->GetWidth();
    const int h = texture->GetHeight();
    const float hw = static_cast<float>(w / 2);
    const float hh = static_cast<float>(h / 2);
    // A managed texture is sampled half a texel inside its edges; a drawn-into texture fully.
    float left = 0, top = 0, right = 1, bottom = 1;
    if (texture->GetUsage() == TTexture::kManaged && w > 0 && h > 0) {
        left = 0.5f / static_cast<float>(w);
        top = 0.5f / static_cast<float>(h);
        right = 1.0f - left;
        bottom = 1.0f - top;
    }
    const TColor color(color_.r, color_.g, color_.b,
                       static_cast<std::uint8_t>(static_cast<int>(alpha_ * 255.0f) % 256));
    local_[0] = TVertex(-hw, hh, 0, color, left, bottom);
    local_[1] = TVertex(-hw, -hh, 0, color, left, top);
    local_[2] = TVertex(hw, hh, 0, color, right, bottom);
    local_[3] = TVertex(hw, -hh, 0, color, right, top);
    if (screen_ != nullptr) {
        for (int i = 0; i < 4; ++i) screen_[i] = local_[i];
    }
}

void TSprite::UpdateVertices() {
    if (screen_ == nullptr) return;
    matrix_ = TMatrix();
    matrix_.SetTransform(scale_.x, scale_.y, angle_, position_.x, position_.y);
    for (int i = 0; i < 4; ++i) {
        const TVec4 p = matrix_.Transform(TVec4(local_[i].x, local_[i].y, 0.0f, 1.0f));
        screen_[i] = TVertex(p.x, p.y, p.z, local_[i].color, local_[i].u, local_[i].v);
    }
}

bool TSprite::Draw() {
    TTexture* texture = texture_.Get();
    if (texture == nullptr || !texture->HasFlags(TTexture::kLoaded)) return false;
    if (TRenderer* renderer = GetRenderer()) {
        renderer->SetBlend(blendMode_);
        const bool transformed = angle_ != 0.0f || scale_.x != 1.0f || scale_.y != 1.0f;
        renderer->SetFilter(transformed ? 1 : linearFilter_);
    }
    texture->Bind();
    if (!texture->HasFlags(TTexture::kLoaded)) return false;
    return buffer_->Draw(1, 0, 2);
}
