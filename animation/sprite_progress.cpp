#include "animation/sprite_progress.h"

#include <cmath>

#include "foundation/renderer.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/sprite.h"

TRect ProgressFullRect(const TSprite& sprite) {
    const TRect source = sprite.GetSourceRect();
    if (source.Width() < 2) return TRect(0, 0, sprite.GetWidth(), sprite.GetHeight());
    return source;
}

namespace {

int Truncate(float value) { return static_cast<int>(value); }

// Moves the sprite to the target and crops it. The base update has just put the sprite back on
// the model's position, so a target on that position must still apply its crop: the rectangle is
// compared as well as the place, or a bar returning to full would keep its old crop.
void Crop(TSprite& sprite, const TVec2& target, const TRect& crop) {
    const TVec3 position = sprite.GetPosition();
    const TRect source = sprite.GetSourceRect();
    if (target.x == position.x && target.y == position.y && source.left == crop.left && source.top == crop.top &&
        source.right == crop.right && source.bottom == crop.bottom)
        return;
    sprite.SetPosition(target.x, target.y);
    sprite.SetSourceRect(crop.left, crop.top, crop.right, crop.bottom);
}

}  // namespace

// ---- CSpriteProgress -------------------------------------------------------------------------

CSpriteProgress::CSpriteProgress(CAnimator* animator, const std::string& id, bool vertical)
    : CSpriteAnimModel(animator, id, true, false), vertical_(vertical) {
    AddChild(&degree_);
    if (TSprite* sprite = GetSprite()) sprite->SetLinearFilter(1);
}

void CSpriteProgress::LoadXml(TXmlNode& node) {
    CSpriteAnimModel::LoadXml(node);
    const std::string degree = node.GetAttribute("degree");
    if (!degree.empty()) degree_.Set(StringToFloat(degree));
    vertical_ = node.GetAttribute("vert") == "true";
    ResetRect();
}

void CSpriteProgress::ResetRect() {
    if (TSprite* sprite = GetSprite()) progressRect_ = ProgressFullRect(*sprite);
    Update(0.0f);
}

void CSpriteProgress::Update(float dt) {
    CSpriteAnimModel::Update(dt);
    TSprite* sprite = GetSprite();
    if (sprite == nullptr || !sprite->GetTexture().IsValid() || progressRect_.Width() == 0) return;
    const float d = degree_.Get();
    const TVec2 c = pos_.GetValue();
    const int w = progressRect_.Width();
    const int h = progressRect_.Height();
    const TRect& r = progressRect_;
    if (vertical_) {
        const TVec2 target(c.x, (c.y + static_cast<float>(h / 2)) - static_cast<float>(h) * d / 2.0f);
        Crop(*sprite, target, TRect(r.left, Truncate(static_cast<float>(r.bottom) - static_cast<float>(h) * d),
                                    r.right, r.bottom));
    } else {
        const TVec2 target((c.x - static_cast<float>(w / 2)) + static_cast<float>(w) * d / 2.0f, c.y);
        Crop(*sprite, target,
             TRect(r.left, r.top, Truncate(static_cast<float>(w) * d + static_cast<float>(r.left)), r.bottom));
    }
}
