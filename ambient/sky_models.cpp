/*
 * Turns elapsed time into sideways movement of sky pictures. Both models multiply speed by seconds
 * and a common pixel factor, but the cloud moves its own position handle, while the layer shifts
 * the texture inside its sprite. Each LoadXml reads the sprite attributes, then its own, and ends
 * with one Update over a random time, so speed and sizes must be set before that call.
 */
#include "ambient/sky_models.h"

#include "animation/anim_function.h"
#include "foundation/screen_size.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/sprite.h"

namespace {

constexpr float kPixelsPerSpeed = 10.0f;
constexpr float kOffsetLimit = 6400.0f;
constexpr float kScatterSeconds = 100.0f;

}  // namespace

// ---- CSkyCloudModel --------------------------------------------------------------------------

CSkyCloudModel::CSkyCloudModel(CAnimator* animator, const std::string& id)
    : CSpriteAnimModel(animator, id, true, false) {
    GetSprite()->SetLinearFilter(1);
}

void CSkyCloudModel::LoadXml(TXmlNode& node) {
    CSpriteAnimModel::LoadXml(node);
    speed_ = StringToFloat(node.GetAttribute("speed"));
    skyWidth_ = StringToFloat(node.GetAttribute("sky_w"));
    if (skyWidth_ == 0.0f) skyWidth_ = static_cast<float>(kScreenWidth);
    x_ = pos_.GetValue().x;
    width_ = GetWidth();
    Update(RandomFloat(0.0f, kScatterSeconds));
}

void CSkyCloudModel::Render() { CSpriteAnimModel::Render(); }

void CSkyCloudModel::Update(float dt) {
    const float width = static_cast<float>(width_);
    if (speed_ > 0.0f) {
        x_ += speed_ * dt * kPixelsPerSpeed;
        // With a width of 200 and a sky of 1280, a cloud moving right jumps to -200 on reaching
        // 1480. The overshoot is dropped, so a long step wraps once at most.
        if (x_ >= width + skyWidth_) x_ = -width;
    } else if (speed_ < 0.0f) {
        x_ -= -speed_ * dt * kPixelsPerSpeed;
        if (x_ <= -width) x_ = width + skyWidth_;
    }
    // Without a known width the pos handle keeps its value, though x_ still advances.
    if (width_ > 0) pos_.SetX(x_);
    CSpriteAnimModel::Update(dt);
}

void CSkyCloudModel::Scatter() {
    x_ = pos_.GetValue().x;
    Update(RandomFloat(0.0f, kScatterSeconds));
}

// ---- CSkyLayerModel --------------------------------------------------------------------------

CSkyLayerModel::CSkyLayerModel(CAnimator* animator, const std::string& id)
    : CSpriteAnimModel(animator, id, false, false) {
    // Replaces the base class's sprite; the unchecked cast in GetTiledSprite relies on this.
    auto sprite = std::make_unique<TTiledSprite>();
    sprite->SetLinearFilter(1);
    SetSprite(std::move(sprite));
}

TTiledSprite* CSkyLayerModel::GetTiledSprite() const { return static_cast<TTiledSprite*>(GetSprite()); }

void CSkyLayerModel::LoadXml(TXmlNode& node) {
    CSpriteAnimModel::LoadXml(node);
    speed_ = StringToFloat(node.GetAttribute("speed"));
    Update(RandomFloat(0.0f, kScatterSeconds));
}

void CSkyLayerModel::Render() {
    if (IsVisible()) GetTiledSprite()->Draw();
}

void CSkyLayerModel::Update(float dt) {
    CSpriteAnimModel::Update(dt);
    offset_ += speed_ * dt * kPixelsPerSpeed;
    // At speed 2 the offset gains 20 per second, so it restarts after about 320 seconds.
    if (offset_ > kOffsetLimit) offset_ = 0.0f;
    GetTiledSprite()->SetScrollX(-offset_);
}
